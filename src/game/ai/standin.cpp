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

// Stand-in: no empire orders; every colony makes its own choice.
void assignEmpireBuilding(Game&, colonyAI&) {}

}  // namespace starmantle::game
