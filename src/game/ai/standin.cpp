// Stand-ins for the computer players not built yet, each doing the least
// its callers need. The area's issue deletes this file.
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/turn/services.h"

namespace starmantle::game {

// Stand-in: the queue stays as it is, logged once.
void playerColonyAutobuild(Game& g, int) { logOnce(g, "Player_Colony_Autobuild_ is not ported"); }

// Stand-ins: the turn steps are logged as not built.
void applyEvolutionaryUpgrades(Game& g) { stepNotPorted(g, "Apply_Evolutionary_Upgrades_"); }
void computeAIData(Game& g) { stepNotPorted(g, "Compute_AI_Data_"); }
void doAILeaders(Game& g) { stepNotPorted(g, "Do_AI_Leaders_"); }
void computeEmpireBuildingNeeds(Game& g) { stepNotPorted(g, "Compute_Empire_Building_Needs_"); }
void allColonyAI(Game& g) { stepNotPorted(g, "All_Colony_AI_"); }
void moveAllAI(Game& g) { stepNotPorted(g, "Move_All_AI_"); }
void allAIColonize(Game& g) { stepNotPorted(g, "All_AI_Colonize_"); }
void allAITechSelect(Game& g) { stepNotPorted(g, "All_AI_Tech_Select_"); }

// Stand-in until the computer players' technology summary: the plain search
// that the ground bonuses need.
int playerBestFromTable(Game& g, int player, int count, std::uint32_t address, int size) {
  const Player& p = g.state->player(player);
  for (int k = count; k >= 1; --k) {
    const int app = g.exe->i16(address + static_cast<std::uint32_t>(size * k));
    if (app >= 0 && app < static_cast<int>(p.AppStatus.size()) &&
        p.AppStatus[static_cast<std::size_t>(app)] == 3)
      return k;
  }
  return 0;
}

// Stand-in: a joining leader brings no technology yet.
void giveLeaderSpecialsToPlayer(Game&, int, int) {}

}  // namespace starmantle::game
