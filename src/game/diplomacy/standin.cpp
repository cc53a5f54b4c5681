// Stand-ins for diplomacy and races until that area is built, each doing
// the least its callers need. The area's issue deletes this file.
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/diplomacy/services.h"
#include "game/turn/services.h"

namespace starmantle::game {

// Stand-in: relations do not move yet; each call is logged, so that the
// callers' rules can be followed.
void changeRelations(Game& g, int amount, int actor, int receiver, int reason, int parameter,
                     int extra) {
  Logf(g, "Change_Relations_ is not ported: {} from {} to {}, reason {} ({}, {})", amount, actor,
       receiver, reason, parameter, extra);
}

// Stand-in: only the status and the relation's draw of a declaration of
// war; agreements, tribute, treaties and memories are left as they were.
void declareWar(Game& g, int a, int b) {
  State& s = *g.state;
  if (a < 0 || b < 0 || a >= s.NumPlayers || b >= s.NumPlayers || a >= 8 || b >= 8) return;
  Player& pa = s.Players[static_cast<std::size_t>(a)];
  Player& pb = s.Players[static_cast<std::size_t>(b)];
  if (pa.TreatyStatus[static_cast<std::size_t>(b)] > 3) return;
  const int n = static_cast<int>(s.Random.Random(25));
  pa.Relations[static_cast<std::size_t>(b)] = static_cast<std::int8_t>(-(75 + n));
  pb.Relations[static_cast<std::size_t>(a)] = static_cast<std::int8_t>(-(75 + n));
  const bool human = pa.Objective == 100 || pb.Objective == 100;
  const int status = !human ? 4 : g.settings.Difficulty() >= 3 ? 6 : 5;
  pa.TreatyStatus[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(status);
  pb.TreatyStatus[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(status);
  Logf(g, "Declare_War_ is only partly ported: {} declares war on {}", a, b);
}

// Stand-ins: the turn steps are logged as not built.
void resolveDelayedDiplomacyOrders(Game& g) {
  stepNotPorted(g, "Resolve_Delayed_Diplomacy_Orders_");
}
void setOpportunityAttacks(Game& g) { stepNotPorted(g, "Set_Opportunity_Attacks_"); }
void clearDiplomacyMessages(Game& g) { stepNotPorted(g, "Clear_Diplomacy_Messages_"); }
void npcDiplomacy(Game& g) { stepNotPorted(g, "NPC_Diplomacy_"); }
void diplomacyGrowth(Game& g) { stepNotPorted(g, "Diplomacy_Growth_"); }
void resolveSpies(Game& g) { stepNotPorted(g, "Resolve_Spies_"); }
void determineFirstContacts(Game& g) { stepNotPorted(g, "Determine_First_Contacts_"); }
void determineDiplomacyMessages(Game& g) { stepNotPorted(g, "Determine_Diplomacy_Messages_"); }
void endOfTurnDiplomacyAdjustments(Game& g) {
  stepNotPorted(g, "End_Of_Turn_Diplomacy_Adjustments_");
}
void checkForCouncilMeetingStep(Game& g) { stepNotPorted(g, "Check_For_Council_Meeting_"); }

}  // namespace starmantle::game
