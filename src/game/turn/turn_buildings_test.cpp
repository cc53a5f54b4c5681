/*
 * Exercises the consequences of adding and removing buildings, the queue operations, population
 * limits, planet changes, arrival times and the test of what a colony may build. Tests place
 * planets and colonies by number in the shared state s, call the rules through g and read the same
 * records back, so planets with special types or slots must be placed before their colony. Where
 * the random sequence matters, a copy of it taken before the call replays the expected draws, and
 * equal end states show that neither too many nor too few were taken.
 */
#include "game/turn/turn_buildings.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/galaxy/poplimits.h"
#include "game/galaxy/rules_fixture_test.h"
#include "game/turn/colony_yields.h"

namespace starmantle::game {
namespace {

// Empire 0 (government 0) with colonies the test places on planets of
// star 0 (or others), the fake executable's tables: building b needs
// application b + 100 and costs 40 + 10 b; food per farmer by climate
// 0, 1, 1, 2, 2, 3, 3, 2, 4, 5.
class Buildings : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    // Zero is a valid player and planet number, so leaders without an owner and players without a
    // home need -1; otherwise they would point at empire 0 and planet 0.
    for (auto& l : s.Leaders) l.Owner = -1;
    for (auto& p : s.Players) p.HomePlanet = -1;
    star(0, 100, 100);
  }
  // Planet i of type at star's slot.
  save::Planet& planet(int i, int type, int slot, int st = 0) {
    // The count only grows, so planets may be placed in any order of number.
    s.PlanetCount = static_cast<std::int16_t>(std::max<int>(s.PlanetCount, i + 1));
    save::Planet& p = s.Planets[static_cast<std::size_t>(i)];
    // The record is cleared first because loops place the same planet again; Colony must then be
    // -1, since 0 would name colony 0.
    p = {};
    p.Colony = -1;
    p.Star = static_cast<std::uint8_t>(st);
    p.Type = static_cast<std::uint8_t>(type);
    p.Size = 2;
    p.Gravity = 1;
    // The link runs both ways: the planet names its star, and the star's slot names the planet,
    // which rules that start from the star, such as artificialPlanet, need to find it.
    s.Stars[static_cast<std::size_t>(st)].Planets[static_cast<std::size_t>(slot)] =
        static_cast<std::int16_t>(i);
    return p;
  }
  // Colony i of owner on planet i (a planet in slot i of star 0 unless it
  // exists), with an empty queue.
  save::Colony& colony(int i, int owner = 0) {
    // Type 0 marks a planet not placed yet. The default takes slot i, so i must then be a valid
    // slot number; a planet placed beforehand keeps its type, slot and star.
    if (s.Planets[static_cast<std::size_t>(i)].Type == 0) planet(i, 3, i);
    s.Planets[static_cast<std::size_t>(i)].Colony = static_cast<std::int16_t>(i);
    s.NumColonies = static_cast<std::int16_t>(std::max<int>(s.NumColonies, i + 1));
    // Unlike the planet, the colony record is not cleared: colonists, buildings and garrison of an
    // earlier call remain, and tests that loop over one colony reset what they count.
    save::Colony& c = s.Colonies[static_cast<std::size_t>(i)];
    c.Owner = static_cast<std::int8_t>(owner);
    c.Planet = static_cast<std::int16_t>(i);
    c.Queue.fill(-1);
    return c;
  }
  void people(save::Colony& c, int slot, int n, int allegiance = -1) {
    for (int k = 0; k < n; ++k) {
      // Colonists are appended, so calls add up: 2 of slot 9, then 3 of slot 0 give PopCount 5.
      // The caller keeps the total within the colonist table.
      save::Colonist& w = c.Colonists[c.PopCount++];
      w.SetRaceSlot(slot);
      // Without an allegiance given, the colonist serves the colony's owner, so the owner must be
      // set before people are added.
      w.SetAllegiance(allegiance < 0 ? c.Owner : allegiance);
    }
  }
  void queue(save::Colony& c, std::vector<int> codes) {
    // Positions beyond the given codes become -1, the empty entry; codes may hold at most the
    // queue's seven.
    c.Queue.fill(-1);
    for (std::size_t k = 0; k < codes.size(); ++k) c.Queue[k] = static_cast<std::int16_t>(codes[k]);
  }
  std::vector<int> queueOf(const save::Colony& c) { return {c.Queue.begin(), c.Queue.end()}; }
  save::Player& p0() { return s.Players[0]; }
  void know(int app, int player = 0) {
    // Status 3 is what makes an application count as known here. With the fake table, know(109)
    // opens building 9.
    s.Players[static_cast<std::size_t>(player)].AppStatus[static_cast<std::size_t>(app)] = 3;
  }
  // Ship n created for a queue entry, its design of hull size and type.
  int createdShip(int n, int size, int type) {
    save::Ship& sh = ship(n, 0, 0, 0);
    // Status 6 is a ship ordered but not finished; deleting its queue entry turns it into 5, dead.
    sh.Status = 6;
    sh.Location = 0;
    sh.Design.Size = static_cast<std::uint8_t>(size);
    sh.Design.Type = static_cast<std::uint8_t>(type);
    // The queue names the ship by its record: record 3 is entered as -103.
    return -100 - n;
  }
};

TEST_F(Buildings, QueueDeletionTakesRepeatMarkersAndKillsCreatedShips) {
  save::Colony& c = colony(0);
  const int ship = createdShip(3, 1, 0);
  queue(c, {5, -10, -10, ship, -7, -50, 9});
  // Position -1 is also what a failed search returns, so a search result can be passed on without
  // a test of its own.
  deleteFromColonyQueue(g, 0, -1);
  EXPECT_EQ(queueOf(c), (std::vector<int>{5, -10, -10, ship, -7, -50, 9}));
  // Building 5 takes both markers (-10) behind it. Three positions close up and three -1 fill the
  // end; the created ship moves from position 3 to 0 and stays alive.
  deleteFromColonyQueue(g, 0, 0);
  EXPECT_EQ(queueOf(c), (std::vector<int>{ship, -7, -50, 9, -1, -1, -1}));
  EXPECT_EQ(s.Ships[3].Status, 6);
  deleteFromColonyQueue(g, 0, 0);
  EXPECT_EQ(s.Ships[3].Status, 5) << "the ship ordered there is dead";
  EXPECT_EQ(s.Ships[3].Location, -1);

  // Designs are never found; spies, buildings and created ships are.
  queue(c, {-50, -7, 12, -7, -10, ship});
  EXPECT_EQ(firstProdColonyQueueSlot(s, 0, -50), -1);
  EXPECT_EQ(firstProdColonyQueueSlot(s, 0, 12), 2);
  EXPECT_EQ(firstProdColonyQueueSlot(s, 0, ship), 5);
  // Both spy entries go, the second with the marker behind it, so six entries leave three.
  deleteProdFromColonyQueue(g, 0, -7);
  EXPECT_EQ(queueOf(c), (std::vector<int>{-50, 12, ship, -1, -1, -1, -1}));
  // Deleting by code relies on the search, which does not find designs, so -50 stays; a design
  // leaves the queue by its position.
  deleteProdFromColonyQueue(g, 0, -50);
  EXPECT_EQ(queueOf(c), (std::vector<int>{-50, 12, ship, -1, -1, -1, -1}));
}

TEST_F(Buildings, HomePlanetPassesToTheLargestOtherColony) {
  colony(0).PopCount = 5;
  // Outposts with no colonists still qualify as a home, and two equal ones set up the tie.
  colony(1).IsOutpost = 1;
  colony(2).IsOutpost = 1;
  colony(3, 1).PopCount = 9;  // another empire's
  p0().HomePlanet = 0;
  s.Colonies[0].Buildings[bld::kCapitol] = 1;
  // Colonies 1 and 2 both have population 0, so the lower number wins; colony 3 with 9 belongs to
  // another player and does not count. HomePlanet is a planet number, equal to the colony's here
  // because colony i sits on planet i.
  removeBuilding(g, 0, bld::kCapitol);
  EXPECT_EQ(p0().HomePlanet, 1) << "the lowest-numbered of the equal outposts";
  s.Colonies[2].PopCount = 1;
  assignNewHomePlanet(s, 0, 0);
  EXPECT_EQ(p0().HomePlanet, 2);
  // Colony 3 is player 1's sole colony and is the one excluded, so the home becomes -1.
  assignNewHomePlanet(s, 1, 3);
  EXPECT_EQ(s.Players[1].HomePlanet, -1) << "no other colony";
}

TEST_F(Buildings, SupersededBuildingsGo) {
  save::Colony& c = colony(0);
  // A fortress replaces the battlestation and the star base, their queue
  // entries too, and the star's masks include the colony again.
  c.Buildings[bld::kBattlestation] = c.Buildings[bld::kStarBase] = 1;
  queue(c, {bld::kStarBase, bld::kBattlestation, 7});
  // Set beforehand so that the recomputation of the star is seen to clear it.
  s.Stars[0].IgnoreCombat = 1;
  addBuilding(g, 0, bld::kStarFortress);
  EXPECT_EQ(c.Buildings[bld::kStarFortress], 1);
  EXPECT_EQ(c.Buildings[bld::kBattlestation], 0);
  EXPECT_EQ(c.Buildings[bld::kStarBase], 0);
  EXPECT_EQ(queueOf(c), (std::vector<int>{7, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(s.Stars[0].IgnoreCombat, 0);
  // The mask has a bit for each player, so a colony of player 0 shows as 1.
  EXPECT_EQ(s.Stars[0].ColonyOwners, 1);

  // A core waste dump refunds what it replaces and takes their queue
  // entries even when they were never built.
  c.Buildings[bld::kPollutionProcessor] = 1;
  queue(c, {bld::kAtmosphereRenewer, bld::kPollutionProcessor});
  p0().BC = 10;
  addBuilding(g, 0, bld::kCoreWasteDump);
  // Building 32 costs 40 + 320 = 360, so 10 BC become 370. The atmosphere renewer was queued but
  // never built and brings no refund.
  EXPECT_EQ(p0().BC, 10 + 40 + 10 * bld::kPollutionProcessor);
  EXPECT_EQ(c.Buildings[bld::kPollutionProcessor], 0);
  EXPECT_EQ(queueOf(c)[0], -1);

  // A barrier shield replaces both lesser shields.
  c.Buildings[bld::kFluxShield] = c.Buildings[bld::kRadiationShield] = 1;
  addBuilding(g, 0, bld::kBarrierShield);
  EXPECT_EQ(c.Buildings[bld::kFluxShield] + c.Buildings[bld::kRadiationShield], 0);
}

TEST_F(Buildings, BarracksRaiseTheGarrison) {
  struct Case {
    int pop, pick30, armour, marines;
  };
  // Even an empty colony gets one unit of each. Pick 30 makes a small population count for more: 5
  // colonists with it raise the garrison of 20 without it, and 3 raise that of 7.
  for (const Case& k : {Case{0, 0, 1, 1}, Case{7, 0, 1, 3}, Case{20, 0, 2, 4}, Case{5, 1, 2, 4},
                        Case{3, 1, 1, 3}}) {
    save::Colony& c = colony(0);
    c.PopCount = static_cast<std::uint8_t>(k.pop);
    c.Armor = c.Marines = 0;
    // Both counters start above zero so that each barracks is seen to clear its own.
    c.ArmorProgress = c.MarineProgress = 3;
    p0().Picks[30] = static_cast<std::uint8_t>(k.pick30);
    addBuilding(g, 0, bld::kArmorBarracks);
    addBuilding(g, 0, bld::kMarineBarracks);
    EXPECT_EQ(c.Armor, k.armour) << k.pop << " " << k.pick30;
    EXPECT_EQ(c.Marines, k.marines) << k.pop << " " << k.pick30;
    EXPECT_EQ(c.ArmorProgress + c.MarineProgress, 0);
    // 9 is above each garrison in the table, so an assignment in place of a maximum would show as
    // a drop.
    c.Marines = 9;
    addBuilding(g, 0, bld::kMarineBarracks);
    EXPECT_EQ(c.Marines, 9) << "never lowered";
  }
}

TEST_F(Buildings, PlanetChangingBuildingsAreNotRecorded) {
  save::Colony& c = colony(0);
  save::Planet& p = s.Planets[0];
  // Gaia transformation outside climate 8 only clears terraforming.
  c.Climate = p.Climate = 7;
  p.FoodPerFarmer = 2;
  queue(c, {bld::kTerraforming, 3});
  addBuilding(g, 0, bld::kGaiaTransformation);
  // The terraforming entry leaves although the climate is not changed, and building 3 moves up.
  EXPECT_EQ(queueOf(c)[0], 3);
  EXPECT_EQ(p.Climate, 7);
  EXPECT_EQ(c.Buildings[bld::kGaiaTransformation], 0);
  c.Climate = p.Climate = 8;
  addBuilding(g, 0, bld::kGaiaTransformation);
  EXPECT_EQ(p.Climate, 9);
  // Food moves by the difference between the table's entries for climates 9 and 8, so whatever the
  // planet had beyond the table survives: 2 + 5 - 4 = 3.
  EXPECT_EQ(p.FoodPerFarmer, 2 + 5 - 4);

  addBuilding(g, 0, bld::kSoilEnrichment);
  EXPECT_EQ(p.FoodPerFarmer, 4);
  // The planet keeps the trace of the enrichment in Flags, because the colony's Buildings do not
  // record it.
  EXPECT_EQ(p.Flags, 4);
  EXPECT_EQ(c.Buildings[bld::kSoilEnrichment], 0);
}

TEST_F(Buildings, TerraformingDrawsOnlyInTheMiddleSlot) {
  struct Case {
    int climate, slot, draws, after;  // after -1: 3 or 4 by the draw
  };
  for (const Case& k :
       {Case{2, 0, 0, 3}, Case{2, 1, 0, 3}, Case{2, 2, 1, -1}, Case{2, 3, 0, 4}, Case{2, 4, 0, 4},
        Case{3, 2, 0, 7}, Case{4, 0, 0, 6}, Case{6, 0, 0, 8}, Case{9, 0, 0, 9}, Case{0, 2, 0, 1}}) {
    // The slots are emptied so that the planet of the previous case does not linger at the star.
    s.Stars[0].Planets.fill(-1);
    save::Planet& p = planet(k.slot, 3, k.slot);
    save::Colony& c = colony(k.slot);
    c.Climate = static_cast<std::uint8_t>(k.climate);
    // The last case sets the colony at climate 0 over a planet at 1. Ending at 1 with food 10 + 1
    // - 0 = 11 shows that the step starts from the colony's climate.
    p.Climate = static_cast<std::uint8_t>(k.climate == 0 ? 1 : k.climate);
    p.FoodPerFarmer = 10;
    p.TerraformCount = 1;
    s.Random.Set(1234 + static_cast<std::uint32_t>(k.slot));
    // The copy advances alone. In the middle slot it takes one Random(2), where 1 means climate 3
    // and 2 means climate 4; in the other cases it must stay equal to the untouched sequence.
    random::Source want = s.Random;
    int after = k.after;
    if (k.draws == 1) after = want.Random(2) == 1 ? 3 : 4;
    terraform(g, k.slot, k.slot);
    EXPECT_EQ(s.Random.Get(), want.Get()) << k.climate << " slot " << k.slot;
    EXPECT_EQ(p.Climate, after) << k.climate << " slot " << k.slot;
    // The count rises even at climate 9, where the climate stays as it is.
    EXPECT_EQ(p.TerraformCount, 2);
    const int food[] = {0, 1, 1, 2, 2, 3, 3, 2, 4, 5};
    // From climate 4 to 6 this is 10 + 3 - 2 = 11; from 3 to 7 both entries are 2 and the food
    // stays 10.
    EXPECT_EQ(p.FoodPerFarmer, 10 + food[after] - food[k.climate]);
  }
}

TEST_F(Buildings, ArtificialPlanetFromTheLastGasGiantWithOneDraw) {
  planet(0, 1, 0);
  planet(1, 2, 1);
  planet(2, 2, 3);
  planet(3, 1, 4);
  // Leftovers on the planet about to be converted, so that their clearing shows.
  s.Planets[2].Flags = 4;
  s.Planets[2].TerraformCount = 3;
  random::Source want = s.Random;
  // Random(3) yields 1 to 3, and pictures count from 0. This must be drawn from the copy before
  // the call moves the real sequence.
  const int picture = static_cast<int>(want.Random(3)) - 1;
  artificialPlanet(g, 0);
  EXPECT_EQ(s.Random.Get(), want.Get());
  const save::Planet& p = s.Planets[2];
  EXPECT_EQ(p.Type, 3);
  EXPECT_EQ(p.Size, 4);
  EXPECT_EQ(p.Climate, 2);
  EXPECT_EQ(p.Gravity, 1);
  EXPECT_EQ(p.Minerals, 2);
  EXPECT_EQ(p.Picture, picture);
  EXPECT_EQ(p.MaxFarms, 6);
  EXPECT_EQ(p.ArtificialMaxPop, 20);
  EXPECT_EQ(p.Flags + p.TerraformCount + p.FoodPerFarmer, 0);
  EXPECT_EQ(s.Planets[1].Type, 2) << "only the last gas giant";

  // Then the last gas giant again, then the last asteroid belt; with none
  // nothing is drawn.
  artificialPlanet(g, 0);
  EXPECT_EQ(s.Planets[1].Type, 3);
  artificialPlanet(g, 0);
  EXPECT_EQ(s.Planets[3].Type, 3);
  // A belt gives size 3, where the gas giant gave 4.
  EXPECT_EQ(s.Planets[3].Size, 3);
  // This fourth call uses up the belt of planet 0. After it the star has neither giant nor belt,
  // so the fifth must leave the sequence alone.
  artificialPlanet(g, 0);
  const auto before = s.Random.Get();
  artificialPlanet(g, 0);
  EXPECT_EQ(s.Random.Get(), before);
}

// Size 1 (base 8) at climate 3 (40 percent): the special class 3, an
// android 5 (its climate bonus), the owner's race 7 (its size pick).
TEST_F(Buildings, PopulationLimitsShuffleAlwaysThenRemoveFromTheLowestLevel) {
  save::Colony& c = colony(0);
  c.Climate = 3;
  s.Planets[0].Size = 1;
  p0().Picks[13] = 1;
  ASSERT_EQ(colonyRacePopLimit(g, c, 9), 3);
  ASSERT_EQ(colonyRacePopLimit(g, c, 8), 5);
  ASSERT_EQ(colonyRacePopLimit(g, c, 0), 7);
  // A shuffle of n colonists draws Random(n) down to Random(1), n draws in all, the last one
  // included though it has a single outcome. It works on a copy, so it has to be called before the
  // limits are enforced.
  auto shuffled = [&](int n) {
    random::Source want = s.Random;
    for (int k = n; k >= 1; --k) want.Random(static_cast<std::uint32_t>(k));
    return want.Get();
  };
  people(c, 9, 2);
  people(c, 8, 2);
  people(c, 0, 3);
  auto want = shuffled(7);
  enforcePopulationLimitsAtColony(g, 0);
  // Counted from the lowest limit up, 2 fit within 3, 4 within 5 and 7 within 7, so nobody goes,
  // yet the shuffle still happens.
  EXPECT_EQ(s.Random.Get(), want) << "one shuffle, nothing removed";
  EXPECT_EQ(c.PopCount, 7);

  // 2, 2 and 6: the tests at 3 (2) and 5 (4) pass, the one at 7 (10)
  // removes three: the special class first, then an android.
  c.PopCount = 0;
  people(c, 9, 2);
  people(c, 8, 2);
  people(c, 0, 6);
  want = shuffled(10);
  enforcePopulationLimitsAtColony(g, 0);
  EXPECT_EQ(s.Random.Get(), want) << "removals draw nothing";
  std::array<int, 10> bySlot{};
  // The shuffle makes positions unpredictable, so the survivors are counted by race slot.
  for (int i = 0; i < c.PopCount; ++i)
    ++bySlot[static_cast<std::size_t>(c.Colonists[static_cast<std::size_t>(i)].RaceSlot())];
  EXPECT_EQ(c.PopCount, 7);
  EXPECT_EQ(bySlot[9], 0);
  EXPECT_EQ(bySlot[8], 1);
  EXPECT_EQ(bySlot[0], 6);
}

// Size 2 (base 12) at climate 5 (60 percent): 7 for every empire race.
TEST_F(Buildings, OtherRacesGoBeforeTheOwners) {
  struct Case {
    int own;
    int special, serveOther, serveOwner;  // left after the limit
  };
  for (const Case& k : {Case{5, 0, 1, 1}, Case{6, 0, 0, 1}, Case{7, 0, 0, 0}}) {
    save::Colony& c = colony(0);
    c.Climate = 5;
    // The survivors of the previous case are still in the record and must not be counted again.
    c.PopCount = 0;
    people(c, 0, k.own);
    people(c, 9, 1);
    // Two colonists of the same race differ in allegiance alone: this one serves player 1, the
    // next the colony's owner.
    people(c, 1, 1, 1);
    people(c, 1, 1, 0);
    // With 5 of the owner's race there are 8 for 7 places and the special one goes; with 6, the
    // one serving player 1 follows; with 7, the one serving the owner goes too.
    enforcePopulationLimitsAtColony(g, 0);
    int special = 0, serveOther = 0, serveOwner = 0, own = 0;
    for (int i = 0; i < c.PopCount; ++i) {
      const save::Colonist w = c.Colonists[static_cast<std::size_t>(i)];
      special += w.RaceSlot() == 9;
      serveOther += w.RaceSlot() == 1 && w.Allegiance() == 1;
      serveOwner += w.RaceSlot() == 1 && w.Allegiance() == 0;
      own += w.RaceSlot() == 0;
    }
    EXPECT_EQ(c.PopCount, 7) << k.own;
    EXPECT_EQ(special, k.special) << k.own;
    EXPECT_EQ(serveOther, k.serveOther) << k.own;
    EXPECT_EQ(serveOwner, k.serveOwner) << k.own;
    EXPECT_EQ(own, k.own) << k.own;
  }
}

// Size 2: climate 2 (a shielded climate-1 planet) holds 4, climate 1
// holds 2.
TEST_F(Buildings, LosingTheShieldLosesTheClimateAndThePeopleItHeld) {
  save::Colony& c = colony(0);
  s.Planets[0].Climate = 1;
  c.Buildings[bld::kRadiationShield] = 1;
  // The colony's climate is derived from the planet's and the shield, so it must be computed
  // before colonists are added up to the limit of 4.
  colonyEnvironmentalStuff(s, 0);
  ASSERT_EQ(c.Climate, 2);
  people(c, 0, 4);
  queue(c, {bld::kTerraforming, 7});
  // The order inside matters: the climate has to fall to 1 first, since the limits enforced
  // afterwards depend on it and drop from 4 to 2.
  removeBuilding(g, 0, bld::kRadiationShield);
  EXPECT_EQ(c.Climate, 1);
  EXPECT_EQ(c.PopCount, 2);
  EXPECT_EQ(queueOf(c), (std::vector<int>{7, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(p0().Population, 2) << "the empire's totals follow";
}

TEST_F(Buildings, FarmersBecomeWorkersWhereNothingGrows) {
  save::Colony& c = colony(0);
  c.Climate = 9;  // room for all, but the planet gives no food
  people(c, 0, 2);
  people(c, 8, 1);
  for (int i = 0; i < 3; ++i)
    c.Colonists[static_cast<std::size_t>(i)].SetJob(save::Colonist::Farmer);
  enforcePopulationLimitsAtColony(g, 0);
  ASSERT_EQ(c.PopCount, 3);
  for (int i = 0; i < 3; ++i) {
    const save::Colonist w = c.Colonists[static_cast<std::size_t>(i)];
    // The android keeps farming while the others change jobs. Race slots are compared because the
    // shuffle has moved the colonists.
    EXPECT_EQ(w.Job(), w.RaceSlot() == 8 ? save::Colonist::Farmer : save::Colonist::Worker);
  }
}

TEST_F(Buildings, RoomForAnotherColonist) {
  save::Colony& c = colony(0);
  c.Climate = 9;
  s.Planets[0].Size = 0;  // base 4: every race 4
  people(c, 0, 3);
  EXPECT_TRUE(roomForAnotherDude(g, c, 8));
  people(c, 8, 1);
  // The places are shared by all races: three of slot 0 and one android fill the 4, which closes
  // the colony to both.
  EXPECT_FALSE(roomForAnotherDude(g, c, 8));
  EXPECT_FALSE(roomForAnotherDude(g, c, 0));
  // A table of 42 is full whatever the limits.
  c.PopCount = 42;
  s.Planets[0].Size = 4;
  p0().Picks[13] = 1;
  EXPECT_FALSE(roomForAnotherDude(g, c, 0));
}

TEST_F(Buildings, ArrivalTimesOfRivalsShips) {
  // The stars lie 300 units apart and 30 units make a parsec, hence 10 parsecs. Locations 501 and
  // 1001 both name star 1, as 500 + 1 in flight and 1000 + 1 departing. At speed 3 three turns
  // cover 9 parsecs and the fourth arrives.
  star(1, 100 + 30 * 10, 100);
  struct Case {
    int owner, status, location, speed, eta;
  };
  const Case cases[] = {
      {1, 1, 501, 3, 4},     // 10 parsecs at 3: 4 turns
      {1, 2, 1001, 10, 1},   // departing
      {1, 1, 501, 0, 10},    // no speed counts as 1
      {1, 1, 501, -1, 255},  // never arrives
      {0, 1, 501, 3, 77},    // the player's own: unchanged
      {1, 0, 501, 3, 77},    // at a star: unchanged
  };
  for (int i = 0; i < 6; ++i) {
    save::Ship& sh = ship(i, cases[i].owner, 100, 100);
    sh.Status = static_cast<std::uint8_t>(cases[i].status);
    sh.Location = static_cast<std::int16_t>(cases[i].location);
    sh.Speed = static_cast<std::int8_t>(cases[i].speed);
    sh.Navigator = 1;
    // 77 is none of the computed results, so a ship that was skipped can be told from one that was
    // recomputed.
    sh.ETA = 77;
  }
  updateShipETAs(g, 0);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(s.Ships[static_cast<std::size_t>(i)].ETA, cases[i].eta) << i;
  // The second pass meets the ship that never arrives again, yet the message is counted once.
  updateShipETAs(g, 0);
  EXPECT_EQ(count("Update_Ship_ETAs_: a ship that never arrives gets ETA 255"), 1);
  EXPECT_EQ(s.Ships[0].X, 100) << "the ship stays where it is";
}

TEST_F(Buildings, CanBuildProduct) {
  struct Case {
    const char* what;
    int code;
    std::function<void(save::Colony&)> setup;
    int want;
  };
  const int b = 12;  // any building without a rule of its own
  const Case cases[] = {
      {"unknown building", b, [](save::Colony&) {}, 0},
      {"known building", b, [&](save::Colony&) { know(b + 100); }, 1},
      {"already built", b, [&](save::Colony& c) { know(b + 100), c.Buildings[b] = 1; }, 0},
      {"alien control: one race", 1, [&](save::Colony& c) { know(101), people(c, 0, 2); }, 2},
      {"alien control: conquered", 1,
       [&](save::Colony& c) { know(101), people(c, 0, 2), c.Colonists[1].SetConquered(true); }, 1},
      {"alien control: two races", 1,
       [&](save::Colony& c) { know(101), people(c, 0, 1), people(c, 3, 1); }, 1},
      {"alien control: one race and androids", 1,
       [&](save::Colony& c) { know(101), people(c, 0, 1), people(c, 8, 2); }, 2},
      {"alien control: a conquered android", 1,
       [&](save::Colony& c) { know(101), people(c, 0, 1), people(c, 8, 1),
                              c.Colonists[1].SetConquered(true); }, 1},
      {"alien control: two races, government 6", 1,
       [&](save::Colony& c) { know(101), people(c, 0, 1), people(c, 3, 1), p0().Picks[0] = 6; }, 2},
      {"artemis net queued at the star", 3,
       [&](save::Colony&) { know(103), colony(1).Queue[2] = 3; }, 2},
      {"artemis net of a rival at the star", 3,
       [&](save::Colony&) { know(103), colony(1, 1).Buildings[3] = 1; }, 1},
      {"capitol with a capitol at home", 9,
       [&](save::Colony&) { know(109), p0().HomePlanet = 1, colony(1).Buildings[9] = 1; }, 0},
      {"capitol, home lost", 9,
       [&](save::Colony&) { know(109), p0().HomePlanet = 1, planet(1, 3, 1); }, 1},
      {"capitol under government 7", 9, [&](save::Colony&) { know(109), p0().Picks[0] = 7; }, 0},
      {"colony base, a free planet", 11, [&](save::Colony&) { know(111), planet(1, 3, 1); }, 1},
      {"colony base, all settled", 11, [&](save::Colony&) { know(111), colony(1, 1); }, 2},
      {"colony base, an asteroid only", 11,
       [&](save::Colony&) { know(111), s.Planets[0].Type = 1, planet(1, 1, 1); }, 0},
      {"gravity generator, normal race, normal gravity", 25,
       [&](save::Colony& c) { know(125), people(c, 0, 1); }, 2},
      {"gravity generator, low gravity", 25,
       [&](save::Colony& c) { know(125), people(c, 0, 1), s.Planets[0].Gravity = 0; }, 1},
      {"gravity generator, low-gravity race at normal", 25,
       [&](save::Colony& c) { know(125), people(c, 0, 1), p0().Picks[10] = 1; }, 1},
      {"gravity generator, a second race of low gravity", 25,
       [&](save::Colony& c) {
         // Colonists of slot 3 take their picks from player 3, so the second race alone makes the
         // generator useful; the owner's race at normal gravity would give 2.
         know(125), people(c, 0, 2), people(c, 3, 1), s.Players[3].Picks[10] = 1;
       },
       1},
      {"weather controller, nothing to farm", 46, [&](save::Colony&) { know(146); }, 2},
      {"terraforming at climate 8", 44, [&](save::Colony& c) { know(144), c.Climate = 8; }, 0},
      {"artificial planet without a gas giant", 48, [&](save::Colony&) { know(148); }, 0},
      {"artificial planet with a belt", 48, [&](save::Colony&) { know(148), planet(1, 1, 1); }, 1},
      {"radiation shield under a flux shield", 28,
       [&](save::Colony& c) { know(128), c.Buildings[24] = 1; }, 0},
      {"currency exchange", 18, [&](save::Colony&) { know(118); }, 0},
      {"housing", -3, [](save::Colony&) {}, 1},
      {"freighters unknown", -15, [](save::Colony&) {}, 0},
      {"transport code", -11, [](save::Colony&) {}, 0},
      {"android worker unknown", -5, [&](save::Colony&) { know(6); }, 0},
      {"android worker with room", -5, [&](save::Colony&) { know(8); }, 1},
      {"android worker, no room", -5,
       [&](save::Colony& c) { know(8), c.Climate = 1, s.Planets[0].Size = 0, people(c, 8, 8); }, 2},
      {"code above the buildings", 49, [](save::Colony&) {}, 0},
      {"design without a drive", -50, [&](save::Colony&) { p0().FuelRange = 5, p0().FTLSpeed = 0; },
       0},
      {"small warship", -50, [&](save::Colony&) { p0().FuelRange = 5, p0().FTLSpeed = 2; }, 1},
      {"hull 2 without an orbital base", -51,
       [&](save::Colony&) { p0().FuelRange = 5, p0().FTLSpeed = 2, p0().Designs[1].Size = 2; }, 0},
      {"hull 2 at a star base", -51,
       [&](save::Colony& c) {
         // Code -51 reads design 1, as -50 - n names design n. Only the star base differs from the
         // case before, and it turns the answer from 0 to 1.
         p0().FuelRange = 5, p0().FTLSpeed = 2, p0().Designs[1].Size = 2;
         c.Buildings[bld::kStarBase] = 1;
       },
       1},
      {"hull 4 at a fortress without its technology", -51,
       [&](save::Colony& c) {
         p0().FuelRange = 5, p0().FTLSpeed = 2, p0().Designs[1].Size = 4;
         c.Buildings[bld::kStarFortress] = 1;
       },
       0},
      {"created transport without barracks", 0,
       [&](save::Colony&) { p0().FuelRange = 5, p0().FTLSpeed = 2, know(189); }, 0},
      {"outpost ship", -52,
       [&](save::Colony&) {
         p0().FuelRange = 5, p0().FTLSpeed = 2, p0().Designs[2].Type = 4, know(109);
       },
       1},
  };
  for (const Case& k : cases) {
    // The cases share one state, so players, planets, colonies and the star's slots are all wiped;
    // technology or people of an earlier case would otherwise change the answer.
    for (auto& p : s.Players) p = {}, p.HomePlanet = -1;
    s.Planets = {};
    s.Colonies = {};
    s.NumColonies = 0;
    s.Stars[0].Planets.fill(-1);
    save::Colony& c = colony(0);
    int code = k.code;
    // Code 0 in the table stands for a ship that has to exist first: record 4 of type 2, which
    // gives code -104.
    if (code == 0) code = createdShip(4, 1, 2);
    // The setup runs after the default colony is in place, so it can override its planet, climate
    // and owner's technology.
    k.setup(c);
    EXPECT_EQ(colonyCanBuildProduct(g, 0, code), k.want) << k.what;
    // Codes outside the buildings have no entry in the array of 49 and are asked singly.
    if (code >= 1 && code <= 48) {
      std::array<std::uint8_t, 49> all;
      const std::uint64_t may = colonyCanBuildBuildings(g, 0, all);
      EXPECT_EQ(all[static_cast<std::size_t>(code)], k.want) << k.what << " (all buildings)";
      // The bits keep less than the array: answers 0 and 2 both leave the bit clear.
      EXPECT_EQ((may >> code & 1) != 0, k.want == 1) << k.what << " (bits)";
    }
  }
}

// The buildings an empire knows are kept from colony to colony: what each
// colony may build stays that of the buildings' own tests when another
// empire asks, when an application is learnt and when a building's
// application in the table changes.
TEST_F(Buildings, BuildingListFollowsKnowledgeAndTable) {
  colony(0);
  colony(1, 1);
  for (const int app : {22, 103, 14, 169}) know(app, 0), know(app, 1);
  // Compares the answers for all buildings with those asked one by one. The calls come in a chosen
  // order, because what is kept from one colony to the next is under test.
  const auto same = [&](const char* what, std::initializer_list<int> colonies) {
    for (const int c : colonies) {
      std::array<std::uint8_t, 49> all;
      const std::uint64_t may = colonyCanBuildBuildings(g, c, all);
      for (int b = 1; b < 49; ++b) {
        const int plain = colonyCanBuildProduct(g, c, b);
        EXPECT_EQ(all[static_cast<std::size_t>(b)], plain) << what << " colony " << c << " " << b;
        EXPECT_EQ((may >> b & 1) != 0, plain == 1) << what << " colony " << c << " " << b;
      }
    }
  };
  // Colonies of two empires alternate, so a list kept for one must not be handed to the other, nor
  // be lost on the way back.
  same("first", {0, 1, 0});
  know(27, 1);
  same("learnt", {1});
  const int b = bld::kStarBase;
  const int app = buildingApp(g, b);
  ASSERT_GE(app, 0);
  know(app, 0);
  // Asked before the table is touched, so that a list with the star base in it may already be kept
  // when the application changes.
  same("before the table changes", {0});
  ASSERT_EQ(colonyCanBuildProduct(g, 0, b), 1);
  // Records are 19 bytes long, so building 40 starts at offset 760; its first two bytes are the
  // application, low byte first, and 211, 0 reads as 211.
  const auto record = g.exe->bytes(kBuildingTable + 19 * static_cast<std::uint32_t>(b), 2);
  record[0] = 211, record[1] = 0;  // an application no empire knows
  same("table changed", {0});
}

TEST_F(Buildings, LosingAnOrbitalBaseOrBarracksDropsTheShipsItAllowed) {
  save::Colony& c = colony(0);
  // Hull sizes 2 and 3 depend on an orbital base, size 1 does not; type 2 depends on the marine
  // barracks.
  const int big = createdShip(1, 2, 0), small = createdShip(2, 1, 0), troop = createdShip(3, 1, 2);
  const int big2 = createdShip(4, 3, 0);
  queue(c, {big, big2, small, troop});
  // The two large ships stand side by side, so the second has moved into the first one's position
  // when it is its turn to go.
  removeBuilding(g, 0, bld::kStarBase);
  EXPECT_EQ(queueOf(c), (std::vector<int>{small, troop, -1, -1, -1, -1, -1}));
  // Two dead ships of status 5 make 10; had either stayed at 6 the sum would differ.
  EXPECT_EQ(s.Ships[1].Status + s.Ships[4].Status, 10);
  // Just the type 2 ship leaves; the other small one needs neither base nor barracks.
  removeBuilding(g, 0, bld::kMarineBarracks);
  EXPECT_EQ(queueOf(c), (std::vector<int>{small, -1, -1, -1, -1, -1, -1}));
}

}  // namespace
}  // namespace starmantle::game
