// Runs the game rules on arbitrary saves: the input patches a small
// synthetic game as the game_save target does (four bytes of offset, then
// the bytes to write there; an input of a save's size is taken whole).
// Every save that loads gets every empire's colony recomputation and a move
// check of every ship, which must stay inside the tables and the classic
// data, and give the same state when run twice.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "fakegame/fakegame.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/poplimits.h"
#include "game/galaxy/shipstats.h"
#include "game/turn/empire_economy.h"
#include "testkit/game_save_writer.h"
#include "testkit/temp_dir.h"

using namespace starmantle;
using namespace starmantle::game;

namespace {

// One engine-less Game on a fakegame directory for the whole run.
Game& rulesGame() {
  static testkit::TempDir dir{"starmantle_rules_fuzz"};
  static std::unique_ptr<Game> g = [] {
    if (!fakegame::write(dir.path())) std::abort();
    auto made = newRulesGame(dir.path());
    if (!made) std::abort();
    return std::move(*made);
  }();
  return *g;
}

void runRules(Game& g) {
  State& s = *g.state;
  g.prodCaches.reset();
  for (int p = 0; p < s.NumPlayers; ++p) doPlayerColonyCalculations(g, p);
  for (std::int16_t i = 0; i < s.NumShips; ++i) {
    const std::int16_t list[] = {i, -1};
    const int d = (i * 7) % (s.NumStars + 2);
    const shipMoveInfo m = shipsTryToMoveTo(g, list, d);
    if (m.canMove != 0 && i % 2 == 0) makeShipsMoveTo(g, list, d, m);
    (void)canOrderShip(s, i);
    (void)currentShipHits(g, i);
  }
  for (int p = 0; p < s.PlanetCount; ++p) (void)planetMaxPopulationForPlayer(g, p, p % 8);
}

}  // namespace

// Writing the fake game takes seconds under a sanitizer: done before the
// first unit so that it never counts against a unit's timeout.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rulesGame();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes image = testkit::patchedGameSave(data, size);
  auto f = save::File::Parse(image);
  if (!f) return 0;
  auto loaded = stateFromSave(*f, 0);
  if (!loaded) return 0;
  Game& g = rulesGame();
  g.settings = f->Settings();
  g.state = std::move(*loaded);
  auto twin = std::make_unique<State>(*g.state);
  runRules(g);
  const Bytes once = encodeSave(*g.state, 0, 0, g.settings);
  g.state = std::move(twin);
  runRules(g);
  if (encodeSave(*g.state, 0, 0, g.settings) != once) std::abort();
  return 0;
}
