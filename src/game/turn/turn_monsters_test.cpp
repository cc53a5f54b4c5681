/*
 * Compares the monsters' designs byte by byte with records laid out by hand, and checks how a
 * monster is put on the map. The fixture writes a fake game's files first, because names and
 * combat speeds are looked up through the Game while a design is loaded. A table of expected rows
 * is turned into packed 99-byte records and held against the encoding of what each loader
 * produced. The other tests cover the decoding order, guarding and roaming ships, refused owners
 * and a missing string file.
 */
#include "game/turn/turn_monsters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakegame/fakegame.h"
#include "game/turn/turn_fixture_test.h"
#include "lbx/archive.h"
#include "save/pack.h"

namespace starmantle::game {
namespace {

class Monsters : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    ASSERT_TRUE(fakegame::write(dir.path()));
    star(3, 100, 200);
    // Only the owner is set: the status stays at 5, free, as TurnTest left it.
    for (int i = 0; i < 4; ++i) s.Ships[static_cast<std::size_t>(i)].Owner = 8;
    s.NumShips = 4;
    s.Stardate = 35123;
  }
};

struct WeaponRow {
  int weapon, count, mods, ammo;
};
// The rows are filled by position, so the order of these members is the order of the values in the
// table. Speed is the final combat speed, with the dragon's 4 or the eel's 8 added.
struct Golden {
  const char* what;
  int owner;
  bool roaming;
  std::string name;
  int size, type, shield, drive, ftl, computer, armor;
  std::vector<int> specials;
  std::vector<WeaponRow> weapons;
  int picture, speed;
};

// The 99 bytes of a design, laid out field by field.
Bytes golden(const Golden& r) {
  // Starts as zeros, so whatever a row does not name, such as the cost at 94 and the build date at
  // 97, is expected to be zero.
  Bytes b(99);
  std::copy(r.name.begin(), r.name.end(), b.begin());
  // In the order of the packed record, where they take bytes 16 to 22, right after the 16 bytes of
  // the name.
  const int fields[] = {r.size, r.type, r.shield, r.drive, r.ftl, r.computer, r.armor};
  for (std::size_t i = 0; i < 7; ++i) b[16 + i] = static_cast<std::uint8_t>(fields[i]);
  for (int n : r.specials)
    b[23 + static_cast<std::size_t>(n / 8)] |= static_cast<std::uint8_t>(1 << (n % 8));
  std::size_t at = 28;
  for (const WeaponRow& w : r.weapons) {
    b[at] = static_cast<std::uint8_t>(w.weapon);
    // Two bytes, Count and Working: a new monster has all its weapons working.
    b[at + 2] = b[at + 3] = static_cast<std::uint8_t>(w.count);
    b[at + 4] = 15;
    // Low byte first: 0x4500 is stored as 0x00, 0x45.
    b[at + 5] = static_cast<std::uint8_t>(w.mods);
    b[at + 6] = static_cast<std::uint8_t>(w.mods >> 8);
    b[at + 7] = static_cast<std::uint8_t>(w.ammo);
    // Eight bytes a slot; eight slots fill bytes 28 to 91, up to the picture at 92.
    at += 8;
  }
  b[92] = static_cast<std::uint8_t>(r.picture);
  b[93] = static_cast<std::uint8_t>(r.owner);
  b[96] = static_cast<std::uint8_t>(r.speed);
  return b;
}

// The fake drive table gives drive d on hull size h a combat speed of
// d + 6 - h; the monsters' drives are 4 (guardian), 2, 4, 6, 6 and 2.
TEST_F(Monsters, TheElevenDesigns) {
  // Guarding rows expect drive and FTL speed 0, yet their speed still follows from the owner's
  // drive: the guarding amoeba has 2 + 6 - 2 = 6, the roaming one on hull 3 has 2 + 6 - 3 = 5.
  const Golden rows[] = {
      {"amoeba",
       10,
       true,
       "E173",
       3,
       0,
       0,
       2,
       1,
       2,
       0,
       {39},
       {{45, 2, 0, 0}, {23, 5, 0, 10}},
       8,
       5},
      {"amoeba", 10, false, "E173", 2, 0, 0, 0, 0, 2, 0, {39}, {{45, 1, 0, 0}}, 20, 6},
      {"crystal", 11, true, "E246", 4, 0, 0, 4, 1, 5, 0, {}, {{42, 1, 2, 0}, {26, 5, 0, 10}}, 9, 6},
      {"crystal",
       11,
       false,
       "E246",
       2,
       0,
       0,
       0,
       0,
       5,
       0,
       {},
       {{42, 1, 0, 0}, {25, 5, 0, 10}},
       21,
       8},
      {"dragon",
       12,
       true,
       "E272",
       4,
       0,
       0,
       6,
       1,
       5,
       0,
       {},
       {{41, 20, 4, 0}, {40, 1, 0x4000, 0}},
       10,
       8 + 4},
      {"dragon",
       12,
       false,
       "E272",
       2,
       0,
       0,
       0,
       0,
       5,
       0,
       {},
       {{41, 8, 4, 0}, {40, 1, 0, 0}},
       22,
       10 + 4},
      {"eel", 13, true, "E281", 3, 0, 0, 6, 1, 4, 0, {19}, {{44, 2, 0, 0}}, 11, 9 + 8},
      {"eel", 13, false, "E281", 2, 0, 0, 0, 0, 4, 0, {19}, {{44, 1, 0, 0}}, 23, 10 + 8},
      {"hydra", 14, true, "E324", 4, 0, 0, 2, 1, 2, 0, {10}, {{43, 5, 2, 0}}, 12, 4},
      {"hydra", 14, false, "E324", 2, 0, 0, 0, 0, 2, 0, {10}, {{43, 3, 0, 0}}, 24, 6},
      {"guardian",
       9,
       false,
       "E659",
       4,
       0,
       3,
       0,
       0,
       5,
       6,
       {1, 3, 5, 13, 18, 19, 21, 25},
       {{11, 2, 2, 0}, {4, 10, 4, 0}, {20, 1, 0x4500, 0}, {20, 1, 0x4500, 0}, {13, 2, 0, 0}},
       7,
       6},
  };
  for (const Golden& r : rows) {
    save::Design d;
    switch (r.owner) {
      case 9:
        loadGuardianShipDesign(g, d);
        break;
      case 10:
        loadAmoebaShipDesign(g, d, r.roaming);
        break;
      case 11:
        loadCrystalShipDesign(g, d, r.roaming);
        break;
      case 12:
        loadDragonShipDesign(g, d, r.roaming);
        break;
      case 13:
        loadEelShipDesign(g, d, r.roaming);
        break;
      default:
        loadHydraShipDesign(g, d, r.roaming);
        break;
    }
    // Comparing the whole record also catches a loader that writes a field it should leave alone.
    EXPECT_EQ(save::encodePacked(d), golden(r)) << r.what << (r.roaming ? " roaming" : " guarding");
  }
}

TEST_F(Monsters, DecodeReadsTheFieldsInOrder) {
  monsterDesign m;
  // Each byte holds its own offset, so a decoded value tells where it was read from.
  for (std::size_t i = 0; i < m.bytes.size(); ++i) m.bytes[i] = static_cast<std::uint8_t>(i);
  save::Design d;
  m.decode(d);
  EXPECT_EQ(d.Name[15], 15);
  EXPECT_EQ(d.Armor, 22);
  // Two-byte fields take the low byte first, here from offsets 28 and 29.
  EXPECT_EQ(d.Weapons[0].Weapon, 28 | 29 << 8);
  // The last byte of the last slot: 28 + 8 * 8 - 1 = 91.
  EXPECT_EQ(d.Weapons[7].Ammo, 91);
  EXPECT_EQ(d.Cost, 94 | 95 << 8);
  EXPECT_EQ(d.BuildDate, 97 | 98 << 8);
  // Packing again must give back all 99 bytes, which covers the fields not checked one by one.
  EXPECT_EQ(save::encodePacked(d), Bytes(m.bytes.begin(), m.bytes.end()));
}

TEST_F(Monsters, BuiltGuardingOrRoaming) {
  const int guard = buildNonplayerShip(g, 12, 3, false);
  ASSERT_GE(guard, 0);
  const Ship& gs = s.Ships[static_cast<std::size_t>(guard)];
  EXPECT_EQ(gs.Owner, 12);
  EXPECT_EQ(gs.Status, 0);
  EXPECT_EQ(gs.Location, 3);
  // The guarding dragon's picture; the roaming design would have 10.
  EXPECT_EQ(gs.Design.Picture, 22);

  // A roaming monster flies to its star even when the move is refused.
  const int roamer = buildNonplayerShip(g, 13, 3, true);
  ASSERT_GE(roamer, 0);
  // The second monster must not take the record of the first.
  EXPECT_NE(roamer, guard);
  EXPECT_EQ(s.Ships[static_cast<std::size_t>(roamer)].Status, 1);
  EXPECT_EQ(s.Ships[static_cast<std::size_t>(roamer)].Location, 503);

  // Owners 8 and 15 lie just outside the accepted 9 to 14; the copy shows that refusing them
  // leaves this record unchanged.
  const Ship before = s.Ships[5];
  EXPECT_EQ(buildNonplayerShip(g, 8, 3, false), -1);
  EXPECT_EQ(buildNonplayerShip(g, 15, 3, false), -1);
  EXPECT_EQ(s.Ships[5], before);
}

// No ESTRINGS.LBX: the monster is built without a name, logged once.
TEST_F(Monsters, AMissingNameIsLoggedOnce) {
  base::fs::remove(dir / "ESTRINGS.LBX");
  // Cleared along with the file, so that strings read earlier cannot still supply the name.
  g.lbx.clear();
  save::Design d;
  loadEelShipDesign(g, d, true);
  // Loaded twice to show that the same message is logged a single time.
  loadEelShipDesign(g, d, true);
  EXPECT_EQ(d.Name[0], 0);
  // The fields set over the record are there even without a name.
  EXPECT_EQ(d.Picture, 11);
  EXPECT_EQ(count("monster design: "), 1);
}

}  // namespace
}  // namespace starmantle::game
