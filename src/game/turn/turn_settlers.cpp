/*
 * Moves each empire's settlers one turn on and settles those that arrive. moveSettlers() counts
 * down the settler words, hands arrivals to addSettlerToColony() and drops them from the list
 * whether or not they got in. addSettlerToColony() asks roomForAnother() first and changes the
 * colony only after its checks have passed. Arrivals are tallied by planet during the walk, and
 * the messages are written from the tally afterwards.
 */
#include "game/turn/turn_settlers.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/index.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/poplimits.h"
#include "game/turn/rules_common.h"
#include "game/turn/turn_msgs.h"

namespace starmantle::game {
namespace {

constexpr int kAnomaly = 25;     // the space anomaly's event slot
constexpr int kMsgSettlers = 5;  // colony message sub-type

int settlerCount(const Player& p) {
  return std::clamp<int>(p.SettlersCount, 0, static_cast<int>(p.Settlers.size()));
}
bool blockadedFor(const Star& st, int empire) { return (st.Blockaded >> empire & 1) != 0; }
// A destination the map holds; damaged words may name others.
bool validPlanet(const State& s, int planet) {
  return planet < std::min<int>(s.PlanetCount, kMaxPlanets);
}

}  // namespace

bool roomForAnother(Game& g, const save::Colony& c, int race, bool withSettlers) {
  const State& s = *g.state;
  const int limit = colonyRacePopLimit(g, c, race);
  int n = 0;
  // Only colonists whose own limit is no higher than this race's take up its room. With three
  // colonists of limit 4 and five of limit 8, a race of limit 4 counts 3 and fits, while one of
  // limit 8 counts 8 and does not.
  for (int i = 0; i < colonistCount(c); ++i) {
    if (colonyRacePopLimit(g, c, c.Colonists[u(i)].RaceSlot()) <= limit) ++n;
  }
  if (withSettlers && c.Owner >= 0 && c.Owner < kMaxPlayers) {
    const Player& owner = s.Players[u(c.Owner)];
    for (int i = 0; i < settlerCount(owner); ++i) {
      const save::Settler w{owner.Settlers[u(i)]};
      if (!validPlanet(s, w.Planet())) continue;
      const int colony = s.planet(w.Planet()).Colony;
      // Compares addresses, so the caller must pass the colony held in the state; for a copy no
      // settler under way would count.
      if (colony < 0 || &s.colony(colony) != &c) continue;
      if (colonyRacePopLimit(g, c, w.RaceSlot()) <= limit) ++n;
    }
  }
  return n < limit;
}

bool addSettlerToColony(Game& g, save::Settler settler, int colony) {
  State& s = *g.state;
  Colony* cp = s.colonyAt(colony);
  if (cp == nullptr) return false;
  Colony& c = *cp;
  const int race = settler.RaceSlot();
  // Settlers under way are left out: an arriving one is still in its empire's list at this point
  // and would count against itself.
  if (!roomForAnother(g, c, race, false)) return false;
  if (c.PopCount >= static_cast<int>(c.Colonists.size())) {
    logOnce(g, fmt::format("Add_Settler_To_Colony_: colony {} is full", colony));
    return false;
  }
  int job = settler.Job();
  if (job == save::Colonist::Farmer) {
    int farmers = 0, lastFarmer = -1;
    for (int i = 0; i < colonistCount(c); ++i) {
      const save::Colonist& w = c.Colonists[u(i)];
      if (w.Job() != save::Colonist::Farmer) continue;
      ++farmers;
      if (w.RaceSlot() < kMaxPlayers) lastFarmer = i;
    }
    // At the limit a newcomer of an empire's race becomes a scientist. One with a race slot from
    // kMaxPlayers up farms, and the last farmer of an empire's race, if there is one, becomes the
    // scientist instead.
    if (farmers >= c.CanFarm) {
      if (race >= kMaxPlayers) {
        if (lastFarmer >= 0) c.Colonists[u(lastFarmer)].SetJob(save::Colonist::Scientist);
      } else {
        job = save::Colonist::Scientist;
      }
    }
  }
  save::Colonist& w = c.Colonists[c.PopCount];
  w.SetRaceSlot(race);
  w.SetAllegiance(race & 7);
  w.SetJob(job);
  w.SetInPlace(true);
  w.SetConquered(false);
  ++c.PopCount;
  return true;
}

void moveSettlers(Game& g) {
  State& s = *g.state;
  for (int e = std::clamp<int>(s.NumPlayers, 0, kMaxPlayers) - 1; e >= 0; --e) {
    Player& p = s.Players[u(e)];
    std::array<std::uint8_t, kMaxPlanets> arrived{}, noRoom{};
    bool any = false;
    // The clamped count is stored back because the loop and the closing of gaps below both rely on
    // it staying within the array.
    p.SettlersCount = static_cast<std::int16_t>(settlerCount(p));
    for (int i = 0; i < p.SettlersCount;) {
      save::Settler w{p.Settlers[u(i)]};
      // The count is kept to four bits, so a settler with 0 turns left wraps to 15 and travels on.
      w.SetTurns((w.Turns() - 1) & 0xF);
      w.SetFrom(save::Settler::kUnderWay);
      p.Settlers[u(i)] = w.Word;
      if (w.Turns() != 0) {
        ++i;
        continue;
      }
      const int planet = w.Planet();
      if (validPlanet(s, planet)) {
        ++arrived[u(planet)];
        any = true;
        const Planet& pl = s.planet(planet);
        const Colony* c = pl.Colony >= 0 ? s.colonyAt(pl.Colony) : nullptr;
        // addSettlerToColony() must stay last: it changes the colony, so the other conditions have
        // to hold first. It also means that noRoom counts only settlers turned away by the colony
        // itself.
        if (!blockadedFor(s.star(pl.Star), e) && !eventAtStar(s, kAnomaly, pl.Star) && c &&
            c->IsOutpost == 0 && c->Owner == e && !addSettlerToColony(g, w, pl.Colony))
          ++noRoom[u(planet)];
      } else {
        logOnce(g, fmt::format("Move_Settlers_: a settler of empire {} bound for planet {}", e,
                               planet));
      }
      // Closes the gap and keeps the order; i does not advance, since the next settler now stands
      // at i.
      std::copy(p.Settlers.begin() + i + 1, p.Settlers.begin() + p.SettlersCount,
                p.Settlers.begin() + i);
      --p.SettlersCount;
    }
    if (!any) continue;
    for (int planet = kMaxPlanets - 1; planet >= 0; --planet) {
      if (arrived[u(planet)] == 0) continue;
      MsgRecord m = colonyMsg(planet, kMsgSettlers);
      m[4] = arrived[u(planet)];
      m[5] = noRoom[u(planet)];
      m[6] = blockadedFor(s.star(s.planet(planet).Star), e) ? 1 : 0;
      addMsg(g, e, m);
    }
  }
}

}  // namespace starmantle::game
