#pragma once

// The defended planet: the attacked colony as record 0 of the battle, its
// orbital station as one more record, the Artemis net that strikes the
// attackers before the defenders load, and the bombardment that fires the
// attackers' ships at the planet record outside the battle.
// (tacticalBombardment itself is declared in services.h.)

#include <cstdint>
#include <span>

#include "base/error.h"
#include "game/combat/tactical.h"

namespace starmantle::game {

struct Game;

// Record 0 from the colony (the empty planet record, out of battle, when
// colony is -1), then the colony's orbital station, if any, into record n
// (n raised). With a combat screen the colony's picture is loaded.
Result<void> loadColonyDefense(Game& g, int colony);
// Fills record 0 as the colony's planet.
void loadTacticalColony(Game& g, int colony);
// Loads the warships among the ships, in their order, into the cleared
// records n onward (n raised), at most up to record 208. Where sameAs has
// room, a record loaded as a copy of an earlier one gets that record's
// index there, any other -1.
void loadBombardingShips(Game& g, std::span<const std::int16_t> sorted,
                         std::span<std::int16_t> sameAs = {});
// Fills record n as an orbital station of kind 6, 7 or 8 for the defender;
// the caller raises n.
void loadCombatSatelite(Game& g, int kind);
// The Artemis net strikes the loaded attackers (records 1..n-1): true when
// none of them survived (also when there were none).
bool applyTacticalArtemisNet(Game& g);
// Fills mounts of t from `next` (raised) with count weapons in all arcs, at
// most `each` a mount; a count of 0 still takes one mount, and mounts past
// the eighth are dropped.
void fillMountGroup(tship t, int& next, int weapon, int mods, int ammo, int count, int each);
// Sorts state ship indices by their design's hull size, largest first, in
// the classic quicksort's order for equal sizes.
void sortShipsLargestFirst(Game& g, std::span<std::int16_t> ships);

}  // namespace starmantle::game
