/*
 * Decides what a colony may build and carries out what follows when a building appears or goes:
 * changes to its queue, planet, star, owner and colonists. The checks answer 1 for yes and 0 or 2
 * otherwise; they rest on the owner's known applications, the building table and the State.
 * addBuilding and removeBuilding change the colony's building flag and then redo what hangs on it,
 * such as star data, ship arrival times or population limits. Queue entries leave through
 * deleteFromColonyQueue, which also retires the ship record behind an entry. Population limits are
 * tested level by level with the helper Levels, both when colonists must go and when one more
 * wants in.
 */
#include "game/turn/turn_buildings.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/classic_table.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/poplimits.h"
#include "game/turn/colony_yields.h"
#include "game/turn/empire_economy.h"
#include "game/turn/random_helpers.h"
#include "game/turn/rules_common.h"
#include "game/turn/tech.h"

namespace starmantle::game {
namespace {

// Bytes per building in the table. The fields read here are the application at offset 0, the cost
// in two halves at 2 and 4, and the upkeep at 6.
constexpr int kBuildingRecord = 19;
constexpr int kBuildings = 49;
constexpr int kQueueSize = 7;
constexpr int kLevels = 42;  // population levels 0..41, one per colonist place
constexpr int kRaceSlots = 16;

int government(const Player& p) { return p.Picks[0]; }
// Governments 6 and 7 may not build the capitol, the holo simulator or the pleasure dome, and get
// the alien control center only through a conquered colonist.
bool feudalOrUnified(const Player& p) { return government(p) == 6 || government(p) == 7; }

std::uint8_t food(Game& g, int climate, std::string_view routine) {
  return tableU8(g, kClimateFoodTable, 10, climate, routine);
}

bool isShipCode(int code) { return code <= kProdShip0; }
// Ship codes run downward: kProdShip0 is ship 0 and kProdShip0 - 5 is ship 5.
int shipOfCode(int code) { return kProdShip0 - code; }

std::int16_t& queueAt(Colony& c, int k) { return c.Queue[static_cast<std::size_t>(k)]; }

// The queued ship's record, or nullptr for a code past the ship table.
Ship* queuedShip(Game& g, int code) { return g.state->shipAt(shipOfCode(code)); }

// The star of the colony's planet; -1 when the planet lies outside its
// table.
int colonyStar(const State& s, const Colony& c) {
  if (c.Planet < 0 || c.Planet >= kMaxPlanets) return -1;
  return s.Planets[static_cast<std::size_t>(c.Planet)].Star;
}

// Colonists whose race slot has a limit at or below level.
int countAtOrBelow(const Colony& c, const std::array<int, kRaceSlots>& limit, int level) {
  int n = 0;
  for (int i = 0; i < colonistCount(c); ++i) {
    if (limit[static_cast<std::size_t>(c.Colonists[static_cast<std::size_t>(i)].RaceSlot())] <=
        level)
      ++n;
  }
  return n;
}

// The race slots' limits at the colony, computed once per slot present,
// and which limits 0..41 are levels to test.
struct Levels {
  // Valid just for slots passed to add(). An unknown slot reads as limit 0 and would be counted at
  // each level, so callers add the slots of all colonists present first.
  std::array<int, kRaceSlots> limit{};
  std::array<bool, kRaceSlots> known{};
  std::array<bool, kLevels> marked{};

  void add(Game& g, const Colony& c, int slot) {
    const auto r = static_cast<std::size_t>(slot);
    if (known[r]) return;
    known[r] = true;
    limit[r] = colonyRacePopLimit(g, c, slot);
    // A limit of 42 or more gets no level, since the 42 colonist places cannot exceed it.
    if (limit[r] >= 0 && limit[r] < kLevels) marked[static_cast<std::size_t>(limit[r])] = true;
  }
};

// The colonist that goes when a level holds too many: a special-class
// colonist, then another race serving another empire, another race serving
// the owner, an android, else one of the owner's race; the lowest position
// within each class.
int populationVictim(const Colony& c, const std::array<int, kRaceSlots>& limit, int level) {
  std::array<int, 5> byClass{-1, -1, -1, -1, -1};
  // Walking down from the last position lets a lower one overwrite a higher one in its class,
  // which leaves the lowest.
  for (int i = colonistCount(c) - 1; i >= 0; --i) {
    const save::Colonist w = c.Colonists[static_cast<std::size_t>(i)];
    const int r = w.RaceSlot();
    // A colonist whose limit is above the level is not counted there, so removing it would not
    // bring the count down.
    if (limit[static_cast<std::size_t>(r)] > level) continue;
    int cls = 4;
    if (r == save::Colonist::SpecialClass) {
      cls = 0;
    } else if (r == save::Colonist::Android) {
      cls = 3;
    } else if (r != c.Owner) {
      cls = w.Allegiance() != c.Owner ? 1 : 2;
    }
    byClass[static_cast<std::size_t>(cls)] = i;
  }
  for (int v : byClass)
    if (v >= 0) return v;
  return -1;
}

void setFoodPerFarmer(Planet& p, int delta) {
  // The delta may be negative, as after a change to a climate with less food; the sum is made as
  // an int and then stored in the byte.
  p.FoodPerFarmer = static_cast<std::uint8_t>(p.FoodPerFarmer + delta);
}

// A superseded building goes with its queue entries, and nothing else
// happens: the building that replaces it keeps the star's defences.
void supersede(Game& g, int colony, Colony& c, int building) {
  c.Buildings[static_cast<std::size_t>(building)] = 0;
  deleteProdFromColonyQueue(g, colony, building);
}

// Every queue entry whose created ship matches leaves the queue (and its
// ship dies).
template <class Match>
void dropQueuedShips(Game& g, int colony, Colony& c, Match match) {
  for (int k = 0; k < kQueueSize;) {
    const int code = queueAt(c, k);
    const Ship* ship = isShipCode(code) ? queuedShip(g, code) : nullptr;
    if (ship != nullptr && match(ship->Design)) {
      // k stays where it is, because the later entries have moved up and a new one now stands at
      // k.
      deleteFromColonyQueue(g, colony, k);
      continue;
    }
    ++k;
  }
}

bool starHasPlanetType(const State& s, int star, int type) {
  if (star < 0 || star >= kMaxStars) return false;
  for (const std::int16_t p : s.Stars[static_cast<std::size_t>(star)].Planets) {
    if (p >= 0 && p < kMaxPlanets && s.Planets[static_cast<std::size_t>(p)].Type == type)
      return true;
  }
  return false;
}

// The empires' races among a colony's colonists and whether any colonist
// is conquered: counted when a building's test first asks, and kept for
// the colony's other buildings.
class colonistRaces {
 public:
  explicit colonistRaces(const Colony& c) : c_(c) {}
  // A bit for each empire race slot with colonists.
  std::uint32_t races() {
    count();
    return races_;
  }
  bool conquered() {
    count();
    return conquered_;
  }

 private:
  void count() {
    // The counts are kept from the first question on. Use one object for one pass over a colony
    // whose colonists do not change meanwhile.
    if (counted_) return;
    counted_ = true;
    const int n = colonistCount(c_);
    if (n == 0) return;
    // Most colonies hold one race: the bits in which any colonist differs
    // from the first tell them at once.
    const std::uint32_t first = c_.Colonists[0].Word;
    std::uint32_t differ = 0;
    for (int i = 1; i < n; ++i) differ |= c_.Colonists[static_cast<std::size_t>(i)].Word ^ first;
    // A bit is set here if any colonist has it: either the first one has it, or another differs
    // from the first in it.
    const std::uint32_t words = first | differ;
    std::uint32_t slots = 1u << save::Colonist{first}.RaceSlot();
    // If no race bit differs, all colonists share the first one's slot and the second loop is not
    // needed.
    if (save::Colonist{differ}.RaceSlot() != 0) {
      for (int i = 1; i < n; ++i)
        slots |= 1u << c_.Colonists[static_cast<std::size_t>(i)].RaceSlot();
    }
    // Keeps the slots of the empires' races; androids sit above them and drop out, so they never
    // count as a second race.
    races_ = slots & ((1u << kMaxPlayers) - 1);
    conquered_ = save::Colonist{words}.Conquered();
  }
  const Colony& c_;
  bool counted_ = false;
  std::uint32_t races_ = 0;
  bool conquered_ = false;
};

// The buildings with no test of their own: a colony may build each one its
// owner knows and it does not have yet.
constexpr std::uint64_t kPlainBuildings = [] {
  // 2^49 - 2 sets bits 1 to 48 and leaves bit 0, which is no building, clear.
  std::uint64_t plain = (std::uint64_t{1} << 49) - 2;  // 1..48
  for (const int b :
       {bld::kAlienControlCenter, bld::kArtemisSystemNet, bld::kAtmosphereRenewer,
        bld::kPollutionProcessor, bld::kBattlestation, bld::kStarBase, bld::kCapitol,
        bld::kColonyBase, bld::kGaiaTransformation, bld::kCurrencyExchange, bld::kHoloSimulator,
        bld::kPleasureDome, bld::kFluxShield, bld::kRadiationShield, bld::kGravityGenerator,
        bld::kSoilEnrichment, bld::kTerraforming, bld::kWeatherController, bld::kArtificialPlanet})
    plain &= ~(std::uint64_t{1} << b);
  return plain;
}();

// Whether the colony may build the building its owner o knows and it does
// not have yet.
[[gnu::always_inline]] inline int canBuildKnownBuilding(State& s, const Player& o, const Colony& c,
                                                        int b, colonistRaces& people) {
  // The star is looked up just in the cases that need it.
  const auto starOf = [&] { return colonyStar(s, c); };
  switch (b) {
    case bld::kAlienControlCenter:
      // Any conquered colonist, else colonists of two empires' races.
      if (people.conquered()) return 1;
      // Without a conquered colonist it takes races of two empires and a government other than 6
      // or 7.
      return std::popcount(people.races()) > 1 && !feudalOrUnified(o) ? 1 : 2;
    case bld::kArtemisSystemNet:
      if (const int star = starOf(); star >= 0 && star < kMaxStars) {
        for (const std::int16_t p : s.Stars[static_cast<std::size_t>(star)].Planets) {
          if (p < 0 || p >= kMaxPlanets) continue;
          const int other = s.Planets[static_cast<std::size_t>(p)].Colony;
          if (other < 0 || other >= kMaxColonies) continue;
          const Colony& oc = s.Colonies[static_cast<std::size_t>(other)];
          if (oc.Owner != c.Owner) continue;
          // One for each owner and star: having it, or having it queued, at any of the owner's
          // colonies there answers 2. The loop meets this colony as well, so its own queue counts.
          if (has(oc, b) || firstProdColonyQueueSlot(s, other, b) >= 0) return 2;
        }
      }
      return 1;
    case bld::kAtmosphereRenewer:
    case bld::kPollutionProcessor:
      // The core waste dump replaces both of these, and addBuilding clears them when it is built,
      // so they are not offered again beside it.
      return has(c, bld::kCoreWasteDump) ? 0 : 1;
    case bld::kBattlestation:
      return has(c, bld::kStarFortress) ? 0 : 1;
    case bld::kStarBase:
      return has(c, bld::kBattlestation) || has(c, bld::kStarFortress) ? 0 : 1;
    case bld::kCapitol: {
      if (feudalOrUnified(o)) return 0;
      // Without a valid home planet or a colony on it, any colony of the owner may build the
      // capitol. Otherwise it is barred while the home colony still has one.
      if (o.HomePlanet < 0 || o.HomePlanet >= kMaxPlanets) return 1;
      const int home = s.Planets[static_cast<std::size_t>(o.HomePlanet)].Colony;
      if (home < 0 || home >= kMaxColonies) return 1;
      return has(s.Colonies[static_cast<std::size_t>(home)], bld::kCapitol) ? 0 : 1;
    }
    case bld::kColonyBase: {
      const int star = starOf();
      if (star < 0 || star >= kMaxStars) return 0;
      bool planets = false;
      for (const std::int16_t p : s.Stars[static_cast<std::size_t>(star)].Planets) {
        if (p < 0 || p >= kMaxPlanets) continue;
        const Planet& pl = s.Planets[static_cast<std::size_t>(p)];
        if (pl.Type != 3) continue;
        // One free planet of type 3 at the star is enough for 1. If such planets exist but are all
        // settled the answer is 2, and with none it is 0.
        if (pl.Colony == -1) return 1;
        planets = true;
      }
      return planets ? 2 : 0;
    }
    case bld::kGaiaTransformation:
      return c.Climate == 8 ? 1 : 0;
    case bld::kCurrencyExchange:
      return 0;
    case bld::kHoloSimulator:
    case bld::kPleasureDome:
      return feudalOrUnified(o) ? 0 : 1;
    case bld::kFluxShield:
      return has(c, bld::kBarrierShield) ? 0 : 1;
    case bld::kRadiationShield:
      return has(c, bld::kFluxShield) || has(c, bld::kBarrierShield) ? 0 : 1;
    case bld::kGravityGenerator: {
      // A race present that the planet's gravity does not suit.
      const Planet& planet = s.planet(c.Planet);
      // Takes the lowest set bit in each round and clears it. The bits lie below kMaxPlayers, so
      // they are valid indexes into Players.
      for (std::uint32_t races = people.races(); races != 0; races &= races - 1) {
        const Player& race = s.Players[static_cast<std::size_t>(std::countr_zero(races))];
        const bool low = race.Picks[10] != 0;
        const bool high = race.Picks[11] != 0;
        // Gravity 0 suits only races with pick 10, gravity 1 those without it, and gravity 2 only
        // races with pick 11. One unsuited race is enough.
        if ((planet.Gravity == 0 && !low) || (planet.Gravity == 1 && low) ||
            (planet.Gravity == 2 && !high))
          return 1;
      }
      return 2;
    }
    case bld::kSoilEnrichment:
      // addBuilding sets this flag and does not record the building, so the flag alone keeps soil
      // enrichment from being done twice.
      if ((s.planet(c.Planet).Flags & 4) != 0) return 0;
      return c.Climate >= 3 && c.Climate <= 9 ? 1 : 0;
    case bld::kTerraforming:
      // Climates 2 to 7 are those terraform() turns into another; 8 is left to the Gaia
      // transformation.
      return c.Climate >= 2 && c.Climate <= 7 ? 1 : 0;
    case bld::kWeatherController:
      return c.FoodPerFarmer > 0 ? 1 : 2;
    case bld::kArtificialPlanet:
      // Types 1 and 2 are the ones artificialPlanet() can turn into a planet of type 3.
      return starHasPlanetType(s, starOf(), 1) || starHasPlanetType(s, starOf(), 2) ? 1 : 0;
    default:
      return 1;
  }
}

bool knowsAndLacks(const Player& o, const Colony& c, int app, int b) {
  // The range is checked first, so that an application number outside the table never reaches
  // knows().
  return app >= 0 && app < kTechApps && knows(o, app) && !has(c, b);
}

int canBuildBuilding(Game& g, const Colony& c, int b) {
  State& s = *g.state;
  const Player& o = s.player(c.Owner);
  // canBuildKnownBuilding relies on this test and does not repeat it.
  if (!knowsAndLacks(o, c, buildingApp(g, b), b)) return 0;
  colonistRaces people(c);
  return canBuildKnownBuilding(s, o, c, b, people);
}

int canBuildShip(Game& g, const Colony& c, int code) {
  State& s = *g.state;
  const Player& o = s.player(c.Owner);
  // An empire without fuel range or drive speed can build no ship, whatever its design.
  if (o.FuelRange == 0 || o.FTLSpeed == 0) return 0;
  const save::Design* d = nullptr;
  // Six codes, counted downward, name the owner's designs 0 to 5; any other code is looked up as
  // an existing ship record.
  if (code <= kProdDesign0 && code >= kProdDesign0 - 5) {
    d = &o.Designs[static_cast<std::size_t>(kProdDesign0 - code)];
  } else if (const Ship* ship = queuedShip(g, code)) {
    d = &ship->Design;
  }
  if (d == nullptr) return 0;
  switch (d->Type) {
    case 0:
      if (d->Size <= 1) return 1;
      // From size 2 up a warship needs one of the three orbital bases, and sizes 4 and 5 an
      // application too. removeBuilding uses the same size 2 when such a base is lost.
      if (!has(c, bld::kStarBase) && !has(c, bld::kBattlestation) && !has(c, bld::kStarFortress))
        return 0;
      if (d->Size == 4) return knows(o, 186) ? 1 : 0;
      if (d->Size == 5) return knows(o, 55) ? 1 : 0;
      return 1;
    case 1:
      return knows(o, 41) ? 1 : 0;
    case 2:
      return has(c, bld::kMarineBarracks) && knows(o, 189) ? 1 : 0;
    case 4:
      return knows(o, 109) ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace

namespace {

// The 16-bit field at offset of the building's record, from the table read
// once; 0 (logged once) for a building outside the table.
std::uint16_t buildingField(Game& g, int building, int offset, std::string_view routine) {
  if (building < 0 || building >= kBuildings) {
    logOutsideTable(g, kBuildingTable, building, routine);
    return 0;
  }
  const auto records = g.exe->table(kBuildingTable, kBuildingRecord * kBuildings);
  return base::loadU16(records.data() + kBuildingRecord * building + offset);
}

}  // namespace

std::int16_t buildingApp(Game& g, int building) {
  return static_cast<std::int16_t>(buildingField(g, building, 0, "Building_App_"));
}

std::int32_t buildingCost(Game& g, int building) {
  const std::uint16_t lo = buildingField(g, building, 2, "Building_Cost_");
  const std::uint16_t hi = buildingField(g, building, 4, "Building_Cost_");
  // The low half comes first in the record: 0x86A0 and 1 make 0x186A0 = 100000.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(hi) << 16 | lo);
}

std::array<std::uint32_t, kBuildings> buildingCosts(Game& g) {
  // One table lookup serves all 49 records, where buildingCost makes two for each building.
  const auto records = g.exe->table(kBuildingTable, kBuildingRecord * kBuildings);
  std::array<std::uint32_t, kBuildings> cost{};
  for (std::size_t b = 0; b < cost.size(); ++b) {
    const std::uint8_t* r = records.data() + kBuildingRecord * b;
    cost[b] = static_cast<std::uint32_t>(base::loadU16(r + 4)) << 16 | base::loadU16(r + 2);
  }
  return cost;
}

std::int16_t buildingUpkeep(Game& g, int building) {
  return static_cast<std::int16_t>(buildingField(g, building, 6, "Building_Upkeep_"));
}

void colonyCalculation(Game& g, int colony) {
  const Colony& c = g.state->colony(colony);
  // An outpost skips the import steps, but its owner's totals are made again in either case.
  if (c.IsOutpost == 0) {
    preImportComputing(g, colony);
    passOutImports(g, c.Owner, colony);
  }
  updatePlayerStats(g, c.Owner);
}

void addBuilding(Game& g, int colony, int building) {
  State& s = *g.state;
  Colony* cp = s.colonyAt(colony);
  if (cp == nullptr) return;
  if (building < 1 || building >= kBuildings) {
    logOnce(g, fmt::format("Add_Building_: building {} out of range", building));
    return;
  }
  Colony& c = *cp;
  const int o = c.Owner;
  Player* owner = s.playerAt(o);
  Planet* planet = s.planetAt(c.Planet);
  const int star = colonyStar(s, c);
  Star* st = star >= 0 ? s.starAt(star) : nullptr;
  const bool pick30 = owner != nullptr && owner->Picks[30] != 0;
  // Cleared for projects that change a planet instead of standing in the colony. They leave no
  // flag in Buildings, so whether they can come again rests on their own tests.
  bool recorded = true;
  bool masks = false;

  switch (building) {
    case bld::kArmorBarracks: {
      c.ArmorProgress = 0;
      // The building brings troops up to a minimum and never lowers them. PopCount 3 gives 3 / 4 =
      // 0, raised to 1; 12 gives 3, cut to 2. With pick 30 the divisor is 2.
      const int least = std::clamp(c.PopCount / (pick30 ? 2 : 4), 1, 2);
      if (c.Armor < least) c.Armor = static_cast<std::int16_t>(least);
      break;
    }
    case bld::kMarineBarracks: {
      c.MarineProgress = 0;
      // PopCount 5 gives at least 2 marines, or 4 with pick 30, where 5 is cut to the upper bound.
      const int least = std::clamp(pick30 ? c.PopCount : c.PopCount / 2, 1, 4);
      if (c.Marines < least) c.Marines = static_cast<std::int16_t>(least);
      break;
    }
    case bld::kCapitol:
      if (owner != nullptr) owner->HomePlanet = c.Planet;
      // An empire has one capitol, so the owner's other colonies drop it from their queues.
      for (int other = s.NumColonies - 1; other >= 0; --other) {
        if (other != colony && s.Colonies[static_cast<std::size_t>(other)].Owner == o)
          deleteProdFromColonyQueue(g, other, bld::kCapitol);
      }
      break;
    case bld::kColonyBase:
      if (st != nullptr && o >= 0 && o < kMaxPlayers)
        st->ColonizePromptOff = static_cast<std::uint8_t>(st->ColonizePromptOff & ~(1u << o));
      break;
    case bld::kCoreWasteDump:
      for (int old : {bld::kPollutionProcessor, bld::kAtmosphereRenewer}) {
        if (has(c, old)) {
          c.Buildings[static_cast<std::size_t>(old)] = 0;
          // The owner gets back the full cost of a replaced building that stood; a queued one just
          // leaves the queue.
          if (owner != nullptr) owner->BC += buildingCost(g, old);
        }
        deleteProdFromColonyQueue(g, colony, old);
      }
      break;
    case bld::kGaiaTransformation:
      if (c.Climate == 8 && planet != nullptr) {
        planet->Climate = 9;
        // Adds the difference between the two climates' table values instead of setting the new
        // one, so an extra 1 from soil enrichment survives the change.
        setFoodPerFarmer(*planet, food(g, 9, "Add_Building_") - food(g, 8, "Add_Building_"));
      }
      // Climate 9 lies beyond what terraforming can work on, so a queued one would have nothing
      // left to do.
      deleteProdFromColonyQueue(g, colony, bld::kTerraforming);
      recorded = false;
      break;
    case bld::kBarrierShield:
      supersede(g, colony, c, bld::kFluxShield);
      supersede(g, colony, c, bld::kRadiationShield);
      if (st != nullptr) st->IgnoreCombat = 0;
      break;
    case bld::kFluxShield:
      supersede(g, colony, c, bld::kRadiationShield);
      if (st != nullptr) st->IgnoreCombat = 0;
      break;
    case bld::kMissileBase:
    case bld::kGroundBatteries:
    case bld::kRadiationShield:
    case bld::kStellarConverter:
      if (st != nullptr) st->IgnoreCombat = 0;
      break;
    case bld::kStarFortress:
      // The cases fall through on purpose: a fortress replaces the battlestation and the star
      // base, a battlestation just the star base, and all three end in the star base's steps.
      supersede(g, colony, c, bld::kBattlestation);
      [[fallthrough]];
    case bld::kBattlestation:
      supersede(g, colony, c, bld::kStarBase);
      [[fallthrough]];
    case bld::kStarBase:
      if (st != nullptr) st->IgnoreCombat = 0;
      masks = true;
      break;
    case bld::kArtemisSystemNet:
    case bld::kDimensionalPortal:
    case bld::kWarpInterdictor:
      masks = true;
      break;
    case bld::kSoilEnrichment:
      if (planet != nullptr) {
        setFoodPerFarmer(*planet, 1);
        planet->Flags |= 4;
      }
      recorded = false;
      break;
    case bld::kTerraforming:
      terraform(g, colony, c.Planet);
      recorded = false;
      break;
    case bld::kArtificialPlanet:
      artificialPlanet(g, star);
      recorded = false;
      break;
    default:
      break;
  }
  if (recorded) c.Buildings[static_cast<std::size_t>(building)] = 1;
  // Comes after the flag is set, so that the star's data are worked out with the new building in
  // place.
  if (masks) computeStarColonyStuff(s, star);
  if (building == bld::kWarpInterdictor) updateShipETAs(g, o);
}

void removeBuilding(Game& g, int colony, int building) {
  State& s = *g.state;
  Colony* cp = s.colonyAt(colony);
  if (cp == nullptr) return;
  if (building < 0 || building >= kBuildings) {
    logOnce(g, fmt::format("Remove_Building_: building {} out of range", building));
    return;
  }
  Colony& c = *cp;
  // Cleared before the steps below, which work out the star, the limits and the home planet for a
  // colony without it.
  c.Buildings[static_cast<std::size_t>(building)] = 0;
  switch (building) {
    case bld::kBattlestation:
    case bld::kStarBase:
    case bld::kStarFortress:
      // Ships from size 2 up need an orbital base (see canBuildShip), so those already created in
      // the queue go with it.
      dropQueuedShips(g, colony, c, [](const save::Design& d) { return d.Size >= 2; });
      [[fallthrough]];
    case bld::kArtemisSystemNet:
    case bld::kDimensionalPortal:
    case bld::kWarpInterdictor:
      removeBuildingStar(g, colony, building);
      break;
    case bld::kCapitol:
      assignNewHomePlanet(s, c.Owner, colony);
      break;
    case bld::kMarineBarracks:
      // Type 2 ships can be built only with marine barracks.
      dropQueuedShips(g, colony, c, [](const save::Design& d) { return d.Type == 2; });
      break;
    case bld::kBarrierShield:
    case bld::kFluxShield:
    case bld::kRadiationShield:
      // Terraforming starts at climate 2. Below that on the planet itself, a queued one goes with
      // the shield.
      if (s.planet(c.Planet).Climate < 2) deleteProdFromColonyQueue(g, colony, bld::kTerraforming);
      removeBuildingPop(g, colony);
      break;
    case bld::kBiospheres:
      removeBuildingPop(g, colony);
      break;
    default:
      break;
  }
}

void removeBuildingStar(Game& g, int colony, int building) {
  State& s = *g.state;
  const Colony& c = s.colony(colony);
  computeStarColonyStuff(s, colonyStar(s, c));
  if (building == bld::kWarpInterdictor) updateShipETAs(g, c.Owner);
}

void removeBuildingPop(Game& g, int colony) {
  // The order matters: the environment first, then the limits, then the yields and the empire's
  // totals for the colonists who are left.
  colonyEnvironmentalStuff(*g.state, colony);
  enforcePopulationLimitsAtColony(g, colony);
  colonyCalculation(g, colony);
}

void assignNewHomePlanet(State& s, int player, int colony) {
  Player* p = s.playerAt(player);
  if (p == nullptr) return;
  int best = -1;
  for (int i = 0; i < s.NumColonies; ++i) {
    const Colony& c = s.Colonies[static_cast<std::size_t>(i)];
    if (i == colony || c.Owner != player) continue;
    // Only a strictly larger population replaces the choice, so the lowest colony index wins a
    // tie. The colony that lost the capitol is left out, and with no other colony the home planet
    // becomes -1.
    if (best < 0 || c.PopCount > s.Colonies[static_cast<std::size_t>(best)].PopCount) best = i;
  }
  p->HomePlanet = best < 0 ? std::int16_t{-1} : s.Colonies[static_cast<std::size_t>(best)].Planet;
}

void deleteFromColonyQueue(Game& g, int colony, int position) {
  // -1 is firstProdColonyQueueSlot's answer for an absent code and is passed over silently; other
  // bad positions are logged.
  if (position == -1) return;
  Colony* c = g.state->colonyAt(colony);
  if (c == nullptr) return;
  if (position < 0 || position >= kQueueSize) {
    logOnce(g, fmt::format("Delete_From_Colony_Queue_: position {} out of range", position));
    return;
  }
  const int code = queueAt(*c, position);
  if (isShipCode(code)) {
    if (Ship* ship = queuedShip(g, code)) {
      // The entry stood for a ship record already in the table, which must not live on without its
      // place in the queue.
      ship->Status = 5;
      ship->Location = -1;
    }
  }
  // A repeat mark that moves into the gap belonged to the removed entry and goes as well: (A,
  // repeat, B) without A becomes (B). The loop ends because the tail fills with kProdNothing.
  do {
    for (int k = position; k + 1 < kQueueSize; ++k) queueAt(*c, k) = queueAt(*c, k + 1);
    queueAt(*c, kQueueSize - 1) = kProdNothing;
  } while (queueAt(*c, position) == kProdRepeat);
}

void deleteProdFromColonyQueue(Game& g, int colony, int code) {
  // Searched afresh after each removal, since the positions have shifted.
  for (int k = firstProdColonyQueueSlot(*g.state, colony, code); k >= 0;
       k = firstProdColonyQueueSlot(*g.state, colony, code))
    deleteFromColonyQueue(g, colony, k);
}

int firstProdColonyQueueSlot(const State& s, int colony, int code) {
  // Codes outside this list count as absent. kProdNothing must not be let in: each removal adds
  // one at the end, so deleteProdFromColonyQueue would never finish.
  const bool findable = (code >= 1 && code < kBuildings) || code == kProdFreighters ||
                        code == kProdRepeat || (code >= kProdSpy && code <= kProdTradeGoods) ||
                        isShipCode(code);
  if (!findable) return -1;
  const Colony& c = s.colony(colony);
  for (int k = 0; k < kQueueSize; ++k) {
    if (c.Queue[static_cast<std::size_t>(k)] == code) return k;
  }
  return -1;
}

void enforcePopulationLimitsAtColony(Game& g, int colony) {
  State& s = *g.state;
  Colony* cp = s.colonyAt(colony);
  if (cp == nullptr) return;
  Colony& c = *cp;
  // The limits are taken once, before anyone goes, and hold for the whole loop below.
  Levels lv;
  for (int i = colonistCount(c) - 1; i >= 0; --i)
    lv.add(g, c, c.Colonists[static_cast<std::size_t>(i)].RaceSlot());

  std::vector<std::int32_t> words(static_cast<std::size_t>(colonistCount(c)));
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<std::int32_t>(c.Colonists[i].Word);
  // populationVictim takes the lowest position in a class, so the shuffle is what makes the choice
  // among equals random. It runs even when nobody has to go, and then still reorders the
  // colonists.
  shuffleInt(s.Random, words);
  for (std::size_t i = 0; i < words.size(); ++i)
    c.Colonists[i].Word = static_cast<std::uint32_t>(words[i]);

  // Low levels come first, as colonists removed there also relieve the higher ones. With 6
  // colonists of limit 4 and 7 of limit 10, level 4 removes 2, and level 10 then counts 11 and
  // removes 1.
  for (int level = 1; level < kLevels; ++level) {
    if (!lv.marked[static_cast<std::size_t>(level)]) continue;
    while (countAtOrBelow(c, lv.limit, level) > level) {
      const int victim = populationVictim(c, lv.limit, level);
      const int last = colonistCount(c) - 1;
      if (victim < 0) break;
      --c.PopCount;
      // The last colonist fills the gap, so the list stays dense but not in order. Its position
      // was taken before PopCount fell.
      c.Colonists[static_cast<std::size_t>(victim)] = c.Colonists[static_cast<std::size_t>(last)];
    }
  }

  // Where a farmer would yield nothing, the farmers become workers, except androids, which keep
  // their job.
  if (colonyFood2PerFarmerB(s, colony, c.Owner, nullptr) == 0) {
    for (int i = 0; i < colonistCount(c); ++i) {
      save::Colonist& w = c.Colonists[static_cast<std::size_t>(i)];
      if (w.Job() == save::Colonist::Farmer && w.RaceSlot() != save::Colonist::Android)
        w.SetJob(save::Colonist::Worker);
    }
  }
}

void updateShipETAs(Game& g, int player) {
  State& s = *g.state;
  // One step moves at least one map unit toward the star unless the ship
  // has no speed at all; no such ship arrives, so 255 steps end the search.
  constexpr int kMaxSteps = 255;
  for (int i = s.NumShips - 1; i >= 0; --i) {
    Ship& ship = s.Ships[static_cast<std::size_t>(i)];
    // Ships of the given player are skipped; the others under way (status 1 or 2) get a new
    // arrival time.
    if ((ship.Status != 1 && ship.Status != 2) || ship.Owner == player) continue;
    // The location holds the target star plus an offset that depends on the status: 512 with
    // status 1 is star 12, 1012 with status 2 as well.
    const int star = ship.Location - (ship.Status == 1 ? 500 : 1000);
    const bool known = star >= 0 && star < kMaxStars;
    const int sx = known ? s.Stars[static_cast<std::size_t>(star)].X : 0;
    const int sy = known ? s.Stars[static_cast<std::size_t>(star)].Y : 0;
    // The journey is played out on copies, so the ship itself stays where it is and just its ETA
    // changes.
    std::int16_t x = ship.X, y = ship.Y;
    int steps = 0;
    while ((x != sx || y != sy) && steps < kMaxSteps) {
      bool nebula = false, interdicted = false;
      movePlayer1TurnToStar(g, ship.Owner, x, y, star, ship.Speed, x, y,
                            ship.Navigator == 0 ? &nebula : nullptr, interdicted);
      ++steps;
    }
    if (x != sx || y != sy) logOnce(g, "Update_Ship_ETAs_: a ship that never arrives gets ETA 255");
    // Fits the byte, because the search stops at 255 steps.
    ship.ETA = static_cast<std::uint8_t>(steps);
  }
}

void terraform(Game& g, int colony, int planet) {
  State& s = *g.state;
  const Colony& c = s.colony(colony);
  Planet* p = s.planetAt(planet);
  if (p == nullptr) return;
  // The colony's climate chooses the step and the old food value, while the result is written to
  // the planet.
  const int before = c.Climate;
  int after = p->Climate;
  switch (before) {
    case 2: {
      int slot = -1;
      if (const Star* st = s.starAt(p->Star)) {
        for (int k = 0; k < 5; ++k)
          if (st->Planets[static_cast<std::size_t>(k)] == planet) slot = k;
      }
      if (slot == 0 || slot == 1) {
        after = 3;
      } else if (slot == 3 || slot == 4) {
        after = 4;
      } else {
        // The middle orbit, or a planet not found at its star, is the one case that uses a random
        // draw: 3 or 4 with equal chance.
        after = s.Random.Random(2) == 1 ? 3 : 4;
      }
      break;
    }
    case 3:
      // Climate 2 reaches 8 in three steps, by 3 and 7 or by 4 and 6; 5 gets there in one.
      after = 7;
      break;
    case 4:
      after = 6;
      break;
    case 5:
    case 6:
    case 7:
      after = 8;
      break;
    default:
      break;
  }
  p->Climate = static_cast<std::uint8_t>(after);
  ++p->TerraformCount;
  // A difference again, so that additions to the food made apart from the climate are kept.
  setFoodPerFarmer(*p, food(g, p->Climate, "Terraform_") - food(g, before, "Terraform_"));
}

void artificialPlanet(Game& g, int star) {
  State& s = *g.state;
  const Star* st = s.starAt(star);
  if (st == nullptr) return;
  Planet* chosen = nullptr;
  // Type 2 is preferred wherever it lies, and within a type the highest slot: a type 2 in slot 0
  // beats a type 1 in slot 4.
  for (int type : {2, 1}) {
    for (int k = 4; k >= 0 && chosen == nullptr; --k) {
      const int index = st->Planets[static_cast<std::size_t>(k)];
      if (index < 0) continue;
      Planet* p = s.planetAt(index);
      if (p != nullptr && p->Type == type) chosen = p;
    }
    if (chosen != nullptr) break;
  }
  if (chosen == nullptr) return;
  Planet& p = *chosen;
  // Must come before Type is overwritten, since the size depends on the old type. The two table
  // lookups below then use the new size.
  p.Size = p.Type == 2 ? 4 : 3;
  p.Type = 3;
  p.Gravity = 1;
  p.ClimateGroup = 0;
  p.Climate = 2;
  p.Minerals = 2;
  p.Picture = static_cast<std::uint8_t>(s.Random.Random(3) - 1);
  p.FoodPerFarmer = 0;
  p.TerraformCount = 0;
  p.MaxFarms = tableU8(g, kArtificialFarmsTable, 5, p.Size, "Artificial_Planet_");
  p.ArtificialMaxPop = tableU8(g, kArtificialMaxPopTable, 5, p.Size, "Artificial_Planet_");
  // Also clears the soil enrichment mark, so the new planet can receive it once its climate
  // allows.
  p.Flags = 0;
}

int colonyCanBuildProduct(Game& g, int colony, int code) {
  State& s = *g.state;
  const Colony& c = s.colony(colony);
  const Player& o = s.player(c.Owner);
  if (code >= 1 && code < kBuildings) return canBuildBuilding(g, c, code);
  switch (code) {
    case kProdNothing:
    case kProdTradeGoods:
    case kProdHousing:
    case kProdSpy:
    case -37:
    case -38:
      return 1;
    case kProdFreighters:
      return knows(o, 69) ? 1 : 0;
    case kProdAndroidFarmer:
    case kProdAndroidWorker:
    case kProdAndroidScientist: {
      // The three android kinds differ in the application they need. One that is known but has no
      // room for another android answers 2, not 0.
      const int app = code == kProdAndroidFarmer ? 6 : code == kProdAndroidWorker ? 8 : 7;
      if (!knows(o, app)) return 0;
      return roomForAnotherDude(g, c, save::Colonist::Android) ? 1 : 2;
    }
    default:
      break;
  }
  const bool design = code <= kProdDesign0 && code >= kProdDesign0 - 5;
  if (!design && !isShipCode(code)) return 0;
  return canBuildShip(g, c, code);
}

namespace {

// The buildings 1..48 whose application an empire knows, a bit each, kept
// with the applications and the building table they were read from: while
// both stay the same (for the colonies of one empire, one after another),
// the buildings are not looked up again.
class knownBuildingsMemo {
 public:
  static constexpr std::size_t kTableBytes = kBuildingRecord * kBuildings;

  std::uint64_t of(const Player& o, std::span<const std::uint8_t> records) {
    static_assert(sizeof(apps_) == sizeof(o.AppStatus));
    // The size is checked first so that the comparison never reads past a shorter table. Contents
    // are compared, not addresses, so a changed table or another empire is noticed.
    if (known_ && records.size() == kTableBytes &&
        std::memcmp(apps_.data(), o.AppStatus.data(), sizeof(apps_)) == 0 &&
        std::memcmp(table_.data(), records.data(), kTableBytes) == 0)
      return buildings_;
    std::uint64_t buildings = 0;
    for (int b = 1; b < kBuildings; ++b) {
      const auto app =
          static_cast<std::int16_t>(base::loadU16(records.data() + kBuildingRecord * b));
      if (app >= 0 && app < kTechApps && knows(o, app)) buildings |= std::uint64_t{1} << b;
    }
    // Without a table of full size nothing is remembered, and the next call works the set out
    // again.
    known_ = records.size() == kTableBytes;
    if (known_) {
      std::memcpy(apps_.data(), o.AppStatus.data(), sizeof(apps_));
      std::memcpy(table_.data(), records.data(), kTableBytes);
    }
    buildings_ = buildings;
    return buildings;
  }

 private:
  bool known_ = false;
  std::uint64_t buildings_ = 0;
  std::array<std::uint8_t, sizeof(Player::AppStatus)> apps_{};
  std::array<std::uint8_t, kTableBytes> table_{};
};

}  // namespace

// Gives the same answers as canBuildBuilding for each building, but in one pass with shared work.
// The array keeps the 2s, while the returned bits mark just the answers of 1.
std::uint64_t colonyCanBuildBuildings(Game& g, int colony, std::array<std::uint8_t, 49>& can) {
  static_assert(kBuildings == 49);
  State& s = *g.state;
  const Colony& c = s.colony(colony);
  const Player& o = s.player(c.Owner);
  const auto records = g.exe->table(kBuildingTable, kBuildingRecord * kBuildings);
  colonistRaces people(c);
  can.fill(0);
  // The buildings 1..48 the colony lacks, eight at a time: a byte's high
  // bit marks it not 0, and the multiply gathers the eight high bits.
  static_assert(std::endian::native == std::endian::little);
  std::uint64_t lacking = 0;
  // 49 bytes make six full blocks and one single byte. The seven bytes of padding read as lacking
  // buildings 49 to 55, which the set of known buildings (1 to 48) removes again, along with bit
  // 0.
  for (std::size_t at = 0; at < c.Buildings.size(); at += 8) {
    std::uint64_t x = 0;
    std::memcpy(&x, c.Buildings.data() + at, std::min<std::size_t>(8, c.Buildings.size() - at));
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t built = (((x & kLow7) + kLow7) | x) & ~kLow7;
    // Byte i's high bit at 8i + 7 meets the factor's bit 49 - 7i and lands at 56 + i, so the shift
    // leaves one bit for each byte.
    lacking |= (~(built * 0x0002040810204081ull >> 56) & 0xFF) << at;
  }
  // On the heap: a thread-local object takes its room from the stack of
  // every thread.
  thread_local const auto known = std::make_unique<knownBuildingsMemo>();
  // The currency exchange's test never passes: it is not asked.
  lacking &= known->of(o, records) & ~(std::uint64_t{1} << bld::kCurrencyExchange);
  // Those with no test of their own it may build; the others are asked.
  std::uint64_t may = lacking & kPlainBuildings;
  for (std::uint64_t left = may; left != 0; left &= left - 1)
    can[static_cast<std::size_t>(std::countr_zero(left))] = 1;
  for (std::uint64_t left = lacking & ~kPlainBuildings; left != 0; left &= left - 1) {
    const int b = std::countr_zero(left);
    const int answer = canBuildKnownBuilding(s, o, c, b, people);
    can[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(answer);
    // An answer of 2 stays out of the returned set.
    may |= static_cast<std::uint64_t>(answer == 1) << b;
  }
  return may;
}

bool roomForAnotherDude(Game& g, const Colony& colony, int slot) {
  // The colonist table holds 42; a limit above that must not let a 43rd in.
  if (colony.PopCount >= kLevels) return false;
  Levels lv;
  // The newcomer's slot is added even if nobody of that race lives here yet, so that its own limit
  // is tested too.
  lv.add(g, colony, slot & 0xF);
  for (int i = colonistCount(colony) - 1; i >= 0; --i)
    lv.add(g, colony, colony.Colonists[static_cast<std::size_t>(i)].RaceSlot());
  const int own = lv.limit[static_cast<std::size_t>(slot & 0xF)];
  // Levels below the newcomer's limit would not count it, so they cannot refuse it.
  for (int level = std::max(own, 0); level < kLevels; ++level) {
    if (!lv.marked[static_cast<std::size_t>(level)]) continue;
    // The test is >= because one more is to come: 4 counted at level 4 leave no room. A limit of 0
    // refuses even in an empty colony.
    if (countAtOrBelow(colony, lv.limit, level) >= level) return false;
  }
  return true;
}

}  // namespace starmantle::game
