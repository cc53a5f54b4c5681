#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <vector>

#include "clib/qsort.h"
#include "game/ai/economy.h"
#include "game/ai/economy_fixture_test.h"
#include "game/ai/services.h"

namespace starmantle::game {
namespace {

using Word = std::uint32_t;

class ColonyJobsTest : public EconomyTest {};

// The orders on colonists whose estimates are known: the colony's own
// yields are 2 halves of food, 3 industry and 3 research, each race adds
// its picks 2, 3 and 4, and a conquered colonist makes 3/4.
TEST_F(ColonyJobsTest, OrdersWithTheirTies) {
  save::Colony& c = colony(0, 1, 0);
  c.FoodPerFarmer = 2, c.IndustryPer = 3, c.ResearchPer = 3;
  c.Pollution = 5;
  auto picks = [&](int r, int food, int industry, int research) {
    s.Players[static_cast<std::size_t>(r)].Picks[2] = static_cast<std::int8_t>(food);
    s.Players[static_cast<std::size_t>(r)].Picks[3] = static_cast<std::int8_t>(industry);
    s.Players[static_cast<std::size_t>(r)].Picks[4] = static_cast<std::int8_t>(research);
  };
  picks(0, 0, 0, 0);
  picks(1, 2, -1, 1);
  picks(2, 0, 0, 0);
  picks(3, 2, 0, -1);
  auto word = [](int race, int job, bool conquered) {
    save::Colonist w;
    w.SetRaceSlot(race), w.SetJob(job), w.SetConquered(conquered);
    return w.Word;
  };
  // F, I, R:  A 16 48 48, B 32 32 64, C 12 36 36, D as A (race 2), E 24 24
  // 48, G 32 48 32.
  const Word A = word(0, 2, false), B = word(1, 1, false), C = word(0, 0, true),
             D = word(2, 1, false), E = word(1, 2, true), G = word(3, 0, false);
  ASSERT_EQ(colonyPopProdProduced(g, 0, B, 0), 32);
  ASSERT_EQ(colonyPopProdProduced(g, 0, E, 2), 48);
  colonyAI ai;
  aiColonyRec rec;
  rec.poll = 4;  // the workers' pollution counts
  ai.sortRec = &rec;
  using Order = std::function<int(Word, Word)>;
  const struct {
    const char* name;
    Order order;
    std::vector<Word> in, out;
  } cases[] = {
      {"FI: F - I down, F up",
       [&](Word a, Word b) { return sortPopsFI(g, 0, a, b); },
       {A, B, C, E, G},
       {E, B, G, C, A}},
      {"RI: R - I down, I up, race up",
       [&](Word a, Word b) { return sortPopsRI(g, 0, a, b); },
       {D, G, A, B, C, E},
       {B, E, C, A, D, G}},
      {"FRI: F + R - 2I down, F down, I up, race up",
       [&](Word a, Word b) { return sortPopsFRI(g, 0, a, b); },
       {D, A, G, C, E, B},
       {B, E, C, G, A, D}},
      {"FIR: worth down, F up, job up",
       [&](Word a, Word b) { return sortPopsFIR(g, ai, a, b); },
       {A, B, C, D, E, G},
       {B, D, G, C, E, A}},
  };
  for (const auto& k : cases) {
    std::vector<Word> list = k.in;
    clib::Qsort(std::span(list), 4, k.order);
    EXPECT_EQ(list, k.out) << k.name;
  }
}

// Every colonist of a free colony that farmed gets a job and its place
// again, with at least (P + 4) div 5 workers.
TEST_F(ColonyJobsTest, FreeColoniesKeepTheirMinimumOfWorkers) {
  for (int n : {1, 6, 10, 17}) {
    SCOPED_TRACE(n);
    again();
    save::Colony& c = colony(0, 1, n, kFarmer);
    figures();
    for (int i = 0; i < n; ++i) c.Colonists[static_cast<std::size_t>(i)].SetInPlace(false);
    allColonyAI(g);
    EXPECT_TRUE(allInPlace(c));
    EXPECT_EQ(jobs(c, kFarmer) + jobs(c, kWorker) + jobs(c, kScientist), n);
    EXPECT_GE(jobs(c, kWorker), (n + 4) / 5);
  }
}

// Food short with no free freighters: farmers are added where the colony
// itself is short, and one draw 1..10 gives 5 freighters when the
// difficulty reaches it.
TEST_F(ColonyJobsTest, FreightersShortDrawOnce) {
  for (int difficulty : {0, 4}) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
      again();
      g.settings.Data[212] = static_cast<std::uint8_t>(difficulty);
      save::Colony& c = colony(0, 1, 10, kWorker);
      c.Queue[0] = 7;  // a building queued: no building choice
      figures();
      s.Random.Set(seed);
      random::Source expected = s.Random;
      const int gain = difficulty >= static_cast<int>(expected.Random(10)) ? 5 : 0;
      allColonyAI(g);
      EXPECT_GT(jobs(c, kFarmer), 0);
      EXPECT_EQ(s.Random.Get(), expected.Get());
      EXPECT_EQ(s.Players[1].FreightersTotal, gain) << difficulty << " " << seed;
    }
  }
}

// A human empire's colonies and a colony under the star event keep their
// jobs; an outpost has none to give.
TEST_F(ColonyJobsTest, PassedBy) {
  save::Colony& human = colony(0, 0, 3, kScientist);
  save::Colony& held = colony(1, 1, 3, kScientist);
  held.Colonists[0].SetInPlace(false);
  s.EventData[25][1] = 4;
  s.EventData[25][3] = 1;
  const save::Colony humanBefore = human, heldBefore = held;
  allColonyAI(g);
  EXPECT_EQ(human.Colonists, humanBefore.Colonists);
  EXPECT_EQ(held.Colonists, heldBefore.Colonists);
}

// Blockaded colonies: with no farming every open colonist goes to the rest
// work (research under a research event), with food enough all work.
TEST_F(ColonyJobsTest, BlockadedColonies) {
  const struct {
    const char* name;
    int foodPerFarmer;
    bool researching;
    int farmers, workers, scientists;
  } cases[] = {
      {"no farmland: all work", 0, false, 0, 4, 0},
      {"no farmland, research event: all research", 0, true, 0, 0, 4},
      {"rich farmland: some farm, the others work", 6, false, -1, -1, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    again();
    save::Colony& c = colony(0, 1, 4, kScientist);
    s.Planets[static_cast<std::size_t>(c.Planet)].FoodPerFarmer =
        static_cast<std::uint8_t>(k.foodPerFarmer);
    figures();
    s.Stars[0].Blockaded = 1 << 1;
    if (k.researching) s.EventData[16][1] = 2, s.EventData[16][3] = 0;
    allColonyAI(g);
    EXPECT_TRUE(allInPlace(c));
    if (k.farmers >= 0) {
      EXPECT_EQ(jobs(c, kFarmer), k.farmers);
      EXPECT_EQ(jobs(c, kWorker), k.workers);
    } else {
      EXPECT_GT(jobs(c, kFarmer), 0);
      EXPECT_GT(jobs(c, kWorker), 0);
      EXPECT_GE(2 * c.Output[0], c.FoodDemand[0] + c.FoodDemand[1] + c.FoodDemand[2]);
    }
    EXPECT_EQ(jobs(c, kScientist), k.scientists);
  }
}

// With research finished the industry weight is 0: no open colonist turns
// to research, and a fixed android scientist stops producing.
TEST_F(ColonyJobsTest, ResearchFinished) {
  save::Colony& c = colony(0, 1, 5, kScientist);
  add(c, 8, kScientist);
  s.Planets[static_cast<std::size_t>(c.Planet)].FoodPerFarmer = 0;
  s.Players[1].Unknown59D = 1;
  figures();
  allColonyAI(g);
  EXPECT_EQ(jobs(c, kWorker), 5);
  ASSERT_EQ(c.Colonists[0].RaceSlot(), 8) << "fixed colonists first";
  EXPECT_EQ(c.Colonists[0].Job(), kScientist);
  EXPECT_FALSE(c.Colonists[0].InPlace());
}

// The unit yields' caches after the asks of a run of colonies, made by the
// last colony to ask each kind, are those the asks of every colony leave:
// the holder, its owner, the yields and whether the cache was cleared. A
// cache holding stale yields of a colony shows whether it turned away.
TEST_F(ColonyJobsTest, AsksOfARunLeaveTheCachesAsEachColonysAsks) {
  enum Held { kNone, kLastStale, kFirstStale };
  const struct {
    const char* name;
    std::vector<std::int16_t> run;
    Held held;
    bool lastOutOfPlace, lastFoodless, lastResearchOnly;
  } cases[] = {
      {"the last colony asks every kind", {0, 1, 2, 3}, kNone, false, false, false},
      {"the last colony held, stale, others asking before",
       {0, 1, 2, 3},
       kLastStale,
       false,
       false,
       false},
      {"the last colony held, stale, alone in asking research",
       {2, 3},
       kLastStale,
       false,
       false,
       true},
      {"an earlier colony held, stale", {0, 1, 2, 3}, kFirstStale, false, false, false},
      {"no one in place at the last colony", {0, 1, 2, 3}, kNone, true, false, false},
      {"no food at the last colony", {0, 1, 2, 3}, kNone, false, true, false},
      {"one colony", {3}, kLastStale, false, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    again();
    for (int r = 1; r <= 3; ++r) {
      s.Players[static_cast<std::size_t>(r)].Picks[2] = static_cast<std::int8_t>(r);
      s.Players[static_cast<std::size_t>(r)].Picks[3] = static_cast<std::int8_t>(2 * r);
      s.Players[static_cast<std::size_t>(r)].Picks[4] = static_cast<std::int8_t>(-r);
    }
    save::Colony& c0 = colony(0, 1, 2, kFarmer, 1);
    add(c0, 2, kWorker), add(c0, 1, kScientist);
    save::Colony& c1 = colony(1, 1, 1, kWorker, 3);
    add(c1, 2, kScientist);
    save::Colony& c2 = colony(2, 1, 1, kFarmer, 2);
    add(c2, 1, kWorker);
    save::Colony& c3 = colony(3, 1, 1, kFarmer, 3);
    add(c3, 1, kScientist, true);
    if (!k.lastResearchOnly) add(c3, 2, kWorker);
    if (k.lastResearchOnly) c3.Colonists[0].SetJob(kScientist);
    figures();
    if (k.lastOutOfPlace)
      for (int i = 0; i < c3.PopCount; ++i)
        c3.Colonists[static_cast<std::size_t>(i)].SetInPlace(false);
    if (k.lastFoodless) c3.FoodPerFarmer = 0;
    colonyProdCaches& caches = prodCaches(g);
    for (colonyProdCache& cache : caches.kinds) {
      cache = colonyProdCache{};
      if (k.held == kNone) continue;
      cache.colony = k.held == kLastStale ? k.run.back() : k.run.front();
      cache.player = 1;
      cache.vals.fill(77);
      cache.clears = 5;
    }
    const std::array<colonyProdCache, 3> before = caches.kinds;
    for (const std::int16_t c : k.run) askPreImportUnitYields(g, c);
    const std::array<colonyProdCache, 3> plain = caches.kinds;
    caches.kinds = before;
    askPreImportUnitYieldsOf(g, k.run);
    for (std::size_t kind = 0; kind < 3; ++kind) {
      SCOPED_TRACE(kind);
      const colonyProdCache &is = caches.kinds[kind], &was = plain[kind];
      EXPECT_EQ(is.colony, was.colony);
      EXPECT_EQ(is.player, was.player);
      EXPECT_EQ(is.vals, was.vals);
      EXPECT_EQ(is.clears != before[kind].clears, was.clears != before[kind].clears);
    }
  }
}

// The slots in place that a free colony's record tells, as its minimum
// workers leave it, are those its colonists show: with fixed colonists of
// every job (a scientist among them out of place once research is
// finished), food or none.
TEST_F(ColonyJobsTest, AFreeColonysRecordTellsItsSlotsInPlace) {
  for (const bool finished : {false, true}) {
    SCOPED_TRACE(finished);
    again();
    s.Players[1].Unknown59D = finished ? 1 : 0;
    save::Colony& c0 = colony(0, 1, 6, kFarmer, 1);
    add(c0, 2, kWorker), add(c0, 3, kScientist, true);
    add(c0, save::Colonist::Android, kScientist), add(c0, save::Colonist::Android, kFarmer);
    save::Colony& c1 = colony(1, 1, 4, kScientist, 2);
    add(c1, save::Colonist::Android, kWorker);
    s.Planets[static_cast<std::size_t>(c1.Planet)].FoodPerFarmer = 0;
    save::Colony& c2 = colony(2, 1, 3, kWorker, 3);
    add(c2, 1, kFarmer);
    figures();
    colonyAI ai;
    ai.p = 1;
    collectAIColonies(g, ai);
    ASSERT_EQ(ai.nFree, 3);
    for (aiColonyRec& r : ai.recs) {
      doUnblockadedColony(g, ai, r);
      const save::Colony& c = s.colony(r.colony);
      std::array<std::uint16_t, 3> shown{};
      for (int i = 0; i < c.PopCount; ++i) {
        const save::Colonist w = c.Colonists[static_cast<std::size_t>(i)];
        if (w.InPlace() && w.Job() <= kScientist)
          shown[static_cast<std::size_t>(w.Job())] |=
              static_cast<std::uint16_t>(1u << w.RaceSlot());
      }
      if (c.FoodPerFarmer == 0) shown[kFarmer] = 0;
      EXPECT_EQ(freeColonySlots(s, r, 7), shown) << "colony " << int{r.colony};
      const auto noWorkers = freeColonySlots(s, r, 5);
      EXPECT_EQ(noWorkers[kFarmer], shown[kFarmer]) << "colony " << int{r.colony};
      EXPECT_EQ(noWorkers[kScientist], shown[kScientist]) << "colony " << int{r.colony};
    }
  }
}

}  // namespace
}  // namespace starmantle::game
