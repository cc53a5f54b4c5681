#pragma once

// The tactical computer player's turn of one ship (cur of the battle):
// retreat, target, movement to the range its weapons want, fire mount by
// mount, boarding and the last resort of blowing itself up; and the
// stasis and ammunition tests it rests on.

#include <array>
#include <cstdint>

namespace starmantle::game {

struct Game;

inline constexpr int kMoveCandidates = 20;
using moveCandidates = std::array<std::int16_t, kMoveCandidates>;

// Plays the turn of the current ship.
void doAutoShipTurn(Game& g);
// Moves the ship toward the range its class wants from the target and
// turns it toward the target; whether it moved at a cost.
bool autoMoveShip(Game& g, int ship, int target);
// Keeps a cell at the given distance from the target when it is among the
// 20 nearest to the class's distance; the best value so far comes back.
int evaluatePossibleMove(int distance, int x, int y, int rangeClass, int& count, moveCandidates& xs,
                         moveCandidates& ys, int best);
// Switches mount k on alone and returns what it should fire at, or -1;
// last is the record it fired at before.
std::int16_t autoMountTarget(Game& g, int k, std::int16_t& last);
bool isShipOutOfAmmo(Game& g, int ship);
bool checkForLaunchedFighters(Game& g, int ship);
bool isShipTargetedByMissile(Game& g, int ship);
bool doesShipHaveMissilesIncoming(Game& g, int ship);
void releaseSmallestShipFromStasis(Game& g, int side);
// The enemy records of the side not held in stasis; when all are held, the
// smallest held ship of the other side goes free.
std::int16_t aiStasisCheck(Game& g, int side);
// Whether the ship blows itself up now (one draw when it fears enough).
bool aiSelfDestructCheck(Game& g, int ship);
// Whether the human asked to stop automatic combat.
bool autoPressed(Game& g);
// Automatic combat off for the current ship's side; the network peer is
// told.
void toggleAutoCombatFlags(Game& g);
// One frame of the battle view while the battle is shown; a harness's
// phaseMark hears "frame shown" after it.
void combatFrame(Game& g);

}  // namespace starmantle::game
