#pragma once

// Diplomacy requests between the machines of a network game: a human asks
// another human's machine for an audience (which that human accepts,
// refuses or puts off), or asks the machine that sent the state for leave
// to talk with a computer empire, which it grants to one human at a time.
// The diplomacy messages' receive cases, the main screen's reply popup and
// request lights, and the races screen's wait for an answer.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;
struct netSpan;

// The network state values of a diplomacy request.
enum netDiploState : std::uint8_t {
  kDipIdle = 4,
  kDipAskedSender = 37,
  kDipQueued = 38,
  kDipWithdrawing = 39,
  kDipGranted = 40,
  kDipAsked = 41,
  kDipRefused = 42,
  kDipReady = 43,
  kDipAgreed = 46,
};

// The size of a player record in its saved-game encoding, and of the
// request (message 27) and talk (10, 34) records.
inline constexpr std::size_t kDipPlayerSize = 3753;
inline constexpr std::size_t kDipRequestSize = kDipPlayerSize + 72;
inline constexpr std::size_t kDipTalkSize = 4 + kDipPlayerSize + 72 + 4 + kDipPlayerSize;

// Requests for a computer empire's audience, sent to the state sender.
void netCancelAIDiplomacyRequest(Game& g);
// Asks player p for an audience, or accepts p's open request.
void netRequestHumanDiplomacy(Game& g, int p);
void netCancelHumanDiplomacyRequest(Game& g);
// The next requester to offer in the reply popup (one draw per requester
// waiting), -1 none.
int humanRequestingDiplomacy(Game& g);
Result<void> acceptDiplomacyRequest(Game& g, int p);
void refuseDiplomacyRequest(Game& g, int p);
void netNoteDiplomacyRequest(Game& g, int p);
// The next human to talk with computer empire c: -1 when one talks with
// it already or nobody waits for it; draws once when somebody waits.
int getNextAITalker(Game& g, int c);
// This player's request record (message 27), with its stale spans.
Bytes netRequestRecord(Game& g, std::vector<netSpan>& stale);

// The reply popup's pictures (BUFFER0.LBX 15 to 18).
struct replyPopup {
  std::shared_ptr<gfx::Picture> bg, accept, reject, wait;
};
Result<replyPopup> loadReplyToDiplomacyRequestPopup(Game& g);
// Offers every open request; true when one was offered.
Result<bool> checkForDiplomacyRequest(Game& g);
// 1 accept, 2 refuse, 3 later.
Result<int> doReplyToDiplomacyRequest(Game& g, int p);
Result<void> drawReplyToDiplomacyRequestPopup(Game& g, const replyPopup& pics, int p);
void setDiplomacyRequestHelpList(Game& g, int x, int y);

}  // namespace starmantle::game
