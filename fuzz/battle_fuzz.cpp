// Tactical battles on arbitrary saves: the input patches one of the fake
// game's saves (the first byte chooses SAVE2.GAM, the game in progress, or
// SAVE3.GAM, the human's battles with a defended home; the rest patches it
// as the game_save target patches its save), and then at every star, the
// Veydran home included, the first side with warships there fights the
// first other side or colony, and a colony that stands there is bombarded
// by the same ships. Every save that loads fights twice from the same
// state and must give the same saved game; the classic "Memory Corruption"
// stop on an impossible ship or colony is a clean end.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/log.h"
#include "fakegame/fakegame.h"
#include "game/combat/services.h"
#include "game/combat/tactical.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "testkit/game_in_progress.h"
#include "testkit/game_save_writer.h"
#include "testkit/human_battles.h"
#include "testkit/temp_dir.h"

using namespace starmantle;
using namespace starmantle::game;

namespace {

Game& rulesGame() {
  static testkit::TempDir dir{"starmantle_battle_fuzz"};
  static std::unique_ptr<Game> g = [] {
    if (!fakegame::write(dir.path())) std::abort();
    auto made = newRulesGame(dir.path());
    if (!made) std::abort();
    (*made)->Now = [] { return std::chrono::system_clock::time_point{}; };
    base::setLogWriter([](std::string_view) {});
    return std::move(*made);
  }();
  return *g;
}

const Bytes& baseSave(int which) {
  static const Bytes saves[2] = {testkit::gameInProgress(),
                                 testkit::humanBattles(testkit::kSave3Battles)};
  return saves[which & 1];
}

// The first colony at the star that is not the attacker's, else -1.
int colonyAt(const State& s, int star, int attacker) {
  if (star >= s.NumStars) return -1;
  for (const std::int16_t p : s.star(star).Planets) {
    if (p < 0 || p >= s.PlanetCount) continue;
    const int c = s.planet(p).Colony;
    if (c >= 0 && c < s.NumColonies && s.colony(c).Owner != attacker) return c;
  }
  return -1;
}

// One battle at every star. False when a battle stopped on Memory
// Corruption.
bool fight(Game& g) {
  State& s = *g.state;
  try {
    for (int star = 0; star <= s.NumStars; ++star) {
      std::vector<std::int16_t> attackers, defenders;
      int attacker = -1, defender = -1;
      for (int i = 0; i < s.NumShips; ++i) {
        const Ship& sh = s.ship(i);
        if (sh.Status != 0 || sh.Location != star) continue;
        if (attacker == -1 && sh.Design.Type == 0) attacker = sh.Owner;
      }
      if (attacker == -1) continue;
      for (int i = 0; i < s.NumShips; ++i) {
        const Ship& sh = s.ship(i);
        if (sh.Status != 0 || sh.Location != star) continue;
        if (sh.Owner == attacker) {
          attackers.push_back(static_cast<std::int16_t>(i));
        } else if (defender == -1 || sh.Owner == defender) {
          defender = sh.Owner;
          defenders.push_back(static_cast<std::int16_t>(i));
        }
      }
      const int colony = colonyAt(s, star, attacker);
      if (defenders.empty() && colony == -1 && star != s.NumStars) continue;
      tacticalCombat(g, attackers, defenders, star, colony, star % 2 == 1);
      if (colony >= 0) {
        bombHits hits;
        hits.Attacker = static_cast<std::int8_t>(attacker);
        hits.Colony = static_cast<std::uint8_t>(colony);
        tacticalBombardment(g, attackers, hits);
      }
    }
  } catch (const base::Fatal& f) {
    if (!std::string_view(f.what()).starts_with("Memory Corruption")) std::abort();
    return false;
  }
  return true;
}

}  // namespace

// Writing the fake game and its saves takes seconds under a sanitizer:
// done before the first unit so that it never counts against a unit's
// timeout.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rulesGame();
  baseSave(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Bytes image = testkit::patchedSave(baseSave(data[0]), data + 1, size - 1);
  auto f = save::File::Parse(image);
  if (!f) return 0;
  auto loaded = stateFromSave(*f, 1);
  if (!loaded) return 0;
  Game& g = rulesGame();
  g.settings = f->Settings();
  g.gameType = f->GameType();
  g.state = std::move(*loaded);
  auto twin = std::make_unique<State>(*g.state);
  g.tc.reset();
  const bool whole = fight(g);
  const Bytes once = encodeSave(*g.state, 1, 0, g.settings);
  g.state = std::move(twin);
  g.tc.reset();
  if (fight(g) != whole || encodeSave(*g.state, 1, 0, g.settings) != once) std::abort();
  return 0;
}
