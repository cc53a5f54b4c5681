// The network game area's records, made with the Game.
#include "game/core/game.h"
#include "game/netgame/hotseat.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"

namespace starmantle::game {

void makeRecord(recordPtr<hotSeatState>& r) { r = newRecord<hotSeatState>(); }

void makeRecord(recordPtr<netGame>& r) {
  r = newRecord<netGame>();
  // The block's "none" values, as a new election leaves them.
  for (int i = 0; i < 8; ++i) {
    r->vote(i) = 255;
    r->voteSent(i) = 255;
  }
  r->turnHostID() = -1;
  r->ordersFrom() = 255;
  r->recordDue() = 255;
  r->dipPartner() = 255;
}

netGame& net(Game& g) { return *g.net; }

}  // namespace starmantle::game
