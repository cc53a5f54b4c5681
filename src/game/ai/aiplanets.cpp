// What a planet is worth to an empire: an uncolonised planet by what a
// colony there would give, a colony by what it gives, an outpost by its
// nearness to the empire's other colonies; and the per-star counts of the
// empires in reach that the nearness reads.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "game/ai/analysis.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/poplimits.h"
#include "game/turn/colony_yields.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kMineralWeight = 0xDD4B5;   // a byte per Minerals class
constexpr std::uint32_t kClimatePenalty = 0xDD4BA;  // a byte per Climate

int aiplanetsDifficulty(const Game& g) { return g.settings.Data[212]; }

// The program's tables of climate penalties and mineral weights, read
// once where many worths are worked out.
struct worthTables {
  explicit worthTables(Game& g) {
    for (std::size_t c = 0; c < climatePenalty.size(); ++c)
      climatePenalty[c] = g.exe->u8(kClimatePenalty + static_cast<std::uint32_t>(c));
    for (std::size_t m = 0; m < mineralWeight.size(); ++m)
      mineralWeight[m] = g.exe->u8(kMineralWeight + static_cast<std::uint32_t>(m));
  }
  std::array<std::uint8_t, 10> climatePenalty;
  std::array<std::uint8_t, 5> mineralWeight;
};

std::int64_t climateTerm(Game& g, std::int64_t w, int climate, bool harsh, const Player& p,
                         const worthTables* tables) {
  if (harsh && p.Picks[12] != 0) return w;
  int penalty = 0;
  if (climate >= 0 && climate < 10) {
    penalty = tables != nullptr ? tables->climatePenalty[static_cast<std::size_t>(climate)]
                                : g.exe->u8(kClimatePenalty + static_cast<std::uint32_t>(climate));
  } else {
    logOnce(g, "computer players: a climate outside the table has no penalty");
  }
  std::int64_t v = (100 - penalty / 4) * w / 100;
  if (harsh) v = v * 3 / 4;
  return v;
}

constexpr std::string_view kNoRangeCount =
    "Proximity_Worth_To_Player_: no colony in range of a star; counted as 1";

// The stars (from the last down) within range r of the star or of its
// wormhole's other end, which is what a colony's nearness sums over.
using starList = std::vector<std::uint8_t>;
void starsInReach(Game& g, int star, int r, starList& out) {
  out.clear();
  const int n = nStars(*g.state);
  const int w = star >= 0 && star < n ? g.state->star(star).WormholeTo : -1;
  if (g.ai == nullptr || g.ai->parsecs.empty() || star < 0 || star >= n || w < -1 || w >= n) {
    for (int i = n - 1; i >= 0; --i) {
      if (starInRangeOfGivenStar(g, i, star, r)) out.push_back(static_cast<std::uint8_t>(i));
    }
    return;
  }
  // The analysis's table of parsecs holds every pair asked.
  const auto row = [&](int a) {
    return g.ai->parsecs.data() + static_cast<std::ptrdiff_t>(a) * kMaxStars;
  };
  const std::int32_t* near = row(star);
  const std::int32_t* far = w != -1 ? row(w) : nullptr;
  for (int i = n - 1; i >= 0; --i) {
    if (near[i] <= r || (far != nullptr && far[i] <= r))
      out.push_back(static_cast<std::uint8_t>(i));
  }
}

// An owner's nearness worths to each empire from one star: what
// proximityWorth gives for every colony of that owner there.
struct nearness {
  bool made = false;
  std::array<std::uint16_t, kMaxPlayers> worth{};
  // Bit q: q's sum counts a star where table 13 holds no colony in range.
  unsigned uncounted = 0;
};

// The sums over the stars in reach for every empire at once; each star's
// count of o's colonies in range (table 13) is taken as 1 where a damaged
// arena holds 0. The sums wrap at 16 bits, whatever the order of their
// terms.
nearness nearnessFrom(Game& g, int o, const starList& near) {
  const State& s = *g.state;
  const aiArena& ai = arena(g);
  nearness n;
  n.made = true;
  std::uint16_t own = 0;
  std::array<std::uint16_t, kMaxPlayers> sum{};
  std::array<int, kMaxPlayers> least{};
  for (const int i : near) {
    const Star& st = s.Stars[static_cast<std::size_t>(i)];
    const int held = ai.u8(aiArena::at(starInfo) + i * 49 + 1 + 6 * o + 4);
    const int c = held == 0 ? 1 : held;
    const unsigned others = st.ColonyOwners & ~(1u << o) & 0xFFu;
    if (st.SpectralClass != 6) {
      own = static_cast<std::uint16_t>(own + (others != 0 ? 120 : 80) / c);
      if (held == 0) n.uncounted |= 1u << o;
    }
    for (unsigned rest = others; rest != 0; rest &= rest - 1) {
      const auto q = static_cast<std::size_t>(std::countr_zero(rest));
      sum[q] = static_cast<std::uint16_t>(sum[q] + 100 / c);
      if (least[q] == 0 || c < least[q]) least[q] = c;
      if (held == 0) n.uncounted |= 1u << q;
    }
  }
  for (std::size_t q = 0; q < kMaxPlayers; ++q) {
    n.worth[q] = static_cast<int>(q) == o ? own
                 : sum[q] == 0            ? 0
                                          : static_cast<std::uint16_t>(sum[q] + 400 / least[q]);
  }
  return n;
}

// What a colony's worth reads of the colony alone, whichever empire asks:
// the dominant race's empire d (table 11) and its population limit there,
// whether that limit is every empire's (a peopled colony), how d's picks
// weigh the yields (0 for pick 18, 1 for pick 17, 2 otherwise), the
// climate's term (kept whole where d's pick 12 ignores a harsh climate),
// the gravity's class for d (1 the first penalty, 2 the second, 0 none),
// the owner's government pair where the colony has building 9 (-1
// without), and the planet's special's bonus.
struct colonyFacts {
  int d;
  std::int64_t dLimit;
  bool sameForAll;
  int yields;
  bool keepClimate;
  int climatePenalty;
  bool harsh;
  int gravity;
  int government;
  int special;
};

// While the base worths are built nothing they read changes: the nearness
// worths from a star for its owner, and each planet's population limit
// per empire, are worked out once. A peopled colony's limit is that of the
// races living there, whichever empire asks: it is kept once per planet.
struct worthMemo {
  explicit worthMemo(Game& g) : tables(g), caches(&prodCaches(g)) {
    for (auto& row : maxPop) row.fill(kUnknown);
    peopled.fill(kUnknown);
    for (auto& row : freeLimit) row.fill(kUnknown);
  }
  static constexpr std::int32_t kUnknown = -1 << 20;
  std::array<std::array<std::int32_t, kMaxPlanets>, kMaxPlayers> maxPop;
  // An uncolonised planet's limit for an empire by its size and climate.
  std::array<std::array<std::int32_t, 5 * 10>, kMaxPlayers> freeLimit;
  std::array<std::int32_t, kMaxPlanets> peopled;
  std::array<std::array<nearness, kMaxPlayers>, kMaxStars> near;
  starList reach;  // room for a star's list
  worthTables tables;
  // The unit yields' caches, which the kept worths fill as asking would.
  colonyProdCaches* caches;
  // Each colony's facts, worked out where known[colony].
  std::array<bool, kMaxColonies> known{};
  std::array<colonyFacts, kMaxColonies> colonies;
  // By planet: whether its worths (as a colony or as a free planet) can be
  // kept across analyses (1), cannot (-1), or is not yet known (0).
  std::array<std::int8_t, kMaxPlanets> keepable{};
};

std::int64_t maxPopulation(Game& g, int planet, int player, worthMemo* memo) {
  if (memo == nullptr || planet < 0 || planet >= kMaxPlanets || player < 0 || player >= kMaxPlayers)
    return planetMaxPopulationForPlayer(g, planet, player);
  const State& s = *g.state;
  const int c = s.Planets[static_cast<std::size_t>(planet)].Colony;
  const bool shared = c != -1 && s.colony(c).IsOutpost == 0 && s.colony(c).PopCount != 0;
  std::int32_t& v =
      shared ? memo->peopled[static_cast<std::size_t>(planet)]
             : memo->maxPop[static_cast<std::size_t>(player)][static_cast<std::size_t>(planet)];
  if (v == worthMemo::kUnknown) v = planetMaxPopulationForPlayer(g, planet, player);
  return v;
}

std::uint16_t proximityWorth(Game& g, int colony, int q, worthMemo* memo) {
  State& s = *g.state;
  const Colony& col = s.colony(colony);
  const int o = col.Owner;
  if (o < 0 || o >= kMaxPlayers) return 0;
  const int star = s.planet(col.Planet).Star;
  const int R = s.Players[static_cast<std::size_t>(o)].FuelRange;
  if (aiplanetsDifficulty(g) == 0 || appKnown(s.Players[static_cast<std::size_t>(o)], 5)) return 0;
  nearness own;
  const nearness* n = &own;
  if (memo != nullptr && star >= 0 && star < kMaxStars) {
    nearness& kept = memo->near[static_cast<std::size_t>(star)][static_cast<std::size_t>(o)];
    if (!kept.made) {
      starsInReach(g, star, R, memo->reach);
      kept = nearnessFrom(g, o, memo->reach);
    }
    n = &kept;
  } else {
    starList list;
    starsInReach(g, star, R, list);
    own = nearnessFrom(g, o, list);
  }
  if (q != o && (q < 0 || q >= kMaxPlayers)) return 0;
  if ((n->uncounted >> q & 1) != 0) logOnce(g, kNoRangeCount);
  return n->worth[static_cast<std::size_t>(q)];
}

colonyFacts colonyFactsOf(Game& g, int colony, worthMemo* memo) {
  const State& s = *g.state;
  const Colony& col = s.colony(colony);
  const Planet& pl = s.planet(col.Planet);
  colonyFacts f;
  f.d = std::min<int>(arena(g).u8(aiArena::at(colonyInfo) + colony * 7), kMaxPlayers - 1);
  const Player& dp = s.player(f.d);
  f.dLimit = maxPopulation(g, col.Planet, f.d, memo);
  f.sameForAll = pl.Colony == colony && col.PopCount != 0;
  f.yields = dp.Picks[18] != 0 ? 0 : dp.Picks[17] != 0 ? 1 : 2;
  f.harsh = pl.Climate == 5 || pl.Climate == 6;
  f.keepClimate = f.harsh && dp.Picks[12] != 0;
  f.climatePenalty = 0;
  if (!f.keepClimate) {
    if (pl.Climate >= 0 && pl.Climate < 10) {
      f.climatePenalty = memo != nullptr
                             ? memo->tables.climatePenalty[static_cast<std::size_t>(pl.Climate)]
                             : g.exe->u8(kClimatePenalty + static_cast<std::uint32_t>(pl.Climate));
    } else {
      logOnce(g, "computer players: a climate outside the table has no penalty");
    }
  }
  f.gravity = (pl.Gravity == 0 && dp.Picks[10] == 0) || (pl.Gravity == 1 && dp.Picks[10] != 0) ? 1
              : pl.Gravity == 2 && dp.Picks[11] == 0                                           ? 2
                                                                                               : 0;
  f.government = col.Buildings[9] != 0 ? s.player(col.Owner).Picks[0] / 2 : -1;
  f.special = (pl.Special == 4 ? 1000 : 0) + (pl.Special == 5 ? 2000 : 0);
  return f;
}

// A colony's worth to an empire before its nearness counts (u, for the
// population pop), the sum o of its yields that it grows from and its
// limit t, and the unit yields of food, industry and research it asked
// for.
struct worthParts {
  std::int64_t u = 0, o = 0, t = 0;
  int pop = 0;
  std::int16_t h = 0, l = 0, r = 0;
};

// A colony's worth to empire bp before its nearness counts, from the sum o
// of its yields, its limit t and its population, where its owner has a
// gravity generator or not.
std::int64_t worthOfYields(const colonyFacts& f, const Player& bp, bool generator, std::int64_t o,
                           std::int64_t t, int pop) {
  const growthWeight w = growthWeights(bp.Picks[1], true);
  if (w.found) o = o * (w.n * pop + w.k * t);
  std::int64_t u = o * (t - pop + 100) / 100;
  if (!f.keepClimate) {
    u = (100 - f.climatePenalty / 4) * u / 100;
    if (f.harsh) u = u * 3 / 4;
  }
  if (!generator) {
    const bool tech = appKnown(bp, 131);
    if (f.gravity == 1) {
      u = u * (tech ? 13 : 12) / 16;
    } else if (f.gravity == 2) {
      u = u * (tech ? 7 : 6) / 12;
    }
  }
  switch (f.government) {
    case 0:
      u = u * 3 / 2;
      break;
    case 1:
      u = u * 4 / 3;
      break;
    case 2:
      u = u * 6 / 5;
      break;
    default:
      break;
  }
  u += f.special;
  return u / 64;
}

// The worth from its parts, by the difficulty.
std::uint16_t worthWithNearness(Game& g, std::int64_t u, int colony, int b, worthMemo* memo) {
  if (aiplanetsDifficulty(g) >= 2) {
    const std::int64_t p = proximityWorth(g, colony, b, memo);
    u = std::max(u + p / 8, p);
  }
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(u, 0, 65535));
}

std::uint16_t colonyWorth(Game& g, int colony, int b, worthMemo* memo,
                          worthParts* parts = nullptr) {
  const State& s = *g.state;
  const Colony& col = s.colony(colony);
  if (col.IsOutpost) return proximityWorth(g, colony, b, memo);
  colonyFacts made;
  const colonyFacts* f = &made;
  if (memo != nullptr && colony >= 0 && colony < kMaxColonies) {
    colonyFacts& kept = memo->colonies[static_cast<std::size_t>(colony)];
    if (!memo->known[static_cast<std::size_t>(colony)]) {
      memo->known[static_cast<std::size_t>(colony)] = true;
      kept = colonyFactsOf(g, colony, memo);
    }
    f = &kept;
  } else {
    made = colonyFactsOf(g, colony, memo);
  }
  const int d = f->d;
  const Player& bp = s.player(b);
  // A peopled colony's limit is the same whichever empire asks.
  const std::int64_t dLimit = f->dLimit;
  const bool sameLimit = b == d || f->sameForAll;
  const std::int64_t t =
      (dLimit + (sameLimit ? dLimit : maxPopulation(g, col.Planet, b, memo)) + 1) / 2;
  const std::int64_t h = colonyEmpireBaseFood2B(g, colony, b, d, nullptr);
  const std::int64_t l = colonyEmpireBaseIndustryB(g, colony, b, d, nullptr);
  const std::int64_t r = colonyEmpireBaseResearchB(g, colony, b, d, nullptr);
  std::int64_t o;
  if (f->yields == 0) {
    o = 6 * (l + r);
  } else if (f->yields == 1) {
    o = 4 * (l + r + h / 2);
  } else {
    o = 3 * (l + r) + 6 * (h / 2);
  }
  const std::int64_t u =
      worthOfYields(*f, bp, col.Owner == b && col.Buildings[25] != 0, o, t, col.PopCount);
  if (parts != nullptr) {
    *parts = {u,
              o,
              t,
              col.PopCount,
              static_cast<std::int16_t>(h),
              static_cast<std::int16_t>(l),
              static_cast<std::int16_t>(r)};
  }
  return worthWithNearness(g, u, colony, b, memo);
}

}  // namespace

growthWeight growthWeights(int pick, bool colony) {
  switch (pick) {
    case -50:
      return colony ? growthWeight{95, 5, true} : growthWeight{80, 1, true};
    case 0:
      return colony ? growthWeight{90, 10, true} : growthWeight{75, 2, true};
    case 50:
      return colony ? growthWeight{85, 15, true} : growthWeight{70, 3, true};
    case 100:
      return colony ? growthWeight{80, 20, true} : growthWeight{65, 4, true};
    default:
      return {};
  }
}

namespace {

// An uncolonised planet's limit reads only its size and climate.
std::int64_t freePlanetLimit(Game& g, int planet, int player, worthMemo* memo) {
  const Planet& pl = g.state->planet(planet);
  if (memo == nullptr || pl.Colony != -1 || pl.Size >= 5 || pl.Climate >= 10 || player < 0 ||
      player >= kMaxPlayers)
    return planetMaxPopulationForPlayer(g, planet, player);
  std::int32_t& v = memo->freeLimit[static_cast<std::size_t>(player)]
                                   [static_cast<std::size_t>(pl.Size * 10 + pl.Climate)];
  if (v == worthMemo::kUnknown) v = planetMaxPopulationForPlayer(g, planet, player);
  return v;
}

std::uint16_t uncolonizedWorth(Game& g, int planet, int player, worthMemo* memo) {
  const State& s = *g.state;
  const Planet& pl = s.planet(planet);
  const Player& p = s.player(player);
  const worthTables* tables = memo != nullptr ? &memo->tables : nullptr;
  if (pl.Type != 3) return 0;
  std::int64_t e = freePlanetLimit(g, planet, player, memo);
  if (appKnown(p, 3)) e += 5;
  if (p.Picks[13] != 0) e += 2 * pl.Size + 2;
  int gw = 0;
  if (pl.Minerals < 5) {
    gw = tables != nullptr ? tables->mineralWeight[pl.Minerals]
                           : g.exe->u8(kMineralWeight + pl.Minerals);
  } else {
    logOnce(g, "computer players: a mineral class outside the table weighs 0");
  }
  int f = pl.FoodPerFarmer;
  if (f == 0 && appKnown(p, 29)) f = 1;
  const growthWeight w = growthWeights(p.Picks[1], false);
  std::int64_t m = w.found ? w.n * gw + w.k * ((gw + 1) * e / 3) : 0;
  if (p.Picks[18] == 0) m += (p.Picks[17] != 0 ? 75 : 150) * f;
  switch (pl.Special) {
    case 4:
      m += 1280;
      break;
    case 5:
      m += 2560;
      break;
    case 10:
      m += 640;
      break;
    case 11:
      m += 1600;
      break;
    default:
      break;
  }
  std::int64_t o = climateTerm(g, e * m * (gw + 7) / 10, pl.Climate,
                               pl.Climate == 5 || pl.Climate == 6, p, tables);
  const bool tech = appKnown(p, 131);
  if ((pl.Gravity == 0 && p.Picks[10] == 0) || (pl.Gravity == 1 && p.Picks[10] != 0)) {
    o = o * (tech ? 19 : 18) / 20;
  } else if (pl.Gravity == 2 && p.Picks[11] == 0) {
    o = o * (tech ? 5 : 4) / 6;
  }
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(o / 64, 0, 65535));
}

}  // namespace

std::uint16_t uncolonizedPlanetWorthToPlayer(Game& g, int planet, int player) {
  return uncolonizedWorth(g, planet, player, nullptr);
}

std::uint16_t colonyWorthToPlayer(Game& g, int colony, int b) {
  return colonyWorth(g, colony, b, nullptr);
}

std::uint16_t proximityWorthToPlayer(Game& g, int colony, int q) {
  return proximityWorth(g, colony, q, nullptr);
}

bool starInRangeOfGivenStar(Game& g, int a, int s, int range) {
  if (starParsecs(g, s, a) <= range) return true;
  const int w = g.state->star(s).WormholeTo;
  return w != -1 && starParsecs(g, w, a) <= range;
}

playersInRange findPlayersInRange(Game& g, int star) {
  const State& s = *g.state;
  playersInRange r;
  const Star& to = s.star(star);
  for (int c = nColonies(s) - 1; c >= 0; --c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner < 0 || col.Owner >= kMaxPlayers || col.Planet < 0) continue;
    if (r.normal >> col.Owner & 1) continue;
    const Star& from = s.star(s.planet(col.Planet).Star);
    const std::int64_t dx = from.X - to.X;
    const std::int64_t dy = from.Y - to.Y;
    const std::int64_t d2 = dx * dx + dy * dy;
    const std::int64_t fr = s.Players[static_cast<std::size_t>(col.Owner)].FuelRange;
    const auto bit = static_cast<std::uint8_t>(1u << col.Owner);
    if (d2 <= fr * fr * 8100 / 4) r.extended |= bit;
    if (d2 <= fr * fr * 900) r.normal |= bit;
  }
  return r;
}

namespace {

// The counts worked out group by group and star by star, whatever the
// galaxy holds.
void rangeInfoByGroups(Game& g) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  const auto t13 = aiArena::at(starInfo);
  // The colonies by star and owner: the colonies of one owner at one star
  // reach the same stars and give the same range bits, so each such group
  // counts at once (the byte counts wrap in any order).
  struct source {
    int star, owner, count;
  };
  std::vector<source> sources;
  std::array<std::array<std::int16_t, kMaxPlayers>, kMaxStars> group;
  for (auto& row : group) row.fill(-1);
  starList own;
  for (int c = nColonies(s) - 1; c >= 0; --c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    const int b = col.Owner;
    if (b < 0 || b >= kMaxPlayers || col.Planet < 0) continue;
    const int from = s.planet(col.Planet).Star;
    if (from >= 0 && from < kMaxStars) {
      std::int16_t& k = group[static_cast<std::size_t>(from)][static_cast<std::size_t>(b)];
      if (k < 0) {
        k = static_cast<std::int16_t>(sources.size());
        sources.push_back({from, b, 0});
      }
      ++sources[static_cast<std::size_t>(k)].count;
      continue;
    }
    starsInReach(g, from, s.Players[static_cast<std::size_t>(b)].FuelRange, own);
    for (const int i : own) {
      const auto at = t13 + i * 49 + 1 + 6 * b + 4;
      ai.setU8(at, ai.u8(at) + 1u);
    }
    sources.push_back({from, b, 0});
  }
  // Each group's place and its owner's two ranges squared, the groups of
  // one owner together (firstOf[b] .. firstOf[b + 1]).
  struct reach {
    std::int64_t x, y, normal, extended;
  };
  std::array<int, kMaxPlayers + 1> firstOf{};
  for (const source& src : sources) ++firstOf[static_cast<std::size_t>(src.owner) + 1];
  for (std::size_t b = 0; b < kMaxPlayers; ++b) firstOf[b + 1] += firstOf[b];
  std::array<int, kMaxPlayers> placed = {};
  std::vector<reach> reaches(sources.size());
  for (const source& src : sources) {
    const int b = src.owner;
    if (src.count > 0) {
      starsInReach(g, src.star, s.Players[static_cast<std::size_t>(b)].FuelRange, own);
      for (const int i : own) {
        const auto at = t13 + i * 49 + 1 + 6 * b + 4;
        ai.setU8(at, ai.u8(at) + static_cast<std::uint32_t>(src.count));
      }
    }
    const Star& from = s.star(src.star);
    const std::int64_t fr = s.Players[static_cast<std::size_t>(b)].FuelRange;
    const auto o = static_cast<std::size_t>(b);
    reaches[static_cast<std::size_t>(firstOf[o] + placed[o]++)] = {from.X, from.Y, fr * fr * 900,
                                                                   fr * fr * 8100 / 4};
  }
  for (int i = nStars(s) - 1; i >= 0; --i) {
    const Star& st = s.Stars[static_cast<std::size_t>(i)];
    if ((st.ColonyOwners & ((1u << nPlayers(s)) - 1)) == 0) continue;
    // The normal range lies inside the extended one: an owner's groups
    // after the first in normal range add no bit.
    playersInRange in;
    for (std::size_t b = 0; b < kMaxPlayers; ++b) {
      const auto bit = static_cast<std::uint8_t>(1u << b);
      for (int k = firstOf[b]; k < firstOf[b + 1]; ++k) {
        const reach& r = reaches[static_cast<std::size_t>(k)];
        const std::int64_t dx = r.x - st.X;
        const std::int64_t dy = r.y - st.Y;
        const std::int64_t d2 = dx * dx + dy * dy;
        if (d2 <= r.normal) {
          in.normal |= bit;
          in.extended |= bit;
          break;
        }
        if (d2 <= r.extended) in.extended |= bit;
      }
    }
    for (int j = nPlayers(s) - 1; j >= 0; --j) {
      if ((st.ColonyOwners >> j & 1) == 0) continue;
      for (int k = nPlayers(s) - 1; k >= 0; --k) {
        if (k == j || s.Players[static_cast<std::size_t>(k)].Eliminated) continue;
        int slot = -1;
        if (in.normal >> k & 1) {
          const int t =
              s.Players[static_cast<std::size_t>(j)].TreatyStatus[static_cast<std::size_t>(k)];
          slot = t >= 1 && t <= 3 ? 0 : t == 0 ? 1 : t >= 4 && t <= 6 ? 2 : -1;
        } else if (in.extended >> k & 1) {
          slot = 3;
        }
        if (slot < 0) continue;
        const auto at = t13 + i * 49 + 1 + 6 * j + slot;
        ai.setU8(at, ai.u8(at) + 1u);
      }
    }
  }
}

// A set of stars 0..71, a bit each.
using reachBits = std::array<std::uint64_t, 2>;
bool holdsStar(const reachBits& b, int i) {
  return (b[static_cast<std::size_t>(i >> 6)] >> (i & 63) & 1) != 0;
}

// What a colony group at a star reaches, for its owner's fuel range: the
// stars within the range in parsecs of the star or of its wormhole's other
// end (starsInReach), and those within its normal and extended range by
// the distance squared (findPlayersInRange).
struct groupReach {
  std::int16_t range = 0;
  std::int8_t wormhole = -1;
  reachBits parsecs{}, normal{}, extended{};
};

// The reaches worked out before, by star, while every star stays where it
// was and the parsecs between them are the same; kept per thread, across
// analyses.
struct reachMemo {
  int stars = -1;
  std::array<std::array<std::int16_t, 2>, kMaxStars> at{};
  std::vector<std::int32_t> parsecs;
  std::array<std::vector<groupReach>, kMaxStars> byStar;
};

reachMemo& keptReaches(const State& s, int stars, const std::vector<std::int32_t>& parsecs) {
  thread_local const auto memo = std::make_unique<reachMemo>();
  reachMemo& m = *memo;
  const bool same = starsStayed(s, stars, m.at) && m.stars == stars && m.parsecs == parsecs;
  if (!same) {
    m.stars = stars;
    m.parsecs = parsecs;
    for (auto& list : m.byStar) list.clear();
  }
  return m;
}

// The reach of a group at `star` (0..stars-1, its wormhole -1 or a star)
// for fuel range r, from the analysis's parsecs.
const groupReach& reachOf(reachMemo& m, const State& s, int star, int r) {
  const std::vector<std::int32_t>& parsecs = m.parsecs;
  const int stars = m.stars;
  const Star& from = s.Stars[static_cast<std::size_t>(star)];
  const int w = from.WormholeTo;
  auto& list = m.byStar[static_cast<std::size_t>(star)];
  for (const groupReach& k : list) {
    if (k.range == r && k.wormhole == w) return k;
  }
  groupReach k;
  k.range = static_cast<std::int16_t>(r);
  k.wormhole = static_cast<std::int8_t>(w);
  const std::int32_t* near = parsecs.data() + static_cast<std::ptrdiff_t>(star) * kMaxStars;
  const std::int32_t* far =
      w != -1 ? parsecs.data() + static_cast<std::ptrdiff_t>(w) * kMaxStars : nullptr;
  const std::int64_t fr = r;
  const std::int64_t normal = fr * fr * 900;
  const std::int64_t extended = fr * fr * 8100 / 4;
  for (int i = 0; i < stars; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << (i & 63);
    const auto word = static_cast<std::size_t>(i >> 6);
    if (near[i] <= r || (far != nullptr && far[i] <= r)) k.parsecs[word] |= bit;
    const Star& to = s.Stars[static_cast<std::size_t>(i)];
    const std::int64_t dx = from.X - to.X;
    const std::int64_t dy = from.Y - to.Y;
    const std::int64_t d2 = dx * dx + dy * dy;
    if (d2 <= normal) k.normal[word] |= bit;
    if (d2 <= extended) k.extended[word] |= bit;
  }
  list.push_back(k);
  return list.back();
}

}  // namespace

void computeStarPlayerRangeInfo(Game& g) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  const int stars = nStars(s);
  const int colonies = nColonies(s);
  // The colonies by star and owner, each group counted at once (the byte
  // counts wrap in any order). Where a colony's star or a group's wormhole
  // lies outside the galaxy, or the analysis holds no parsecs, the counts
  // are worked out group by group instead.
  std::array<std::array<std::uint8_t, kMaxPlayers>, kMaxStars> count{};
  std::array<std::uint8_t, kMaxStars> owners{};
  bool plain =
      ai.parsecs.size() != std::size_t{kMaxStars} * kMaxStars || ai.mem.size() != kArenaSize;
  for (int c = colonies - 1; c >= 0 && !plain; --c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    const int b = col.Owner;
    if (b < 0 || b >= kMaxPlayers || col.Planet < 0) continue;
    const int from = s.planet(col.Planet).Star;
    if (from < 0 || from >= stars) {
      plain = true;
      break;
    }
    const int w = s.Stars[static_cast<std::size_t>(from)].WormholeTo;
    if (w < -1 || w >= stars) plain = true;
    ++count[static_cast<std::size_t>(from)][static_cast<std::size_t>(b)];
    owners[static_cast<std::size_t>(from)] |= static_cast<std::uint8_t>(1u << b);
  }
  if (plain) return rangeInfoByGroups(g);
  reachMemo& memo = keptReaches(s, stars, ai.parsecs);
  // The block holds table 13 whole for stars 0..71 and players 0..7.
  std::uint8_t* const t13 = ai.mem.data() + aiArena::at(starInfo);
  // Each owner's stars in normal and extended range of any of its groups.
  std::array<reachBits, kMaxPlayers> normal{}, extended{};
  for (int from = 0; from < stars; ++from) {
    for (unsigned rest = owners[static_cast<std::size_t>(from)]; rest != 0; rest &= rest - 1) {
      const auto b = static_cast<std::size_t>(std::countr_zero(rest));
      const groupReach& r = reachOf(memo, s, from, s.Players[b].FuelRange);
      const std::uint8_t n = count[static_cast<std::size_t>(from)][b];
      for (std::size_t word = 0; word < 2; ++word) {
        for (std::uint64_t bits = r.parsecs[word]; bits != 0; bits &= bits - 1) {
          const std::size_t i = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
          t13[i * 49 + 1 + 6 * b + 4] += n;
        }
        normal[b][word] |= r.normal[word];
        extended[b][word] |= r.extended[word];
      }
    }
  }
  // The count that a colony owner j's entry at a star takes for empire k in
  // its normal range (by their treaty) and beyond it in its extended range
  // (slot 3); -1 none, as for k itself or an eliminated empire.
  const int np = nPlayers(s);
  std::array<std::array<std::int8_t, kMaxPlayers>, kMaxPlayers> nearSlot{}, farSlot{};
  for (int j = 0; j < np; ++j) {
    for (int k = 0; k < np; ++k) {
      auto& nearJK = nearSlot[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)];
      auto& farJK = farSlot[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)];
      if (k == j || s.Players[static_cast<std::size_t>(k)].Eliminated) {
        nearJK = farJK = -1;
        continue;
      }
      const int t =
          s.Players[static_cast<std::size_t>(j)].TreatyStatus[static_cast<std::size_t>(k)];
      nearJK = static_cast<std::int8_t>(t >= 1 && t <= 3   ? 0
                                        : t == 0           ? 1
                                        : t >= 4 && t <= 6 ? 2
                                                           : -1);
      farJK = 3;
    }
  }
  for (int i = stars - 1; i >= 0; --i) {
    const Star& st = s.Stars[static_cast<std::size_t>(i)];
    if ((st.ColonyOwners & ((1u << np) - 1)) == 0) continue;
    // The empires with a group in normal range, and in extended range.
    playersInRange in;
    for (int b = 0; b < np; ++b) {
      const auto bit = static_cast<std::uint8_t>(1u << b);
      if (holdsStar(normal[static_cast<std::size_t>(b)], i)) in.normal |= bit;
      if (holdsStar(extended[static_cast<std::size_t>(b)], i)) in.extended |= bit;
    }
    std::uint8_t* const row = t13 + static_cast<std::ptrdiff_t>(i) * 49 + 1;
    const unsigned inGame = (1u << np) - 1;
    const unsigned near = in.normal & inGame;
    const unsigned far = in.extended & ~in.normal & inGame;
    for (unsigned owners = st.ColonyOwners & inGame; owners != 0; owners &= owners - 1) {
      const int j = std::countr_zero(owners);
      const auto& nearJ = nearSlot[static_cast<std::size_t>(j)];
      const auto& farJ = farSlot[static_cast<std::size_t>(j)];
      for (unsigned rest = near; rest != 0; rest &= rest - 1) {
        const int slot = nearJ[static_cast<std::size_t>(std::countr_zero(rest))];
        if (slot >= 0) ++row[6 * j + slot];
      }
      for (unsigned rest = far; rest != 0; rest &= rest - 1) {
        const int slot = farJ[static_cast<std::size_t>(std::countr_zero(rest))];
        if (slot >= 0) ++row[6 * j + slot];
      }
    }
  }
}

namespace {

// The applications a colony's worth reads of an empire, a bit each.
constexpr std::array<int, 5> kWorthApps = {3, 29, 84, 108, 131};
// The buildings whose presence a colony's worth reads, a bit each.
constexpr std::array<int, 11> kWorthBuildings = {4, 7, 9, 12, 15, 19, 25, 30, 35, 36, 46};

// What every colony's worth reads of the empires and the program: each
// empire's picks and applications above, and the program's tables.
struct worthEmpires {
  const void* exe = nullptr;
  std::array<decltype(Player::Picks), kMaxPlayers> picks{};
  std::array<std::uint8_t, kMaxPlayers> apps{};
  bool operator==(const worthEmpires&) const = default;
};

// What a peopled colony's worth reads of the colony and its planet,
// whichever empire asks, with its dominant race (table 11), but for the
// count of its colonists (whether it has any shows in their races);
// colony -1 for none.
struct worthColony {
  std::int16_t colony = -1;
  std::int8_t owner = 0;
  std::uint8_t d = 0, climate = 0;
  std::uint8_t foodPer = 0, industryPer = 0, researchPer = 0;
  std::uint8_t size = 0, gravity = 0, planetClimate = 0, minerals = 0, planetFood = 0;
  std::uint8_t special = 0;
  std::uint16_t races = 0;      // the race slots of its colonists, a bit each
  std::uint16_t buildings = 0;  // those of kWorthBuildings present, a bit each
  bool operator==(const worthColony&) const = default;
};

// A colony's worth kept for an empire: its parts, and whether asking for
// the food yield filled the unit yields' cache (the planet farms).
struct keptWorth {
  bool known = false;
  bool food = false;
  worthParts parts;
};

// What an uncolonised planet's worth reads of it; type 255 for none.
struct worthPlanet {
  std::uint8_t type = 255, size = 0, climate = 0, minerals = 0, food = 0, special = 0, gravity = 0;
  bool operator==(const worthPlanet&) const = default;
};

// The worths by planet and empire, kept across analyses (and games) while
// what they read stays the same; kept per thread. A planet's worth as a
// colony and as a free planet are kept apart.
struct worthKeep {
  worthKeep() {
    for (auto& row : freeWorths) row.fill(-1);
  }
  worthEmpires empires;
  std::array<worthColony, kMaxPlanets> colonies;
  // What the worths read of each colony alone (the first worked out's).
  std::array<colonyFacts, kMaxPlanets> facts;
  std::array<std::array<keptWorth, kMaxPlayers>, kMaxPlanets> worths;
  std::array<worthPlanet, kMaxPlanets> planets;
  // -1 where not known.
  std::array<std::array<std::int32_t, kMaxPlayers>, kMaxPlanets> freeWorths;
};

worthKeep& keptWorths(const Game& g) {
  thread_local const auto keep = std::make_unique<worthKeep>();
  const State& s = *g.state;
  worthEmpires e;
  e.exe = g.exe.get();
  for (std::size_t p = 0; p < kMaxPlayers; ++p) {
    e.picks[p] = s.Players[p].Picks;
    for (std::size_t a = 0; a < kWorthApps.size(); ++a) {
      if (appKnown(s.Players[p], kWorthApps[a])) e.apps[p] |= static_cast<std::uint8_t>(1u << a);
    }
  }
  if (!(e == keep->empires)) {
    keep->empires = e;
    keep->colonies.fill({});
    for (auto& row : keep->worths) row.fill({});
    keep->planets.fill({});
    for (auto& row : keep->freeWorths) row.fill(-1);
  }
  return *keep;
}

// What the worth of colony c on planet j reads of them, where it can be
// kept: a peopled colony of an empire whose planet and climate lie within
// the program's tables.
bool worthColonyOf(Game& g, int j, int c, worthColony& k) {
  const State& s = *g.state;
  if (c < 0 || c >= kMaxColonies) return false;
  const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
  const Planet& pl = s.Planets[static_cast<std::size_t>(j)];
  if (col.Planet != j || col.IsOutpost != 0 || col.Owner < 0 || col.Owner >= kMaxPlayers ||
      pl.Size >= 5 || pl.Climate >= 10 || pl.Minerals >= 5 || col.Climate >= 10)
    return false;
  k.colony = static_cast<std::int16_t>(c);
  k.owner = col.Owner;
  k.d = static_cast<std::uint8_t>(
      std::min<int>(arena(g).u8(aiArena::at(colonyInfo) + c * 7), kMaxPlayers - 1));
  k.climate = col.Climate;
  k.foodPer = col.FoodPerFarmer;
  k.industryPer = col.IndustryPer;
  k.researchPer = col.ResearchPer;
  k.size = pl.Size;
  k.gravity = pl.Gravity;
  k.planetClimate = pl.Climate;
  k.minerals = pl.Minerals;
  k.planetFood = pl.FoodPerFarmer;
  k.special = pl.Special;
  unsigned races = 0;
  const int n = std::min<int>(col.PopCount, static_cast<int>(col.Colonists.size()));
  if (n > 0) {
    // Most colonies hold one race: the bits in which any colonist differs
    // from the first tell them at once.
    const std::uint32_t first = col.Colonists[0].Word;
    std::uint32_t differ = 0;
    for (int i = 1; i < n; ++i) differ |= col.Colonists[static_cast<std::size_t>(i)].Word ^ first;
    races = 1u << save::Colonist{first}.RaceSlot();
    if (save::Colonist{differ}.RaceSlot() != 0) {
      for (int i = 1; i < n; ++i)
        races |= 1u << col.Colonists[static_cast<std::size_t>(i)].RaceSlot();
    }
  }
  k.races = static_cast<std::uint16_t>(races);
  unsigned buildings = 0;
  for (std::size_t i = 0; i < kWorthBuildings.size(); ++i) {
    if (col.Buildings[static_cast<std::size_t>(kWorthBuildings[i])] != 0) buildings |= 1u << i;
  }
  k.buildings = static_cast<std::uint16_t>(buildings);
  return true;
}

// Colony c's worth to empire b, from the kept worths where they hold it.
// Asking for a unit yield leaves it alone in the yields' cache, which a
// kept worth fills as asking would; where the cache already holds c's
// yields for b (they may be from before), the worth is worked out.
std::uint16_t keptColonyWorth(Game& g, int j, int c, int b, worthMemo& memo, worthKeep& keep) {
  std::int8_t& usable = memo.keepable[static_cast<std::size_t>(j)];
  if (usable == 0) {
    worthColony k;
    usable = worthColonyOf(g, j, c, k) ? 1 : -1;
    if (usable > 0 && !(k == keep.colonies[static_cast<std::size_t>(j)])) {
      keep.colonies[static_cast<std::size_t>(j)] = k;
      keep.worths[static_cast<std::size_t>(j)].fill({});
    }
  }
  if (usable < 0) return colonyWorth(g, c, b, &memo);
  std::array<colonyProdCache, 3>& caches = memo.caches->kinds;
  const auto held = [&](std::size_t kind) {
    return caches[kind].colony == c && caches[kind].player == static_cast<std::uint8_t>(b);
  };
  keptWorth& w = keep.worths[static_cast<std::size_t>(j)][static_cast<std::size_t>(b)];
  const bool before = (w.food || !w.known) && held(0);
  if (before || held(1) || held(2)) return colonyWorth(g, c, b, &memo);
  if (!w.known) {
    worthParts parts;
    const std::uint16_t v = colonyWorth(g, c, b, &memo, &parts);
    w = {true, held(0), parts};
    keep.facts[static_cast<std::size_t>(j)] = memo.colonies[static_cast<std::size_t>(c)];
    return v;
  }
  const auto d = static_cast<std::size_t>(keep.colonies[static_cast<std::size_t>(j)].d);
  const auto ask = [&](std::size_t kind, std::int16_t v) {
    colonyProdCache& k = caches[kind];
    k.turnTo(c, b);
    k.vals[d] = static_cast<std::uint8_t>(v);
  };
  if (w.food) ask(0, w.parts.h);
  ask(1, w.parts.l);
  ask(2, w.parts.r);
  // A colony whose population changed grows from the same yields.
  const Colony& col = g.state->Colonies[static_cast<std::size_t>(c)];
  if (col.PopCount != w.parts.pop) {
    w.parts.pop = col.PopCount;
    w.parts.u = worthOfYields(
        keep.facts[static_cast<std::size_t>(j)], g.state->Players[static_cast<std::size_t>(b)],
        col.Owner == b && col.Buildings[25] != 0, w.parts.o, w.parts.t, col.PopCount);
  }
  return worthWithNearness(g, w.parts.u, c, b, &memo);
}

// Uncolonised planet j's worth to empire b, from the kept worths where
// they hold it.
std::uint16_t keptFreeWorth(Game& g, int j, int b, worthMemo& memo, worthKeep& keep) {
  std::int8_t& usable = memo.keepable[static_cast<std::size_t>(j)];
  if (usable == 0) {
    const Planet& pl = g.state->Planets[static_cast<std::size_t>(j)];
    usable = pl.Size < 5 && pl.Climate < 10 && pl.Minerals < 5 ? 1 : -1;
    const worthPlanet k{pl.Type,          pl.Size,    pl.Climate, pl.Minerals,
                        pl.FoodPerFarmer, pl.Special, pl.Gravity};
    if (usable > 0 && !(k == keep.planets[static_cast<std::size_t>(j)])) {
      keep.planets[static_cast<std::size_t>(j)] = k;
      keep.freeWorths[static_cast<std::size_t>(j)].fill(-1);
    }
  }
  if (usable < 0) return uncolonizedWorth(g, j, b, &memo);
  std::int32_t& v = keep.freeWorths[static_cast<std::size_t>(j)][static_cast<std::size_t>(b)];
  if (v < 0) v = uncolonizedWorth(g, j, b, &memo);
  return static_cast<std::uint16_t>(v);
}

}  // namespace

void computeBasePlanetValues(Game& g) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  auto memo = std::make_unique<worthMemo>(g);
  worthKeep& keep = keptWorths(g);
  const int players = nPlayers(s);
  const int planets = nPlanets(s);
  // The planets each player values, a bit each: those at stars in its
  // extended range that are settled or of the one type settled.
  constexpr std::size_t kWords = (kMaxPlanets + 63) / 64;
  std::array<std::array<std::uint64_t, kWords>, kMaxPlayers> valued{};
  const unsigned inGame = (1u << players) - 1;
  for (int j = 0; j < planets; ++j) {
    const Planet& pl = s.Planets[static_cast<std::size_t>(j)];
    if (pl.Colony == -1 && pl.Type != 3) continue;
    const unsigned reach = ai.u8(aiArena::at(extendedRangeMask) + pl.Star) & inGame;
    for (unsigned rest = reach; rest != 0; rest &= rest - 1) {
      valued[static_cast<std::size_t>(std::countr_zero(rest))][static_cast<std::size_t>(j >> 6)] |=
          std::uint64_t{1} << (j & 63);
    }
  }
  // Every worth is written, 0 where none is worked out; the worths are
  // worked out player by player and planet by planet from the last.
  for (int i = players; i < kMaxPlayers; ++i)
    ai.basePlanetValues[static_cast<std::size_t>(i)].fill(0);
  for (int i = players - 1; i >= 0; --i) {
    auto& row = ai.basePlanetValues[static_cast<std::size_t>(i)];
    row.fill(0);
    for (int w = static_cast<int>(kWords) - 1; w >= 0; --w) {
      for (std::uint64_t bits = valued[static_cast<std::size_t>(i)][static_cast<std::size_t>(w)];
           bits != 0;) {
        const int top = 63 - std::countl_zero(bits);
        bits &= ~(std::uint64_t{1} << top);
        const int j = w * 64 + top;
        const Planet& pl = s.Planets[static_cast<std::size_t>(j)];
        row[static_cast<std::size_t>(j)] = pl.Colony == -1
                                               ? keptFreeWorth(g, j, i, *memo, keep)
                                               : keptColonyWorth(g, j, pl.Colony, i, *memo, keep);
      }
    }
  }
}

namespace {

// Planet j's worth to empire i beside its star's other planets: more with
// free or own worthy neighbours, less where other empires hold some.
[[gnu::always_inline]] inline std::uint16_t contextualValue(
    const State& s, const std::array<std::uint16_t, 360>& base, int i, int j) {
  const std::int64_t a = base[static_cast<std::size_t>(j)];
  const Planet& pl = s.Planets[static_cast<std::size_t>(j)];
  std::int64_t S = 0;
  std::int64_t T = 0;
  int M = 0;
  int L = 0;
  for (const std::int16_t q : s.star(pl.Star).Planets) {
    if (q < 0 || q >= kMaxPlanets || q == j) continue;
    const Planet& other = s.Planets[static_cast<std::size_t>(q)];
    if (other.Colony == -1) {
      S += base[static_cast<std::size_t>(q)];
    } else if (s.colony(other.Colony).Owner == i) {
      ++M, T += base[static_cast<std::size_t>(q)];
    } else {
      ++L;
    }
  }
  std::int64_t v;
  if (pl.Colony != -1) {
    v = a + S / 8 + T / 4;
  } else {
    v = M > 0 ? a * (pl.Size + 1) / 10 : a + S / 8;
    if (L > 0) v /= L + 2;
  }
  return static_cast<std::uint16_t>(v);
}

}  // namespace

std::uint16_t contextualPlanetValue(const State& s, const std::array<std::uint16_t, 360>& base,
                                    int i, int j) {
  return contextualValue(s, base, i, j);
}

void computeContextualPlanetValues(Game& g) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  const int players = nPlayers(s);
  const int planets = nPlanets(s);
  // Every value is written, 0 where the base worth is 0.
  for (int i = players; i < kMaxPlayers; ++i)
    ai.contextualPlanetValues[static_cast<std::size_t>(i)].fill(0);
  for (int i = players - 1; i >= 0; --i) {
    const auto& base = ai.basePlanetValues[static_cast<std::size_t>(i)];
    auto& values = ai.contextualPlanetValues[static_cast<std::size_t>(i)];
    values.fill(0);
    // The planets from the last; at the top of each block of eight (j..j-7
    // with j % 8 == 7) the block is passed over where all are worth 0.
    for (int j = planets - 1; j >= 0; --j) {
      if ((j & 7) == 7) {
        std::uint64_t eight[2];
        std::memcpy(eight, base.data() + (j - 7), sizeof eight);
        if ((eight[0] | eight[1]) == 0) {
          j -= 7;
          continue;
        }
      }
      if (base[static_cast<std::size_t>(j)] == 0) continue;
      values[static_cast<std::size_t>(j)] = contextualValue(s, base, i, j);
    }
  }
}

}  // namespace starmantle::game
