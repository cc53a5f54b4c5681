#include <gtest/gtest.h>

#include <tuple>

#include "game/ai/fleets_fixture_test.h"
#include "game/galaxy/moveorders.h"
#include "testkit/game/busy_galaxy.h"

namespace starmantle::game {
namespace {

// Empire 0's four warships at star 0 against empire 1's undefended colony
// 1 on planet 5 at star 1, at war.
class AttackTest : public FleetTest {
 protected:
  void SetUp() override {
    FleetTest::SetUp();
    for (int i = 0; i < 4; ++i) warship(i, 0, 0, 10, 4);
    atWar(0, 1);
    s.Colonies[1].PopCount = 3;
  }
  // All four ground defences: beyond what the four warships can bomb, so
  // that their attack on the colony is a raid.
  static void fortify(Colony& c) {
    for (int b : {26, 27, 42, 47}) c.Buildings[static_cast<std::size_t>(b)] = 1;
  }
  // Empire 2, at war too, with colony 2 on planet 15 at star 3; both
  // colonies fortified.
  void twoFortifiedOwners() {
    s.NumPlayers = 3;
    atWar(0, 2);
    colonyAt(2, 2, 3, 0);
    s.Colonies[2].PopCount = 3;
    fortify(s.Colonies[1]);
    fortify(s.Colonies[2]);
  }
  void analyseWithWorth() {
    analyse();
    ai().basePlanetValues[1][5] = 100;
    ai().basePlanetValues[0][5] = 0;
  }
};

TEST_F(AttackTest, AnOverwhelmingConquestIsChosenOnlyInItsOwnPass) {
  analyseWithWorth();
  aiMoveState m = move(0);
  std::uint32_t seed = s.Random.Get();
  launchAttacks(g, m, 1, 2);
  launchAttacks(g, m, 2, 2);
  EXPECT_EQ(dest(0), 0);
  EXPECT_EQ(drawsSince(seed), 0);
  launchAttacks(g, m, 6, 2);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dest(i), 1) << i;
    EXPECT_EQ(s.Ships[static_cast<std::size_t>(i)].AIMission, 6) << i;
  }
  EXPECT_EQ(drawsSince(seed), 1) << "one draw for the star";
  EXPECT_EQ(ai().u16(firstShipAtPos(0, 0)), 0xFFFF) << "later passes leave the star alone";
}

// The passes of one empire's moves keep the fleets' move checks and
// weighings: a later pass from a star answers as a first search would,
// and leaves the range test's trace in the state, also where the fleet at
// the star has changed since. Here the colony, two parsecs away, lies
// within the one parsec of fuel only of ships with the extra range; the
// first ship of the fleet lacks it unless given it.
TEST_F(AttackTest, KeptSearchesAnswerAsAFirstSearch) {
  const struct {
    const char* name;
    bool firstHasRange, firstLeaves;
    int kind;
    int dest;  // of the fleet's last ship
  } cases[] = {
      {"a raid pass sends nobody", true, false, 2, 0},
      {"the conquest pass sends the fleet", true, false, 6, 1},
      {"out of range for the first ship", false, false, 6, 0},
      {"the first ship has left: the rest goes", false, true, 6, 1},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 4; ++i) {
      s.Ships[static_cast<std::size_t>(i)] = Ship{};
      warship(i, 0, 0, 10, 4);
    }
    s.Players[0].FuelRange = 4;
    analyseWithWorth();
    s.Players[0].FuelRange = 1;
    const std::uint32_t first = ai().u16(firstShipAtPos(0, 0));
    const int lead = ai().u16(aiArena::at(allShips) + static_cast<std::int64_t>(first) * 2);
    const int last = ai().u16(aiArena::at(allShips) + static_cast<std::int64_t>(first + 3) * 2);
    for (int i = 0; i < 4; ++i) {
      if (i != lead || c.firstHasRange)
        s.Ships[static_cast<std::size_t>(i)].Design.Specials[1] |= 8;
    }
    aiMoveState m = move(0);
    launchAttacks(g, m, 1, 2);  // weighs the conquest, sends nobody
    ASSERT_EQ(dest(last), 0) << c.name;
    const auto pass = [&](aiMoveState& moves) {
      for (int i = 0; i < 4; ++i) {
        Ship& sh = s.Ships[static_cast<std::size_t>(i)];
        sh.Location = static_cast<std::int16_t>(i == lead && c.firstLeaves ? 2 : 0);
        sh.Status = 0, sh.AIMission = 0;
      }
      ai().setU16(firstShipAtPos(0, 0), first + (c.firstLeaves ? 1 : 0));
      s.rangeResidue = RangeResidue{7, 7, 7, 7};
      s.Random.Set(5);
      launchAttacks(g, moves, c.kind, 2);
      const RangeResidue& r = s.rangeResidue;
      return std::tuple{dest(last), r.player, r.rng, r.aux1Ret, r.aux1ECX, s.Random.Get()};
    };
    aiMoveState fresh = move(0);
    const auto expected = pass(fresh);
    EXPECT_EQ(std::get<0>(expected), c.dest) << c.name;
    EXPECT_EQ(pass(m), expected) << c.name;
    // The trace is the one the plain move check leaves.
    s.rangeResidue = RangeResidue{7, 7, 7, 7};
    shipList fleet;
    for (std::uint32_t k = first + (c.firstLeaves ? 1 : 0); k < first + 4; ++k)
      fleet.push_back(static_cast<std::int16_t>(
          ai().u16(aiArena::at(allShips) + static_cast<std::int64_t>(k) * 2)));
    fleet.push_back(-1);
    shipsTryToMoveTo(g, fleet, 1);
    const RangeResidue& r = s.rangeResidue;
    EXPECT_EQ(std::tuple(r.player, r.rng, r.aux1Ret, r.aux1ECX),
              std::tuple(std::get<1>(expected), std::get<2>(expected), std::get<3>(expected),
                         std::get<4>(expected)))
        << c.name;
  }
}

// The targets read from the colonies listed once are those of the plain
// search, for every empire, whoever is at war with whom.
TEST(AttackTargets, FromTheListedColoniesAsFromTheColonies) {
  const auto game = testkit::busyGalaxy(1);
  ASSERT_TRUE(game->ok()) << game->error();
  Game& g = game->game();
  computeAIData(g);
  State& s = *g.state;
  int found = 0;
  for (int round = 0; round < 3; ++round) {
    for (int a = 0; a < nPlayers(s); ++a) {
      for (int o = 0; o < nPlayers(s); ++o) {
        Player& pa = s.Players[static_cast<std::size_t>(a)];
        pa.TreatyStatus[static_cast<std::size_t>(o)] = (a + o + round) % 3 == 0 ? 2 : 4;
        pa.TradeTreaty[static_cast<std::size_t>(o)] = 0;
        pa.ResearchTreaty[static_cast<std::size_t>(o)] = 0;
        pa.Diplo80E[static_cast<std::size_t>(o)] = 0;
      }
    }
    const colonyListing listed(s);
    for (int a = 0; a < nPlayers(s); ++a) {
      const std::vector<std::int16_t> plain = attackTargetsOf(g, a);
      EXPECT_EQ(attackTargetsOf(g, a, listed), plain) << "round " << round << " empire " << a;
      found += static_cast<int>(plain.size());
    }
  }
  EXPECT_GT(found, 0);
}

// A pass over other targets weighs them: the conquest of colony 2 at star
// 3 after a pass that weighed only colony 1.
TEST_F(AttackTest, APassOverOtherTargetsWeighsThem) {
  colonyAt(2, 1, 3, 0);
  s.Colonies[2].PopCount = 3;
  analyseWithWorth();
  ai().basePlanetValues[1][15] = 100;
  const std::vector<std::int16_t> one = {1}, two = {2};
  aiMoveState m = move(0);
  launchAttacks(g, m, 1, 2, one);
  ASSERT_EQ(dest(0), 0);
  launchAttacks(g, m, 6, 2, two);
  EXPECT_EQ(dest(0), 3);
}

// The war the sneak attack declares opens the colony to the attack passes
// of the same turn.
TEST_F(AttackTest, TheSneakAttacksWarCountsForTheTurnsAttacks) {
  s.Players[0].TreatyStatus[1] = s.Players[1].TreatyStatus[0] = 0;
  analyseWithWorth();
  Player& p = s.Players[0];
  p.AIWarTarget = 5;  // colony 1's planet at star 1
  p.Diplo7C9[1] = 1;
  p.StagingStar = 3;  // no ships there: the war alone
  ai().setU32(strengthByTurnAt(arrivingStrengths, 1, 0, 1, 1), 5);
  moveAIFor(g, 0);
  ASSERT_EQ(s.Players[1].TreatyStatus[0], 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dest(i), 1) << i;
}

TEST_F(AttackTest, NoAttackWithoutWarOrOnOwnPeople) {
  const struct {
    const char* name;
    int treaty, pop, personality;
    bool attacks;
  } cases[] = {
      {"at war", 4, 3, 0, true},
      {"at peace", 3, 3, 0, false},
      {"a small colony of own people", 4, 1, 0, false},
      {"personality 1 spares no one", 4, 1, 1, true},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 4; ++i) {
      s.Ships[static_cast<std::size_t>(i)] = Ship{};
      warship(i, 0, 0, 10, 4);
    }
    s.Players[0].TreatyStatus[1] = s.Players[1].TreatyStatus[0] =
        static_cast<std::uint8_t>(c.treaty);
    s.Players[0].Personality = static_cast<std::uint8_t>(c.personality);
    s.Colonies[1].PopCount = static_cast<std::uint8_t>(c.pop);
    s.Colonies[1].Colonists[0].SetRaceSlot(0);
    analyseWithWorth();
    aiMoveState m = move(0);
    launchAttacks(g, m, 6, 2);
    EXPECT_EQ(dest(0), c.attacks ? 1 : 0) << c.name;
  }
}

// The passes of one empire share their weighings across thresholds only
// while no target holds a small colony of its own people: the pass at
// threshold 0 attacks the colony that the pass at threshold 2 spared.
TEST_F(AttackTest, APassWithALowerThresholdWeighsTheSparedColony) {
  s.Colonies[1].PopCount = 1;
  s.Colonies[1].Colonists[0].SetRaceSlot(0);
  analyseWithWorth();
  aiMoveState m = move(0);
  launchAttacks(g, m, 6, 2);
  ASSERT_EQ(dest(0), 0);
  launchAttacks(g, m, 6, 0);
  EXPECT_EQ(dest(0), 1);
}

// A raid on the fortified colony is worth u x 3 / 2 against no ships (u = 66
// at war), a sixth more
// when the fleet arrives within a turn, nothing while another empire also
// blockades the owner there.
TEST_F(AttackTest, RaidWorth) {
  const struct {
    const char* name;
    int turns;
    std::uint8_t blockadedBy;
    std::uint32_t worth;
  } cases[] = {
      {"two turns", 2, 0, 99},
      {"three turns", 3, 0, 99},
      {"one turn: a sixth more", 1, 0, 99 + 16},
      {"no turn", 0, 0, 99 + 16},
      {"the attacker alone blockades", 2, 1 << 0, 99},
      {"another empire blockades too", 2, 1 << 0 | 1 << 2, 0},
  };
  fortify(s.Colonies[1]);
  analyseWithWorth();
  const shipList ships = {0, 1, 2, 3, -1};
  for (const auto& c : cases) {
    Star& st = s.Stars[1];
    st.Blockaded = c.blockadedBy != 0 ? 1 << 1 : 0;
    st.BlockadedBy[1] = c.blockadedBy;
    aiMoveState m = move(0);
    std::uint8_t kind = 0, done = 0;
    EXPECT_EQ(computeAttackWorthiness(g, m, 1, ships, c.turns, kind, done, nullptr, 2), c.worth)
        << c.name;
    EXPECT_EQ(kind, 2) << c.name;
    EXPECT_EQ(done, 0) << c.name;
  }
}

// One empire's moves weigh colony after colony: each by its own defences,
// as if it were weighed alone.
TEST_F(AttackTest, EachColonyIsWeighedByItsOwnDefences) {
  star(3, 0, 60);
  colonyAt(2, 1, 3, 0);
  s.Colonies[2].PopCount = 3;
  fortify(s.Colonies[1]);
  s.Colonies[1].Buildings[40] = 1;  // an orbital base
  analyse();
  ai().basePlanetValues[1][5] = ai().basePlanetValues[1][15] = 100;
  ai().basePlanetValues[0][5] = ai().basePlanetValues[0][15] = 0;
  const shipList ships = {0, 1, 2, 3, -1};
  const auto worth = [&](aiMoveState& m, int colony) {
    std::uint8_t kind = 0, done = 0;
    return computeAttackWorthiness(g, m, colony, ships, 2, kind, done, nullptr, 2);
  };
  aiMoveState first = move(0), second = move(0), both = move(0);
  const std::uint32_t fortified = worth(first, 1), bare = worth(second, 2);
  ASSERT_NE(fortified, bare);
  EXPECT_EQ(worth(both, 1), fortified);
  EXPECT_EQ(worth(both, 2), bare);
  EXPECT_EQ(worth(both, 1), fortified) << "asked again";
}

// Each owner's kinds of ground defence are weighed once for an empire's
// moves, with that owner's weapons: a fortified colony of an owner who
// knows every weapon, weighed after another owner's or before it, is
// weighed as if alone. The fleet bombards twice as hard as the stronger
// garrison, so that both attacks are conquests weighed by the garrison.
TEST_F(AttackTest, GroundDefencesAreWeighedWithTheirOwnersWeapons) {
  twoFortifiedOwners();
  s.Players[2].AppStatus.fill(3);
  analyse();
  const std::uint32_t w1 = colonyGroundStrengthVsPlayer(g, 1, 0);
  const std::uint32_t w2 = colonyGroundStrengthVsPlayer(g, 2, 0);
  ASSERT_NE(w1, w2);
  ai().basePlanetValues[1][5] = ai().basePlanetValues[2][15] = 100;
  ai().basePlanetValues[0][5] = ai().basePlanetValues[0][15] = 0;
  for (int i = 0; i < 4; ++i) {
    for (int o : {1, 2}) ai().setU16(aiArena::at(shipStrengths) + i * 16 + o * 2, 100);
    ai().setU16(aiArena::at(shipPlanetStrengths) + i * 8, (2 * std::max(w1, w2) + 3) / 4);
  }
  for (int turn = 0; turn < 10; ++turn) {
    ai().setU32(strengthByTurnAt(possibleStrengths, 1, 1, 0, turn), 0);
    ai().setU32(strengthByTurnAt(possibleStrengths, 3, 2, 0, turn), 0);
  }
  const shipList ships = {0, 1, 2, 3, -1};
  const auto worth = [&](aiMoveState& m, int colony) {
    std::uint8_t kind = 0, done = 0;
    const std::uint32_t w = computeAttackWorthiness(g, m, colony, ships, 2, kind, done, nullptr, 2);
    EXPECT_TRUE(kind == 1 || kind == 6) << "colony " << colony << ": a raid";
    return w;
  };
  aiMoveState alone1 = move(0), alone2 = move(0), first1 = move(0), first2 = move(0);
  const std::uint32_t want1 = worth(alone1, 1), want2 = worth(alone2, 2);
  ASSERT_GT(want1, 0u);
  ASSERT_GT(want2, 0u);
  EXPECT_EQ(worth(first1, 1), want1);
  EXPECT_EQ(worth(first1, 2), want2);
  EXPECT_EQ(worth(first2, 2), want2);
  EXPECT_EQ(worth(first2, 1), want1);
}

// The search from a star weighs colony after colony of different owners
// with the one fleet: each with the fleet's strength against that colony's
// owner. The fleet outmatches empire 1's defenders at star 1 but not empire
// 2's at star 3, which the search weighs first.
TEST_F(AttackTest, EachColonyIsWeighedWithTheFleetsStrengthAgainstItsOwner) {
  twoFortifiedOwners();
  const auto warships = [&] {
    for (int i = 0; i < 4; ++i) {
      s.Ships[static_cast<std::size_t>(i)] = Ship{};
      warship(i, 0, 0, 10, 4);
    }
  };
  analyse();
  ai().basePlanetValues[1][5] = ai().basePlanetValues[2][15] = 100;
  ai().basePlanetValues[0][5] = ai().basePlanetValues[0][15] = 0;
  for (int i = 0; i < 4; ++i) {
    ai().setU16(aiArena::at(shipStrengths) + i * 16 + 1 * 2, 100);
    ai().setU16(aiArena::at(shipStrengths) + i * 16 + 2 * 2, 30);
  }
  for (int turn = 0; turn < 10; ++turn) {
    ai().setU32(strengthByTurnAt(possibleStrengths, 1, 1, 0, turn), 100);
    ai().setU32(strengthByTurnAt(possibleStrengths, 3, 2, 0, turn), 100);
  }
  const shipList ships = {0, 1, 2, 3, -1};
  const auto worth = [&](int colony) {
    aiMoveState m = move(0);
    std::uint8_t kind = 0, done = 0;
    return computeAttackWorthiness(g, m, colony, ships, 2, kind, done, nullptr, 2);
  };
  ASSERT_GT(worth(1), 0u);
  ASSERT_EQ(worth(2), 0u);
  const std::uint32_t first = ai().u16(firstShipAtPos(0, 0));
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    warships();
    ai().setU16(firstShipAtPos(0, 0), first);
    s.Random.Set(seed);
    aiMoveState m = move(0);
    launchAttacks(g, m, 2, 2);
    EXPECT_EQ(dest(0), 1) << "seed " << seed;
  }
}

// Two raid targets of empire 1, star 1 worth 150 and star 3 the smaller
// raid: over many seeds the smaller is drawn only when it is worth at least
// two thirds of the best.
TEST_F(AttackTest, OnlyTargetsWorthTwoThirdsOfTheBestAreDrawn) {
  star(3, 0, 60);
  fortify(colonyAt(2, 1, 3, 0));
  s.Colonies[2].PopCount = 3;
  fortify(s.Colonies[1]);
  const struct {
    int value;  // star 3's planet value to its owner
    bool drawn;
  } cases[] = {{96, false}, {102, true}, {150, true}};
  for (const auto& c : cases) {
    const auto warships = [&] {
      for (int i = 0; i < 4; ++i) {
        s.Ships[static_cast<std::size_t>(i)] = Ship{};
        warship(i, 0, 0, 10, 4);
      }
    };
    warships();
    analyse();
    ai().basePlanetValues[1][5] = 150;
    ai().basePlanetValues[1][15] = c.value;
    ai().basePlanetValues[0][5] = ai().basePlanetValues[0][15] = 0;
    const std::uint32_t first = ai().u16(firstShipAtPos(0, 0));
    int toStar3 = 0;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
      warships();
      ai().setU16(firstShipAtPos(0, 0), first);
      s.Random.Set(seed);
      aiMoveState m = move(0);
      launchAttacks(g, m, 2, 2);
      ASSERT_NE(dest(0), 0) << c.value << " seed " << seed;
      EXPECT_EQ(s.Ships[0].AIMission, 2);
      toStar3 += dest(0) == 3 ? 1 : 0;
    }
    EXPECT_EQ(toStar3 > 0, c.drawn) << c.value << ": drawn " << toStar3 << " times";
  }
}

TEST_F(AttackTest, OpportunitiesOnlyAboveDifficulty1) {
  for (const int difficulty : {1, 2}) {
    g.settings.Data[212] = static_cast<std::uint8_t>(difficulty);
    analyseWithWorth();
    s.Players[0].StagingStar = 0;
    int planet = 7, worth = 0, ratio = 0;
    const std::uint32_t seed = s.Random.Get();
    findOpportunityAttack(g, 0, 1, 150, planet, worth, ratio);
    EXPECT_EQ(planet, difficulty == 1 ? -1 : 5);
    if (difficulty == 1) EXPECT_EQ(playerThreatensPlayer(g, 0, 1).planet, -1);
    EXPECT_EQ(drawsSince(seed), 0);
    if (difficulty == 2) {
      EXPECT_EQ(worth, 66) << "at war: (4 x 100 + 2 x 0) / 6";
      EXPECT_GT(ratio, 150);
    }
    EXPECT_EQ(dest(0), 0) << "nothing moves";
  }
}

TEST_F(AttackTest, GroundStrengthUnderStrategicCombat) {
  g.settings.Data[216] = 1;
  Colony& c = s.Colonies[1];
  EXPECT_EQ(colonyGroundStrengthVsPlayer(g, 1, 0), 0);
  for (int b : {26, 27, 42, 47}) c.Buildings[static_cast<std::size_t>(b)] = 1;
  EXPECT_EQ(colonyGroundStrengthVsPlayer(g, 1, 0), 90 + 120 + 200 + 120);
  EXPECT_EQ(colonySpaceStrengthVsPlayer(g, 1, 0), 0) << "no orbital base";
}

TEST_F(AttackTest, ConquestWorthWeighsTheTreaty) {
  analyse();
  ai().basePlanetValues[1][5] = 60;
  ai().basePlanetValues[0][5] = 30;
  EXPECT_EQ(enemyColonyWorthToPlayer(g, 1, 0), (4 * 60 + 2 * 30) / 6) << "at war (4)";
  s.Players[0].TreatyStatus[1] = 6;
  EXPECT_EQ(enemyColonyWorthToPlayer(g, 1, 0), 60);
  s.Players[0].TreatyStatus[1] = 0;
  s.Players[0].Picks[25] = 1;
  EXPECT_EQ(enemyColonyWorthToPlayer(g, 1, 0), (4 * 60 + 2 * 30) / 6) << "pick 25";
}

}  // namespace
}  // namespace starmantle::game
