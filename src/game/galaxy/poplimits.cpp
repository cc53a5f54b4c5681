/*
 * Computes population limits in layers: a base by planet size times a climate percentage, then the
 * race's picks, then what the colony's owner and buildings add. The public functions fetch the
 * executable's tables and call the inline helpers, while planetMaxPopulationForPlayer picks which
 * race and climate apply. colonyPopLimits::of repeats the same arithmetic for ordinary records, so
 * a change to a rule here must be made there too. The name, colony and ship queries only read the
 * state.
 */
#include "game/galaxy/poplimits.h"

#include <algorithm>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/classic_table.h"
#include "game/galaxy/moveorders.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kPopBySize = 0x17D806;
constexpr std::uint32_t kClimatePercent = 0xDD4EB;
constexpr std::uint32_t kNumerals = 0x17D5E4;
constexpr int kBiospheres = 15;

std::string text(const std::array<std::uint8_t, 15>& name) {
  // A name that fills all 15 bytes has no terminator; the search then stops at the array's end.
  const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
  return std::string(name.begin(), end);
}

bool knows(const save::Player& p, int app) {
  return p.AppStatus[static_cast<std::size_t>(app)] == 3;
}

}  // namespace

bool playerHasColony(const State& s, int player, int star) {
  static const save::Star empty{};
  const save::Star& st =
      star >= 0 && star < kMaxStars ? s.Stars[static_cast<std::size_t>(star)] : empty;
  if (player < 0) return false;
  if (player < 8) return ((st.ColonyOwners >> player) & 1) != 0;
  // Numbers from 8 up test later bytes of the star record: player 9 reads bit 1 of byte 57.
  return ((starByte(st, 56 + player / 8) >> (player % 8)) & 1) != 0;
}

std::string planetNumeral(Game& g, int planet) {
  const State& s = *g.state;
  const save::Star& st = s.star(s.planet(planet).Star);
  int c = 0;
  // With slots {2, -1, -1, 4, 6}, planet 6 has two planets before it, so c is 2 and the third
  // numeral is used.
  for (const std::int16_t p : st.Planets) {
    if (p == planet) break;
    if (p >= 0) ++c;
  }
  return g.exe->cstring(g.exe->u32(kNumerals + 4 * static_cast<std::uint32_t>(c)));
}

std::string planetNameWith(Game& g, int planet, const std::string& numeral) {
  const State& s = *g.state;
  std::string name = text(s.star(s.planet(planet).Star).Name) + " " + numeral;
  // A 15-byte star name and the blank leave 14 bytes for the numeral before the cut.
  if (name.size() > 30) name.resize(30);
  return name;
}

std::string planetNameNoPrime(Game& g, int planet) {
  return planetNameWith(g, planet, planetNumeral(g, planet));
}

namespace {

// The two small population tables, read whole once: by planet size and
// the percentage by climate.
struct popTables {
  const std::uint8_t* bySize;
  const std::uint8_t* climatePercent;
};

// The pointers carry no length, so each lookup must pass the matching count, 5 sizes or 10
// climates, to popTableU8.
popTables popTablesOf(Game& g) {
  return {g.exe->table(kPopBySize, 5).data(), g.exe->table(kClimatePercent, 10).data()};
}

// A byte of one of the population tables; 0 (logged) outside it.
[[gnu::always_inline]] inline int popTableU8(Game& g, const std::uint8_t* table,
                                              std::uint32_t address, int count, int index) {
  if (index < 0 || index >= count) {
    logOutsideTable(g, address, index, "Size_And_Climate_Max_Population_");
    return 0;
  }
  return table[index];
}

// sizeAndClimateMaxPopulation, inline for the limits below.
[[gnu::always_inline]] inline int maxPopulation(Game& g, const popTables& t, int size, int climate,
                                                bool bonus) {
  const int base = popTableU8(g, t.bySize, kPopBySize, 5, size);
  int pct = popTableU8(g, t.climatePercent, kClimatePercent, 10, climate);
  // The bonus adds percentage points, not a quarter of the value, and is capped before the base is
  // applied.
  if (bonus) pct = std::min(pct + 25, 100);
  // Adding 50 rounds halves up: 40 % of 12 is (480 + 50) / 100 = 5.
  return static_cast<std::int16_t>((pct * base + 50) / 100);
}

// sizeAndClimateRacePopLimit, inline for the colony limits: the growth
// rules ask for every colony and every race in it.
[[gnu::always_inline]] inline std::int16_t raceLimit(Game& g, const popTables& t, int size,
                                                     int climate, int r) {
  // Slots 8 and 9 have no player record, so they read blank picks; slot 8 gets its climate bonus
  // from the test on r instead.
  static const save::Player none{};
  const save::Player& p = r >= 0 && r < 8 ? g.state->Players[static_cast<std::size_t>(r)] : none;
  const bool bonus = r == 8 || p.Picks[23] != 0;
  // The climate is exchanged before the table lookup, and only one step: the else keeps a 4 that
  // has become 8 from moving on to 9.
  if (p.Picks[12] != 0) {
    if (climate == 4 || climate == 6)
      climate = 8;
    else if (climate == 5 || climate == 8)
      climate = 9;
  }
  int v = maxPopulation(g, t, size, climate, bonus);
  // Added after the percentage, so a poor climate does not shrink it: size 2 always gains 6.
  if (p.Picks[13] != 0) v += 2 * size + 2;
  return static_cast<std::int16_t>(v);
}

[[gnu::always_inline]] inline std::int16_t colonyLimit(Game& g, const popTables& t,
                                                       const save::Colony& colony, int r) {
  const State& s = *g.state;
  // The size comes from the planet but the climate from the colony's own record, and the two can
  // differ.
  int v = raceLimit(g, t, s.planet(colony.Planet).Size, colony.Climate, r);
  // The technology counts for the colony's owner, not for race r, so every race living there gains
  // the 5.
  if (knows(s.player(colony.Owner), 3)) v += 5;
  if (colony.Buildings[kBiospheres] != 0) v += 2;
  return static_cast<std::int16_t>(v);
}

}  // namespace

std::int16_t sizeAndClimateMaxPopulation(Game& g, int size, int climate, bool bonus) {
  return static_cast<std::int16_t>(maxPopulation(g, popTablesOf(g), size, climate, bonus));
}

std::int16_t sizeAndClimateRacePopLimit(Game& g, int size, int climate, int r) {
  return raceLimit(g, popTablesOf(g), size, climate, r);
}

std::int16_t colonyRacePopLimit(Game& g, const save::Colony& colony, int r) {
  return colonyLimit(g, popTablesOf(g), colony, r);
}

// Keeps pointers rather than values, so picks, technologies and planet sizes changed during the
// pass are seen at the next call. The counts are the tables' capacities, not the numbers in use.
colonyPopLimits::colonyPopLimits(Game& g) : g_(g) {
  const popTables t = popTablesOf(g);
  bySize_ = t.bySize;
  climatePercent_ = t.climatePercent;
  planets_ = g.state->Planets.data();
  players_ = g.state->Players.data();
  planetCount_ = kMaxPlanets;
  playerCount_ = kMaxPlayers;
}

std::int16_t colonyPopLimits::outOfLine(const save::Colony& colony, int r) const {
  return colonyLimit(g_, {bySize_, climatePercent_}, colony, r);
}

std::int16_t planetMaxPopulationForPlayer(Game& g, int planet, int player) {
  const State& s = *g.state;
  const save::Planet& pl = s.planet(planet);
  // Outposts and planets without a colony skip this block and are rated by the planet's own
  // climate.
  if (pl.Colony != -1 && s.colony(pl.Colony).IsOutpost == 0) {
    const save::Colony& c = s.colony(pl.Colony);
    if (c.PopCount == 0) return colonyRacePopLimit(g, c, player);
    std::array<bool, 10> present{};
    // Limits the loop to 42 colonists even if a damaged record claims more.
    const int n = std::min<int>(c.PopCount, 42);
    // Marking the slots first means each race's limit is worked out once, however many colonists
    // share it.
    for (int i = 0; i < n; ++i) {
      const int slot = c.Colonists[static_cast<std::size_t>(i)].RaceSlot();
      if (slot <= 9) present[static_cast<std::size_t>(slot)] = true;
    }
    std::int16_t best = 0;
    // In a populated colony the player argument plays no part; the most tolerant race present sets
    // the limit.
    for (int j = 9; j >= 0; --j) {
      if (present[static_cast<std::size_t>(j)]) best = std::max(best, colonyRacePopLimit(g, c, j));
    }
    return best;
  }
  int v = sizeAndClimateRacePopLimit(g, pl.Size, pl.Climate, player);
  // Here the asking player's technology counts, since no colony owner is consulted.
  if (knows(s.player(player), 3)) v += 5;
  return static_cast<std::int16_t>(v);
}

std::array<std::int16_t, 10> nShipsByTypeAtLocation(const State& s, int x, int y, int o) {
  std::array<std::int16_t, 10> n{};
  for (int i = 0; i < std::clamp<int>(s.NumShips, 0, kMaxShips); ++i) {
    const save::Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Owner != o || sh.Status >= 3 || sh.X != x || sh.Y != y) continue;
    // Counted before the type is looked at, so a ship of another type, such as 3, appears in the
    // total alone.
    ++n[0];
    switch (sh.Design.Type) {
      case 1:
        ++n[1];
        break;
      case 4:
        ++n[2];
        break;
      case 2:
        ++n[3];
        break;
      case 0:
        // Hull sizes fill entries 4 to 9; size 7 is held to 5 and lands in entry 9.
        ++n[4 + std::min<int>(sh.Design.Size, 5)];
        break;
      default:
        break;
    }
  }
  return n;
}

}  // namespace starmantle::game
