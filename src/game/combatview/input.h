#pragma once

// Human input on the combat screen: one pass of the side to move (a human
// on this machine gives one input, the opponent's machine is replayed, the
// computer plays its ship), the click on the battle view, the choice of the
// current ship, the still picture of super-fast combat, the sliding options
// panel and the ship view opened from the battle. In a network battle every
// changing action is sent (tacSend codes 10000..10017) before it is done.

#include <cstdint>
#include <functional>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// Tests watch the actions the screen sends (before tacSend); absent in
// play.
inline std::function<void(int code, int a, int b, int c)> tacSendWatch;

// The network tactical action codes.
inline constexpr int kTacSelfDestruct = 10000;
inline constexpr int kTacAutoTurn = 10001;
inline constexpr int kTacDone = 10004;
inline constexpr int kTacMove = 10005;
inline constexpr int kTacFire = 10006;
inline constexpr int kTacMissileWarning = 10007;
inline constexpr int kTacAutoCombat = 10008;
inline constexpr int kTacWait = 10009;
inline constexpr int kTacMount = 10010;
inline constexpr int kTacRetreat = 10011;
inline constexpr int kTacTurnToFace = 10012;
inline constexpr int kTacReleaseStasis = 10013;
inline constexpr int kTacChooseShip = 10014;
inline constexpr int kTacBoard = 10015;
inline constexpr int kTacEndTurn = 10016;
inline constexpr int kTacAllWait = 10017;

// One pass of the combat screen for the side to move; not 0 ends the side
// turn. Errors of drawing, boxes and input are fatal (raised).
std::int16_t combatScreenPass(Game& g, int side);
// Waits for one input of the human and carries it out.
std::int16_t combatHumanPass(Game& g, int side);
// Carries out one input (a field id, its negative for a right press, 0
// none) of the human; the result of the pass.
std::int16_t combatInput(Game& g, int side, std::int64_t in);
// A left press on the battle view.
std::int16_t combatGridClick(Game& g);
// The pointer shape over the battle view from the classic region list.
void setViewPointer(Game& g);
// Message n of the rules texts in the standard text box.
void combatMessage(Game& g, int n);
// Whether the current ship has no moves and no shots left.
bool shipDoneCheck(Game& g);
// Makes record r the current one (the planet only with armed buildings).
void setCurShipTo(Game& g, int r);
Result<void> drawSuperFastScreen(Game& g);
Result<void> moveOptionsBackground(Game& g);
Result<void> displayCombatViewShip(Game& g, int r);

// Whether a network action's arguments name what it may touch: a record
// 0..n-1, a missile slot 0..299, a mount 0..7, a cell of the grid (and,
// for a move, a legal one). An action that fails is refused and logged
// once.
bool tacActionValid(Game& g, int code, int a, int b, int c);
// Carries out an action the opponent's machine sent, for the current
// record, after tacActionValid; the result a pass would have given.
std::int16_t tacticalReplayAction(Game& g, int code, int a, int b, int c);
// While a side fights automatically on the screen: one poll, true when the
// whole-screen field that switches it off was pressed.
bool screenAutoPressed(Game& g);

}  // namespace starmantle::game
