#pragma once

// The remote control on the fakegame's loaded game with fleets in flight:
// the human empire Velari (player 0) at Aldera (star 0) with its fleet of
// twelve and an outpost ship (ship 14), two couriers on their way to Cantor
// and Dovak (ships 15 and 16), the Ormish at Brellis (star 1), and stars
// Cantor .. Fallow 70 map units apart eastward, Fallow beyond the human's
// fuel range. Each test starts from the state as loaded.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/engine.h"
#include "fakegame/fakegame.h"
#include "game/colony/colony_screen_state.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/popup_frame.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {

class RemoteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rg = new testkit::RulesGame(fakegame::firstSaveWithFleetsInFlight(), 0);
    ASSERT_TRUE(rg->ok()) << rg->error();
    loaded = new State(*rg->game().state);
  }
  static void TearDownTestSuite() {
    delete loaded;
    delete rg;
    loaded = nullptr;
    rg = nullptr;
  }
  void SetUp() override {
    *g.state = *loaded;
    g.currentScreen = kScreenMain;
    g.colonyHandle = 0;
    g.ub->confirming = g.ub->textBoxing = g.ub->exploding = false;
    g.e.reset();
    g.ms->fields = {};
    g.mp->agentSelecting = false;
    g.cscr->usingPal = false;
  }
  void TearDown() override { g.e.reset(); }

  // An engine whose field table the test fills: field n at the rectangle.
  void engineWithFields() { g.e = std::make_unique<engine::Engine>(); }
  void field(std::int64_t n, int x1, int y1, int x2, int y2, std::string label = "x") {
    engine::FieldState& f = g.e->f;
    f.count = std::max(f.count, n + 1);
    engine::Field& slot = f.fields[static_cast<std::size_t>(n)];
    slot.X1 = x1, slot.Y1 = y1, slot.X2 = x2, slot.Y2 = y2;
    slot.Label = std::move(label);
  }
  // The main screen's own fields up, its turn button in the corner.
  void mainFields() {
    engineWithFields();
    mainScreenFields& m = g.ms->fields;
    m.colonies = 1, m.planets = 2, m.fleets = 3, m.leaders = 4, m.races = 5, m.info = 6;
    m.next = 7;
    for (int n = 1; n <= 6; ++n) field(n, 10 * n, 440, 10 * n + 8, 460);
    field(7, 540, 420, 600, 470);
  }

  static inline testkit::RulesGame* rg = nullptr;
  static inline State* loaded = nullptr;
  Game& g = rg->game();
  State& s = *g.state;
};

}  // namespace starmantle::game
