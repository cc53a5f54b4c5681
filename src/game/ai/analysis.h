#pragma once

// The computer players' analysis of a turn: the builders of the arena's
// tables (ai of Game) and the estimates they rest on. The operations that
// other areas call are declared in services.h.

#include <array>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "game/ai/arena.h"
#include "game/core/state.h"

namespace starmantle::game {

struct Game;

// The State's counts, each within its table.
inline int nStars(const State& s) { return std::clamp<int>(s.NumStars, 0, kMaxStars); }
inline int nPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }
inline int nShips(const State& s) { return std::clamp<int>(s.NumShips, 0, kMaxShips); }
inline int nColonies(const State& s) { return std::clamp<int>(s.NumColonies, 0, kMaxColonies); }
inline int nPlanets(const State& s) { return std::clamp<int>(s.PlanetCount, 0, kMaxPlanets); }
// An application known (0..211, AppStatus 3).
inline bool appKnown(const save::Player& p, int app) {
  return app >= 0 && app < 212 && p.AppStatus[static_cast<std::size_t>(app)] == 3;
}
inline bool isHuman(const save::Player& p) { return p.Objective == 100; }
// The largest k with k * k <= x; 65535 for a negative x.
inline std::int32_t isqrt(std::int64_t x) {
  if (x < 0) return 65535;
  auto k = static_cast<std::int64_t>(std::sqrt(static_cast<double>(x)));
  while (k * k > x) --k;
  while ((k + 1) * (k + 1) <= x) ++k;
  return static_cast<std::int32_t>(k);
}

// The arena of this turn, made when a caller outside the turn asks before
// any analysis ran (the reads then find empty tables).
aiArena& arena(Game& g);

// A weapon slot's weapon is fitted and in the weapon table (1..45); a
// damaged save's number beyond it is logged once and counts as empty.
bool fittedWeapon(Game& g, int weapon);

// Strength estimates (scores 0..64000).
std::uint16_t bestShipShieldValue(Game& g, int owner);
std::int16_t baseGenericDcv(Game& g, int owner);
int bestPointDefenseWeapon(Game& g, int owner);
std::uint16_t modifiedWeaponStrength(Game& g, std::uint16_t strength, std::uint16_t mods);
std::array<std::uint16_t, 4> planetaryShieldStrengths(Game& g, int ship);
// A warship's strength worked out in two halves: what depends on the ship
// alone, then each target's defence and shield.
struct shipStrengthParts {
  struct weapon {
    bool flat = false;  // damage not reduced by shields
    std::int32_t damage = 0;
    std::int32_t multiple = 0;
    std::uint16_t mods = 0;
    std::int16_t percent = 100;
    std::uint8_t kind = 0;
    std::uint8_t ammo = 0;
  };
  bool valid = false;
  bool strategic = false;
  std::int16_t attack = 0;
  std::array<weapon, std::tuple_size_v<decltype(save::Design::Weapons)>> weapons{};
  int nWeapons = 0;
  std::uint32_t shieldFactor = 100;
  int hits = 0;
};
// What a run of strength estimates reads again and again while no
// empire's technologies and no weapon record change: each empire's best
// point-defence weapon and best shield (-1 until looked up), the damage and
// kind of each weapon, the percent of each modification and the planetary
// shields, each read on first use.
struct shipStrengthReads {
  static constexpr int kWeapons = 46;
  std::array<int, kMaxPlayers> bestPointDefence = {-1, -1, -1, -1, -1, -1, -1, -1};
  std::array<int, kMaxPlayers> bestShield = {-1, -1, -1, -1, -1, -1, -1, -1};
  bool shieldsRead = false;
  std::array<int, 4> planetaryShields{};
  std::array<bool, kWeapons> weaponRead{};
  std::array<std::int16_t, kWeapons> damage{};
  std::array<std::uint8_t, kWeapons> kind{};
  bool modsRead = false;
  std::array<std::int16_t, 16> modPercent{};
};
// With strategic combat the preparation refits the ship to its owner's
// best, as every strength estimate does first. Over a run of estimates in
// which no empire's technologies change, reads keeps what they read
// again. Without strategic combat, planetary (when given) gets what
// planetaryShieldStrengths gives for the ship, worked out on the way.
shipStrengthParts prepareShipStrength(Game& g, int ship, shipStrengthReads* reads = nullptr,
                                      std::array<std::uint16_t, 4>* planetary = nullptr);
std::uint32_t finishShipStrength(const shipStrengthParts& parts, std::int16_t targetDcv,
                                 int shield);

// Writes the four planetary strengths at the arena position, low byte first.
void shipStrengthVsPlanetaryShield(Game& g, int ship, std::int64_t pos);

// parsecsBetweenStars, from the analysis's table when it holds the pair.
int starParsecs(Game& g, int a, int b);

// Travel times (255 unreachable).
// Flights already worked out during one table build, by start, target,
// speed and whether the target is guarded against the player.
struct TravelMemo {
  // Per speed and guard, a byte per (from, to) pair of stars: the turns,
  // 0 while not worked out (a flight takes at least one turn).
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> byKind;
  std::uint8_t& at(std::uint32_t kind, int a, int b);
};
int playerNTurnsFromStarToStar(Game& g, int p, int a, int b, TravelMemo* memo = nullptr);
// Table 6: each empire's turns between the stars of its extended range.
void fillStarTurns(Game& g);
// The stars each player may stop over at, kept while the analysis's
// tables are built (keepStopOvers) and dropped after (dropStopOvers).
void keepStopOvers(Game& g);
void dropStopOvers(Game& g);
// With a stop-over; first (when given) gets the first star to fly to or -1.
int playerNTurnsFromStarToStarWithIntermediate(Game& g, int p, int a, int b, int* first, bool any);
// The same with the game's arena at hand.
int playerNTurnsFromStarToStarWithIntermediate(Game& g, aiArena& ai, int p, int a, int b,
                                               int* first, bool any);
// The answers (without the first star) from star a to each star b below
// `stars` whose `want[b]` is set, into turns[b], as the requests one by
// one for b = 0, 1, ... would give them, leaving the same trace; the other
// entries of turns are left as they are.
void playerNTurnsRowWithIntermediate(Game& g, aiArena& ai, int p, int a, bool any, int stars,
                                     const std::uint8_t* want, std::uint8_t* turns);

// The builders, in the order computeAIData runs them.
void aiShipStrengthsAndEnroute(Game& g);
void aiStarRanges(Game& g);
void aiTurnTables(Game& g);
// Table 8's entries of a ship under way that takes orders are made when
// first read, as aiTurnTables would have made them: a reader makes those
// of the stars it reads first (a bit per star, 0..63 in the first word).
void makeShipStarTurns(Game& g, int ship, std::array<std::uint64_t, 2> stars);
// Every entry still to be made.
void makeShipStarTurnsRows(Game& g);
void aiColonyInfo(Game& g);
void aiStarInfo(Game& g);
void computeStarPlayerRangeInfo(Game& g);
void aiPlayerInfo(Game& g);
void computeBasePlanetValues(Game& g);
void computeContextualPlanetValues(Game& g);
// Records where each of the first `stars` stars stands in `at`: whether
// every one stood where `at` had it.
bool starsStayed(const State& s, int stars, std::array<std::array<std::int16_t, 2>, kMaxStars>& at);
// One planet's contextual value to empire i, from the empire's base worths.
std::uint16_t contextualPlanetValue(const State& s, const std::array<std::uint16_t, 360>& base,
                                    int i, int j);
void computeAITechInfo(Game& g);
void aiRefitTables(Game& g);
// Where the possible strengths (table 10) hold strengths arriving at once,
// at turn 0: per owner and player, the stars (a bit per star, 0..63 then
// 64..71) whose entry may be other than 0. Not known where ships arriving
// at a turn below 0 spread strengths into other rows, or outside an
// analysis's whole block.
struct possibleAtOnce {
  bool known = false;
  std::array<std::array<std::array<std::uint64_t, 2>, kMaxPlayers>, kMaxPlayers> stars{};
};
possibleAtOnce aiPossibleShipStrengths(Game& g);
// With what aiPossibleShipStrengths left, when table 10 is as it left it.
void aiStageWeights(Game& g, const possibleAtOnce* atOnce = nullptr);
void computeDefensiveStagePoints(Game& g, int player);

// The order of the usable warships list: -1, 0 or 1.
int sortShips(const State& s, int a, int b);
std::uint32_t refitDesirability(Game& g, int ship);
// Its two halves, for a design built by its owner (0..7): how far the
// design lags the owner's technologies (its parts and the kinds of its
// weapons alone count), then 0 for a lagging design that is the owner's
// current one of its size.
std::uint32_t refitLag(Game& g, int owner, const save::Design& d);
std::uint32_t refitOfLag(const State& s, const save::Design& d, std::uint32_t lag);

// Planet worths.
std::uint16_t uncolonizedPlanetWorthToPlayer(Game& g, int planet, int player);
std::uint16_t colonyWorthToPlayer(Game& g, int colony, int player);
std::uint16_t proximityWorthToPlayer(Game& g, int colony, int player);
struct growthWeight {
  int n = 0;
  int k = 0;
  bool found = false;
};
growthWeight growthWeights(int populationPick, bool colony);
bool starInRangeOfGivenStar(Game& g, int a, int s, int range);
struct playersInRange {
  std::uint8_t normal = 0;    // bit per player
  std::uint8_t extended = 0;  // bit per player
};
playersInRange findPlayersInRange(Game& g, int star);

// Colonisable planets, best last.
struct colonizable {
  std::int16_t planet = 0;
  std::int32_t value = 0;
};
// With unsettled given, only those planets are looked at (from the last
// to the first): every planet without a colony of type 3.
std::vector<colonizable> getColonizablePlanets(
    Game& g, int player, const std::vector<std::int16_t>* unsettled = nullptr);
// A planet without a colony, of type 3: one colonists may settle.
inline bool isUnsettled(const save::Planet& pl) { return pl.Colony == -1 && pl.Type == 3; }
// The unsettled planets, from the last to the first.
std::vector<std::int16_t> unsettledPlanets(const State& s);
// Takes out of the list the planets the player's colony ships head for or
// are being built for. With ships given, the colony ships are looked for
// among those (from the last to the first): every ship of the player.
void deleteAlreadyAssignedPlanets(Game& g, int player, std::vector<colonizable>& list,
                                  const std::vector<std::int16_t>* ships = nullptr);
int bestUncolonizedUndestinedPlanet(Game& g, int player);

}  // namespace starmantle::game
