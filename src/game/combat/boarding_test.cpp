/*
 * Runs the boarding rules of a battle on two ship records: the computer's choice between no
 * boarding, a raid and a capture, then the sending of marines, the raid on a ship's systems, the
 * fight for a capture and the change of sides. Each test starts from the same two ships, and
 * pair() wipes what an earlier case did to them. Where a result depends on chance, a test replays
 * the draws on its own random source or searches for a seed with the wanted roll, so it must draw
 * in the same order as the rules do.
 */
#include "game/combat/boarding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "game/combat/battle_fixture_test.h"
#include "game/combat/damage.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kCrewBoarding = 0x17D174;  // + 8 x crew level

// Record 1 of side 1 next to record 2 of side 2, both hull size 0 and
// unable to move, 4 and 2 marines; crew levels 0..3 give boarding
// bonuses 0, 10, 15 and 20.
class Boarding : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    const int bonus[] = {0, 10, 15, 20, 0};
    for (int l = 0; l < 5; ++l) exe16(kCrewBoarding + 8u * static_cast<unsigned>(l), bonus[l]);
    pair();
  }
  // Zeroing both records drops fitted specials, officers, hits and flags of the previous case. The
  // battle's sides, the player's picks and the random state are not reset here, so a case that
  // changes them must put them back. The turn order is left without its end marker -10; tests that
  // capture a ship set one.
  void pair(int column = 11) {
    for (int i = 1; i <= 2; ++i) std::ranges::fill(tsp(g, i).bytes(), 0);
    ship(1, 1, 0, 10, 10).set8(tsMarines, 4);
    ship(2, 2, 0, column, 10).set8(tsMarines, 2);
    g.tc->cur = 1;
    g.tc->order.fill(0);
  }
  // Tries seeds upwards from 1 and returns the first that passes. There is no upper bound, so a
  // condition that no seed can meet would hang the test.
  static std::uint32_t seedWhere(const std::function<bool(random::Source&)>& test) {
    for (std::uint32_t seed = 1;; ++seed) {
      random::Source r;
      r.Set(seed);
      if (test(r)) return seed;
    }
  }
  // Leader i of the side, level 0, with the skills, aboard record rec.
  void officer(int rec, int i, int side, std::uint32_t common, std::uint32_t special) {
    save::Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    l.Owner = static_cast<std::int8_t>(side);
    l.CommonSkills = common;
    l.SpecialSkills = special;
    l.Location = -1;
    tsp(g, rec).set16(tsOfficer, i);
  }
};

TEST_F(Boarding, TheComputerWeighsItsMarinesAgainstTheDefenders) {
  // U against V: equal forces capture; V 10 above U raids, 20 above does
  // not board; race pick 25 always captures; more defenders than
  // boarders raid.
  struct Case {
    const char* name;
    int targetCrew;
    std::function<void()> extra;
    int want;
  };
  const Case cases[] = {
      {"equal", 0, [] {}, kBoardCapture},
      {"V = U + 10", 1, [] {}, kBoardRaid},
      {"V = U + 15", 2, [] {}, kBoardRaid},
      {"V = U + 20", 3, [] {}, kBoardNone},
      {"security stations", 0, [&] { fit(tsp(g, 2), 29); }, kBoardNone},
      {"race pick 25", 2, [&] { s.Players[1].Picks[25] = 1; }, kBoardCapture},
      {"more defenders", 0, [&] { tsp(g, 2).set8(tsMarines, 5); }, kBoardRaid},
      {"an officer's common skill (+2)", 1, [&] { officer(1, 3, 1, 4, 0); }, kBoardCapture},
      {"the defenders' officer (+3)", 0,
       [&] {
         // Crew level 1 puts V 10 above U, the attackers' officer takes 2 off and the defenders'
         // officer adds 3: 11, a raid. Without the second officer it is 8, which the case before
         // shows to be a capture.
         officer(1, 3, 1, 4, 0);
         officer(2, 4, 2, 0, 0x2000);
         tsp(g, 2).set8(tsCrewLevel, 1);
       },
       kBoardRaid},
  };
  for (const Case& c : cases) {
    pair();
    // The pick belongs to the player and not to a record, so pair() does not clear it. The crew
    // level goes in before extra() because a case may override it.
    s.Players[1].Picks[25] = 0;
    tsp(g, 2).set8(tsCrewLevel, c.targetCrew);
    c.extra();
    const std::uint32_t seed = s.Random.Get();
    EXPECT_EQ(boardingActionType(g, 1, 2), c.want) << c.name;
    EXPECT_EQ(s.Random.Get(), seed) << "the choice draws nothing";
  }
}

TEST_F(Boarding, WhenNoBoardingIsPossible) {
  struct Case {
    const char* name;
    std::function<void()> set;
  };
  // Each case spoils one condition of a pair that would otherwise be boarded. Going by the labels,
  // columns 14, 20 and 23 stand for ranges 2, 4 and 5 from column 10.
  const Case cases[] = {
      {"range 2", [&] { pair(14); }},
      {"a target that can move",
       [&] {
         tship t = tsp(g, 2);
         // The zeroed record has no drive, no speed and no drive hits, which is what keeps the
         // target still in the other cases; here it gets all of them.
         t.set8(tsDrive, 1);
         t.set8(tsCombatSpeed, 3);
         t.set16(systemMax(sysDrive), 10);
         t.set16(systemHits(sysDrive), 10);
       }},
      {"no marines", [&] { tsp(g, 1).set8(tsMarines, 0); }},
      {"already boarded", [&] { tsp(g, 1).set8(tsTurnFlags, kSentMarines); }},
      {"a phased target", [&] { tsp(g, 2).set8(tsDeviceState, 4); }},
      {"a monster battle", [&] { g.tc->def = 10; }},
      {"the same side", [&] { tsp(g, 2).set8(tsOwner, 1); }},
      {"special 35 at range 5",
       [&] {
         pair(23);
         fit(tsp(g, 1), 35);
       }},
      {"from afar with the shield up",
       [&] {
         // Range 2 is within reach of special 35, so the shields on the four arcs are what stops
         // the boarding.
         pair(14);
         fit(tsp(g, 1), 35);
         for (int arc = 0; arc < 4; ++arc) tsp(g, 2).set16(tsShields + 2 * arc, 5);
       }},
  };
  for (const Case& c : cases) {
    pair();
    // The monster case changes the defending side, which pair() leaves alone.
    g.tc->def = 2;
    c.set();
    EXPECT_EQ(boardingActionType(g, 1, 2), kBoardNone) << c.name;
  }
  EXPECT_EQ(boardingActionType(g, 1, -1), kBoardNone);

  // With special 35 and the shield down the target is in reach at 4.
  pair(20);
  // The special must be fitted after pair(), which clears the record.
  fit(tsp(g, 1), 35);
  EXPECT_EQ(boardingActionType(g, 1, 2), kBoardCapture);
  // The Veydran side always raids.
  pair();
  g.tc->att = 8;
  tsp(g, 1).set8(tsOwner, 8);
  EXPECT_EQ(boardingActionType(g, 1, 2), kBoardRaid);
}

TEST_F(Boarding, SendingTheMarines) {
  // One marine is sent whole and takes an empty ship.
  g.tc->order[0] = -10;
  // A nonzero value, so that the check below shows the call clearing it.
  g.tc->board = 1;
  tsp(g, 1).set8(tsMarines, 1);
  tsp(g, 2).set8(tsMarines, 0);
  resolveAiBoarding(g, 1, 2, kBoardCapture);
  EXPECT_EQ(tsp(g, 1).u8(tsMarines), 0);
  EXPECT_EQ(tsp(g, 2).u8(tsMarines), 1);
  EXPECT_EQ(tsp(g, 2).u8(tsOwner), 1);
  EXPECT_TRUE(alreadyBoarded(g, 1));
  EXPECT_EQ(g.tc->board, 0);

  // Half of 4 raid; the survivors come back.
  pair();
  tsp(g, 2).set8(tsMarines, 0);
  // A copy of the random state taken before the call, so that replaying the rolls here does not
  // move the real sequence. Each of the two raiders takes two draws, his own first; 10 against 70
  // gives -60 and loses him, while exactly -50 does not.
  random::Source r = s.Random;
  int lost = 0;
  for (int i = 0; i < 2; ++i) {
    const int r1 = static_cast<int>(r.Random(100));
    lost += r1 - static_cast<int>(r.Random(100)) < -50 ? 1 : 0;  // equal strengths
  }
  resolveAiBoarding(g, 1, 2, kBoardRaid);
  EXPECT_EQ(tsp(g, 1).u8(tsMarines), 4 - lost);

  // Without marines nothing is sent (the count does not wrap).
  pair();
  tsp(g, 1).set8(tsMarines, 0);
  resolveAiBoarding(g, 1, 2, kBoardRaid);
  EXPECT_EQ(tsp(g, 1).u8(tsMarines), 0);
  EXPECT_FALSE(alreadyBoarded(g, 1));

  // From afar against a hardened hull a third of 2 arrive: none, and the
  // boarding is off with the boarders lost.
  pair(14);
  fit(tsp(g, 1), 35);
  fit(tsp(g, 2), 7);
  // Taken after the specials are fitted, so the comparison below covers just what the call
  // changes. Half of 4 marines leave and 2 / 3 rounds down to 0 arrivals; with the marines put
  // back to 4, nothing else may differ.
  const auto before = memory();
  const std::uint32_t seed = s.Random.Get();
  resolveAiBoarding(g, 1, 2, kBoardCapture);
  EXPECT_EQ(tsp(g, 1).u8(tsMarines), 2);
  EXPECT_FALSE(alreadyBoarded(g, 1));
  EXPECT_EQ(s.Random.Get(), seed);
  tsp(g, 1).set8(tsMarines, 4);
  EXPECT_EQ(memory(), before);
}

TEST_F(Boarding, ARaidersMarginDecides) {
  // Systems: a computer of 10, a drive of 20 (counting 10) and a shield
  // generator of 10: a raider's success wrecks two of them.
  auto target = [&] {
    // A raid changes hits and marines, so the target is rebuilt before each margin is tried.
    pair();
    tship t = tsp(g, 2);
    t.set16(systemHits(sysComputer), 10);
    t.set16(systemHits(sysDrive), 20);
    t.set16(systemHits(sysShield), 10);
    t.set8(tsMarines, 3);
  };
  target();
  const auto f = getBoardingInfo(g, 1, 1, 0, 2, 3, 0);
  // The difference in strength is added to the difference of the rolls, so the cases can name the
  // final margin whatever the strengths are.
  const int edge = f[0].strength[kMarines] - f[1].strength[kMarines];
  struct Case {
    int margin, wrecked, lost, killed;
  };
  // The cases sit on both sides of the limits: 20 does nothing and 21 wrecks, 51 also kills a
  // defender, -50 is harmless and -51 loses the raider.
  for (const Case c : {Case{20, 0, 0, 0}, Case{21, 2, 0, 0}, Case{51, 2, 0, 1}, Case{-50, 0, 0, 0},
                       Case{-51, 0, 1, 0}}) {
    target();
    s.Random.Set(seedWhere([&](random::Source& r) {
      const int r1 = static_cast<int>(r.Random(100));
      return r1 - static_cast<int>(r.Random(100)) + edge == c.margin;
    }));
    // Passed by reference: the raid takes its losses off this count.
    std::int16_t raiders = 1;
    const raidOutcome out = resolveRaid(g, 1, 2, raiders);
    EXPECT_EQ(out.wrecked, c.wrecked) << c.margin;
    EXPECT_EQ(out.raidersLost, c.lost) << c.margin;
    EXPECT_EQ(out.defendersKilled, c.killed) << c.margin;
    EXPECT_EQ(raiders, 1 - c.lost);
    EXPECT_EQ(tsp(g, 2).u8(tsMarines), 3 - c.killed);
    const tship t = tsp(g, 2);
    int wrecked = 0;
    // The three systems start with hits, so the zeros count distinct wrecked systems and not one
    // system chosen twice.
    for (int k : {sysComputer, sysDrive, sysShield}) wrecked += t.i16(systemHits(k)) == 0 ? 1 : 0;
    EXPECT_EQ(wrecked, c.wrecked) << c.margin;
    EXPECT_EQ(out.tally[0] + out.tally[1] + out.tally[2], c.wrecked) << c.margin;
  }
}

TEST_F(Boarding, WhichSystemARaiderWrecks) {
  struct Case {
    const char* name;
    int computer, drive, shield;
    int kind;
  };
  // A kind of -2 is this test's own mark for a tie, where either system is a right answer. A ship
  // whose hits all lie in one system yields no target.
  for (const Case c : {Case{"nothing left", 0, 0, 0, internalNone},
                       Case{"all in one system", 10, 0, 0, internalNone},
                       Case{"shield and computer alike", 10, 0, 10, -2}}) {
    pair();
    tship t = tsp(g, 2);
    t.set16(systemHits(sysComputer), c.computer);
    t.set16(systemHits(sysDrive), c.drive);
    t.set16(systemHits(sysShield), c.shield);
    random::Source want = s.Random;
    // One draw is made even when nothing can be chosen, and a tie costs a second. Comparing the
    // states afterwards catches a missing or extra draw.
    want.Random(100);  // made and not used
    if (c.kind == -2) want.Random(100);
    const auto [kind, index] = selectRaidInternal(g, 2);
    if (c.kind == -2)
      EXPECT_TRUE(kind == internalComputer || kind == internalShield) << c.name;
    else
      EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_EQ(s.Random.Get(), want.Get()) << c.name;
  }
}

TEST_F(Boarding, ACapturedShipChangesSides) {
  g.tc->order[0] = 5;
  g.tc->order[1] = 6;
  g.tc->order[2] = -10;
  // The capture puts -1 in front and moves the entries up one place: 5 goes from 0 to 1 and the
  // end marker from 2 to 3. The pointer moves from 1 to 2 with them.
  g.tc->curPtr = 1;
  officer(2, 3, 2, 0, 0);
  tsp(g, 2).set16(tsShipIndex, 2);
  s.Ships[2].Officer = 3;
  tsp(g, 2).set8(tsTurnFlags, kBeingCaptured);
  captureShip(g, 2, 220, 200);
  const tship t = tsp(g, 2);
  EXPECT_EQ(t.u8(tsOwner), 1);
  EXPECT_EQ(t.u8(tsCaptured), 1) << "it sits out the battle";
  EXPECT_EQ(t.i16(tsOfficer), -1);
  EXPECT_EQ(s.Ships[2].Officer, -1);
  // The status is a signed byte, so 254 is compared as -2.
  EXPECT_EQ(s.Leaders[3].Status, static_cast<std::int8_t>(254)) << "the officer is killed";
  EXPECT_FALSE(beingCaptured(g, 2));
  EXPECT_EQ(g.tc->order[0], -1);
  EXPECT_EQ(g.tc->order[1], 5);
  EXPECT_EQ(g.tc->order[3], -10);
  EXPECT_EQ(g.tc->curPtr, 2);

  // With race pick 25 the captor's side uses it at once; an order whose
  // end marker is in the last place is left alone.
  pair();
  s.Players[1].Picks[25] = 1;
  // With the marker in the last place there is no room to move the entries up, so order and
  // pointer stay and a message is counted instead.
  g.tc->order[kTurnOrder - 1] = -10;
  g.tc->curPtr = 4;
  captureShip(g, 2, 220, 200);
  EXPECT_EQ(tsp(g, 2).u8(tsCaptured), 0);
  EXPECT_EQ(g.tc->curPtr, 4);
  EXPECT_EQ(g.tc->order[0], 0);
  EXPECT_EQ(count("the turn order is full"), 1);
}

TEST_F(Boarding, ASelfDestructingShipBlowsUpInHalfTheDraws) {
  int destroyed = 0;
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    pair();
    g.tc->order[0] = -10;
    fit(tsp(g, 2), 24);
    random::Source r;
    r.Set(seed);
    s.Random.Set(seed);
    // The test's source has the same seed as the game's, so this is the draw the capture will
    // make. A ship that blows up keeps its owner.
    const bool blows = r.Random(10) <= 5;
    captureShip(g, 2, 220, 200);
    EXPECT_EQ(tsp(g, 2).u8(tsState), blows ? 5 : 0) << seed;
    EXPECT_EQ(tsp(g, 2).u8(tsOwner), blows ? 2 : 1) << seed;
    destroyed += blows ? 1 : 0;
  }
  // Both outcomes must turn up among the 30 seeds, or the checks in the loop would have covered
  // just one branch.
  EXPECT_GT(destroyed, 0);
  EXPECT_LT(destroyed, 30);
}

TEST_F(Boarding, ACaptureFightsToTheLastAndIsTheSameForTheSameSeed) {
  // The number of boarders is passed in directly, so the marines left on record 1 play no part in
  // setting it.
  auto fight = [&](int n, int defenders) {
    pair();
    g.tc->order[0] = -10;
    tsp(g, 2).set8(tsMarines, defenders);
    return resolveCapture(g, 1, 2, n, 220, 200);
  };
  // Nobody aboard: taken without a round.
  const std::uint32_t seed = s.Random.Get();
  captureOutcome out = fight(3, 0);
  EXPECT_EQ(out.text, 50);
  EXPECT_EQ(tsp(g, 2).u8(tsMarines), 3);
  EXPECT_EQ(tsp(g, 2).u8(tsOwner), 1);
  EXPECT_EQ(s.Random.Get(), seed);

  for (std::uint32_t k = 1; k <= 10; ++k) {
    s.Random.Set(k);
    out = fight(3, 3);
    const auto after = memory();
    const std::uint32_t end = s.Random.Get();
    // Exactly one side must be wiped out: a fight may neither stop early nor end with both at
    // zero.
    EXPECT_TRUE((out.attackersLeft == 0) != (out.defendersLeft == 0)) << k;
    if (out.attackersLeft > 0) {
      EXPECT_EQ(out.text, 50);
      EXPECT_EQ(tsp(g, 2).u8(tsOwner), 1);
      EXPECT_EQ(tsp(g, 2).u8(tsMarines), out.attackersLeft);
    } else {
      EXPECT_EQ(out.text, 51);
      EXPECT_EQ(tsp(g, 2).u8(tsOwner), 2);
      EXPECT_EQ(tsp(g, 2).u8(tsMarines), out.defendersLeft);
    }
    // The same seed and the same setup must give the same memory and leave the random sequence at
    // the same point.
    s.Random.Set(k);
    fight(3, 3);
    EXPECT_EQ(memory(), after);
    EXPECT_EQ(s.Random.Get(), end);
  }
  // A boarding of one's own side does nothing.
  tsp(g, 2).set8(tsOwner, 1);
  EXPECT_EQ(resolveCapture(g, 1, 2, 3, 220, 200).text, 0);
}

TEST_F(Boarding, TheCrystalTakesOnlyShipsWithoutMarines) {
  g.tc->att = 11;
  g.tc->order[0] = -10;
  crystalControl(g, 2);
  EXPECT_EQ(tsp(g, 2).u8(tsOwner), 2) << "two marines aboard";
  // The call is the same as before; just the marines are gone. The taken ship is not marked as
  // captured, unlike one taken by player 1 without race pick 25.
  tsp(g, 2).set8(tsMarines, 0);
  crystalControl(g, 2);
  EXPECT_EQ(tsp(g, 2).u8(tsOwner), 11);
  EXPECT_EQ(tsp(g, 2).u8(tsCaptured), 0);
}

}  // namespace
}  // namespace starmantle::game
