#pragma once

// The classic integer trigonometry of the map: directions in whole degrees
// from the arctangent table, scaled sines from the sine table, and the
// step of a point toward a target that the map scroll and the system
// display share.

#include <cstdint>

namespace starmantle::game {

struct Game;

// The direction of (dx, dy) in whole degrees, 0 to 359; screen y grows
// downward, so 90 points down.
int getAngle(Game& g, int dx, int dy);
// r x sin(angle), rounded; any angle, any sign of r.
int sin(Game& g, std::int16_t angle, int r);
// Moves (x, y) by step map units toward (tx, ty), never past it.
void interpolateLine(Game& g, std::int16_t& x, std::int16_t& y, std::int16_t tx, std::int16_t ty,
                     int step);

}  // namespace starmantle::game
