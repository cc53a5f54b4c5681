#pragma once

// The tactical battle between two humans of a network game, fought on both
// machines in lock-step: each ship's turn is played on its owner's machine,
// every action goes to the other machine with the random state it starts
// from, and both machines meet at a barrier after each. The hooks the
// battle calls (tacticalNetSetup and the rest) are declared in services.h.

#include <cstdint>

#include "base/bytes.h"

namespace starmantle::game {

struct Game;

// The tactical messages.
inline constexpr int kTacActionMessage = 1000;
inline constexpr int kTacAutoOffMessage = 1002;
inline constexpr int kTacMissileImpactMessage = 1003;
inline constexpr int kTacBarrierMessage = 1004;
inline constexpr int kTacInitOrderMessage = 1005;

// Sends one action (message 1000) to the player's machine: the view's
// corner, the random state before the action, the code and its arguments.
void sendTacticalCombatMessage(Game& g, int player, int code, int a, int b, int c);
// The opponent of this machine's player in the battle (att, or def when
// att is this machine's player).
int tacOpponent(Game& g);
// Carries out one action of the opponent for the current record; the
// result a local action would have given (not 0 ends the side's turn).
// Arguments that name nothing of the battle make it nothing.
std::int16_t performTacticalAction(Game& g, int code, int a, int b, int c);

}  // namespace starmantle::game
