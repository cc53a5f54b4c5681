/*
 * Checks the design template from its byte image through its working life: filled from a player's
 * slot, recalculated, edited, cleared and written back. The fixture supplies a game whose
 * executable image is patched with small equipment records, so the costs, spaces and speeds
 * expected follow from numbers set beside them. The template lives in the game's shared design
 * state, which is why several tests assign a fresh one before fitting equipment. Costs and totals
 * are derived values: a test changes the equipment first, then calls updateCalculatedDesignData,
 * then reads them.
 */
#include "game/design/design_template.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "game/design/design_state.h"
#include "game/design/equipment.h"
#include "game/design/services.h"
#include "game/turn/tech_fixture_test.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

// Nearly every field gets a value of its own, so two swapped fields or a wrong width change the
// image. The negative values check that the sign survives: -2 must come out as FE FF.
TEST(DesignTemplate, ClassicLayoutAtEveryOffset) {
  designTemplate t;
  std::memcpy(t.name.data(), "Golden Hind", 11);
  t.shield = 0x0102, t.shieldCost = 0x0304, t.shieldSpc = -2;
  t.drive = 0x0506, t.travelSpeed = 0x0708, t.driveCost = 0x090A, t.driveSpace = 0x0B0C;
  t.computer = 0x0D0E, t.computerCst = 0x0F10, t.fuel = 0x1112, t.armor = 0x1314;
  t.armorCost = 0x1516;
  for (int i = 0; i < 8; ++i) {
    const auto k = static_cast<std::size_t>(i);
    t.weapons[k] = static_cast<std::int16_t>(0x2000 + i);
    t.counts[k] = static_cast<std::int16_t>(0x2100 + i);
    t.arcs[k] = static_cast<std::uint8_t>(0x30 + i);
    t.mods[k] = static_cast<std::uint16_t>(0x8200 + i);
    t.weaponCosts[k] = 0x23000000 + i;
    t.weaponSpaces[k] = -0x100 - i;
    t.ammo[k] = static_cast<std::uint8_t>(0x40 + i);
    t.specials[k] = static_cast<std::int16_t>(0x2400 + i);
    t.specialCosts[k] = static_cast<std::int16_t>(0x2500 + i);
    t.specialSpaces[k] = static_cast<std::int16_t>(0x2600 + i);
  }
  t.hullSize = 0x2728, t.picture = 0x292A;
  t.hullSpace = 0x2B2C2D2E, t.spaceUsed = 0x2F303132, t.totalCost = -3;
  t.helpChanged = 0x33;
  t.numWeapons = 0x3435, t.numSpecials = 0x3637;
  for (std::size_t i = 0; i < 40; ++i) t.rowAvailable[i] = static_cast<std::uint8_t>(0x50 + i);
  t.specialTop = 0x38, t.specialBarPos = 0x393A;

  // Starts all zero, so the bytes that no put covers, such as 23..26 and 35..42, are expected to
  // be zero as well.
  std::array<std::uint8_t, kTemplateBytes> want{};
  // Writes the low bytes of v, lowest first, whatever the byte order of the host: put(17, 0x0102,
  // 2) stores 02 at 17 and 01 at 18.
  auto put = [&](std::size_t at, std::uint64_t v, int width) {
    for (int k = 0; k < width; ++k)
      want[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  std::memcpy(want.data(), "Golden Hind", 11);
  put(17, 0x0102, 2), put(19, 0x0304, 2), put(21, 0xFFFE, 2);
  put(27, 0x0506, 2), put(29, 0x0708, 2), put(31, 0x090A, 2), put(33, 0x0B0C, 2);
  put(43, 0x0D0E, 2), put(45, 0x0F10, 2), put(47, 0x1112, 2), put(49, 0x1314, 2);
  put(51, 0x1516, 2);
  for (std::size_t i = 0; i < 8; ++i) {
    put(53 + 2 * i, 0x2000 + i, 2);
    put(69 + 2 * i, 0x2100 + i, 2);
    put(85 + i, 0x30 + i, 1);
    put(93 + 2 * i, 0x8200 + i, 2);
    put(109 + 4 * i, 0x23000000 + i, 4);
    put(141 + 4 * i, static_cast<std::uint32_t>(-0x100 - static_cast<int>(i)), 4);
    put(173 + i, 0x40 + i, 1);
    put(181 + 2 * i, 0x2400 + i, 2);
    put(197 + 2 * i, 0x2500 + i, 2);
    put(213 + 2 * i, 0x2600 + i, 2);
  }
  put(229, 0x2728, 2), put(231, 0x292A, 2);
  put(233, 0x2B2C2D2E, 4), put(237, 0x2F303132, 4), put(241, 0xFFFFFFFD, 4);
  put(245, 0x33, 1), put(246, 0x3435, 2), put(248, 0x3637, 2);
  for (std::size_t i = 0; i < 40; ++i) put(250 + i, 0x50 + i, 1);
  put(290, 0x38, 1), put(291, 0x393A, 2);
  EXPECT_EQ(templateBytes(t), want);
}

// Blanks inside the name must stay, an all-blank name becomes empty, and the last case fills all
// 16 characters, so the trim has to start at the very end.
TEST(DesignTemplate, TrimName) {
  const std::pair<const char*, const char*> cases[] = {
      {"  Star  Hawk   ", "Star  Hawk"}, {"     ", ""}, {"Plain", "Plain"}, {"", ""},
      {"x               ", "x"},
  };
  for (const auto& [in, want] : cases) {
    std::array<char, 17> name{};
    // At most 16 characters go into the zeroed 17, so the name stays terminated even when strncpy
    // adds no zero itself.
    std::strncpy(name.data(), in, 16);
    trimName(name);
    EXPECT_EQ(std::string(name.data()), want) << '"' << in << '"';
  }
}

// A two-player game with player 0 at the design screen. The helpers write straight into the
// player's record or the executable image, so a test needs to set up just the records it reads.
// Tech::SetUp has to run first, since the state is changed right after it.
class Template : public Tech {
 protected:
  void SetUp() override {
    Tech::SetUp();
    g().state->PlayerNum = 0;
    g().state->NumPlayers = 2;
  }
  designTemplate& t() { return g().des->t; }
  save::Design& slot(int i, int p = 0) { return player(p).Designs[static_cast<std::size_t>(i)]; }
  void knows(int app) { player().AppStatus[static_cast<std::size_t>(app)] = 3; }
  void u8(std::uint32_t at, int v) { g().exe->bytes(at, 1)[0] = static_cast<std::uint8_t>(v); }
  std::uint32_t rec(const equipTable& table, int i) {
    return table.address + table.size * static_cast<std::uint32_t>(i);
  }
  // Application a (known) at miniaturisation level n: its field 20 and n
  // researched fields after it.
  void level(int a, int n) {
    knows(a);
    app(a, 20);
    // For n = 4 this covers fields 20 to 24, and the next loop marks 21 to 24 as researched; field
    // 25 is left alone, so the level ends at 4.
    for (int f = 20; f < 20 + n + 1; ++f) field(f, f + 1);
    for (int f = 21; f <= 20 + n; ++f) player().FieldStatus[static_cast<std::size_t>(f)] = 3;
  }
};

TEST_F(Template, HullSpaceCostsAndGovernment) {
  // Hull size 1 gets space 25; application 89 adds a quarter, 31.25, and the fraction is dropped.
  put16(rec(kHullsTable, 1) + 2, 25);
  EXPECT_EQ(hullSpaceFor(g(), 1), 25);
  knows(89);
  EXPECT_EQ(hullSpaceFor(g(), 1), 31);

  // A computer and a shield whose cost for the hull is 0 still cost 1; the
  // unknown drive and the armour cost 0; the hull 60 and special 4 its
  // record's 15 unchanged at level 4; special 9 its 3 at 30% is 1.
  put16(rec(kHullsTable, 1), 60);
  // Costs lie at offset 16 and spaces at offset 4, one word per hull size, so the + 2 picks size
  // 1; the word at offset 2 is the application.
  put16(rec(kSpecialsTable, 4) + 16 + 2, 15), put16(rec(kSpecialsTable, 4) + 2, 90);
  put16(rec(kSpecialsTable, 9) + 16 + 2, 3), put16(rec(kSpecialsTable, 9) + 2, 90);
  put16(rec(kSpecialsTable, 9) + 4 + 2, 5);
  level(90, 4);
  u8(kAppRecords + 13 * 90 + 8, 9);
  designTemplate& tt = t();
  tt = designTemplate{};
  tt.hullSize = 1, tt.computer = 2, tt.shield = 1;
  tt.specials = {4, 9, 0, 0, 0, 0, 0, 0};
  // The parts add up to 78. Pick 0 pays two thirds of it (52), pick 1 one third (26) and pick 2
  // the full sum; the single parts are the same in all three passes.
  for (auto [pick, cost] : std::array<std::pair<int, int>, 3>{{{0, 52}, {1, 26}, {2, 78}}}) {
    player().Picks[0] = static_cast<std::int8_t>(pick);
    updateCalculatedDesignData(g(), 0);
    EXPECT_EQ(tt.computerCst, 1);
    EXPECT_EQ(tt.shieldCost, 1);
    EXPECT_EQ(tt.specialCosts[0], 15);
    EXPECT_EQ(tt.specialCosts[1], 1);
    EXPECT_EQ(tt.totalCost, cost) << "60 + 1 + 1 + 15 + 1 by government " << pick;
  }
  EXPECT_EQ(tt.specialSpaces[1], 3) << "category 1 at level 4: (500 x 5 + 500) / 1000";
  EXPECT_EQ(g().des->nSpecials, 2);
  EXPECT_EQ(g().des->printedCst, tt.totalCost);
}

// Speed falls in a straight line from 20 with an empty hull to 10 with a full one: 50 of 100 used
// gives 15. Overfilling to 130 does not push it below 10.
TEST_F(Template, CombatSpeedBySpaceUsed) {
  u8(rec(kDrivesTable, 2) + 28 + 3, 10), u8(rec(kDrivesTable, 2) + 34 + 3, 20);
  designState& s = *g().des;
  s.t = designTemplate{};
  s.t.drive = 2, s.t.hullSize = 3, s.t.hullSpace = 100;
  for (auto [used, speed] :
       std::array<std::pair<int, int>, 4>{{{0, 20}, {50, 15}, {100, 10}, {130, 10}}}) {
    s.t.spaceUsed = used;
    EXPECT_EQ(currentDesignBaseCombatSpeed(g(), s), speed) << used;
  }
  // The loop left 130 used, so the base is 10 here, and special 2 adds its 5 only while augmented
  // is set.
  s.t.specials[2] = 2;
  s.augmented = 0;
  EXPECT_EQ(currentDesignCombatSpeed(g(), s), 10);
  s.augmented = 1;
  EXPECT_EQ(currentDesignCombatSpeed(g(), s), 15);
  s.t.hullSpace = 0;  // a damaged save's hull: the least speed, no division
  EXPECT_EQ(currentDesignBaseCombatSpeed(g(), s), 10);
}

TEST_F(Template, BuiltFromASlotAndWrittenBack) {
  const std::uint32_t w = kWeaponsTable.address;
  u8(w + 28 * 5 + 4, 2), u8(w + 28 * 6 + 4, 1);  // weapon 5 kind 2, weapon 6 kind 1
  save::Design& d = slot(3);
  std::memcpy(d.Name.data(), "Sixteen-letter-n", 16);
  d.Size = 2, d.Picture = 17, d.Type = 1, d.Builder = 4, d.Drive = 5, d.Shield = 4;
  struct Mount {
    int weapon, arc, wantArc;
  };
  // Arcs are adjusted on loading: arc 1 on the kind 2 weapon and 0x20 on the kind 1 weapon both
  // become 16, while 0x22 and 0 are kept.
  const Mount mounts[] = {{5, 1, 16}, {6, 0x20, 16}, {6, 0x22, 0x22}, {3, 0, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    d.Weapons[i].Weapon = static_cast<std::int16_t>(mounts[i].weapon);
    d.Weapons[i].Arc = static_cast<std::uint8_t>(mounts[i].arc);
    d.Weapons[i].Count = static_cast<std::uint8_t>(i + 1);
    d.Weapons[i].Working = 0;
  }
  d.Specials = {0xFF, 0x03, 0, 0, 0x80};  // specials 0..9 and 39
  g().state->Stardate = 35123;
  buildInitialDesignTemplate(g(), 0, 3);
  EXPECT_EQ(std::string(t().name.data()), "Sixteen-letter-n");
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(t().arcs[i], mounts[i].wantArc) << i;
  // The slot has eleven specials but the template holds eight, so the lowest numbers win and 8, 9
  // and 39 are dropped.
  EXPECT_EQ(t().specials, (std::array<std::int16_t, 8>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(t().numWeapons, 4);
  EXPECT_EQ(t().drive, 0) << "opening fits the best drive known: none";
  EXPECT_EQ(t().shield, 0);
  EXPECT_EQ(t().specialBarPos, 140);

  t().counts[3] = 300;  // the low byte is kept
  t().totalCost = 0x12345;
  // The zero after three blanks ends the name there, so it trims to nothing although old letters
  // still follow.
  std::memcpy(t().name.data(), "   \0", 4);
  g().des->augmented = 1;
  updatePlayerDesign(g(), 0, 3);
  EXPECT_EQ(save::CString(d.Name), "Sixteen-letter-n") << "a blank name keeps the stored one";
  EXPECT_EQ(d.Type, 1);
  EXPECT_EQ(d.Builder, 4);
  EXPECT_EQ(d.BuildDate, 35123);
  EXPECT_EQ(d.Cost, 0x2345);
  EXPECT_EQ(d.Weapons[3].Count, 300 & 0xFF);
  EXPECT_EQ(d.Weapons[3].Working, 300 & 0xFF);
  // Bits 1 to 7 only: a 0 in the template means an empty place, so special 0 is not written back,
  // and the bits of the dropped specials are gone.
  EXPECT_EQ(d.Specials, (std::array<std::uint8_t, 5>{0xFE, 0, 0, 0, 0}));
  EXPECT_EQ(g().des->augmented, 0);
}

TEST_F(Template, SpecialSevenClearAndSlotRemoval) {
  designTemplate& tt = t();
  tt = designTemplate{};
  std::memcpy(tt.name.data(), "Keep", 4);
  tt.hullSize = 2, tt.picture = 19, tt.shield = 3;
  tt.specials = {5, 7, 0, 0, 0, 0, 0, 0};
  updateCalculatedDesignData(g(), 0);
  EXPECT_EQ(tt.shield, 0) << "special 7 and a shield exclude each other";

  // The recalculation took the shield off, so it is fitted again, now without special 7, for
  // clearDesign to keep later.
  tt.shield = 3;
  tt.specials = {5, 0, 0, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    tt.weapons[i] = static_cast<std::int16_t>(i + 1);
    tt.counts[i] = static_cast<std::int16_t>(10 + i);
    tt.arcs[i] = static_cast<std::uint8_t>(1 << i);
    tt.mods[i] = static_cast<std::uint16_t>(0x100 + i);
    tt.ammo[i] = static_cast<std::uint8_t>(20 + i);
  }
  updateCalculatedDesignData(g(), 0);
  // Copied before the removal, because clearing slot 1 moves the later slots up, costs and spaces
  // included: old slot 2 lands in 1, old 3 in 2, and slot 3 becomes empty.
  const auto costs = tt.weaponCosts, spaces = tt.weaponSpaces;
  clearWeaponSlot(g(), 1);
  EXPECT_EQ(tt.weapons, (std::array<std::int16_t, 8>{1, 3, 4, 0, 0, 0, 0, 0}));
  EXPECT_EQ(tt.counts, (std::array<std::int16_t, 8>{10, 12, 13, 0, 0, 0, 0, 0}));
  EXPECT_EQ(tt.arcs, (std::array<std::uint8_t, 8>{1, 4, 8, 0, 0, 0, 0, 0}));
  EXPECT_EQ(tt.mods[2], 0x103);
  EXPECT_EQ(tt.ammo[1], 22);
  EXPECT_EQ(tt.weaponCosts[1], costs[2]);
  EXPECT_EQ(tt.weaponSpaces[2], spaces[3]);
  EXPECT_EQ(tt.weaponSpaces[3], 0);

  clearDesign(g());
  EXPECT_EQ(std::string(tt.name.data()), "Keep");
  EXPECT_EQ(tt.hullSize, 2);
  EXPECT_EQ(tt.picture, 19);
  EXPECT_EQ(tt.shield, 3);
  EXPECT_EQ(tt.weapons, (std::array<std::int16_t, 8>{}));
  EXPECT_EQ(tt.specials, (std::array<std::int16_t, 8>{}));
  EXPECT_EQ(tt.armor, 1) << "the best armour: none known gives 1";
}

// Slot 5 of three players covers a design to rebuild, an empty one that must stay empty, and one
// outside the two-player game.
TEST_F(Template, SpareSlotsAfterALoadAndTheAutomaticRedesign) {
  slot(5, 0).Type = 2;
  slot(5, 1) = save::Design{};
  slot(5, 2).Type = 3;  // beyond NumPlayers: not looked at
  std::memcpy(slot(5, 2).Name.data(), "Left", 4);
  fixSpareDesigns(g());
  EXPECT_EQ(slot(5, 0).Size, 5) << "rebuilt as the automatic size-5 design";
  EXPECT_EQ(slot(5, 1), save::Design{});
  EXPECT_EQ(save::CString(slot(5, 2).Name), "Left");

  g().settings.Data[216] = 0;  // tactical combat: the automatic designer
  for (int known : {0, 3}) {
    player().AppStatus[55] = static_cast<std::uint8_t>(known);
    // Set anew in each pass, since autoDesignAll has to leave this setting at 1 when it returns.
    g().settings.Data[217] = 1;
    autoDesignAll(g());
    EXPECT_EQ(g().settings.Data[217], 1);
    EXPECT_EQ(slot(5, 0).Size, known == 3 ? 5 : 4) << "with application 55 the sizes run 1..5";
  }
}

}  // namespace
}  // namespace starmantle::game
