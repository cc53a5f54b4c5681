// Stand-ins for the computer players not built yet, each doing the least
// its callers need. The area's issue deletes this file.
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/turn/services.h"

namespace starmantle::game {

// Stand-in: the queue stays as it is, logged once.
void playerColonyAutobuild(Game& g, int) { logOnce(g, "Player_Colony_Autobuild_ is not ported"); }

// Stand-ins: the turn steps are logged as not built.
void doAILeaders(Game& g) { stepNotPorted(g, "Do_AI_Leaders_"); }
void allColonyAI(Game& g) { stepNotPorted(g, "All_Colony_AI_"); }
void moveAllAI(Game& g) { stepNotPorted(g, "Move_All_AI_"); }
void allAIColonize(Game& g) { stepNotPorted(g, "All_AI_Colonize_"); }
void allAITechSelect(Game& g) { stepNotPorted(g, "All_AI_Tech_Select_"); }

// Stand-in: no marooned leader is found, logged once.
bool maroonedHeroAtStarCanJoin(Game& g, int, int& leader, int) {
  logOnce(g, "Marooned_Hero_At_Star_Can_Join_ is not ported");
  leader = -1;
  return false;
}

// Stand-ins: founding and unloading are logged and change nothing.
void makeNewColonyOrOutpost(Game& g, int planet, int player, bool outpost) {
  Logf(g, "Make_New_Colony_Or_Outpost_ ({} on planet {} for player {}) is not ported",
       outpost ? "outpost" : "colony", planet, player);
}
int unloadTransports(Game& g, int colony, const std::vector<std::int16_t>& ships) {
  Logf(g, "Unload_Transports_ ({} ships onto colony {}) is not ported", ships.size(), colony);
  return 0;
}

// Stand-in: a joining leader brings no technology yet.
void giveLeaderSpecialsToPlayer(Game&, int, int) {}

// Stand-in: the designs stay as they are.
void initShipDesigns(Game&, int) {}

}  // namespace starmantle::game
