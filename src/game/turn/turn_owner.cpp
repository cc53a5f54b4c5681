/*
 * Hands a colony to another empire and updates everything that depends on its owner.
 * changePopOwnership does the core work: war losses, capital and home planet, colonists, build
 * queue and the star's derived data. changeColonyOwnership wraps it for a conquest, adding further
 * losses, clearing the garrison and, when given a report, drawing captured technology. Both read
 * the old owner before it is overwritten, and much of the order of steps depends on whether Owner
 * has changed yet.
 */
#include "game/turn/turn_owner.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/index.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/turn/colony_yields.h"
#include "game/turn/random_helpers.h"
#include "game/turn/rules_common.h"
#include "game/turn/tech.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_colony.h"

namespace starmantle::game {
namespace {

constexpr int kAppsLearned = 4;
constexpr int kCapturableApps = 204;  // applications 0..203 of the old owner
constexpr int kTaken = 4;             // Occupation for the rest of the turn
constexpr int kConquestMark = -40;    // LastBuilt
constexpr int kFreeingPick = 25;

// Null for a number outside the player table, such as the -1 of an unowned colony; callers use
// that to skip the old owner's bookkeeping.
Player* empire(State& s, int p) { return p >= 0 && p < kMaxPlayers ? &s.Players[u(p)] : nullptr; }
int starOf(const State& s, const Colony& c) { return s.planet(c.Planet).Star; }
// The chance is per thousand: 125 succeeds in 12.5 percent of draws.
bool draws(State& s, int chance) { return chance >= static_cast<int>(s.Random.Random(1000)); }

// Rule order matters: a colonist of the new owner's race or an android is
// decided before the pick 25 frees everyone.
void changeColonists(Colony& c, int newOwner, bool freesAll) {
  for (int i = colonistCount(c) - 1; i >= 0; --i) {
    save::Colonist& w = c.Colonists[u(i)];
    const int race = w.RaceSlot();
    if (race == newOwner) {
      w.SetAllegiance(newOwner), w.SetConquered(false);
    } else if (race == save::Colonist::Android || race == save::Colonist::SpecialClass) {
      // The conquered flag is left as it was for these two kinds.
      w.SetAllegiance(newOwner);
    } else if (w.Allegiance() == newOwner) {
      // Colonists marked conquered keep their old allegiance, so an empire that retakes a colony
      // finds its loyal ones here and just clears the mark.
      w.SetConquered(false);
    } else if (freesAll) {
      w.SetAllegiance(newOwner), w.SetConquered(false);
    } else {
      w.SetConquered(true);
    }
  }
}

// The capture draws: the colony's buildings first, then the old owner's
// knowledge; four applications at most in all.
void captureTechnology(Game& g, int colony, int oldOwner, int captor, captureReport& report) {
  State& s = *g.state;
  const Colony& c = s.Colonies[u(colony)];
  const bool human = s.Players[u(captor)].Objective == 100;
  const int difficulty = g.settings.Data[212];
  // Counts applications over both stages, divides the chance and indexes the report, so the stages
  // share one limit of four.
  int k = 0;
  // At difficulty 2 both branches give 125. Each success lowers later chances: 125, then 62, 41
  // and 31 per thousand.
  const int buildingChance = human ? 125 : 5 * difficulty + 115;
  for (int b = bld::kArtificialPlanet; b >= 0 && k < kAppsLearned; --b) {
    if (!has(c, b)) continue;
    const int app = buildingApp(g, b);
    // Checked before the draw, so a building that can teach nothing uses no random number.
    if (!playerMayGetTechApp(g, captor, app)) continue;
    if (!draws(s, buildingChance / (k + 1))) continue;
    playerGetsTechApp(g, captor, app);
    report.apps[u(k++)] = static_cast<std::int16_t>(app);
  }
  if (k < kAppsLearned) {
    const Player* old = empire(s, oldOwner);
    // Built after the building draws, so playerMayGetTechApp already sees what those gave. Equal
    // weights make each eligible application equally likely; without an old owner they all stay 0.
    std::array<std::uint16_t, kCapturableApps> weights{};
    for (int app = kCapturableApps - 1; app >= 0; --app) {
      if (old && knows(*old, app) && playerMayGetTechApp(g, captor, app)) weights[u(app)] = 1;
    }
    const int knowledgeChance = human ? 65 : 5 * difficulty + 55;
    // A colony with no population still gets one try.
    const int tries = std::max<int>(1, c.PopCount);
    for (int t = 0; t < tries && k < kAppsLearned; ++t) {
      if (!draws(s, knowledgeChance / (k + 1))) continue;
      const int app = getWeightedChoiceShort(s.Random, weights);
      if (app < 0) break;
      playerGetsTechApp(g, captor, app);
      // Clearing the weight keeps the same application from being drawn twice.
      weights[u(app)] = 0;
      report.apps[u(k++)] = static_cast<std::int16_t>(app);
    }
  }
  report.n = static_cast<std::int16_t>(k);
  report.planet = c.Planet;
  // Set even when no application was gained; n then is 0.
  report.captured = true;
}

// Checks the colony and the new owner before anything is changed. The old owner is not checked,
// since a colony may have none.
bool validTaking(Game& g, int colony, int newOwner, std::string_view routine) {
  State& s = *g.state;
  if (s.colonyAt(colony) == nullptr || empire(s, newOwner) == nullptr) {
    logOnce(g, fmt::format("{}: colony {} or owner {} out of range", routine, colony, newOwner));
    return false;
  }
  return true;
}

}  // namespace

void doColonyOwnerChangeStarColonyStuff(Game& g, int colony) {
  State& s = *g.state;
  const Colony& c = s.colony(colony);
  computeStarColonyStuff(s, starOf(s, c));
  if (has(c, bld::kWarpInterdictor)) updateShipETAs(g, -1);
}

void changePopOwnership(Game& g, int colony, int newOwner) {
  if (!validTaking(g, colony, newOwner, "Change_Pop_Ownership_")) return;
  State& s = *g.state;
  Colony& c = s.Colonies[u(colony)];
  const int oldOwner = c.Owner;
  // Runs while Owner still names the losing empire, as do the capitol and home planet steps below.
  handleLeaderAtLostColony(g, colony);
  Player* old = empire(s, oldOwner);
  if (old)
    old->WarLosses2[u(newOwner)] =
        static_cast<std::int16_t>(old->WarLosses2[u(newOwner)] + c.PopCount);
  if (has(c, bld::kCapitol)) removeBuilding(g, colony, bld::kCapitol);
  if (old && c.Planet == old->HomePlanet) assignNewHomePlanet(s, oldOwner, colony);
  c.Owner = static_cast<std::int8_t>(newOwner);
  // Needs the new Owner in place, because the star's data is recomputed from the colony as it now
  // stands.
  doColonyOwnerChangeStarColonyStuff(g, colony);
  Player& winner = s.Players[u(newOwner)];
  if (winner.HomePlanet == -1) winner.HomePlanet = c.Planet;
  c.AutoBuild = 0;
  // Integer division makes this true for the values 6 and 7.
  if (winner.Picks[0] / 2 == 3) {
    for (const int b : {bld::kHoloSimulator, bld::kPleasureDome}) {
      if (!has(c, b)) continue;
      removeBuilding(g, colony, b);
      winner.BC += buildingCost(g, b) / 2;
    }
  }
  changeColonists(c, newOwner, winner.Picks[kFreeingPick] != 0);
  colonyEnvironmentalStuff(s, colony);
  enforcePopulationLimitsAtColony(g, colony);
  // Deletes the front entry on each pass; k just counts the passes.
  for (int k = 0; k < static_cast<int>(c.Queue.size()); ++k) deleteFromColonyQueue(g, colony, 0);
  c.LastBuilt = kConquestMark;
  c.Production = 0;
  c.Assimilation = 0;
  c.Occupation = kTaken;
  c.Buildings[bld::kColonyBase] = 0;
  // Repeated because the colonists, buildings and queue have changed since the first computation.
  computeStarColonyStuff(s, starOf(s, c));
  c.TurnsOwned = 0;
}

void changeColonyOwnership(Game& g, int colony, int newOwner, captureReport* report) {
  if (!validTaking(g, colony, newOwner, "Change_Colony_Ownership_")) return;
  State& s = *g.state;
  Colony& c = s.Colonies[u(colony)];
  const int oldOwner = c.Owner;
  if (Player* old = empire(s, oldOwner))
    old->WarLosses2[u(newOwner)] = static_cast<std::int16_t>(old->WarLosses2[u(newOwner)] + 10);
  changePopOwnership(g, colony, newOwner);
  for (const int b : {bld::kArmorBarracks, bld::kMarineBarracks, bld::kAlienControlCenter}) {
    if (has(c, b)) removeBuilding(g, colony, b);
  }
  c.Marines = 0;
  c.Armor = 0;
  c.ArmorProgress = 0;
  c.MarineProgress = 0;
  Player& winner = s.Players[u(newOwner)];
  // PopCount is read after the population limits were enforced, so it may differ from the number
  // added to the old owner's losses.
  winner.CapturedColonists = static_cast<std::int16_t>(winner.CapturedColonists + c.PopCount);
  // Comes last, so buildings removed above can no longer yield technology. A null report skips the
  // draws and their random numbers.
  if (report) captureTechnology(g, colony, oldOwner, newOwner, *report);
}

}  // namespace starmantle::game
