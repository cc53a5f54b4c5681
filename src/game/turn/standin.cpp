// Stand-ins for the turn rules not built yet, each doing the
// least its callers need. The area's issue deletes this file.
#include "game/turn/services.h"

#include <algorithm>

#include "game/core/state.h"

namespace starmantle::game {

// Stand-ins: the turn steps not built yet are logged each turn. Each
// phase that is built deletes its line here.
void processTradeAndResearchAgreements(Game& g) {
  stepNotPorted(g, "Process_Trade_And_Research_Agreements_");
}
void applyAllPlayerChanges(Game& g) { stepNotPorted(g, "Apply_All_Player_Changes_"); }
void eventTwiddle(Game& g) { stepNotPorted(g, "Event_Twiddle_"); }
void moveSettlers(Game& g) { stepNotPorted(g, "Move_Settlers_"); }
void computeContacts(Game& g) { stepNotPorted(g, "Compute_Contacts_"); }

// Stand-in until the contacts step: the spies' return that an eliminated
// empire's rivals need.
void bringHomeSpiesVs(State& s, int player, int other) {
  if (player < 0 || player >= kMaxPlayers || other < 0 || other >= kMaxPlayers) return;
  auto& spies = s.Players[static_cast<std::size_t>(player)].Spies;
  auto& away = spies[static_cast<std::size_t>(other)];
  auto& home = spies[static_cast<std::size_t>(player)];
  const int n = away & 0x3F;
  if (n == 0) return;
  home = static_cast<std::uint8_t>((home & 0xC0) | std::min((home & 0x3F) + n, 0x3F));
  away &= 0xC0;
}

}  // namespace starmantle::game
