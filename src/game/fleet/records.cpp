// The fleet area's records, made with the Game.
#include "game/core/game.h"
#include "game/fleet/fleet_icons.h"

namespace starmantle::game {

void makeRecord(recordPtr<fltScreen>& r) { r = newRecord<fltScreen>(); }

}  // namespace starmantle::game
