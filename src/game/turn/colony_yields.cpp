#include "game/turn/colony_yields.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>

#include "base/bytes.h"
#include "base/log.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/classic_table.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/rules_common.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kIndustryByMinerals = 0xDD4B5;
constexpr std::uint32_t kUpkeepByClimate = 0xDD4BA;
constexpr std::uint32_t kBaseMorale = 0xDD4C4;
constexpr std::uint32_t kNoCapitolMorale = 0xDD4CC;
constexpr std::uint32_t kBarracksMorale = 0xDD4CF;
constexpr std::uint32_t kComputerBonus = 0xDD4D7;
constexpr std::uint32_t kRoboticFactory = 0xDD4DC;
constexpr std::uint32_t kPollutionTolerance = 0xDD4E1;
constexpr std::uint32_t kComputerTax = 0xDD4E6;
constexpr std::uint32_t kFoodByClimate = 0x17D81C;
constexpr std::uint32_t kColonyYieldsBuildingTable = 0x17EB43;

enum Building : int {
  kAlienControlCenter = 1,
  kArmorBarracks = 2,
  kAstroUniversity = 4,
  kAtmosphereRenewer = 5,
  kAutolab = 6,
  kAutomatedFactory = 7,
  kCapitol = 9,
  kDeepCoreMine = 12,
  kCoreWasteDump = 13,
  kFoodReplicators = 16,
  kGalacticCybernet = 19,
  kHoloSimulator = 20,
  kHydroponicFarm = 21,
  kMarineBarracks = 22,
  kBarrierShield = 23,
  kFluxShield = 24,
  kGravityGenerator = 25,
  kRadiationShield = 28,
  kStockExchange = 29,
  kSupercomputer = 30,
  kPleasureDome = 31,
  kPollutionProcessor = 32,
  kRecyclotron = 33,
  kRoboticFactoryB = 34,
  kResearchLab = 35,
  kRoboMinerPlant = 36,
  kSpaceport = 39,
  kSubterraneanFarms = 43,
  kWeatherController = 46,
};

// The colony's colonists by race slot and conquered or not, whatever
// their jobs: what the demands, morale, the clean industry and the taxes
// count.
struct raceCensus {
  std::array<std::array<std::int16_t, 2>, 16> count{};
  // Colonists of the races (slots below the androids).
  int raceColonists = 0;
  // A bit for each race slot with colonists.
  std::uint32_t slots = 0;
  int races() const { return raceColonists; }
  // The races' slots (below the androids) with colonists.
  std::uint32_t raceSlots() const { return slots & 0xFF; }
};

raceCensus raceCensusOf(const save::Colony& c) {
  raceCensus k;
  for (int i = 0; i < colonistCount(c); ++i) {
    const save::Colonist w = c.Colonists[static_cast<std::size_t>(i)];
    ++k.count[static_cast<std::size_t>(w.RaceSlot())][w.Conquered() ? 1 : 0];
    k.raceColonists += w.RaceSlot() < save::Colonist::Android ? 1 : 0;
    k.slots |= 1u << w.RaceSlot();
  }
  return k;
}

// The colonists in place at each job by kind (2 race slot + conquered):
// without a breakdown a colonist's share follows from its kind alone.
struct jobCensus {
  std::array<std::array<std::int16_t, 32>, 3> count{};
  std::array<std::uint32_t, 3> kinds{};  // a bit for each kind present
};

// Both counts of a colony's colonists, taken in one pass.
struct colonyCensus {
  raceCensus races;
  jobCensus jobs;
};

colonyCensus colonyCensusOf(const save::Colony& c) {
  colonyCensus k;
  const int colonists = colonistCount(c);
  if (colonists == 0) return k;
  // Most colonies hold one kind of colonist (race slot, conquered or not):
  // the bits in which any colonist differs from the first tell them, and
  // then only the jobs of those in place are counted.
  constexpr std::uint32_t kKind = 0xF | 1u << 10;
  const std::uint32_t first = c.Colonists[0].Word;
  std::uint32_t differ = 0;
  // By job and in place (bits 7 to 9); a colony has at most 42 colonists:
  // a byte holds each count.
  std::array<std::uint8_t, 8> byJob{};
  for (int i = 0; i < colonists; ++i) {
    const std::uint32_t w = c.Colonists[static_cast<std::size_t>(i)].Word;
    differ |= w ^ first;
    ++byJob[(w >> 7) & 7];
  }
  if ((differ & kKind) == 0) {
    const unsigned slot = first & 0xF, conquered = (first >> 10) & 1;
    k.races.count[slot][conquered] = static_cast<std::int16_t>(colonists);
    if (slot < save::Colonist::Android) k.races.raceColonists = colonists;
    k.races.slots = 1u << slot;
    const unsigned kind = 2 * slot + conquered;
    for (std::size_t job = 0; job < 3; ++job) {
      const int n = byJob[4 + job];
      if (n == 0) continue;
      k.jobs.count[job][kind] = static_cast<std::int16_t>(n);
      k.jobs.kinds[job] = 1u << kind;
    }
    return k;
  }
  // The colonists counted by the bits the two counts read (race slot, job,
  // in place, conquered), each kind of colonist then added to both counts
  // at once: a colony has few kinds.
  std::array<std::uint8_t, 256> byBits{};
  std::array<std::uint64_t, 4> seen{};
  for (int i = 0; i < colonists; ++i) {
    const std::uint32_t w = c.Colonists[static_cast<std::size_t>(i)].Word;
    const std::uint32_t bits = (w & 0xF) | ((w >> 3) & 0xF0);
    ++byBits[bits];
    seen[bits >> 6] |= std::uint64_t{1} << (bits & 63);
  }
  for (std::size_t part = 0; part < seen.size(); ++part) {
    for (std::uint64_t left = seen[part]; left != 0; left &= left - 1) {
      const auto bits =
          static_cast<unsigned>(64 * part) + static_cast<unsigned>(std::countr_zero(left));
      const int n = byBits[bits];
      const unsigned slot = bits & 0xF, conquered = (bits >> 7) & 1, job = (bits >> 4) & 3;
      k.races.count[slot][conquered] =
          static_cast<std::int16_t>(k.races.count[slot][conquered] + n);
      if (slot < save::Colonist::Android) k.races.raceColonists += n;
      k.races.slots |= 1u << slot;
      // In place at a job.
      if ((bits & 0x40) == 0 || job > 2) continue;
      const unsigned kind = 2 * slot + conquered;
      k.jobs.count[job][kind] = static_cast<std::int16_t>(k.jobs.count[job][kind] + n);
      k.jobs.kinds[job] |= 1u << kind;
    }
  }
  return k;
}

constexpr std::uint8_t kNotComputed = kUnitYieldNotComputed;

// A byte of one of the small classic tables that every colony calculation
// reads, from the table kept whole; an index outside it as tableU8 serves
// it.
std::uint8_t keptTableU8(Game& g, std::uint32_t address, int count, int index,
                         std::string_view routine) {
  if (index < 0 || index >= count) return tableU8(g, address, count, index, routine);
  return g.exe->table(address, static_cast<std::size_t>(count))[static_cast<std::size_t>(index)];
}
std::int8_t keptTableI8(Game& g, std::uint32_t address, int count, int index,
                        std::string_view routine) {
  return static_cast<std::int8_t>(keptTableU8(g, address, count, index, routine));
}

void addBuilding(productionBreakdown* b, int building, int v) {
  if (b != nullptr) b->building[static_cast<std::size_t>(building)] += static_cast<std::int16_t>(v);
}
void addApp(productionBreakdown* b, int app, int v) {
  if (b != nullptr) b->app[static_cast<std::size_t>(app)] += static_cast<std::int16_t>(v);
}

enum Kind : int { kFood = 0, kIndustry = 1, kResearch = 2 };

// What a race slot adds to the colony's yield of one unit of a kind: its
// pick, the food it farms on a climate it keeps, and the owner's own
// race's research.
struct raceUnitTerms {
  int term = 0, climate = 0, ownRace = 0;
};
// The food a race that keeps its climate farms on one it would not, from
// the table; kept out of line of the unit yields, which seldom need it.
[[gnu::noinline]] int keptClimateFood(Game& g, int climate) {
  auto entry = [&](int i) {
    return keptTableU8(g, kFoodByClimate, 10, i, "Colony_Empire_Base_Food2_");
  };
  return 2 * (entry(climate == 4 || climate == 6 ? 8 : 9) - entry(climate));
}
[[gnu::always_inline]] inline raceUnitTerms raceUnitTermsOf(Game& g, const save::Colony& c,
                                                            int slot, Kind kind) {
  raceUnitTerms t;
  // Only the empires' slots (below 8) read a race's picks.
  const auto race = [&]() -> const save::Player& {
    return g.state->Players[static_cast<std::size_t>(slot)];
  };
  switch (kind) {
    case kFood:
      if (slot < 8) {
        t.term = race().Picks[2];
        const int cl = c.Climate;
        if (race().Picks[12] != 0 && (cl == 4 || cl == 6 || cl == 5 || cl == 8))
          t.climate = keptClimateFood(g, cl);
      } else {
        t.term = slot == 8 ? 6 : 4;
      }
      break;
    case kIndustry:
      t.term = slot < 8 ? race().Picks[3] : slot == 8 ? 3 : 0;
      break;
    case kResearch:
      if (slot < 8) {
        t.term = race().Picks[4];
        if (slot == c.Owner && knows(race(), 84)) t.ownRace = 1;
      } else {
        t.term = slot == 8 ? 3 : 0;
      }
      break;
  }
  return t;
}

// The unit yield of race slot for player at the colony, through the cache.
std::int16_t empireBase(Game& g, int colony, int player, int slot, productionBreakdown* b,
                        Kind kind) {
  State& s = *g.state;
  const save::Colony& c = s.colony(colony);
  // What the colony gives every race slot: the food's decides whether
  // there is a yield at all; the others count only when the cache misses.
  const bool stored = player == c.Owner && b == nullptr;
  auto colonyBase = [&]() -> int {
    switch (kind) {
      case kFood:
        return stored ? c.FoodPerFarmer : colonyFood2PerFarmerB(s, colony, player, b);
      case kIndustry:
        return stored ? c.IndustryPer : colonyIndustryPerWorkerB(g, colony, player, b);
      case kResearch:
        return stored ? c.ResearchPer : colonyResearchPerScientistB(s, colony, b);
    }
    return 0;
  };
  std::optional<int> known;
  if (kind == kFood) {
    known = colonyBase();
    if (*known <= 0) return static_cast<std::int16_t>(*known);
  }
  if (slot < 0 || slot > 9) {
    const int base = known ? *known : colonyBase();
    base::logOnce(fmt::format("Colony_Empire_Base_: race slot {} of colony {}", slot, colony));
    return static_cast<std::int16_t>(base);
  }

  colonyProdCache& cache = prodCaches(g).kinds[kind];
  if (!cache.holds(colony, player) || b != nullptr) cache.turnTo(colony, player);
  std::uint8_t& kept = cache.vals[static_cast<std::size_t>(slot)];
  if (kept != kNotComputed) return static_cast<std::int8_t>(kept);
  const int base = known ? *known : colonyBase();
  const raceUnitTerms t = raceUnitTermsOf(g, c, slot, kind);
  if (b != nullptr) {
    b->race[static_cast<std::size_t>(slot)] += static_cast<std::int16_t>(t.term);
    b->climatePick += t.climate;
    b->ownRaceApp += t.ownRace;
  }
  // Kept as a byte; read back as a signed one, so that a first answer and
  // a cached one agree for every yield a colony can have.
  kept = static_cast<std::uint8_t>(base + t.term + t.climate + t.ownRace);
  return static_cast<std::int8_t>(kept);
}

// The same without a breakdown, the kind known: what every placement and
// valuation asks.
template <Kind kind>
[[gnu::noinline]] std::int16_t unitYieldAsked(Game& g, int colony, int player, int slot) {
  const State& s = *g.state;
  const save::Colony& c = s.colony(colony);
  const bool stored = player == c.Owner;
  int food = 0;
  if constexpr (kind == kFood) {
    food = stored ? c.FoodPerFarmer : colonyFood2PerFarmerB(s, colony, player, nullptr);
    if (food <= 0) return static_cast<std::int16_t>(food);
  }
  if (static_cast<unsigned>(slot) > 9) [[unlikely]]
    return empireBase(g, colony, player, slot, nullptr, kind);
  colonyProdCache& cache = prodCaches(g).kinds[kind];
  if (!cache.holds(colony, player)) cache.turnTo(colony, player);
  std::uint8_t& kept = cache.vals[static_cast<std::size_t>(slot)];
  if (kept != kNotComputed) return static_cast<std::int8_t>(kept);
  int base = food;
  if constexpr (kind == kIndustry)
    base = stored ? c.IndustryPer : colonyIndustryPerWorkerB(g, colony, player, nullptr);
  if constexpr (kind == kResearch)
    base = stored ? c.ResearchPer : colonyResearchPerScientistB(s, colony, nullptr);
  const raceUnitTerms t = raceUnitTermsOf(g, c, slot, kind);
  kept = static_cast<std::uint8_t>(base + t.term + t.climate + t.ownRace);
  return static_cast<std::int8_t>(kept);
}

// unitYieldAsked for the colony's owner and a race slot the cache keeps,
// its caches made: the colony's stored yields serve, and nothing calls.
template <Kind kind>
[[gnu::noinline]] std::int16_t unitYield(Game& g, int colony, int player, int slot) {
  const State& s = *g.state;
  if (static_cast<unsigned>(colony) >= s.Colonies.size() || static_cast<unsigned>(slot) > 9 ||
      !g.prodCaches) [[unlikely]]
    return unitYieldAsked<kind>(g, colony, player, slot);
  const save::Colony& c = s.Colonies[static_cast<std::size_t>(colony)];
  if (player != c.Owner) [[unlikely]]
    return unitYieldAsked<kind>(g, colony, player, slot);
  int base = 0;
  if constexpr (kind == kFood) {
    base = c.FoodPerFarmer;
    if (base == 0) return 0;
  }
  if constexpr (kind == kIndustry) base = c.IndustryPer;
  if constexpr (kind == kResearch) base = c.ResearchPer;
  colonyProdCache& cache = g.prodCaches->kinds[kind];
  if (!cache.holds(colony, player)) cache.turnTo(colony, player);
  std::uint8_t& kept = cache.vals[static_cast<std::size_t>(slot)];
  if (kept == kNotComputed) {
    const raceUnitTerms t = raceUnitTermsOf(g, c, slot, kind);
    kept = static_cast<std::uint8_t>(base + t.term + t.climate + t.ownRace);
  }
  return static_cast<std::int8_t>(kept);
}

void addUnitTerms(productionBreakdown& job, const productionBreakdown& unit) {
  job.base += unit.base;
  for (std::size_t i = 0; i < job.race.size(); ++i) job.race[i] += unit.race[i];
  for (std::size_t i = 0; i < job.app.size(); ++i) job.app[i] += unit.app[i];
  for (std::size_t i = 0; i < job.building.size(); ++i) job.building[i] += unit.building[i];
  job.climatePick += unit.climatePick;
  job.planetSpecial += unit.planetSpecial;
  job.ownRaceApp += unit.ownRaceApp;
}

// Colonists demand d(r) halves each of food or industry.
struct demand {
  std::array<int, 4> counters{};  // own, other, conquered, special
  std::array<std::uint8_t, 8> byRace{};
};
demand colonyUpkeepCounts(const State& s, const save::Colony& c, int (*d)(const save::Player&),
                          int special, const raceCensus& k) {
  demand out;
  for (std::uint32_t slots = k.raceSlots(); slots != 0; slots &= slots - 1) {
    const auto r = static_cast<std::size_t>(std::countr_zero(slots));
    const int free = k.count[r][0], conquered = k.count[r][1];
    const int v = d(s.Players[r]);
    // A byte that each colonist adds to.
    out.byRace[r] = static_cast<std::uint8_t>(v * (free + conquered));
    if (static_cast<int>(r) == c.Owner) {
      out.counters[0] += v * (free + conquered);
    } else {
      out.counters[1] += v * free;
      out.counters[2] += v * conquered;
    }
  }
  const auto sp = static_cast<std::size_t>(special);
  out.counters[3] += 2 * (k.count[sp][0] + k.count[sp][1]);
  return out;
}

int foodDemandOf(const save::Player& p) {
  if (p.Picks[17] != 0) return 1;
  return p.Picks[18] != 0 ? 0 : 2;
}
int industryDemandOf(const save::Player& p) { return p.Picks[17] != 0 ? 1 : 0; }

}  // namespace

colonyProdCaches& prodCaches(Game& g) {
  if (!g.prodCaches) g.prodCaches = newRecord<colonyProdCaches>();
  return *g.prodCaches;
}

std::optional<std::int16_t> keptUnitYield(Game& g, const save::Colony& c, std::int64_t colony,
                                          int slot, int kind) {
  return keptUnitYield(prodCaches(g), c, colony, slot, kind);
}

int colonyLeader(const State& s, int colony) {
  const save::Colony& c = s.colony(colony);
  return starLeader(s, s.planet(c.Planet).Star, c.Owner);
}

int starLeader(const State& s, int star, int owner) {
  if (owner < 0 || owner >= 8) return -1;
  const int l = s.star(star).Officer[static_cast<std::size_t>(owner)];
  if (l == -1 || s.leader(l).ETA != 0) return -1;
  return l;
}

bool colonyBlocked(const State& s, int colony) {
  return eventAtStar(s, 25, s.planet(s.colony(colony).Planet).Star);
}

namespace {

// Where the colony stands: whether the event at its star stops it and the
// leader posted there. Nothing a colony's calculation writes goes into
// either, so one calculation reads each once, when it first asks.
class colonyPlace {
 public:
  colonyPlace(const State& s, int colony) : s_(&s), colony_(colony) {}
  bool blocked() {
    if (!blockedRead_) {
      blocked_ = colonyBlocked(*s_, colony_);
      blockedRead_ = true;
    }
    return blocked_;
  }
  int leader() {
    if (!leaderRead_) {
      leader_ = colonyLeader(*s_, colony_);
      leaderRead_ = true;
    }
    return leader_;
  }
  // Both as a calculation's reads found them.
  void readAs(bool blocked, int leader) {
    blocked_ = blocked;
    leader_ = leader;
    blockedRead_ = leaderRead_ = true;
  }

 private:
  const State* s_;
  int colony_;
  bool blockedRead_ = false, blocked_ = false;
  bool leaderRead_ = false;
  int leader_ = -1;
};

}  // namespace

std::int16_t colonyFood2PerFarmerB(const State& s, int colony, int player, productionBreakdown* b) {
  const save::Colony& c = s.colony(colony);
  int f = 2 * s.planet(c.Planet).FoodPerFarmer;
  if (b != nullptr) b->base += f;
  if (f == 0 && knows(s.player(player), 29)) {
    f = 2;
    addApp(b, 29, 2);
  }
  if (f > 0) {
    if (has(c, kWeatherController)) f += 4, addBuilding(b, kWeatherController, 4);
    if (has(c, kAstroUniversity)) f += 2, addBuilding(b, kAstroUniversity, 2);
  }
  return static_cast<std::int16_t>(f);
}

namespace {

// The colony's climate, and whether it can farm by its owner's food per
// farmer (food).
void environmentOf(const State& s, save::Colony& c, int food) {
  int climate = s.planet(c.Planet).Climate;
  if (climate == 1 && (has(c, kBarrierShield) || has(c, kFluxShield) || has(c, kRadiationShield)))
    climate = 2;
  c.Climate = static_cast<std::uint8_t>(climate);
  c.CanFarm = food != 0 ? 255 : 0;
}

}  // namespace

void colonyEnvironmentalStuff(State& s, int colony) {
  save::Colony* c = s.colonyAt(colony);
  if (c == nullptr) return;
  environmentOf(s, *c, colonyFood2PerFarmerB(s, colony, c->Owner, nullptr));
}

std::int16_t colonyIndustryPerWorkerB(Game& g, int colony, int player, productionBreakdown* b) {
  const State& s = *g.state;
  const save::Colony& c = s.colony(colony);
  int v = keptTableU8(g, kIndustryByMinerals, 5, s.planet(c.Planet).Minerals,
                      "Colony_Industry_Per_Worker_");
  if (b == nullptr) {
    return static_cast<std::int16_t>(
        v + (has(c, kAstroUniversity) ? 1 : 0) + (has(c, kAutomatedFactory) ? 1 : 0) +
        (has(c, kRoboMinerPlant) ? 2 : 0) + (has(c, kDeepCoreMine) ? 3 : 0) +
        (knows(s.player(player), 108) ? 1 : 0));
  }
  b->base += v;
  for (auto [building, add] : {std::pair{kAstroUniversity, 1}, std::pair{kAutomatedFactory, 1},
                               std::pair{kRoboMinerPlant, 2}, std::pair{kDeepCoreMine, 3}}) {
    if (has(c, building)) v += add, addBuilding(b, building, add);
  }
  if (knows(s.player(player), 108)) v += 1, addApp(b, 108, 1);
  return static_cast<std::int16_t>(v);
}

std::int16_t colonyResearchPerScientistB(const State& s, int colony, productionBreakdown* b) {
  const save::Colony& c = s.colony(colony);
  int v = 3;
  if (b == nullptr) {
    const int special = s.planet(c.Planet).Special;
    return static_cast<std::int16_t>(
        v + (has(c, kAstroUniversity) ? 1 : 0) + (has(c, kSupercomputer) ? 2 : 0) +
        (has(c, kGalacticCybernet) ? 3 : 0) + (has(c, kResearchLab) ? 1 : 0) +
        (special == 10   ? 2
         : special == 11 ? 5
                         : 0));
  }
  b->base += v;
  for (auto [building, add] : {std::pair{kAstroUniversity, 1}, std::pair{kSupercomputer, 2},
                               std::pair{kGalacticCybernet, 3}, std::pair{kResearchLab, 1}}) {
    if (has(c, building)) v += add, addBuilding(b, building, add);
  }
  const int special = s.planet(c.Planet).Special;
  const int extra = special == 10 ? 2 : special == 11 ? 5 : 0;
  v += extra;
  b->planetSpecial += extra;
  return static_cast<std::int16_t>(v);
}

namespace {

moraleParts moraleOf(Game& g, int colony, const raceCensus& k, colonyPlace& at) {
  State& s = *g.state;
  moraleParts m;
  save::Colony* c = s.colonyAt(colony);
  if (c == nullptr) return m;
  const save::Player& owner = s.player(c->Owner);
  const int gov = owner.Picks[0];
  m.government = gov;
  m.pair = gov / 2;
  if (c->PopCount >= 2 && !has(*c, kAlienControlCenter)) {
    // Colonists of two races or more.
    if (std::popcount(k.raceSlots()) >= 2) m.mixedRaces = -4;
  }
  int morale = keptTableI8(g, kBaseMorale, 8, gov, "Colony_Morale_");
  if (gov == 6 || gov == 7) {
    c->Morale = static_cast<std::int8_t>(morale);
    return m;
  }
  const int l = at.leader();
  if (l != -1) {
    const int level = ownedOfficerLevel(s, l);
    const std::uint32_t skills = s.leader(l).SpecialSkills;
    if ((skills & 0x8000) != 0)
      m.leader = (3 * level + 4) / 2;
    else if ((skills & 0x4000) != 0)
      m.leader = level + 1;
  }
  if (has(*c, kHoloSimulator)) m.holoSimulator = 4;
  if (knows(owner, 195)) m.app195 = 4;
  if (has(*c, kPleasureDome)) m.pleasureDome = 6;
  if (!has(*c, kCapitol)) {
    bool homeCapitol = false;
    if (owner.HomePlanet != -1) {
      const int home = s.planet(owner.HomePlanet).Colony;
      homeCapitol = home >= 0 && has(s.colony(home), kCapitol);
    }
    if (!homeCapitol) m.noCapitol = tableI8(g, kNoCapitolMorale, 4, gov / 2, "Colony_Morale_");
  }
  if (knows(owner, 147) && gov / 2 <= 1) m.app147 = 2;
  if (has(*c, kMarineBarracks)) {
    m.marineBarracks = tableU8(g, kBarracksMorale, 8, gov, "Colony_Morale_");
  } else if (has(*c, kArmorBarracks)) {
    m.armorBarracks = tableU8(g, kBarracksMorale, 8, gov, "Colony_Morale_");
  } else if (gov / 2 <= 1) {
    m.noBarracks = true;
  }
  morale += m.mixedRaces + m.leader + m.holoSimulator + m.app195 + m.pleasureDome + m.noCapitol +
            m.app147 + m.armorBarracks + m.marineBarracks;
  c->Morale = static_cast<std::int8_t>(morale);
  return m;
}

void industryMaintenanceOf(State& s, int colony, const raceCensus& census, colonyPlace& at) {
  save::Colony* c = s.colonyAt(colony);
  if (c == nullptr) return;
  if (at.blocked()) {
    c->Upkeep[1] = 0;
    return;
  }
  const demand d = colonyUpkeepCounts(s, *c, industryDemandOf, save::Colonist::Android, census);
  const auto& k = d.counters;
  c->IndustryDem = {static_cast<std::uint8_t>(k[0]), static_cast<std::uint8_t>(k[3]),
                    static_cast<std::uint8_t>(k[1]), static_cast<std::uint8_t>(k[2])};
  c->IndustryByRace = d.byRace;
  c->Upkeep[1] = static_cast<std::uint8_t>((k[0] + k[1] + k[2] + k[3] + 1) / 2);
}

void foodMaintenanceOf(State& s, int colony, const raceCensus& census, colonyPlace& at) {
  save::Colony* c = s.colonyAt(colony);
  if (c == nullptr) return;
  if (at.blocked()) {
    c->Upkeep[0] = 0;
    return;
  }
  const demand d = colonyUpkeepCounts(s, *c, foodDemandOf, save::Colonist::SpecialClass, census);
  const auto& k = d.counters;
  c->FoodDemand = {static_cast<std::uint8_t>(k[0]), static_cast<std::uint8_t>(k[1]),
                   static_cast<std::uint8_t>(k[2]), static_cast<std::uint8_t>(k[3])};
  c->FoodByRace = d.byRace;
  c->Upkeep[0] = static_cast<std::uint8_t>((k[0] + k[1] + k[2] + k[3] + 1) / 2);
}

// The census of a colony that is one.
raceCensus censusAt(const State& s, int colony) {
  const save::Colony* c = colony >= 0 && colony < kMaxColonies
                              ? &s.Colonies[static_cast<std::size_t>(colony)]
                              : nullptr;
  return c != nullptr ? raceCensusOf(*c) : raceCensus{};
}

}  // namespace

moraleParts colonyMorale(Game& g, int colony) {
  colonyPlace at(*g.state, colony);
  return moraleOf(g, colony, censusAt(*g.state, colony), at);
}

void colonyIndustryMaintenance(State& s, int colony) {
  colonyPlace at(s, colony);
  industryMaintenanceOf(s, colony, censusAt(s, colony), at);
}

void colonyFoodMaintenance(State& s, int colony) {
  colonyPlace at(s, colony);
  foodMaintenanceOf(s, colony, censusAt(s, colony), at);
}

std::int16_t colonyEmpireBaseFood2B(Game& g, int colony, int player, int slot,
                                    productionBreakdown* b) {
  if (b == nullptr) return unitYield<kFood>(g, colony, player, slot);
  return empireBase(g, colony, player, slot, b, kFood);
}
std::int16_t colonyEmpireBaseIndustryB(Game& g, int colony, int player, int slot,
                                       productionBreakdown* b) {
  if (b == nullptr) return unitYield<kIndustry>(g, colony, player, slot);
  return empireBase(g, colony, player, slot, b, kIndustry);
}
std::int16_t colonyEmpireBaseResearchB(Game& g, int colony, int player, int slot,
                                       productionBreakdown* b) {
  if (b == nullptr) return unitYield<kResearch>(g, colony, player, slot);
  return empireBase(g, colony, player, slot, b, kResearch);
}

namespace {

// The unit yield of a job (kFarmer, kWorker or kScientist) without a
// breakdown.
std::int16_t jobUnitYield(Game& g, int colony, int player, int slot, int job) {
  switch (job) {
    case kFarmer:
      return unitYield<kFood>(g, colony, player, slot);
    case kWorker:
      return unitYield<kIndustry>(g, colony, player, slot);
    default:
      return unitYield<kResearch>(g, colony, player, slot);
  }
}

}  // namespace

std::int16_t colonyJobUnitYieldB(Game& g, int colony, int player, int slot, int job,
                                 productionBreakdown* b) {
  if (job < kFarmer || job > kScientist) return 0;
  if (b != nullptr) return empireBase(g, colony, player, slot, b, static_cast<Kind>(job));
  return jobUnitYield(g, colony, player, slot, job);
}

std::int16_t colonyPopBaseProd(Game& g, int colony, std::uint32_t colonist, int job,
                               productionBreakdown* b) {
  if (job < kFarmer || job > kScientist) return 0;
  const save::Colony& c = g.state->colony(colony);
  int t = colonyJobUnitYieldB(g, colony, c.Owner, save::Colonist{colonist}.RaceSlot(), job, b);
  if (t <= 0) t = job == kFarmer && c.FoodPerFarmer == 0 ? 0 : 1;
  return static_cast<std::int16_t>(t);
}

int colonyGravityFactor(const State& s, const save::Colony& c, int raceSlot) {
  if (has(c, kGravityGenerator) || raceSlot == 8 || raceSlot == 9) return 4;
  const save::Player& race = raceSlotPicks(s, raceSlot);
  switch (s.planet(c.Planet).Gravity) {
    case 0:
      return race.Picks[10] != 0 ? 4 : 3;
    case 1:
      return race.Picks[10] != 0 ? 3 : 4;
    case 2:
      return race.Picks[11] != 0 ? 4 : 2;
    default:
      return 4;
  }
}

namespace {

// The contexts of the colony's three jobs: the leader, the blockade and the
// computer's bonus read once for all of them.
std::array<jobContext, 3> jobContextsOf(Game& g, int colony, colonyPlace& at) {
  const State& s = *g.state;
  const save::Colony& c = s.colony(colony);
  const save::Player& owner = s.player(c.Owner);
  std::array<jobContext, 3> xs{};
  const int gov = owner.Picks[0];
  if (const int l = at.leader(); l != -1) {
    static constexpr std::uint32_t better[3] = {0x8, 0x200, 0x2000};
    static constexpr std::uint32_t plain[3] = {0x4, 0x100, 0x1000};
    const int level = ownedOfficerLevel(s, l);
    const std::uint32_t skills = s.leader(l).SpecialSkills;
    for (std::size_t job = 0; job < 3; ++job) {
      if ((skills & better[job]) != 0)
        xs[job].L = 3 * level + 3;
      else if ((skills & plain[job]) != 0)
        xs[job].L = 2 * level + 2;
    }
  }
  const save::Planet& planet = s.planet(c.Planet);
  const bool blockaded =
      c.Owner >= 0 && c.Owner < 8 && ((s.star(planet.Star).Blockaded >> c.Owner) & 1) != 0;
  const bool computer = owner.Objective != 100;
  const int computerBonus =
      computer ? keptTableI8(g, kComputerBonus, 5, g.settings.Data[212], "Colony_Job_Production_")
               : 0;
  for (jobContext& x : xs) {
    x.gov = gov;
    x.blockaded = blockaded;
    x.computerBonus = computerBonus;
  }
  return xs;
}

// One colonist's part of its job's sum, in twentieths: nothing when its
// terms add up to nothing or less.
std::int32_t colonistJobShare(Game& g, int colony, const jobContext& x, save::Colonist w, int job,
                              productionBreakdown* b) {
  const State& s = *g.state;
  const save::Colony& c = s.colony(colony);
  const int gov = x.gov;
  const int r = w.RaceSlot();
  // The unit's terms are wanted only with a breakdown; clearing them for
  // every colonist would cost more than the yield itself.
  std::optional<productionBreakdown> unit;
  int t = 0;
  if (b != nullptr) {
    unit.emplace();
    t = colonyPopBaseProd(g, colony, w.Word, job, &*unit);
  } else if (job >= kFarmer && job <= kScientist) {
    // colonyPopBaseProd's steps without a breakdown.
    t = jobUnitYield(g, colony, c.Owner, r, job);
    if (t <= 0) t = job == kFarmer && c.FoodPerFarmer == 0 ? 0 : 1;
  }
  const int G = colonyGravityFactor(s, c, r);
  const int base = 20 * t;
  const int gravity = 5 * (G - 4) * t;
  const int conquered = w.Conquered() ? -5 * t : 0;
  int morale = 0;
  if (gov != 6 && gov != 7 && !(r == 8 && job != kWorker)) morale = c.Morale * t;
  const int officer = x.L * t;
  int government = 0;
  if (job == kScientist) {
    government = gov == 0 ? -10 * t : gov == 1 ? -5 * t : gov == 4 ? 10 * t : gov == 5 ? 15 * t : 0;
  } else {
    government = gov == 6 ? 10 * t : gov == 7 ? 20 * t : 0;
  }
  const int blockade = job != kScientist && x.blockaded ? -10 * t : 0;
  const int total =
      base + gravity + conquered + morale + officer + government + blockade + x.computerBonus;
  if (b != nullptr) {
    b->sumBase += base;
    b->sumGravity += gravity;
    b->sumConquered += conquered;
    b->sumMorale += morale;
    b->sumOfficer += officer;
    b->sumGovernment += government;
    b->sumBlockade += blockade;
    b->sumComputer += x.computerBonus;
    if (total > 0) b->sumTotal += total;
    addUnitTerms(*b, *unit);
  }
  return total > 0 ? total : 0;
}

jobCensus jobCensusOf(const save::Colony& c) {
  jobCensus k;
  for (int i = 0; i < colonistCount(c); ++i) {
    const save::Colonist w = c.Colonists[static_cast<std::size_t>(i)];
    const int job = w.Job();
    if (!w.InPlace() || job > kScientist) continue;
    const int kind = 2 * w.RaceSlot() + (w.Conquered() ? 1 : 0);
    ++k.count[static_cast<std::size_t>(job)][static_cast<std::size_t>(kind)];
    k.kinds[static_cast<std::size_t>(job)] |= 1u << kind;
  }
  return k;
}

// The sum over the colonists in place at the job, in twentieths, each kind
// of colonist's share worked out once. The unit yields' cache is asked for
// the same race slots as colonist by colonist.
std::int32_t jobSumOf(Game& g, int colony, const jobContext& x, int job, const jobCensus& k) {
  const auto j = static_cast<std::size_t>(job);
  std::int32_t sum = 0;
  for (std::uint32_t kinds = k.kinds[j]; kinds != 0; kinds &= kinds - 1) {
    const int kind = std::countr_zero(kinds);
    save::Colonist w{};
    w.SetRaceSlot(kind / 2);
    w.SetConquered(kind % 2 != 0);
    sum += colonistJobShare(g, colony, x, w, job, nullptr) *
           k.count[j][static_cast<std::size_t>(kind)];
  }
  return sum;
}

// The sum over the colonists in place at the job, in twentieths.
std::int32_t jobSum(Game& g, int colony, int job, productionBreakdown* b) {
  const save::Colony& c = g.state->colony(colony);
  colonyPlace at(*g.state, colony);
  const jobContext x = jobContextsOf(g, colony, at)[static_cast<std::size_t>(job)];
  if (b == nullptr) return jobSumOf(g, colony, x, job, jobCensusOf(c));
  std::int32_t sum = 0;
  for (int i = colonistCount(c) - 1; i >= 0; --i) {
    const save::Colonist w = c.Colonists[static_cast<std::size_t>(i)];
    if (!w.InPlace() || w.Job() != job) continue;
    sum += colonistJobShare(g, colony, x, w, job, b);
  }
  return sum;
}

std::int16_t jobProduction(int job, std::int32_t sum) {
  const std::int32_t out = job == kFarmer ? (sum + 20) / 40 : (sum + 10) / 20;
  return static_cast<std::int16_t>(out);
}

}  // namespace

std::int16_t colonyJobProductionB(Game& g, int colony, int job, productionBreakdown* b) {
  if (job < kFarmer || job > kScientist) return 0;
  return jobProduction(job, jobSum(g, colony, job, b));
}

namespace {

// The colony's industry, pollution and recyclotron share from its workers'
// yield E and what else the industry rests on.
industryTerms industryFromWorkers(save::Colony& c, int E, const industryBasis& x,
                                  productionBreakdown* b) {
  const industryTerms& t = x.terms;
  c.Recyclotron = x.recyclotron;
  const int I =
      E + t.automatedFactory + t.roboMinerPlant + t.deepCoreMine + t.roboticFactory + t.recyclotron;
  if (x.wasteDump) {
    c.Pollution = 0;
    c.Output[1] = static_cast<std::int16_t>(I);
    return t;
  }
  int A = E + t.roboticFactory;
  if (x.processor) A = (A + 1) / 2;
  if (x.renewer) A = (A + 3) / 4;
  A -= A * x.officerCut / 100;
  int P = (A - x.tolerance + 1) / 2;
  if (P > 0 && x.clean > 0) {
    const int n = c.PopCount;
    P = (P * (n - x.clean) + n / 2) / n;
  }
  if (P > 0) {
    c.Pollution = static_cast<std::int16_t>(P);
    c.Output[1] = static_cast<std::int16_t>(I - P);
    if (b != nullptr) b->sumPollution -= 20 * P;
  } else {
    c.Pollution = 0;
    c.Output[1] = static_cast<std::int16_t>(I);
  }
  return t;
}

// What the research buildings add to the scientists' yield.
researchTerms researchBuildings(const save::Colony& c) {
  researchTerms t;
  if (has(c, kResearchLab)) t.researchLab = 5;
  if (has(c, kSupercomputer)) t.supercomputer = 10;
  if (has(c, kGalacticCybernet)) t.galacticCybernet = 15;
  if (has(c, kAutolab)) t.autolab = 30;
  return t;
}
int researchFlat(const researchTerms& t) {
  return t.researchLab + t.supercomputer + t.galacticCybernet + t.autolab;
}

// What the farm buildings add to the farmers' yield.
foodTerms foodBuildings(const save::Colony& c) {
  foodTerms t;
  if (has(c, kHydroponicFarm)) t.hydroponic = 2;
  if (has(c, kSubterraneanFarms)) t.subterranean = 4;
  return t;
}

// The production steps below take their job's production from `job`, so
// that a caller that knows it unchanged need not add it up again.
template <class JobProduction>
foodTerms foodProduction(Game& g, int colony, colonyPlace& at, productionBreakdown* b,
                         JobProduction&& job) {
  State& s = *g.state;
  foodTerms t;
  save::Colony* c = s.colonyAt(colony);
  if (c == nullptr) return t;
  if (c->PopCount == 0) {
    c->Output[0] = 0;
    return t;
  }
  if (at.blocked()) {
    c->Output[0] = 0;
    t.blocked = true;
    return t;
  }
  int food = 0;
  if (c->FoodPerFarmer != 0) {
    food = job(kFarmer);
  } else if (b != nullptr) {
    *b = productionBreakdown{};
  }
  const foodTerms farms = foodBuildings(*c);
  t.hydroponic = farms.hydroponic, t.subterranean = farms.subterranean;
  c->Output[0] = static_cast<std::int16_t>(food + t.hydroponic + t.subterranean);
  return t;
}

industryBasis basisOf(Game& g, int colony, const raceCensus& k, colonyPlace& at) {
  const State& s = *g.state;
  const save::Colony& c = s.colony(colony);
  const save::Planet& planet = s.planet(c.Planet);
  const save::Player& owner = s.player(c.Owner);
  industryBasis x;
  industryTerms& t = x.terms;
  if (has(c, kAutomatedFactory)) t.automatedFactory = 5;
  if (has(c, kRoboMinerPlant)) t.roboMinerPlant = 10;
  if (has(c, kDeepCoreMine)) t.deepCoreMine = 15;
  if (has(c, kRoboticFactoryB))
    t.roboticFactory =
        keptTableU8(g, kRoboticFactory, 5, planet.Minerals, "Colony_Industry_Production_");
  if (has(c, kRecyclotron)) {
    t.recyclotron = c.PopCount;
    x.recyclotron = c.PopCount;
  }
  if (owner.Objective != 100) {
    x.recyclotron =
        static_cast<std::uint8_t>(x.recyclotron + (g.settings.Data[212] * c.PopCount + 4) / 8);
  }
  x.wasteDump = has(c, kCoreWasteDump);
  if (x.wasteDump) return x;
  x.tolerance = keptTableU8(g, kPollutionTolerance, 5, planet.Size, "Colony_Industry_Production_");
  if (knows(owner, 113)) x.tolerance *= 2;
  x.processor = has(c, kPollutionProcessor);
  x.renewer = has(c, kAtmosphereRenewer);
  if (const int l = at.leader(); l != -1) {
    const int level = ownedOfficerLevel(s, l);
    const std::uint32_t skills = s.leader(l).SpecialSkills;
    if ((skills & 0x2) != 0)
      x.officerCut = 15 * level + 15;
    else if ((skills & 0x1) != 0)
      x.officerCut = 10 * level + 10;
  }
  x.clean = k.count[8][0] + k.count[8][1];
  for (std::uint32_t slots = k.raceSlots(); slots != 0; slots &= slots - 1) {
    const auto r = static_cast<std::size_t>(std::countr_zero(slots));
    if (s.Players[r].Picks[23] != 0) x.clean += k.count[r][0] + k.count[r][1];
  }
  return x;
}

}  // namespace

industryBasis industryBasisOf(Game& g, int colony) {
  colonyPlace at(*g.state, colony);
  return basisOf(g, colony, censusAt(*g.state, colony), at);
}

namespace {

// The colony's industry from its workers' yield (`job`) and what else it
// rests on (`basis`, asked only when the colony produces).
template <class JobProduction, class Basis>
industryTerms industryProduction(Game& g, int colony, colonyPlace& at, productionBreakdown* b,
                                 JobProduction&& job, Basis&& basis) {
  State& s = *g.state;
  save::Colony* c = s.colonyAt(colony);
  if (c == nullptr) return {};
  c->Recyclotron = 0;
  if (c->PopCount == 0) {
    c->Output[1] = 0;
    return {};
  }
  if (at.blocked()) {
    c->Output[1] = 0;
    industryTerms t;
    t.blocked = true;
    return t;
  }
  const int E = job(kWorker);
  return industryFromWorkers(*c, E, basis(), b);
}

template <class JobProduction>
researchTerms researchProduction(Game& g, int colony, colonyPlace& at, JobProduction&& job) {
  State& s = *g.state;
  researchTerms t;
  save::Colony* c = s.colonyAt(colony);
  if (c == nullptr) return t;
  if (c->PopCount == 0) {
    c->Output[2] = 0;
    return t;
  }
  if (at.blocked()) {
    c->Output[2] = 0;
    t.blocked = true;
    return t;
  }
  const int v = job(kScientist);
  t = researchBuildings(*c);
  c->Output[2] = static_cast<std::int16_t>(v + researchFlat(t));
  return t;
}

// The upkeep of the colony's buildings, before its climate, added up.
std::int64_t addUpBuildingUpkeep(Game& g, const save::Colony& c) {
  // The records read whole once: every colony's calculation sums them.
  const auto records = g.exe->table(kColonyYieldsBuildingTable, 19 * 49);
  std::int64_t U = 0;
  auto add = [&](std::size_t b) {
    U += static_cast<std::int16_t>(base::loadU16(&records[19 * b + 6]));
  };
  // A colony has few of the buildings: they are found eight flags at a
  // time, a set top bit in each flag's byte that is not zero.
  constexpr std::uint64_t low7 = 0x7f7f7f7f7f7f7f7fu;
  constexpr std::size_t n = std::tuple_size_v<decltype(c.Buildings)>;
  for (std::size_t at = 0; at + 8 <= n; at += 8) {
    std::uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&w, c.Buildings.data() + at, 8);
    } else {
      for (std::size_t k = 0; k < 8; ++k)
        w |= static_cast<std::uint64_t>(c.Buildings[at + k]) << (8 * k);
    }
    for (std::uint64_t set = (((w & low7) + low7) | w) & ~low7; set != 0; set &= set - 1)
      add(at + static_cast<std::size_t>(std::countr_zero(set)) / 8);
  }
  for (std::size_t b = n / 8 * 8; b < n; ++b)
    if (c.Buildings[b] != 0) add(b);
  return U;
}

// Whether two colonies' building flags are the same.
bool sameBuildings(const std::array<std::uint8_t, 49>& a, const std::array<std::uint8_t, 49>& b) {
  std::uint64_t diff = a[48] ^ b[48];
  for (std::size_t at = 0; at < 48; at += 8) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, a.data() + at, 8);
    std::memcpy(&y, b.data() + at, 8);
    diff |= x ^ y;
  }
  return diff == 0;
}

// The same, kept for a colony of the state while its buildings stay as
// they were.
std::int64_t buildingUpkeep(Game& g, const save::Colony& c) {
  const State& s = *g.state;
  const std::less<const save::Colony*> before;
  if (before(&c, s.Colonies.data()) || !before(&c, s.Colonies.data() + s.Colonies.size()))
    return addUpBuildingUpkeep(g, c);
  const auto colony = static_cast<std::size_t>(&c - s.Colonies.data());
  colonyProdCaches& caches = prodCaches(g);
  if (caches.upkeepExe != g.exe.get() || caches.upkeep.size() != s.Colonies.size()) {
    caches.upkeep.assign(s.Colonies.size(), buildingUpkeepMemo{});
    caches.upkeepExe = g.exe.get();
  }
  buildingUpkeepMemo& m = caches.upkeep[colony];
  if (!m.known || !sameBuildings(m.buildings, c.Buildings)) {
    m.upkeep = addUpBuildingUpkeep(g, c);
    m.buildings = c.Buildings;
    m.known = true;
  }
  return m.upkeep;
}

template <class BuildingUpkeep>
void bcMaintenance(Game& g, int colony, colonyPlace& at, BuildingUpkeep&& buildings) {
  State& s = *g.state;
  save::Colony* c = s.colonyAt(colony);
  if (c == nullptr) return;
  if (c->PopCount == 0 || at.blocked()) {
    c->Upkeep[3] = 0;
  } else {
    const std::int64_t U = c->ReplicatedFood + buildings();
    const int p = keptTableU8(g, kUpkeepByClimate, 10, c->Climate, "Colony_BC_Maintenance_");
    c->Upkeep[3] = static_cast<std::uint8_t>((U * (p + 100) * 100 + 5000) / 10000);
  }
  c->BCDeficit = static_cast<std::int16_t>(c->Upkeep[3] - c->Output[3]);
}

// The end of the sequence from the replicators on, up to the taxed
// industry, with the research from `research`.
template <class Research>
void fromReplicatorsWith(Game& g, save::Colony* c, Research&& research) {
  State& s = *g.state;
  colonyReplicators(*c);
  c->IndustryPaid = std::min<std::int16_t>(c->Output[1], c->Upkeep[1]);
  research();
  const int spare = c->Output[1] - c->Upkeep[1];
  c->IndustryTaxed = 0;
  if (spare > 0) {
    c->IndustryTaxed = static_cast<std::int16_t>(spare * s.player(c->Owner).TaxRate / 100);
    c->Output[1] = static_cast<std::int16_t>(c->Output[1] - c->IndustryTaxed);
  }
}

template <class JobProduction>
void fromReplicators(Game& g, save::Colony* c, int colony, colonyPlace& at, JobProduction&& job) {
  fromReplicatorsWith(g, c, [&] { researchProduction(g, colony, at, job); });
}

// The colony's BC; the number of its colonists of the races when the
// caller holds it.
bcTerms bcProduction(Game& g, int colony, colonyPlace& at, std::optional<int> races);

// The sequence's last steps: the colony's BC, and its upkeep; the number
// of the colony's colonists of the races when the caller holds it.
template <class BuildingUpkeep>
void colonyMoney(Game& g, int colony, colonyPlace& at, std::optional<int> races,
                 BuildingUpkeep&& buildings) {
  bcProduction(g, colony, at, races);
  bcMaintenance(g, colony, at, buildings);
}

}  // namespace

foodTerms colonyFoodProductionB(Game& g, int colony, productionBreakdown* b) {
  colonyPlace at(*g.state, colony);
  return foodProduction(g, colony, at, b,
                        [&](int job) { return colonyJobProductionB(g, colony, job, b); });
}

industryTerms colonyIndustryProductionB(Game& g, int colony, productionBreakdown* b) {
  colonyPlace at(*g.state, colony);
  return industryProduction(
      g, colony, at, b, [&](int job) { return colonyJobProductionB(g, colony, job, b); },
      [&] { return industryBasisOf(g, colony); });
}

void colonyReplicators(save::Colony& c) {
  c.ReplicatedFood = 0;
  if (!has(c, kFoodReplicators)) return;
  const int F = c.Output[0];
  const int I = c.Output[1];
  const auto& FD = c.FoodDemand;
  const auto& ID = c.IndustryDem;
  int e = 2 * F;
  int d = 2 * I;
  int g = 0;
  auto convert = [&](int S, int need) {
    if (S <= 0 || need <= 0) return;
    const int x = std::min(S, 2 * need) & ~1;
    g += x;
    e += x;
    d -= 2 * x;
  };
  const int s1 = (d - ID[0]) / 2;
  convert(s1, (FD[0] - e + 1) / 2);
  if (s1 > 0) {
    const int s2 = (d - ID[0] - ID[1] - ID[2]) / 2;
    convert(s2, (FD[0] + FD[1] - e + 1) / 2);
    if (s2 > 0) {
      const int s3 = (d - ID[0] - ID[1] - ID[2] - ID[3]) / 2;
      convert(s3, (FD[0] + FD[1] + FD[2] - e + 1) / 2);
      if (s3 > 0) {
        const int s4 = (d - ID[0] - ID[1] - ID[2] - ID[3]) / 2;
        convert(s4, (FD[0] + FD[1] + FD[2] + FD[3] - e + 1) / 2);
      }
    }
  }
  c.ReplicatedFood = static_cast<std::uint8_t>(g / 2);
  c.Output[1] = static_cast<std::int16_t>(I - g);
  c.Output[0] = static_cast<std::int16_t>(F + g / 2);
}

researchTerms colonyResearchProductionB(Game& g, int colony, productionBreakdown* b) {
  colonyPlace at(*g.state, colony);
  return researchProduction(g, colony, at,
                            [&](int job) { return colonyJobProductionB(g, colony, job, b); });
}

namespace {

bcTerms bcProduction(Game& g, int colony, colonyPlace& at, std::optional<int> races) {
  State& s = *g.state;
  bcTerms t;
  save::Colony* c = s.colonyAt(colony);
  if (c == nullptr) return t;
  if (c->PopCount == 0) {
    c->Output[3] = 0;
    return t;
  }
  if (at.blocked()) {
    c->Output[3] = 0;
    t.blocked = true;
    return t;
  }
  const save::Player& owner = s.player(c->Owner);
  const int gov = owner.Picks[0];
  int j = 0;
  if (races) {
    j = *races;
  } else {
    for (int i = 0; i < colonistCount(*c); ++i) {
      if (c->Colonists[static_cast<std::size_t>(i)].RaceSlot() < 8) ++j;
    }
  }
  int rate = 2 * owner.Picks[5] + 4;
  if (owner.Objective != 100)
    rate += keptTableU8(g, kComputerTax, 5, g.settings.Data[212], "Colony_BC_Production_");
  t.baseTax = (j * rate + 2) / 4;
  if (j >= 1 && gov != 6 && gov != 7) {
    const int o = c->Morale * t.baseTax;
    t.morale = o >= 0 ? (o + 10) / 20 : -((10 - o) / 20);
  }
  const int special = s.planet(c->Planet).Special;
  t.special = special == 4 ? 5 : special == 5 ? 10 : 0;
  if (tradesIndustry(c->Queue[0])) t.tradeGoods = tradedIndustryBC(owner, *c);
  const int A = t.baseTax + t.special;
  if (knows(owner, 75)) t.application = A / 2;
  if (has(*c, kStockExchange)) t.stockExchange = A;
  if (has(*c, kSpaceport)) t.spaceport = A / 2;
  if (gov == 4) t.government = A / 2;
  if (gov == 5) t.government = 3 * A / 4;
  if (const int l = at.leader(); l != -1) {
    const int level = ownedOfficerLevel(s, l);
    const std::uint32_t skills = s.leader(l).SpecialSkills;
    if ((skills & 0x20) != 0)
      t.officer = ((level + 1) * A * 3 + 10) / 20;
    else if ((skills & 0x10) != 0)
      t.officer = ((level + 1) * A + 5) / 10;
  }
  c->Output[3] = static_cast<std::int16_t>(t.baseTax + t.morale + t.special + t.tradeGoods +
                                           t.application + t.stockExchange + t.spaceport +
                                           t.government + c->IndustryTaxed + t.officer);
  return t;
}

}  // namespace

bcTerms colonyBCProductionT(Game& g, int colony) {
  colonyPlace at(*g.state, colony);
  return bcProduction(g, colony, at, std::nullopt);
}

void colonyBCMaintenance(Game& g, int colony) {
  colonyPlace at(*g.state, colony);
  bcMaintenance(g, colony, at, [&] { return buildingUpkeep(g, g.state->colony(colony)); });
}

bool tradesIndustry(int order) { return order == -1 || order == -2 || order == -37; }

int tradedIndustryBC(const save::Player& owner, const save::Colony& c) {
  const int w = std::max(0, c.Output[1] - c.Upkeep[1]);
  return owner.Picks[24] == 0 ? (w + 1) / 2 : w;
}

bool eventCheckColonyResearching(const State& s, int colony) {
  if (eventStatusIn(s, 16, {2, 6})) return eventTarget(s, 16) == colony;
  if (eventStatusIn(s, 24, {2, 6}))
    return eventTarget(s, 24) == s.planet(s.colony(colony).Planet).Star;
  return false;
}

namespace {

// The whole sequence, with the jobs' yields, what the industry rests on
// besides and the buildings' upkeep from the caller.
template <class JobProduction, class IndustryBasis, class BuildingUpkeep>
void computeWhole(Game& g, int colony, const raceCensus& census, colonyPlace& at,
                  JobProduction&& job, IndustryBasis&& basis, BuildingUpkeep&& buildings) {
  State& s = *g.state;
  save::Colony* c = s.colonyAt(colony);
  if (c == nullptr) return;
  c->Upkeep = {};
  const int food = colonyFood2PerFarmerB(s, colony, c->Owner, nullptr);
  c->FoodPerFarmer = static_cast<std::uint8_t>(food);
  environmentOf(s, *c, food);
  c->IndustryPer =
      static_cast<std::uint8_t>(colonyIndustryPerWorkerB(g, colony, c->Owner, nullptr));
  c->ResearchPer = static_cast<std::uint8_t>(colonyResearchPerScientistB(s, colony, nullptr));
  moraleOf(g, colony, census, at);
  industryMaintenanceOf(s, colony, census, at);
  industryProduction(g, colony, at, nullptr, job, basis);
  foodProduction(g, colony, at, nullptr, job);
  foodMaintenanceOf(s, colony, census, at);
  fromReplicators(g, c, colony, at, job);
  colonyMoney(g, colony, at, census.races(), buildings);
}

// The same for a producing colony whose setting is kept: its figures as
// the sequence's first steps would write them, then the steps that rest on
// the jobs, with the industry's basis and the buildings' upkeep kept.
// The figures the sequence's first steps write, from the kept setting.
void applySetting(save::Colony* c, const colonySettingMemo& m) {
  c->Upkeep = {m.upkeep[0], m.upkeep[1], 0, 0};
  c->FoodPerFarmer = m.foodPerFarmer;
  c->Climate = m.climate;
  c->CanFarm = m.canFarm;
  c->IndustryPer = m.industryPer;
  c->ResearchPer = m.researchPer;
  c->Morale = m.morale;
  c->IndustryDem = m.industryDem;
  c->IndustryByRace = m.industryByRace;
  // Nothing reads the food's demands before the replicators.
  c->FoodDemand = m.foodDemand;
  c->FoodByRace = m.foodByRace;
}

template <class JobProduction>
void computeFromSetting(Game& g, int colony, const colonySettingMemo& m, int races, colonyPlace& at,
                        JobProduction&& job) {
  save::Colony* c = g.state->colonyAt(colony);
  if (c == nullptr) return;
  applySetting(c, m);
  industryProduction(g, colony, at, nullptr, job,
                     [&]() -> const industryBasis& { return m.basis; });
  foodProduction(g, colony, at, nullptr, job);
  fromReplicators(g, c, colony, at, job);
  colonyMoney(g, colony, at, races, [&] { return m.buildingUpkeep; });
}

}  // namespace

namespace {

static_assert(std::has_unique_object_representations_v<colonyFiguresReads>);
static_assert(std::is_trivially_copyable_v<save::Colony>);

// What the calculation of colony c, numbered `colony`, with an owner of
// the empires, reads besides the colony; each read only where the
// calculation may make it. Every byte of `r` is written where the caller
// keeps it: reads made afresh and copied would be cleared and copied whole.
void readFiguresReads(Game& g, const save::Colony& c, [[maybe_unused]] int colony,
                      colonyFiguresReads& r) {
  const State& s = *g.state;
  r.unused = {};
  const save::Planet& planet = s.planet(c.Planet);
  r.planet = {planet.Star,     planet.Size,          planet.Gravity, planet.Climate,
              planet.Minerals, planet.FoodPerFarmer, planet.Special};
  for (std::size_t p = 0; p < r.picks.size(); ++p) r.picks[p] = s.Players[p].Picks;
  const save::Player& owner = s.Players[static_cast<std::size_t>(c.Owner)];
  static constexpr std::array<int, 7> apps = {29, 75, 84, 108, 113, 147, 195};
  for (std::size_t i = 0; i < apps.size(); ++i)
    r.apps[i] = owner.AppStatus[static_cast<std::size_t>(apps[i])];
  r.objective = owner.Objective;
  r.taxRate = owner.TaxRate;
  r.difficulty = g.settings.Data[212];
  const int gov = owner.Picks[0];
  r.homeCapitol = 0;
  if (gov != 6 && gov != 7 && !has(c, kCapitol) && owner.HomePlanet != -1) {
    const int home = s.planet(owner.HomePlanet).Colony;
    r.homeCapitol = home >= 0 && has(s.colony(home), kCapitol) ? 1 : 0;
  }
  r.blocked = eventAtStar(s, 25, planet.Star) ? 1 : 0;
  r.blockaded = (s.star(planet.Star).Blockaded >> c.Owner) & 1;
  // colonyLeader, the planet at hand.
  const int l = starLeader(s, planet.Star, c.Owner);
  r.leader = static_cast<std::int16_t>(l);
  r.level = 0;
  r.skills = 0;
  if (l != -1) {
    r.level = static_cast<std::uint8_t>(ownedOfficerLevel(s, l));
    r.skills = s.leader(l).SpecialSkills;
  }
  r.exe = g.exe.get();
}

// Whether the unit yields' cache of a kind holds the colony's for the
// owner: a calculation would read them back rather than work them out.
bool yieldsHeldFor(const colonyProdCaches& caches, int colony, int owner) {
  for (const colonyProdCache& k : caches.kinds)
    if (k.holds(colony, owner)) return true;
  return false;
}

// Whether the colony's fields that its calculation reads are as in `kept`,
// but for whether it trades its industry for BC.
bool sameInputsButTrade(const save::Colony& kept, const save::Colony& c) {
  if (kept.Owner != c.Owner || kept.Planet != c.Planet || kept.PopCount != c.PopCount) return false;
  const auto n = static_cast<std::size_t>(colonistCount(c));
  return sameBuildings(kept.Buildings, c.Buildings) &&
         std::memcmp(kept.Colonists.data(), c.Colonists.data(), n * sizeof(save::Colonist)) == 0;
}

// Every field a producing colony's calculation writes, from `kept`.
void copyFigures(save::Colony& c, const save::Colony& kept) {
  c.Upkeep = kept.Upkeep;
  c.FoodPerFarmer = kept.FoodPerFarmer;
  c.Climate = kept.Climate;
  c.CanFarm = kept.CanFarm;
  c.IndustryPer = kept.IndustryPer;
  c.ResearchPer = kept.ResearchPer;
  c.Morale = kept.Morale;
  c.IndustryDem = kept.IndustryDem;
  c.IndustryByRace = kept.IndustryByRace;
  c.Recyclotron = kept.Recyclotron;
  c.Pollution = kept.Pollution;
  c.Output = kept.Output;
  c.FoodDemand = kept.FoodDemand;
  c.FoodByRace = kept.FoodByRace;
  c.ReplicatedFood = kept.ReplicatedFood;
  c.IndustryPaid = kept.IndustryPaid;
  c.IndustryTaxed = kept.IndustryTaxed;
  c.BCDeficit = kept.BCDeficit;
}

// Whether two censuses count the same colonists of each race, a word at a
// time: compared count by count, or by the library, they cost more than the
// rest of a setting's comparison.
bool sameRaceCounts(const std::array<std::array<std::int16_t, 2>, 16>& a,
                    const std::array<std::array<std::int16_t, 2>, 16>& b) {
  static_assert(sizeof a == 64 &&
                std::has_unique_object_representations_v<std::remove_cvref_t<decltype(a)>>);
  std::uint64_t diff = 0;
  for (std::size_t at = 0; at < sizeof a; at += 8) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, reinterpret_cast<const unsigned char*>(a.data()) + at, 8);
    std::memcpy(&y, reinterpret_cast<const unsigned char*>(b.data()) + at, 8);
    diff |= x ^ y;
  }
  return diff == 0;
}

// The kept setting of a colony of the state.
colonySettingMemo& settingOf(Game& g, int colony) {
  colonyProdCaches& caches = prodCaches(g);
  const std::size_t n = g.state->Colonies.size();
  if (caches.settings.size() != n) caches.settings.assign(n, colonySettingMemo{});
  return caches.settings[static_cast<std::size_t>(colony)];
}

// Whether the kept setting is the colony's, with its census of races `k`
// and the calculation's reads `r`.
bool settingHolds(const colonySettingMemo& m, const save::Colony& c, const raceCensus& k,
                  const colonyFiguresReads& r) {
  static_assert(sizeof m.races == sizeof k.count);
  return m.known && m.owner == c.Owner && m.popCount == c.PopCount && m.planet == c.Planet &&
         sameRaceCounts(m.races, k.count) && sameBuildings(m.buildings, c.Buildings) &&
         std::memcmp(&m.reads, &r, sizeof r) == 0;
}

// Keeps the setting of a producing colony just worked out whole.
void keepSetting(colonySettingMemo& m, const save::Colony& c, const raceCensus& k,
                 const colonyFiguresReads& r, const std::array<jobContext, 3>& contexts,
                 const industryBasis& basis, std::int64_t buildingUpkeep) {
  m.known = true;
  m.reads = r;
  m.owner = c.Owner;
  m.popCount = c.PopCount;
  m.planet = c.Planet;
  m.buildings = c.Buildings;
  m.races = k.count;
  m.foodPerFarmer = c.FoodPerFarmer;
  m.climate = c.Climate;
  m.canFarm = c.CanFarm;
  m.industryPer = c.IndustryPer;
  m.researchPer = c.ResearchPer;
  m.morale = c.Morale;
  m.upkeep = {c.Upkeep[0], c.Upkeep[1]};
  m.foodDemand = c.FoodDemand;
  m.industryDem = c.IndustryDem;
  m.foodByRace = c.FoodByRace;
  m.industryByRace = c.IndustryByRace;
  m.contexts = contexts;
  m.basis = basis;
  m.buildingUpkeep = buildingUpkeep;
  m.jobs.known = false;
}

}  // namespace

void preImportComputing(Game& g, int colony) {
  save::Colony* c = g.state->colonyAt(colony);
  if (c == nullptr) return;
  // A producing colony whose calculation would read what its last one read,
  // with no unit yield kept from before, is left as that one left it, and
  // the unit yields' cache as it left it.
  colonyProdCaches& caches = prodCaches(g);
  colonyFiguresMemo* memo = nullptr;
  // Written whole where it is read: kept, so that no calculation clears it.
  colonyFiguresReads& reads = caches.reads;
  // What the calculation reads besides the colony, for a colony of the
  // empires: what its kept figures and setting rest on.
  const bool empire = c->Owner >= 0 && c->Owner < 8;
  if (empire) readFiguresReads(g, *c, colony, reads);
  if (empire && !yieldsHeldFor(caches, colony, c->Owner)) {
    const std::size_t n = g.state->Colonies.size();
    if (caches.figures.size() != n) caches.figures.assign(n, colonyFiguresMemo{});
    memo = &caches.figures[static_cast<std::size_t>(colony)];
    if (memo->known && sameInputsButTrade(memo->colony, *c) &&
        std::memcmp(&memo->reads, &reads, sizeof reads) == 0) {
      copyFigures(*c, memo->colony);
      for (std::size_t k = 0; k < 3; ++k) {
        if (!memo->asked[k]) continue;
        colonyProdCache& cache = caches.kinds[k];
        cache.colony = colony;
        cache.player = static_cast<std::uint8_t>(c->Owner);
        cache.vals = memo->vals[k];
        ++cache.clears;
      }
      if (tradesIndustry(memo->colony.Queue[0]) != tradesIndustry(c->Queue[0])) {
        // Trading or not goes into the colony's BC alone, the sequence's
        // last steps: they are taken again, and the figures kept as they
        // leave them.
        colonyPlace at(*g.state, colony);
        at.readAs(false, reads.leader);
        colonyMoney(g, colony, at, std::nullopt, [&] { return buildingUpkeep(g, *c); });
        std::memcpy(&memo->colony, c, sizeof(save::Colony));
      }
      return;
    }
  }
  // The colonists keep their races and jobs through the sequence: counted
  // once.
  const colonyCensus census = colonyCensusOf(*c);
  colonyPlace at(*g.state, colony);
  // So do the jobs' contexts: read once, at the first job's yield.
  std::optional<std::array<jobContext, 3>> contexts;
  const auto job = [&](int j) -> std::int16_t {
    if (j < kFarmer || j > kScientist) return 0;
    if (!contexts) contexts = jobContextsOf(g, colony, at);
    const jobContext& x = (*contexts)[static_cast<std::size_t>(j)];
    return jobProduction(j, jobSumOf(g, colony, x, j, census.jobs));
  };
  // A producing colony whose setting is kept works out its jobs alone.
  colonySettingMemo* setting = empire ? &settingOf(g, colony) : nullptr;
  if (setting != nullptr && settingHolds(*setting, *c, census.races, reads)) {
    contexts = setting->contexts;
    at.readAs(reads.blocked != 0, reads.leader);
    computeFromSetting(g, colony, *setting, census.races.races(), at, job);
  } else {
    std::optional<industryBasis> basis;
    std::optional<std::int64_t> upkeep;
    computeWhole(
        g, colony, census.races, at, job,
        [&]() -> const industryBasis& {
          return basis.emplace(basisOf(g, colony, census.races, at));
        },
        [&] { return upkeep.emplace(buildingUpkeep(g, *c)); });
    if (setting != nullptr && c->PopCount != 0 && reads.blocked == 0 && contexts && basis && upkeep)
      keepSetting(*setting, *c, census.races, reads, *contexts, *basis, *upkeep);
  }
  if (memo == nullptr) return;
  // Kept for a colony that produces, whose calculation writes all its
  // figures, with its unit yields in the cache's race slots.
  memo->known = false;
  if (c->PopCount == 0 || reads.blocked != 0) return;
  for (std::size_t k = 0; k < 3; ++k) {
    const colonyProdCache& cache = caches.kinds[k];
    memo->asked[k] = cache.holds(colony, c->Owner);
    if (memo->asked[k]) memo->vals[k] = cache.vals;
  }
  for (std::size_t job = 0; job < 3; ++job)
    if ((census.jobs.kinds[job] & 0xFFF00000u) != 0) return;  // race slots past the cache's
  std::memcpy(&memo->colony, c, sizeof(save::Colony));
  memo->reads = reads;
  memo->known = true;
}

void askPreImportUnitYields(Game& g, int colony) {
  const save::Colony* c = g.state->colonyAt(colony);
  // The jobs' yields are asked only of a colony that produces, food's only
  // with a yield, each for the race slots in place at the job.
  if (c == nullptr || c->PopCount == 0 || colonyBlocked(*g.state, colony)) return;
  std::array<std::uint16_t, 3> slots{};
  for (int i = 0; i < colonistCount(*c); ++i) {
    const save::Colonist w = c->Colonists[static_cast<std::size_t>(i)];
    const int job = w.Job();
    if (!w.InPlace() || job > kScientist) continue;
    slots[static_cast<std::size_t>(job)] |= static_cast<std::uint16_t>(1u << w.RaceSlot());
  }
  if (c->FoodPerFarmer == 0) slots[kFarmer] = 0;
  for (const int job : {kWorker, kFarmer, kScientist}) {
    for (unsigned left = slots[static_cast<std::size_t>(job)]; left != 0; left &= left - 1) {
      save::Colonist w{};
      w.SetRaceSlot(std::countr_zero(left));
      colonyPopBaseProd(g, colony, w.Word, job, nullptr);
    }
  }
}

namespace {

std::size_t shareIndex(int job, save::Colonist w) {
  return static_cast<std::size_t>((job * 16 + w.RaceSlot()) * 2 + (w.Conquered() ? 1 : 0));
}

bool counted(save::Colonist w) {
  return w.InPlace() && w.Job() >= kFarmer && w.Job() <= kScientist;
}

// The unit yields of the race slots in place at each job, asked as a
// producing colony's jobs ask them: industry, food where it has a yield,
// then research, each slot once and in order. False, with nothing asked,
// for race slots past the cache's.
bool askJobYields(Game& g, int colony, const save::Colony& c, const jobCensus& k,
                  std::array<std::array<std::int8_t, 10>, 3>& yields) {
  if (((k.kinds[0] | k.kinds[1] | k.kinds[2]) & 0xFFF00000u) != 0) return false;
  yields = {};
  for (const int job : {kWorker, kFarmer, kScientist}) {
    if (job == kFarmer && c.FoodPerFarmer == 0) continue;
    const auto j = static_cast<std::size_t>(job);
    std::uint32_t slots = 0;
    for (std::uint32_t kinds = k.kinds[j]; kinds != 0; kinds &= kinds - 1)
      slots |= 1u << (std::countr_zero(kinds) / 2);
    for (; slots != 0; slots &= slots - 1) {
      const int slot = std::countr_zero(slots);
      yields[j][static_cast<std::size_t>(slot)] =
          static_cast<std::int8_t>(jobUnitYield(g, colony, c.Owner, slot, job));
    }
  }
  return true;
}

// Whether the colony's colonists are those its kept jobs were made of,
// with the setting they rest on still kept: every colonist past the count
// is unread.
bool colonistsAsKept(const colonySettingMemo& m, const save::Colony& c) {
  if (!m.known || !m.jobs.known || m.popCount != c.PopCount) return false;
  const auto n = static_cast<std::size_t>(colonistCount(c));
  return std::memcmp(m.jobs.colonists.data(), c.Colonists.data(), n * sizeof(save::Colonist)) == 0;
}

// The census of the colonists the kept jobs were made of: by race as the
// setting counted them, by job as the jobs did.
colonyCensus keptCensus(const colonySettingMemo& m) {
  colonyCensus k;
  k.races.count = m.races;
  k.races.raceColonists = m.jobs.raceColonists;
  k.races.slots = m.jobs.raceSlots;
  k.jobs.count = m.jobs.inPlace;
  k.jobs.kinds = m.jobs.kinds;
  return k;
}

}  // namespace

void colonyJobRecalc::movedLater(Game& g, int i, save::Colonist before) {
  const save::Colony& c = g.state->Colonies[static_cast<std::size_t>(colony_)];
  if (i < 0 || i >= colonistCount(c)) return;
  // The colonist leaves the job it was in place at and joins the one it
  // is in place at now.
  moveLater(g, before, -1);
  moveLater(g, c.Colonists[static_cast<std::size_t>(i)], 1);
}

void colonyJobRecalc::movedLaterRange(Game& g, int from, int to) {
  const save::Colony& c = g.state->Colonies[static_cast<std::size_t>(colony_)];
  from = std::max(from, 0);
  to = std::min(to, colonistCount(c));
  // Neighbours of one kind at one job (race slot, job, in place, conquered)
  // move together.
  constexpr std::uint32_t kKindAndJob = 0xF | 3u << 7 | 1u << 9 | 1u << 10;
  for (int i = from; i < to;) {
    const save::Colonist w = c.Colonists[static_cast<std::size_t>(i)];
    int n = 1;
    while (i + n < to &&
           ((c.Colonists[static_cast<std::size_t>(i + n)].Word ^ w.Word) & kKindAndJob) == 0)
      ++n;
    moveLater(g, w, n);
    i += n;
  }
}

void colonyJobRecalc::moveLater(Game& g, save::Colonist w, int sign) {
  if (!counted(w)) return;
  countInPlace(w, sign);
  // The move goes into its job's sum as the figures would put it; a job
  // not added up, or food without a yield, is added up afresh when next
  // asked for.
  const int job = w.Job();
  const auto k = static_cast<std::size_t>(job);
  if (known_[k] && !(job == kFarmer && foodless_))
    sum_[k] += sign * share(g, job, w);
  else
    known_[k] = false;
}

void colonyJobRecalc::placedAt(Game& g, int colony, int i, save::Colonist before) {
  State& s = *g.state;
  save::Colony* c = s.colonyAt(colony);
  if (c == nullptr) return;
  if (i >= kFiguresLater) i -= kFiguresLater;
  if (!begun_ || colony != colony_) {
    settle(g);
    begun_ = true;
    colony_ = colony;
    known_ = {};
    contextsKnown_ = false;
    shareKnown_ = {};
    upkeepKnown_ = false;
    industry_.reset();
    yieldsHeld_ = {};
    nPending_ = 0;
    const bool empire = c->Owner >= 0 && c->Owner < 8;
    colonySettingMemo* setting = empire ? &settingOf(g, colony) : nullptr;
    // The colonists counted once, by race and by job; the same colonists as
    // at the jobs kept count as then.
    const bool sameColonists = setting != nullptr && colonistsAsKept(*setting, *c);
    const colonyCensus census = sameColonists ? keptCensus(*setting) : colonyCensusOf(*c);
    races_ = census.races.races();
    inPlace_ = {};
    slotsInPlace_ = {};
    for (std::size_t job = 0; job < 3; ++job) {
      for (std::uint32_t kinds = census.jobs.kinds[job]; kinds != 0; kinds &= kinds - 1) {
        const auto kind = static_cast<std::size_t>(std::countr_zero(kinds));
        std::int16_t& n = inPlace_[job * 16 + kind / 2];
        n = static_cast<std::int16_t>(n + census.jobs.count[job][kind]);
        slotsInPlace_[job] = static_cast<std::uint16_t>(slotsInPlace_[job] | 1u << (kind / 2));
      }
    }
    caches_ = &prodCaches(g);
    owner_ = static_cast<std::uint8_t>(c->Owner);
    colonyPlace at(s, colony);
    // Each job's yield is asked for once: its sum is added up by kind of
    // colonist.
    const auto job = [&](int j) -> std::int16_t {
      if (j < kFarmer || j > kScientist) return 0;
      const auto k = static_cast<std::size_t>(j);
      return addUpKinds(g, j, census.jobs.count[k], census.jobs.kinds[k]);
    };
    // A producing colony whose setting is kept works out its jobs alone.
    colonyFiguresReads reads;
    if (empire) readFiguresReads(g, *c, colony, reads);
    if (setting != nullptr && settingHolds(*setting, *c, census.races, reads)) {
      contexts_ = setting->contexts;
      contextsKnown_ = true;
      industry_ = setting->basis;
      buildingUpkeep_ = setting->buildingUpkeep;
      upkeepKnown_ = true;
      at.readAs(reads.blocked != 0, reads.leader);
      // What the jobs made of the setting is made of it again while the
      // colonists in place, their unit yields and the trading are as then.
      colonyJobsMemo& jobs = setting->jobs;
      applySetting(c, *setting);
      std::array<std::array<std::int8_t, 10>, 3> yields;
      const bool keepable = askJobYields(g, colony, *c, census.jobs, yields);
      const bool trades = tradesIndustry(c->Queue[0]);
      if (keepable && jobs.known && jobs.yields == yields &&
          (sameColonists ||
           (jobs.kinds == census.jobs.kinds && jobs.inPlace == census.jobs.count))) {
        readJobs(*c, jobs);
        if (jobs.trades != trades) {
          // Trading or not goes into the BC alone, the sequence's last
          // steps: they are taken again, and kept as they leave the jobs.
          colonyMoney(g, colony, at, races_, [&] { return setting->buildingUpkeep; });
          jobs.trades = trades;
          keepJobs(jobs, *c);
        }
      } else {
        computeFromSetting(g, colony, *setting, races_, at, job);
        jobs.known = keepable;
        if (keepable) {
          jobs.trades = trades;
          jobs.kinds = census.jobs.kinds;
          jobs.inPlace = census.jobs.count;
          jobs.colonists = c->Colonists;
          jobs.raceColonists = static_cast<std::int16_t>(census.races.raceColonists);
          jobs.raceSlots = census.races.slots;
          jobs.yields = yields;
          keepJobs(jobs, *c);
        }
      }
    } else {
      computeWhole(
          g, colony, census.races, at, job,
          [&]() -> const industryBasis& {
            // From the census already taken.
            if (!industry_) industry_ = basisOf(g, colony, census.races, at);
            return *industry_;
          },
          [&] { return upkeep(g, *c); });
      if (setting != nullptr && c->PopCount != 0 && reads.blocked == 0 && contextsKnown_ &&
          industry_ && upkeepKnown_)
        keepSetting(*setting, *c, census.races, reads, contexts_, *industry_, buildingUpkeep_);
    }
    // A colony that produces goes on producing while its colonists only
    // change jobs: its buildings' terms hold too.
    steady_ = c->PopCount != 0 && !at.blocked();
    // A producing colony's calculation has read the leader for its jobs.
    leader_ = steady_ ? at.leader() : -1;
    foodless_ = c->FoodPerFarmer == 0;
    const foodTerms farms = foodBuildings(*c);
    foodFlat_ = farms.hydroponic + farms.subterranean;
    researchFlat_ = researchFlat(researchBuildings(*c));
    return;
  }
  if (i >= 0 && i < colonistCount(*c)) {
    // The colonist leaves the job it was in place at and joins the one it
    // is in place at now.
    const save::Colonist after = c->Colonists[static_cast<std::size_t>(i)];
    for (const auto& [w, sign] : {std::pair{before, -1}, std::pair{after, 1}}) {
      if (!counted(w)) continue;
      countInPlace(w, sign);
      pending_[static_cast<std::size_t>(nPending_++)] = {w, sign};
    }
  }
  // Upkeep, unit yields, climate, morale, the demands and what the
  // industry rests on besides its workers stay as the first calculation
  // left them: no colonist's job goes into them.
  if (steady_) {
    // The sequence's steps as they run for a producing colony. Each job's
    // yield is asked below (the farmers' only where food has a yield): the
    // moves go into their jobs' sums at once.
    for (int k = 0; k < nPending_; ++k) {
      move& m = pending_[static_cast<std::size_t>(k)];
      const int job = m.w.Job();
      if (!known_[static_cast<std::size_t>(job)] || (job == kFarmer && foodless_)) continue;
      m.done = true;
      sum_[static_cast<std::size_t>(job)] += m.sign * share(g, job, m.w);
    }
    industryFromWorkers(*c, steadyProduction(g, kWorker), basis(g), nullptr);
    const int food = !foodless_ ? steadyProduction(g, kFarmer) : 0;
    c->Output[0] = static_cast<std::int16_t>(food + foodFlat_);
    fromReplicatorsWith(g, c, [&] {
      c->Output[2] = static_cast<std::int16_t>(steadyProduction(g, kScientist) + researchFlat_);
    });
  } else {
    const auto job = [&](int j) { return production(g, j); };
    colonyPlace at(s, colony);
    industryProduction(g, colony, at, nullptr, job,
                       [&]() -> const industryBasis& { return basis(g); });
    foodProduction(g, colony, at, nullptr, job);
    fromReplicators(g, c, colony, at, job);
  }
  if (moneyLater_) {
    moneyOwed_ = true;
  } else {
    colonyPlace at(s, colony);
    if (steady_) at.readAs(false, leader_);
    colonyMoney(g, colony, at, races_, [&] { return upkeep(g, *c); });
  }
  // A job whose yield was not asked for has its sum added up afresh when
  // it next is.
  for (int k = 0; k < nPending_; ++k) {
    const move& m = pending_[static_cast<std::size_t>(k)];
    if (!m.done) known_[static_cast<std::size_t>(m.w.Job())] = false;
  }
  nPending_ = 0;
}

void colonyJobRecalc::readJobs(save::Colony& c, const colonyJobsMemo& m) {
  c.Recyclotron = m.recyclotron;
  c.Pollution = m.pollution;
  c.Output = m.output;
  c.ReplicatedFood = m.replicatedFood;
  c.IndustryPaid = m.industryPaid;
  c.IndustryTaxed = m.industryTaxed;
  c.Upkeep[3] = m.upkeepBC;
  c.BCDeficit = m.bcDeficit;
  sum_ = m.sum;
  known_ = m.summed;
  for (std::size_t k = 0; k < 3; ++k) {
    if (!known_[k]) continue;
    for (std::uint32_t kinds = m.kinds[k]; kinds != 0; kinds &= kinds - 1) {
      const std::size_t at = 32 * k + static_cast<std::size_t>(std::countr_zero(kinds));
      share_[at] = m.share[at];
      shareKnown_[at] = true;
    }
  }
}

void colonyJobRecalc::keepJobs(colonyJobsMemo& m, const save::Colony& c) const {
  m.recyclotron = c.Recyclotron;
  m.pollution = c.Pollution;
  m.output = c.Output;
  m.replicatedFood = c.ReplicatedFood;
  m.industryPaid = c.IndustryPaid;
  m.industryTaxed = c.IndustryTaxed;
  m.upkeepBC = c.Upkeep[3];
  m.bcDeficit = c.BCDeficit;
  m.sum = sum_;
  m.summed = known_;
  for (std::size_t k = 0; k < 3; ++k) {
    if (!known_[k]) continue;
    for (std::uint32_t kinds = m.kinds[k]; kinds != 0; kinds &= kinds - 1) {
      const std::size_t at = 32 * k + static_cast<std::size_t>(std::countr_zero(kinds));
      m.share[at] = share_[at];
    }
  }
}

std::int16_t colonyJobRecalc::production(Game& g, int job) {
  if (job < kFarmer || job > kScientist) return 0;
  const auto k = static_cast<std::size_t>(job);
  if (!known_[k]) return addUp(g, job);
  for (int n = 0; n < nPending_; ++n) {
    move& m = pending_[static_cast<std::size_t>(n)];
    if (m.done || m.w.Job() != job) continue;
    m.done = true;
    sum_[k] += m.sign * share(g, job, m.w);
  }
  askUnitYields(g, job);
  return jobProduction(job, sum_[k]);
}

std::int16_t colonyJobRecalc::steadyProduction(Game& g, int job) {
  const auto k = static_cast<std::size_t>(job);
  if (!known_[k]) return addUp(g, job);
  askUnitYields(g, job);
  return jobProduction(job, sum_[k]);
}

std::int16_t colonyJobRecalc::addUp(Game& g, int job) {
  // The colonists' shares as colonyJobProductionB adds them up, each kind's
  // worked out at its first colonist.
  const auto k = static_cast<std::size_t>(job);
  const save::Colony& c = g.state->colony(colony_);
  const jobContext& x = context(g, job);
  std::uint32_t asked = 0;
  std::int32_t sum = 0;
  for (int i = colonistCount(c) - 1; i >= 0; --i) {
    const save::Colonist w = c.Colonists[static_cast<std::size_t>(i)];
    if (!w.InPlace() || w.Job() != job) continue;
    const std::size_t at = shareIndex(job, w);
    const std::uint32_t bit = 1u << (at % 32);
    if ((asked & bit) == 0) {
      share_[at] = colonistJobShare(g, colony_, x, w, job, nullptr);
      shareKnown_[at] = true;
      asked |= bit;
    }
    sum += share_[at];
  }
  sum_[k] = sum;
  known_[k] = true;
  for (int m = 0; m < nPending_; ++m)
    if (pending_[static_cast<std::size_t>(m)].w.Job() == job)
      pending_[static_cast<std::size_t>(m)].done = true;
  return jobProduction(job, sum);
}

std::int16_t colonyJobRecalc::addUpKinds(Game& g, int job,
                                         const std::array<std::int16_t, 32>& counts,
                                         std::uint32_t kinds) {
  // The shares of each kind (2 race slot + conquered) of colonist in place
  // at the job, worked out once and counted for all of its colonists.
  const auto k = static_cast<std::size_t>(job);
  const jobContext& x = context(g, job);
  std::int32_t sum = 0;
  for (; kinds != 0; kinds &= kinds - 1) {
    const int kind = std::countr_zero(kinds);
    save::Colonist w{};
    w.SetRaceSlot(kind / 2);
    w.SetConquered(kind % 2 != 0);
    const std::size_t at = shareIndex(job, w);
    share_[at] = colonistJobShare(g, colony_, x, w, job, nullptr);
    shareKnown_[at] = true;
    sum += share_[at] * counts[static_cast<std::size_t>(kind)];
  }
  sum_[k] = sum;
  known_[k] = true;
  return jobProduction(job, sum);
}

std::int32_t colonyJobRecalc::share(Game& g, int job, save::Colonist w) {
  const std::size_t at = shareIndex(job, w);
  if (!shareKnown_[at]) workOutShare(g, job, w, at);
  return share_[at];
}

void colonyJobRecalc::workOutShare(Game& g, int job, save::Colonist w, std::size_t at) {
  share_[at] = colonistJobShare(g, colony_, context(g, job), w, job, nullptr);
  shareKnown_[at] = true;
}

const jobContext& colonyJobRecalc::context(Game& g, int job) {
  // Nothing a context reads changes while only the colonists' jobs do.
  if (!contextsKnown_) {
    colonyPlace at(*g.state, colony_);
    contexts_ = jobContextsOf(g, colony_, at);
    contextsKnown_ = true;
  }
  return contexts_[static_cast<std::size_t>(job)];
}

void colonyJobRecalc::countInPlace(save::Colonist w, int sign) {
  std::int16_t& n = inPlace_[static_cast<std::size_t>(w.Job() * 16 + w.RaceSlot())];
  n = static_cast<std::int16_t>(n + sign);
  const auto bit = static_cast<std::uint16_t>(1u << w.RaceSlot());
  std::uint16_t& slots = slotsInPlace_[static_cast<std::size_t>(w.Job())];
  slots = static_cast<std::uint16_t>(n > 0 ? slots | bit : slots & ~bit);
}

void colonyJobRecalc::askUnitYields(Game& g, int job) {
  // The unit yields' cache is left as adding up every colonist would leave
  // it: each race slot at the job asked for once. A slot the cache already
  // holds for this colony and owner would only be read back.
  if (job == kFarmer && foodless_) return;  // food without a yield is never kept
  const auto k = static_cast<std::size_t>(job);
  const colonyProdCache& cache = caches_->kinds[k];
  const unsigned wanted = slotsInPlace_[k];
  // Nothing has cleared the cache since it held all of them.
  if (yieldsHeld_[k] && cache.clears == heldClears_[k] && (wanted & ~heldSlots_[k]) == 0) return;
  unsigned missing = wanted;
  if (cache.colony == colony_ && cache.player == owner_) {
    for (unsigned slots = missing; slots != 0; slots &= slots - 1) {
      const int slot = std::countr_zero(slots);
      if (slot <= 9 && cache.vals[static_cast<std::size_t>(slot)] != kNotComputed)
        missing &= ~(1u << slot);
    }
  }
  if (missing != 0) askSlots(g, job, missing);
  // Slots past the cache's are asked every time.
  yieldsHeld_[k] = (wanted >> 10) == 0;
  heldSlots_[k] = static_cast<std::uint16_t>(wanted);
  heldClears_[k] = cache.clears;
}

void colonyJobRecalc::askSlots(Game& g, int job, unsigned slots) {
  for (; slots != 0; slots &= slots - 1) {
    save::Colonist w{};
    w.SetRaceSlot(std::countr_zero(slots));
    colonyPopBaseProd(g, colony_, w.Word, job, nullptr);
  }
}

void colonyJobRecalc::settle(Game& g) {
  if (!moneyOwed_) return;
  moneyOwed_ = false;
  if (const save::Colony* c = g.state->colonyAt(colony_); c != nullptr) {
    // Where the colony stands is as its first placement found it.
    colonyPlace at(*g.state, colony_);
    if (steady_) at.readAs(false, leader_);
    colonyMoney(g, colony_, at, races_, [&] { return upkeep(g, *c); });
  }
}

const industryBasis& colonyJobRecalc::basis(Game& g) {
  if (!industry_) industry_ = industryBasisOf(g, colony_);
  return *industry_;
}

std::int64_t colonyJobRecalc::upkeep(Game& g, const save::Colony& c) {
  if (!upkeepKnown_) {
    buildingUpkeep_ = buildingUpkeep(g, c);
    upkeepKnown_ = true;
  }
  return buildingUpkeep_;
}

}  // namespace starmantle::game
