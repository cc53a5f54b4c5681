#pragma once

// Keeping ships and leaders in order at the end of turn: scrapped records
// freed, crews trained, free records reserved for their owners, leaders
// gaining experience, travelling and released, drives refitted and ships
// repaired, needless combat-avoidance flags cleared. With the operations on
// one ship or leader that screens, battles, events and colony changes
// share (killOfficer and moveOfficerToPool are in services.h). No step here
// draws from the random sequence.

#include <array>
#include <cstdint>

namespace starmantle::game {

struct Game;
struct State;

// The turn steps of that name.
void makeScrapShipsDead(Game& g);                   // "Make_Scrap_Ships_Dead_"
void doAllShipsXPCheck(Game& g);                    // "Do_All_Ships_XP_Check_"
void allocateNewShipSlots(Game& g);                 // "Allocate_New_Ship_Slots_"
void checkForOfficerLevel(Game& g);                 // "Check_For_Officer_Level_"
void decrementOfficerETA(Game& g);                  // "Decrement_Officer_ETA_"
void repairShipsAtColonies(Game& g);                // "Repair_Ships_At_Colonies_"
void resetNeedlessIgnoreCombatShipsFlags(Game& g);  // "Reset_Needless_Ignore_Combat_Ships_Flags_"
// Steps that run and change nothing.
void checkReleaseVersion(Game& g);    // "Check_Release_Version_"
void assertMaroonedLeaders(Game& g);  // "Assert_Marooned_Leaders_"

// Frees the ship's record (status 5); a captain still on the way to it goes
// back to the pool. An index or owner outside the tables is the classic
// "Memory Corruption" stop.
void killShip(Game& g, int ship);
// Releases the leader from its employer one level higher: free for hire.
void deassignOfficer(Game& g, int leader);
// Adds experience (at most 30000); a new level marks LevelUp and a colony
// leader's star is recomputed for player.
void giveOfficerXP(Game& g, int player, int leader, int amount);
// Raises the experience to the next level's threshold (none past level 4).
void increaseOfficerLevelByOne(Game& g, int leader);
// The leader's level 0..5.
int officerLevel(const State& s, int leader);
// That player's colonies (not outposts) at the star recomputed, then its
// totals.
void starColonyCalculation(Game& g, int star, int player);

// The parts of crew training: each empire's best instructor bonus; one
// ship's training, its academy points and its crew level.
void bestInstructorBonus(Game& g, std::array<std::int32_t, 8>& bonus);
void doXPForShip(Game& g, int ship, int bonus);
void doAcademyAtLocationCheck(Game& g, int ship);
void calcShipLevel(Game& g, int ship);

}  // namespace starmantle::game
