// The replacement boxes' rules on cleared equipment tables: which rows the
// boxes offer and in which order, what fits, what a click or acceptance
// writes, and what a special is refused for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/cformat.h"
#include "game/core/text_tables.h"
#include "game/design/design_boxes.h"
#include "game/design/design_state.h"
#include "game/design/equipment.h"
#include "game/turn/tech_fixture_test.h"

namespace starmantle::game {
namespace {

class BoxRules : public Tech {
 protected:
  void SetUp() override {
    Tech::SetUp();
    g().state->PlayerNum = 0;
    s().t = designTemplate{};
    s().box = designBoxState{};
    s().box.filterOn = {1, 1, 1, 1};
    s().box.slot = 0;
  }
  designState& s() { return *g().des; }
  designTemplate& t() { return s().t; }
  designBoxState& b() { return s().box; }
  std::uint32_t rec(const equipTable& table, int i) {
    return table.address + table.size * static_cast<std::uint32_t>(i);
  }
  void u8(std::uint32_t at, int v) { g().exe->bytes(at, 1)[0] = static_cast<std::uint8_t>(v); }
  void put32(std::uint32_t at, int v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  }
  // Weapon w of a kind, known through application 10 + w in field 10 + w
  // of the given research cost.
  void weapon(int w, int kind, int cost, int space = 10, int number = -1) {
    const int a = 10 + w;
    put16(rec(kWeaponsTable, w), number < 0 ? w : number);
    put16(rec(kWeaponsTable, w) + 2, a);
    u8(rec(kWeaponsTable, w) + 4, kind);
    put16(rec(kWeaponsTable, w) + 6, space);
    app(a, a);
    put32(kTechFieldTable + 23u * static_cast<std::uint32_t>(a) + 10, cost);
    player().AppStatus[static_cast<std::size_t>(a)] = 3;
  }
  std::string msg(int n, std::initializer_list<CArg> args) {
    return cSprintf(hMessage(g(), n), args);
  }
  std::vector<int> rows() {
    std::vector<int> out;
    for (int r = 0; r < b().bar.rows; ++r)
      out.push_back(b().filter[static_cast<std::size_t>(r)].weapon);
    return out;
  }
  // Special sp known through application 60 + sp, space and cost on every
  // hull, the specials it excludes besides itself.
  void special(int sp, int space, int cost, std::vector<int> excludes = {}) {
    const int a = 60 + sp;
    put16(rec(kSpecialsTable, sp) + 2, a);
    for (std::uint32_t h = 0; h < 6; ++h) {
      put16(rec(kSpecialsTable, sp) + 4 + 2 * h, space);
      put16(rec(kSpecialsTable, sp) + 16 + 2 * h, cost);
    }
    excludes.insert(excludes.begin(), sp);
    for (std::uint32_t i = 0; i < excludes.size(); ++i)
      put16(rec(kSpecialsTable, sp) + 28 + 2 * i, excludes[i]);
    app(a, a);
    player().AppStatus[static_cast<std::size_t>(a)] = 3;
  }
};

TEST_F(BoxRules, WeaponRowsFollowTheKindSwitchesAndTheTractorBeam) {
  weapon(1, 0, 100), weapon(2, 1, 300), weapon(3, 3, 200), weapon(4, 5, 400);
  weapon(6, 2, 250);
  weapon(39, 4, 50, 10, 39);
  weapon(7, 0, 999);
  player().AppStatus[17] = 1;  // weapon 7 only being researched
  struct Case {
    std::array<std::uint8_t, 4> filters;
    int heldElsewhere, heldInSlot;
    std::vector<int> want;
  };
  const Case cases[] = {
      {{1, 1, 1, 1}, 0, 0, {0, 4, 2, 6, 3, 1, 39}},
      {{0, 0, 0, 0}, 0, 0, {0}},
      {{1, 0, 0, 0}, 0, 0, {0, 1}},
      {{0, 1, 1, 0}, 0, 0, {0, 2, 6, 3}},
      // Another slot holds the tractor beam: not offered again; the slot
      // being replaced holds it: offered.
      {{0, 0, 0, 1}, 39, 0, {0, 4}},
      {{0, 0, 0, 1}, 0, 39, {0, 4, 39}},
  };
  for (const Case& c : cases) {
    t().weapons.fill(0);
    t().weapons[3] = static_cast<std::int16_t>(c.heldElsewhere);
    t().weapons[0] = static_cast<std::int16_t>(c.heldInSlot);
    b().filterOn = c.filters;
    weaponChoices(g(), 0);
    if (b().bar.rows > 1) sortWeaponFilter(g());
    EXPECT_EQ(rows(), c.want) << int(c.filters[0]) << int(c.filters[1]) << int(c.filters[2])
                              << int(c.filters[3]) << " " << c.heldElsewhere << " " << c.heldInSlot;
  }
}

TEST_F(BoxRules, EqualResearchCostsKeepTheClassicQuicksortOrder) {
  // Five weapons of one cost behind two dearer ones: the classic quicksort
  // of 6-byte rows leaves the equal ones out of their scan order.
  for (int w = 1; w <= 5; ++w) weapon(w, 0, 100);
  weapon(6, 0, 300), weapon(8, 0, 200);
  weaponChoices(g(), 0);
  sortWeaponFilter(g());
  EXPECT_EQ(rows(), (std::vector<int>{0, 6, 8, 1, 2, 4, 5, 3}));
}

TEST_F(BoxRules, AWeaponFitsWhenItFillsTheHullExactly) {
  weapon(1, 0, 100, 30), weapon(2, 1, 100, 21);  // a missile also takes 10 for its rack
  t().hullSpace = 100, t().spaceUsed = 70;
  weaponChoices(g(), 0);
  spaceWithWeapons(g());
  // Rows: none, then both by cost in the classic order.
  ASSERT_EQ(rows().size(), 3u);
  for (int r = 1; r < 3; ++r) {
    const int w = b().filter[static_cast<std::size_t>(r)].weapon;
    EXPECT_EQ(t().rowAvailable[static_cast<std::size_t>(r)], w == 1 ? 1 : 0) << w;
  }
  // The slot's own mounts make room.
  t().weapons[0] = 5, t().weaponSpaces[0] = 1;
  spaceWithWeapons(g());
  EXPECT_EQ(t().rowAvailable[1] + t().rowAvailable[2], 2);
}

TEST_F(BoxRules, AcceptanceKeepsAboutTheSpaceTheSlotHad) {
  weapon(1, 0, 100, 25), weapon(2, 0, 100, 40), weapon(3, 1, 100, 40);
  weaponChoices(g(), 0);
  const auto rowOf = [&](int w) {
    for (int r = 0; r < b().bar.rows; ++r)
      if (b().filter[static_cast<std::size_t>(r)].weapon == w) return r;
    return -1;
  };
  struct Case {
    int oldWeapon, oldSpace, newWeapon, wantCount;
  };
  const Case cases[] = {
      {2, 120, 1, 4},    // 120 div 25
      {0, 0, 1, 1},      // an empty slot
      {2, 10, 1, 1},     // at least one
      {2, 9000, 1, 99},  // at most 99
  };
  for (const Case& c : cases) {
    t() = designTemplate{};
    t().hullSize = 1;
    t().weapons[0] = static_cast<std::int16_t>(c.oldWeapon);
    t().weaponSpaces[0] = c.oldSpace;
    t().counts[0] = 3;
    b().chosen = static_cast<std::int16_t>(rowOf(c.newWeapon));
    b().arcs = 1;
    bool done = false;
    updateWeaponReplacement(g(), done, b().chosen, 0);
    EXPECT_TRUE(done);
    EXPECT_EQ(t().weapons[0], c.newWeapon);
    EXPECT_EQ(t().counts[0], c.wantCount) << c.oldSpace;
  }
  // A missile's rack size is written; a slot whose ammunition is none of
  // them, with no rack chosen, keeps its ammunition.
  t() = designTemplate{};
  t().weapons[0] = 3, t().ammo[0] = 7, t().counts[0] = 1;
  setUpWeaponDisplay(g(), 0);
  EXPECT_EQ(b().rack, -1);
  bool done = false;
  updateWeaponReplacement(g(), done, b().chosen, 0);
  EXPECT_EQ(t().ammo[0], 7);
  t().ammo[0] = static_cast<std::uint8_t>(rackSize(g(), 1, 3));
  setUpWeaponDisplay(g(), 0);
  EXPECT_EQ(b().rack, 3);
  b().rack = 2;
  updateWeaponReplacement(g(), done, b().chosen, 0);
  EXPECT_EQ(t().ammo[0], rackSize(g(), 2, 2));
  // Row 0 empties the slot, and so does the row just past the list, which
  // the layout's check lets through.
  b().chosen = 0;
  updateWeaponReplacement(g(), done, 0, 0);
  EXPECT_EQ(t().weapons[0], 0);
  t().weapons[0] = 3, t().counts[0] = 2;
  s().nWeapons = 1;
  b().chosen = b().bar.rows;
  updateWeaponReplacement(g(), done, b().chosen, 0);
  EXPECT_EQ(t().weapons[0], 0);
  EXPECT_EQ(t().counts[0], 0);
}

TEST_F(BoxRules, LoadingASlotAndLayingOutItsRowFromTheList) {
  weapon(1, 0, 100);
  weapon(2, 1, 200);
  t().weapons[0] = 1, t().arcs[0] = 6, t().mods[0] = 0x8003;  // bit 0 and 15 are no modifications
  weaponChoices(g(), 0);
  sortWeaponFilter(g());
  setUpWeaponDisplay(g(), 0);
  EXPECT_EQ(b().chosen, 2);
  EXPECT_EQ(b().arcs, 6);
  EXPECT_EQ(b().mods, 0x0002);
  EXPECT_EQ(b().modStatus[1], 1);
  EXPECT_EQ(markedArc(b().arcs), 1);
  for (auto [arcs, want] :
       std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {8, 3}, {16, 4}, {24, 3}})
    EXPECT_EQ(markedArc(arcs), want) << arcs;
  // Its kind switched off: no row; the fields' check then takes row 0.
  b().filterOn[0] = 0;
  weaponChoices(g(), 0);
  b().chosen = -1;
  setUpWeaponDisplay(g(), 0);
  EXPECT_EQ(b().chosen, -1);
  weaponChoiceValid(g());
  EXPECT_EQ(b().chosen, 0);
}

TEST_F(BoxRules, ModificationStatusesAndPlaces) {
  weapon(1, 0, 100);
  weapon(2, 1, 100);
  // Weapon 1 (a beam) allows bits 1, 3, 9 (no beam's) and 10; bit 3 needs
  // more miniaturisation than the player has.
  put16(rec(kWeaponsTable, 1) + 18, 0x060A);
  u8(0x17FD0B + 15 * 3 + 9, 5);
  weaponChoices(g(), 0);
  sortWeaponFilter(g());
  for (int r = 0; r < b().bar.rows; ++r)
    if (b().filter[static_cast<std::size_t>(r)].weapon == 1)
      b().chosen = static_cast<std::int16_t>(r);
  validModifications(g());
  EXPECT_EQ(b().validMods[1], 1);
  EXPECT_EQ(b().validMods[2], 254);
  EXPECT_EQ(b().validMods[3], 250);
  EXPECT_EQ(b().validMods[9], 1);
  EXPECT_EQ(b().validMods[13], 253) << "no missile";
  EXPECT_TRUE(modAllowedOnWeaponType(g(), 1));
  EXPECT_FALSE(modAllowedOnWeaponType(g(), 9));
  // Bit 9 is not a beam's but takes its place: bit 10 comes after the gap.
  const auto places = weaponModFieldXYs(g());
  EXPECT_EQ(places[1].x, 233);
  EXPECT_EQ(places[1].y, 17 + 70);
  EXPECT_EQ(places[10].x, 233);
  EXPECT_EQ(places[10].y, 17 + 17 + 70);
  EXPECT_EQ(places[10].picture, 16);
  // A missile with application 59 known gets bit 13.
  for (int r = 0; r < b().bar.rows; ++r)
    if (b().filter[static_cast<std::size_t>(r)].weapon == 2)
      b().chosen = static_cast<std::int16_t>(r);
  player().AppStatus[59] = 3;
  validModifications(g());
  EXPECT_EQ(b().validMods[13], 1);
  EXPECT_EQ(weaponModFieldXYs(g())[13].picture, 11);
}

TEST_F(BoxRules, SpecialRowsRefusalsAndCosts) {
  special(1, 5, 10, {2});
  special(2, 5, 10, {1});
  special(3, 5, 10);
  special(4, -8, 6);
  b().slot = 1;
  t().specials = {3, 0, 0, 0, 0, 0, 0, 0};
  specialSystemChoices(g());
  ASSERT_EQ(b().bar.rows, 5);
  EXPECT_EQ(b().items[0], 0);
  EXPECT_EQ(b().selected[3], 1) << "special 3 is in another slot";

  const auto refusal = [&](int row) { return specialSystemRefusal(g(), row).value(); };
  EXPECT_EQ(refusal(3), msg(65, {techName(g(), 347).value()}));
  EXPECT_EQ(refusal(1), "");
  // The slot's own special is no conflict.
  b().slot = 0;
  specialSystemChoices(g());
  EXPECT_EQ(refusal(3), "");
  // Special 2 in another slot refuses special 1 with both names.
  b().slot = 1;
  t().specials = {2, 0, 0, 0, 0, 0, 0, 0};
  specialSystemChoices(g());
  const std::string one = techName(g(), 345).value(), two = techName(g(), 346).value();
  EXPECT_EQ(specialSystemExclusion(g(), 1), (std::pair<bool, std::int16_t>{true, 2}));
  const auto art = [&](const std::string& n) {
    return std::string(std::string("AEIOUaeiou").find(n[0]) != std::string::npos ? "an" : "a");
  };
  EXPECT_EQ(refusal(1), msg(67, {art(two), two, art(one), one}));

  // Special 4 shows its room unscaled; another special shrinks with the
  // player's level but costs at least 1.
  EXPECT_EQ(systemAddedCostAndSpace(g(), 4), (std::pair<std::int16_t, std::int16_t>{6, -8}));
  EXPECT_EQ(systemAddedCostAndSpace(g(), 0), (std::pair<std::int16_t, std::int16_t>{0, 0}));
}

}  // namespace
}  // namespace starmantle::game
