/*
 * Checks the lookups of the best equipment, the drive refit, the officer and ship combat bonuses
 * and the strategic refit. The tests write records of the classic tables into the executable image
 * with the fixture's helpers, set application statuses and race picks on the game state, then call
 * the functions and compare exact numbers. Player 0 serves as the ordinary empire, while the
 * owners from 8 up are monsters, whose equipment does not come from known applications. An item
 * can win a lookup for player 0 once its record is filled and its application has status 3.
 */
#include <gtest/gtest.h>

#include <array>

#include "game/core/log.h"
#include "game/design/equipment.h"
#include "game/design/services.h"
#include "game/design/ship_bonuses.h"
#include "game/turn/tech_designs.h"
#include "game/turn/tech_fixture_test.h"

namespace starmantle::game {
namespace {

class Equipment : public Tech {
 protected:
  void knows(int app, int p = 0) { player(p).AppStatus[static_cast<std::size_t>(app)] = 3; }
  void u8(std::uint32_t at, int v) { g().exe->bytes(at, 1)[0] = static_cast<std::uint8_t>(v); }
  // Weapon w: application, kind, greatest damage, strategic rating.
  void weapon(int w, int app, int kind, int damage, int rating = 0) {
    // The offsets are those within the record, 8 less than the accessor offsets in equipment.h:
    // the greatest damage at 14 is kWpnDamageMax, 22, and the rating at 17 is kWpnStrategicRating,
    // 25.
    const std::uint32_t at = kWeaponsTable.address + 28u * static_cast<std::uint32_t>(w);
    put16(at + 2, app);
    u8(at + 4, kind);
    put16(at + 14, damage);
    u8(at + 17, rating);
  }
  void special(int s, int app, int kind, int rating) {
    const std::uint32_t at = kSpecialsTable.address + 47u * static_cast<std::uint32_t>(s);
    put16(at + 2, app);
    u8(at + 40, kind);
    put16(at + 41, rating);
  }
  void hullCounts(int size, int beams, int missiles, int specials, int bombs) {
    const std::uint32_t at = kHullsTable.address + 36u * static_cast<std::uint32_t>(size);
    put16(at + 16, beams), put16(at + 18, missiles), put16(at + 20, specials),
        put16(at + 22, bombs);
  }
  Ship& ship(int i) { return g().state->Ships[static_cast<std::size_t>(i)]; }
  // Item i of a table is granted by application base + i.
  void table(std::uint32_t at, std::uint32_t size, int items, int base) {
    // Starts at 1, as item 0 means none and needs no application. The address must be that of the
    // application field in record 0, since only whole records are added to it.
    for (int i = 1; i <= items; ++i) put16(at + static_cast<std::uint32_t>(i) * size, base + i);
  }
};

TEST_F(Equipment, TheBestKnownItemOrTheMonstersFixedOne) {
  table(kDriveTable, 46, 6, 100);
  table(kShieldTable, 59, 5, 110);
  table(kComputerTable, 22, 5, 120);
  EXPECT_EQ(bestWarpDrive(g(), 0), 0);
  EXPECT_EQ(bestShipShield(g(), 0), 0);
  EXPECT_EQ(bestComputer(g(), 0), 0);
  // Applications 102 and 104 grant drives 2 and 4, 111 grants shield 1, and 123 and 125 grant
  // computers 3 and 5; the highest known item of a table wins.
  for (int a : {102, 104, 111, 123, 125}) player().AppStatus[static_cast<std::size_t>(a)] = 3;
  EXPECT_EQ(bestWarpDrive(g(), 0), 4);
  EXPECT_EQ(bestShipShield(g(), 0), 1);
  EXPECT_EQ(bestComputer(g(), 0), 5);
  struct Monster {
    int owner, drive, shield, computer;
  };
  for (auto m : {Monster{8, 6, 7, 5}, Monster{9, 4, 3, 5}, Monster{14, 2, 0, 5}}) {
    EXPECT_EQ(bestWarpDrive(g(), m.owner), m.drive) << m.owner;
    EXPECT_EQ(bestShipShield(g(), m.owner), m.shield) << m.owner;
    EXPECT_EQ(bestComputer(g(), m.owner), m.computer) << m.owner;
    EXPECT_EQ(ftlSpeed(g(), m.owner, m.drive), 1);
  }
}

TEST_F(Equipment, ARefitMovesTheSpeeds) {
  const std::uint32_t d1 = kDriveTable + 46, d3 = kDriveTable + 3 * 46;
  g().exe->bytes(d1 + 26 + 2, 1)[0] = 4;  // combat speeds for hull size 2
  g().exe->bytes(d3 + 26 + 2, 1)[0] = 7;
  put16(d3 + 38, 5);  // drive 3's travel speed
  save::Design d;
  d.Size = 2, d.Drive = 1, d.CombatSpeed = 6, d.FTLSpeed = 2;
  // The old drive's combat speed goes out and the new one's comes in, 6 - 4 + 7 = 9, which keeps
  // speed the design has from elsewhere; the travel speed is replaced outright.
  refitDrive(g(), 0, d, 3);
  EXPECT_EQ(d.Drive, 3);
  EXPECT_EQ(d.CombatSpeed, 9);
  EXPECT_EQ(d.FTLSpeed, 5);
  player().Picks[29] = 1;  // the race's travel bonus
  // The 0 is a marker: a refit that went ahead would overwrite it with a travel speed.
  d.FTLSpeed = 0;
  refitDrive(g(), 0, d, 3);  // already fitted: nothing changes
  EXPECT_EQ(d.FTLSpeed, 0);
  refitDrive(g(), 0, d, 1);
  EXPECT_EQ(d.CombatSpeed, 6);
  EXPECT_EQ(ftlSpeed(g(), 0, 3), 7);
}

TEST_F(Equipment, MonsterOwnersGetFixedAnswers) {
  struct Case {
    int owner, shield, drive, computer, fuel;
  };
  // Owners 12 and 15 have no shield, and 15 has no drive either, so 0 can be a fixed answer too.
  for (auto c :
       {Case{8, 7, 6, 5, 5}, Case{9, 3, 4, 5, 5}, Case{12, 0, 6, 5, 5}, Case{15, 0, 0, 5, 5}}) {
    EXPECT_EQ(bestShipShield(g(), c.owner), c.shield) << c.owner;
    EXPECT_EQ(bestWarpDrive(g(), c.owner), c.drive) << c.owner;
    EXPECT_EQ(bestComputer(g(), c.owner), c.computer) << c.owner;
    EXPECT_EQ(bestShipFuel(g(), c.owner), c.fuel) << c.owner;
  }
  EXPECT_EQ(ftlSpeed(g(), 10, 0), 0) << "a monster without a drive stands";
  EXPECT_EQ(ftlSpeed(g(), 10, 3), 1);
  // Drive 1 travels at 4, and the pick adds the same 2 whether it is 1 or -1, which gives 6.
  put16(kDrivesTable.address + 46 + 40, 4);
  player().Picks[29] = -1;  // any non-zero pick counts
  EXPECT_EQ(ftlSpeed(g(), 0, 1), 6);
}

TEST_F(Equipment, BestWeaponSpecialAndFuel) {
  static constexpr std::array kBeams{0};
  EXPECT_EQ(bestWeapon(g(), 0, 3, kBeams), 3) << "nothing known: the default";
  // Weapon 7 has the greatest damage but kind 1, which is not in the list, and weapon 2 has no
  // damage, so the choice falls between 5 and 9 at 40 each.
  weapon(5, 50, 0, 40), weapon(9, 51, 0, 40), weapon(7, 52, 1, 90), weapon(2, 53, 0, 0);
  for (int a : {50, 51, 52, 53}) knows(a);
  EXPECT_EQ(bestWeapon(g(), 0, 3, kBeams), 5) << "equal damage: the lower number";

  // Weapons 37 and 38 only on the largest hulls, however highly rated.
  weapon(37, 60, 4, 0, 200), weapon(38, 61, 5, 0, 250), weapon(30, 62, 4, 0, 20);
  for (int a : {60, 61, 62}) knows(a);
  // Weapon 37, rated 200, is allowed from hull size 4 and weapon 38, rated 250, from size 5; on
  // smaller hulls weapon 30 wins with only 20.
  for (auto [size, want] : std::array<std::pair<int, int>, 4>{{{0, 30}, {3, 30}, {4, 37}, {5, 38}}})
    EXPECT_EQ(bestStratSpecialWeapon(g(), 0, size), want) << size;

  static constexpr std::array kKind1{1};
  // Special 3 is rated 99 but has the wrong kind, which leaves 12 and 20, tied at 30.
  special(39, 70, 1, 500), special(12, 71, 1, 30), special(20, 72, 1, 30), special(3, 73, 2, 99);
  for (int a : {70, 71, 72, 73}) knows(a);
  EXPECT_EQ(bestSpecial(g(), 0, kKind1), 12) << "never special 39; ties keep the lower";

  // Fuel ranges: the longest known, the earlier on ties; record 0's range
  // is the floor.
  const std::uint32_t fuel = kFuelTable.address;
  for (int r = 0; r < 6; ++r) put16(fuel + 10u * static_cast<std::uint32_t>(r), 80 + r);
  const std::array<int, 6> range{4, 3, 6, 6, 5, 9};
  for (int r = 0; r < 6; ++r)
    put16(fuel + 10u * static_cast<std::uint32_t>(r) + 2, range[static_cast<std::size_t>(r)]);
  knows(81);
  EXPECT_EQ(bestShipFuel(g(), 0), 0) << "a known range below record 0's";
  // Ranges 6, 6 and 5 are now known as well, and record 2 is the first with 6; record 5 with its 9
  // stays out because application 85 is unknown.
  knows(82), knows(83), knows(84);
  EXPECT_EQ(bestShipFuel(g(), 0), 2);
}

TEST_F(Equipment, OfficerBonusByLevel) {
  const int experience[] = {0, 60, 150, 300, 500};
  struct Case {
    std::uint32_t skills;
    int byte;
    std::array<int, 5> bonus;
  };
  // The byte number picks eight bits of the skills, so 0x8000 in byte 1 reads as 0x80. Bit 0x40
  // gives 5 a level and 0x80 gives 7.5, the total rounded down and level 0 counting as one: level
  // 2 gives 3 * 7.5 = 22.
  const Case cases[] = {
      {0x40, 0, {5, 10, 15, 20, 25}},   {0x80, 0, {7, 15, 22, 30, 37}},
      {0xC0, 0, {5, 10, 15, 20, 25}},  // 0x40 wins
      {0x8000, 1, {7, 15, 22, 30, 37}}, {0x80, 1, {0, 0, 0, 0, 0}},
      {0xFFFFFFFF, 4, {0, 0, 0, 0, 0}},  // past the 32 bits
  };
  Leader& l = g().state->Leaders[3];
  l.Owner = 0;
  for (const Case& c : cases) {
    l.SpecialSkills = c.skills;
    for (std::size_t level = 0; level < 5; ++level) {
      l.Experience = static_cast<std::int16_t>(experience[level]);
      EXPECT_EQ(officerBonus(g(), 3, c.byte), c.bonus[level]) << c.skills << " level " << level;
    }
  }
}

TEST_F(Equipment, ShipBonusesAddOfficerCrewAndRace) {
  put16(kComputersTable.address + 2 * 22 + 16, 25);  // computer 2's attack
  put16(kCrewTable.address + 8 + 2, 3), put16(kCrewTable.address + 8 + 4, 5);  // crew level 1
  Ship& s = ship(0);
  s = Ship{};
  s.Design.CombatSpeed = 4;
  s.Design.Computer = 2;
  s.Design.Specials[0] = 1 << 2;  // special 2: +5 speed in defence
  s.CrewLevel = 1;
  s.Officer = -1;
  s.Owner = 0;
  // Pick 6 counts towards defence and, halved, towards evasion; pick 7 counts towards attack.
  player().Picks[6] = -5, player().Picks[7] = 4;
  combatBonuses b = getShipCombatBonuses(g(), 0);
  // Speed 4 and the special's 5 make 9, at 5 points each 45; the crew's 5 and the race's -5 then
  // cancel out.
  EXPECT_EQ(b.defense, 5 * 9 + 5 - 5);
  EXPECT_EQ(b.evasion, 2 - 2) << "-5 / 2 truncates to -2";
  EXPECT_EQ(b.attack, 25 + 3 + 4);

  Leader& l = g().state->Leaders[1];
  // The two skill bits sit in bytes 0 and 1 of the skills, so the officer adds to both attack and
  // defence.
  l.Owner = 0, l.Experience = 0, l.SpecialSkills = 0x8080;  // 7 and 7
  s.Officer = 1;
  player().Picks[29] = 1;
  b = getShipCombatBonuses(g(), 0);
  // The last 20 comes from pick 29; in the evasion below, the officer's 7 is halved to 3.
  EXPECT_EQ(b.defense, 45 + 7 + 5 - 5 + 20);
  EXPECT_EQ(b.evasion, 3 + 2 - 2);
  EXPECT_EQ(b.attack, 25 + 7 + 3 + 4);

  s.Owner = 9;  // a monster: no race terms
  b = getShipCombatBonuses(g(), 0);
  EXPECT_EQ(b.defense, 45 + 7 + 5);
  EXPECT_EQ(b.attack, 25 + 7 + 3);

  // Numbers from a damaged save read zeroed records.
  s.Officer = -1, s.CrewLevel = 9, s.Design.Computer = 40;
  b = getShipCombatBonuses(g(), 0);
  EXPECT_EQ(b.attack, 0);
  EXPECT_EQ(b.defense, 45);
  // Weapon 46 is the first past the table's 46 records, and -1 lies just before record 0.
  EXPECT_EQ(wpnI16(g(), 46, kWpnDamageMax), 0);
  EXPECT_EQ(wpnU8(g(), -1, kWpnKind), 0);
  EXPECT_TRUE(g().logged.contains("Wpn_I16_: weapon 46 out of range; a zeroed record"));
}

// Each special of the design alone, all of them, and every other bit; the
// first call reads the tables, the second finds them kept.
TEST_F(Equipment, ShipBonusesFromSpecialsWhetherTheTablesAreKeptOrNot) {
  put16(kComputersTable.address + 3 * 22 + 16, 11);  // computer 3
  put16(kCrewTable.address + 2 * 8 + 2, 6), put16(kCrewTable.address + 2 * 8 + 4, -7);  // crew 2
  struct Case {
    std::array<std::uint8_t, 5> specials;
    int defense, evasion, attack;
  };
  // Computer 3, crew 2 and speed 1 add (5 - 7, -3, 11 + 6) to every case.
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, 0, 0, 0},
      {{1 << 2, 0, 0, 0, 0}, 25, 0, 0},             // 2
      {{1 << 5, 0, 0, 0, 0}, 0, 0, 50},             // 5
      {{0, 1 << 1, 0, 0, 0}, 0, 70, 0},             // 9
      {{0, 0, 1 << 1, 0, 0}, 100, 50, 0},           // 17
      {{0, 0, 1 << 2, 0, 0}, 50, 25, 0},            // 18
      {{0, 0, 1 << 5, 0, 0}, 0, 100, 0},            // 21
      {{0, 0, 0, 0, 1 << 6}, 0, 130, 0},            // 38
      {{0x24, 0x02, 0x26, 0, 0x40}, 175, 375, 50},  // all seven
      {{0xDB, 0xFD, 0xD9, 0xFF, 0xBF}, 0, 0, 0},    // all but those
  };
  Ship& s = ship(0);
  // The case with all seven bits shows that the bonuses add up: defence is 25 + 100 + 50 = 175.
  for (const Case& c : cases) {
    s = Ship{};
    s.Design.Specials = c.specials;
    s.Design.CombatSpeed = 1, s.Design.Computer = 3, s.CrewLevel = 2;
    s.Officer = -1, s.Owner = 10;
    g().exe->kept = KeptTables();  // the first call reads the tables again
    for (int call = 0; call < 2; ++call) {
      const combatBonuses b = getShipCombatBonuses(g(), 0);
      // The constant part: speed 1 gives 5 and crew 2 takes away 7, hence -2; -7 / 2 truncates to
      // -3; computer 11 and crew 6 make 17.
      EXPECT_EQ(b.defense, c.defense - 2) << int{c.specials[0]} << " call " << call;
      EXPECT_EQ(b.evasion, c.evasion - 3) << int{c.specials[0]} << " call " << call;
      EXPECT_EQ(b.attack, c.attack + 17) << int{c.specials[0]} << " call " << call;
    }
  }
}

TEST_F(Equipment, StrategicRefitFollowsTheEmpiresTechnology) {
  // One known weapon for each kind of mount: 4 for beams, 14 for missiles, 33 for the special
  // weapon, chosen by its rating, and 21 for bombs.
  weapon(4, 50, 0, 30), weapon(14, 51, 1, 20), weapon(33, 52, 5, 0, 9), weapon(21, 53, 3, 8);
  special(6, 60, 1, 10), special(8, 61, 2, 10), special(34, 62, 5, 50), special(10, 63, 6, 10);
  for (int a : {50, 51, 52, 53, 60, 61, 62, 63, 81}) knows(a);
  hullCounts(2, 2, 0, 1, 3);  // no missiles on this hull
  save::Design d;
  d.Weapons[3].Weapon = 17;  // left as it was
  updateStrategicDesignWeaponsSpecials(g(), d, 0, 2);
  auto mount = [&](std::size_t i) {
    const save::WeaponSlot& w = d.Weapons[i];
    return std::array<int, 6>{w.Weapon, w.Count, w.Working, w.Arc, w.Mods, w.Ammo};
  };
  // The counts come from the hull record: 2 beams, 1 special weapon and 3 bombs. The missile count
  // of 0 leaves no empty slot behind.
  EXPECT_EQ(mount(0), (std::array<int, 6>{4, 2, 2, 16, 0, 5}));
  EXPECT_EQ(mount(1), (std::array<int, 6>{33, 1, 1, 16, 0, 5})) << "the special weapon moves up";
  EXPECT_EQ(mount(2), (std::array<int, 6>{21, 3, 3, 16, 0, 10}));
  EXPECT_EQ(d.Weapons[3].Weapon, 17);
  // Specials 6 (kind 1), 8 (kinds 2, 7), 13 (application 81), 10 (kinds
  // 3, 6 and 4, 6); special 34, the best of kinds 5 and 7, sets nothing.
  EXPECT_EQ(d.Specials,
            (std::array<std::uint8_t, 5>{1 << 6, (1 << 0) | (1 << 2) | (1 << 5), 0, 0, 0}));

  // A ship is refitted only under strategic combat.
  Ship& s = ship(0);
  s = Ship{};
  s.Owner = 0;
  s.Design.Size = 2;
  s.Design.Drive = 3, s.Design.Shield = 2;
  g().settings.Data[216] = 0;
  updateStrategicShip(g(), 0);
  EXPECT_EQ(s.Design.Drive, 3);
  g().settings.Data[216] = 1;
  updateStrategicShip(g(), 0);
  // The refit also takes away what the empire does not know, so drive 3 and shield 2 both become
  // 0.
  EXPECT_EQ(s.Design.Drive, 0) << "no drive known";
  EXPECT_EQ(s.Design.Shield, 0);
  EXPECT_EQ(s.Design.Weapons[0].Weapon, 4);
  s.Owner = 8;
  // Starting from an empty design, whatever the refit wrote would show up in the comparison.
  s.Design = save::Design{};
  updateStrategicShip(g(), 0);
  EXPECT_EQ(s.Design, save::Design{}) << "monsters keep their designs";
}

}  // namespace
}  // namespace starmantle::game
