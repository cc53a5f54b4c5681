// The design area's records, made with the Game.
#include "game/core/game.h"
#include "game/design/design_state.h"

namespace starmantle::game {

void makeRecord(recordPtr<designState>& r) { r = newRecord<designState>(); }

}  // namespace starmantle::game
