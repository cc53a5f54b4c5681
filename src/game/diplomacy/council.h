#pragma once

// The galactic council (turn step Check_For_Council_Meeting_): every 25
// turns or more the two empires with the most votes are nominated, the
// others vote for one of them or abstain, and a nominee with two thirds of
// all votes is elected. The human accepts the ruling (the game ends at the
// end of the turn) or defies it (every other empire surrenders to the
// elected one, which goes to war with him). Without a screen, or with the
// option that holds it without screens, the human's two choices are
// answered by choose or by the option's rule.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// The council's working record (council of Game, made on first use).
struct councilState {
  std::array<std::uint8_t, 2> nominees{};  // slot 0 has the most votes
  std::array<std::uint8_t, 8> members{};   // most votes first; +100 once spoken
  std::array<std::int16_t, 8> memberVotes{};
  std::array<std::int16_t, 2> nomineeVotes{};
  std::uint8_t nMembers = 0;
  std::int16_t totalVotes = 0;
  std::array<std::int16_t, 2> tally{};
  std::uint8_t state = 0;  // 0..6, 99 the meeting ends
  std::int16_t voteCast = 0;
  std::uint8_t voter = 255;
  std::uint8_t winning = 0;
  std::uint8_t voteFor = 0;
  std::array<std::uint8_t, 20> winnerMsgID{};
  std::array<std::shared_ptr<gfx::Picture>, 2> nomineeSeg;
  std::array<std::shared_ptr<gfx::Picture>, 8> lightSeg, darkSeg;
  std::shared_ptr<gfx::Picture> background, speaker;  // animation slots 0 and 1
  std::string noVotesMsg, voteMsg, votesMsg, totalMsg;
  std::string message;
  bool showing = false;
  std::int64_t waits = 0;
  // While the meeting runs, for the remote control: its screen, and the
  // rows of the list that waits for the human's choice.
  bool meeting = false;
  std::vector<std::string> listLines;
  // Answers the two list choices without a screen (tests): given the
  // list's kind (0 the vote, 1 the ruling), the row.
  std::function<int(int kind)> choose;
};
councilState& councilRec(Game& g);
// For the remote control's state, as an audience names itself: "council"
// while the meeting runs, with the rows of a list that waits for the
// human's choice.
void agentCouncil(Game& g, nlohmann::ordered_json& out);

// An empire's votes: one per 10 units of population, rounded up.
std::int16_t councilVotesOf(int population);

Result<void> checkForCouncilMeeting(Game& g);
Result<void> mainCouncilScreen(Game& g);
Result<void> reloadMainCouncilScreen(Game& g);
Result<void> loadCouncilTextMessages(Game& g);
Result<void> getCouncilMessage(Game& g);
Result<void> councilMessageAndWait(Game& g);
Result<void> controlMainCouncilScreen(Game& g);
Result<void> drawMainCouncilScreen(Game& g);
Result<void> councilVotes(Game& g);
// Whether voter is willing to vote for nominee; one draw in every case.
bool voteCheck(Game& g, int nominee, int voter, int other);
Result<void> councilVoteResult(Game& g, int choice, int voter);
Result<void> councilPlayerVote(Game& g);
Result<int> councilList(Game& g, int kind, const std::string& title,
                        const std::vector<std::string>& rows);
int councilNoScreenChoice(Game& g, int kind);
bool councilHeadless(const Game& g);
void nextCouncilState(Game& g);
Result<void> councilFinishedVoting(Game& g);
Result<void> councilAcceptRuling(Game& g);
Result<void> councilPlayerVotedWinner(Game& g);
Result<void> driveCouncilPlayerVotedWinner(Game& g, int empire);
Result<void> drawCouncilPlayerVotedWinner(Game& g);
Result<void> getPlayerVotedWinnerMessage(Game& g);

}  // namespace starmantle::game
