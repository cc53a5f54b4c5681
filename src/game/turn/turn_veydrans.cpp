// The Veydran raids.
#include "game/turn/turn_veydrans.h"

#include "game/turn/services.h"

namespace starmantle::game {

void veydranInvasionStep(Game& g) { stepNotPorted(g, "Veydran_Invasion_Check_"); }

}  // namespace starmantle::game
