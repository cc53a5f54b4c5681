// The combat screen: loading, remaps and closing.
#include "game/combatview/screen.h"

#include "game/combat/tactical.h"
#include "game/core/game.h"

namespace starmantle::game {

combatScreen* combatScreenOf(Game& g) { return g.tc ? g.tc->scr.get() : nullptr; }

Result<std::string> cmbtLBX(Game&, std::uint32_t) { return std::string(); }
Result<void> combatScreenLoad(Game&) { return {}; }
combatEffects combatEffectFlags(Game&) { return {}; }
Result<void> combatScreenRemaps(Game&, const combatEffects&) { return {}; }
Result<void> combatShipPalette(Game&, int) { return {}; }
Result<void> combatShipPictures(Game&) { return {}; }
Result<picturePtr> combatShipPicture(Game&, int) { return picturePtr(); }
void setRecordPicture(Game&, int, picturePtr) {}
picturePtr recordPicture(Game&, int) { return {}; }
Result<void> loadCombatColonyPicture(Game&, int) { return {}; }
Result<void> combatScreenClose(Game&) { return {}; }

}  // namespace starmantle::game
