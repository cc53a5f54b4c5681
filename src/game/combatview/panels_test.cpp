#include "game/combatview/panels.h"

#include <gtest/gtest.h>

#include "game/combatview/screen_fixture_test.h"
#include "game/design/services.h"

namespace starmantle::game {
namespace {

using testing::CombatScreenTest;
using testing::kGreyBarColour;

constexpr std::uint32_t kWeaponRows = 0x17F803;  // + 28 x weapon + offset
constexpr std::uint32_t kHulls = 0x180024, kArmours = 0x17F642;

void weaponClass(Game& g, int weapon, int cls) {
  g.exe->bytes(kWeaponRows + 28u * static_cast<std::uint32_t>(weapon) + 12, 1)[0] =
      static_cast<std::uint8_t>(cls);
}
void exe16(Game& g, std::uint32_t a, int v) {
  auto b = g.exe->bytes(a, 2);
  b[0] = static_cast<std::uint8_t>(v);
  b[1] = static_cast<std::uint8_t>(v >> 8);
}

// The columns of row y between x1 and x2 that hold colour c.
std::vector<int> columnsOf(Game& g, int y, int x1, int x2, std::uint8_t c) {
  std::vector<int> out;
  for (int x = x1; x <= x2; ++x)
    if (CombatScreenTest::pixel(g, x, y) == c) out.push_back(x);
  return out;
}

TEST_F(CombatScreenTest, DamageBarsShowTheirGreyStripesByPixel) {
  ASSERT_TRUE(testing::ran(battle([](Game& g) -> Result<void> {
    constexpr int x = 14, y = 376;
    g.e->V.SetPageOff();
    exe16(g, kHulls + 36 * 3, 100);  // hull size 3: base armour 100
    exe16(g, kArmours, 0);           // armour 0 adds nothing
    tship t = tsp(g, 1);
    t.set8(tsSize, 3);
    t.set8(tsArmor, 0);
    // Full armour, one point of structure damage on a hull of 100.
    t.set16(tsArmorHits, 100);
    t.set16(tsStructureDamage, 1);
    g.e->V.Fill(0, 450, 639, 470, 0);
    if (auto r = drawGreyDamageBars(g, x, y, 1); !r) return r;
    const auto lower = columnsOf(g, y + 85, x, x + 90, kGreyBarColour);
    EXPECT_GE(lower.size(), 2u) << "at least two pixels once present";
    EXPECT_LE(lower.size(), 3u);
    EXPECT_EQ(lower.front(), x + 1);
    EXPECT_TRUE(columnsOf(g, y + 79, x, x + 90, kGreyBarColour).empty());

    // Half the armour gone: grey grows 22 pixels from each end.
    t.set16(tsArmorHits, 50);
    t.set16(tsStructureDamage, 0);
    g.e->V.Fill(0, 450, 639, 470, 0);
    if (auto r = drawGreyDamageBars(g, x, y, 1); !r) return r;
    const auto upper = columnsOf(g, y + 79, x, x + 90, kGreyBarColour);
    EXPECT_EQ(pixel(g, x + 20, y + 79), kGreyBarColour);
    EXPECT_NE(pixel(g, x + 44, y + 79), kGreyBarColour);
    EXPECT_EQ(pixel(g, x + 70, y + 79), kGreyBarColour);

    // A zero maximum draws no stripe.
    t.set16(tsStructure, 0);
    t.set16(tsStructureDamage, 5);
    t.set16(tsArmorHits, 100);
    g.e->V.Fill(0, 450, 639, 470, 0);
    if (auto r = drawGreyDamageBars(g, x, y, 1); !r) return r;
    EXPECT_TRUE(columnsOf(g, y + 85, x, x + 90, kGreyBarColour).empty());

    // The planet without a defended colony: both bars grey.
    g.e->V.Fill(0, 450, 639, 470, 0);
    if (auto r = drawGreyDamageBars(g, x, y, 0); !r) return r;
    EXPECT_EQ(pixel(g, x + 44, y + 79), kGreyBarColour);
    EXPECT_EQ(pixel(g, x + 44, y + 85), kGreyBarColour);
    return {};
  })));
}

TEST_F(CombatScreenTest, TheRadarShowsBothSidesAndTheMissilesOnly) {
  ASSERT_TRUE(testing::ran(battle([](Game& g) -> Result<void> {
    g.e->V.SetPageOff();
    g.e->V.Fill(490, 355, 639, 479, 0);
    tsp(g, 2).set8(tsSize, 4);
    ship(g, 3, 1, 0, 20, 40).set8(tsState, 5);  // out of the battle
    ship(g, 4, 1, 6, 40, 30);                   // a hull above size 5
    tmissile m = msl(g, 7);
    m.set16(tmWeapon, 3);
    m.set16(tmX, 600);
    m.set16(tmY, 600);
    tmissile gone = msl(g, 8);
    gone.set16(tmX, 700);
    gone.set16(tmY, 700);
    drawReducedCombatMap(g);
    // The attacker's small ship at (10, 5): kind 2 from colour 32.
    EXPECT_EQ(pixel(g, 515, 371), 41);
    EXPECT_EQ(pixel(g, 516, 371), 38);
    EXPECT_EQ(pixel(g, 516, 372), 36);
    // The defender's size-4 ship at (14, 5): kind 5 from colour 96.
    EXPECT_EQ(pixel(g, 521, 371), 98);
    EXPECT_EQ(pixel(g, 522, 372), 105);
    // The missile at pixel (600, 600) is one dot at cell (30, 30).
    EXPECT_EQ(pixel(g, 545, 409), 28);
    EXPECT_EQ(pixel(g, 552, 416), 0) << "a slot without a weapon";
    EXPECT_EQ(pixel(g, 560, 409), 0) << "the hull above size 5";
    EXPECT_EQ(pixel(g, 531, 425), 0) << "the record out of battle";

    // The planet as the current record without a colony draws nothing.
    g.e->V.Fill(490, 355, 639, 479, 0);
    tacticalOf(g).cur = 0;
    if (auto r = drawRadarCurrentShip(g); !r) return r;
    EXPECT_EQ(pixel(g, 500, 364), 0);
    return {};
  })));
}

TEST_F(CombatScreenTest, WeaponLinesTheirCountsNamesAndStates) {
  ASSERT_TRUE(testing::ran(battle([](Game& g) -> Result<void> {
    weaponClass(g, 5, 0);
    weaponClass(g, 14, 2);
    tship t = tsp(g, 1);
    struct lineCase {
      const char* what;
      int weapon, arc, ammo, on, shots, mode, count;
      std::string count_, suffix;
      int state;
      bool unusable;
    };
    const std::string name5 = weaponName(g, 5, true).value();
    const std::string one5 = weaponName(g, 5, false).value();
    const std::string torpedo = weaponName(g, 14, true).value();
    const lineCase cases[] = {
        {"ready", 5, 1, 0, 1, 2, 0, 2, "2", name5 + " (Front)", 0, false},
        {"all round", 5, 15, 0, 1, 1, 0, 1, "1", one5 + " (360)", 0, false},
        {"an odd arc", 5, 3, 0, 1, 2, 0, 2, "2", name5 + " ()", 0, false},
        {"spent in mode 1", 5, 1, 0, 1, 0, 1, 3, "3", name5 + " (Front)", 0, false},
        {"spent", 5, 1, 0, 1, 0, 0, 3, "0", name5 + " (Front)", 0, true},
        {"held for a shot", 5, 1, 0, 0, 2, 0, 2, "2", name5 + " (Front)", 2, false},
        {"switched off", 5, 1, 0, -1, 2, 0, 2, "2", name5 + " (Front)", 3, false},
        {"recharging", 14, 1, 2, 1, 2, 0, 2, "2", torpedo + " 2 turns", 0, true},
    };
    for (const lineCase& c : cases) {
      setWeaponMount(t, 0, c.weapon, 0, c.ammo, c.count, c.arc);
      t.set8(tw(0) + mountOn, c.on);
      t.set8(tw(0) + mountShots, c.shots);
      t.set8(tw(0) + mountMode, c.mode);
      auto line = weaponStatusLine(g, 0, -1, -1);
      if (!line) return fail(line.error());
      EXPECT_EQ(line->count, c.count_) << c.what;
      EXPECT_EQ(line->name, c.suffix) << c.what;
      EXPECT_EQ(line->state, c.state) << c.what;
      EXPECT_EQ(line->unusable, c.unusable) << c.what;
    }
    // A ship the computer plays is never judged.
    t.set8(tw(0) + mountOn, -1);
    tacticalOf(g).autoCombat = 1;
    EXPECT_EQ(weaponStatusLine(g, 0, -1, -1).value().state, 0);
    return {};
  })));
}

int glowPixels(Game& g) {
  int n = 0;
  for (const std::uint8_t c : combatScreenOf(g)->combatBitmap.Pixels())
    if (c >= 80 && c <= 87) ++n;
  return n;
}

TEST_F(CombatScreenTest, ShieldGlowByShieldAndArcs) {
  ASSERT_TRUE(testing::ran(battle([](Game& g) -> Result<void> {
    g.e->V.SetPageOff();
    tship t = tsp(g, 1);
    const auto glow = [&](int type, int hits, int arcs) -> int {
      t.set8(tsShieldType, type);
      t.set16(tsShieldMax, 10);  // level 2: rings 81 and 82, top 11
      t.set16(systemHits(sysShield), hits);
      for (int i = 0; i < 4; ++i) t.set16(tsShields + 2 * i, arcs);
      if (auto r = drawShipStatus(g, 14, 376, 1); !r) ADD_FAILURE() << r.error().text();
      return glowPixels(g);
    };
    EXPECT_EQ(glow(0, 5, 11), 0) << "no shield";
    EXPECT_EQ(glow(1, 0, 11), 0) << "a shield without hit points";
    const int full = glow(1, 5, 11);
    EXPECT_GT(full, 40) << "every arc at the top keeps its rings";
    // Every arc spent loses the rings (the last pixels of a bitmap's
    // runs are not laid over again).
    EXPECT_LT(glow(1, 5, 0), full / 8);
    // Without speed the adrift message shows under the picture (dim
    // colours 72 and 74).
    const auto dimIn = [&g] {
      for (int y = 440; y < 460; ++y)
        for (int x = 20; x < 110; ++x)
          if (pixel(g, x, y) == 74) return true;
      return false;
    };
    g.e->V.Fill(0, 376, 200, 479, 0);
    if (auto r = drawShipStatus(g, 14, 376, 1); !r) return r;
    EXPECT_FALSE(dimIn());
    t.set16(tsSpeed, 0);
    if (auto r = drawShipStatus(g, 14, 376, 1); !r) return r;
    EXPECT_TRUE(dimIn());
    return {};
  })));
}

TEST_F(CombatScreenTest, OptionLightsHoldTheirFramesInRange) {
  ASSERT_TRUE(testing::ran(battle([](Game& g) -> Result<void> {
    g.e->V.SetPageOff();
    tactical& tc = tacticalOf(g);
    tc.mslImpact = 5;   // beyond the two frames: the last
    tc.speedx2 = 0;
    combatScreenOf(g)->gridFlag = -1;  // below: frame 0
    if (auto r = drawOptionPanelLights(g); !r) return r;
    EXPECT_EQ(pixel(g, 272, 391), 17);
    EXPECT_EQ(pixel(g, 272, 391 + 16), 16);
    EXPECT_EQ(pixel(g, 272, 391 + 64), 16);
    return {};
  })));
}

}  // namespace
}  // namespace starmantle::game
