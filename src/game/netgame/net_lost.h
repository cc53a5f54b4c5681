#pragma once

// Lost players and drop-outs: the drop-out record, the repairs a loss
// makes, the restart of a turn whose host was lost, the notices and the
// two endings of a network game.

#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::game {

struct Game;

// Whether this machine acts for the others on a loss: the first member
// that plays a player is this one.
bool netInjector(Game& g);
// Hands the lost machine's player k to the computer on every machine.
void netSendDropOut(Game& g, int k, std::uint16_t member);
// The leaving player's record and his stars' surrender entries, 3825 bytes.
Bytes dropOutRecord(Game& g, int p);
void decodeDropOutTail(Game& g, int p);
void netLostFixups(Game& g, int p);
// Ends the game for all when p, the battle opponent, was lost.
void netLostOpponent(Game& g, int p);
// Prepares the restart of a turn whose host was lost.
void netRestartTurnState(Game& g);
// Ends the network game on this machine, or on every machine.
[[noreturn]] void netEndWith(Game& g, const std::string& text);
[[noreturn]] void netAbort(Game& g, const std::string& text);

}  // namespace starmantle::game
