#pragma once

// How much damage a ship can take: a design's structure, a ship's armour
// hit points, the best armour an owner knows, and a ship's full and
// remaining hit points. They read the classic hull and armour tables and
// change nothing.

#include <cstdint>

#include "save/records.h"

namespace starmantle::game {

struct Game;

int designStructure(Game& g, const save::Design& design);
int shipStructure(Game& g, int ship);
int shipArmorHits(Game& g, int ship);
// Armour index 1..6 for empires; fixed values for the other sides.
int bestArmor(Game& g, int owner);
std::int16_t maxShipHits(Game& g, int ship);
std::int16_t currentShipHits(Game& g, int ship);

}  // namespace starmantle::game
