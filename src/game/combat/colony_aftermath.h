#pragma once

// What becomes of a colony whose defences the attacker beat: an outpost is
// destroyed; a human chooses in the colony combat popup; a computer takes
// it by mind control, accepts a surrender, or bombs and invades by fixed
// rules; a monster or the Veydran side bombs it. doAttackerBeatColonyStuff,
// the entry point, and officerHasGeneralSkill are declared in services.h.

#include <cstdint>
#include <limits>
#include <span>

namespace starmantle::game {

struct Game;
struct State;
struct combatResult;

void humanBeatColony(Game& g, std::span<const std::int16_t> ships, int colony, int attacker,
                     int defender, int star, combatResult& result);
void aiBeatColony(Game& g, std::span<const std::int16_t> ships, int colony, int attacker,
                  int defender, int star, combatResult& result);

// The stars holding a colony of enemy within player's fuel range, counted
// up to atMost.
int nEnemyStarsInRange(State& s, int player, int enemy,
                       int atMost = std::numeric_limits<int>::max());
// Mind control: the player's race pick, a ship of hull size 2 or more at the
// colony's star, no guarding leader there, and a defender without the pick.
bool playerCanMindControlColony(Game& g, int player, int colony);
// Why mind control fails, as the E string that explains it (563 no pick, 588
// no ship in orbit, 512 a guarding leader, 513 a defender with the pick);
// 0 when it is possible.
int mindControlRefusal(Game& g, int player, int colony);
bool playerHasLeaderWithGeneralSkillAtStar(Game& g, int owner, int skill, int star);
// Every other computer empire answers a biological attack, one draw each in
// player order.
void applyBioWeaponPenalty(Game& g, int attacker, int star, int killed);

}  // namespace starmantle::game
