#pragma once

// Production: each colony builds the product at the head of its seven-entry
// queue. The colony's spare industry is stored toward the product, and when
// its cost is reached the product is delivered (a building, a new or
// refitted ship, five freighters, a spy, an android colonist), the owner
// hears of it and the queue moves on; the rest of the industry carries
// over. Here too: the cost of every product code, the making of a ship
// record for an empire, the numbering of ship names and the tidying of the
// queue.

#include <cstdint>

namespace starmantle::save {
struct Colony;
struct Design;
struct Player;
}  // namespace starmantle::save

namespace starmantle::game {

struct Game;
struct State;

// One turn of production at the colony.
void applyProduction(Game& g, int colony);
std::int32_t colonyProductCost(Game& g, const save::Colony& c, int code);

void completeBuilding(Game& g, int colony, int building);
void completeShip(Game& g, int colony);
struct androidResult {
  bool added = false;
  bool noRoom = false;  // a colonist was displaced, or would have had to be
};
androidResult addAndroid(Game& g, int colony);

// A new ship of the player's design slot (0..5) at the colony's star, in
// the first record the player owns that is free or past NumShips; -1
// without one. Never takes another empire's record.
int createShip(Game& g, int player, int slot, int colony);
// The design copy's name numbered with the player's counter for its hull.
void numberShipName(Game& g, save::Player& player, save::Design& design);

void colonyProductionCalculation(Game& g, int colony);
// Artificial planets queued at the star's colonies go once the star has
// no asteroid belt or gas giant left to turn.
void deleteObsoleteArtificialPlanetsUnderConstruction(Game& g, int star);
// Closes up the queue's empty entries and drops repeat markers at its head.
void fixColonyQueue(State& s, int colony);

}  // namespace starmantle::game
