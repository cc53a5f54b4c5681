// The galaxy condensed for the computer players: a summary per colony, per
// star and per empire, and the defensive weight of each star (threat times
// worth).
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <span>

#include "game/ai/analysis.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/galaxy/poplimits.h"

namespace starmantle::game {
namespace {

bool arrivesWithin9(const aiArena& ai, int star, int owner) {
  return ai.u8(aiArena::at(arrivingFlags) + star * 80 + owner * 10 + 9) != 0;
}

// Per star of the table, the players (bit per player) some ship of whom
// arrives there within 9 turns.
std::array<std::uint8_t, kMaxStars> arrivingWithin9(const State& s, const aiArena& ai) {
  std::array<std::uint8_t, kMaxStars> arriving{};
  for (int i = 0; i < nStars(s); ++i) {
    for (int k = 0; k < nPlayers(s); ++k) {
      if (arrivesWithin9(ai, i, k))
        arriving[static_cast<std::size_t>(i)] |= static_cast<std::uint8_t>(1u << k);
    }
  }
  return arriving;
}

// The colonists counted by race slot (of the empires) and in all, as the
// dominant player is picked from them.
struct raceCount {
  std::array<int, kMaxPlayers> count{};
  int n = 0;
};

int dominantOf(const State& s, const Colony& col, const raceCount& races) {
  const auto& count = races.count;
  const int n = races.n;
  int best = nPlayers(s) - 1;
  if (best < 0) return col.Owner;
  for (int j = best - 1; j >= 0; --j) {
    if (count[static_cast<std::size_t>(j)] > count[static_cast<std::size_t>(best)]) best = j;
  }
  const int cb = count[static_cast<std::size_t>(best)];
  if (n < 2 * cb) return best;
  const int o = col.Owner;
  const int co = o >= 0 && o < kMaxPlayers ? count[static_cast<std::size_t>(o)] : 0;
  if (n < 3 * co || cb == 0 || co == cb) return o;
  return best;
}

// A colony's conquered count and dominant player as the last analysis
// worked them out, with all they rest on: its colonists, its owner and the
// number of players.
struct colonyPeople {
  int pop = -1;
  int owner = 0;
  int players = 0;
  int conquered = 0;
  int dominant = 0;
  std::array<save::Colonist, 42> colonists;
};

std::array<colonyPeople, kMaxColonies>& keptColonyPeople() {
  // On the heap: a thread-local object takes its room from the stack of
  // every thread.
  thread_local const auto kept = std::make_unique<std::array<colonyPeople, kMaxColonies>>();
  return *kept;
}

}  // namespace

int colonyDominantPlayer(const State& s, int colony) {
  const Colony& col = s.colony(colony);
  raceCount races;
  for (int i = 0; i < std::min<int>(col.PopCount, 42); ++i) {
    const int slot = col.Colonists[static_cast<std::size_t>(i)].RaceSlot();
    if (slot < kMaxPlayers) ++races.count[static_cast<std::size_t>(slot)], ++races.n;
  }
  return dominantOf(s, col, races);
}

void aiColonyInfo(Game& g) {
  const State& s = *g.state;
  aiArena& ai = arena(g);
  ai.clear(colonyInfo);
  const auto t11 = aiArena::at(colonyInfo);
  // The population tables read once for all the colonies.
  const colonyPopLimits limits(g);
  auto& people = keptColonyPeople();
  for (int c = nColonies(s) - 1; c >= 0; --c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner == -1) continue;
    const auto at = t11 + c * 7;
    const int pop = std::min<int>(col.PopCount, 42);
    // Most colonies' people stay as they were from one analysis to the next.
    colonyPeople scratch;
    colonyPeople& kept = c < kMaxColonies ? people[static_cast<std::size_t>(c)] : scratch;
    if (kept.pop != pop || kept.owner != col.Owner || kept.players != nPlayers(s) ||
        std::memcmp(kept.colonists.data(), col.Colonists.data(),
                    static_cast<std::size_t>(std::max(pop, 0)) * sizeof(save::Colonist)) != 0) {
      int conquered = 0;
      for (int i = 0; i < pop; ++i)
        conquered += col.Colonists[static_cast<std::size_t>(i)].Conquered() ? 1 : 0;
      // The colonists by race slot, all sixteen counted without a branch;
      // the empires' eight are the ones that count.
      std::array<int, 16> bySlot{};
      for (int i = 0; i < pop; ++i)
        ++bySlot[static_cast<std::size_t>(col.Colonists[static_cast<std::size_t>(i)].RaceSlot())];
      raceCount races;
      for (std::size_t k = 0; k < kMaxPlayers; ++k)
        races.count[k] = bySlot[k], races.n += bySlot[k];
      kept.pop = pop, kept.owner = col.Owner, kept.players = nPlayers(s);
      std::copy_n(col.Colonists.begin(), std::max(pop, 0), kept.colonists.begin());
      kept.conquered = conquered;
      kept.dominant = dominantOf(s, col, races);
    }
    ai.setU8(at + 6, static_cast<std::uint32_t>(kept.conquered));
    const int d = kept.dominant;
    ai.setU8(at, static_cast<std::uint32_t>(d));
    ai.setU8(at + 1, static_cast<std::uint32_t>(limits.of(col, d)));
    const Player& dp = s.player(d);
    ai.setU8(at + 2, dp.Picks[18] != 0 && s.player(col.Owner).Picks[18] != 0 ? 0 : 1);
    ai.setU8(at + 4, dp.Picks[23] == 0 ? 1 : 0);
  }
  const auto arriving = arrivingWithin9(s, ai);
  for (int c = nColonies(s) - 1; c >= 0; --c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner == -1) continue;
    const int star = s.planet(col.Planet).Star;
    if (star >= 0 && star < nStars(s)) {
      const unsigned owner = col.Owner >= 0 && col.Owner < kMaxPlayers ? 1u << col.Owner : 0u;
      if ((arriving[static_cast<std::size_t>(star)] & ~owner) != 0) ai.setU8(t11 + c * 7 + 5, 1);
      continue;
    }
    for (int i = nPlayers(s) - 1; i >= 0; --i) {
      if (i != col.Owner && arrivesWithin9(ai, star, i)) {
        ai.setU8(t11 + c * 7 + 5, 1);
        break;
      }
    }
  }
}

void aiStarInfo(Game& g) {
  const State& s = *g.state;
  aiArena& ai = arena(g);
  ai.clear(starInfo);
  const auto t13 = aiArena::at(starInfo);
  const auto arriving = arrivingWithin9(s, ai);
  unsigned computers = 0;
  for (int j = 0; j < nPlayers(s); ++j) {
    const Player& pj = s.Players[static_cast<std::size_t>(j)];
    if (!isHuman(pj) && !pj.Eliminated) computers |= 1u << j;
  }
  for (int i = nStars(s) - 1; i >= 0; --i) {
    const Star& st = s.Stars[static_cast<std::size_t>(i)];
    ai.setU8(t13 + i * 49, static_cast<std::uint32_t>(std::ranges::count_if(
                               st.Planets, [](std::int16_t p) { return p != -1; })));
    // The computer players in extended range of the star that some other
    // player's ship arrives at within 9 turns.
    const unsigned others = arriving[static_cast<std::size_t>(i)];
    if (others == 0) continue;
    const unsigned near = computers & ai.u8(aiArena::at(extendedRangeMask) + i);
    for (unsigned rest = near; rest != 0; rest &= rest - 1) {
      const int j = std::countr_zero(rest);
      if ((others & ~(1u << j)) != 0) ai.setU8(t13 + i * 49 + 1 + 6 * j + 5, 1);
    }
  }
}

void aiPlayerInfo(Game& g) {
  const State& s = *g.state;
  aiArena& ai = arena(g);
  const auto rec = [](int p) { return aiArena::at(playerInfo) + p * 58; };
  const auto inc = [&](std::int64_t at) { ai.setU16(at, ai.u16(at) + 1u); };
  const int np = nPlayers(s);
  // Per player i, the players whose extended range meets i's at a star
  // with planets (bit per player).
  std::array<unsigned, kMaxPlayers> meets{};
  for (int j = nStars(s) - 1; j >= 0; --j) {
    if (ai.u8(aiArena::at(starInfo) + j * 49) == 0) continue;
    const unsigned reach = ai.u8(aiArena::at(extendedRangeMask) + j);
    for (unsigned rest = reach; rest != 0; rest &= rest - 1)
      meets[static_cast<std::size_t>(std::countr_zero(rest))] |= reach;
  }
  // Per player, the stars with its colonies and those of them blockaded
  // against it (the counts wrap at 16 bits either way).
  std::array<unsigned, kMaxPlayers> colonyStars{}, blockaded{};
  for (int j = nStars(s) - 1; j >= 0; --j) {
    const Star& st = s.Stars[static_cast<std::size_t>(j)];
    for (unsigned rest = st.ColonyOwners; rest != 0; rest &= rest - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(rest));
      ++colonyStars[i];
      blockaded[i] += st.Blockaded >> i & 1;
    }
  }
  const auto add = [&](std::int64_t at, unsigned n) {
    if (n != 0) ai.setU16(at, ai.u16(at) + n);
  };
  for (int i = np - 1; i >= 0; --i) {
    add(rec(i) + 6, colonyStars[static_cast<std::size_t>(i)]);
    add(rec(i) + 8, blockaded[static_cast<std::size_t>(i)]);
    for (int k = np - 1; k >= 0; --k) {
      if (k == i) continue;
      bool neighbour = false;
      if (s.Players[static_cast<std::size_t>(i)].Contact[static_cast<std::size_t>(k)] != 0) {
        inc(rec(i) + 10);
        neighbour = true;
      } else {
        neighbour = (meets[static_cast<std::size_t>(i)] >> k & 1) != 0;
      }
      if (neighbour) {
        inc(rec(i) + 12);
        ai.setU8(rec(i) + 14 + k, 1);
      }
    }
  }
  for (int c = nColonies(s) - 1; c >= 0; --c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    const int o = col.Owner;
    if (o < 0 || o >= kMaxPlayers) continue;
    inc(rec(o));
    if (s.star(s.planet(col.Planet).Star).Blockaded >> o & 1) inc(rec(o) + 4);
  }
  std::int16_t most = 0;
  for (int p = 0; p < np; ++p) most = std::max(most, static_cast<std::int16_t>(ai.u16(rec(p))));
  for (int p = 0; p < np; ++p)
    ai.setU16(rec(p) + 2, static_cast<std::uint32_t>(most - ai.u16(rec(p))));
}

void aiStageWeights(Game& g, const possibleAtOnce* atOnce) {
  const State& s = *g.state;
  aiArena& ai = arena(g);
  const auto t3 = aiArena::at(colonyPlanetValues);
  ai.clear(colonyPlanetValues);
  // Each player's colony worths by star, summed as they are written (a
  // planet's worth is its owner's alone); a planet of a star beyond the
  // table (a damaged save) is asked about planet by planet below, since its
  // travel entry may lie on another pair's.
  std::array<std::array<std::uint32_t, kMaxStars>, kMaxPlayers> worthAt{};
  for (int p = nPlanets(s) - 1; p >= 0; --p) {
    const Planet& pl = s.Planets[static_cast<std::size_t>(p)];
    if (pl.Colony == -1) continue;
    const int o = s.colony(pl.Colony).Owner;
    if (o < 0 || o >= kMaxPlayers) continue;
    const std::uint16_t worth =
        ai.basePlanetValues[static_cast<std::size_t>(o)][static_cast<std::size_t>(p)];
    ai.setU16(t3 + p * 16 + o * 2, worth);
    if (pl.Star < kMaxStars)
      worthAt[static_cast<std::size_t>(o)][static_cast<std::size_t>(pl.Star)] += worth;
  }
  ai.clear(stageWeights);
  ai.clear(stageValues);
  const int np = nPlayers(s);
  std::array<std::array<bool, kMaxPlayers>, kMaxPlayers> threat{};
  for (int i = np - 1; i >= 0; --i) {
    bool atWar = false;
    for (int j = np - 1; j >= 0; --j) {
      threat[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
          isHuman(s.Players[static_cast<std::size_t>(j)]);
      const int t =
          s.Players[static_cast<std::size_t>(i)].TreatyStatus[static_cast<std::size_t>(j)];
      atWar = atWar || (t >= 4 && t <= 6);
    }
    if (!atWar) threat[static_cast<std::size_t>(i)].fill(true);
    threat[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = false;
  }
  // Each player's count of stars with its colonies, read once.
  std::array<std::int16_t, kMaxPlayers> starCounts{};
  for (int p = 0; p < np; ++p)
    starCounts[static_cast<std::size_t>(p)] =
        static_cast<std::int16_t>(ai.u16(aiArena::at(playerInfo) + p * 58 + 6));
  const auto starCount = [&](int p) { return starCounts[static_cast<std::size_t>(p)]; };
  // The planets by star.
  std::array<int, kMaxStars> planetsAt{};
  bool farPlanets = false;
  for (int x = nPlanets(s) - 1; x >= 0; --x) {
    const int k = s.Planets[static_cast<std::size_t>(x)].Star;
    if (k >= kMaxStars) {
      farPlanets = true;
      continue;
    }
    ++planetsAt[static_cast<std::size_t>(k)];
  }
  // The stars asked about, but for the kept planet's when it is the only one.
  std::array<std::uint8_t, kMaxStars> withPlanets;
  for (std::size_t k = 0; k < kMaxStars; ++k) withPlanets[k] = planetsAt[k] > 0 ? 1 : 0;
  // Each threat's possible strengths against each player by star, the
  // stars without any left out: read once for every star asked about.
  struct strengthAt {
    int star;
    std::uint32_t d;
  };
  std::array<std::array<std::array<strengthAt, kMaxStars>, kMaxPlayers>, kMaxPlayers> strengths;
  std::array<std::array<int, kMaxPlayers>, kMaxPlayers> nStrengths;
  for (auto& row : nStrengths) row.fill(-1);
  const auto strengthsOf = [&](int m, int l) {
    auto& list = strengths[static_cast<std::size_t>(m)][static_cast<std::size_t>(l)];
    int& n = nStrengths[static_cast<std::size_t>(m)][static_cast<std::size_t>(l)];
    if (n < 0) {
      n = 0;
      const std::int64_t first = aiArena::at(possibleStrengths) + m * 320 + l * 40;
      // Stars 0..71 lie inside table 10, which the analysis's block holds
      // whole: their sums are read straight.
      const bool whole = ai.mem.size() == kArenaSize;
      const auto read = [&](int i) {
        const std::int64_t at = first + i * 2560;
        std::uint32_t D;
        if (whole && i < kMaxStars) {
          const std::uint8_t* b = ai.mem.data() + at;
          D = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
              static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        } else {
          D = ai.u32(at);
        }
        if (D != 0) list[static_cast<std::size_t>(n++)] = {i, D};
      };
      if (atOnce != nullptr && atOnce->known) {
        // Only the entries that may be other than 0, highest star first.
        const auto& may = atOnce->stars[static_cast<std::size_t>(m)][static_cast<std::size_t>(l)];
        for (int w = 1; w >= 0; --w) {
          std::uint64_t rest = may[static_cast<std::size_t>(w)];
          // The word's stars within the galaxy.
          const int below = std::clamp(nStars(s) - 64 * w, 0, 64);
          if (below < 64) rest &= (std::uint64_t{1} << below) - 1;
          while (rest != 0) {
            const int b = 63 - std::countl_zero(rest);
            read(64 * w + b);
            rest &= ~(std::uint64_t{1} << b);
          }
        }
      } else {
        for (int i = nStars(s) - 1; i >= 0; --i) read(i);
      }
    }
    return std::span<const strengthAt>(list.data(), static_cast<std::size_t>(n));
  };
  for (int st = nStars(s) - 1; st >= 0; --st) {
    const Star& star = s.Stars[static_cast<std::size_t>(st)];
    if (star.ColonyOwners == 0) continue;
    std::array<int, kMaxPlayers> kept;
    kept.fill(-1);
    std::array<std::int16_t, kMaxPlayers> keptValue{};
    for (int k = 4; k >= 0; --k) {
      const int q = star.Planets[static_cast<std::size_t>(k)];
      if (q < 0 || q >= kMaxPlanets || s.Planets[static_cast<std::size_t>(q)].Colony == -1)
        continue;
      const int o = s.colony(s.Planets[static_cast<std::size_t>(q)].Colony).Owner;
      if (o < 0 || o >= kMaxPlayers) continue;
      const int v = ai.u16(t3 + q * 16 + o * 2);
      if (keptValue[static_cast<std::size_t>(o)] < v) {
        kept[static_cast<std::size_t>(o)] = q;
        keptValue[static_cast<std::size_t>(o)] = static_cast<std::int16_t>(v);
      }
    }
    for (int l = np - 1; l >= 0; --l) {
      const int v = kept[static_cast<std::size_t>(l)];
      if (v < 0) continue;
      std::uint32_t S = 0;
      for (int m = np - 1; m >= 0; --m) {
        if (!threat[static_cast<std::size_t>(l)][static_cast<std::size_t>(m)]) continue;
        const int h = 5 * starCount(m) >= starCount(l) ? 8 : starCount(m) == 1 ? 1 : 4;
        for (const strengthAt& at : strengthsOf(m, l)) {
          const int E =
              playerNTurnsFromStarToStarWithIntermediate(g, ai, m, at.star, st, nullptr, true);
          if (E < h) S += at.d / static_cast<std::uint32_t>(E + 1);
        }
      }
      std::uint32_t W = 0;
      if (farPlanets) {
        // Asked once per star: a second answer comes from table 7 unchanged.
        std::array<int, kMaxStars> turnsTo;
        turnsTo.fill(-1);
        for (int x = nPlanets(s) - 1; x >= 0; --x) {
          if (x == v) continue;
          const int k = s.Planets[static_cast<std::size_t>(x)].Star;
          int n;
          if (k >= kMaxStars) {
            n = playerNTurnsFromStarToStarWithIntermediate(g, l, st, k, nullptr, false);
          } else {
            int& known = turnsTo[static_cast<std::size_t>(k)];
            if (known < 0)
              known = playerNTurnsFromStarToStarWithIntermediate(g, l, st, k, nullptr, false);
            n = known;
          }
          if (n <= 2) W += ai.u16(t3 + x * 16 + l * 2);
        }
      } else {
        // Star by star: each star with a planet other than the kept one is
        // asked once, and its planets' worths count together.
        const int vStar = v < nPlanets(s) ? s.Planets[static_cast<std::size_t>(v)].Star : -1;
        const std::uint32_t vWorth = ai.u16(t3 + v * 16 + l * 2);
        std::array<std::uint8_t, kMaxStars> asked = withPlanets;
        if (vStar >= 0 && vStar < kMaxStars && planetsAt[static_cast<std::size_t>(vStar)] == 1)
          asked[static_cast<std::size_t>(vStar)] = 0;
        // A star not asked about stays at 255 turns.
        std::array<std::uint8_t, kMaxStars> turns;
        turns.fill(255);
        playerNTurnsRowWithIntermediate(g, ai, l, st, false, kMaxStars, asked.data(), turns.data());
        // The worths of the stars within 2 turns, eight stars at a time.
        using words8 = std::uint32_t __attribute__((vector_size(32)));
        using bytes8 = std::uint8_t __attribute__((vector_size(8)));
        static_assert(kMaxStars % 8 == 0);
        const auto& worths = worthAt[static_cast<std::size_t>(l)];
        words8 sums{};
        for (std::size_t k = 0; k < kMaxStars; k += 8) {
          bytes8 t;
          words8 w;
          std::memcpy(&t, turns.data() + k, sizeof t);
          std::memcpy(&w, worths.data() + k, sizeof w);
          sums += w & reinterpret_cast<words8>(__builtin_convertvector(t, words8) <= 2);
        }
        for (int k = 0; k < 8; ++k) W += sums[k];
        // Less the kept planet's, when its star counts (sums wrap at 32
        // bits, so it is taken off the whole as well as off its star's).
        if (vStar >= 0 && vStar < kMaxStars && turns[static_cast<std::size_t>(vStar)] <= 2)
          W -= vWorth;
      }
      const auto A = static_cast<std::uint32_t>(static_cast<std::int32_t>(W / 16) +
                                                keptValue[static_cast<std::size_t>(l)]);
      ai.setU32(aiArena::at(stageValues) + st * 32 + l * 4, A);
      ai.setU32(aiArena::at(stageWeights) + st * 32 + l * 4, ((S + 7) / 8) * ((A + 7) / 8));
    }
  }
}

}  // namespace starmantle::game
