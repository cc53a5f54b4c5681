/*
 * Checks one battle in pieces: the walks over the ship table, the retreat rules, the whole run
 * through do1Combat, and battleAftermath with an outcome given by hand. A test first places ships
 * and colonies, then calls atBattle, which builds the star cells from them and makes one star
 * current. Losses in the battle are played by setting a ship's status to 5 after that, so that the
 * cells still show it as present, as they would when the aftermath begins.
 */
#include <gtest/gtest.h>

#include "game/combat/combat_fixture_test.h"
#include "game/combat/ships_at_star.h"
#include "game/galaxy/vorevu.h"

namespace starmantle::game {
namespace {

class OneBattle : public CombatTest {
 protected:
  // The battle search with the star's cells current, as a battle has them.
  void atBattle(int star) {
    // The new search has to come first, because the two pointers lead into its arrays.
    newBattleSearch(g);
    combatCur& c = combatCurOf(g);
    c.has = &cf().has[static_cast<std::size_t>(star)];
    c.np = &cf().nonplayer[static_cast<std::size_t>(star)];
  }
  std::vector<std::int16_t> shipsOf(int owner, int star) {
    std::vector<std::int16_t> out;
    for (int i = 0; i < s.NumShips; ++i) {
      const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
      if (sh.Owner == owner && sh.Location == star && sh.Status == 0)
        out.push_back(static_cast<std::int16_t>(i));
    }
    return out;
  }
};

// The walks to the ships at a star find them all, in order both ways,
// wherever they fall in the groups of four and up to the walk's ends.
TEST_F(OneBattle, WalksFindTheShipsAtAStarBothWays) {
  // With every ship sent to star 2 first, only the indices listed next can match star 7.
  for (auto& sh : s.Ships) sh.Location = 2;
  // The indices sit at the edges of the groups of four: 0 and 3 open and close the first, 4 opens
  // the second, 9 to 11 fill the rest of the third, and 497 and 499 lie in 496..499.
  const std::vector<int> at = {0, 3, 4, 9, 10, 11, 497, 499};
  for (const int i : at) s.Ships[static_cast<std::size_t>(i)].Location = 7;
  const auto up = [&](int from, int end) {
    std::vector<int> v;
    for (int i = nextShipAtStar(s, 7, from, end); i < end; i = nextShipAtStar(s, 7, i + 1, end))
      v.push_back(i);
    return v;
  };
  const auto down = [&](int from) {
    std::vector<int> v;
    for (int i = prevShipAtStar(s, 7, from); i >= 0; i = prevShipAtStar(s, 7, i - 1))
      v.insert(v.begin(), i);
    return v;
  };
  EXPECT_EQ(up(0, kMaxShips), at);
  EXPECT_EQ(down(kMaxShips - 1), at);
  // The start is included and the end is not: ship 11 is at the star but is left out, as is ship 0
  // before the start.
  EXPECT_EQ(up(1, 11), (std::vector<int>{3, 4, 9, 10}));
  // A start below 0 counts as 0, so a caller need not clamp it.
  EXPECT_EQ(up(-3, 1), (std::vector<int>{0}));
  EXPECT_EQ(down(10), (std::vector<int>{0, 3, 4, 9, 10}));
  EXPECT_EQ(down(2), (std::vector<int>{0}));
  EXPECT_EQ(nextShipAtStar(s, 7, 12, 497), 497) << "none: the end";
  EXPECT_EQ(prevShipAtStar(s, 7, -1), -1);
  // A step reads the table as it is then.
  s.Ships[9].Location = 2;
  s.Ships[6].Location = 7;
  EXPECT_EQ(nextShipAtStar(s, 7, 5, kMaxShips), 6);
  EXPECT_EQ(prevShipAtStar(s, 7, 9), 6);
}

TEST_F(OneBattle, BeatenShipsRetreatOrAreLostOrStayBesideAnotherColony) {
  struct Case {
    const char* what;
    int colonies;  // the empire's colonies at the star
    bool atStake;  // one of them fought over
    bool flux, pick29;
    int status;  // of its ships afterwards: 9 retreating, 5 lost, 0 staying
  };
  // The retreat hangs on the colony count and on whether one is at stake. One colony at stake is
  // fewer than 2, so the fleet goes; two at stake, or one that is not, let it stay. The flux
  // matters only for a fleet that has to go.
  const Case cases[] = {
      {"fleet only", 0, false, false, false, 9},
      {"its only colony", 1, true, false, false, 9},
      {"another colony there", 2, true, false, false, 0},
      {"a colony, fleet beaten", 1, false, false, false, 0},
      {"held by the flux", 0, false, true, false, 5},
      {"the flux, pick 29", 0, false, true, true, 9},
  };
  for (const Case& c : cases) {
    // Ships and leaders are reset so that nothing of the case before stands at the star or holds
    // an officer.
    for (auto& sh : s.Ships) sh.Status = 5;
    for (auto& l : s.Leaders) l.Status = -1, l.Owner = -1;
    s.NumColonies = 0;
    for (int k = 0; k < c.colonies; ++k) colonyAt(k, 1, 1, k);
    warship(0, 1, 1).Officer = 3;
    warship(1, 1, 1).Officer = 4;
    leader(3, 0, 1, 0, 0, 0);  // aboard
    leader(4, 0, 1, 1, 0, 2);  // on its way
    s.EventData[9][1] = c.flux ? 2 : 0;
    s.Players[1].Picks[29] = c.pick29 ? 1 : 0;
    atBattle(1);
    determineRetreatShips(g, 1, 1, c.atStake ? 0 : -1);
    EXPECT_EQ(s.Ships[0].Status, c.status) << c.what;
    EXPECT_EQ(s.Ships[1].Status, c.status) << c.what;
    // The ships mark survives only where the ships stayed; retreating and lost ships both clear
    // it.
    EXPECT_EQ(cf().has[1][1][kCellShips], c.status == 0 ? 1 : 0) << c.what;
    if (c.status == 5) {
      EXPECT_EQ(s.Leaders[3].Status, -2) << "the captain aboard dies";
      EXPECT_EQ(s.Leaders[4].Status, 0) << "the one on its way goes back to the pool";
    }
  }
}

TEST_F(OneBattle, BeatingOnlyNonCombatShipsKillsThemAndTheWinnerStays) {
  // This colony is at star 0, away from the battle at star 1, so it plays no part in the outcome.
  colonyAt(0, 1, 0, 0).PopCount = 1;
  warship(0, 1, 1);
  shipOfType(1, 2, 1, 1);
  shipOfType(2, 2, 1, 2);
  atBattle(1);
  // With planet -1 no colony is at stake, and empire 2 has no warship mark, so the win leads to
  // killNoncombatShips and not to a retreat. The null result makes do1Combat use its own.
  EXPECT_EQ(do1Combat(g, 1, 1, 2, -1, nullptr, false), 1) << "no defender records: won at once";
  EXPECT_EQ(s.Ships[1].Status, 5);
  EXPECT_EQ(s.Ships[2].Status, 5);
  EXPECT_EQ(s.Ships[0].Status, 0);
  EXPECT_EQ(cf().has[1][2][kCellShips], 0);
  EXPECT_EQ(s.Players[1].TurnsAtWar[2], 0);
  EXPECT_EQ(s.SomethingHappened[1], 1);
  EXPECT_EQ(s.SomethingHappened[2], 1);
}

TEST_F(OneBattle, ABattleWithoutAttackersOrDefendersIsNone) {
  warship(0, 1, 1);
  atBattle(1);
  combatResult r;
  // A value no battle returns, so the 0 checked below must have been written by the call.
  r.result = 5;
  EXPECT_EQ(do1Combat(g, 1, 1, 3, -1, &r, false), 0);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(s.SomethingHappened[1], 0) << "no battle took place";
  EXPECT_EQ(count("Strategic_Combat_"), 0);
}

TEST_F(OneBattle, TheOutcomeDecidesWhoLeavesAndWhoTakesKyrse) {
  struct Case {
    const char* what;
    int attacker, defender, result;
    int kyrseTo;  // the empire that took Kyrse, -1 none
  };
  // A 0 means different things for the two roles: an attacking guardian that does not win loses
  // Kyrse to the defender, but a defending guardian keeps it unless the attacker scores 1.
  const Case cases[] = {
      {"guardian beaten back", 9, 1, 0, 1}, {"guardian loses", 9, 1, -1, 1},
      {"guardian wins", 9, 1, 1, -1},       {"empire beats the guardian", 1, 9, 1, 1},
      {"empire does not", 1, 9, 0, -1},
  };
  for (const Case& c : cases) {
    // Ships, flags and the tech list are cleared, so each case shows only what its own aftermath
    // gave away.
    for (auto& sh : s.Ships) sh.Status = 5;
    for (auto& p : s.Players) p.CapturedKyrse = 0;
    g.vorevuTechs.clear();
    at(0, kGuardianOwner, 2);
    warship(1, 1, 2);
    atBattle(2);
    const auto defenders = shipsOf(c.defender, 2);
    combatResult r;
    r.result = static_cast<std::int8_t>(c.result);
    battleAftermath(g, 2, c.attacker, c.defender, -1, defenders, r);
    for (int e = 0; e < 4; ++e)
      EXPECT_EQ(s.Players[static_cast<std::size_t>(e)].CapturedKyrse, e == c.kyrseTo ? 1 : 0)
          << c.what;
    if (c.kyrseTo >= 0) EXPECT_EQ(r.vorevu, g.vorevuTechs) << c.what;
  }
}

TEST_F(OneBattle, ALoserWithNothingLeftIsClearedFromTheStar) {
  warship(0, 1, 1);
  at(1, 11, 1);
  atBattle(1);
  s.Ships[1].Status = 5;  // the monster was destroyed in the battle
  combatResult r;
  r.result = -1;
  battleAftermath(g, 1, 1, 11, -1, {}, r);
  // Monster side 11 has bit 3, from 11 - 8. It won by the result, but no ship of its own is left,
  // so the bit must go.
  EXPECT_EQ(cf().nonplayer[1] & (1 << 3), 0);
  EXPECT_EQ(s.Ships[0].Status, 9) << "the attacker that lost retreats";
  // An attacker that won with nothing left is cleared too.
  warship(2, 2, 3);
  atBattle(3);
  s.Ships[2].Status = 5;
  r.result = 1;
  // The defender has neither a mark nor a listed ship here, so its part does nothing and the
  // cleared cells are those of the winner, empire 2.
  battleAftermath(g, 3, 2, 1, -1, {}, r);
  EXPECT_EQ(cf().has[3][2][kCellWarship], 0);
  EXPECT_EQ(cf().has[3][2][kCellShips], 0);
}

TEST_F(OneBattle, WinningAtTheVeydranHomeEndsEveryBattleOfThePhase) {
  warship(0, 1, 6);  // NumStars is 6: the Veydran home
  atBattle(6);
  // All needs start full, so each 0 found afterwards was written by the aftermath. The loop below
  // runs to 6 because the home star itself is included.
  for (auto& n : cf().needs) n = 0xFFFF;
  combatResult r;
  r.result = 1;
  battleAftermath(g, 6, 1, 8, -1, {}, r);
  EXPECT_EQ(s.Players[1].CapturedVeydres, 1);
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(cf().needs[static_cast<std::size_t>(i)], 0) << i;
  // Where no search runs, the received cells of the star are cleared.
  g.cf.reset();
  combatCur& c = combatCurOf(g);
  // The pointers led into the search that was just released, so they must be emptied before the
  // aftermath reads them; the cells in nullHas then take their place.
  c.has = nullptr;
  c.np = nullptr;
  c.nullHas[1][kCellShips] = 1;
  battleAftermath(g, 6, 1, 8, -1, {}, r);
  EXPECT_EQ(c.nullHas[1][kCellShips], 0);
}

TEST_F(OneBattle, AttackerWinningOverAColonyHandsItToTheAftermath) {
  colonyAt(0, 2, 1, 0).IsOutpost = 1;
  warship(0, 1, 1);
  atBattle(1);
  combatResult r;
  r.result = 1;
  // The colony at stake still has an owner when the attacker wins, so the aftermath passes it on
  // with the winner's one remaining ship. An outpost ends without an owner and is reported in the
  // result.
  battleAftermath(g, 1, 1, 2, 0, {}, r);
  EXPECT_EQ(r.outpost, 1);
  EXPECT_EQ(s.Colonies[0].Owner, -1);
  EXPECT_EQ(s.Ships[0].Status, 0) << "the winner stays";
}

}  // namespace
}  // namespace starmantle::game
