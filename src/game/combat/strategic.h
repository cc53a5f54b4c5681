#pragma once

// Strategic combat: a battle fought without the grid, each warship, base and
// armed colony one compact record (qcombat of record.h) exchanging missile,
// special, beam and bomb attacks in rounds. strategicCombat itself is
// declared in services.h.

#include <cstdint>
#include <span>

namespace starmantle::game {

struct Game;
struct State;

// The best officers aboard a side's ships: each bonus the highest any of
// them gives.
struct leaderBonuses {
  int defense = 0;
  int ordnance = 0;
  int engineer = 0;
  int attack = 0;
  int monsterAttack = 0;  // not used by strategic combat
};
leaderBonuses leaderCombatBonuses(Game& g, std::span<const std::int16_t> ships);
// A skill's bonus by the leader's level: the basic bit 5L + 5, else the
// expert bit (15L + 15) / 2. Bits of SpecialSkills.
int combatOfficerBonus(Game& g, int leader, int basicBit, int expertBit);
int engineerBonus(Game& g, int leader);

// A 16-bit field of hull row 0..8 (k 10..20: beam, missile, special and
// bomb shots, defence, hit points); a weapon's field (k 20 least, 22
// greatest damage).
std::int16_t stratHullI16(Game& g, int hull, int k);
std::int16_t stratWeaponI16(Game& g, int weapon, int k);
// A side's equipment.
int baseGenericOcv(Game& g, int side);
int bestMissileWeapon(Game& g, int side);
int bestStratSpecial(Game& g, int side, int size);

// Loading: one side's ships with its officers' bonuses (record 0 the
// colony when the side defends it, then its base); the Veydran home fleet.
void qloadShips(Game& g, std::span<const std::int16_t> ships, int defense, int ordnance,
                int attack);
void qloadVeydranDefenseFleet(Game& g);
void qloadCombatVeydranShip(Game& g, int size);

// The attacks of record r; each takes its next target when it destroys one.
int qgetTarget(Game& g, int r);
void applyDamageToQship(Game& g, int r, int amount);
void missileAttack(Game& g, int r, int t);
void beamAttack(Game& g, int r, int t);
void stratSpecialAttack(Game& g, int r, int t);
void stratBombAttack(Game& g, int r);
void resolveStratColonyDamage(Game& g);
// True when the net destroyed every attacker.
bool applyCombatArtemisNet(Game& g);

// The Veydran home lost a defender of the hull size; the fleet out on raids
// replaces it while it has one.
void killVeydranDefensiveShip(State& s, int size);
// A Veydran raider of the hull size was lost: its counts at home and out on
// raids fall by one, not below 0.
void killVeydranOffensiveShip(State& s, int size);

}  // namespace starmantle::game
