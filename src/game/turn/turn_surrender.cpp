/*
 * Hands colonies or a whole empire over to another empire, and takes an empire out of the game.
 * doSurrenders reads the SurrenderTo fields, first on the stars and then on the players, and
 * passes receivers in range to the star or empire routine; both move colonies through
 * doSurrenderColony. The whole-empire path transfers what the receiver gets before it calls
 * eliminatePlayer, which kills the ships the empire still owns and clears its money, freighters
 * and spies. Once an order is carried out or rejected, its SurrenderTo field goes back to -1.
 */
#include "game/turn/turn_surrender.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/index.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/turn/colony_yields.h"
#include "game/turn/empire_economy.h"
#include "game/turn/rules_common.h"
#include "game/turn/services.h"
#include "game/turn/tech.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_colony.h"
#include "game/turn/turn_contacts.h"
#include "game/turn/turn_production.h"
#include "game/turn/turn_ships.h"

namespace starmantle::game {
namespace {

constexpr int kSpyCount = 0x3F;  // the low six bits of a spy byte; the rest are flags
constexpr int kTurnSurrenderDead = -2;  // leader Status 254
constexpr int kPending = 8;      // star surrenders 8..15: not yet agreed

// Clamped so that loops counting down from it stay inside the player arrays even if NumPlayers is
// negative or too large.
int turnSurrenderNumPlayers(const State& s) {
  return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers);
}
// Player 2 gives 0b100. The bit fits the byte only for p in 0..7, so callers check
// turnSurrenderIsEmpire first.
std::uint8_t turnSurrenderBit(int p) { return static_cast<std::uint8_t>(1u << p); }
bool turnSurrenderIsEmpire(int p) { return p >= 0 && p < kMaxPlayers; }

// A receiver read from the save names an empire; anything else is logged
// and the surrender dropped.
bool validReceiver(Game& g, int empire, int receiver, std::string_view where) {
  if (turnSurrenderIsEmpire(receiver)) return true;
  logOnce(g, fmt::format("Do_Surrenders_: empire {} surrenders {} to {}", empire, where, receiver));
  return false;
}

}  // namespace

void doSurrenderColony(Game& g, int colony, int receiver) {
  State& s = *g.state;
  Colony* cp = s.colonyAt(colony);
  if (cp == nullptr || !turnSurrenderIsEmpire(receiver)) return;
  Colony& c = *cp;
  // Kept before Owner is overwritten, because the allegiance loop compares against the former
  // owner.
  const int old = c.Owner;
  c.Buildings[bld::kCapitol] = 0;
  c.AutoBuild = 0;
  c.Owner = static_cast<std::int8_t>(receiver);
  for (int i = 0; i < colonistCount(c); ++i) {
    save::Colonist& w = c.Colonists[u(i)];
    // Only colonists serving the former owner change sides. With old 1 and receiver 0, a colonist
    // serving 2 still serves 2.
    if (w.Allegiance() == old) w.SetAllegiance(receiver);
  }
  const int star = s.planet(c.Planet).Star;
  // Runs after owner and allegiances are set, so the recalculations from here on see the colony as
  // the receiver's.
  computeStarColonyStuff(s, star);
  if (has(c, bld::kWarpInterdictor)) updateShipETAs(g, -1);
  colonyEnvironmentalStuff(s, colony);
  enforcePopulationLimitsAtColony(g, colony);
  // k only counts the passes: entry 0 is deleted as many times as the queue has slots, which
  // empties it.
  for (std::size_t k = 0; k < c.Queue.size(); ++k) deleteFromColonyQueue(g, colony, 0);
  if (c.IsOutpost == 0) colonyProductionCalculation(g, colony);
  updatePlayerStats(g, receiver);
  c.TurnsOwned = 0;
  if (Star* st = s.starAt(star)) st->Visited |= turnSurrenderBit(receiver);
}

void doSurrenderStar(Game& g, int star, int empire, int receiver) {
  State& s = *g.state;
  Star* st = s.starAt(star);
  if (st == nullptr || !turnSurrenderIsEmpire(empire) || !turnSurrenderIsEmpire(receiver)) return;
  // A slot of -1 holds no planet, and a Colony of -1 means an unsettled one. Colonies of other
  // empires at the star are passed over.
  for (int slot = static_cast<int>(st->Planets.size()) - 1; slot >= 0; --slot) {
    const int planet = st->Planets[u(slot)];
    if (planet == -1) continue;
    const int colony = s.planet(planet).Colony;
    if (colony != -1 && s.colony(colony).Owner == empire) doSurrenderColony(g, colony, receiver);
  }
  // The old bit is cleared before the new one is set: when empire 1 gives to 0, 0b110 becomes
  // 0b100 and then 0b101.
  st->ColonyOwners = static_cast<std::uint8_t>((st->ColonyOwners & ~turnSurrenderBit(empire)) |
                                               turnSurrenderBit(receiver));
  st->Visited |= turnSurrenderBit(receiver);
  computeStarColonyStuff(s, star);
  st->ColonizePlayer = -1;
  // The empire's leader at this star does not go to the receiver but back to the pool, and the
  // star's reference to it is dropped.
  if (const int leader = st->Officer[u(empire)]; leader != -1) {
    moveOfficerToPool(g, leader);
    st->Officer[u(empire)] = -1;
  }
  // Without this the next call of doSurrenders would find the same order again.
  st->SurrenderTo[u(empire)] = -1;
}

void doSurrenderEmpire(Game& g, int empire, int receiver) {
  State& s = *g.state;
  if (!turnSurrenderIsEmpire(empire) || !turnSurrenderIsEmpire(receiver)) return;
  for (int i = s.NumShips - 1; i >= 0; --i) {
    Ship& sh = s.Ships[u(i)];
    if (sh.Owner != empire) continue;
    // The new owner also keeps the ship out of the kill loop in eliminatePlayer, which looks for
    // ships the empire still owns.
    sh.Owner = static_cast<std::int8_t>(receiver);
    // Captains are not handed over. They leave the ship here and are marked dead with the empire's
    // other leaders in eliminatePlayer.
    if (sh.Officer != -1) {
      deassignOfficer(g, sh.Officer);
      sh.Officer = -1;
    }
  }
  s.updateStarOwners();
  Player& from = s.Players[u(empire)];
  Player& to = s.Players[u(receiver)];
  for (int app = static_cast<int>(from.AppStatus.size()) - 1; app >= 0; --app) {
    if (knows(from, app) && playerMayGetTechApp(g, receiver, app))
      playerGetsTechApp(g, receiver, app);
  }
  // Outposts are handed over too, so eliminatePlayer finds none of them left to destroy.
  for (int i = s.NumColonies - 1; i >= 0; --i) {
    if (s.Colonies[u(i)].Owner != empire) continue;
    doSurrenderColony(g, i, receiver);
    computeStarColonyStuff(s, s.planet(s.Colonies[u(i)].Planet).Star);
  }
  // Adds the spies of all the empire's entries to the receiver's own entry, in an int so that the
  // sum cannot spill into the flag bits. 3 + 65 makes 68, stored as 63 beside the old flags.
  int spies = to.Spies[u(receiver)] & kSpyCount;
  for (const std::uint8_t entry : from.Spies) spies += entry & kSpyCount;
  to.Spies[u(receiver)] =
      static_cast<std::uint8_t>((to.Spies[u(receiver)] & ~kSpyCount) | std::min(spies, kSpyCount));
  to.FreightersTotal = static_cast<std::int16_t>(to.FreightersTotal + from.FreightersTotal);
  to.BC += from.BC;
  from.SurrenderTo = -1;
  // Must come last, since it zeroes the spy counts, freighters and BC that were read above.
  eliminatePlayer(g, empire);
}

void eliminatePlayer(Game& g, int empire) {
  State& s = *g.state;
  if (!turnSurrenderIsEmpire(empire)) {
    logOnce(g, fmt::format("Eliminate_Player_: empire {}", empire));
    return;
  }
  Player& p = s.Players[u(empire)];
  p.Eliminated = 1;
  for (int i = s.NumColonies - 1; i >= 0; --i) {
    const Colony& c = s.Colonies[u(i)];
    // An inhabited colony that the empire still owns is left as it is; only outposts are
    // destroyed.
    if (c.Owner == empire && c.IsOutpost != 0) destroyColony(g, i, -1);
  }
  for (int i = kMaxLeaders - 1; i >= 0; --i) {
    Leader& l = s.Leaders[u(i)];
    if (l.Owner != empire) continue;
    l.Status = kTurnSurrenderDead;
    l.ETA = 0;
    // Location is a star for a nonzero Type and a ship for Type 0. It is read before the reset
    // below, so that the star or ship drops its reference to the dead leader.
    if (l.Location != -1) {
      if (l.Type != 0) {
        if (Star* st = s.starAt(l.Location)) st->Officer[u(empire)] = -1;
      } else if (Ship* sh = s.shipAt(l.Location)) {
        sh->Officer = -1;
      }
    }
    l.Location = -1;
    l.Owner = -1;
  }
  for (int i = 0; i < s.NumShips; ++i) {
    if (s.Ships[u(i)].Owner == empire) killShip(g, i);
  }
  s.updateStarOwners();
  for (int i = turnSurrenderNumPlayers(s) - 1; i >= 0; --i) {
    // Clears the count and keeps the two flag bits: 0x80 | 9 becomes 0x80.
    p.Spies[u(i)] &= static_cast<std::uint8_t>(~kSpyCount);
    if (i != empire) bringHomeSpiesVs(s, i, empire);
    Player& other = s.Players[u(i)];
    // Each agreement is stored with both partners, so both sides are cleared. When i is the empire
    // itself, both names mean the same record.
    other.TreatyStatus[u(empire)] = p.TreatyStatus[u(i)] = 0;
    other.TradeTreaty[u(empire)] = p.TradeTreaty[u(i)] = 0;
    other.ResearchTreaty[u(empire)] = p.ResearchTreaty[u(i)] = 0;
    other.Tribute[u(empire)] = p.Tribute[u(i)] = 0;
  }
  p.FreightersTotal = 0;
  p.SettlersCount = 0;
  p.BC = 0;
  // A CombatSlot outside the empire range records nothing. The date keeps its low 16 bits: 0x12345
  // is stored as 0x2345.
  if (turnSurrenderIsEmpire(p.CombatSlot))
    s.Players[u(p.CombatSlot)].Eliminations[u(empire)] = static_cast<std::int16_t>(s.Stardate);
}

void doSurrenders(Game& g) {
  State& s = *g.state;
  for (int star = std::min<int>(s.NumStars, kMaxStars) - 1; star >= 0; --star) {
    Star& st = s.Stars[u(star)];
    for (int e = turnSurrenderNumPlayers(s) - 1; e >= 0; --e) {
      const int receiver = st.SurrenderTo[u(e)];
      // -1 none; 8 + an empire marks a surrender that the computer players'
      // analysis has yet to take up.
      if (receiver == -1 || (receiver >= kPending && receiver < kPending + kMaxPlayers)) continue;
      // On success doSurrenderStar clears the order itself, so only a rejected one is cleared
      // here.
      if (validReceiver(g, e, receiver, "a star"))
        doSurrenderStar(g, star, e, receiver);
      else
        st.SurrenderTo[u(e)] = -1;
    }
  }
  // Runs after the star orders, so a star promised to one empire goes there even if its owner
  // gives the rest to another. Players have no pending range: a value of 12 is logged and dropped.
  for (int e = turnSurrenderNumPlayers(s) - 1; e >= 0; --e) {
    Player& p = s.Players[u(e)];
    const int receiver = p.SurrenderTo;
    if (receiver == -1) continue;
    if (validReceiver(g, e, receiver, "everything"))
      doSurrenderEmpire(g, e, receiver);
    else
      p.SurrenderTo = -1;
  }
}

}  // namespace starmantle::game
