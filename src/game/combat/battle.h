#pragma once

// The battle phase's own operations (battle_phase.cpp), the target choice
// (targets.cpp) and one battle (one_battle.cpp), beside those that other
// areas call through services.h.

#include <array>
#include <cstdint>
#include <span>

#include "game/combat/services.h"

namespace starmantle::game {

struct Game;
struct combatResult;

// The battle phase. The turn's battle search (Game.cf): presence, monsters,
// needs and the shuffled battle stars.
void newBattleSearch(Game& g);
int pickAttackerAtStar(Game& g, int star);
void collectTargetsForCombat(Game& g, int star, int side);
bool playerMayAttackPlayer(Game& g, int a, int b);
void fightAtStar(Game& g, int star, int side);
void doSystemDiscoveriesAtStar(Game& g, int star);
void checkForEliminatedPlayers(Game& g);
// The map's ship icons and the stars' owners after a battle changed the
// ships or colonies: at once, or by the retreats that end a battle phase
// that nothing looks at until then.
void refreshBattleIcons(Game& g);

// The strength of an empire's fleet at a star: the other sides' ships
// against its ships, its ships against each side's, and its ships against
// a planet of each shield class.
struct strengthSummary {
  std::array<std::uint32_t, 15> theirs{};
  std::array<std::uint32_t, 15> mine{};
  std::array<std::uint32_t, 4> bombard{};
};
strengthSummary shipStrengthInfo(Game& g, int star, int empire);
// The best colony to attack and its value, or (0, -1); a colony of
// warEmpire (-1 none) that can be taken comes first.
struct colonyChoice {
  std::uint32_t value = 0;
  int colony = -1;
};
colonyChoice bestColonyTarget(Game& g, const strengthSummary& sum, int star, int empire,
                              int warEmpire);
// A colony's worth weighed by the capped space and ground ratios, and a
// fleet's score (the war target's above every other).
std::uint32_t colonyValue(std::uint32_t worth, std::uint32_t mine, std::uint32_t theirs,
                          std::uint32_t bombard, std::uint32_t ground);
std::uint32_t fleetScore(std::uint32_t mine, std::uint32_t theirs, bool warTarget);
bool humanConfirmsAttack(Game& g, int empire, int target);
int defenseColonySelectionPopup(Game& g, int star, int empire);
bool attackConfirmationBox(Game& g, int empire, int target);

// One battle.
std::int8_t feskCombat(Game& g, int attacker, std::span<const std::int16_t> attackers, int defender,
                       std::span<const std::int16_t> defenders, std::int64_t place,
                       combatResult& result);
// What the outcome in result leaves at the star: the losers' retreat or
// loss, Kyrse or the Veydran home taken, the beaten colony's fate (c, -1
// none; defenders as the battle began).
void battleAftermath(Game& g, int star, int attacker, int defender, int c,
                     std::span<const std::int16_t> defenders, combatResult& result);
void determineRetreatShips(Game& g, int star, int empire, int colony);
void killNoncombatShips(Game& g, std::span<const std::int16_t> ships);
void takeKyrseFlic(Game& g, int side);

// The place argument of a battle: the star, the colony (-1 none) and the
// war-target flag.
inline std::int64_t combatPlace(int star, int colony, bool warTarget) {
  return static_cast<std::int64_t>(static_cast<std::uint16_t>(star)) |
         static_cast<std::int64_t>(static_cast<std::uint16_t>(colony)) << 16 |
         static_cast<std::int64_t>(warTarget ? 1 : 0) << 32;
}
inline int placeStar(std::int64_t place) { return static_cast<std::uint16_t>(place); }
inline int placeColony(std::int64_t place) { return static_cast<std::int16_t>(place >> 16); }
inline bool placeWarTarget(std::int64_t place) { return ((place >> 32) & 1) != 0; }

}  // namespace starmantle::game
