#pragma once

// The rescue of Vorevu: the empire that beats the guardian of Kyrse gets the
// guardian's captive ship, the Avenger, with Vorevu as its captain when it
// has room for him, application 47 and up to three Veydran applications;
// a popup lists the technologies gained.

#include <cstdint>

#include "base/error.h"
#include "save/records.h"

namespace starmantle::game {

struct Game;

inline constexpr int kVorevu = 65;         // the leader
inline constexpr int kGuardianOwner = 9;   // the guardian's side, owner of the captive ship
inline constexpr int kVeydranField = 74;   // the tech field of the Veydran applications
inline constexpr int kVorevuTechApp = 47;  // the application that comes with the ship

// The whole grant; the battle code calls it for the empire that took Kyrse.
void giveVorevuSpecial(Game& g, int player);
// The first ship of the guardian's side becomes the player's Avenger at
// star 0 under Vorevu; its index, or -1 when the guardian holds no ship.
int assignVorevuShipToPlayer(Game& g, int player);
// The Avenger's fixed design.
save::Design vorevuShipDesign(Game& g);
// Grants up to n random applications of the Veydran field the player may
// get, one draw each, and lists them in vorevuTechs.
void getRandomVeydranTech(Game& g, int player, int n);
// The message box listing vorevuTechs; nothing when the list is empty.
Result<void> rescuedVorevuPopup(Game& g);

}  // namespace starmantle::game
