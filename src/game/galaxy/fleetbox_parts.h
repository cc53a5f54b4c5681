#pragma once

// What the fleet box's three files share and nothing else uses.

#include <array>
#include <cstdint>
#include <utility>

#include "game/core/state.h"

namespace starmantle::game {

struct Game;

namespace fleetparts {

inline constexpr const char* kFleetPictures = "BUFFER0.LBX";
inline constexpr const char* kShipPictures = "SHIPS.LBX";

// Box 2 is open.
bool open(Game& g);
// Width and height of a BUFFER0.LBX entry; 0, 0 (logged once) when it
// cannot be read.
std::pair<int, int> size(Game& g, int entry);
// The ship of a stack node (ship 0 for a node out of range), and the ship
// record.
int nodeShip(Game& g, int node);
const Ship& shipOf(Game& g, int node);
// The first node of the shown stack without the side effects of
// nodePtrFromShipStack; -1 none.
int leadNode(Game& g);
// The stack holding the ship; -1 none.
int stackOfShip(Game& g, int ship);
// A ship's bit in a 504-bit ship set.
bool bit(const std::array<std::uint8_t, 63>& set, int ship);
void setBit(std::array<std::uint8_t, 63>& set, int ship, bool on);

}  // namespace fleetparts
}  // namespace starmantle::game
