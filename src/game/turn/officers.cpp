// The two ways a leader leaves its post. A colony leader (Type 1) holds its
// employer's entry in its star's Officer table; a ship officer is named by
// its ship's Officer field. Both are cleared before the leader's own
// record, and the employer's colonies follow, since a colony leader's
// skills change their figures.
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/turn/services.h"

namespace starmantle::game {
namespace {

constexpr int kColonyLeader = 1;
constexpr std::int8_t kDead = static_cast<std::int8_t>(254);

bool employed(const Leader& l) { return l.Owner >= 0 && l.Owner < kMaxPlayers; }

// Clears the post that names the leader. A ship keeps another officer that
// has taken the post since only when onlyIfNamed is set.
void leavePost(State& s, int leader, const Leader& l, bool onlyIfNamed) {
  if (l.Location < 0) return;
  if (l.Type != kColonyLeader) {
    Ship* sh = s.shipAt(l.Location);
    if (sh != nullptr && (!onlyIfNamed || sh->Officer == leader)) sh->Officer = -1;
    return;
  }
  if (!employed(l)) return;
  if (Star* st = s.starAt(l.Location)) st->Officer[static_cast<std::size_t>(l.Owner)] = -1;
}

// Status, ETA and location of a leader off its post, then its employer's
// colonies when it led one.
void offPost(Game& g, Leader& l, std::int8_t status) {
  l.Status = status;
  l.ETA = 0;
  l.Location = -1;
  if (l.Type == kColonyLeader && employed(l)) doPlayerColonyCalculations(g, l.Owner);
}

}  // namespace

void killOfficer(Game& g, int leader) {
  State& s = *g.state;
  Leader* l = s.leaderAt(leader);
  if (l == nullptr) return;
  leavePost(s, leader, *l, false);
  offPost(g, *l, kDead);
}

void moveOfficerToPool(Game& g, int leader) {
  State& s = *g.state;
  Leader* l = s.leaderAt(leader);
  if (l == nullptr) return;
  if (l->Status != 5) leavePost(s, leader, *l, true);
  offPost(g, *l, 0);
}

}  // namespace starmantle::game
