// Runs the design rules on arbitrary saves (the input patches a small
// synthetic game as the game_save target does): every design slot of every
// empire goes through the design template, its recalculation and the
// write-back, and every ship through its combat bonuses and the strategic
// refit, is loaded into a ship view and is valued for scrapping with the
// technologies it could yield to each empire. All must stay inside the
// tables and the classic data.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fake_rules_game.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/design/design_state.h"
#include "game/design/design_template.h"
#include "game/design/services.h"
#include "game/design/ship_bonuses.h"
#include "game/design/shipview.h"
#include "game/fleet/fleetscreen.h"
#include "save/file.h"
#include "testkit/game_save_writer.h"

using namespace starmantle;
using namespace starmantle::game;

namespace {

Game& rulesGame() {
  static std::unique_ptr<Game> g = fakeRulesGame("starmantle_design_fuzz", 0);
  return *g;
}

}  // namespace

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
  State& s = *g.state;
  const std::int16_t human = s.PlayerNum;
  for (int p = 0; p < s.NumPlayers; ++p) {
    s.PlayerNum = static_cast<std::int16_t>(p);
    for (int slot = 0; slot < 6; ++slot) {
      buildInitialDesignTemplate(g, p, slot);
      g.des->augmented = 1;
      (void)buildDesignTemplate(g);
      (void)currentDesignCombatSpeed(g, *g.des);
      updatePlayerDesign(g, p, slot);
    }
  }
  s.PlayerNum = human;
  for (int i = 0; i < s.NumShips; ++i) {
    (void)getShipCombatBonuses(g, i);
    updateStrategicShip(g, i);
    shipView view;
    (void)loadDisplayCombatShip(g, view, i);
    (void)shipScrapValue(g, i);
    for (int p = 0; p < s.NumPlayers; ++p) (void)scrapTechCandidates(g, i, p);
  }
  return 0;
}
