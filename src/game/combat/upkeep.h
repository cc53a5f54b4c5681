#pragma once

// The battle's upkeep between and after combat turns: shields recharge,
// engineers and repair systems mend damage, the planet's fighter bays
// refill, black holes crush what they hold and plasma webs burn; and the
// retreat of a record that was ordered out of the battle. retreatShip
// itself is declared in services.h.

#include <cstdint>

namespace starmantle::game {

struct Game;

// The upkeep after every combat turn, once turn has been raised.
void endOfTurnBookkeeping(Game& g);
void rechargeShields(Game& g);
void repairAllCombatShips(Game& g);
// The best engineer bonus among the side's officers in battle.
std::int16_t fleetEngineerBonus(Game& g, int side);
// Mends p percent of record i's damage: structure first, then armour, then
// the internal systems.
void repairCombatShip(Game& g, int i, int p);
// The armour record i returns to when repaired: the saved ship's, or the
// station's and the Veydran ship's from the hull and armour tables.
int combatShipFullArmor(Game& g, int i);
// The side's records held by a black hole count one more turn; the third
// destroys them.
void incrementBhg(Game& g, int side);
// The plasma webs on the side's records burn each shield arc, then weaken.
void plasmaWebDamage(Game& g, int side);
// The record turns to face away from the enemy before it warps out.
void drawRetreatingShip(Game& g, int i);
// Whether record i cannot leave now; its order is then cancelled.
bool retreatBlocked(Game& g, int i);

}  // namespace starmantle::game
