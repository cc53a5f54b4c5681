#pragma once

// The resume after a lost player: every remaining machine goes back to the
// start of the turn; the acting machine reloads the turn's start, opens the
// game to newcomers and offers the lost players' places to them, and then
// starts the reloaded game as a loaded network game, which the others
// receive from it. The players can also go on without the lost ones.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::game {

struct Game;

// Runs the screen function; interrupted (true) when a resume unwound it.
struct resumableResult {
  bool interrupted = false;
  Result<void> result;
};
resumableResult netResumable(Game& g, const std::function<Result<void>()>& screen);

// Starts a resume for the lost player p (raises netResume) unless one runs.
void netLose(Game& g, int p);

// The human players whose machine is no longer a member.
std::vector<std::string> netLostNames(Game& g);
// The lost names for the confirmation: on the acting machine every human
// without a machine, elsewhere those the resume began with.
std::vector<std::string> netLostNamesNow(Game& g);
// The waiting screen's text while a resume runs.
std::string netResumeText(Game& g);
// The confirmation's text for the names.
std::string netGoOnText(const std::vector<std::string>& names);

// The resume on this machine, on the acting machine and on the others.
Result<void> netResumeScreen(Game& g);
Result<void> netResumeHost(Game& g);
Result<void> netResumeWait(Game& g);
// Frees the places of players whose machines are gone; the members now.
std::vector<std::uint16_t> netResumeFreeLost(Game& g);
// Offers a place to the joining member d: a lobby player who comes back
// under his old name only his old place, anyone else every free place.
void netResumeAsk(Game& g, std::uint16_t d);
Result<bool> netResumeGoOnBox(Game& g);

}  // namespace starmantle::game
