// The colony area's records, made with the Game.
#include "game/colony/buildq_state.h"
#include "game/colony/colony_screen_state.h"
#include "game/core/game.h"

namespace starmantle::game {

void makeRecord(recordPtr<buildQueueState>& r) { r = newRecord<buildQueueState>(); }
void makeRecord(recordPtr<colonyScreenState>& r) { r = newRecord<colonyScreenState>(); }
void makeRecord(recordPtr<colonyGlobals>& r) { r = newRecord<colonyGlobals>(); }

}  // namespace starmantle::game
