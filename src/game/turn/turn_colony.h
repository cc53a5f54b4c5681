#pragma once

// The colony phase of the turn: the growth counters become new colonists
// or dead ones, a conquered population is driven out or assimilated under
// the colony's occupation policy, barracks train marines and armour, and
// production advances. A colony without colonists decays and is finally
// given up; the colony loss (destroyColony) is shared with combat, events,
// surrender and the elimination of an empire. The draws are taken in the
// order given: network games rely on it.

#include <cstdint>

namespace starmantle::save {
struct Colony;
struct Player;
}  // namespace starmantle::save

namespace starmantle::game {

struct Game;
struct State;

// Turn step "Apply_All_Colony_Changes_".
void applyAllColonyChanges(Game& g);
void applyColonyChanges(Game& g, int colony);
// Departures, deaths and births.
void applyColonyPopGrowth(Game& g, int colony);
// The job (0 farmer, 1 worker, 2 scientist) of a colonist born to race
// slot at the colony, count the colonists before it.
int newPopJob(Game& g, int colony, int slot, int count, const save::Player& owner);
void applyAssimilation(Game& g, int colony);

// The marines and armour a colony holds at most (also for troop landings,
// invasions and rebellions).
std::int32_t colonyInfantryLimit(Game& g, const save::Colony& c);
std::int16_t colonyTankLimit(Game& g, const save::Colony& c);
void produceGroundMilitary(Game& g, save::Colony& c);

// The turn of a colony without colonists.
void ghostColonyStuff(Game& g, int colony);
// The colony is lost for the reason (a report-string offset; -1 sends no
// message): its events, leader, queue and record go.
void destroyColony(Game& g, int colony, int reason);
void killAllEventsAtColony(State& s, int colony);
// The owner's leader at the colony's star, unless another colony of the
// owner remains there: dead (its number is returned) or, still travelling,
// back in the pool (-1).
int handleLeaderAtLostColony(Game& g, int colony);

}  // namespace starmantle::game
