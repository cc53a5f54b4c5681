#include "game/turn/turn_bombing.h"

#include <gtest/gtest.h>

#include "game/turn/colony_fixture_test.h"

namespace starmantle::game {
namespace {

class Bombing : public ColonyTest {
 protected:
  void SetUp() override {
    ColonyTest::SetUp();
    planet(0, 0);
    colony(0, 0, 0);
    s.Random.Set(1234);
  }
  Colony& c() { return s.Colonies[0]; }
  bombHits record(int hits, int bio, int attacker = 1) {
    bombHits h;
    h.Attacker = static_cast<std::int8_t>(attacker);
    h.Hits = static_cast<std::int16_t>(hits);
    h.BioHits = static_cast<std::int16_t>(bio);
    return h;
  }
  // A seed whose first draw of 1..n is want.
  static std::uint32_t seedDrawing(std::uint32_t n, std::uint32_t want) {
    for (std::uint32_t seed = 1;; ++seed) {
      random::Source r;
      r.Set(seed);
      if (r.Random(n) == want) return seed;
    }
  }
};

TEST_F(Bombing, BiologicalHitsGoFirst) {
  people(c(), 0, 6);
  c().Marines = 2, c().Armor = 1, c().Buildings[5] = 1;
  const State before = s;
  bombHits h = record(2, 3);
  applyBombHits(g, h);
  const State after = s;
  const bombHits applied = h;

  s = before;
  bombHits manual = record(2, 3);
  for (int i = 0; i < 3; ++i) resolveBiologicalHit(g, 0, manual);
  for (int left = 2; left > 0;) left -= resolveBombHit(g, 0, manual, left);
  EXPECT_EQ(after.Colonies[0], s.Colonies[0]);
  EXPECT_EQ(after.Random.Get(), s.Random.Get());
  EXPECT_EQ(applied.BioPopKilled, manual.BioPopKilled);
  EXPECT_EQ(applied.HitCost, 2);
}

TEST_F(Bombing, AMarineTooDearEndsTheRegularHits) {
  people(c(), 0, 1);
  c().Marines = 1;
  s.Players[0].AppStatus[144] = 3, s.Players[0].Picks[11] = 1;  // a marine costs 3
  const std::uint32_t seed = s.Random.Get();
  bombHits h = record(2, 0);
  applyBombHits(g, h);
  EXPECT_EQ(c().Marines, 1);
  EXPECT_EQ(h.HitCost, 0);
  EXPECT_EQ(h.Hit, 0);
  EXPECT_EQ(drawsFrom(seed), 1);
}

TEST_F(Bombing, LoneColonistIsHitLast) {
  people(c(), 0, 1);
  c().Buildings[5] = 1;
  c().Buildings[9] = 1;  // the capitol is not a target, and goes with the colony
  c().PopFraction[0] = 250;
  s.Players[0].HomePlanet = 0;
  const std::uint32_t seed = s.Random.Get();
  bombHits h = record(3, 0, 2);
  applyBombHits(g, h);
  EXPECT_EQ(c().Buildings[5], 0);
  EXPECT_EQ(h.Destroyed[5], 1);
  EXPECT_EQ(c().PopCount, 1);
  EXPECT_EQ(c().PopFraction[0], 50);
  EXPECT_EQ(drawsFrom(seed), 1);  // the lone colonist's hits draw nothing

  h = record(1, 0, 2);
  applyBombHits(g, h);
  EXPECT_EQ(c().PopCount, 0);
  EXPECT_EQ(c().PopFraction[0], 0);
  EXPECT_EQ(c().Buildings[9], 0);
  EXPECT_EQ(h.Emptied, 1);
  EXPECT_EQ(h.PopKilled, 1);
  EXPECT_EQ(s.Players[0].WarLosses2[2], 10);
  EXPECT_EQ(h.HitCost, 1);
}

TEST_F(Bombing, FiveColonistsAndStoredProduction) {
  // Total 6: index 0 takes the production, 1..5 kill colonists 0..4.
  for (std::uint32_t index = 0; index < 6; ++index) {
    SetUp();
    for (int k = 0; k < 5; ++k) people(c(), k % 3, 1);
    for (int k = 0; k < 5; ++k) c().Colonists[static_cast<std::size_t>(k)].Word += 0x1000u * k;
    c().Production = 10;
    s.Random.Set(seedDrawing(6, index + 1));
    bombHits h = record(1, 0, 1);
    EXPECT_EQ(resolveBombHit(g, 0, h, 1), 1);
    if (index == 0) {
      EXPECT_EQ(h.Production, 10);
      EXPECT_EQ(c().Production, 0);
      EXPECT_EQ(c().PopCount, 5);
      continue;
    }
    EXPECT_EQ(c().Production, 10) << index;
    EXPECT_EQ(c().PopCount, 4) << index;
    for (int k = 0; k < 4; ++k)
      EXPECT_NE(c().Colonists[static_cast<std::size_t>(k)].Word >> 12, index - 1) << index;
    EXPECT_EQ(s.Players[0].WarLosses2[1], 1) << index;
  }
}

// A hit's draw picks among the buildings counting down from the last, the
// orbital defences and the capitol left out, whatever the count they hold.
TEST_F(Bombing, AHitPicksTheBuildingsFromTheLastDown) {
  const std::vector<int> bombable = {48, 33, 17, 16, 5, 1};
  for (std::size_t index = 0; index < bombable.size(); ++index) {
    SetUp();
    people(c(), 0, 3);
    for (const int b : {1, 5, 16, 17, 33, 48}) c().Buildings[static_cast<std::size_t>(b)] = 1;
    c().Buildings[16] = 0x80, c().Buildings[17] = 0xFF, c().Buildings[33] = 2;
    for (const int b : {8, 9, 26, 27, 40, 41, 42, 47}) c().Buildings[static_cast<std::size_t>(b)] = 1;
    // Six buildings and three colonists.
    s.Random.Set(seedDrawing(9, static_cast<std::uint32_t>(index) + 1));
    bombHits h = record(1, 0);
    EXPECT_EQ(resolveBombHit(g, 0, h, 1), 1);
    for (int b = 1; b <= 48; ++b)
      EXPECT_EQ(h.Destroyed[static_cast<std::size_t>(b)], b == bombable[index] ? 1 : 0)
          << index << " " << b;
    EXPECT_EQ(c().Buildings[static_cast<std::size_t>(bombable[index])], 0) << index;
    EXPECT_EQ(c().PopCount, 3) << index;
  }
}

TEST_F(Bombing, BiologicalHit) {
  struct Case {
    const char* name;
    int pop, marines, armor, fraction;
    int wantPop, wantMarines, wantArmor, wantFraction, wantLoss;
  };
  // Seeds are searched so that the killing draw (1..m+p+a) is 1: the
  // colonist dies whenever p >= 2.
  const std::vector<Case> cases = {
      {"crowded colony: a colonist dies", 3, 2, 2, 0, 2, 2, 2, 0, 1},
      {"lone colonist, armour absorbs", 1, 0, 1, 0, 1, 0, 0, 0, 0},
      {"lone colonist lives on its growth", 1, 0, 0, 150, 1, 0, 0, 50, 0},
      {"lone colonist dies, buildings left", 1, 0, 0, 100, 0, 0, 0, 0, 0},
  };
  for (const auto& t : cases) {
    SetUp();
    people(c(), 0, t.pop);
    const bool android = t.pop >= 2;  // never the target; counts in p
    if (android) people(c(), 8, 1);
    c().Marines = static_cast<std::int16_t>(t.marines),
    c().Armor = static_cast<std::int16_t>(t.armor);
    c().PopFraction[0] = static_cast<std::int16_t>(t.fraction);
    c().Buildings[5] = 1;
    const int p = t.pop + android;
    if (p >= 2) {
      // Draws: one per non-android candidate, then 1..m+p+a.
      for (std::uint32_t seed = 1;; ++seed) {
        random::Source r;
        r.Set(seed);
        for (int k = 1; k <= t.pop; ++k) r.Random(static_cast<std::uint32_t>(k));
        if (r.Random(static_cast<std::uint32_t>(t.marines + p + t.armor)) == 1) {
          s.Random.Set(seed);
          break;
        }
      }
    }
    bombHits h = record(0, 1, 3);
    resolveBiologicalHit(g, 0, h);
    int androids = 0;
    for (int k = 0; k < c().PopCount; ++k)
      androids += c().Colonists[static_cast<std::size_t>(k)].RaceSlot() == 8;
    EXPECT_EQ(androids, android ? 1 : 0) << t.name;
    EXPECT_EQ(c().PopCount - androids, t.wantPop) << t.name;
    EXPECT_EQ(c().Marines, t.wantMarines) << t.name;
    EXPECT_EQ(c().Armor, t.wantArmor) << t.name;
    EXPECT_EQ(c().PopFraction[0], t.wantFraction) << t.name;
    EXPECT_EQ(s.Players[0].WarLosses2[3], t.wantLoss) << t.name;
    EXPECT_EQ(h.Hit, 1) << t.name;
  }
}

TEST_F(Bombing, DisasterHitsByTheirDraws) {
  // 7 buildings and 13 colonists: 20 targets of one hit each, so the hits
  // are the targets lost; (x + y + 2) x 20 div 10 with x, y below 3.
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    colony(0, 0, 0);
    s.Players[0].WarLosses.fill(0);
    for (int b : {1, 3, 4, 5, 6, 7, 10}) c().Buildings[static_cast<std::size_t>(b)] = 1;
    people(c(), 0, 13);
    s.Random.Set(seed);
    random::Source r = s.Random;
    const int x = static_cast<int>(r.Random(3)) - 1;
    const int y = static_cast<int>(r.Random(3)) - 1;
    allocateCometHit(g, 0);
    int buildings = 0;
    for (auto b : c().Buildings) buildings += b;
    const int hits = (7 - buildings) + (13 - c().PopCount);
    ASSERT_EQ(hits, (x + y + 2) * 20 / 10) << seed;
    ASSERT_GE(hits, 4);
    ASSERT_LE(hits, 12);
    EXPECT_EQ(s.Players[0].WarLosses[7], 13 - c().PopCount) << seed;
  }

  // An earthquake on nothing still gives one hit, which finds nothing:
  // its two draws only.
  SetUp();
  const std::uint32_t seed = s.Random.Get();
  EXPECT_EQ(allocateEarthquakeHit(g, 0), std::make_pair(0, 0));
  EXPECT_EQ(drawsFrom(seed), 2);

  // An industrial accident: one regular hit and (x + y + 2) x pop div 10
  // biological ones.
  SetUp();
  people(c(), 0, 10);
  allocateIndustrialAccidentHit(g, 0);
  EXPECT_LT(c().PopCount, 10);
}

TEST_F(Bombing, WarLosses) {
  addWarLosses2(s, 0, 3, 5);
  addWarLosses2(s, 0, -1, 2);
  addWarLosses2(s, 0, 9, 7);  // a monster's: the tables hold empires only
  EXPECT_EQ(s.Players[0].WarLosses2[3], 5);
  EXPECT_EQ(s.Players[0].WarLosses[7], 2);
  int sum = 0;
  for (auto v : s.Players[0].WarLosses2) sum += v;
  for (auto v : s.Players[0].WarLosses) sum += v;
  EXPECT_EQ(sum, 7);
}

}  // namespace
}  // namespace starmantle::game
