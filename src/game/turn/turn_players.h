#pragma once

// The player phase (turn step Apply_All_Player_Changes_): each empire pays
// its upkeep, selling what it must while its treasury would fall below
// zero (ships, buildings, spies and leaders in a fixed order), adds the
// turn's income, rolls for a research breakthrough and recounts the worth
// of its technology. The sale draws only to choose among buildings of equal
// worth; the breakthrough draws once an empire with a field to research.

#include <cstdint>
#include <span>

namespace starmantle::game {

struct Game;

inline constexpr std::uint32_t kResearchBuildings = 0xED903;  // +1..+4: building numbers

void applyAllPlayerChanges(Game& g);
void playerMaintenance(Game& g, int player);
// One entry of a sale list: while broke, the player's ship of the design
// type with the lowest worth (by its low 16 bits; 32767 and up never) is
// scrapped, at a colony only or anywhere, sparing busy ships or not.
void killShips(Game& g, int player, bool atColony, bool spareBusy, int type,
               std::span<const std::int32_t> shipWorth);
void checkForResearchBreakthrough(Game& g, int player);
// The field researched: a hyper-advanced field gains a level; another field
// advances and grants the chosen application, or all of them (the flag,
// the whole-fields pick, and the fields that come whole).
void givePlayerField(Game& g, int player, int field, bool all);
void computePlayerTotalKnownTechCost(Game& g, int player);
// Sells the research buildings of every colony of the player; a queue
// that starts with one turns to trade goods.
void killResearchBuildings(Game& g, int player);
// The sale value that orders the buildings: the cost, weighted up for the
// buildings an empire least wants to lose.
std::int32_t buildingWorth(Game& g, int colony, int building);
// Whether the ship is at (or departing from) a star where its owner has a
// colony.
bool shipIsAtColony(Game& g, int ship);

}  // namespace starmantle::game
