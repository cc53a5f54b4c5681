// The network game area's records, made with the Game.
#include "game/core/game.h"
#include "game/netgame/hotseat.h"

namespace starmantle::game {

void makeRecord(recordPtr<hotSeatState>& r) { r = newRecord<hotSeatState>(); }

}  // namespace starmantle::game
