// The score's terms, its modifier and its final figure.
#include "game/report/score.h"

#include "fakegame/fakegame.h"
#include "game/galaxy/rules_fixture_test.h"

namespace starmantle::game {
namespace {

// Checks the score's terms, the pick modifier and the rounding on a game of four empires, with a
// made-up RACESTUF.LBX supplying the pick costs. SetUp spends all of empire 0's picks, so its
// modifier is 100 and the final score equals the total unless a test changes the picks. The score
// helper fills a fresh hiScore for a chosen empire and modifier empire, and the tests then compare
// single fields. Galaxy size 0 and 150 turns give a time bonus of 100 * 4 - 150 = 250 at the
// start.
class ScoreTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    ASSERT_TRUE(base::writeFileAtomic(dir / "RACESTUF.LBX", fakegame::raceStuff()));
    s.NumPlayers = 4;
    s.Stardate = 35150;
    // Every pick spent: attribute 1 at level 3 (6 picks) and attribute 2
    // at level 3 (4 picks) of the fake tables.
    P(0).Picks[1] = 100;
    P(0).Picks[2] = 4;
    colony(0, 0, 5);
  }
  save::Player& P(int p) { return s.Players[static_cast<std::size_t>(p)]; }
  // NumColonies only ever grows here, so a test can set colony 0 again without dropping the later
  // ones from the count.
  void colony(int c, int owner, int pop) {
    s.Colonies[static_cast<std::size_t>(c)].Owner = static_cast<std::int8_t>(owner);
    s.Colonies[static_cast<std::size_t>(c)].PopCount = static_cast<std::uint8_t>(pop);
    s.NumColonies = static_cast<std::int16_t>(std::max(c + 1, int{s.NumColonies}));
  }
  hiScore score(int p, int modifierPlayer = 0) {
    hiScore r;
    r.modifierPlayer = static_cast<std::uint8_t>(modifierPlayer);
    auto e = calculateHiScores(g, p, r);
    EXPECT_TRUE(e) << e.error().text();
    return r;
  }
};

TEST_F(ScoreTest, TermsAddUp) {
  P(0).Eliminations = {0, 100, 0, 120, 0, 0, 0, 50};  // entry 7 is past NumPlayers
  // Only the value 3 counts as a known field, so entry 11 with its 2 adds nothing and the term is
  // 3 * 2.
  P(0).FieldStatus[0] = 3, P(0).FieldStatus[10] = 3, P(0).FieldStatus[11] = 2;
  P(0).HyperLevels[2] = 4;
  P(0).CapturedVeydres = 1, P(0).CapturedKyrse = 1, P(0).WonCouncil = 1;
  P(0).CapturedColonists = 7;
  // Size 2 enters twice: as the divisor 3 for the captured colonists and as 20 * 2 + 100 = 140
  // turns for each player in the time bonus.
  g.settings.Data[214] = 2;
  // Belongs to empire 1, so its 9 colonists must stay out of the sum: 5 from SetUp and 3 from
  // colony 2 make 8.
  colony(1, 1, 9);
  colony(2, 0, 3);
  const hiScore r = score(0);
  EXPECT_EQ(r.eliminated, 2);
  EXPECT_EQ(r.elimination, 100);
  EXPECT_EQ(r.tech, 3 * 2 + 5);
  EXPECT_EQ(r.veydres, 250);
  EXPECT_EQ(r.kyrse, 100);
  EXPECT_EQ(r.council, 100);
  EXPECT_EQ(r.capturedPop, 7);
  EXPECT_EQ(r.captured, 4) << "14 / 3";
  EXPECT_EQ(r.pop, 8);
  EXPECT_EQ(r.popScore, 8);
  EXPECT_EQ(r.time, 140 * 4 - 150);
  EXPECT_EQ(r.total, 410 + 100 + 11 + 250 + 100 + 100 + 4 + 8);
  EXPECT_EQ(r.modifier, 100);
  EXPECT_EQ(r.final_, r.total);
}

// Of 400 turns allowed, 450 used leave -50, so the term isn't held at zero. Without colonists it
// is 0 both before and after that limit.
TEST_F(ScoreTest, TimeBonusShrinksAndNeedsColonists) {
  const struct {
    std::uint32_t stardate;
    int pop;
    int time;
  } cases[] = {{35150, 5, 250}, {35450, 5, -50}, {35150, 0, 0}, {35450, 0, 0}};
  for (const auto& c : cases) {
    s.Stardate = c.stardate;
    colony(0, 0, c.pop);
    const hiScore r = score(0);
    EXPECT_EQ(r.time, c.time) << c.stardate << " with " << c.pop;
    EXPECT_EQ(r.pop, c.pop);
  }
}

TEST_F(ScoreTest, CapturedColonistsInTheLargestGalaxy) {
  P(0).CapturedColonists = -1;  // 65535 taken unsigned
  g.settings.Data[214] = 255;
  // 131070 / 256 is 511, which fits in 16 bits. A divisor wrapped to 8 bits would be 0 here.
  EXPECT_EQ(score(0).captured, static_cast<std::int16_t>(65535 * 2 / 256));
}

TEST_F(ScoreTest, ModifierRewardsPicksLeft) {
  EXPECT_EQ(*playerScoreModifier(g, 0), 100) << "every pick spent";
  P(0).Picks[2] = 2;  // level 2 costs 2: two picks left
  EXPECT_EQ(*playerScoreModifier(g, 0), 120);
  // The known application counts as 4 more picks on top of the 2 left, so 6 * 10 is added to 100.
  P(0).AppStatus[62] = 3;
  EXPECT_EQ(*playerScoreModifier(g, 0), 160);
  P(0).Picks[1] = 0, P(0).Picks[2] = 0, P(0).AppStatus[62] = 0;
  EXPECT_EQ(*playerScoreModifier(g, 0), 200) << "ten picks left";
  P(0).Picks[0] = 4;   // government 2 costs 3
  P(0).Picks[10] = 1;  // ability 0 costs 3
  // Of the ten picks the government and the ability take 3 each, and the 4 left give 140.
  EXPECT_EQ(*playerScoreModifier(g, 0), 140);
}

// Separates rounding from truncation on both sides of zero: -1 at 100 becomes (-100 + 50) / 100 =
// 0, and 150 at 160 is 240 exactly, the added 50 falling away.
TEST_F(ScoreTest, FinalScoreRounding) {
  // Empire 1's picks give the modifier: one pick left (attribute 1 at level
  // 3 and ability 0) or six (attribute 2 at level 3).
  const struct {
    int total;
    std::array<int, 3> picks;  // picks 1, 2 and 10
    int modifier;
    int final_;
  } cases[] = {{301, {100, 0, 1}, 110, 331},
               {-1, {100, 4, 0}, 100, 0},
               {-3, {100, 4, 0}, 100, -2},
               {150, {0, 4, 0}, 160, 240}};
  for (const auto& c : cases) {
    // The total through the time bonus (400 less the turns) and 5 colonists.
    s.Stardate = static_cast<std::uint32_t>(35000 + 405 - c.total);
    P(1).Picks[1] = static_cast<std::int8_t>(c.picks[0]);
    P(1).Picks[2] = static_cast<std::int8_t>(c.picks[1]);
    P(1).Picks[10] = static_cast<std::int8_t>(c.picks[2]);
    const hiScore r = score(0, 1);
    ASSERT_EQ(r.total, c.total);
    EXPECT_EQ(r.modifier, c.modifier);
    EXPECT_EQ(r.final_, c.final_) << c.total << " at " << c.modifier;
  }
}

// Both conditions must hold: status 2 isn't enough with 105 ships, and status 3 doesn't count once
// the number of ships falls to 104.
TEST_F(ScoreTest, ModifierPlayerFollowsShip104) {
  EXPECT_EQ(hiScoreModifierPlayer(g), 0);
  s.NumShips = 105;
  s.Ships[104].Status = 2;
  EXPECT_EQ(hiScoreModifierPlayer(g), 0);
  s.Ships[104].Status = 3;
  EXPECT_EQ(hiScoreModifierPlayer(g), 1);
  s.NumShips = 104;
  EXPECT_EQ(hiScoreModifierPlayer(g), 0);

  // Empire 1 spent nothing (modifier 200): the score of empire 0 doubles.
  s.NumShips = 105;
  // Ship 104 still has status 3, so raising the count again is enough to choose empire 1.
  auto doubled = doCalculateHiScore(g, 0);
  ASSERT_TRUE(doubled);
  EXPECT_EQ(*doubled, score(0, 1).final_);
  EXPECT_EQ(score(0, 1).modifier, 200);
}

}  // namespace
}  // namespace starmantle::game
