/*
 * Sets up one four-colonist colony of empire 2 at star 1 and sends different attackers against it,
 * mostly through doAttackerBeatColonyStuff. The tests check the colony's owner, the star's colony
 * counts and the combatResult, and some compare random generator readings to show which paths draw
 * nothing. Tests that loop over cases restore or rebuild the state between passes, because an
 * attack can destroy or transfer the colony.
 */
#include "game/combat/colony_aftermath.h"

#include <gtest/gtest.h>

#include "base/index.h"
#include "game/combat/combat_fixture_test.h"
#include "game/newgame/empires.h"

namespace starmantle::game {
namespace {

class Aftermath : public CombatTest {
 protected:
  void SetUp() override {
    CombatTest::SetUp();
    Colony& c = colonyAt(0, 2, 1, 0);
    c.PopCount = 4;
    for (int k = 0; k < 4; ++k) c.Colonists[u(k)].SetRaceSlot(2);
    // The search comes after the colony is placed, so that star 1's counts include it; the
    // current-star pointers are then set to the same star that colonies() reads.
    newBattleSearch(g);
    combatCurOf(g).has = &cf().has[1];
    combatCurOf(g).np = &cf().nonplayer[1];
  }
  int colonies(int p) { return cf().has[1][u(p)][kCellColonies]; }
  // Joins the two bytes low first, the same layout the code under test writes.
  int vcount(int at) { return s.Veydrans[u(at)] | s.Veydrans[u(at + 1)] << 8; }
};

TEST_F(Aftermath, AnOutpostIsDestroyedWithoutABombardment) {
  s.Colonies[0].IsOutpost = 1;
  warship(0, 1, 1);
  ASSERT_EQ(colonies(2), 1);
  combatResult r;
  const std::uint32_t before = s.Random.Get();
  doAttackerBeatColonyStuff(g, list({0}), 0, r);
  EXPECT_EQ(r.outpost, 1);
  EXPECT_EQ(s.Colonies[0].Owner, -1);
  EXPECT_EQ(colonies(2), 0);
  // Equal readings before and after mean that no random number was drawn, hence no bombardment.
  EXPECT_EQ(s.Random.Get(), before);
}

// The count of an enemy's stars in range stops at its cap.
TEST_F(Aftermath, EnemyStarsInRangeCountUpToTheCap) {
  s.Players[1].FuelRange = 20;
  for (Star& st : s.Stars) st.ColonyOwners = 0;
  s.Stars[0].ColonyOwners = 1 << 1;
  // Three stars carry empire 2's bit, so a cap of 2 cuts the count short while a cap of 4 leaves
  // it at 3.
  for (const int st : {1, 2, 3}) s.Stars[u(st)].ColonyOwners = 1 << 2;
  EXPECT_EQ(nEnemyStarsInRange(s, 1, 2), 3);
  EXPECT_EQ(nEnemyStarsInRange(s, 1, 2, 2), 2);
  EXPECT_EQ(nEnemyStarsInRange(s, 1, 2, 4), 3);
  s.Players[1].FuelRange = 3;
  EXPECT_EQ(nEnemyStarsInRange(s, 1, 2, 2), 1) << "star 1 alone within 3 parsecs";
}

TEST_F(Aftermath, AnEmptyShipListLeavesTheColony) {
  combatResult r;
  doAttackerBeatColonyStuff(g, {}, 0, r);
  EXPECT_EQ(s.Colonies[0].Owner, 2);
  EXPECT_EQ(r.outpost, 0);
}

// Each row changes one condition from the successful first case, except the last, which combines
// two obstacles to fix which is reported.
TEST_F(Aftermath, MindControlAndWhatBlocksIt) {
  struct Case {
    const char* what;
    int size;           // of the attacker's ship in orbit
    bool defenderPick;  // the defender has the pick too
    int guard;  // a skill-0 leader of the defender: 0 none, 1 aboard a ship there, 2 the colony
                // leader
    bool can;
    int why;  // the E string that explains a refusal
    bool pick = true;
  };
  const Case cases[] = {
      {"taken", 2, false, 0, true, 0},
      {"a ship too small", 1, false, 0, false, 588},
      {"the defender has the pick", 3, true, 0, false, 513},
      {"a captain of skill 0 at the star", 2, false, 1, false, 512},
      {"the colony leader of skill 0", 2, false, 2, false, 512},
      {"without the pick", 2, false, 0, false, 563, false},
      {"a guard and the defender's pick: the guard is told", 2, true, 2, false, 512},
  };
  const std::uint32_t skill0 = static_cast<std::uint32_t>(skillRow(g, 0).mask);
  for (const Case& c : cases) {
    // Ships and leaders of the previous row are retired, or an old guard would block the next
    // case.
    for (auto& sh : s.Ships) sh.Status = 5;
    for (auto& l : s.Leaders) l.Status = -1, l.Owner = -1;
    s.Players[1].Picks[25] = c.pick ? 1 : 0;
    s.Players[2].Picks[25] = c.defenderPick ? 1 : 0;
    warship(0, 1, 1).Design.Size = static_cast<std::uint8_t>(c.size);
    if (c.guard == 1) {
      warship(1, 2, 1).Officer = 5;
      // A type 0 leader's location is a ship, here ship 1 at the colony's star; the type 1 leader
      // below is placed at the star directly.
      leader(5, 0, 2, 1, 1).CommonSkills = skill0;
    } else if (c.guard == 2) {
      leader(5, 1, 2, 1, 1).CommonSkills = skill0;
    }
    EXPECT_EQ(playerCanMindControlColony(g, 1, 0), c.can) << c.what;
    EXPECT_EQ(mindControlRefusal(g, 1, 0), c.why) << c.what;
  }
  // A computer attacker that can takes the colony without a bombardment.
  for (auto& sh : s.Ships) sh.Status = 5;
  for (auto& l : s.Leaders) l.Status = -1, l.Owner = -1;
  s.Players[2].Picks[25] = 0;
  // Size 2 is the smallest hull that qualifies.
  warship(0, 1, 1).Design.Size = 2;
  combatResult r;
  doAttackerBeatColonyStuff(g, list({0}), 0, r);
  EXPECT_EQ(r.mind, 1);
  EXPECT_EQ(s.Colonies[0].Owner, 1);
  // No hits were recorded, so the takeover came before any bombardment.
  EXPECT_EQ(r.bomb.Hits, 0);
  EXPECT_EQ(colonies(1), 1);
  EXPECT_EQ(colonies(2), 0);
}

TEST_F(Aftermath, AComputerInvadesWithItsTransports) {
  warship(0, 1, 1);
  shipOfType(1, 1, 1, 2);
  shipOfType(2, 1, 1, 2);
  s.Players[1].Picks[30] = 1;
  combatResult r;
  doAttackerBeatColonyStuff(g, list({0, 1, 2}), 0, r);
  EXPECT_TRUE(r.capture.invaded);
  EXPECT_EQ(r.invasion[0].count[1], 8);
  EXPECT_EQ(r.invasion[1].count[2], 0) << "4 colonists make no militia";
  EXPECT_EQ(s.Colonies[0].Owner, 1);
  EXPECT_GE(s.Colonies[0].Marines, 1);
  EXPECT_EQ(colonies(1), 1);
  EXPECT_EQ(colonies(2), 0);
}

TEST_F(Aftermath, AComputerDefenderSurrendersFromDifficulty3) {
  g.settings.Data[216] = 1;           // a strategic bombardment finds hits
  // A second colony star for the defender, so star 1 is not its last.
  colonyAt(1, 2, 2, 0).PopCount = 2;  // another colony star of the giver
  // One colonist lowers the surrender threshold to 2 hits, which the four large ships below must
  // reach.
  s.Colonies[0].PopCount = 1;
  s.Players[2].HomePlanet = 10;
  s.Players[1].FuelRange = 20;
  colonyAt(2, 1, 0, 0).PopCount = 3;
  for (auto& st : s.Stars) st.SurrenderTo.fill(-1);
  for (int i = 0; i < 4; ++i) warship(i, 1, 1).Design.Size = 5;
  for (int difficulty : {2, 3}) {
    // A copy to restore afterwards, so both difficulties start from the same position.
    State twin = s;
    g.settings.Data[212] = static_cast<std::uint8_t>(difficulty);
    combatResult r;
    doAttackerBeatColonyStuff(g, list({0, 1, 2, 3}), 0, r);
    if (difficulty == 3) {
      EXPECT_EQ(s.Stars[1].SurrenderTo[2], 1 + 8);
      EXPECT_EQ(s.Colonies[0].Owner, 2) << "no bombing after a surrender";
      EXPECT_EQ(r.bomb.PopKilled, 0);
      EXPECT_GE(r.bomb.Hits, 2);
    } else {
      EXPECT_EQ(s.Stars[1].SurrenderTo[2], -1);
    }
    s = twin;
  }
}

// A computer attacker spares the last colonist of its own race while it has
// a transport anywhere to take the colony with later.
TEST_F(Aftermath, AComputerStopsBombingItsOwnRaceAtTheLastColonistWhileItHasATransport) {
  g.settings.Data[216] = 1;  // a strategic bombardment finds hits
  struct Case {
    int pop;
    bool transport;
    int killed;  // -1: at least one hit
  };
  // With a transport, a lone colonist takes no hit and a pair loses one; without a transport the
  // lone colonist is bombed.
  for (const Case& c : {Case{1, true, 0}, Case{2, true, 1}, Case{1, false, -1}}) {
    SCOPED_TRACE(testing::Message() << c.pop << " " << c.transport);
    State twin = s;
    Colony& col = s.Colonies[0];
    col.PopCount = static_cast<std::int16_t>(c.pop);
    for (int k = 0; k < c.pop; ++k) col.Colonists[u(k)].SetRaceSlot(1);
    for (int i = 0; i < 4; ++i) warship(i, 1, 1).Design.Size = 5;
    // This ship is not in the attacking list, which shows that the search for transports covers
    // other stars.
    if (c.transport) shipOfType(4, 1, 2, 2);  // at another star
    combatResult r;
    doAttackerBeatColonyStuff(g, list({0, 1, 2, 3}), 0, r);
    // Ensures that bombing could have gone on, so a low death toll comes from the rule and not
    // from a lack of hits.
    ASSERT_GE(r.bomb.Hits, 2);
    if (c.killed >= 0) {
      EXPECT_EQ(r.bomb.PopKilled, c.killed);
      EXPECT_EQ(s.Colonies[0].PopCount, 1);
    } else {
      EXPECT_NE(r.bomb.Hit, 0);
    }
    s = twin;
  }
}

TEST_F(Aftermath, AHumanAttackerWithoutAScreenLeavesTheColony) {
  human(1);
  warship(0, 1, 1);
  combatResult r;
  const std::uint32_t before = s.Random.Get();
  doAttackerBeatColonyStuff(g, list({0}), 0, r);
  EXPECT_EQ(count("Do_Attacker_Beat_Colony_Stuff_: no screen for the human attacker's "
                  "Colony_Selection_Popup_: colony left alone"),
            1);
  EXPECT_EQ(s.Colonies[0].Owner, 2);
  // The early return comes before the trial bombardment, so the generator is untouched.
  EXPECT_EQ(s.Random.Get(), before);
}

TEST_F(Aftermath, TheVeydranRaidersLeaveAfterTheirAttackEvenOnAnOutpost) {
  for (const bool outpost : {false, true}) {
    // Rebuilt on each pass, as the previous attack may have changed or destroyed the colony.
    colonyAt(0, 2, 1, 0).PopCount = 4;
    s.Colonies[0].IsOutpost = outpost ? 1 : 0;
    at(0, kVeydranSide, 1).Design.Size = 2;
    at(1, kVeydranSide, 1).Design.Size = 2;
    s.Veydrans.fill(0);
    // Bytes 42 + 2 * 2 hold the count for size 2. The same value at 24 + 4 is a control that must
    // stay at 5.
    s.Veydrans[42 + 4] = 5;
    s.Veydrans[24 + 4] = 5;
    cf().nonplayer[1] = 1;
    combatResult r;
    doAttackerBeatColonyStuff(g, list({0, 1}), 0, r);
    EXPECT_EQ(s.Ships[0].Status, 5);
    EXPECT_EQ(s.Ships[1].Status, 5);
    // Two ships of size 2 leave, one step each: 5, 4, 3.
    EXPECT_EQ(vcount(42 + 4), 3) << outpost;
    EXPECT_EQ(vcount(24 + 4), 5) << "only the out-on-raid count";
    EXPECT_EQ(cf().nonplayer[1] & 1, 0);
  }
}

TEST_F(Aftermath, TheAmoebaChangesTheClimateOnlyBeforeALocalHuman) {
  g.settings.Data[216] = 1;
  for (const bool humanDefender : {false, true}) {
    // Large enough to survive the bombardment; an emptied colony would skip the climate change,
    // and the Emptied check below guards this.
    colonyAt(0, 2, 1, 0).PopCount = 30;
    for (int k = 0; k < 30; ++k) s.Colonies[0].Colonists[u(k)].SetRaceSlot(2);
    s.Players[2].Objective = humanDefender ? 100 : 1;
    s.Planets[5].Climate = 6;
    s.Planets[5].FoodPerFarmer = 3;
    at(0, 10, 1).Design.Size = 0;
    combatResult r;
    doAttackerBeatColonyStuff(g, list({0}), 0, r);
    ASSERT_NE(r.bomb.Hit, 0);
    ASSERT_EQ(r.bomb.Emptied, 0);
    // Both passes are hit, yet the climate falls to 0 only when the defender is a human shown the
    // result.
    EXPECT_EQ(s.Planets[5].Climate, humanDefender ? 0 : 6);
    EXPECT_EQ(s.EventData[19][1], 4) << "the monster's event slot";
  }
}

TEST_F(Aftermath, TheOtherComputerEmpiresAnswerABiologicalAttackInPlayerOrder) {
  human(0);
  // A copy of the generator that is advanced by hand to match the expected draws.
  random::Source twin = s.Random;
  applyBioWeaponPenalty(g, 1, 1, 3);
  twin.Random(10);  // empire 2
  twin.Random(10);  // empire 3
  // Equal readings show exactly two draws: empire 0 is human and empire 1 is the attacker, so both
  // are passed over.
  EXPECT_EQ(s.Random.Get(), twin.Get());
  const std::uint32_t before = s.Random.Get();
  // Attacker 8 lies just past the last empire number, 7, so the function returns before the loop.
  applyBioWeaponPenalty(g, 8, 1, 3);
  EXPECT_EQ(s.Random.Get(), before) << "no answer to a non-empire";
}

}  // namespace
}  // namespace starmantle::game
