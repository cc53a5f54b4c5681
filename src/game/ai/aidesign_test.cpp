#include "game/ai/aidesign.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/ai/services.h"
#include "game/turn/tech_designs.h"
#include "game/turn/tech_fixture_test.h"
#include "save/records.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {
namespace {

// The technology fixture with every plan column and list entry switched
// off, so that each test writes the few items it needs.
class Designer : public Tech {
 protected:
  void SetUp() override {
    Tech::SetUp();
    auto plans = g().exe->bytes(kDesignPlanTable, 7 * 6 * 24);
    std::fill(plans.begin(), plans.end(), 0xFF);
    auto lists = g().exe->bytes(0x181128, 0x1812A4 - 0x181128);
    std::fill(lists.begin(), lists.end(), 0);
    g().settings.Data[212] = 2;
  }
  static std::uint32_t u(int v) { return static_cast<std::uint32_t>(v); }
  void weapon(int w, int app, int kind, int space, int damage = 10, int allowed = 0, int a = 0,
              int b = 0) {
    const std::uint32_t at = kWeaponTable + 28 * u(w);
    put16(at, app), put16(at + 2, kind), put16(at + 4, space), put16(at + 12, damage);
    put16(at + 16, allowed);
    g().exe->bytes(at + 8, 2)[0] = static_cast<std::uint8_t>(a);
    g().exe->bytes(at + 9, 1)[0] = static_cast<std::uint8_t>(b);
  }
  // A device whose space is the same for every hull size, excluding the
  // given devices.
  void device(int n, int app, int space, std::vector<int> excludes = {}) {
    const std::uint32_t at = kSpecialTable + 47 * u(n);
    put16(at, app);
    for (int s = 0; s < 6; ++s) put16(at + 2 + 2 * u(s), space);
    excludes.insert(excludes.begin(), n);
    for (std::size_t k = 0; k < 6; ++k)
      put16(at + 26 + 2 * u(static_cast<int>(k)), k < excludes.size() ? excludes[k] : -1);
  }
  void know(int a, int p = 0) { player(p).AppStatus[static_cast<std::size_t>(a)] = 3; }
  void itemKind(int a, int kind) { g().exe->bytes(kTechAppTable + 13 * u(a) + 6, 1)[0] = u8(kind); }
  void hull(int size, int space) { put16(kHullTable + 36 * u(size) + 2, space); }
  void plan(int cls, int size, int column, int v) {
    put16(kDesignPlanTable + 24 * u(6 * cls + size) + 2 * u(column), v);
  }
  void list(SpecialList l, std::vector<std::pair<int, int>> entries) {
    for (std::size_t i = 0; i < entries.size(); ++i)
      put16(l.address + 4 * u(static_cast<int>(i)), entries[i].first),
          put16(l.address + 4 * u(static_cast<int>(i)) + 2, entries[i].second);
  }
  void modSpace(int n, int percent) { put16(kWeaponModTable + 15 * u(n) + 12, percent); }
  // The application sits in field 1 of a chain 1 -> 2 -> ... -> 7, and the
  // player has researched the next `level` fields.
  void level(int a, int lv, int p = 0) {
    app(a, 1);
    for (int f = 1; f < 7; ++f) field(f, f + 1);
    for (int f = 2; f <= 1 + lv; ++f) player(p).FieldStatus[static_cast<std::size_t>(f)] = 3;
  }
  // Seeds the random source so that the nth draw of 1..n gives r.
  void seedDraw(std::uint32_t n, std::uint32_t r, int nth = 1) {
    for (std::uint32_t seed = 1;; ++seed) {
      random::Source t{seed};
      std::uint32_t v = 0;
      for (int i = 0; i < nth; ++i) v = t.Random(n);
      if (v == r) {
        g().state->Random.Seed = seed;
        return;
      }
    }
  }
  // The seed after n draws from the current one.
  std::uint32_t after(int draws) {
    random::Source t = g().state->Random;
    for (int i = 0; i < draws; ++i) t.step();
    return t.Seed;
  }
  static std::vector<int> counts(const save::Design& d) {
    std::vector<int> out;
    for (const auto& w : d.Weapons)
      if (w.Weapon != 0) out.push_back(w.Count);
    return out;
  }
  static std::uint8_t u8(int v) { return static_cast<std::uint8_t>(v); }
};

TEST_F(Designer, ShipClassByThemeAndDraw) {
  device(1, 170, 5);
  list(kClass5List, {{1, 0}});
  struct Case {
    int theme, r;
    bool app100, fighters, class6, devices;
    int want;
  };
  const Case cases[] = {
      {0, 1, false, false, false, false, 3},   {0, 13, true, false, false, false, 0},
      {0, 14, true, false, false, false, 3},   {0, 15, false, true, false, false, 4},
      {0, 15, true, false, false, false, 0},   {0, 16, true, true, false, false, 1},
      {0, 17, true, false, false, false, 2},   {0, 19, true, false, true, false, 6},
      {0, 20, true, false, false, true, 5},    {0, 20, false, false, false, false, 3},
      {100, 17, true, false, false, false, 2}, {1, 2, true, false, false, false, 3},
      {1, 9, true, true, false, false, 4},     {1, 17, true, false, false, false, 2},
      {1, 17, true, true, false, false, 1},    {1, 19, true, false, false, false, 2},
      {1, 20, true, true, false, true, 5},     {2, 4, true, false, false, false, 2},
      {2, 4, true, true, false, false, 1},     {3, 3, true, false, false, false, 0},
      {3, 7, true, true, false, false, 2},     {3, 10, true, false, true, false, 6},
      {3, 13, true, true, false, false, 2},    {3, 16, true, true, false, false, 1},
      {3, 18, true, false, false, true, 5},    {3, 18, true, true, false, false, 2},
  };
  for (const Case& c : cases) {
    player().AppStatus.fill(0);
    if (c.app100) know(100);
    if (c.fighters) know(66);
    if (c.class6) know(80);
    if (c.devices) know(170);
    player().ShipTheme = u8(c.theme);
    const int draws = c.theme == 2 ? 2 : 1;
    seedDraw(20, u(c.r), draws);
    const std::uint32_t want = after(draws);
    EXPECT_EQ(getShipClass(g(), 0, false), c.want) << c.theme << " r " << c.r;
    EXPECT_EQ(g().state->Random.Seed, want) << c.theme << " r " << c.r;
  }
  // Forced, or a theme without a table: no draw.
  for (auto [theme, force, want] : {std::tuple{0, true, 7}, std::tuple{5, false, 0}}) {
    player().ShipTheme = u8(theme);
    const std::uint32_t seed = g().state->Random.Seed;
    EXPECT_EQ(getShipClass(g(), 0, force), want);
    EXPECT_EQ(g().state->Random.Seed, seed);
  }
}

TEST_F(Designer, DrawsPerDesign) {
  // One beam known: each beam step draws three numbers on the smallest
  // hull (no first arc draw can pass) and four on the largest, where the
  // first always passes.
  know(40);
  hull(0, 100), hull(4, 100), hull(5, 100);
  struct Case {
    int size, cls;
    std::vector<int> apps;
    std::vector<std::pair<int, int>> columns;  // (column, value) of class 0
    int allowed;  // the beam's modifications: 0x0010 makes the first arc draw pass
    int draws;
  };
  const Case cases[] = {
      {0, 7, {}, {}, 0, 1},                               // the picture
      {5, 7, {}, {}, 0, 0},                               // the doom star: no picture draw
      {5, 7, {174}, {}, 0, 1},                            // step 2
      {4, 7, {30}, {}, 0, 2},                             // step 3 and the picture
      {5, 7, {30, 174}, {}, 0, 2},                        // both
      {3, 7, {30, 174}, {}, 0, 1},                        // neither applies to the size
      {0, 7, {}, {{8, 10}, {9, 10}}, 0x0006, 1 + 3 + 3},  // two beam steps
      {5, 0, {}, {{8, 10}, {9, -1}}, 0x0016, 4},          // one beam step, switched on
  };
  for (const Case& c : cases) {
    weapon(1, 40, 0, 1, 10, c.allowed);
    for (int a : {30, 174}) player().AppStatus[static_cast<std::size_t>(a)] = 0;
    for (int a : c.apps) know(a);
    for (int col = 0; col < 12; ++col) plan(0, c.size, col, -1);
    for (auto [col, v] : c.columns) plan(0, c.size, col, v);
    const std::uint32_t want = after(c.draws);
    save::Design d;
    designShipOfClass(g(), 0, d, c.size, c.cls);
    EXPECT_EQ(g().state->Random.Seed, want) << c.size << " " << c.cls;
  }
}

TEST_F(Designer, RunningAPlan) {
  // One beam of space 1 that takes the heavy modification, on the
  // smallest hull (whose arcs stay 0x01, without surcharge): each step
  // places as many mounts as its allotment.
  weapon(1, 40, 0, 1, 10, 0x0002);
  know(40);
  struct Case {
    int free, missiles, beam2, beam1;
    std::vector<int> counts;  // beam 2's slots, then beam 1's
    int firstMods;            // 0x0002 when beam 2 placed the first slot
  };
  const Case cases[] = {
      {149, -1, -1, 1, {1}, 0},       // rounded: 149 gives 1
      {150, -1, -1, 1, {2}, 0},       // and 150 gives 2
      {199, -1, 1, 0, {1}, 2},        // truncating: 199 gives 1, beam 1 runs on the carry 0
      {99, -1, 1, 0, {}, 0},          // 99 gives 0
      {99, -1, 1, 1, {1}, 0},         // the carry 0 and a rounded 99
      {300, 50, -1, 0, {99, 51}, 0},  // no missile known: the carry passes a switched-off step
      {300, 50, 0, 0, {99, 51}, 2},   // a step with 0 places the carry alone
      {300, 50, 10, 10, {99, 81, 30}, 2},
  };
  for (const Case& c : cases) {
    hull(0, c.free);
    plan(0, 0, 7, c.missiles), plan(0, 0, 8, c.beam2), plan(0, 0, 9, c.beam1);
    save::Design d;
    designShipOfClass(g(), 0, d, 0, 7);
    EXPECT_EQ(counts(d), c.counts) << c.free << " " << c.beam2 << " " << c.beam1;
    EXPECT_EQ(d.Weapons[0].Mods, c.firstMods);
  }
}

TEST_F(Designer, StartingSizesAndNames) {
  struct Case {
    int objective, techLevel;
    std::vector<int> sizes;
  };
  const Case cases[] = {
      {100, 0, {0, 0, 1, 2, 3, 4}},
      {100, 2, {0, 1, 2, 3, 4, 5}},
      {0, 0, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    player().Objective = u8(c.objective);
    g().settings.Data[217] = u8(c.techLevel);
    g().state->Stardate = 35042;
    initShipDesigns(g(), 0);
    std::vector<int> sizes;
    for (const save::Design& d : player().Designs) {
      sizes.push_back(d.Size);
      EXPECT_EQ(d.BuildDate, 35042);
      EXPECT_EQ(d.Builder, 0);
    }
    EXPECT_EQ(sizes, c.sizes) << c.objective << " " << c.techLevel;
    EXPECT_EQ(save::CString(player().Designs[0].Name), "Doomfire");
  }
  // The computer's sixth design is named from the ship names, not the
  // hull: race 0's name 3 of hull size 5.
  EXPECT_EQ(save::CString(player().Designs[5].Name), "Vel Ender 4");
  EXPECT_EQ(player().Designs[5].Picture, 43);
}

TEST_F(Designer, WeaponSpace) {
  modSpace(1, 20), modSpace(2, 50), modSpace(3, 30), modSpace(4, 10);
  struct Case {
    int kind, count, arc, ammo, mods, want;
  };
  const Case cases[] = {
      {0, 0, 0x10, 0, 0, 1},  // no mounts still take 1
      {0, 1, 0x01, 0, 0, 10},      {0, 1, 0x02, 0, 0, 12},
      {0, 1, 0x04, 0, 0, 12},      {0, 1, 0x10, 0, 0, 15},
      {0, 3, 0x12, 0, 0, 36},      {1, 1, 0x10, 2, 0, 20},
      {1, 1, 0x01, 5, 0, 30},      {1, 1, 0x01, 10, 0, 40},
      {1, 1, 0x01, 15, 0, 45},     {1, 1, 0x01, 20, 0, 50},
      {1, 1, 0x01, 3, 0, 10},      {2, 1, 0x01, 10, 0, 10},
      {0, 1, 0x01, 0, 0x0002, 12},  // the special modifications: 0x0002 before 0x0004
      {0, 1, 0x01, 0, 0x0006, 12}, {0, 1, 0x01, 0, 0x0004, 15},
      {0, 1, 0x10, 0, 0x0018, 19},  // arc and regular modifications add up
      {0, 1, 0x10, 0, 0x000A, 21},  // the special one first, then the others
  };
  for (const Case& c : cases) {
    weapon(1, 40, c.kind, 10);
    EXPECT_EQ(weaponSpace(g(), 0, 1, c.count, c.arc, c.ammo, static_cast<std::uint16_t>(c.mods)),
              c.want)
        << c.kind << " " << c.count << " " << c.arc << " " << c.ammo << " " << c.mods;
  }
  EXPECT_EQ(weaponSpace(g(), 0, 0, 4, 0x10, 0, 0), 1);  // weapon 0 has no space
}

TEST_F(Designer, MiniaturisationRows) {
  struct Case {
    int weaponNo, kind, base, lv, want;
  };
  const Case cases[] = {
      {1, 0, 100, 2, 65}, {1, 0, 100, 5, 25},   {1, 1, 100, 3, 50}, {1, 4, 100, 2, 70},
      {1, 4, 100, 5, 40}, {31, 4, 100, 5, 100}, {1, 0, 1, 5, 1},    {1, 0, 100, 0, 100},
  };
  for (const Case& c : cases) {
    for (auto& p : g().state->Players) p.FieldStatus.fill(0);
    weapon(1, 0, 0, 0), weapon(31, 0, 0, 0);
    weapon(c.weaponNo, 20, c.kind, c.base);
    itemKind(20, 3);
    level(20, c.lv);
    EXPECT_EQ(weaponSpace(g(), 0, c.weaponNo, 1, 0x01, 0, 0), c.want)
        << c.weaponNo << " " << c.kind << " " << c.lv;
  }
  // Devices: row 2 for the listed ones, else row 1; any other item row 1.
  device(2, 21, 0), device(3, 22, 0);
  itemKind(21, 9), itemKind(22, 9), itemKind(23, 5);
  EXPECT_EQ(miniaturizationCategory(g(), 21), 2);
  EXPECT_EQ(miniaturizationCategory(g(), 22), 1);
  EXPECT_EQ(miniaturizationCategory(g(), 23), 1);
  // Shields: row 0 always; a class without space for the hull takes 1.
  put16(kShieldTable + 59 + 2 + 2 * 3, 40);
  put16(kShieldTable + 59, 20);
  player().FieldStatus.fill(0);
  level(20, 4);
  EXPECT_EQ(shieldSpaceGivenMLevel(g(), 1, 3, 0), 14);
  EXPECT_EQ(shieldSpaceGivenMLevel(g(), 1, 2, 0), 1);
  EXPECT_EQ(shieldSpaceGivenMLevel(g(), 0, 3, 0), 0);
}

// The best rank among the applications of a category that empire 0 knows.
TEST_F(Designer, CompetitionTechValueIsTheBestKnownRankOfItsCategory) {
  const int apps[] = {40, 41, 42}, fields[] = {5, 6, 7}, ranks[] = {3, 9, 4};
  for (int i = 0; i < 3; ++i) {
    app(apps[i], fields[i]);
    g().exe->bytes(kTechAppTable + 13 * u(apps[i]) + 3, 1)[0] = 77;
    g().exe->bytes(kTechFieldTable + 23 * u(fields[i]) + 14, 1)[0] = u8(ranks[i]);
  }
  EXPECT_EQ(getCompetitionPlayerTechValues(g(), 77), 0);
  know(40), know(42), know(41, 1);
  EXPECT_EQ(getCompetitionPlayerTechValues(g(), 77), 4) << "empire 1's knowledge does not count";
  know(41);
  EXPECT_EQ(getCompetitionPlayerTechValues(g(), 77), 9);
  g().exe->bytes(kTechAppTable + 13 * u(41) + 3, 1)[0] = 78;
  EXPECT_EQ(getCompetitionPlayerTechValues(g(), 77), 4) << "the table is read as it is now";
}

TEST_F(Designer, FillSlots) {
  struct Case {
    int counter, total, perSlot;
    std::vector<int> counts;
    int endCounter, placed;
  };
  const Case cases[] = {
      {0, 150, 99, {99, 51}, 2, 150},
      {7, 150, 99, {99}, 9, 99},  // the last slot: the rest is
                                  // dropped
      {6, 250, 99, {99, 99}, 9, 198},
      {0, 20, 20, {20}, 1, 20},
      {2, 45, 20, {20, 20, 5}, 5, 45},
  };
  for (const Case& c : cases) {
    save::Design d;
    int counter = c.counter;
    const int placed = fillSlots(d, counter, c.total, c.perSlot, [](save::WeaponSlot& s) {
      s.Weapon = 9, s.Arc = 0x10, s.Ammo = 1;
    });
    EXPECT_EQ(placed, c.placed) << c.counter << " " << c.total;
    EXPECT_EQ(counter, c.endCounter) << c.counter << " " << c.total;
    EXPECT_EQ(counts(d), c.counts) << c.counter << " " << c.total;
    for (const auto& w : d.Weapons) EXPECT_EQ(w.Count, w.Working);
  }
}

TEST_F(Designer, SpecialDevices) {
  device(1, 170, 10);
  device(2, 171, 4, {1});  // device 2 keeps device 1 out
  device(13, 172, 1);
  device(31, 173, 1);
  for (int a : {170, 171, 172, 173}) know(a);
  const SpecialList l{kClass0List.address, 1};
  struct Case {
    std::vector<std::pair<int, int>> entries;
    int shield, pick28, allotment;
    std::vector<int> devices;
    int used;
  };
  const Case cases[] = {
      {{{1, 0}}, 1, 0, 10, {}, 0},  // exactly the allotment: passed over
      {{{1, 0}}, 1, 0, 11, {1}, 10},
      {{{2, 0}, {1, 0}}, 1, 0, 100, {2}, 4},
      {{{1, 0}, {2, 0}}, 1, 0, 100, {1, 2}, 14},  // device 1 does not exclude 2
      {{{13, 0}}, 0, 0, 100, {}, 0},              // needs a shield
      {{{13, 0}}, 1, 0, 100, {13}, 1},
      {{{31, 0}}, 1, 1, 100, {}, 0},
      {{{1, 0}, {1, 0}}, 1, 0, 100, {1}, 10},  // never twice
  };
  for (const Case& c : cases) {
    list({l.address, 8}, c.entries);
    player().Picks[28] = static_cast<std::int8_t>(c.pick28);
    save::Design d;
    d.Shield = u8(c.shield);
    int counter = 0;
    EXPECT_EQ(addSpecialsToDesign(g(), {l.address, static_cast<int>(c.entries.size())}, 0, d,
                                  c.allotment, counter),
              c.used);
    std::vector<int> held;
    for (int n = 0; n < 40; ++n)
      if ((d.Specials[static_cast<std::size_t>(n / 8)] >> (n % 8)) & 1) held.push_back(n);
    EXPECT_EQ(held, c.devices) << c.entries.size() << " " << c.allotment;
  }
}

TEST_F(Designer, Weapon33) {
  weapon(33, 50, 5, 2), weapon(34, 51, 5, 2);
  device(1, 170, 5);
  for (int a : {50, 51, 170}) know(a);
  const SpecialList l{kClass0List.address, 3};
  list(l, {{33, 1}, {34, 1}, {1, 0}});
  // At most 10 a hull size; none on the smallest hull.
  for (auto [size, want] : {std::pair{0, 0}, std::pair{1, 10}, std::pair{3, 30}}) {
    save::Design d;
    d.Size = u8(size);
    list(l, {{33, 1}, {0, 0}, {0, 0}});
    int counter = 0;
    addSpecialsToDesign(g(), l, 0, d, 1000, counter);
    EXPECT_EQ(d.Weapons[0].Count, want) << size;
  }
  // Once weapon 33 is mounted, the list's 33 and every later weapon entry
  // are passed over; its devices are still tried.
  list(l, {{33, 1}, {34, 1}, {1, 0}});
  save::Design d;
  d.Size = 1;
  d.Weapons[0].Weapon = 33;
  int counter = 1;
  EXPECT_EQ(addSpecialsToDesign(g(), l, 0, d, 1000, counter), 5);
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(d.Specials[0], 0b10);
  // Without it, both weapons are mounted, each at arc 0x10 with ammunition 1.
  d = save::Design{};
  d.Size = 1;
  counter = 0;
  addSpecialsToDesign(g(), l, 0, d, 100, counter);
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(d.Weapons[0].Weapon, 33);
  EXPECT_EQ(d.Weapons[1].Weapon, 34);
  EXPECT_EQ(d.Weapons[0].Count, 10);
  EXPECT_EQ(d.Weapons[1].Count, (100 - 10 * 2) / 2);
  EXPECT_EQ(d.Weapons[1].Arc, 0x10);
  EXPECT_EQ(d.Weapons[1].Ammo, 1);
}

TEST_F(Designer, MissileSteps) {
  put16(kMissileMinimum + 2, 3);  // hull size 1: at least three
  weapon(5, 60, 1, 10, 50, 0x7F20);
  know(60);
  save::Design d;
  d.Size = 1;
  // Ammunition 10 (space 40) reaches 2 in 100, ammunition 5 (space 30) 3.
  int counter = 0;
  EXPECT_EQ(addMissileWeaponToDesign(g(), 0, d, counter, 100, 10), 90);
  EXPECT_EQ(d.Weapons[0].Count, 3);
  EXPECT_EQ(d.Weapons[0].Ammo, 5);
  EXPECT_EQ(d.Weapons[0].Arc, 0x10);

  // Too weak for the competition's shield (absorption 10): nothing.
  put16(kShieldTable + 59, 61), put16(kShieldTable + 59 + 26, 10);
  know(61, 0);
  weapon(5, 60, 1, 10, 13, 0x7F20);
  d = save::Design{};
  d.Size = 1;
  counter = 0;
  EXPECT_EQ(addMissileWeaponToDesign(g(), 0, d, counter, 500, 2), 0);
  EXPECT_EQ(counter, 0);
}

TEST_F(Designer, DifficultyZeroAndOneCarryNoLevelModifications) {
  // Every modification needs level 0 here, so any known weapon takes all
  // that its allowed bits and the margin give from difficulty 2 on.
  weapon(1, 40, 0, 5, 30, 0x01FE);
  weapon(5, 41, 1, 5, 30, 0x7F20);
  know(40), know(41);
  level(41, 2);
  for (int difficulty : {0, 1, 2}) {
    g().settings.Data[212] = u8(difficulty);
    const auto beams = determineBeamWeaponModifications(g(), 0, 0);
    int ammo = 2;
    const WeaponChoice m = determineMissileWeaponModifications(g(), 0, 0, 1000, ammo);
    if (difficulty <= 1) {
      EXPECT_EQ(beams[0].mods, 0x0004);
      EXPECT_EQ(beams[1].mods, 0);
      EXPECT_EQ(beams[2].mods, 0x0002);
      EXPECT_EQ(m.mods, 0);
    } else {
      EXPECT_EQ(beams[1].mods & 0x0108, 0x0108);
      EXPECT_EQ(beams[2].mods & 0x0102, 0x0102);
      EXPECT_EQ(m.mods, 0x4000 | 0x1000 | 0x0800 | 0x0020 | 0x0200 | 0x0100);
    }
    EXPECT_EQ(beams[1].weapon, 1);
    EXPECT_EQ(m.weapon, 5);
  }
}

// Beams chosen once for a run of designs draw the same arcs as beams
// chosen for every design; a scope keeps them only while it lives.
TEST_F(Designer, BeamChoicesOfARunOfDesignsMatchChoicesMadeEachTime) {
  weapon(1, 40, 0, 5, 30, 0x01FE), weapon(2, 41, 0, 8, 45, 0x0006, 0x20);
  weapon(6, 42, 0, 10, 20, 0x0004);
  for (int a : {40, 41, 42}) know(a), know(a, 1);
  level(41, 3);
  const auto run = [&](int player) {
    std::vector<std::array<WeaponChoice, 3>> out;
    for (int size = 0; size < 6; ++size)
      out.push_back(determineBeamWeaponModifications(g(), player, size));
    return out;
  };
  const auto same = [](const std::vector<std::array<WeaponChoice, 3>>& a,
                       const std::vector<std::array<WeaponChoice, 3>>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      for (std::size_t k = 0; k < 3; ++k) {
        if (a[i][k].weapon != b[i][k].weapon || a[i][k].mods != b[i][k].mods ||
            a[i][k].arc != b[i][k].arc)
          return false;
      }
    }
    return a.size() == b.size();
  };
  for (const std::uint32_t seed : {1u, 77u, 4242u}) {
    g().state->Random.Seed = seed;
    const auto each0 = run(0), each1 = run(1);
    const std::uint32_t after = g().state->Random.Seed;
    g().state->Random.Seed = seed;
    {
      const DesignRun kept(g());
      const auto kept0 = run(0), kept1 = run(1);
      EXPECT_TRUE(same(each0, kept0)) << seed;
      EXPECT_TRUE(same(each1, kept1)) << seed << " (another empire has its own choices)";
    }
    EXPECT_EQ(g().state->Random.Seed, after) << seed;
  }
  // Outside the scope a new beam counts at once.
  const auto before = determineBeamWeaponModifications(g(), 0, 2);
  weapon(9, 43, 0, 2, 90, 0x01FE);
  know(43);
  EXPECT_EQ(determineBeamWeaponModifications(g(), 0, 2)[1].weapon, 9);
  EXPECT_NE(before[1].weapon, 9);
}

TEST_F(Designer, BeamsAndPointDefence) {
  // No beam known: no choice and no draw.
  const std::uint32_t seed = g().state->Random.Seed;
  const auto none = determineBeamWeaponModifications(g(), 0, 3);
  for (const WeaponChoice& c : none) EXPECT_EQ(c.weapon, 0);
  EXPECT_EQ(g().state->Random.Seed, seed);

  EXPECT_EQ(bestPointDefenseWeaponBySize(g(), 8), 4);
  EXPECT_EQ(bestPointDefenseWeaponBySize(g(), 0), 3);
  // Two point-defence beams of equal worth: the later wins; a better
  // damage for its space wins over both.
  weapon(6, 40, 0, 10, 20, 0x0004), weapon(9, 41, 0, 10, 20, 0x0004);
  weapon(12, 42, 0, 10, 20, 0x0002);  // no point defence
  for (int a : {40, 41, 42}) know(a);
  EXPECT_EQ(bestPointDefenseWeaponBySize(g(), 0), 9);
  weapon(4, 43, 0, 5, 20, 0x0004);
  know(43);
  EXPECT_EQ(bestPointDefenseWeaponBySize(g(), 0), 4);
  EXPECT_EQ(pointDefenseDamagePerSpace(g(), 4, 0), 20 + 2000 / 5);
}

}  // namespace
}  // namespace starmantle::game

namespace starmantle::game {
namespace {

// A design in one line: hull, shield, drive, computer, armour, devices and
// the weapon slots (weapon x count, arc, modifications, ammunition).
std::string summary(const save::Design& d) {
  std::string out = fmt::format("{} s{} sh{} dr{} cp{} ar{} sp", save::CString(d.Name), d.Size,
                                d.Shield, d.Drive, d.Computer, d.Armor);
  for (int n = 0; n < 40; ++n)
    if ((d.Specials[static_cast<std::size_t>(n / 8)] >> (n % 8)) & 1) out += fmt::format(" {}", n);
  out += " |";
  for (const auto& w : d.Weapons)
    if (w.Weapon != 0)
      out += fmt::format(" {}x{} a{:x} m{:x} am{}", w.Weapon, w.Count, w.Arc, w.Mods, w.Ammo);
  return out;
}

// The researching empire of the game in progress after its breakthrough,
// on fakegame's tables: one design of each class for three hull sizes.
TEST(DesignerGolden, DesignsPerClassAndHullSize) {
  testkit::RulesGame rg(testkit::gameInProgress(), 1);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  const int p = testkit::kResearchingEmpire;
  g.state->Players[p].AppStatus[testkit::kBreakthroughApp] = 3;
  g.settings.Data[212] = 2;
  std::vector<std::string> got;
  for (int c = 0; c < 8; ++c) {
    for (int size : {1, 3, 5}) {
      g.state->Random.Seed = 4242;
      save::Design d;
      designShipOfClass(g, p, d, size, c);
      EXPECT_EQ(d.Cost, static_cast<std::int16_t>(ownerCostOfDesign(g, p, d)));
      got.push_back(fmt::format("{} {}: {}", c, size, summary(d)));
    }
  }
  // clang-format off
  const std::vector<std::string> want = {
      "0 1: Orm Lancer 8 s1 sh1 dr2 cp1 ar2 sp 1 3 8 | 7x1 a1 m2 am0 7x1 a1 m0 am0 36x1 a10 m0 am10",
      "0 3: Orm Bastion 8 s3 sh1 dr2 cp1 ar2 sp 1 3 8 | 5x5 a10 m0 am2 7x3 a1 m2 am0 7x4 a2 m0 am0 36x2 a10 m0 am10",
      "0 5: Colossus s5 sh1 dr2 cp1 ar2 sp 1 3 8 | 5x20 a10 m0 am2 5x8 a10 m0 am2 7x12 a1 m2 am0 7x13 a2 m0 am0 36x9 a10 m0 am10",
      "1 1: Orm Lancer 8 s1 sh1 dr2 cp1 ar2 sp 1 8 | 29x1 a10 m0 am1 7x1 a1 m2 am0 36x1 a10 m0 am10",
      "1 3: Orm Bastion 8 s3 sh1 dr2 cp1 ar2 sp 1 3 8 | 29x5 a10 m0 am1 7x3 a1 m2 am0 7x2 a2 m0 am0 36x3 a10 m0 am10",
      "1 5: Colossus s5 sh1 dr2 cp1 ar2 sp 1 3 8 | 29x20 a10 m0 am1 29x7 a10 m0 am1 7x9 a1 m2 am0 7x11 a2 m0 am0 36x7 a10 m0 am10",
      "2 1: Orm Lancer 8 s1 sh1 dr2 cp1 ar2 sp 1 8 | 5x1 a10 m0 am5 7x1 a1 m0 am0 36x1 a10 m0 am10",
      "2 3: Orm Bastion 8 s3 sh1 dr2 cp1 ar2 sp 1 3 8 | 5x5 a10 m0 am5 7x2 a1 m2 am0 7x3 a2 m0 am0 36x2 a10 m0 am10",
      "2 5: Colossus s5 sh1 dr2 cp1 ar2 sp 1 3 8 | 5x20 a10 m0 am5 5x4 a10 m0 am5 7x10 a1 m2 am0 7x10 a2 m0 am0 36x9 a10 m0 am10",
      "3 1: Orm Lancer 8 s1 sh1 dr2 cp1 ar2 sp 1 8 | 7x2 a1 m0 am0 3x1 a1 m4 am0 36x1 a10 m0 am10",
      "3 3: Orm Bastion 8 s3 sh1 dr2 cp1 ar2 sp 1 3 8 | 5x4 a10 m0 am5 7x4 a1 m0 am0 3x4 a2 m4 am0 36x2 a10 m0 am10",
      "3 5: Colossus s5 sh1 dr2 cp1 ar2 sp 1 3 8 | 5x15 a10 m0 am10 7x17 a1 m0 am0 3x12 a10 m4 am0 36x9 a10 m0 am10",
      "4 1: Orm Lancer 8 s1 sh1 dr2 cp1 ar2 sp 1 8 | 29x1 a10 m0 am1 7x1 a1 m0 am0 3x1 a1 m4 am0",
      "4 3: Orm Bastion 8 s3 sh1 dr2 cp1 ar2 sp 1 3 8 | 29x5 a10 m0 am1 7x4 a1 m0 am0 3x3 a2 m4 am0 36x2 a10 m0 am10",
      "4 5: Colossus s5 sh1 dr2 cp1 ar2 sp 1 3 8 | 29x20 a10 m0 am1 29x7 a10 m0 am1 7x13 a1 m0 am0 3x10 a10 m4 am0 36x8 a10 m0 am10",
      "5 1: Orm Lancer 8 s1 sh1 dr2 cp1 ar2 sp 1 3 8 | 7x1 a1 m2 am0 7x1 a1 m0 am0 36x1 a10 m0 am10",
      "5 3: Orm Bastion 8 s3 sh1 dr2 cp1 ar2 sp 1 3 8 | 7x8 a1 m2 am0 7x3 a2 m0 am0 36x2 a10 m0 am10",
      "5 5: Colossus s5 sh1 dr2 cp1 ar2 sp 1 3 8 | 7x37 a1 m2 am0 7x13 a2 m0 am0 36x9 a10 m0 am10",
      "6 1: Orm Lancer 8 s1 sh1 dr2 cp1 ar2 sp 1 8 | 7x1 a1 m0 am0 7x1 a1 m2 am0 3x1 a1 m4 am0",
      "6 3: Orm Bastion 8 s3 sh1 dr2 cp1 ar2 sp 1 3 8 | 7x8 a1 m0 am0 7x2 a1 m2 am0 3x2 a10 m4 am0 36x3 a10 m0 am10",
      "6 5: Colossus s5 sh1 dr2 cp1 ar2 sp 1 3 8 | 7x37 a1 m0 am0 7x7 a2 m2 am0 3x10 a10 m4 am0 36x8 a10 m0 am10",
      "7 1: Doomfire s1 sh1 dr2 cp1 ar2 sp 1 3 8 | 7x1 a1 m2 am0 7x1 a1 m0 am0 36x1 a10 m0 am10",
      "7 3: Doomfire s3 sh1 dr2 cp1 ar2 sp 1 3 8 | 5x5 a10 m0 am2 7x3 a1 m2 am0 7x4 a2 m0 am0 36x2 a10 m0 am10",
      "7 5: Doomfire s5 sh1 dr2 cp1 ar2 sp 1 3 8 | 5x20 a10 m0 am2 5x8 a10 m0 am2 7x12 a1 m2 am0 7x13 a2 m0 am0 36x9 a10 m0 am10",
  };
  // clang-format on
  EXPECT_EQ(got, want);
}

// A run of designs keeps what it works out of the empires' technology for
// its own designs only: they are the designs made one by one, and the
// next run sees what the empires learnt in between (the designer's own
// knowledge and the competition's, empire 0's).
TEST(DesignerGolden, ARunOfDesignsKeepsOnlyWhileItLives) {
  testkit::RulesGame rg(testkit::gameInProgress(), 1);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  const int p = testkit::kResearchingEmpire;
  g.settings.Data[212] = 2;
  const auto designs = [&](bool inRun) {
    g.state->Random.Seed = 4242;
    std::optional<DesignRun> run;
    if (inRun) run.emplace(g);
    std::vector<std::string> out;
    for (int player : {p, 0}) {
      for (int c = 0; c < 8; ++c) {
        for (int size : {1, 3, 5}) {
          save::Design d;
          designShipOfClass(g, player, d, size, c);
          out.push_back(fmt::format("{} {} {}: {}", player, c, size, summary(d)));
        }
      }
    }
    out.push_back(fmt::format("seed {}", g.state->Random.Seed));
    return out;
  };
  const auto before = designs(true);
  EXPECT_EQ(before, designs(false));
  g.state->Players[p].AppStatus[testkit::kBreakthroughApp] = 3;
  const auto after = designs(true);
  EXPECT_NE(after, before);
  EXPECT_EQ(after, designs(false));
  for (auto& status : g.state->Players[0].AppStatus) status = 3;
  const auto rival = designs(true);
  const auto of = [](const std::vector<std::string>& v) {
    return std::vector<std::string>(v.begin(), v.begin() + 24);  // empire p's
  };
  EXPECT_NE(of(rival), of(after));
  EXPECT_EQ(rival, designs(false));
}

// Designs made one by one keep what they work out of the technology from
// one design to the next while all it rests on is as it was: after each
// change below the designs are those made afresh, in a run of their own.
TEST(DesignerGolden, KnowledgeKeptBetweenDesignsFollowsWhatItRestsOn) {
  testkit::RulesGame rg(testkit::gameInProgress(), 1);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  const int p = testkit::kResearchingEmpire;
  g.settings.Data[212] = 2;
  const auto designs = [&](bool fresh) {
    g.state->Random.Seed = 4242;
    std::optional<DesignRun> run;
    if (fresh) run.emplace(g);
    std::vector<std::string> out;
    for (int c = 0; c < 8; ++c) {
      for (int size : {1, 3, 5}) {
        save::Design d;
        designShipOfClass(g, p, d, size, c);
        out.push_back(fmt::format("{} {}: {}", c, size, summary(d)));
      }
    }
    return out;
  };
  const State start = *g.state;
  const std::uint32_t beam = kWeaponTable + 28 * 7 + 12;  // the main beam's damage
  const std::uint8_t damage = g.exe->u8(beam);
  const auto base = designs(true);
  save::Player& own = g.state->Players[p];
  save::Player& first = g.state->Players[0];
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"an application", [&] { own.AppStatus[testkit::kBreakthroughApp] = 3; }},
      {"fields", [&] { own.FieldStatus.fill(3); }},
      {"the difficulty", [&] { g.settings.Data[212] = 1; }},
      {"the competition's applications", [&] { first.AppStatus.fill(3); }},
      {"a beam's damage", [&] { g.exe->bytes(beam, 1)[0] = 1; }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    *g.state = start;
    g.settings.Data[212] = 2;
    g.exe->bytes(beam, 1)[0] = damage;
    EXPECT_EQ(designs(false), base);
    change();
    const auto kept = designs(false), fresh = designs(true);
    EXPECT_NE(fresh, base) << "the change shows in the designs";
    EXPECT_EQ(kept, fresh);
  }
  g.exe->bytes(beam, 1)[0] = damage;
}

}  // namespace
}  // namespace starmantle::game
