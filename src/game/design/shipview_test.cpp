/*
 * Tests the ship view at four points: reading a tactical record, drawing the shield's glow,
 * loading a ship of the State, and leaving the screen intact when opening fails. The record and
 * glow tests need no game and work on bytes and pixels alone. The loading tests write their own
 * hull, weapon and shield values into the executable's tables, change one ship, and load it afresh
 * for each check. The last test runs inside a popup fixture, because it compares the fields, help
 * and automatic redraw of the screen before and after.
 */
#include "game/design/shipview.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/state.h"
#include "game/design/equipment.h"
#include "game/design/services.h"
#include "game/turn/tech_fixture_test.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

TEST(ShipViewRecord, ATacticalRecordGivesEveryNamedField) {
  // Every byte holds its own offset, so a field read from the wrong place
  // shows at once.
  std::array<std::uint8_t, 313> t{};
  // The count wraps after 255, so offset 256 holds 0 and offset 308 holds 52. The helper w wraps
  // both bytes the same way: w(254) is 254 with 255 above it.
  std::iota(t.begin(), t.end(), std::uint8_t{0});
  const viewShip v = viewShipFromRecord(t);
  const auto w = [](int at) {
    return static_cast<std::int16_t>((at & 0xFF) | ((at + 1) & 0xFF) << 8);
  };
  EXPECT_EQ(v.name[0], 0);
  EXPECT_EQ(v.name[15], 15);
  EXPECT_EQ(v.id, w(30));
  EXPECT_EQ(v.owner, 32);
  EXPECT_EQ(v.cloaked, 36);
  EXPECT_EQ(v.size, 37);
  EXPECT_EQ(v.shield, 38);
  EXPECT_EQ(v.shieldBlock, w(39));
  EXPECT_EQ(v.arcShields, (std::array<std::int16_t, 4>{w(41), w(43), w(45), w(47)}));
  EXPECT_EQ(v.drive, 49);
  EXPECT_EQ(v.computer, 50);
  EXPECT_EQ(v.armor, 51);
  EXPECT_EQ(v.attack, w(52));
  EXPECT_EQ(v.defense, w(54));
  EXPECT_EQ(v.evasion, w(56));
  EXPECT_EQ(v.speed, w(59));
  EXPECT_EQ(v.flag4b, 75);
  EXPECT_EQ(v.specials, (std::array<std::uint8_t, 5>{76, 77, 78, 79, 80}));
  for (int i = 0; i < 8; ++i) {
    const int m = 82 + 11 * i;
    const viewWeapon& mw = v.weapons[static_cast<std::size_t>(i)];
    EXPECT_EQ(mw.weapon, w(m)) << i;
    EXPECT_EQ(mw.count, m + 2);
    EXPECT_EQ(mw.arc, m + 3);
    EXPECT_EQ(mw.mods, static_cast<std::uint16_t>(w(m + 4)));
    EXPECT_EQ(mw.ammo, w(m + 6));
    EXPECT_EQ(mw.ready, m + 8);
    EXPECT_EQ(mw.count2, m + 9);
    EXPECT_EQ(mw.used, m + 10);
  }
  EXPECT_EQ(v.structure, w(170));
  EXPECT_EQ(v.crew, 172);
  EXPECT_EQ(v.officer, w(173));
  EXPECT_EQ(v.marines, 175);
  EXPECT_EQ(v.captured, 176);
  EXPECT_EQ(v.damaged, (std::array<std::uint8_t, 5>{178, 179, 180, 181, 182}));
  EXPECT_EQ(v.weaponOK[7], 191);
  EXPECT_EQ(v.structDamage, w(192));
  EXPECT_EQ(v.armorHits, w(194));
  EXPECT_EQ(v.picture, w(196));
  EXPECT_EQ(v.driveMax, w(202));
  EXPECT_EQ(v.computerMax, w(204));
  EXPECT_EQ(v.shieldMax, w(254));
  EXPECT_EQ(v.driveCur, w(256));
  EXPECT_EQ(v.computerCur, w(258));
  EXPECT_EQ(v.shieldCur, w(308));
  EXPECT_EQ(v.builder, static_cast<std::uint8_t>(312));
}

// The glow: along the ship's row, the rings out from its one pixel.
TEST(ShipViewGlow, RingsByShieldClass) {
  const std::array<std::uint8_t, 8> green{130, 131, 132, 133, 134, 135, 136, 137};
  // With a ship of a single pixel, ring k shows as exactly one pixel, k + 1 places to its right,
  // so a row of pixels reads as the list of rings.
  const gfx::Picture ship = gfx::NewBitmap(1, 1, Bytes{200});
  struct Case {
    int shield;
    std::vector<std::uint8_t> right;  // pixels right of the ship, outward
  };
  const Case cases[] = {
      {0, {0, 0, 0}},
      {1, {0, 0, 0, 0, 132, 134, 0}},
      {2, {0, 0, 0, 0, 131, 132, 133, 135, 0}},
      {3, {0, 0, 0, 0, 130, 131, 133, 134, 135, 136, 0}},
      {4, {0, 0, 0, 130, 131, 132, 133, 134, 135, 136, 137, 0}},
      // A colour repeated rings inside its first ring: those count as empty.
      {5, {0, 0, 130, 131, 132, 133, 134, 135, 136, 137, 0}},
      {6, {0, 0, 0, 0}},
      {7, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto glow = shipViewGlow(ship, c.shield, green);
    ASSERT_TRUE(glow) << c.shield;
    const auto px = (*glow)->Pixels();
    ASSERT_EQ((*glow)->Width, 98);
    // The glow puts the ship at column 16 of row 11; its pixel must keep its colour whatever rings
    // lie around it.
    EXPECT_EQ(px[11 * 98 + 16], 200) << c.shield;
    for (std::size_t k = 0; k < c.right.size(); ++k)
      EXPECT_EQ(px[11 * 98 + 17 + k], c.right[k]) << "class " << c.shield << " ring " << k;
  }
}

// Resets ship 7 to an undamaged ship of player 0 without an officer, on hull 3, whose record gets
// 10 drive hits, 7 shield hits and 4 marines. The expected numbers in the tests below rest on
// these.
class ShipViewLoad : public Tech {
 protected:
  void SetUp() override {
    Tech::SetUp();
    State& s = *g().state;
    sh = &s.Ships[7];
    *sh = save::Ship{};
    sh->Owner = 0;
    sh->Officer = -1;
    sh->Design.Size = 3;
    hull(3, 10, 7, 4);
  }
  // Hull records are 36 bytes apart. Drive and shield hits are 16-bit values at 12 and 14, the
  // marines one byte at 4.
  void hull(int size, int drive, int shield, int marines) {
    const std::uint32_t at = kHullsTable.address + 36u * static_cast<std::uint32_t>(size);
    put16(at + 12, drive);
    put16(at + 14, shield);
    g().exe->bytes(at + 4, 1)[0] = static_cast<std::uint8_t>(marines);
  }
  // Weapon records are 28 bytes apart, with the kind at byte 4 and the shots at byte 5.
  void weapon(int w, int kind, int ammo) {
    const std::uint32_t at = kWeaponsTable.address + 28u * static_cast<std::uint32_t>(w);
    g().exe->bytes(at + 4, 1)[0] = static_cast<std::uint8_t>(kind);
    g().exe->bytes(at + 5, 1)[0] = static_cast<std::uint8_t>(ammo);
  }
  // Starts from an empty view each time, so no value from an earlier load can make a later check
  // pass.
  Result<viewShip> load() {
    shipView v;
    if (auto r = loadDisplayCombatShip(g(), v, 7); !r) return fail(r.error());
    return v.rec;
  }
  save::Ship* sh = nullptr;
};

TEST_F(ShipViewLoad, MountsArcsAmmunitionAndMarines) {
  weapon(4, 0, 255), weapon(33, 3, 4), weapon(6, 2, 3), weapon(8, 1, 0);
  const std::array<std::pair<int, int>, 4> mounts{{{4, 16}, {33, 2}, {6, 4}, {8, 1}}};
  // All four mounts have 3 working and 5 shots, so the different ammunition expected below can
  // come only from the weapon and its record. Weapon 33 gives 4 x 3 = 12.
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    save::WeaponSlot& w = sh->Design.Weapons[i];
    w.Weapon = static_cast<std::int16_t>(mounts[i].first);
    w.Arc = static_cast<std::uint8_t>(mounts[i].second);
    w.Working = 3;
    w.Ammo = 5;
  }
  auto v = load();
  ASSERT_TRUE(v) << v.error().text();
  EXPECT_EQ(v->weapons[0].arc, 15) << "arc 16 shows as all four";
  EXPECT_EQ(v->weapons[0].ammo, 255) << "a beam's shots come from its record";
  EXPECT_EQ(v->weapons[1].ammo, 12) << "weapon 33: its record's shots times the working mounts";
  EXPECT_EQ(v->weapons[2].ammo, 0) << "the second missile kind starts empty";
  EXPECT_EQ(v->weapons[3].ammo, 5) << "a missile keeps the mount's";
  EXPECT_EQ(v->marines, 4);
  sh->Design.Specials[4] = 1 << 4;  // special 36 doubles the marines
  // Special 36 is bit 4 of byte 4, the same place in the damaged set below.
  EXPECT_EQ(load()->marines, 8);
  sh->DamagedSpecials[4] = 1 << 4;
  EXPECT_EQ(load()->marines, 4) << "a damaged special counts for nothing";

  // For these design types the marine line goes and every mount comes back empty, although the
  // ship's design still holds its four weapons.
  for (int type : {1, 2, 4}) {
    sh->Design.Type = static_cast<std::uint8_t>(type);
    v = load();
    EXPECT_EQ(v->marines, 255) << type;
    for (const viewWeapon& w : v->weapons) EXPECT_EQ(w.weapon, 0) << type;
  }
  sh->Design.Type = 0;
  sh->Owner = 9;
  EXPECT_EQ(load()->marines, 255) << "a monster has no marine line";
}

TEST_F(ShipViewLoad, ShieldAndDriveFromTheirDamage) {
  put16(kShieldsTable.address + 59u * 2 + 28, 3);
  sh->Design.Shield = 2;
  // Half of 7 shield hits is 3.5, cut to 3. The block is rounded up instead: adding 6, one less
  // than the divisor, turns 180 / 7 into 26.
  sh->ShieldDamage = 50;
  auto v = load();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->shieldMax, 7);
  EXPECT_EQ(v->shieldCur, 3);
  EXPECT_EQ(v->shieldBlock, 26) << "(3 x 60 + 6) / 7";
  EXPECT_EQ(v->arcShields[3], 26);
  sh->ShieldDamage = 100;
  v = load();
  EXPECT_EQ(v->shieldCur, 0);
  EXPECT_EQ(v->shieldBlock, 0);

  sh->Design.Drive = 1;
  sh->Design.CombatSpeed = 6;
  struct Case {
    int damage;
    int picks29;
    int speed;
  };
  // Damage takes more off the speed than off the drive's hits: at 25 the hits fall from 10 to 7
  // but the speed from 6 to 2, and at 50 the speed is gone. A value of 1 in pick 29 leaves 4 of
  // the 6 at that damage.
  for (const Case& c : {Case{0, 0, 6}, Case{50, 0, 0}, Case{50, 1, 4}, Case{25, 0, 2}}) {
    sh->DriveDamage = static_cast<std::uint8_t>(c.damage);
    g().state->Players[0].Picks[29] = static_cast<std::int8_t>(c.picks29);
    v = load();
    EXPECT_EQ(v->driveMax, 10);
    EXPECT_EQ(v->driveCur, 10 * (100 - c.damage) / 100);
    EXPECT_EQ(v->speed, c.speed) << c.damage << " " << c.picks29;
  }
}

TEST_F(ShipViewLoad, HullsWithoutHitPointsFail) {
  sh->Design.Shield = 1;
  hull(3, 10, 0, 4);
  auto v = load();
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().text(), "Load_Display_Combat_Ship_: shield hits 0 (divide by zero)");
  // The shield has to go first, or its own error would end the load before the drive is looked at.
  sh->Design.Shield = 0;
  sh->Design.Drive = 2;
  hull(3, 0, 0, 4);
  v = load();
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().text(), "Load_Display_Combat_Ship_: no drive hits (divide by zero)");
}

class ShipViewPopup : public testing::PopupTest {};

// A view that fails on its way in leaves the screen under it as it was.
TEST_F(ShipViewPopup, AnErrorPutsTheScreenBack) {
  int runs = 0;
  auto r = run(
      {},
      [](Game& g) {
        State& s = *g.state;
        s.NumPlayers = 2;
        s.Ships[3].Design.Shield = 1;
        s.Ships[3].Design.Size = 9;  // no hull: no shield hit points
      },
      [&runs](Game& g) -> Result<void> {
        engine::Engine& e = *g.e;
        if (auto f = engine::AddHiddenField(e, 0, 0, 10, 10, "", 0); !f) return fail(f.error());
        // The counting function stands for the screen's redraw. Its delay of 3 and the help entry
        // are set to values that can be recognised again after the failed opening.
        e.f.AssignAutoFunction(
            [&runs]() -> Result<void> {
              ++runs;
              return {};
            },
            3);
        e.f.SetHelpList({{7, 0, 0, 5, 5}});
        auto view = detailedViewShipRec(g, 3);
        EXPECT_FALSE(view);
        EXPECT_EQ(e.f.count, 2);
        EXPECT_TRUE(e.f.HelpActive());
        EXPECT_EQ(e.f.HelpList().size(), 1u);
        EXPECT_EQ(e.f.autoDelay, 3);
        // Clears whatever was counted so far, then runs the function now in place by hand. The
        // count reaches 1 only if that is the screen's own function and not one left by the view.
        runs = 0;
        return e.f.GetAutoFunction().Run();
      });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(runs, 1) << "the screen's own redraw is back";
}

}  // namespace
}  // namespace starmantle::game
