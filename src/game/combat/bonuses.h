#pragma once

// The combat bonuses, recomputed for every record at the start of every
// combat turn: attack, defence against beams and missiles, and the
// fleet-wide bonuses of officers and devices; the sides' ordnance, fixed
// for the battle.

#include <cstdint>
#include <span>

namespace starmantle::game {

struct Game;

std::int16_t offensiveCombatBonus(Game& g, int i);
// kind 0 against beams, 1 against missiles.
std::int16_t defensiveCombatBonus(Game& g, int i, int kind);
// The record's own defence devices; out gets its missile defence special.
std::int16_t shipSpecialsDefensiveBonus(Game& g, int i, int kind, std::int16_t& out);
std::int16_t fleetOffensiveBonus(Game& g, int side);
// out gets the fleet's missile defence device (kind 1).
std::int16_t fleetDefensiveBonus(Game& g, int side, int kind, std::int16_t& out);
std::int16_t fleetOrdnanceBonus(Game& g, int side);
// Sets the attack and both defence bonuses of records from..n-1 (with
// speeds, each record's current speed first), as the three calls above
// would one record after another. Without speeds, a record i with
// sameAs[i] >= 0 is a byte copy of that earlier record but for its ship
// index, and takes its bonuses.
void setCombatBonuses(Game& g, int from, bool speeds, std::span<const std::int16_t> sameAs = {});
// ordnance of the attacker and the defender: 100 plus their fleet bonus.
void setCombatOrdnanceValues(Game& g);

}  // namespace starmantle::game
