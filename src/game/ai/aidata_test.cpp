#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "game/ai/ai_fixture_test.h"
#include "game/ai/fleets.h"
#include "game/ai/needs.h"
#include "game/ai/services.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/turn.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {
namespace {

TEST(Arena, BlockLayoutAndBounds) {
  aiArena a = newArena();
  ASSERT_EQ(a.mem.size(), 755964u);
  EXPECT_EQ(aiArena::at(playerInfo), 531956u);
  EXPECT_EQ(aiArena::at(playerInfo) - aiArena::at(colonyInfo), 1752u + 12u);
  EXPECT_EQ(a.u32(aiArena::at(playerInfo) - 8), 464u) << "the header holds the size at bytes 4..7";
  EXPECT_EQ(a.u32(aiArena::at(techInfo) - 12), 0u);

  const std::int64_t last = 755964 - 2;
  a.setU32(last, 0xA1B2C3D4);
  EXPECT_EQ(a.u32(last), 0xC3D4u) << "only the two bytes inside the block";
  EXPECT_EQ(a.u8(755964), 0);
  a.setU8(-1, 7);
  EXPECT_EQ(a.u32(-2), 0u);
}

TEST_F(AnalysisTest, TravelTimes) {
  EXPECT_EQ(playerNTurnsFromStarToStar(g, 0, 1, 1), 0);
  EXPECT_EQ(playerNTurnsFromStarToStar(g, 0, 0, 1), 2);
  s.Stars[0].Stargate = s.Stars[1].Stargate = 1;
  EXPECT_EQ(playerNTurnsFromStarToStar(g, 0, 0, 1), 1) << "a stargate at both ends";
  s.Players[0].FTLSpeed = 0;
  EXPECT_EQ(playerNTurnsFromStarToStar(g, 0, 0, 2), 255) << "no faster-than-light speed";

  computeAIData(g);
  int first = 0;
  EXPECT_EQ(playerNTurnsFromStarToStarWithIntermediate(g, 0, 0, 2, &first, true), 255);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(playerNTurnsFromStarToStarWithIntermediate(g, 1, 1, 1, &first, false), 0);
  EXPECT_EQ(first, 1);
  const auto e = aiArena::at(viaTurns) + 1 * 2304 + 1 * 32 + 1 * 4;
  EXPECT_EQ(ai().u32(e), 0x01000100u) << "0, the star, 0, the star";
}

TEST_F(AnalysisTest, ArrivalsAreCumulativeAndStrengthsSummed) {
  Ship& sh = warship(0, 1, 1, 10, 2);
  sh.Status = 1;
  sh.Location = 500 + 0;
  sh.ETA = 3;
  hits(0, 100);
  warship(1, 8, 2, 10, 2);  // a monster
  hits(1, 100);
  computeAIData(g);
  for (int t = 0; t < 10; ++t) {
    const auto at = aiArena::at(arrivingStrengths) + 0 * 2560 + 1 * 320 + 0 * 40 + t * 4;
    EXPECT_EQ(ai().u32(at), t >= 3 ? 200u : 0u) << t;
    EXPECT_EQ(ai().u8(aiArena::at(arrivingFlags) + 0 * 80 + 1 * 10 + t), t >= 3 ? 1 : 0) << t;
  }
  EXPECT_EQ(s.Players[1].FleetStrength[0], 200);
  EXPECT_EQ(ai().u32(aiArena::at(playerInfo) + 1 * 58 + 26), 200u);
  EXPECT_EQ(ai().u16(aiArena::at(shipStrengths) + 1 * 16), 200) << "a monster has strengths";
  for (const auto& p : s.Players) EXPECT_EQ(p.FleetStrength[1], 0) << "but adds to no fleet";
}

// Every ship of an empire marks its arrival, and is seen where it carries no
// working stealth device, whatever its kind and however many empires it
// meets.
TEST_F(AnalysisTest, ArrivalsAndSightings) {
  s.NumPlayers = 3;
  at(0, 1, 0).Design.Type = 1;               // a transport of empire 1 at star 0
  warship(1, 0, 1, 10, 2).Design.Specials[0] = 0x40;  // empire 0's cloaked warship
  at(2, 2, 2).Design.Type = 1;
  s.Players[2].Picks[28] = 1;                // empire 2's ships are never marked seen
  computeAIData(g);
  const auto seen = [&](int star, int owner) {
    return ai().u8(aiArena::at(visibleShips) + star * 8 + owner);
  };
  const auto arrives = [&](int star, int owner) {
    return ai().u8(aiArena::at(arrivingFlags) + star * 80 + owner * 10);
  };
  EXPECT_EQ(seen(0, 1), 1);
  EXPECT_EQ(arrives(0, 1), 1);
  EXPECT_EQ(seen(1, 0), 0) << "cloaked";
  EXPECT_EQ(arrives(1, 0), 1);
  EXPECT_EQ(seen(2, 2), 0);
  EXPECT_EQ(arrives(2, 2), 1);
  s.Ships[1].DamagedSpecials[0] = 0x40;
  computeAIData(g);
  EXPECT_EQ(seen(1, 0), 1) << "the device is damaged";
}

TEST_F(AnalysisTest, DominantPlayer) {
  struct Case {
    int own, foreign, androids, want;
  };
  for (const Case c : {Case{3, 2, 0, 0}, Case{2, 3, 0, 1}, Case{0, 0, 4, 0}}) {
    Colony& col = s.Colonies[0];
    col.PopCount = static_cast<std::uint8_t>(c.own + c.foreign + c.androids);
    int k = 0;
    for (int i = 0; i < c.own; ++i) col.Colonists[static_cast<std::size_t>(k++)].SetRaceSlot(0);
    for (int i = 0; i < c.foreign; ++i) col.Colonists[static_cast<std::size_t>(k++)].SetRaceSlot(1);
    for (int i = 0; i < c.androids; ++i)
      col.Colonists[static_cast<std::size_t>(k++)].SetRaceSlot(8);
    EXPECT_EQ(colonyDominantPlayer(s, 0), c.want) << c.own << " " << c.foreign;
  }
}

// Empires are neighbours where they are in contact, or where both reach a
// star with planets.
TEST_F(AnalysisTest, Neighbours) {
  s.NumPlayers = 3;
  for (auto& p : s.Players) p.Contact.fill(0);
  const auto planets = [&](int star, int n) { ai().setU8(aiArena::at(starInfo) + star * 49, n); };
  const auto reach = [&](int star, int mask) {
    ai().setU8(aiArena::at(extendedRangeMask) + star, mask);
  };
  planets(0, 2), reach(0, 0b011);  // 0 and 1 meet here
  planets(1, 0), reach(1, 0b101);  // 0 and 2 meet at a star without planets
  planets(2, 1), reach(2, 0b100);  // 2 alone
  s.Players[2].Contact[1] = 1;  // 2 knows 1, not the other way round
  aiPlayerInfo(g);
  const auto neighbour = [&](int i, int k) {
    return ai().u8(aiArena::at(playerInfo) + i * 58 + 14 + k);
  };
  const auto count = [&](int i, int at) { return ai().u16(aiArena::at(playerInfo) + i * 58 + at); };
  EXPECT_EQ(neighbour(0, 1), 1);
  EXPECT_EQ(neighbour(1, 0), 1);
  EXPECT_EQ(neighbour(0, 2), 0);
  EXPECT_EQ(neighbour(2, 0), 0);
  EXPECT_EQ(neighbour(1, 2), 0);
  EXPECT_EQ(neighbour(2, 1), 1);
  EXPECT_EQ(count(0, 12), 1);
  EXPECT_EQ(count(2, 10), 1) << "in contact";
  EXPECT_EQ(count(1, 10), 0);
}

TEST_F(AnalysisTest, StagePoints) {
  // No threat at all: the fall-back still names a colony star.
  computeAIData(g);
  EXPECT_EQ(s.Players[0].StagingStar, 0);
  EXPECT_EQ(s.Stars[0].AIStagePoint & 1, 1);

  // Equal weights: the higher star wins; a star less than 2 turns away
  // loses its weight.
  star(3, 90, 0);
  for (int k : {0, 1, 2, 3}) ai().setU32(aiArena::at(stageWeights) + k * 32, 0);
  ai().setU32(aiArena::at(stageWeights) + 2 * 32, 50);
  ai().setU32(aiArena::at(stageWeights) + 3 * 32, 50);
  ai().setU32(aiArena::at(stageWeights) + 1 * 32, 10);
  ai().setU8(aiArena::at(starTurns) + 3 * 576 + 1 * 8, 1);
  computeDefensiveStagePoints(g, 0);
  EXPECT_EQ(s.Players[0].StagingStar, 3);
  EXPECT_EQ(s.Stars[3].AIStagePoint & 1, 1);
  EXPECT_EQ(s.Stars[2].AIStagePoint & 1, 1) << "a later pass";
  EXPECT_EQ(s.Stars[1].AIStagePoint & 1, 0) << "one turn from star 3";
  EXPECT_EQ(ai().u32(aiArena::at(stageWeights) + 1 * 32), 0u);
}

TEST_F(AnalysisTest, Surrenders) {
  auto& to = s.Stars[1].SurrenderTo;
  surrenderStar(s, 1, 2, 3);  // q surrenders to r ...
  surrenderStar(s, 1, 1, 2);  // ... then p surrenders to q
  EXPECT_EQ(to[1], 3) << "the chain collapses to its end";
  EXPECT_EQ(to[2], 3);

  to.fill(-1);
  s.Players[1].HomePlanet = 5;  // star 1's first planet
  EXPECT_FALSE(maySurrenderStar(s, 1, 1, 0)) << "the home star";
  s.Players[1].HomePlanet = -1;
  EXPECT_FALSE(maySurrenderStar(s, 1, 1, 0)) << "the last colony star";
  colonyAt(2, 1, 2, 0);
  EXPECT_TRUE(maySurrenderStar(s, 1, 1, 0));

  // Pending (8 + receiver) is carried out by the analysis; a giver that is
  // eliminated only has it cleared.
  to[1] = 8 + 0;
  computeAIData(g);
  EXPECT_EQ(to[1], 0);
  s.Stars[2].SurrenderTo[1] = 8 + 0;
  s.Players[1].Eliminated = 1;
  s.Stars[2].SpecialPopup = 5;
  computeAIData(g);
  EXPECT_EQ(s.Stars[2].SurrenderTo[1], -1);
  EXPECT_EQ(s.Stars[2].SpecialPopup, 0);
}

TEST_F(AnalysisTest, TechLagDraws) {
  computeAIData(g);
  random::Source r = s.Random;
  computeAITechInfo(g);
  for (int k = 0; k < 10; ++k) r.Random(2);  // five equal pairs each way
  EXPECT_EQ(s.Random.Get(), r.Get());
  EXPECT_EQ(ai().u8(aiArena::at(techInfo) + 10), 0) << "no contacts counted";

  s.Players[0].Objective = 1;
  s.Players[0].Contact[1] = 1;
  s.Players[1].AppStatus[31] = 3;  // shield class 2
  computeAITechInfo(g);
  const auto T = aiArena::at(techInfo);
  EXPECT_EQ(ai().u8(T + 1), 3 * 2 + 2) << "3 x the gap with a contact, plus the objective twice";
  EXPECT_EQ(ai().u8(T + 10), 1);
  EXPECT_EQ(ai().u8(T + 19), 1);
  EXPECT_EQ(ai().u8(T + 21 + 0), 2);
}

// Byte 20 of the standing: no colonisable planet in reach is left once the
// empire's colony ships on their way, and its colonies building colony
// ships, have taken one each at their star. A colony building one for a
// star with none left stops building it; a human's colonies take none.
TEST_F(AnalysisTest, NoPlanetLeftToColonise) {
  const struct {
    const char* name;
    int freeAt0, freeAt1, shipsTo1;
    bool building, human;
    int none, queue;
  } cases[] = {
      {"a free planet", 0, 1, 0, false, false, 0, -1},
      {"a ship takes it", 0, 1, 1, false, false, 1, -1},
      {"a ship takes one of two", 0, 2, 1, false, false, 0, -1},
      {"a second ship finds none", 0, 1, 2, false, false, 1, -1},
      {"nor one at another star", 1, 1, 2, false, false, 0, -1},
      {"a colony ship built for its own star", 1, 0, 0, true, false, 1, 11},
      {"none at the builder's star", 0, 1, 0, true, false, 0, -2},
      {"a human builder takes none", 1, 0, 0, true, true, 0, 11},
  };
  const State before = s;
  for (const auto& c : cases) {
    s = before;
    for (int k = 0; k < c.freeAt0; ++k) freePlanet(0, 2 + k);
    for (int k = 0; k < c.freeAt1; ++k) freePlanet(1, 2 + k);
    for (int k = 0; k < c.shipsTo1; ++k) {
      Ship& sh = at(k, 0, 0, 1);
      sh.Design.Type = 1;
      sh.Location = 500 + 1;
    }
    s.Colonies[0].Queue[0] = c.building ? 11 : -1;
    if (c.human) s.Players[0].Objective = 100;
    computeAIData(g);
    computeAITechInfo(g);
    EXPECT_EQ(ai().u8(aiArena::at(techInfo) + 20), c.none) << c.name;
    EXPECT_EQ(s.Colonies[0].Queue[0], c.building ? c.queue : -1) << c.name;
  }
}

// Each empire's best weapon worths are its own: the beam weapons (1..13)
// at byte 12, the others at 14, whatever another empire knows.
TEST_F(AnalysisTest, WeaponWorthsByEmpire) {
  const auto T = aiArena::at(techInfo);
  const auto learn = [&](int player, int weapon) {
    s.Players[static_cast<std::size_t>(player)]
        .AppStatus[static_cast<std::size_t>(wpnI16(g, weapon, 10))] = 3;
  };
  ASSERT_NE(wpnI16(g, 3, 10), wpnI16(g, 15, 10));
  ASSERT_GT(techValueOfWeapon(g, 3), 0);
  ASSERT_GT(techValueOfWeapon(g, 15), 0);
  learn(1, 3);
  learn(0, 15);
  computeAITechInfo(g);
  EXPECT_EQ(ai().u8(T + 21 + 12), techValueOfWeapon(g, 3));
  EXPECT_EQ(ai().u8(T + 21 + 14), 0);
  EXPECT_EQ(ai().u8(T + 12), 0);
  EXPECT_EQ(ai().u8(T + 14), techValueOfWeapon(g, 15));
}

TEST_F(AnalysisTest, EvolutionOnce) {
  Player& p = s.Players[1];
  p.Evolved = 1;
  p.Picks[0] = 4;
  p.BasePicks[0] = 2;
  p.BasePicks[12] = 1;
  applyEvolutionaryUpgrades(g);
  EXPECT_EQ(p.Picks[12], 1);
  EXPECT_EQ(p.Picks[0], 4) << "the government is kept";
  EXPECT_EQ(p.EvolutionApplied, 1);
  p.BasePicks[12] = 0;
  applyEvolutionaryUpgrades(g);
  EXPECT_EQ(p.Picks[12], 1);
}

TEST_F(AnalysisTest, Needs) {
  s.Players[1].Objective = 100;
  g.needs = newRecord<aiBuildNeeds>();
  ai();
  aiBuildNeeds& n = *g.needs;
  n.strengthVsShips[3 * 1] = 2000;  // the human's fleet; empire 0 has no neighbour
  Player& p = s.Players[0];
  p.BC = 100;
  p.NetIncome = 100;
  p.CommandUsed = p.CommandTotal = 0;
  p.FreightersFree = -1;
  computeNeeds(g, 0);
  EXPECT_EQ(n.strengthVsShips[2], 1) << "1000 -> 312 -> 1";
  EXPECT_EQ(n.freightersWanted[0], 1);
  EXPECT_EQ(n.colonyShips[1], 1);

  p.Contact[1] = 1;
  p.TreatyStatus[1] = 4;  // at war: the square root is not taken
  p.FreightersFree = -6;
  computeNeeds(g, 0);
  EXPECT_EQ(n.strengthVsShips[2], 312);
  EXPECT_EQ(n.freightersWanted[0], 2);
}

TEST(AnalysisOnASave, TwoRunsAgree) {
  testkit::RulesGame a(testkit::gameInProgress(), 1);
  ASSERT_TRUE(a.ok()) << a.error();
  testkit::RulesGame b(testkit::gameInProgress(), 1);
  ASSERT_TRUE(b.ok()) << b.error();
  for (Game* g : {&a.game(), &b.game()}) {
    applyEvolutionaryUpgrades(*g);
    computeAIData(*g);
    computeEmpireBuildingNeeds(*g);
  }
  EXPECT_EQ(a.game().ai->mem, b.game().ai->mem);
  EXPECT_EQ(a.game().state->Random.Get(), b.game().state->Random.Get());
  EXPECT_EQ(encodeSave(*a.game().state, 1, 0, a.game().settings),
            encodeSave(*b.game().state, 1, 0, b.game().settings));
  EXPECT_EQ(a.game().needs->shipSizes, b.game().needs->shipSizes);
}

// Each end of turn makes the analysis in the last one's block: it reads as
// one made in a fresh block though last turn's ships arrived elsewhere.
TEST(AnalysisOnASave, LastTurnsBlockReadsAsAFreshOne) {
  testkit::RulesGame a(testkit::gameInProgress(), 1);
  ASSERT_TRUE(a.ok()) << a.error();
  testkit::RulesGame b(testkit::gameInProgress(), 1);
  ASSERT_TRUE(b.ok()) << b.error();
  for (Game* g : {&a.game(), &b.game()}) {
    State& s = *g->state;
    const auto now = std::make_unique<State>(s);
    for (Ship& sh : s.Ships) {
      if (sh.Owner >= 0 && sh.Owner < s.NumPlayers)
        sh.Owner = static_cast<std::int8_t>((sh.Owner + 1) % s.NumPlayers);
    }
    // And a ship now at a star was under way last turn.
    const auto still = std::ranges::find_if(s.Ships, [&](const Ship& sh) {
      return sh.Status == 0 && sh.Owner >= 0 && sh.Owner < s.NumPlayers && sh.Design.Type == 0;
    });
    ASSERT_NE(still, s.Ships.end());
    still->Status = 1;
    still->Location = 500 + 3;
    still->ETA = 2;
    computeAIData(*g);
    // The turn's moves ask stop-over searches of their own, of empires
    // and of their ships.
    for (int p = 0; p < s.NumPlayers; ++p) {
      for (int from = 0; from < nStars(s); ++from) {
        for (int to = 0; to < nStars(s); to += 3)
          playerNTurnsFromStarToStarWithIntermediate(*g, p, from, to, nullptr, false);
      }
    }
    int asked = 0;
    for (int i = 0; i < nShips(s); ++i) {
      const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
      if (sh.Owner < 0 || sh.Owner >= s.NumPlayers || sh.Status > 1) continue;
      for (int to = i % 5; to < nStars(s); to += 5)
        shipNTurnsToStarWithIntermediate(*g, i, to, nullptr);
      ++asked;
    }
    ASSERT_GT(asked, 0);
    deallocateAIData(*g);
    s = *now;
  }
  // a makes its analysis in last turn's record and block; b in a new
  // record and block, with the memos the last analysis handed on.
  ASSERT_FALSE(a.game().aiKept->spare.empty());
  a.game().aiKept->interceptStack.fill(3);  // as the turn's interceptions leave it
  auto fresh = newRecord<aiArena>();
  fresh->starTurnsKept = std::move(b.game().aiKept->starTurnsKept);
  b.game().aiKept = std::move(fresh);
  for (Game* g : {&a.game(), &b.game()}) computeAIData(*g);
  const aiArena& ra = *a.game().ai;
  const aiArena& rb = *b.game().ai;
  const auto& got = ra.mem;
  const auto& want = rb.mem;
  ASSERT_EQ(got.size(), want.size());
  const auto differ = std::ranges::mismatch(got, want);
  EXPECT_TRUE(differ.in1 == got.end()) << "first difference at " << (differ.in1 - got.begin());
  EXPECT_EQ(ra.basePlanetValues, rb.basePlanetValues);
  EXPECT_EQ(ra.contextualPlanetValues, rb.contextualPlanetValues);
  EXPECT_EQ(ra.nAllShips, rb.nAllShips);
  EXPECT_EQ(ra.parsecs, rb.parsecs);
  EXPECT_EQ(ra.stopOverStars, rb.stopOverStars);
  EXPECT_EQ(ra.stopOversKept, rb.stopOversKept);
  EXPECT_EQ(ra.interceptStack, rb.interceptStack);
  EXPECT_EQ(ra.shipRowsLater == nullptr, rb.shipRowsLater == nullptr);
  EXPECT_TRUE(ra.spare.empty());
  EXPECT_EQ(encodeSave(*a.game().state, 1, 0, a.game().settings),
            encodeSave(*b.game().state, 1, 0, b.game().settings));
}

// The parsecs between stars are taken from the last analysis only while
// the stars stay where they were (a loaded game moves them).
TEST(AnalysisOnASave, ParsecsFollowMovedStars) {
  testkit::RulesGame a(testkit::gameInProgress(), 1);
  ASSERT_TRUE(a.ok()) << a.error();
  Game& g = a.game();
  State& s = *g.state;
  const int stars = nStars(s);
  ASSERT_GT(stars, 3);
  computeAIData(g);
  deallocateAIData(g);
  s.Stars[2].X = static_cast<std::int16_t>(s.Stars[2].X + 450);
  std::swap(s.Stars[0].Y, s.Stars[1].Y);
  computeAIData(g);
  for (int x = 0; x < stars; ++x) {
    for (int y = 0; y < stars; ++y) {
      const Star& p = s.Stars[static_cast<std::size_t>(x)];
      const Star& q = s.Stars[static_cast<std::size_t>(y)];
      ASSERT_EQ(g.ai->parsecs[static_cast<std::size_t>(x * kMaxStars + y)],
                parsecsBetweenPoints(p.X, p.Y, q.X, q.Y))
          << x << " to " << y;
    }
  }
}

}  // namespace
}  // namespace starmantle::game
