// The galaxy area's records, made with the Game.
#include "game/core/game.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/hittest.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/stars.h"
#include "game/galaxy/system_display.h"

namespace starmantle::game {

// Gives each of the galaxy area's records a fresh instance through an overload of makeRecord,
// chosen by the pointer type passed in. Each call assigns over whatever the pointer held, and a
// new record type needs its header included here and an overload of its own.
void makeRecord(recordPtr<mainScreenState>& r) { r = newRecord<mainScreenState>(); }
void makeRecord(recordPtr<mainPopups>& r) { r = newRecord<mainPopups>(); }
void makeRecord(recordPtr<systemDisplay>& r) { r = newRecord<systemDisplay>(); }
void makeRecord(recordPtr<fleetBox>& r) { r = newRecord<fleetBox>(); }
void makeRecord(recordPtr<shipStacks>& r) { r = newRecord<shipStacks>(); }
void makeRecord(recordPtr<mapMouse>& r) { r = newRecord<mapMouse>(); }
void makeRecord(recordPtr<starNameHighlight>& r) { r = newRecord<starNameHighlight>(); }

}  // namespace starmantle::game
