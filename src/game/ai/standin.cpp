// Stand-ins for the computer players not built yet, each doing the least
// its callers need. The area's issue deletes this file.
#include "game/ai/economy.h"
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/turn/services.h"
#include "game/turn/turn_production.h"

namespace starmantle::game {

// Stand-in: the queue stays as it is, logged once.
void playerColonyAutobuild(Game& g, int) { logOnce(g, "Player_Colony_Autobuild_ is not ported"); }

// Stand-ins: the turn steps are logged as not built.
void doAILeaders(Game& g) { stepNotPorted(g, "Do_AI_Leaders_"); }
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

// Stand-ins of the empire's economy before its jobs: queues, designs,
// freighters and treasury stay as they are.
void clearBuildQueuesIfNewTech(Game&, colonyAI&, bool) {}
void keepShipDesignsUpToDate(Game&, colonyAI&) {}
void freighterCheat(Game&, int) {}
void doShipUpgradeCheats(Game&, colonyAI&) {}
void empireBuyOutright(Game&, int) {}
// Stand-ins: no empire orders, and a colony's queue stays as it is.
void assignEmpireBuilding(Game&, colonyAI&) {}
void assignColonyNewBuilding(Game&, int) {}

// Stand-in: a joining leader brings no technology yet.
void giveLeaderSpecialsToPlayer(Game&, int, int) {}

// Stand-in until the computers' buying is built: the price as buying
// outright reckons it.
std::int32_t colonyCostToBuyGivenProduct(Game& g, const save::Colony& c, int code, int production) {
  if (code == -1 || code == -2 || code == -3 || code == -37 || code == -38) return 0;
  const std::int32_t cost = colonyProductCost(g, c, code);
  const std::int32_t p = production;
  if (p >= cost) return 0;
  if (p >= cost / 2) return 2 * cost - 2 * p;
  const std::int32_t tenth = cost / 10;
  const std::int32_t e = 2 * cost + 3 * (cost / 2);
  return p < tenth ? e + 5 * tenth - 10 * p : e - 5 * p;
}

// Stand-in until the computers' buying is built.
void colonyBuyOutright(Game& g, int colony) {
  save::Colony* c = g.state->colonyAt(colony);
  if (c == nullptr) return;
  save::Player* p = g.state->playerAt(c->Owner);
  if (p == nullptr) return;
  p->BC -= colonyCostToBuyGivenProduct(g, *c, c->Queue[0], c->Production);
  c->Pending = static_cast<std::int16_t>(colonyProductCost(g, *c, c->Queue[0]) - c->Production);
}

// Stand-in until the computers' designs are built: no drive and no armour.
void loadSupportShipDesign(Game& g, int player, save::Design& d, std::uint32_t names, int type,
                           int picture) {
  d = save::Design{};
  auto name = g.exe->bytes(names + 16u * g.settings.Language(), 16);
  std::copy(name.begin(), name.end(), d.Name.begin());
  d.Name[15] = 0;
  d.Type = static_cast<std::uint8_t>(type);
  d.Picture = static_cast<std::uint8_t>(picture);
  std::int32_t cost = type == 1 ? 500 : 100;
  const int government = g.state->player(player).Picks[0];
  if (government == 0) cost = (cost + 1) * 2 / 3;
  if (government == 1) cost = (cost + 2) / 3;
  d.Cost = static_cast<std::int16_t>(cost);
}

// Stand-in until the computers' designs are built.
void loadColonyShipDesign(Game& g, int player, save::Design& d) {
  g.spare.design = d;
  g.spare.saved = true;
  loadSupportShipDesign(g, player, d, 0x17CFEE, 1, 45);
  d.Specials[1] |= 8;
}

}  // namespace starmantle::game
