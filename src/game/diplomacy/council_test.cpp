// The galactic council, held without its screens.
#include "game/diplomacy/council.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/core/state.h"
#include "game/diplomacy/services.h"
#include "game/galaxy/rules_fixture_test.h"

namespace starmantle::game {
namespace {

// Sets up a four-empire game in which the human is empire 0 and a council is due, then reads the
// outcome from the council record and the game state. Some tests hold a whole meeting through
// checkForCouncilMeeting; others fill in the fields one step needs and call only that step, such
// as the nomination or the final count. Where a whole meeting is held, choose or noCouncil stands
// in for the human's list choices. Cases in a loop share one game, so each sets its own inputs
// again before the call.
class CouncilTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    ASSERT_TRUE(fakegame::writeReports(dir.path()));
    ASSERT_TRUE(fakegame::writeDiplomacy(dir.path()));
    s.NumPlayers = 4;
    s.PlayerNum = 0;
    s.Stardate = 35025;
    s.CouncilFlag = 0;
    // Stardate 35025 is turn 25, so a meeting is due at once.
    s.NextCouncilTurn = 25;
    s.CouncilWinner = -1;
    // At one vote per 10 units these give 10, 20, 5 and 3 votes, 38 in all.
    const std::array<int, 4> population = {100, 200, 50, 30};
    for (int p = 0; p < 4; ++p) {
      Player& pl = s.Players[static_cast<std::size_t>(p)];
      pl.Population = static_cast<std::int16_t>(population[static_cast<std::size_t>(p)]);
      // Empire 0 is a valid index, so -1 has to mean nobody here.
      pl.SurrenderTo = -1;
      pl.CouncilVote = -1;
      const std::string name = "Emperor" + std::to_string(p);
      std::copy(name.begin(), name.end(), pl.EmperorName.begin());
    }
    s.Players[0].Objective = 100;
    // Empires 0 and 2 get one star each: two of four, just enough for a meeting.
    for (int i = 0; i < 4; ++i)
      star(i, 10 + 30 * i, 10).Owner = static_cast<std::int8_t>(i % 2 == 0 ? i : -1);
  }
  councilState& c() { return councilRec(g); }
  // Writes the status into both empires' records, so the treaty reads the same from either side.
  void setStatus(int a, int b, int status) {
    s.Players[static_cast<std::size_t>(a)].TreatyStatus[static_cast<std::size_t>(b)] =
        static_cast<std::uint8_t>(status);
    s.Players[static_cast<std::size_t>(b)].TreatyStatus[static_cast<std::size_t>(a)] =
        static_cast<std::uint8_t>(status);
  }
};

TEST_F(CouncilTest, MeetsFromTurnTwentyFiveWithThreeEmpiresAndHalfTheStars) {
  struct Case {
    std::uint32_t stardate;
    int flag, next;
    int eliminated;  // how many of the last empires are out
    int ownedStars;  // of 4
    bool meets;
  };
  const Case cases[] = {
      {35024, 0, 25, 0, 2, false}, {35025, 0, 25, 0, 2, true},  {35025, 1, 30, 0, 2, false},
      {35030, 1, 30, 0, 2, true},  {35025, 0, 25, 2, 2, false}, {35025, 0, 25, 1, 2, true},
      {35025, 0, 25, 0, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "stardate " << k.stardate << " flag " << k.flag);
    s.Stardate = k.stardate;
    s.CouncilFlag = static_cast<std::int16_t>(k.flag);
    s.NextCouncilTurn = static_cast<std::int16_t>(k.next);
    // Eliminates from the highest index down, so the human stays in; two out leaves two empires,
    // too few to meet.
    for (int p = 0; p < 4; ++p)
      s.Players[static_cast<std::size_t>(p)].Eliminated = p >= 4 - k.eliminated ? 1 : 0;
    for (int i = 0; i < 4; ++i)
      s.Stars[static_cast<std::size_t>(i)].Owner =
          static_cast<std::int8_t>(i < k.ownedStars ? 1 : -1);
    c().choose = [](int kind) { return kind == 0 ? 2 : 0; };
    ASSERT_TRUE(checkForCouncilMeeting(g));
    const int turn = static_cast<int>(k.stardate) - 35000;
    // The next date counts from the turn of the meeting: one held on turn 30 sets 55. Without a
    // meeting it stays as it was.
    EXPECT_EQ(s.NextCouncilTurn, k.meets ? turn + 25 : k.next);
    // Only a meeting that starts from flag 0 changes the flag; the turn 30 case starts at 1 and
    // must end at 1.
    EXPECT_EQ(s.CouncilFlag != k.flag, k.meets && k.flag == 0);
  }
}

TEST_F(CouncilTest, NomineesHaveTheMostVotesAndTiesGoToTheLowerIndex) {
  s.Players[2].Population = 200;  // as many as empire 1
  ASSERT_TRUE(reloadMainCouncilScreen(g));
  EXPECT_EQ(c().nominees[0], 1);
  EXPECT_EQ(c().nominees[1], 2);
  EXPECT_EQ(c().nMembers, 2);
  EXPECT_EQ(c().members[0], 0);  // 10 votes before 3
  EXPECT_EQ(c().members[1], 3);
  EXPECT_EQ(c().totalVotes, 10 + 20 + 20 + 3);
  // 31 units start a fourth ten, while 30 fill exactly three.
  EXPECT_EQ(councilVotesOf(31), 4);
  EXPECT_EQ(councilVotesOf(30), 3);
}

TEST_F(CouncilTest, TwoThirdsOfTheVotesElect) {
  struct Case {
    int total, tally0, tally1;
    int state, flag;
  };
  // Nominee slot 1 is the human.
  for (const Case& k : {Case{30, 20, 0, 4, 3}, Case{30, 19, 0, 5, 1}, Case{31, 20, 0, 5, 1},
                        Case{31, 0, 21, 4, 2}}) {
    c().nominees = {1, 0};
    c().totalVotes = static_cast<std::int16_t>(k.total);
    c().tally = {static_cast<std::int16_t>(k.tally0), static_cast<std::int16_t>(k.tally1)};
    s.CouncilFlag = 1;
    ASSERT_TRUE(councilFinishedVoting(g));
    // Flag 3 means the other nominee won, 2 the human, and 1 nobody.
    EXPECT_EQ(s.CouncilFlag, k.flag);
    EXPECT_EQ(c().state, k.state == 4 || k.state == 5 ? 99 : k.state);
  }
}

TEST_F(CouncilTest, AVoteFollowsAlliancesAndWarsAndAlwaysDraws) {
  // Voter 3 between nominees 1 and 2.
  struct Case {
    int toA, toB;  // its treaty status toward each
    bool a, b;
  };
  for (const Case& k :
       {Case{2, 4, true, false}, Case{4, 4, false, false}, Case{2, 2, true, true}}) {
    setStatus(3, 1, k.toA);
    setStatus(3, 2, k.toB);
    // A copy of the generator, advanced by one draw for each voteCheck call, must end level with
    // the game's own; a skipped draw would shift every later random result.
    random::Source expected = s.Random;
    expected.Random(100);
    expected.Random(100);
    EXPECT_EQ(voteCheck(g, 1, 3, 2), k.a);
    EXPECT_EQ(voteCheck(g, 2, 3, 1), k.b);
    EXPECT_EQ(s.Random.Get(), expected.Get());
  }
}

TEST_F(CouncilTest, WithoutScreensTheHumanVotesForHimselfAndAcceptsOnlyHisElection) {
  g.noCouncil = true;
  // 60 of 88 is enough alone (180 against 176), so the election does not hang on how the allies
  // vote.
  s.Players[0].Population = 600;  // 60 of 88 votes
  setStatus(1, 0, 2);
  setStatus(2, 0, 2);
  setStatus(3, 0, 2);
  ASSERT_TRUE(checkForCouncilMeeting(g));
  EXPECT_EQ(count("council: the human votes for himself"), 1);
  EXPECT_EQ(count("council: the human is elected and accepts"), 1);
  EXPECT_EQ(s.CouncilFlag, 2);
  EXPECT_EQ(s.CouncilWinner, 0);
  EXPECT_EQ(s.Players[0].WonCouncil, 1);
  EXPECT_EQ(s.Players[0].CouncilVote, 0);
  EXPECT_EQ(s.NextCouncilTurn, 50);
}

TEST_F(CouncilTest, RefusingHisOwnElectionTurnsTheOthersAgainstTheHuman) {
  s.Players[0].Population = 600;
  setStatus(1, 0, 2);
  setStatus(2, 0, 2);
  setStatus(3, 0, 2);
  // Row 0 votes for the first nominee, the human himself with 60 votes; row 1 then defies the
  // ruling.
  c().choose = [](int kind) { return kind == 0 ? 0 : 1; };
  ASSERT_TRUE(checkForCouncilMeeting(g));
  EXPECT_EQ(s.CouncilFlag, 2);
  // The flag still records the human's election, but no winner is stored because he refused it.
  EXPECT_EQ(s.CouncilWinner, -1);
  EXPECT_EQ(c().winning, 1);  // the runner-up
  EXPECT_GE(s.Players[1].TreatyStatus[0], 4);
  // Every other empire went over to the runner-up.
  EXPECT_NE(s.Players[2].Eliminated, 0);
  EXPECT_NE(s.Players[3].Eliminated, 0);
}

}  // namespace
}  // namespace starmantle::game
