#pragma once

// A combat screen set up by hand on a headless host: a fakegame directory
// whose COMBAT.LBX holds plates of distinct colours (the probes look for
// them), two empires (0 human, 1 computer), a battle record with two ships
// and the screen's record with its pictures, as the screen's loading would
// leave them.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/files.h"
#include "engine/engine.h"
#include "game/combat/battle_support_test.h"
#include "game/combat/tactical.h"
#include "game/combatview/draw.h"
#include "game/combatview/input.h"
#include "game/combatview/screen.h"
#include "game/core/box_fixture_test.h"
#include "game/core/exe_image.h"
#include "game/core/state.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::game::testing {

// Plate colours of the combat pictures the probes look for.
inline constexpr std::uint8_t kStatusBackColour = 10, kGreyBarColour = 11, kBarColour = 12;
inline constexpr std::uint8_t kShipColour = 150;

inline Bytes combatPlate(int w, int h, std::vector<std::uint8_t> frameColours) {
  std::vector<Bytes> frames;
  for (std::uint8_t c : frameColours)
    frames.emplace_back(static_cast<std::size_t>(w * h), c);
  return testkit::spritePicture(w, h, frames);
}

// A run's result for ASSERT_TRUE, with the error's text on failure.
inline ::testing::AssertionResult ran(const Result<void>& r) {
  if (r) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << r.error().text();
}

inline Bytes testCombatArchive() {
  std::vector<Bytes> e;
  for (int n = 0; n < 91; ++n) e.push_back(combatPlate(8, 8, {static_cast<std::uint8_t>(160 + n % 60)}));
  e[45] = combatPlate(88, 89, {kStatusBackColour});
  e[87] = combatPlate(88, 5, {kGreyBarColour});
  e[88] = combatPlate(88, 5, {kBarColour});
  e[89] = combatPlate(88, 5, {13});
  e[43] = combatPlate(90, 8, {14});
  e[44] = combatPlate(90, 4, {15});
  e[2] = combatPlate(10, 10, {16, 17});  // an option light: off, on
  for (int n : {1, 7, 8, 10, 50, 51, 52, 53, 54}) e[static_cast<std::size_t>(n)] = combatPlate(60, 24, {20, 21});
  e[3] = combatPlate(100, 20, {22});
  e[42] = combatPlate(9, 9, {19});
  // Quadrant masks that hold everything, dividers that hold nothing.
  for (int n = 16; n < 32; ++n) e[static_cast<std::size_t>(n)] = combatPlate(98, 98, {1});
  for (int n = 12; n < 16; ++n) e[static_cast<std::size_t>(n)] = testkit::bitmapPicture(98, 98, {Bytes(98 * 98, 0)});
  return testkit::lbxArchive(e);
}

class CombatScreenTest : public BoxTest {
 protected:
  void SetUp() override {
    BoxTest::SetUp();
    ASSERT_TRUE(base::writeFileAtomic(dir.path() / "COMBAT.LBX", testCombatArchive()));
  }

  // Runs body on a game with the battle and the screen set up.
  Result<void> battle(const std::function<Result<void>(Game&)>& body, Script script = {}) {
    return play(script, [&](Game& g) -> Result<void> {
      setUp(g);
      // Let the host play the script's first frames (the pointer's place).
      for (int i = 0; i < 3; ++i)
        if (auto r = engine::TogglePages(*g.e); !r) return r;
      return body(g);
    });
  }

  static tship ship(Game& g, int i, int side, int size, int x, int y) {
    tship t = placeShipRecord(g, i, side, size, x, y);
    t.set16(tsSpeed, 4);
    t.set16(tsOfficer, -1);
    // Every ship one 20 x 20 plate, 20 frames.
    if (g.tc->scr && !recordPicture(g, i)) {
      auto pic = gfx::ParseOwned(combatPlate(20, 20, std::vector<std::uint8_t>(20, kShipColour)));
      EXPECT_TRUE(pic);
      if (pic) setRecordPicture(g, i, std::make_shared<gfx::Picture>(*pic));
    }
    return t;
  }

  static void setUp(Game& g) {
    State& s = *g.state;
    s.NumPlayers = 2;
    s.PlayerNum = 0;
    s.Players[0].Objective = 100;
    s.Players[1].Objective = 1;
    s.Players[1].Color = 1;
    g.gameType = 0;
    s.GameType = 0;
    // The combat archive's name, where the screen's loading finds it.
    if (g.exe->cstring(kCombatLBX).empty()) {
      auto b = g.exe->bytes(kCombatLBX, 11);
      std::memcpy(b.data(), "COMBAT.LBX", 11);
    }
    tactical& tc = newTactical(g);
    tc.att = 0;
    tc.def = 1;
    tc.onScreen = 1;
    tc.orderInfo = 1;
    tship p = tsp(g, 0);
    p.set8(tsOwner, 1);
    p.set8(tsState, 5);
    p.set8(tsStasisHolder, -1);
    p.set8(tsBhgHolder, -1);
    p.set16(tsShipIndex, -1);
    tc.scr = std::make_shared<combatScreen>();
    ship(g, 1, 0, 0, 10, 5);
    ship(g, 2, 1, 0, 14, 5);
    tc.cur = 1;
    tc.curPtr = 0;
    tc.order.fill(-1);
    tc.order[0] = 1;
    tc.order[1] = -10;
    for (auto& c : tc.grid) c.fill(kGridFree);
    combatScreen& cs = *tc.scr;
    cs.mouseGrid.resize(kMouseRegions);
    const auto pic = [&g](int n) {
      auto p = combatCached(g, n);
      EXPECT_TRUE(p) << n;
      return p ? *p : picturePtr{};
    };
    cs.levelSymbol = pic(42);
    cs.scanBtn = pic(1);
    cs.boardBtn = pic(51);
    cs.autoBtn = pic(50);
    cs.fleeBtn = pic(53);
    cs.doneBtn = pic(54);
    cs.waitBtn = pic(52);
    cs.infoBtn = pic(10);
    cs.option = pic(2);
    cs.selfDestruct = pic(3);
    cs.weaponsBtn = pic(7);
    cs.specialsBtn = pic(8);
    for (int i = 0; i < 4; ++i) {
      cs.shieldDiv[static_cast<std::size_t>(i)] = pic(12 + i);
      for (int j = 0; j < 4; ++j)
        cs.shieldMask[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = pic(16 + 4 * i + j);
    }
    cs.shipBitmap = cs.drawShipBitmap = cs.combatBitmap = gfx::NewBlankBitmap(kWorkBitmap, kWorkBitmap);
  }


 public:
  // The pixel of the current page.
  static std::uint8_t pixel(Game& g, int x, int y) {
    return g.e->V.CurrentPage()[static_cast<std::size_t>(y * 640 + x)];
  }
};

}  // namespace starmantle::game::testing
