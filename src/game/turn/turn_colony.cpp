/*
 * Advances every settled colony by one turn and takes lost colonies apart. Control runs from
 * applyAllColonyChanges through applyColonyChanges, which moves population first, then
 * assimilation, ground troops and production, while a colony that starts its turn empty goes to
 * ghostColonyStuff instead and may end in destroyColony. The steps share the colony record, above
 * all its Occupation byte, and the single random generator in State. Adding, dropping or
 * reordering a draw therefore changes every later result of the turn, so shortcuts here skip work
 * only where no draw would be taken.
 */
#include "game/turn/turn_colony.h"

#include <array>
#include <string_view>
#include <vector>

#include "base/index.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/classic_table.h"
#include "game/galaxy/poplimits.h"
#include "game/turn/colony_yields.h"
#include "game/turn/random_helpers.h"
#include "game/turn/rules_common.h"
#include "game/turn/services.h"
#include "game/turn/tech.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_msgs.h"
#include "game/turn/turn_production.h"
#include "save/settler.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kPopulationBySize = 0x17D806;   // also bounds ground troops
constexpr std::uint32_t kAssimilationPoints = 0xDD4F5;  // by government
constexpr int kSlots = 10;
constexpr int kSpecialClass = save::Colonist::SpecialClass;
constexpr int kTurnColonyAndroid = save::Colonist::Android;
constexpr int kPointsPerColonist = 240;

// Occupation policies.
constexpr std::uint8_t kDriveOut = 0;
constexpr std::uint8_t kAssimilate = 3;
constexpr std::uint8_t kLastOneGone = 4;  // for one turn, then kAssimilate

// Colony message types.
constexpr int kMsgLastOneLeft = 2;
constexpr int kMsgAssimilated = 3;
constexpr int kMsgStarved = 4;
constexpr int kMsgColonyLost = 7;  // turn message kind

Colony& colonyRef(State& s, int colony) { return s.Colonies[static_cast<std::size_t>(colony)]; }
int turnColonyNumPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }

// Used as a running draw: candidate k replaces the earlier choice with chance 1/k, which makes the
// final choice uniform without a list. With three candidates the first survives with 1/2 * 2/3 =
// 1/3. The first candidate is certain to be taken but still uses up a draw.
bool draw1(State& s, int k) { return s.Random.Random(static_cast<std::uint32_t>(k)) == 1; }

// A byte of one of the small classic tables that every colony's changes
// read, from the table kept whole; an index outside it as tableU8 serves it.
std::uint8_t changesTableU8(Game& g, std::uint32_t address, int count, int index,
                            std::string_view routine) {
  if (index < 0 || index >= count) return tableU8(g, address, count, index, routine);
  return g.exe->table(address, static_cast<std::size_t>(count))[static_cast<std::size_t>(index)];
}

std::array<int, kSlots> slotCounts(const Colony& c) {
  std::array<int, kSlots> n{};
  for (int i = 0; i < colonistCount(c); ++i) {
    const int r = c.Colonists[u(i)].RaceSlot();
    // A race slot past the table is left out of the counts rather than written beyond the array.
    if (r < kSlots) ++n[u(r)];
  }
  return n;
}

// Driving out, while the policy is kDriveOut: one special or conquered
// colonist of another empire's race leaves. False when nobody is left.
bool driveOut(Game& g, int colony, Colony& c) {
  State& s = *g.state;
  if (c.Occupation != kDriveOut) return true;
  int chosen = -1, candidates = 0;
  // Walking from the last colonist to the first decides which colonist meets which draw, so the
  // direction is part of the result.
  for (int i = colonistCount(c) - 1; i >= 0; --i) {
    const save::Colonist& w = c.Colonists[u(i)];
    const int r = w.RaceSlot();
    const bool foreign = w.Conquered() && r < kMaxPlayers && r != c.Owner;
    if (r != kSpecialClass && !foreign) continue;
    if (draw1(s, ++candidates)) chosen = i;
  }
  // Zero candidates also end the policy, but without a message. The next applyColonyChanges turns
  // kLastOneGone into kAssimilate, so assimilation does not begin in the turn the last one leaves.
  if (candidates <= 1) c.Occupation = kLastOneGone;
  if (candidates == 1) {
    MsgRecord m = colonyMsg(c.Planet, kMsgLastOneLeft);
    // The race is read before removeColonist, while the index still means the chosen colonist.
    m[4] = static_cast<std::uint8_t>(c.Colonists[u(chosen)].RaceSlot());
    addMsg(g, c.Owner, m);
  }
  if (chosen >= 0) removeColonist(c, chosen);
  (void)colony;
  return c.PopCount > 0;
}

// The race slot that never starves out: the owner's, else the most
// numerous empire race (the highest on ties), else androids, else the
// special class.
int protectedSlot(const State& s, const Colony& c, const std::array<int, kSlots>& n) {
  if (c.Owner >= 0 && c.Owner < kMaxPlayers && n[u(c.Owner)] > 0) return c.Owner;
  int best = -1;
  // The downward walk with a strict comparison leaves ties with the higher slot: two colonists
  // each in slots 1 and 2 give 2.
  for (int r = turnColonyNumPlayers(s) - 1; r >= 0; --r) {
    if (n[u(r)] > 0 && (best < 0 || n[u(r)] > n[u(best)])) best = r;
  }
  if (best >= 0) return best;
  return n[kTurnColonyAndroid] > 0 ? kTurnColonyAndroid : kSpecialClass;
}

// One colonist of the slot dies: a worker or scientist when the slot has
// any, else a farmer, each group choosing among its own by the running
// draw.
void starveOne(State& s, Colony& c, int slot) {
  // Both groups draw for each of their members, even though a farmer's result is dropped once a
  // worker or scientist is found. Three farmers and one scientist take four draws, and the
  // scientist dies.
  int busy = -1, farmer = -1, nBusy = 0, nFarmers = 0;
  for (int i = 0; i < colonistCount(c); ++i) {
    const save::Colonist& w = c.Colonists[u(i)];
    if (w.RaceSlot() != slot) continue;
    if (w.Job() != save::Colonist::Farmer) {
      if (draw1(s, ++nBusy)) busy = i;
    } else if (draw1(s, ++nFarmers)) {
      farmer = i;
    }
  }
  const int victim = busy >= 0 ? busy : farmer;
  if (victim >= 0) removeColonist(c, victim);
}

// The race slots in the order their deaths are taken.
struct slotOrder {
  std::array<int, kMaxPlayers + 2> at{};
  std::size_t count = 0;
  const int* begin() const { return at.data(); }
  const int* end() const { return at.data() + count; }
};

// Empire slots come in ascending order up to the number of players, so negative growth in an
// unused empire slot kills nobody.
slotOrder deathOrder(const State& s) {
  slotOrder order;
  for (int r = 0; r < turnColonyNumPlayers(s); ++r) order.at[order.count++] = r;
  order.at[order.count++] = kTurnColonyAndroid;
  order.at[order.count++] = kSpecialClass;
  return order;
}

void starvationMessage(Game& g, const Colony& c) {
  // Each shortfall is judged by itself: a surplus of one good is reported as 0 and does not offset
  // a lack of the other.
  const int food = c.Upkeep[0] - c.Output[0] - c.FoodImport;
  const int industry = c.Upkeep[1] - c.Output[1];
  if (food <= 0 && industry <= 0) return;
  MsgRecord m = colonyMsg(c.Planet, kMsgStarved);
  m[4] = static_cast<std::uint8_t>(std::max(food, 0));
  m[5] = static_cast<std::uint8_t>(std::max(industry, 0));
  addMsg(g, c.Owner, m);
}

// applyColonyPopGrowth and applyAssimilation of a colony no event blocks.
void growPopulation(Game& g, int colony, Colony& c);
void assimilate(Game& g, Colony& c);

// Looks only at higher indices, the colonies applyAllColonyChanges has yet to reach in its
// ascending walk.
bool ownerHasColonyAfter(const State& s, int colony, int owner) {
  for (int i = colony + 1; i < s.NumColonies; ++i) {
    const Colony& c = s.Colonies[u(i)];
    if (c.Owner == owner && c.IsOutpost == 0) return true;
  }
  return false;
}

}  // namespace

void applyAllColonyChanges(Game& g) {
  State& s = *g.state;
  for (int i = 0; i < s.NumColonies; ++i) {
    const Colony& c = s.Colonies[u(i)];
    if (c.Owner != -1 && c.IsOutpost == 0) applyColonyChanges(g, i);
  }
}

void applyColonyChanges(Game& g, int colony) {
  State& s = *g.state;
  if (colonyBlocked(s, colony)) return;
  Colony& c = colonyRef(s, colony);
  // This must run before growPopulation, which can set kLastOneGone afresh; converting it
  // afterwards would let assimilation start in the same turn.
  if (c.Occupation == kLastOneGone) c.Occupation = kAssimilate;
  // The count stops at 255.
  if (c.TurnsOwned != 255) ++c.TurnsOwned;
  // Tested before anyone leaves, so a colony emptied by driveOut below still finishes this turn
  // and decays from the next one.
  if (c.PopCount == 0) {
    ghostColonyStuff(g, colony);
    return;
  }
  // Neither growth nor assimilation moves an event: the colony is not
  // blocked for them either.
  growPopulation(g, colony, c);
  assimilate(g, c);
  produceGroundMilitary(g, c);
  applyProduction(g, colony);
}

void applyColonyPopGrowth(Game& g, int colony) {
  if (colonyBlocked(*g.state, colony)) return;
  growPopulation(g, colony, colonyRef(*g.state, colony));
}

namespace {

void growPopulation(Game& g, int colony, Colony& c) {
  State& s = *g.state;
  // Departures come before the race counts, so the deaths work on those who remain. When the last
  // colonist leaves, the births and their shuffle are skipped too.
  if (c.PopCount == 0 || !driveOut(g, colony, c)) return;

  // The colonists by race and the race that never starves out, counted
  // before the first death only where a race shrinks.
  std::array<int, kSlots> n{};
  int keep = -1;
  bool shrinking = false;
  // Most colonies shrink in no race: the death order is walked only when
  // some growth is below 0.
  bool anyBelow = false;
  for (const std::int16_t v : c.PopGrowth) anyBelow |= v < 0;
  if (anyBelow) {
    for (const int r : deathOrder(s)) {
      std::int16_t& fraction = c.PopFraction[u(r)];
      const std::int16_t growth = c.PopGrowth[u(r)];
      if (growth >= 0) continue;
      // Counted once, at the first shrinking race; later deaths keep n current by decrement, while
      // keep stays fixed for the whole turn.
      if (!shrinking) {
        n = slotCounts(c);
        keep = protectedSlot(s, c, n);
      }
      shrinking = true;
      // Fractions are thousandths of a colonist. A stored 100 with growth -500 gives -400, so one
      // colonist dies and 600 remains.
      fraction = static_cast<std::int16_t>(fraction + growth);
      const int floor = r == keep ? 1 : 0;
      while (fraction < 0) {
        // A race at its floor has nobody left to give, so the remaining debt is cancelled instead
        // of being carried into later turns.
        if (n[u(r)] <= floor) {
          fraction = 0;
          break;
        }
        starveOne(s, c, r);
        fraction = static_cast<std::int16_t>(fraction + 1000);
        --n[u(r)];
      }
    }
  }
  // Sent at most once per colony, and also when a race shrank only in its fraction and nobody
  // died.
  if (shrinking) starvationMessage(g, c);

  // Births: the owner's race first, the other empire races in random order.
  std::array<std::int16_t, kMaxPlayers> slots = {0, 1, 2, 3, 4, 5, 6, 7};  // the first `races`
  const int races = turnColonyNumPlayers(s);
  // Without players the span is empty, and both order[0] and subspan(1) would reach outside it.
  if (races == 0) return;
  const std::span<std::int16_t> order(slots.data(), u(races));
  // With owner 2 of four players the order becomes 2, 1, 0, 3, and only the last three are
  // shuffled.
  if (c.Owner >= 0 && c.Owner < races) std::swap(order[0], order[u(c.Owner)]);
  // The shuffle runs whether or not any race grows, so its draws do not depend on growth. Moving
  // it behind the test for growing races would shift the random sequence.
  shuffleSint(s.Random, order.subspan(1));
  const save::Player& owner = s.player(c.Owner);
  // The races that grow, which births leave as they are: most colonies
  // grow in the owner's race alone, and the walk ends with the last one.
  std::uint32_t growing = 0;
  for (int r = 0; r < kMaxPlayers; ++r)
    growing |= static_cast<std::uint32_t>(c.PopGrowth[u(r)] > 0) << r;
  // Slots from races upward never occur in order, so their bits would stay set and defeat the
  // early exit. Three players give the mask 7.
  growing &= (1u << races) - 1;
  for (const int r : order) {
    if (growing == 0) break;
    if (((growing >> r) & 1) == 0) continue;
    growing &= ~(1u << r);
    const std::int16_t growth = c.PopGrowth[u(r)];
    std::int16_t& fraction = c.PopFraction[u(r)];
    fraction = static_cast<std::int16_t>(fraction + growth);
    // A stored 600 with growth 2500 makes 3100: three births, and 100 is kept.
    while (fraction >= 1000) {
      // The limit is asked again for every birth because PopCount has risen; the second test keeps
      // the write below inside the Colonists array.
      if (c.PopCount >= colonyRacePopLimit(g, c, r) || c.PopCount >= c.Colonists.size()) {
        // Growth above the limit is dropped, leaving the race one thousandth short of a birth once
        // there is room.
        fraction = 999;
        break;
      }
      const int job = newPopJob(g, colony, r, c.PopCount, owner);
      // The race sits in the low four bits, the allegiance from bit 4 and the job from bit 7: a
      // worker of race 2 under owner 0 is 128 + 2 + 0 + 512 = 642. Assigning the whole word leaves
      // nothing of a former colonist in that place.
      c.Colonists[c.PopCount].Word = static_cast<std::uint32_t>(job * 128 + r + c.Owner * 16 + 512);
      ++c.PopCount;
      fraction = static_cast<std::int16_t>(fraction - 1000);
    }
  }
}

}  // namespace

// The needs are tried in a fixed order: food, industry, a research event, then chance. Only the
// last step calls the random generator here, so a change to an earlier condition also changes how
// many draws a birth takes.
int newPopJob(Game& g, int colony, int slot, int count, const save::Player& owner) {
  const State& s = *g.state;
  const Colony& c = s.colony(colony);
  const save::Player& race = raceSlotPicks(s, slot);
  // These two picks belong to the newborn's race, while the empire-wide food test below reads the
  // owner's picks.
  const bool f17 = race.Picks[17] != 0, f18 = race.Picks[18] != 0;

  if (c.FoodPerFarmer != 0) {
    int demand = 0;
    for (const std::uint8_t d : c.FoodDemand) demand += d;
    // Demand is compared with twice the output, so it counts in halves. Demand 8 against output 4
    // gives 0, which makes a farmer unless f18 is set; demand 7 gives -1, which does so only when
    // both picks are clear.
    const int d = demand - 2 * c.Output[0];
    if (d > 0 || (d == 0 && !f18) || (d == -1 && !f18 && !f17)) return save::Colonist::Farmer;
    if (owner.FoodSurplus < 0) return save::Colonist::Farmer;
    // An empire exactly in balance still gets a farmer here if a later colony of the owner has its
    // turn to come.
    if (owner.FoodSurplus == 0 && owner.Picks[18] == 0 && ownerHasColonyAfter(s, colony, c.Owner))
      return save::Colonist::Farmer;
  }
  int industryDemand = 0;
  for (const std::uint8_t d : c.IndustryDem) industryDemand += d;
  if (c.Output[1] < c.Upkeep[1] || (c.Output[1] == c.Upkeep[1] && f17 && industryDemand % 2 == 0))
    return save::Colonist::Worker;
  if (eventCheckColonyResearching(s, colony)) return save::Colonist::Scientist;

  std::uint32_t workers = 0, scientists = 0;
  for (int i = 0; i < std::min(count, colonistCount(c)); ++i) {
    const int job = c.Colonists[u(i)].Job();
    workers += job == save::Colonist::Worker;
    scientists += job == save::Colonist::Scientist;
  }
  // Returning here keeps the weighted choice from being asked with nothing but zero weights.
  if (workers == 0 && scientists == 0) return save::Colonist::Worker;
  // The index is the job number, so farmers have weight 0. Three workers and one scientist make
  // the newborn a worker three times in four.
  const std::array<std::uint32_t, 3> weights = {0, workers, scientists};
  return getWeightedChoiceInt(g.state->Random, weights);
}

void applyAssimilation(Game& g, int colony) {
  if (colonyBlocked(*g.state, colony)) return;
  assimilate(g, colonyRef(*g.state, colony));
}

namespace {

void assimilate(Game& g, Colony& c) {
  State& s = *g.state;
  if (c.Occupation != kAssimilate) return;
  const save::Player& owner = s.player(c.Owner);

  // Most colonies hold one allegiance and no conquered colonist: the bits
  // in which the colonists differ from the first tell them at once.
  const int n = colonistCount(c);
  // XOR against the first word gathers every bit in which any colonist differs. No difference in
  // the allegiance bits means one shared allegiance, and first | differ holds each bit set in at
  // least one colonist, which is how anyConquered is found without a second walk.
  const std::uint32_t first = n > 0 ? c.Colonists[0].Word : 0;
  std::uint32_t differ = 0;
  for (int i = 1; i < n; ++i) differ |= c.Colonists[u(i)].Word ^ first;
  const bool anyConquered = save::Colonist{first | differ}.Conquered();
  if (n > 0 && save::Colonist{differ}.Allegiance() == 0) {
    if (s.Players[u(save::Colonist{first}.Allegiance())].Picks[0] == 0)
      for (int i = 0; i < n; ++i) c.Colonists[u(i)].SetAllegiance(c.Owner);
  } else {
    for (int i = 0; i < n; ++i) {
      save::Colonist& w = c.Colonists[u(i)];
      if (s.Players[u(w.Allegiance())].Picks[0] == 0) w.SetAllegiance(c.Owner);
    }
  }

  int points =
      has(c, bld::kAlienControlCenter)
          ? 120
          : changesTableU8(g, kAssimilationPoints, 8, owner.Picks[0], "Apply_Assimilation_");
  // Pick 20 takes precedence over pick 19, and both also scale the building's 120 points, to 240
  // or 60.
  if (owner.Picks[20] != 0) {
    points *= 2;
  } else if (owner.Picks[19] != 0) {
    points /= 2;
  }
  // The stored remainder is added after the scaling, so points already scaled in an earlier turn
  // are not scaled again.
  points += c.Assimilation;

  // Each 240 points free one colonist: 200 stored plus 240 new free one and leave 200. Points are
  // used up even when nobody qualifies, so the remainder is below 240 and fits the byte.
  for (; points >= kPointsPerColonist; points -= kPointsPerColonist) {
    int chosen = -1, candidates = 0;
    // Skipping the walk when no one is conquered changes no draw, since only candidates draw.
    for (int i = 0; i < n && anyConquered; ++i) {
      const save::Colonist& w = c.Colonists[u(i)];
      if (!w.Conquered() || w.RaceSlot() >= kMaxPlayers) continue;
      if (draw1(s, ++candidates)) chosen = i;
    }
    // One candidate means this pass frees the last one, and passes paid for by any further points
    // find nobody.
    if (candidates == 1) {
      c.Occupation = kLastOneGone;
      MsgRecord m = colonyMsg(c.Planet, kMsgAssimilated);
      m[4] = static_cast<std::uint8_t>(c.Colonists[u(chosen)].RaceSlot());
      addMsg(g, c.Owner, m);
    }
    if (chosen >= 0) {
      save::Colonist& w = c.Colonists[u(chosen)];
      w.SetConquered(false);
      w.SetAllegiance(c.Owner);
    }
  }
  c.Assimilation = static_cast<std::uint8_t>(points);
}

}  // namespace

std::int32_t colonyInfantryLimit(Game& g, const Colony& c) {
  const State& s = *g.state;
  const int size = s.planet(c.Planet).Size;
  int v = changesTableU8(g, kPopulationBySize, 5, size, "Colony_Infantry_Limit_");
  if (s.player(c.Owner).Picks[30] == 0) v /= 2;
  return std::max(v, 1);
}

std::int16_t colonyTankLimit(Game& g, const Colony& c) {
  const State& s = *g.state;
  const int size = s.planet(c.Planet).Size;
  const int v = changesTableU8(g, kPopulationBySize, 5, size, "Colony_Tank_Limit_");
  // Tanks get half the infantry's share of the same table value, and at least 1 whatever the
  // planet's size.
  return static_cast<std::int16_t>(std::max(v / (s.player(c.Owner).Picks[30] != 0 ? 2 : 4), 1));
}

void produceGroundMilitary(Game& g, Colony& c) {
  const bool moreTroops = g.state->player(c.Owner).Picks[30] != 0;
  // Below the population's bound a unit comes every fifth turn; above the
  // planet's limit one goes each turn.
  auto train = [&](std::int16_t& units, std::uint8_t& progress, int divisor, int limit) {
    // Six colonists support three marines at divisor 2 but one tank at divisor 4. Between this
    // bound and the limit the units hold, and the training progress is kept.
    const int bound = std::max(c.PopCount / divisor, 1);
    if (units < bound) {
      if (++progress == 5) {
        progress = 0;
        ++units;
      }
    } else if (limit < units) {
      --units;
    }
  };
  if (has(c, bld::kMarineBarracks))
    train(c.Marines, c.MarineProgress, moreTroops ? 1 : 2, colonyInfantryLimit(g, c));
  if (has(c, bld::kArmorBarracks))
    train(c.Armor, c.ArmorProgress, moreTroops ? 2 : 4, colonyTankLimit(g, c));
}

void ghostColonyStuff(Game& g, int colony) {
  State& s = *g.state;
  Colony& c = colonyRef(s, colony);
  bool kept = false;
  for (int b = static_cast<int>(c.Buildings.size()) - 1; b >= 0; --b) {
    if (!has(c, b)) continue;
    // Every standing building takes one draw and falls with chance 1/10. If the last one falls
    // now, the colony can be given up in the same turn.
    if (s.Random.Random(10) == 1) {
      removeBuilding(g, colony, b);
    } else {
      kept = true;
    }
  }
  if (kept) return;
  // Colonists on their way keep the colony.
  for (int p = turnColonyNumPlayers(s) - 1; p >= 0; --p) {
    const save::Player& pl = s.Players[u(p)];
    const int n = std::clamp<int>(pl.SettlersCount, 0, static_cast<int>(pl.Settlers.size()));
    for (int i = 0; i < n; ++i) {
      // Settlers of any empire bound for this planet count, not just the owner's.
      if (save::Settler{pl.Settlers[u(i)]}.Planet() == c.Planet) return;
    }
  }
  destroyColony(g, colony, 3);
}

void destroyColony(Game& g, int colony, int reason) {
  State& s = *g.state;
  Colony* cp = s.colonyAt(colony);
  if (cp == nullptr) return;
  Colony& c = *cp;
  // Taken now because the record is cleared before computeStarColonyStuff needs the star. Events,
  // leader, message, home planet and queue are likewise handled while owner and planet can still
  // be read.
  const int star = s.planet(c.Planet).Star;
  killAllEventsAtColony(s, colony);
  const int leader = handleLeaderAtLostColony(g, colony);

  if (reason != -1) {
    MsgRecord m{};
    m[0] = kMsgColonyLost;
    putMsg16(m, 2, c.Planet);
    putMsg16(m, 4, reason);
    putMsg16(m, 6, leader);
    m[8] = c.IsOutpost;
    addMsg(g, c.Owner, m);
  }
  if (const Player* owner = s.playerAt(c.Owner); owner != nullptr && owner->HomePlanet == c.Planet)
    assignNewHomePlanet(s, c.Owner, colony);
  // Removes the front entry seven times, before the record that holds the queue is wiped.
  for (int k = 0; k < 7; ++k) deleteFromColonyQueue(g, colony, 0);

  if (Planet* p = s.planetAt(c.Planet)) p->Colony = -1;
  // The record is cleared in place, and owner -1 makes applyAllColonyChanges pass over it.
  c = Colony{};
  c.Owner = -1;
  c.Planet = -1;
  // Recomputed last, so that the star's figures no longer include this colony.
  computeStarColonyStuff(s, star);
}

void killAllEventsAtColony(State& s, int colony) {
  auto end = [&](int kind) {
    auto& e = s.EventData[u(kind)];
    e[1] = 3;
    e[0] = 255;
  };
  for (const int kind : {2, 16, 17}) {
    if (eventStatusIn(s, kind, {2, 4, 6}) && eventTarget(s, kind) == colony) end(kind);
  }
  const int star = s.planet(s.colony(colony).Planet).Star;
  int owners = 0;
  // ColonyOwners has one bit per empire: 3 means empires 0 and 1, and with two owners the
  // star-wide events go on. The lost colony's owner is still in the mask at this point.
  for (int p = 0; p < turnColonyNumPlayers(s); ++p) owners += (s.star(star).ColonyOwners >> p) & 1;
  if (owners >= 2) return;
  for (const int kind : {25, 14, 24}) {
    if (eventAtStar(s, kind, star)) end(kind);
  }
}

int handleLeaderAtLostColony(Game& g, int colony) {
  State& s = *g.state;
  const Colony& c = s.colony(colony);
  const int owner = c.Owner;
  Star* st = s.starAt(s.planet(c.Planet).Star);
  if (st == nullptr || owner < 0 || owner >= kMaxPlayers) return -1;
  const int leader = st->Officer[u(owner)];
  if (leader < 0) return -1;
  // Outposts count as well, since only the owner is compared; any other holding at the star lets
  // the leader stay.
  for (const std::int16_t p : st->Planets) {
    if (p == -1 || p == c.Planet) continue;
    const int other = s.planet(p).Colony;
    if (other != -1 && other != colony && s.colony(other).Owner == owner) return -1;
  }
  // Read before the leader is killed or moved, because the return value depends on it after those
  // calls.
  const bool arrived = s.leader(leader).ETA <= 0;
  if (arrived) {
    killOfficer(g, leader);
  } else {
    moveOfficerToPool(g, leader);
  }
  st->Officer[u(owner)] = -1;
  return arrived ? leader : -1;
}

}  // namespace starmantle::game
