#pragma once

// Loading the state's ships into the tactical battle's records: the
// internal systems' points, the shields and the special devices' start.

#include <cstdint>

#include "game/combat/tactical.h"

namespace starmantle::game {

struct Game;

// Fills record i from ship `ship` of the state (0..499).
void loadCombatShip(Game& g, int ship, int i);
// The internal systems of the record, full and current points.
void initInternalSpaceRec(Game& g, tship t);
// The space of one weapon of a mount, before miniaturisation.
std::int16_t oneWeaponSpaceWithoutMLevel(Game& g, int weapon, int arc, int ammo,
                                         std::uint16_t mods);
// The full shield points of one arc of record i.
std::int16_t calcCombatShieldMax(Game& g, int i);
// The start state of record i's special devices.
void initSpecialDevices(Game& g, int i);
// The attack bonus of record i's computer; 0 once the computer is knocked
// out.
std::int16_t computerBonus(Game& g, int i);

}  // namespace starmantle::game
