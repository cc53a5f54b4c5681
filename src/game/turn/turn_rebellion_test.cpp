#include "game/turn/turn_rebellion.h"

#include <gtest/gtest.h>

#include "game/turn/colony_fixture_test.h"

namespace starmantle::game {
namespace {

groundBonus bonusOf(std::initializer_list<std::pair<int, int>> bytes) {
  groundBonus b;
  for (auto [at, v] : bytes) b.b[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v);
  return b;
}

TEST(GroundForm, RoundTripLeavesTheShipsOut) {
  groundForce f;
  f.player = 3;
  f.strength = {41, -7, 300, 12};
  f.count = {2, 0, 5, 9, 0};
  f.hits = {3, 2, 1, 255};
  f.cls = 2, f.damage = 1, f.hurt = -1, f.lost = 1;
  f.colony = 249;
  f.ships = {17, 400, 2};
  f.enemy = 10;
  for (std::size_t i = 0; i < f.bonus.b.size(); ++i)
    f.bonus.b[i] = static_cast<std::uint8_t>(200 + i);

  const Bytes form = f.bytes();
  ASSERT_EQ(form.size(), 55u);
  EXPECT_EQ(form[0], 3);
  EXPECT_EQ(form[4], static_cast<std::uint8_t>(-7));
  EXPECT_EQ(form[5], 0xFF);
  EXPECT_EQ(form[21], 255);
  EXPECT_EQ(form[22], 2);
  EXPECT_EQ(form[24], 0xFF);
  EXPECT_EQ(form[26], 249);
  for (int i = 28; i < 32; ++i) EXPECT_EQ(form[static_cast<std::size_t>(i)], 0) << i;
  EXPECT_EQ(form[32], 3);  // the ship count only
  EXPECT_EQ(form[33], 0);
  EXPECT_EQ(form[34], 10);
  EXPECT_EQ(form[54], 218);

  groundForce back;
  back.ships = {1};
  ASSERT_TRUE(parseGroundForce(form, back));
  groundForce want = f;
  want.ships.clear();
  EXPECT_EQ(back, want);
  EXPECT_EQ(back.bytes()[32], 0);
}

TEST(GroundForm, OtherLengthsAreRefused) {
  const Bytes form = groundForce{}.bytes();
  for (std::size_t n : {0u, 1u, 54u, 56u, 110u}) {
    Bytes b(n, 0);
    std::copy_n(form.begin(), std::min(n, form.size()), b.begin());
    groundForce f;
    f.player = 5;
    const auto r = parseGroundForce(b, f);
    ASSERT_FALSE(r) << n;
    EXPECT_NE(r.error().text().find("55"), std::string::npos);
    EXPECT_EQ(f.player, 5) << "a refused form changes nothing";
  }
}

TEST(GroundForm, StrengthsAndHitsFromTheBonuses) {
  // base = 10 + 5 + 0 + 15 = 30; mod = 4 - 10 + 2 + 10 + 300 = 306.
  const groundBonus own = bonusOf({{0, 10},
                                   {1, 10},
                                   {2, 1},
                                   {3, 10},
                                   {4, 1},
                                   {6, 5},
                                   {10, 15},
                                   {11, 4},
                                   {12, 1},
                                   {13, -10},
                                   {14, 10},
                                   {15, 2},
                                   {16, 44},
                                   {17, 1}});
  const groundBonus enemy = bonusOf({{0, 10}, {6, 20}, {8, 3}, {10, 1}, {11, 90}});
  groundForce f;
  f.count = {0, 0, 4, 2, 0};
  computeGroundCombatInfo(f, own, &enemy);
  EXPECT_EQ(f.strength, (std::array<std::int16_t, 4>{30 + 306 + 10 + 10, 30 + 306 + 10,
                                                     30 + 306 - 10, 34 + 306 - 20}));
  EXPECT_EQ(f.hits, (std::array<std::uint8_t, 4>{4, 3, 2, 2}));
  EXPECT_EQ(f.cls, kMilitia);
  EXPECT_EQ(f.hurt, -1);
  EXPECT_EQ(f.lost, -1);

  groundForce none;
  computeGroundCombatInfo(none, groundBonus{}, nullptr);
  EXPECT_EQ(none.cls, kNoClass);
  EXPECT_EQ(none.strength[kRebels], -20);  // no enemy record: no equipment
}

class GroundRules : public ColonyTest {
 protected:
  void SetUp() override {
    ColonyTest::SetUp();
    g.settings.Data[212] = 3;
  }
  // A seed whose next two draws of 1..100 are equal (or differ, by want).
  static std::uint32_t seedWithRolls(bool equal, std::uint32_t from = 1) {
    for (std::uint32_t seed = from;; ++seed) {
      random::Source r;
      r.Set(seed);
      const auto a = r.Random(100), b = r.Random(100);
      if ((a == b) == equal) return seed;
    }
  }
};

TEST_F(GroundRules, BonusRecords) {
  Player& p = s.Players[1];
  p.Objective = 0;
  p.AppStatus[9] = p.AppStatus[24] = p.AppStatus[144] = 3;
  p.AppStatus[45] = 3;   // armour record 3
  p.AppStatus[128] = 3;  // ground table 1, record 3
  p.Picks[8] = -5;
  p.Picks[10] = 1;  // no malus: pick 11 is set too
  p.Picks[11] = 1;
  p.Picks[13] = 1;
  s.Players[0].Objective = 100;
  struct Case {
    int owner;
    bool defending;
    std::array<int, 16> want;
  };
  const Case cases[] = {
      {1, true, {10, 10, 1, 10, 1, 45, 10, 0, 0, 128, 15, -5, 1, 0, 10, 1}},
      {1, false, {10, 10, 1, 10, 1, 45, 10, 0, 0, 128, 15, -5, 1, 0, 0, 1}},
      // A non-player owner: the table's fixed records, twice the difficulty less 4.
      {10, true, {10, 10, 1, 10, 1, 160, 30, 50, 10, 145, 25, 0, 0, 0, 0, 2}},
      // Nothing known, a human: the records 0.
      {0, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 73}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.owner);
    groundBonus b;
    b.b.fill(99);
    computePlayerGroundCombatBonuses(g, k.owner, b, k.defending);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(b.b[static_cast<std::size_t>(i)],
                static_cast<std::uint8_t>(k.want[static_cast<std::size_t>(i)]))
          << i;
    EXPECT_EQ(b.b[16] + b.b[17] + b.b[18], 0);
  }
  p.Picks[11] = 0;  // now the malus counts
  groundBonus b;
  computePlayerGroundCombatBonuses(g, 1, b, false);
  EXPECT_EQ(b.s8(13), -10);
  EXPECT_EQ(b.b[12], 0);
}

TEST_F(GroundRules, ColonyLeaderBonus) {
  planet(0, 0);
  Colony& c = colony(0, 1, 0);
  c.Unknown004 = 0x1234;
  Leader& l = s.Leaders[5];
  l.Owner = 1, l.Type = 1, l.Location = 0, l.ETA = 0, l.Experience = 320;  // level 3
  struct Case {
    std::uint32_t skills;
    int eta, leader;
    int want;
  };
  const Case cases[] = {
      {8 | 4, 0, 5, 12},  // bit 3 first: (3 + 1) x 3
      {4, 0, 5, 8},       // bit 2: (3 + 1) x 2
      {1, 0, 5, 0},       // neither
      {8, 2, 5, 0},       // still on the way
      {8, 0, -1, 0},      // none
  };
  for (const Case& k : cases) {
    l.CommonSkills = k.skills, l.ETA = static_cast<std::int8_t>(k.eta);
    s.Stars[0].Officer[1] = static_cast<std::int8_t>(k.leader);
    groundBonus b;
    computeColonyOfficerBonus(g, 0, b);
    EXPECT_EQ(b.leaderBonus(), k.want) << k.skills << " " << k.eta;
    EXPECT_EQ(b.b[18], k.want > 0 ? 0x34 : 0);
  }
}

TEST_F(GroundRules, RoundHitsAndClassChanges) {
  const auto side = [](int strength, std::array<std::int16_t, 5> count,
                       std::array<std::uint8_t, 4> hits) {
    groundForce f;
    f.strength.fill(static_cast<std::int16_t>(strength));
    f.count = count, f.hits = hits;
    int k = 0;
    while (k < 4 && count[static_cast<std::size_t>(k)] <= 0) ++k;
    f.cls = static_cast<std::uint8_t>(k);
    f.hurt = 3, f.lost = 3;  // stale values the round clears
    return f;
  };
  // Equal strength and equal draws: both sides take a hit and both lose
  // their last unit.
  s.Random.Set(seedWithRolls(true));
  groundForce a = side(50, {1, 0, 0, 0, 0}, {1, 1, 1, 1});
  groundForce b = side(50, {0, 0, 0, 1, 0}, {1, 1, 1, 1});
  groundCombatRound(g, a, b);
  EXPECT_EQ(a.cls, kNoClass);
  EXPECT_EQ(b.cls, kNoClass);
  EXPECT_EQ(a.lost, kArmour);
  EXPECT_EQ(b.lost, kRebels);

  // Overwhelming strength: only the weaker side is hit. A unit with hit
  // points to spare is hurt; the last unit of a class passes the fight on
  // to the next class with units.
  s.Random.Set(5);
  a = side(1000, {1, 0, 0, 0, 0}, {1, 1, 1, 1});
  b = side(0, {0, 2, 0, 0, 0}, {1, 2, 1, 1});
  groundCombatRound(g, a, b);
  EXPECT_EQ(a.hurt, -1);
  EXPECT_EQ(a.lost, -1);
  EXPECT_EQ(b.hurt, kMarines);
  EXPECT_EQ(b.lost, -1);
  EXPECT_EQ(b.damage, 1);
  groundCombatRound(g, a, b);
  EXPECT_EQ(b.lost, kMarines);
  EXPECT_EQ(b.count[kMarines], 1);
  EXPECT_EQ(b.damage, 0);
  b.count[kRebels] = 4;
  groundCombatRound(g, a, b);
  groundCombatRound(g, a, b);
  EXPECT_EQ(b.cls, kRebels) << "the militia class without units is skipped";
  EXPECT_EQ(a.count[kArmour], 1);
}

class Rebellion : public GroundRules {
 protected:
  void SetUp() override {
    GroundRules::SetUp();
    planet(300, 0, 3, 4).Climate = 9;  // room for 20
    colony(0, 0, 300).Occupation = 3;
    for (int p = 0; p < 3; ++p) s.Players[static_cast<std::size_t>(p)].Objective = 0;
    // Equal strengths: the rebels' pick 8 (+10) makes up for the militia's
    // 10 over the rebel class.
    s.Players[1].Picks[8] = 10;
  }
  Colony& c() { return s.Colonies[0]; }
  // The draws of a rebellion of j conquered colonists: the rising empire,
  // the chance, the rebels, then the rolls of each round.
  struct Draws {
    int chance, rebels, rebelRoll, ownerRoll;
  };
  static Draws draws(std::uint32_t seed, int j) {
    random::Source r;
    r.Set(seed);
    r.Random(static_cast<std::uint32_t>(j));
    Draws d{};
    d.chance = static_cast<int>(r.Random(1000));
    d.rebels = static_cast<int>(r.Random(static_cast<std::uint32_t>(j)));
    d.rebelRoll = static_cast<int>(r.Random(100));
    d.ownerRoll = static_cast<int>(r.Random(100));
    return d;
  }
};

TEST_F(Rebellion, TakenThisTurnNeverRebels) {
  people(c(), 1, 40, 1, 40, 1);
  c().Occupation = 4;
  const State before = s;
  checkAllRebellions(g);
  EXPECT_EQ(s.Random.Get(), before.Random.Get());
  EXPECT_EQ(s.Colonies[0], before.Colonies[0]);
}

TEST_F(Rebellion, NoRebelsNoDraw) {
  people(c(), 0, 5);
  people(c(), 1, 3, 1, 0, 1);  // free colonists of another race
  people(c(), 8, 2, 1, 2);     // damaged marks on androids do not count
  people(c(), 2, 2, 1, 2);     // conquered, but their empire is gone
  s.Players[2].Eliminated = 1;
  const std::uint32_t seed = s.Random.Get();
  checkRebellion(g, 0);
  EXPECT_EQ(drawsFrom(seed), 0);
}

TEST_F(Rebellion, UnrestDoublesTheChance) {
  // One conquered colonist: a chance of 10, 20 under unrest. A seed whose
  // chance draw falls between the two rebels only under unrest.
  people(c(), 1, 1, 1, 1, 1);
  std::uint32_t seed = 1;
  while (draws(seed, 1).chance <= 10 || draws(seed, 1).chance > 20) ++seed;
  s.Random.Set(seed);
  checkRebellion(g, 0);
  EXPECT_EQ(drawsFrom(seed), 2);
  EXPECT_TRUE(msgs(0).empty());

  s.Random.Set(seed);
  c().Occupation = 0;
  checkRebellion(g, 0);
  EXPECT_GT(drawsFrom(seed), 3);
  ASSERT_EQ(msgs(0).size(), 1u);
  EXPECT_EQ(msgs(1), msgs(0)) << "the owner and the rising empire hear the same";
}

TEST_F(Rebellion, TheRebelsMustSurviveTheLastRound) {
  // One rebel against one militia unit (five free colonists) of equal
  // strength: the rebels win on a higher roll only; equal rolls cost both
  // sides their last unit, and the colony stays.
  people(c(), 0, 5);
  people(c(), 1, 1, 1, 1, 0);
  c().Occupation = 0;
  const State start = s;
  int wins = 0, ties = 0, losses = 0;
  for (std::uint32_t seed = 1; ties == 0 || wins == 0 || losses == 0; ++seed) {
    ASSERT_LT(seed, 200000u);
    const Draws d = draws(seed, 1);
    if (d.chance > 20) continue;
    s = start;
    s.Random.Set(seed);
    checkRebellion(g, 0);
    SCOPED_TRACE(seed);
    ASSERT_EQ(msgs(0).size(), 1u);
    const MsgRecord m = msgs(0)[0];
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[2], 300 & 0xFF);
    EXPECT_EQ(m[17], 300 >> 8);
    EXPECT_EQ(m[3], 9);
    EXPECT_EQ(m[4], 1);
    EXPECT_EQ(m[5], 1);
    EXPECT_EQ(msgs(1), msgs(0));
    if (d.rebelRoll > d.ownerRoll) {
      ++wins;
      EXPECT_EQ(m[6], 0);
      EXPECT_EQ(c().Owner, 1);
      EXPECT_EQ(c().LastBuilt, -41);
      EXPECT_EQ(c().Occupation, 4);
      EXPECT_EQ(c().Marines, 1);
      EXPECT_EQ(s.Players[0].WarLosses2[1], 10 + 6);
    } else {
      (d.rebelRoll == d.ownerRoll ? ties : losses) += 1;
      EXPECT_EQ(m[6], 1);
      EXPECT_EQ(c().Owner, 0);
    }
  }
}

TEST_F(Rebellion, AColonyWithoutDefendersFallsAtOnce) {
  people(c(), 1, 4, 1, 4, 0);  // fewer than five free colonists: no militia
  c().Occupation = 0;
  std::uint32_t seed = 1;
  while (draws(seed, 4).chance > 80) ++seed;
  s.Random.Set(seed);
  checkRebellion(g, 0);
  EXPECT_EQ(c().Owner, 1);
  EXPECT_EQ(drawsFrom(seed), 3 + 4) << "no round, then the population limits' shuffle";
  const int rebels = draws(seed, 4).rebels;
  EXPECT_EQ(c().Marines, std::min(rebels, 4));
  EXPECT_EQ(msgs(0)[0][6], 0);
}

}  // namespace
}  // namespace starmantle::game
