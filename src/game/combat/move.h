#pragma once

// Turning and moving the battle's records on the grid: the turn multiplier,
// the cost of a destination, the grid with the current ship's legal cells,
// turns in place and toward a cell, the straight move with the missiles
// that chase the ship and the enemies' defensive fire on the way, the stop
// short of a predicted missile impact, and the teleport jump. The facing
// rule itself is getFacing (geometry.h).

#include <cstdint>
#include <optional>

namespace starmantle::game {

struct Game;
struct missileSave;

// Movement points per facing step: 1 with special 18, else 0 with special
// 17, else 2.
int turnMultiplier(Game& g, int ship);
// The facing steps from one facing to another the short way (0..8), and
// the direction a turn takes (-1 or +1).
int facingSteps(int from, int to);
int turnDirection(int from, int to);
std::int16_t moveCost(Game& g, int ship, int x, int y);
// Rebuilds the grid; for the current ship also its legal cells (2000).
void assignCombatGrids(Game& g, int ship);
void setLegalMoves(Game& g, int ship, int reach, bool check);
// The switch of a fitted special n (false for n of 39 and above).
bool specialIsTurnedOn(Game& g, int ship, int n);
// Turns the ship to the facing step by step, free of cost.
void rotateShip(Game& g, int ship, int facing);
// Turns the ship toward the cell, paying for the steps it can.
void turnToFace(Game& g, int ship, int x, int y);
// Advances (px, py), which lies on the line (x1, y1)..(x2, y2), by step
// pixels.
void absoluteInterpolateLine(int& px, int& py, int x1, int y1, int x2, int y2, int step);
// Whether a missile strikes during the move to the pixel point (x, y); a
// move cut short by an impact on the way comes back in (x, y). facing
// comes back as the facing the turn reaches.
bool testMoveUntilImpact(Game& g, int ship, int& x, int& y, int& facing);
bool rotateShipUntilImpact(Game& g, int ship, int& facing, missileSave& saved);
// Moves the ship to the cell; the movement points for the caller to
// deduct.
std::int16_t moveShip(Game& g, int ship, int x, int y);
// Enemy records fire at the ship passing the pixel point (x, y) on its way
// to (dx, dy).
void defensiveFireCheck(Game& g, int ship, int x, int y, int dx, int dy);
// The chance in percent that a record with the defensive-fire reach fires
// at a ship passing at the range (1..8); none for the reaches 25..27,
// which no record keeps.
std::optional<int> defensiveFireChance(int range, int reach);
void drawTeleportingShip(Game& g, int ship, int x, int y);

}  // namespace starmantle::game
