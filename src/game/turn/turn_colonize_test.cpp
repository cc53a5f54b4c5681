/*
 * Checks who becomes due at a star, the scrapping of useless colony bases, the dealing of free
 * records and the count of settleable planets. The tests arrange planets, ships and colonies
 * through the ColonyTest fixture, and most then run the whole allocation step, so one case can
 * show both a claim and the records that follow from it.
 */
#include "game/turn/turn_colonize.h"

#include <gtest/gtest.h>

#include "game/turn/colony_fixture_test.h"

namespace starmantle::game {
namespace {

class Colonize : public ColonyTest {
 protected:
  // Ship i of the owner at star st with the design type (1 colony ship,
  // 4 outpost ship, 0 warship).
  void at(int i, int owner, int st, int type) {
    save::Ship& sh = ship(i, owner, 0, 0);
    sh.Location = static_cast<std::int16_t>(st);
    sh.Design.Type = static_cast<std::uint8_t>(type);
  }
  // Scans the whole array, because free records also lie at and beyond NumColonies.
  int reservedFor(int p) const {
    int n = 0;
    for (const auto& c : s.Colonies) n += c.ReservedFor == p;
    return n;
  }
};

TEST_F(Colonize, WhoIsDueAtAStar) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    int due;   // star 0's ColonizePlayer
    int need;  // records reserved for empire 0
  };
  const std::vector<Case> cases = {
      {"colony ship alone", [this] { at(0, 0, 0, 1); }, 0, 3},
      {"two empires' colony ships", [this] { at(0, 0, 0, 1), at(1, 1, 0, 1); }, -1, 0},
      {"type-3 planets taken, asteroids free: the outpost ship settles",
       [this] {
         // Ships are scanned from the highest index, so the outpost ship claims the star; planet
         // 2, of type 1, is enough for it and makes the need 1.
         colony(0, 1, 0), colony(1, 1, 1);
         at(0, 0, 0, 1), at(1, 0, 0, 4);
       },
       0, 1},
      {"only a gas giant free",
       [this] {
         colony(0, 1, 0), colony(1, 1, 1);
         s.Planets[2].Type = 2;
         at(0, 0, 0, 1);
       },
       -1, 0},
      {"an own outpost counts as colonisable",
       [this] {
         // Planet 0 already has its colony record, so empire 0 is due yet needs no new one.
         colony(0, 0, 0).IsOutpost = 1, colony(1, 1, 1), colony(2, 1, 2);
         at(0, 0, 0, 1);
       },
       0, 0},
      {"warship at war",
       [this] {
         at(0, 0, 0, 1), at(1, 1, 0, 0);
         s.Players[0].TreatyStatus[1] = 5;
       },
       -1, 0},
      {"warship at peace", [this] { at(0, 0, 0, 1), at(1, 1, 0, 0); }, 0, 3},
      {"monster", [this] { at(0, 0, 0, 1), at(1, 10, 0, 0); }, -1, 0},
      {"a transport does not guard",
       [this] {
         at(0, 0, 0, 1), at(1, 1, 0, 2);
         s.Players[0].TreatyStatus[1] = 5;
       },
       0, 3},
      {"ship in flight", [this] { at(0, 0, 0, 1), s.Ships[0].Status = 1; }, -1, 0},
      {"colony base", [this] { colony(0, 0, 0).Buildings[11] = 1; }, 0, 2},
  };
  for (const auto& c : cases) {
    // The cases change shared fixture state, so each begins with a new set-up, and the planets are
    // placed before its own changes.
    SetUp();
    planet(0, 0), planet(1, 0), planet(2, 0, 1);
    c.setUp();
    allocateNewColonySlots(g);
    EXPECT_EQ(s.Stars[0].ColonizePlayer, c.due) << c.name;
    EXPECT_EQ(reservedFor(0), c.need) << c.name;
  }
}

TEST_F(Colonize, SpentColonyBaseIsScrappedForHalfItsCost) {
  buildingCostIs(11, 301);
  planet(300, 0), planet(1, 0);
  colony(0, 0, 300).Buildings[11] = 1;
  colony(1, 1, 1);  // the star's last type-3 planet taken
  s.Players[0].BC = 10;
  allocateNewColonySlots(g);
  EXPECT_EQ(s.Colonies[0].Buildings[11], 0);
  // The 10 BC held before plus 301 / 2, rounded down to 150.
  EXPECT_EQ(s.Players[0].BC, 160);
  EXPECT_EQ(msgs(0),
            std::vector{record({0, 0, 44, 0, 11, 0, 150, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})});
  EXPECT_EQ(s.Stars[0].ColonizePlayer, -1);

  // Contested by a colony ship of another empire: scrapped too.
  SetUp();
  planet(0, 0), planet(1, 0);
  colony(0, 0, 0).Buildings[11] = 1;
  // Planet 1 is still free here, so only the rival claim makes the base useless.
  ship(0, 1, 0, 0).Design.Type = 1;
  allocateNewColonySlots(g);
  EXPECT_EQ(s.Colonies[0].Buildings[11], 0);
  EXPECT_EQ(msgs(0).size(), 1u);
}

TEST_F(Colonize, DealingStartsWithTheStardatesEmpire) {
  // Needs 2, 0 and 1 for empires 0, 1 and 2; free records 5, 9 and 12.
  planet(0, 0), planet(1, 0), planet(2, 1);
  at(0, 0, 0, 1), at(1, 2, 1, 1);
  // Any records from 13 up count as free too, but the three needs are met before the dealing
  // reaches them.
  s.NumColonies = 13;
  for (int i = 0; i < 13; ++i) s.Colonies[static_cast<std::size_t>(i)].Planet = 100;
  for (int i : {5, 9, 12}) s.Colonies[static_cast<std::size_t>(i)].Planet = -1;
  for (auto& c : s.Colonies) c.ReservedFor = 3;
  s.Stardate = 35002;
  allocateNewColonySlots(g);
  std::vector<std::pair<int, int>> got;
  for (int i = 0; i < kMaxColonies; ++i) {
    const int r = s.Colonies[static_cast<std::size_t>(i)].ReservedFor;
    if (r != -1) got.emplace_back(i, r);
  }
  // Empire 2 comes before empire 0 in this stardate's order and takes record 5; empire 0 then gets
  // 9, and 12 on the next round.
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{5, 2}, {9, 0}, {12, 0}}));
}

TEST_F(Colonize, NoFreeRecordOrNoPlayers) {
  planet(0, 0), planet(1, 0);
  ship(0, 0, 0, 0).Design.Type = 1;
  // Empire 0 needs two records and none is free; the dealing must still end and leave nothing
  // reserved.
  s.NumColonies = kMaxColonies;
  for (auto& c : s.Colonies) c.Planet = 100, c.ReservedFor = 2;
  allocateNewColonySlots(g);
  for (const auto& c : s.Colonies) EXPECT_EQ(c.ReservedFor, -1);

  // Record 3 is now free, so only the lack of players keeps it unreserved.
  s.Colonies[3].Planet = -1;
  s.NumPlayers = 0;
  allocateNewColonySlots(g);
  EXPECT_EQ(s.Colonies[3].ReservedFor, -1);
  EXPECT_EQ(count("Allocate_New_Colony_Slots_: no players"), 1);
}

TEST_F(Colonize, ColonisablePlanets) {
  planet(0, 0), planet(1, 0), planet(2, 0, 2), planet(3, 0), planet(4, 0);
  colony(0, 0, 1).IsOutpost = 1;  // own outpost: counts
  colony(1, 1, 3).IsOutpost = 1;  // another's outpost: does not
  colony(2, 0, 4);                // a colony: does not
  // Planet 0 counts for all three empires; empires 0 and 1 each add their own outpost, while
  // planet 2 has the wrong type.
  EXPECT_EQ(starNColonizablePlanets(s, 0, 0), 2);
  EXPECT_EQ(starNColonizablePlanets(s, 0, 1), 2);
  EXPECT_EQ(starNColonizablePlanets(s, 0, 2), 1);
}

}  // namespace
}  // namespace starmantle::game
