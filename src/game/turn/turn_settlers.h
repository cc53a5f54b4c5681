#pragma once

// Settlers in transit: colonists sent from one colony to another travel as
// settler words of their empire (save::Settler) for some turns. The turn
// step "Move_Settlers_" counts their journeys down; on arrival they join
// their colony when it is still the empire's, not blockaded, not at the
// space anomaly and has room for their race, and are lost otherwise. Each
// empire hears once per destination planet.

#include "save/records.h"
#include "save/settler.h"

namespace starmantle::game {

struct Game;

void moveSettlers(Game& g);
// The settler joins the colony (0..249) when its race has room there; the
// farmers' limit may make it, or a farmer already there, a scientist.
bool addSettlerToColony(Game& g, save::Settler settler, int colony);
// Whether one more colonist of the race slot fits: colonists of races whose
// limit is at most the race's count against it, and with settlers on the
// way, the owner's settlers bound for the colony likewise.
bool roomForAnother(Game& g, const save::Colony& colony, int race, bool withSettlers);

}  // namespace starmantle::game
