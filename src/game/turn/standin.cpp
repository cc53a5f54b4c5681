// Stand-ins for the turn rules not built yet, each doing the
// least its callers need. The area's issue deletes this file.
#include <algorithm>

#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/turn/services.h"

namespace starmantle::game {

// Stand-in until the Veydran raids place ships: the ship is made at the
// star itself, scattered or not, in the first free record reserved for
// non-players (owner 8, dead or past NumShips).
int setNonplayerShipXY(Game& g, int star, int owner, const save::Design* design, bool) {
  State& s = *g.state;
  const Star* st = s.starAt(star);
  if (st == nullptr) return -1;
  for (int i = 0; i < kMaxShips; ++i) {
    Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Owner != 8 || (sh.Status != 5 && i < s.NumShips)) continue;
    s.NumShips = static_cast<std::int16_t>(std::max<int>(s.NumShips, i + 1));
    sh = Ship{};
    if (design != nullptr) sh.Design = *design;
    sh.Owner = static_cast<std::int8_t>(owner);
    sh.Design.Builder = static_cast<std::uint8_t>(owner);
    sh.Location = static_cast<std::int16_t>(star);
    sh.Officer = -1;
    sh.X = st->X;
    sh.Y = st->Y;
    sh.Design.BuildDate = static_cast<std::uint16_t>(s.Stardate);
    return i;
  }
  return -1;
}
// Stand-ins: the turn steps not built yet are logged each turn. Each
// phase that is built deletes its line here.
void processTradeAndResearchAgreements(Game& g) {
  stepNotPorted(g, "Process_Trade_And_Research_Agreements_");
}
void applyAllPlayerChanges(Game& g) { stepNotPorted(g, "Apply_All_Player_Changes_"); }
void doSurrenders(Game& g) { stepNotPorted(g, "Do_Surrenders_"); }
void eventTwiddle(Game& g) { stepNotPorted(g, "Event_Twiddle_"); }
void moveSettlers(Game& g) { stepNotPorted(g, "Move_Settlers_"); }
void checkAllRebellions(Game& g) { stepNotPorted(g, "Check_All_Rebellions_"); }
void computeContacts(Game& g) { stepNotPorted(g, "Compute_Contacts_"); }

}  // namespace starmantle::game
