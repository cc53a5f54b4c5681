/*
 * Tests bombardment and invasion on a small colony of player 2 that player 1 attacks from orbit.
 * They cover the hits, the forces drawn up for both sides, the attacking officer's bonus, the
 * computer's trial battles, and an invasion with its outcome for colony and ships. The sides are
 * built from the ships and the colony at the time of the call, so each test sets up both first.
 * Comparing the random state before and after shows where the rules must not draw.
 */
#include "game/combat/bombard.h"

#include <gtest/gtest.h>

#include "base/index.h"
#include "game/combat/combat_fixture_test.h"
#include "game/core/exe_image.h"
#include "game/turn/turn_colony.h"

namespace starmantle::game {
namespace {

class Bombard : public CombatTest {
 protected:
  // Four colonists are too few for a militia unit, so a test that sets no troops attacks an
  // undefended colony.
  void SetUp() override {
    CombatTest::SetUp();
    Colony& c = colonyAt(0, 2, 1, 0);
    c.PopCount = 4;
    s.Planets[5].Size = 2;
  }
  Ship& transport(int i, int owner, int star) { return shipOfType(i, owner, star, 2); }
  bombHits bombOf(int attacker) {
    bombHits b;
    b.Attacker = static_cast<std::int8_t>(attacker);
    b.Colony = 0;
    return b;
  }
};

TEST_F(Bombard, AStrategicBombardmentHasKind1AndNoBiologicalHits) {
  g.settings.Data[216] = 1;
  warship(0, 1, 1);
  bombHits b = bombOf(1);
  // Values that do not belong in a strategic result, to show that the call clears them.
  b.BioHits = 3;
  b.Accident = 1;
  bombardment(g, b);
  EXPECT_EQ(b.Kind, 1);
  EXPECT_EQ(b.BioHits, 0);
  EXPECT_EQ(b.Accident, 0);
  EXPECT_GE(b.Hits, 0);

  // Only transports in orbit: no hits and no draw.
  s.Ships[0].Status = 5;
  transport(1, 1, 1);
  bombHits none = bombOf(1);
  const std::uint32_t before = s.Random.Get();
  bombardment(g, none);
  EXPECT_EQ(none.Kind, 0);
  EXPECT_EQ(none.Hits, 0);
  EXPECT_EQ(s.Random.Get(), before);
}

TEST_F(Bombard, TheStrategicBombardmentStopsPast30000) {
  // Hull size 1 drops one bomb and fires nothing else; the default bomb
  // does exactly 30,040.
  for (int k = 16; k <= 20; k += 2) exe16(0x18001E + 36 + u(k), 0);
  // Low and high damage are both 30040, so the result does not depend on a roll: 30040 / 40 = 751.
  // That is past 30000, so the bombardment ends before the second ship's turn.
  exe16(0x17F803 + 28 * 21 + 20, 30040);
  exe16(0x17F803 + 28 * 21 + 22, 30040);
  warship(0, 1, 1);
  warship(1, 1, 1);
  EXPECT_EQ(strategicBombardment(g, list({0, 1}), 0), 751);
  EXPECT_EQ(qcombatOf(g).rec[0].damage, 30040) << "the second ship never bombed";
}

TEST_F(Bombard, TheSidesOfAnInvasion) {
  struct Case {
    int colonists, conquered, androids;
    int militia;
  };
  // The last two cases have enough colonists for two units and get one: 12 less 3 conquered leaves
  // 9, and 10 less 5 in race slot 8 leaves 5.
  for (const Case c : {Case{9, 0, 0, 1}, Case{4, 0, 0, 0}, Case{12, 3, 0, 1}, Case{10, 0, 5, 1}}) {
    Colony& col = s.Colonies[0];
    col.PopCount = static_cast<std::uint8_t>(c.colonists);
    for (int k = 0; k < c.colonists; ++k) {
      col.Colonists[u(k)] = {};
      col.Colonists[u(k)].SetRaceSlot(k < c.androids ? 8 : 2);
      col.Colonists[u(k)].SetConquered(k >= c.colonists - c.conquered);
    }
    col.Marines = 3;
    col.Armor = 2;
    groundForce att, def;
    // An empty ship list is allowed; the defender's side is still worked out in full.
    getInvasionInfo(g, list({}), 0, att, def);
    EXPECT_EQ(def.count[kMilitia], c.militia) << c.colonists;
    EXPECT_EQ(def.count[kMarines], 3);
    EXPECT_EQ(def.count[kArmour], 2);
    EXPECT_EQ(def.cls, kArmour);
  }
  warship(0, 1, 1);
  transport(1, 1, 1);
  transport(2, 1, 1);
  groundForce att, def;
  getInvasionInfo(g, list({0, 1, 2}), 0, att, def);
  EXPECT_EQ(att.player, 1);
  EXPECT_EQ(att.enemy, 2);
  // Two transports with 4 marines each; the warship brings none.
  EXPECT_EQ(att.count[kMarines], 8);
  EXPECT_EQ(att.cls, kMarines);
  EXPECT_EQ(def.ships, att.ships);
  EXPECT_TRUE(aiPlayerInvades(g, list({0, 1, 2}), 0));
  EXPECT_FALSE(aiPlayerInvades(g, list({0}), 0));
}

TEST_F(Bombard, TheBestAttackingOfficerGivesTheGroundBonus) {
  struct Case {
    int skill, experience, bonus;
  };
  // The experience values 0, 60 and 150 stand for levels 0, 1 and 2. For skill 8 the halves round
  // down: 31 / 2 = 15, while 46 / 2 = 23.
  const Case cases[] = {{8, 0, 8}, {8, 60, 15}, {8, 150, 23}, {4, 0, 5}, {4, 60, 10}, {4, 150, 15}};
  for (const Case& c : cases) {
    warship(0, 1, 1).Officer = 3;
    leader(3, 0, 1, 0, 1).CommonSkills = static_cast<std::uint32_t>(c.skill);
    s.Leaders[3].Experience = static_cast<std::int16_t>(c.experience);
    groundBonus b;
    computeAttackerOfficerBonus(g, list({0}), b);
    EXPECT_EQ(b.leaderBonus(), c.bonus) << c.skill << " " << c.experience;
    EXPECT_EQ(b.u8(18), 3);
  }
  // One on its way gives nothing; of two equals the later in the list wins.
  s.Leaders[3].ETA = 1;
  groundBonus none;
  computeAttackerOfficerBonus(g, list({0}), none);
  EXPECT_EQ(none.leaderBonus(), 0);
  s.Leaders[3].ETA = 0;
  // The second officer gets the same skill and experience, so the bonuses tie and the place in the
  // list decides.
  warship(1, 1, 1).Officer = 4;
  leader(4, 0, 1, 1, 1).CommonSkills = s.Leaders[3].CommonSkills;
  s.Leaders[4].Experience = s.Leaders[3].Experience;
  groundBonus tie;
  computeAttackerOfficerBonus(g, list({0, 1}), tie);
  EXPECT_EQ(tie.u8(18), 4);
}

TEST_F(Bombard, TheComputersTrialBattles) {
  s.Colonies[0].PopCount = 0;
  warship(0, 1, 1);
  // Nothing to land: no trial.
  const std::uint32_t before = s.Random.Get();
  EXPECT_FALSE(aiInvasionWillSucceed(g, 1, list({0}), 0));
  EXPECT_EQ(s.Random.Get(), before);
  // One transport a turn away lands 2 marines against an empty colony.
  newBattleSearch(g);
  combatCurOf(g).has = &g.cf->has[1];
  // The count of arriving transports is two bytes long; setting the low one to 1 adds 4 - 2 = 2
  // marines although no transport is in the ship list.
  g.cf->has[1][1][kCellArrivingLo] = 1;
  EXPECT_TRUE(aiInvasionWillSucceed(g, 1, list({0}), 0));
  // Against a strong garrison the trials stop once 7 wins are out of reach.
  g.cf->has[1][1][kCellArrivingLo] = 0;
  transport(1, 1, 1);
  s.Colonies[0].Armor = 20;
  s.Colonies[0].Marines = 20;
  EXPECT_FALSE(aiInvasionWillSucceed(g, 1, list({0, 1}), 0));
  EXPECT_NE(s.Random.Get(), before) << "the trials draw";
}

TEST_F(Bombard, AnInvasionWonOrLost) {
  warship(0, 1, 1);
  transport(1, 1, 1);
  transport(2, 1, 1);
  transport(3, 1, 1);
  std::array<groundForce, 2> forces;
  std::uint32_t seed = 0;
  captureReport report;
  const std::uint32_t start = s.Random.Get();
  invade(g, list({0, 1, 2, 3}), 0, forces, seed, report);
  EXPECT_EQ(seed, start);
  EXPECT_TRUE(report.invaded);
  // The forces are those from before the fight: three transports give 12 marines. The four
  // colonists give no militia.
  EXPECT_EQ(forces[0].count[kMarines], 12);
  EXPECT_EQ(forces[1].count[kMilitia], 0);
  EXPECT_EQ(s.Colonies[0].Owner, 1) << "an empty colony falls";
  EXPECT_TRUE(report.captured);

  // A garrison that holds: its troops as left, the transports lost.
  colonyAt(1, 2, 2, 0).PopCount = 4;
  s.Colonies[1].Armor = 30;
  s.Colonies[1].Marines = 30;
  warship(4, 1, 2);
  transport(5, 1, 2);
  captureReport lost;
  invade(g, list({4, 5}), 1, forces, seed, lost);
  EXPECT_EQ(s.Colonies[1].Owner, 2);
  // Status 5 marks the lost transport; the warship beside it keeps status 0.
  EXPECT_EQ(s.Ships[5].Status, 5);
  EXPECT_EQ(s.Ships[4].Status, 0);
  // The garrison may have taken losses but cannot have grown beyond 30 + 30.
  EXPECT_LE(s.Colonies[1].Armor + s.Colonies[1].Marines, 60);
  EXPECT_TRUE(lost.invaded);
  EXPECT_FALSE(lost.captured);
}

TEST_F(Bombard, BothSidesBeatenInOneRoundIsTheAttackersLoss) {
  s.Colonies[0].Marines = 2;
  warship(0, 1, 1);
  transport(1, 1, 1);
  // A seed whose ground battle ends with both sides' last units lost in the
  // same round, found by fighting the rounds of the two sides.
  std::uint32_t seed = 0;
  // Zero means that no seed was found, so the search starts at 1; the bound keeps it from running
  // forever, and the assertion below reports a failed search.
  for (std::uint32_t k = 1; k < 50000 && seed == 0; ++k) {
    groundForce att, def;
    getInvasionInfo(g, list({0, 1}), 0, att, def);
    // Set after the sides are worked out, while invade() works them out with the seed already in
    // place. The two fights match only as long as getInvasionInfo draws nothing.
    s.Random.Set(k);
    while (att.cls < kNoClass && def.cls < kNoClass) groundCombatRound(g, att, def);
    if (att.cls == kNoClass && def.cls == kNoClass) seed = k;
  }
  ASSERT_NE(seed, 0u);
  s.Random.Set(seed);
  std::array<groundForce, 2> forces;
  std::uint32_t start = 0;
  captureReport report;
  invade(g, list({0, 1}), 0, forces, start, report);
  EXPECT_EQ(s.Colonies[0].Owner, 2);
  EXPECT_EQ(s.Colonies[0].Marines, 0) << "what the defender has left";
  EXPECT_EQ(s.Ships[1].Status, 5) << "the transport is lost";
  EXPECT_EQ(s.Ships[0].Status, 0);
  EXPECT_FALSE(report.captured);
}

TEST_F(Bombard, TheWinnersMarinesReembarkInFullTransports) {
  s.Players[1].Picks[30] = 1;  // a high infantry limit
  s.Colonies[0].Owner = 1;
  for (int i = 1; i <= 3; ++i) transport(i, 1, 1);
  warship(0, 1, 1);
  groundForce f;
  f.colony = 0;
  // One marine stays and 9 are left: the transports 3 and 2 take 4 each, transport 1 is one short
  // of nothing but three marines and is lost, and the last marine lands, making 2.
  f.count[kMarines] = 10;
  f.ships = {0, 1, 2, 3};
  resolveInvasionTroops(g, f);
  EXPECT_EQ(s.Ships[1].Status, 5) << "the first transport is unloaded";
  EXPECT_EQ(s.Ships[2].Status, 0);
  EXPECT_EQ(s.Ships[3].Status, 0);
  EXPECT_EQ(s.Colonies[0].Marines, 2);
  // The colony's limit caps what lands.
  s.Players[1].Picks[30] = 0;
  // Rebuilt because the first landing used it up. With 3 marines it cannot be filled, so all three
  // are to land and the limit decides how many stay.
  transport(1, 1, 1);
  f.count[kMarines] = 3;
  f.ships = {1};
  resolveInvasionTroops(g, f);
  EXPECT_EQ(s.Colonies[0].Marines, std::min<int>(3, colonyInfantryLimit(g, s.Colonies[0])));
}

}  // namespace
}  // namespace starmantle::game
