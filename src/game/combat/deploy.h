#pragma once

// The records' places on the battle grid before the first combat turn, and
// what each record gets at the start of its turns: movement points, shots
// and the state of its devices; and how close the nearest enemy can come,
// which decides defensive fire. The movement points themselves are
// calcCurrentSpeed (ship_stats.h).

#include <cstdint>

namespace starmantle::game {

struct Game;

// Places every record and sorts the records by size, largest first: the
// records' final indices.
void deployShips(Game& g);
// Whether a defender may stand at cell (x, y); satellite is the index of
// the satellite record, -1 for none.
bool shipCanDeployAt(Game& g, int x, int y, int satellite);
void initShipForStartOfTurn(Game& g, int i);
// The defensive-fire reach kept in defFireRange: 255 without a beam mount
// that can fire, else the fewest moves an enemy lacks to reach the
// record, 1..24.
std::uint8_t maxDefensiveFireRange(Game& g, int i);

}  // namespace starmantle::game
