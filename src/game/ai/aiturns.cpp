// How many turns a player's ships need from star to star, directly or with
// a stop-over to refuel; the stop-over answers are kept in the arena for
// the rest of the turn.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <optional>
#include <span>

#include "game/ai/analysis.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/moveorders.h"

namespace starmantle::game {
namespace {

const save::Star& starOr0(const State& s, int i) {
  static const save::Star none{};
  return i >= 0 && i < kMaxStars ? s.Stars[static_cast<std::size_t>(i)] : none;
}

bool aiturnsKnows(const Player& p, int app) {
  return p.AppStatus[static_cast<std::size_t>(app)] == 3;
}

// A search outside the block's entries may write anywhere in the block:
// what was known of the block's tables is dropped.
void blockWrittenAnywhere(aiArena& ai) {
  if (ai.starTurnsKept) ai.starTurnsKept->forgetBlock();
}

// The eight bytes of a table 6 entry with 255 at the empires given (a bit
// each), 0 elsewhere.
std::uint64_t empireBytes(unsigned empires) {
  std::array<std::uint8_t, 8> bytes{};
  for (std::size_t p = 0; p < 8; ++p) bytes[p] = (empires >> p & 1) != 0 ? 255 : 0;
  return std::bit_cast<std::uint64_t>(bytes);
}

}  // namespace

int starParsecs(Game& g, int a, int b) {
  if (g.ai && !g.ai->parsecs.empty() && a >= 0 && a < nStars(*g.state) && b >= 0 &&
      b < nStars(*g.state))
    return g.ai->parsecs[static_cast<std::size_t>(a * kMaxStars + b)];
  return parsecsBetweenStars(g, a, b);
}

std::uint8_t& TravelMemo::at(std::uint32_t kind, int a, int b) {
  auto it = std::ranges::find(byKind, kind, &decltype(byKind)::value_type::first);
  if (it == byKind.end()) {
    byKind.emplace_back(kind, std::vector<std::uint8_t>(std::size_t{kMaxStars} * kMaxStars));
    it = byKind.end() - 1;
  }
  return it->second[static_cast<std::size_t>(a * kMaxStars + b)];
}

namespace {

// A flight's answer before any flying: 0 to itself, 1 through gates or a
// wormhole, 255 past a black hole or without a drive; else turns is -1 and
// the flight is flown at the speed, the guard telling whether another
// empire's interdictor guards the target.
struct flightPlan {
  int turns = -1;
  int speed = 0;
  bool guarded = false;
  // Empires alike share a flight: it depends on the empire only through
  // the speed and the guard.
  std::uint32_t kind() const {
    return static_cast<std::uint32_t>(speed & 0xFFFF) | (guarded ? 1u << 16 : 0u);
  }
};

// What a flight between two stars depends on apart from the empire.
struct starPair {
  const save::Star& from;
  const save::Star& to;
  bool same;
  bool wormhole;
  bool blackHole;
};

starPair pairOf(const State& s, int a, int b) {
  const save::Star& sa = starOr0(s, a);
  return {sa, starOr0(s, b), a == b, a < kMaxStars && sa.WormholeTo == b, blackHoleBit(sa, b)};
}

flightPlan planFlight(const State& s, int p, const starPair& f) {
  if (f.same) return {0};
  const unsigned bit = p >= 0 && p < 8 ? 1u << p : 0u;
  if (((f.from.Stargate & bit) != 0 && (f.to.Stargate & bit) != 0) || f.wormhole) return {1};
  int v = s.player(p).FTLSpeed;
  if ((f.from.Jumpgate & bit) != 0 && (f.to.Jumpgate & bit) != 0) {
    v += 3;
  } else if (f.blackHole) {
    return {255};
  }
  if (v == 0) return {255};
  return {-1, v, (f.to.WarpInterdictor & ~bit & 0xFFu) != 0};
}

int fly(Game& g, int p, int a, int b, int v) {
  const save::Star& sa = starOr0(*g.state, a);
  const int turns = std::min(flightMoves(g, p, sa.X, sa.Y, b, v, true), 255);
  if (turns == 255) {
    logOnce(g, "Player_N_Turns_From_Star_To_Star_: no arrival in 255 turns, unreachable");
  }
  return turns;
}

constexpr int kRow = aiArena::kStopOverRow;
// From how many searches of one row on they are made together.
constexpr int kSearchesTogether = 16;

// Sixteen bytes worked at once.
using byteBlock = std::uint8_t __attribute__((vector_size(16)));
constexpr int kBlocks = kRow / 16;
static_assert(kRow % 16 == 0);

byteBlock splat(std::uint8_t v) {
  byteBlock b;
  for (int k = 0; k < 16; ++k) b[k] = v;
  return b;
}

byteBlock blockAt(const std::uint8_t* bytes, int j) {
  byteBlock b;
  std::memcpy(&b, bytes + 16 * j, 16);
  return b;
}

using keptRow = aiArena::viaTurnsMemo::answerRow;

// A set of stars, a bit each (0..63 in the first word, 64..71 in the
// second).
using starBits = std::array<std::uint64_t, 2>;

void addStar(starBits& set, int i) {
  set[static_cast<std::size_t>(i / 64)] |= std::uint64_t{1} << (i % 64);
}

// The stars below n (at most 72).
starBits starsBelow(int n) {
  if (n <= 0) return {};
  if (n < 64) return {(std::uint64_t{1} << n) - 1, 0};
  return {~std::uint64_t{0}, (std::uint64_t{1} << (n - 64)) - 1};
}

// The stars from n on (n at most 72).
starBits starsFrom(int n) {
  const starBits below = starsBelow(n);
  return {~below[0], ~below[1]};
}

// Byte k 255 where bit k of the sixteen is set, else 0.
byteBlock bytesOfBits(unsigned bits) {
#if defined(__SSE2__)
  // The low eight bits in bytes 0..7, the high eight in bytes 8..15.
  __m128i x = _mm_cvtsi32_si128(static_cast<int>(bits));
  x = _mm_unpacklo_epi8(x, x);
  x = _mm_unpacklo_epi16(x, x);
  x = _mm_shuffle_epi32(x, 0x50);
  const __m128i each = _mm_set1_epi64x(0x8040201008040201);
  const __m128i set = _mm_cmpeq_epi8(_mm_and_si128(x, each), each);
  byteBlock b;
  std::memcpy(&b, &set, 16);
  return b;
#else
  byteBlock b;
  for (int k = 0; k < 16; ++k) b[k] = (bits >> k & 1) != 0 ? 255 : 0;
  return b;
#endif
}

// The stars k below n (at most 72) whose byte bytes[k] is not v.
starBits bytesNotEqual(const std::uint8_t* bytes, int n, std::uint8_t v) {
  starBits set{};
  int k = 0;
#if defined(__SSE2__)
  const __m128i vs = _mm_set1_epi8(static_cast<char>(v));
  for (; k + 16 <= n; k += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
    const auto equal = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, vs)));
    set[static_cast<std::size_t>(k / 64)] |= std::uint64_t{static_cast<std::uint16_t>(~equal)}
                                             << (k % 64);
  }
  if (k < n && n >= 16) {
    // The last sixteen, over some of those done.
    const int at = n - 16;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const std::uint64_t differ =
        static_cast<std::uint16_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(x, vs)));
    set[static_cast<std::size_t>(at / 64)] |= differ << (at % 64);
    if (at % 64 > 48) set[static_cast<std::size_t>(at / 64 + 1)] |= differ >> (64 - at % 64);
    k = n;
  }
#endif
  for (; k < n; ++k) {
    if (bytes[k] != v) addStar(set, k);
  }
  return set;
}

}  // namespace

int playerNTurnsFromStarToStar(Game& g, int p, int a, int b, TravelMemo* memo) {
  const flightPlan plan = planFlight(*g.state, p, pairOf(*g.state, a, b));
  if (plan.turns >= 0) return plan.turns;
  if (memo == nullptr || a < 0 || a >= kMaxStars || b < 0 || b >= kMaxStars)
    return fly(g, p, a, b, plan.speed);
  std::uint8_t& known = memo->at(plan.kind(), a, b);
  // A flight takes at least one turn: 0 is not yet flown.
  if (known == 0) known = static_cast<std::uint8_t>(fly(g, p, a, b, plan.speed));
  return known;
}

void fillStarTurns(Game& g) {
  const State& s = *g.state;
  aiArena& ai = arena(g);
  const int stars = nStars(s);
  const unsigned players = (1u << nPlayers(s)) - 1;
  const auto extended = aiArena::at(extendedRangeMask);
  // The empires' speeds, read once (planFlight's answer for one empire).
  std::array<int, kMaxPlayers> speed{};
  for (int p = 0; p < kMaxPlayers; ++p) {
    if ((players >> p & 1) != 0) speed[static_cast<std::size_t>(p)] = s.player(p).FTLSpeed;
  }
  // The whole table lies inside the block (stars 0..71, players 0..7),
  // which an analysis's arena always holds whole.
  if (ai.mem.size() != kArenaSize) {
    ai.fill(starTurns, 255);
    if (ai.starTurnsKept) ai.starTurnsKept->tableInBlock = false;
    return;
  }
  // Only the entries whose inputs changed since the last table are flown
  // again: those of the stars that changed (both ways), and those of the
  // empires whose speed changed.
  if (!ai.starTurnsKept) ai.starTurnsKept = std::make_unique<aiArena::starTurnsMemo>();
  aiArena::starTurnsMemo& kept = *ai.starTurnsKept;
  decltype(kept.nebulas) nebulas{};
  static_assert(std::tuple_size_v<decltype(kept.nebulas)> == kMaxNebulas);
  for (std::size_t n = 0; n < nebulas.size(); ++n)
    nebulas[n] = {s.Nebulas[n].X, s.Nebulas[n].Y, s.Nebulas[n].Picture};
  const bool whole = kept.stars != stars || kept.players != players ||
                     kept.numNebulas != s.NumNebulas || kept.nebulas != nebulas;
  // Per star, the empires whose flights from it and to it changed: all
  // where its place moved, from it where its wormhole or black holes
  // changed and to it where its guards did, else those whose gates there
  // changed. And each star's empires in extended range before.
  // Padded with 0 to a whole number of blocks.
  alignas(16) std::array<std::uint8_t, kRow> fromRedo{}, toRedo{};
  alignas(16) std::array<std::uint8_t, kRow> reachedBefore{};
  bool rangesChanged = false;
  bool placesMoved = whole;
  for (int a = 0; a < stars; ++a) {
    const save::Star& st = s.Stars[static_cast<std::size_t>(a)];
    const aiArena::starTurnsInputs now{st.X,
                                       st.Y,
                                       st.WormholeTo,
                                       st.Stargate,
                                       st.Jumpgate,
                                       st.WarpInterdictor,
                                       ai.mem[static_cast<std::size_t>(extended + a)],
                                       st.BlackHoleBlocked};
    aiArena::starTurnsInputs& was = kept.at[static_cast<std::size_t>(a)];
    reachedBefore[static_cast<std::size_t>(a)] = was.extended;
    rangesChanged = rangesChanged || was.extended != now.extended;
    was.extended = now.extended;
    const bool shifted = was.x != now.x || was.y != now.y;
    placesMoved = placesMoved || shifted;
    const auto gates =
        static_cast<std::uint8_t>((was.stargate ^ now.stargate) | (was.jumpgate ^ now.jumpgate));
    const bool all = whole || shifted;
    fromRedo[static_cast<std::size_t>(a)] =
        all || was.wormholeTo != now.wormholeTo || was.blackHoles != now.blackHoles ? 0xFF : gates;
    toRedo[static_cast<std::size_t>(a)] =
        all || was.interdictors != now.interdictors ? 0xFF : gates;
    was = now;
  }
  unsigned faster = whole ? 0xFFu : 0u;
  for (int p = 0; p < kMaxPlayers; ++p) {
    if (kept.speed[static_cast<std::size_t>(p)] != speed[static_cast<std::size_t>(p)])
      faster |= 1u << p;
  }
  // The table is made over the last one, kept, and copied to the block;
  // where the block holds the last one, each entry written is copied as
  // it is made.
  std::uint8_t* const table = kept.table.data();
  std::uint8_t* const block = ai.mem.data() + aiArena::at(starTurns);
  const bool inBlock = kept.tableInBlock && !whole;
  if (whole) {
    kept.table.fill(255);
  } else {
    // What the changed empires' entries held goes: those not flown stay
    // 255.
    std::array<std::uint64_t, kMaxStars> toBytes{};
    std::array<std::uint8_t, kMaxStars> toStars;
    int nTo = 0;
    bool anyFrom = false;
    for (int b = 0; b < stars; ++b) {
      const auto at = static_cast<std::size_t>(b);
      anyFrom = anyFrom || fromRedo[at] != 0;
      if (toRedo[at] == 0) continue;
      toBytes[at] = empireBytes(toRedo[at]);
      toStars[static_cast<std::size_t>(nTo++)] = static_cast<std::uint8_t>(b);
    }
    const auto clear = [&](int at, std::uint64_t bytes) {
      std::uint64_t v;
      std::memcpy(&v, table + at, 8);
      v |= bytes;
      std::memcpy(table + at, &v, 8);
      if (inBlock) std::memcpy(block + at, &v, 8);
    };
    for (int a = 0; a < kMaxStars && (nTo != 0 || anyFrom); ++a) {
      const std::uint8_t from = a < stars ? fromRedo[static_cast<std::size_t>(a)] : 0;
      if (from == 0xFF) {
        std::memset(table + a * 576, 255, 576);
        if (inBlock) std::memset(block + a * 576, 255, 576);
      } else if (from != 0) {
        const std::uint64_t bytes = empireBytes(from);
        for (int b = 0; b < kMaxStars; ++b)
          clear(a * 576 + b * 8, bytes | toBytes[static_cast<std::size_t>(b)]);
      } else {
        for (int n = 0; n < nTo; ++n) {
          const std::size_t b = toStars[static_cast<std::size_t>(n)];
          clear(a * 576 + static_cast<int>(b) * 8, toBytes[b]);
        }
      }
    }
  }
  // Each pair of stars flown once per kind of flight, for the empires that
  // reach both: between two stars whose flights are as they were, for the
  // empires that reach both now but did not before or whose speed changed,
  // and the entries of those that no longer reach both go. A flight flown
  // for an earlier table is the same again while the stars' places and the
  // nebulas are; one that arrives nowhere is flown again (it is logged).
  if (placesMoved) kept.flights.clear();
  const auto flownBefore = [&](std::uint32_t kind) -> std::uint8_t* {
    auto it = std::ranges::find(kept.flights, kind, &decltype(kept.flights)::value_type::first);
    if (it == kept.flights.end()) {
      kept.flights.emplace_back(kind,
                                std::vector<std::uint8_t>(std::size_t{kMaxStars} * kMaxStars));
      it = kept.flights.end() - 1;
    }
    return it->second.data();
  };
  // Each empire's four kinds of flight (with a jump or not, guarded or
  // not), looked up on first use.
  std::array<std::array<std::uint8_t*, 4>, kMaxPlayers> flownBy{};
  const bool anyChanged = faster != 0 || rangesChanged ||
                          std::ranges::any_of(fromRedo, std::identity{}) ||
                          std::ranges::any_of(toRedo, std::identity{});
  // The stars flights to which changed or whose empires in extended range
  // did, highest first: in a row whose flights, star and empires are as
  // they were (their speeds too), only the entries toward these stars may
  // change.
  starBits moved{};
  for (int b = stars - 1; b >= 0; --b) {
    const auto at = static_cast<std::size_t>(b);
    if (((toRedo[at] | (ai.mem[static_cast<std::size_t>(extended + b)] ^ reachedBefore[at])) &
         players) != 0)
      addStar(moved, b);
  }
  // The block's extended range mask is followed by other tables: its
  // blocks read past the 72 stars lie inside the block.
  const std::uint8_t* const reach = ai.mem.data() + extended;
  for (int a = anyChanged ? stars - 1 : -1; a >= 0; --a) {
    const unsigned fromA = ai.u8(extended + a) & players;
    const unsigned fromABefore = reachedBefore[static_cast<std::size_t>(a)] & players;
    if ((fromA | fromABefore) == 0) continue;
    const unsigned redoA = fromRedo[static_cast<std::size_t>(a)];
    const save::Star& from = s.Stars[static_cast<std::size_t>(a)];
    // Whether the entry was written.
    const auto entry = [&](int b) {
      unsigned both = fromA & ai.mem[static_cast<std::size_t>(extended + b)];
      std::uint8_t* const out = table + a * 576 + b * 8;
      // The changed empires' entries are 255 already; of the others, those
      // that no longer reach both go, and only those that newly do or
      // became faster are flown again.
      const unsigned redo = redoA | toRedo[static_cast<std::size_t>(b)];
      const unsigned before = fromABefore & reachedBefore[static_cast<std::size_t>(b)];
      const unsigned gone = before & ~both & ~redo;
      for (unsigned rest = gone; rest != 0; rest &= rest - 1) out[std::countr_zero(rest)] = 255;
      both &= redo | faster | ~before;
      if (both == 0) return gone != 0;
      if (a == b) {
        for (unsigned rest = both; rest != 0; rest &= rest - 1) out[std::countr_zero(rest)] = 0;
        return true;
      }
      const save::Star& to = s.Stars[static_cast<std::size_t>(b)];
      // planFlight for every empire at once: bits of the empires through
      // gates (or any through a wormhole), with a jump, and guarded.
      const unsigned gated = from.WormholeTo == b ? 0xFFu : from.Stargate & to.Stargate & 0xFFu;
      const unsigned jump = from.Jumpgate & to.Jumpgate & 0xFFu;
      const bool blackHole = blackHoleBit(from, b);
      const unsigned interdictors = to.WarpInterdictor & 0xFFu;
      // The empires highest first.
      for (unsigned rest = both; rest != 0;) {
        const int p = std::bit_width(rest) - 1;
        const unsigned bit = 1u << p;
        rest ^= bit;
        int turns;
        if ((gated & bit) != 0) {
          turns = 1;
        } else if ((jump & bit) == 0 && blackHole) {
          turns = 255;
        } else {
          const int v = speed[static_cast<std::size_t>(p)] + ((jump & bit) != 0 ? 3 : 0);
          if (v == 0) {
            turns = 255;
          } else {
            const bool guarded = (interdictors & ~bit) != 0;
            std::uint8_t*& flown = flownBy[static_cast<std::size_t>(p)]
                                          [((jump & bit) != 0 ? 2u : 0u) + (guarded ? 1u : 0u)];
            if (flown == nullptr) flown = flownBefore(flightPlan{-1, v, guarded}.kind());
            std::uint8_t& known = flown[a * kMaxStars + b];
            if (known == 0) {
              turns = fly(g, p, a, b, v);
              if (turns != 255) known = static_cast<std::uint8_t>(turns);
            } else {
              turns = known;
            }
          }
        }
        out[p] = static_cast<std::uint8_t>(turns);
      }
      return true;
    };
    // Between stars whose flights are as they were, an entry whose empires
    // reaching both ends are as they were, none of them faster, stays.
    const auto entryAt = [&](int b) {
      if (entry(b) && inBlock) std::memcpy(block + a * 576 + b * 8, table + a * 576 + b * 8, 8);
    };
    // The entries where some empire's entry goes or is flown, as entry
    // finds them, sixteen at a time; the others are passed by.
    alignas(16) std::array<std::uint8_t, kRow> changing;
    for (int j = 0; j < kBlocks; ++j) {
      const byteBlock both = splat(static_cast<std::uint8_t>(fromA)) & blockAt(reach, j);
      const byteBlock redo = splat(static_cast<std::uint8_t>(redoA)) | blockAt(toRedo.data(), j);
      const byteBlock before =
          splat(static_cast<std::uint8_t>(fromABefore)) & blockAt(reachedBefore.data(), j);
      const byteBlock v = (before & ~both & ~redo) |
                          (both & (redo | splat(static_cast<std::uint8_t>(faster)) | ~before));
      std::memcpy(changing.data() + 16 * j, &v, 16);
    }
    starBits open = bytesNotEqual(changing.data(), stars, 0);
    // Elsewhere in such a row both ends' empires are as they were, so no
    // entry goes and none is flown again.
    if ((redoA & (fromA | fromABefore)) == 0 && fromA == fromABefore && (fromA & faster) == 0) {
      open[0] &= moved[0];
      open[1] &= moved[1];
    }
    for (int w = 1; w >= 0; --w) {
      for (std::uint64_t rest = open[static_cast<std::size_t>(w)]; rest != 0;) {
        const int k = std::bit_width(rest) - 1;
        rest ^= std::uint64_t{1} << k;
        entryAt(w * 64 + k);
      }
    }
  }
  kept.stars = stars;
  kept.players = players;
  kept.speed = speed;
  kept.numNebulas = s.NumNebulas;
  kept.nebulas = nebulas;
  if (!inBlock) std::memcpy(block, table, kept.table.size());
  kept.tableInBlock = true;
}

namespace {

// The arena's bytes, read straight when every position asked lies inside
// the block (stars 0..71, players 0..7), else through the bounded reads.
template <bool Plain>
struct arenaBytes {
  const aiArena& ai;
  std::uint8_t operator()(std::int64_t pos) const {
    return Plain ? ai.mem[static_cast<std::size_t>(pos)] : ai.u8(pos);
  }
};

// A star other than the destination serves as a stop-over when it is no
// black hole, holds no monster and no other empire's colony unless the
// player has one there too.
bool stopOver(const save::Star& st, unsigned bit) {
  if (st.SpectralClass == 6 || st.Special == 9) return false;
  return (st.ColonyOwners & bit) != 0 || (st.ColonyOwners & ~bit) == 0;
}

// Bit k set where byte k of the sixteen at now and was differs: for two
// entries of table 6, the players whose turns differ (the first entry's
// in the low eight bits).
unsigned bytesDiffering(const std::uint8_t* now, const std::uint8_t* was) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(now));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(was));
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
#else
  unsigned differ = 0;
  for (int k = 0; k < 16; ++k) {
    if (now[k] != was[k]) differ |= 1u << k;
  }
  return differ;
#endif
}

// Whether the 32 bytes at now and was are the same.
bool sameBytes32(const std::uint8_t* now, const std::uint8_t* was) {
#if defined(__SSE2__)
  const auto at = [](const std::uint8_t* b, int k) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
  };
  const __m128i equal = _mm_and_si128(_mm_cmpeq_epi8(at(now, 0), at(was, 0)),
                                      _mm_cmpeq_epi8(at(now, 16), at(was, 16)));
  return _mm_movemask_epi8(equal) == 0xFFFF;
#else
  return std::memcmp(now, was, 32) == 0;
#endif
}

// The stars k whose byte bytes[k] (of a row padded with 0) has bit p set.
starBits bitOfBytes(const std::uint8_t* bytes, int p) {
  starBits set{};
#if defined(__SSE2__)
  // Bit p of each byte shifted to its top bit.
  const __m128i up = _mm_cvtsi32_si128(7 - p);
  for (int k = 0; k < kRow; k += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
    const auto bits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_sll_epi16(x, up)));
    set[static_cast<std::size_t>(k / 64)] |= std::uint64_t{bits} << (k % 64);
  }
#else
  for (int k = 0; k < kMaxStars; ++k) {
    if ((bytes[k] >> p & 1) != 0) addStar(set, k);
  }
#endif
  return set;
}

// Where table 6 changed for one player since the answers were made: by
// from star, the to stars of the changed entries, and by to star the from
// stars; and whether it changed at all.
struct changedTurns {
  std::array<starBits, kMaxStars> byRow{}, byColumn{};
  bool any = false;
  void add(int a, int b) {
    addStar(byRow[static_cast<std::size_t>(a)], b);
    addStar(byColumn[static_cast<std::size_t>(b)], a);
    any = true;
  }
};

// Drops player p's kept answers that a change at their stop-over
// candidates may have changed. The search from a to b picks, among the
// stars it visits highest first, the first least turns within the normal
// range and the first least of all, and stops past the first within the
// normal range under 2 turns; a candidate is a star whose turns via it
// (table 6 from a to it and from it to b), its place in the normal range
// or whether it is visited changed. Such a change leaves the answer as it
// was unless the candidate is its destination or one of its picks (star a
// itself standing for the destination), or the turns via it now come under
// the least of all, or, within the normal range, under the least there, or
// to as few (or, there, under 2, where it would stop the search) at a star
// visited before the pick: a tie keeps the first. An answer whose straight
// flight changed goes too, and so does a row with many candidates along
// it, which is searched again sooner than tested. A candidate that is no
// stop-over now (stopOvers, a bit per star) is visited by no search but
// its own, so only the answers that picked it or lead to it go.
// The candidates of an answer from a to b are those of the player, those
// whose turns from a changed (the same along the row: tested for the whole
// row at once) and those whose turns to b changed (tested answer by answer).
void dropChangedAnswers(const aiArena::viaTurnsMemo& m, const std::uint8_t* normal, int p,
                        const starBits& candidates, const starBits& stopOvers,
                        const changedTurns& turns, starBits rows, keptRow* answers) {
  constexpr int kMostTested = 8;
  const unsigned bit = 1u << p;
  const auto& t6 = m.turns[static_cast<std::size_t>(p)];
  // The to stars some of whose turns from a star changed, that star not
  // among the player's candidates: the others' answers are tested along
  // their rows, if at all.
  starBits columns{};
  for (int b = 0; b < kMaxStars; ++b) {
    const starBits& col = turns.byColumn[static_cast<std::size_t>(b)];
    if ((col[0] & ~candidates[0]) != 0 || (col[1] & ~candidates[1]) != 0) addStar(columns, b);
  }
  // The index of each byte of a block.
  byteBlock index;
  for (int k = 0; k < 16; ++k) index[k] = static_cast<std::uint8_t>(k);
  for (std::size_t rw = 0; rw < 2; ++rw) {
    for (std::uint64_t marked = rows[rw]; marked != 0; marked &= marked - 1) {
      const int a = static_cast<int>(rw * 64) + std::countr_zero(marked);
      keptRow& row = answers[a];
      const starBits& changedRow = turns.byRow[static_cast<std::size_t>(a)];
      const starBits along{candidates[0] | changedRow[0], candidates[1] | changedRow[1]};
      const int nAlong = std::popcount(along[0]) + std::popcount(along[1]);
      if (nAlong == 0 && (columns[0] | columns[1]) == 0) continue;
      // The entries that hold an answer; the others are 255 throughout and
      // stay so.
      const starBits held = bytesNotEqual(row.bytes[1].data(), kMaxStars, 255);
      if ((held[0] | held[1]) == 0) continue;
      if (nAlong > kMostTested) {
        // Every answer of the row has them all among its candidates.
        row = keptRow{};
        continue;
      }
      const std::uint8_t* const from = t6[static_cast<std::size_t>(a)].data();
      alignas(16) std::array<std::uint8_t, kRow> drop{};
      if (nAlong != 0) {
        // Per block of answers: the least turns and first stars, and the
        // place of each pick in the visiting order. The stars are visited
        // highest first, and a pick noted as the destination was found at
        // it or at star a: the lower of the two is taken.
        struct answerBlock {
          byteBlock dest, leastIn, stops, leastAll, firstIn, firstAll, pickIn, pickAll;
        };
        std::array<answerBlock, kBlocks> blocks;
        const byteBlock starA = splat(static_cast<std::uint8_t>(a));
        for (int j = 0; j < kBlocks; ++j) {
          answerBlock& k = blocks[static_cast<std::size_t>(j)];
          k.dest = index + splat(static_cast<std::uint8_t>(16 * j));
          k.leastIn = blockAt(row.bytes[0].data(), j);
          // Under 2 turns within the normal range the search stops.
          k.stops = k.leastIn | (reinterpret_cast<byteBlock>(k.leastIn == 0) & splat(1));
          k.leastAll = blockAt(row.bytes[2].data(), j);
          k.firstIn = blockAt(row.bytes[1].data(), j);
          k.firstAll = blockAt(row.bytes[3].data(), j);
          const byteBlock lower = reinterpret_cast<byteBlock>(k.dest < starA);
          const byteBlock either = (k.dest & lower) | (starA & ~lower);
          const auto pick = [&](byteBlock first) {
            const byteBlock atDest = reinterpret_cast<byteBlock>(first == k.dest);
            return (either & atDest) | (first & ~atDest);
          };
          k.pickIn = pick(k.firstIn);
          k.pickAll = pick(k.firstAll);
        }
        std::array<byteBlock, kBlocks> dropped{};
        for (std::size_t w = 0; w < 2; ++w) {
          for (std::uint64_t left = along[w]; left != 0; left &= left - 1) {
            const int i = static_cast<int>(w * 64) + std::countr_zero(left);
            const byteBlock u = splat(from[i]);
            const byteBlock star = splat(static_cast<std::uint8_t>(i));
            // Through star a itself the search notes the destination.
            const bool self = i == a;
            const byteBlock full = splat(255);
            const std::uint8_t* const to = t6[static_cast<std::size_t>(i)].data();
            const bool inNormal = (normal[i] & bit) != 0;
            if ((stopOvers[w] >> (i % 64) & 1) == 0) {
              // No search visits it now but for itself: only the answers
              // that picked it or lead to it may change.
              const byteBlock via = self ? byteBlock{} : star;
              for (int j = 0; j < kBlocks; ++j) {
                const answerBlock& k = blocks[static_cast<std::size_t>(j)];
                const byteBlock v = self ? k.dest : via;
                dropped[static_cast<std::size_t>(j)] |=
                    reinterpret_cast<byteBlock>(k.firstIn == v) |
                    reinterpret_cast<byteBlock>(k.firstAll == v) |
                    reinterpret_cast<byteBlock>(k.dest == star);
              }
              continue;
            }
            for (int j = 0; j < kBlocks; ++j) {
              const answerBlock& k = blocks[static_cast<std::size_t>(j)];
              byteBlock t = u + blockAt(to, j);
              t |= reinterpret_cast<byteBlock>(t < u);  // 255 for a sum of 255 or more
              // A tie takes a pick only at a star visited before it.
              byteBlock hit = reinterpret_cast<byteBlock>(t < k.leastAll) |
                              (reinterpret_cast<byteBlock>(t == k.leastAll) &
                               reinterpret_cast<byteBlock>(star > k.pickAll));
              if (inNormal) {
                hit |= reinterpret_cast<byteBlock>(t < k.leastIn) |
                       (reinterpret_cast<byteBlock>(t <= k.stops) &
                        reinterpret_cast<byteBlock>(star > k.pickIn));
              }
              hit &= reinterpret_cast<byteBlock>(t != full);
              const byteBlock via = self ? k.dest : star;
              hit |= reinterpret_cast<byteBlock>(k.firstIn == via);
              hit |= reinterpret_cast<byteBlock>(k.firstAll == via);
              hit |= reinterpret_cast<byteBlock>(k.dest == star);
              dropped[static_cast<std::size_t>(j)] |= hit;
            }
          }
        }
        std::memcpy(drop.data(), dropped.data(), kRow);
        // The straight flight changed.
        for (std::size_t w = 0; w < 2; ++w) {
          for (std::uint64_t left = changedRow[w]; left != 0; left &= left - 1)
            drop[w * 64 + static_cast<std::size_t>(std::countr_zero(left))] = 255;
        }
      }
      for (std::size_t w = 0; w < 2; ++w) {
        for (std::uint64_t left = columns[w] & held[w]; left != 0; left &= left - 1) {
          const int b = static_cast<int>(w * 64) + std::countr_zero(left);
          const auto at = static_cast<std::size_t>(b);
          if (drop[at] != 0) continue;
          const starBits& col = turns.byColumn[at];
          const std::uint8_t first = row.bytes[1][at], firstAny = row.bytes[3][at];
          const int leastIn = row.bytes[0][at];
          const int stops = std::max(leastIn, 1);
          const int leastAll = row.bytes[2][at];
          // The places of the picks in the visiting order, as above.
          const int either = std::min(a, b);
          const int pickIn = first == b ? either : first;
          const int pickAll = firstAny == b ? either : firstAny;
          bool gone = false;
          for (std::size_t x = 0; !gone && x < 2; ++x) {
            for (std::uint64_t rest = col[x] & ~along[x]; rest != 0 && !gone; rest &= rest - 1) {
              const int i = static_cast<int>(x * 64) + std::countr_zero(rest);
              if (i == a || i == b || i == first || i == firstAny) {
                gone = true;
                break;
              }
              // A sum of 255 or more is never picked, and a star no search
              // visits now picked by none.
              const int t = from[i] + t6[static_cast<std::size_t>(i)][at];
              gone = t < 255 && (stopOvers[x] >> (i % 64) & 1) != 0 &&
                     (t < leastAll || (t == leastAll && i > pickAll) ||
                      ((normal[i] & bit) != 0 && (t < leastIn || (t <= stops && i > pickIn))));
            }
          }
          if (gone) drop[at] = 255;
        }
      }
      for (int j = 0; j < kBlocks; ++j) {
        const byteBlock d = blockAt(drop.data(), j);
        for (auto& bytes : row.bytes) {
          const byteBlock v = blockAt(bytes.data(), j) | d;
          std::memcpy(bytes.data() + 16 * j, &v, 16);
        }
      }
    }
  }
}

// Drops the kept answers that may have changed since they were made
// through what all players' answers rest on: table 6, the range masks and
// the stars, and each player's stop-overs. A change of the stars' places
// or wormholes, or of a player's speed or drives, drops all that player's
// answers; else only those that the changed entries and stars reach.
void checkSharedAnswers(const State& s, const aiArena& ai, aiArena::viaTurnsMemo& m) {
  const std::uint8_t* const t6 = ai.mem.data() + aiArena::at(starTurns);
  const std::uint8_t* const normal = ai.mem.data() + aiArena::at(rangeMask);
  const std::uint8_t* const extended = ai.mem.data() + aiArena::at(extendedRangeMask);
  bool stars = m.made && m.stars == s.NumStars;
  for (std::size_t i = 0; stars && i < kMaxStars; ++i) {
    const save::Star& st = s.Stars[i];
    stars = st.X == m.x[i] && st.Y == m.y[i] && st.WormholeTo == m.wormholeTo[i];
  }
  if (stars) {
    // Byte p of each eight of table 6 is player p's.
    std::unique_ptr<changedTurns> byPlayer[kMaxPlayers];
    static_assert(std::tuple_size_v<decltype(m.starTurns)> == kMaxStars * 576);
    for (int a = 0; a < kMaxStars; ++a) {
      // A row of table 6 as it was is passed whole.
      const std::size_t r = static_cast<std::size_t>(a) * 576;
      if (std::memcmp(t6 + r, m.starTurns.data() + r, 576) == 0) continue;
      // Four entries at a time, the few that changed one by one.
      unsigned chunks = 0;
      for (int c = 0; c < 18; ++c) {
        if (!sameBytes32(t6 + r + 32 * c, m.starTurns.data() + r + 32 * c)) chunks |= 1u << c;
      }
      for (; chunks != 0; chunks &= chunks - 1) {
        const int q = 32 * std::countr_zero(chunks);
        const std::uint8_t* const now = t6 + r + static_cast<std::size_t>(q);
        std::uint8_t* const was = m.starTurns.data() + r + static_cast<std::size_t>(q);
        const unsigned differ = bytesDiffering(now, was) | bytesDiffering(now + 16, was + 16) << 16;
        std::memcpy(was, now, 32);
        for (int e = 0; e < 4; ++e) {
          const unsigned players = differ >> (8 * e) & 0xFFu;
          if (players == 0) continue;
          const int b = q / 8 + e;
          const std::uint8_t* const entry = now + 8 * e;
          for (unsigned left = players; left != 0; left &= left - 1) {
            const auto p = static_cast<std::size_t>(std::countr_zero(left));
            if (!byPlayer[p]) byPlayer[p] = std::make_unique<changedTurns>();
            byPlayer[p]->add(a, b);
            m.turns[p][static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] = entry[p];
            if (b < m.layoutStars)
              m.fromRows[p][static_cast<std::size_t>(a)]
                        [static_cast<std::size_t>(m.layoutStars - 1 - b)] = entry[p];
            if (a < m.layoutStars)
              m.toRows[p][static_cast<std::size_t>(b)]
                      [static_cast<std::size_t>(m.layoutStars - 1 - a)] = entry[p];
          }
        }
      }
    }
    // Per star, the players whose place in either range changed.
    alignas(16) std::array<std::uint8_t, kRow> rangesChanged{};
    for (std::size_t i = 0; i < kMaxStars; ++i)
      rangesChanged[i] =
          static_cast<std::uint8_t>((normal[i] ^ m.normal[i]) | (extended[i] ^ m.extended[i]));
    for (int p = 0; p < kMaxPlayers; ++p) {
      aiArena::viaTurnsMemo::player& k = m.players[static_cast<std::size_t>(p)];
      if (!k.valid) continue;
      const Player& pl = s.player(p);
      if (k.speed != pl.FTLSpeed || k.bypass99 != aiturnsKnows(pl, 99) ||
          k.bypass170 != aiturnsKnows(pl, 170)) {
        k.valid = false;
        continue;
      }
      // The stars whose place in either range or among the stop-overs
      // changed.
      starBits candidates = bitOfBytes(rangesChanged.data(), p);
      const auto& stopOvers = ai.stopOverStars[static_cast<std::size_t>(p)];
      starBits now{};
      for (const std::uint8_t i : stopOvers) addStar(now, i);
      if (k.stopOvers != stopOvers) {
        starBits was{};
        for (const std::uint8_t i : k.stopOvers) addStar(was, i);
        candidates[0] |= was[0] ^ now[0];
        candidates[1] |= was[1] ^ now[1];
        k.stopOvers = stopOvers;
      }
      static const changedTurns none{};
      const changedTurns& turns = byPlayer[p] ? *byPlayer[p] : none;
      if ((candidates[0] | candidates[1]) == 0 && !turns.any) continue;
      dropChangedAnswers(m, normal, p, candidates, now, turns, k.rows,
                         m.answers.data() + static_cast<std::ptrdiff_t>(p) * kMaxStars);
    }
  } else {
    for (auto& k : m.players) k.valid = false;
    std::memcpy(m.starTurns.data(), t6, m.starTurns.size());
    const int n = nStars(s);
    for (std::size_t p = 0; p < kMaxPlayers; ++p) {
      for (std::size_t a = 0; a < kMaxStars; ++a) {
        auto& row = m.turns[p][a];
        for (std::size_t b = 0; b < kMaxStars; ++b) row[b] = t6[a * 576 + b * 8 + p];
        std::fill(row.begin() + kMaxStars, row.end(), 255);
        auto& from = m.fromRows[p][a];
        auto& to = m.toRows[p][a];
        for (int k = 0; k < n; ++k) {
          const auto i = static_cast<std::size_t>(n - 1 - k);
          from[static_cast<std::size_t>(k)] = t6[a * 576 + i * 8 + p];
          to[static_cast<std::size_t>(k)] = t6[i * 576 + a * 8 + p];
        }
        std::fill(from.begin() + n, from.end(), 255);
        std::fill(to.begin() + n, to.end(), 255);
      }
    }
    m.layoutStars = n;
  }
  std::memcpy(m.normal.data(), normal, kMaxStars);
  std::memcpy(m.extended.data(), extended, kMaxStars);
  for (std::size_t i = 0; i < kMaxStars; ++i) {
    m.x[i] = s.Stars[i].X;
    m.y[i] = s.Stars[i].Y;
    m.wormholeTo[i] = s.Stars[i].WormholeTo;
  }
  m.stars = s.NumStars;
  m.made = true;
}

// Checks player p's kept answers against what they rest on, on the
// analysis's first search and the player's first.
void checkKeptAnswers(const State& s, aiArena& ai, int p) {
  if (!ai.starTurnsKept) ai.starTurnsKept = std::make_unique<aiArena::starTurnsMemo>();
  auto& via = ai.starTurnsKept->via;
  if (!via) via = std::make_unique<aiArena::viaTurnsMemo>();
  aiArena::viaTurnsMemo& m = *via;
  if ((ai.stopOverAnswersChecked >> kMaxPlayers & 1) == 0) {
    checkSharedAnswers(s, ai, m);
    m.fromRowsRead.fill({});
    m.toRowsRead.fill({});
    ai.stopOverAnswersChecked |= 1u << kMaxPlayers;
  }
  const Player& pl = s.player(p);
  aiArena::viaTurnsMemo::player& k = m.players[static_cast<std::size_t>(p)];
  const auto& stopOvers = ai.stopOverStars[static_cast<std::size_t>(p)];
  if (!k.valid || k.speed != pl.FTLSpeed || k.bypass99 != aiturnsKnows(pl, 99) ||
      k.bypass170 != aiturnsKnows(pl, 170) || k.stopOvers != stopOvers) {
    std::fill_n(m.answers.begin() + static_cast<std::ptrdiff_t>(p) * kMaxStars, kMaxStars,
                keptRow{});
    k.rows = {};
    k.valid = true;
    k.speed = pl.FTLSpeed;
    k.bypass99 = aiturnsKnows(pl, 99);
    k.bypass170 = aiturnsKnows(pl, 170);
    k.stopOvers = stopOvers;
  }
  ai.stopOverAnswersChecked |= 1u << p;
}

// The kept answers of player p's searches from a (byte 1 255 none yet, to
// be filled in); null while no answer is to be kept.
keptRow* keptAnswers(const State& s, aiArena& ai, int p, int a) {
  if (ai.stopOverAnswersOff) return nullptr;
  if ((ai.stopOverAnswersChecked >> p & 1) == 0) checkKeptAnswers(s, ai, p);
  addStar(ai.starTurnsKept->via->players[static_cast<std::size_t>(p)].rows, a);
  return &ai.starTurnsKept->via->answers[static_cast<std::size_t>(p * kMaxStars + a)];
}

// Player p's layout of table 6 for the stop-over search (see aiArena), its
// rows still to be made.
aiArena::stopOverTurns& stopOverRows(aiArena& ai, int p, int stars) {
  aiArena::stopOverTurns& r = ai.stopOverRows[static_cast<std::size_t>(p)];
  if (r.made) return r;
  if (!r.from)
    r.from = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{kMaxStars} * kRow);
  if (!r.to) r.to = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{kMaxStars} * kRow);
  r.fromMade.fill(false);
  r.toMade.fill(false);
  r.outside.fill(255);
  r.barred.fill(255);
  const std::uint8_t* normal = ai.mem.data() + aiArena::at(rangeMask);
  for (int k = 0; k < stars; ++k)
    r.outside[static_cast<std::size_t>(k)] = (normal[stars - 1 - k] >> p & 1) != 0 ? 0 : 255;
  for (const std::uint8_t i : ai.stopOverStars[static_cast<std::size_t>(p)])
    r.barred[static_cast<std::size_t>(stars - 1 - i)] = 0;
  r.made = true;
  return r;
}

// The kept layout of table 6, while the analysis reads its layouts' rows
// there: once it checked the kept answers against table 6, until a search
// outside the block may write anywhere.
aiArena::viaTurnsMemo* keptLayout(aiArena& ai, int stars) {
  if ((ai.stopOverAnswersChecked >> kMaxPlayers & 1) == 0 || ai.stopOverAnswersOff) return nullptr;
  aiArena::viaTurnsMemo* const m = ai.starTurnsKept->via.get();
  return m->layoutStars == stars ? m : nullptr;
}

// Before a search outside the block: the rows read from the kept layout
// are copied to the analysis's layouts, which read every other row from
// the block from then on.
void copyLayoutRowsRead(aiArena& ai) {
  if ((ai.stopOverAnswersChecked >> kMaxPlayers & 1) == 0 || ai.stopOverAnswersOff) return;
  const aiArena::viaTurnsMemo& m = *ai.starTurnsKept->via;
  for (std::size_t p = 0; p < kMaxPlayers; ++p) {
    aiArena::stopOverTurns& r = ai.stopOverRows[p];
    for (std::size_t w = 0; w < 2; ++w) {
      for (std::uint64_t rest = m.fromRowsRead[p][w]; rest != 0; rest &= rest - 1) {
        const std::size_t a = w * 64 + static_cast<std::size_t>(std::countr_zero(rest));
        std::memcpy(r.from.get() + a * kRow, m.fromRows[p][a].data(), kRow);
        r.fromMade[a] = true;
      }
      for (std::uint64_t rest = m.toRowsRead[p][w]; rest != 0; rest &= rest - 1) {
        const std::size_t b = w * 64 + static_cast<std::size_t>(std::countr_zero(rest));
        std::memcpy(r.to.get() + b * kRow, m.toRows[p][b].data(), kRow);
        r.toMade[b] = true;
      }
    }
  }
}

// Row i of one side of the layout, made on first use: table 6 read from
// `first` in steps of `step` bytes, the stars highest first.
const std::uint8_t* layoutRow(std::unique_ptr<std::uint8_t[]>& rows, std::array<bool, 72>& made,
                              int i, const std::uint8_t* first, int step, int stars) {
  std::uint8_t* row = rows.get() + static_cast<std::ptrdiff_t>(i) * kRow;
  if (!made[static_cast<std::size_t>(i)]) {
    for (int k = 0; k < stars; ++k) row[k] = first[(stars - 1 - k) * step];
    std::fill(row + stars, row + kRow, 255);
    made[static_cast<std::size_t>(i)] = true;
  }
  return row;
}

// The turns from star a to each star, in the search's order.
const std::uint8_t* turnsFrom(aiArena& ai, aiArena::stopOverTurns& r, int p, int a, int stars) {
  if (aiArena::viaTurnsMemo* const m = keptLayout(ai, stars)) {
    addStar(m->fromRowsRead[static_cast<std::size_t>(p)], a);
    return m->fromRows[static_cast<std::size_t>(p)][static_cast<std::size_t>(a)].data();
  }
  return layoutRow(r.from, r.fromMade, a, ai.mem.data() + aiArena::at(starTurns) + a * 576 + p, 8,
                   stars);
}

// The turns from each star to star b, in the search's order.
const std::uint8_t* turnsTo(aiArena& ai, aiArena::stopOverTurns& r, int p, int b, int stars) {
  if (aiArena::viaTurnsMemo* const m = keptLayout(ai, stars)) {
    addStar(m->toRowsRead[static_cast<std::size_t>(p)], b);
    return m->toRows[static_cast<std::size_t>(p)][static_cast<std::size_t>(b)].data();
  }
  return layoutRow(r.to, r.toMade, b, ai.mem.data() + aiArena::at(starTurns) + b * 8 + p, 576,
                   stars);
}

// Turns of a stop-over search star by star in the order the search visits
// them, 255 at a star it passes by: all[k] via the k-th star, inRange[k]
// the same but 255 beyond the normal range. A sum of 255 or more is kept as
// 255, which no search picks.
struct visitTurns {
  // Byte-wide and saturating, so that the row is summed a block at a time.
  static std::uint8_t sum(std::uint8_t x, std::uint8_t y) {
    const auto v = static_cast<std::uint8_t>(x + y);
    return v < x ? 255 : v;
  }
  alignas(16) std::array<std::uint8_t, kRow> all;
  alignas(16) std::array<std::uint8_t, kRow> inRange;
  visitTurns(const std::uint8_t* u, const std::uint8_t* w, const aiArena::stopOverTurns& r) {
    for (int k = 0; k < kRow; ++k) {
      all[k] = static_cast<std::uint8_t>(sum(u[k], w[k]) | r.barred[k]);
      inRange[k] = static_cast<std::uint8_t>(all[k] | r.outside[k]);
    }
  }
  // Visits the k-th star too.
  void visit(const std::uint8_t* u, const std::uint8_t* w, const aiArena::stopOverTurns& r, int k) {
    all[k] = sum(u[k], w[k]);
    inRange[k] = static_cast<std::uint8_t>(all[k] | r.outside[k]);
  }
};

// The first of the bytes (a whole number of words, the sought one among
// them) whose bits outside `ignore` equal v.
int firstByte(const std::uint8_t* bytes, std::uint8_t v, std::uint8_t ignore) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  const std::uint64_t keep = ones * static_cast<std::uint8_t>(~ignore);
  for (int at = 0;; at += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes + at, 8);
    const std::uint64_t x = (w & keep) ^ (ones * v);
    const std::uint64_t zero = (x - ones) & ~x & (ones << 7);
    if (zero != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return at + std::countr_zero(zero) / 8;
      else
        return at + std::countl_zero(zero) / 8;
    }
  }
}

std::uint8_t least(const std::array<std::uint8_t, kRow>& bytes) {
  std::uint8_t m = 255;
  for (const std::uint8_t v : bytes) m = std::min(m, v);
  return m;
}

// The straight flight from a to b, when it is no slower than table 6's
// turns, settles the search: set(k, v) writes byte k of the entry.
template <class Read, class Set>
void straightFlight(Game& g, int p, int a, int b, const Read& rd, const Set& set) {
  const State& s = *g.state;
  const Player& pl = s.player(p);
  if (pl.FTLSpeed == 0 || aiturnsKnows(pl, 99) || aiturnsKnows(pl, 170) ||
      starOr0(s, a).WormholeTo != -1 || starOr0(s, b).WormholeTo != -1)
    return;
  const int o = rd(aiArena::at(starTurns) + a * 576 + b * 8 + p);
  if (o == 255) return;
  const int t = (starParsecs(g, a, b) + pl.FTLSpeed - 1) / pl.FTLSpeed;
  if (t < o) return;
  const unsigned bit = p >= 0 && p < 8 ? 1u << p : 0u;
  if ((rd(aiArena::at(rangeMask) + b) & bit) != 0) {
    set(0, t);
    set(1, b);
  } else {
    set(1, 72);
  }
  set(2, t);
  set(3, b);
}

// Four bytes of an entry in one word, laid out as they lie in memory.
std::uint32_t entryWord(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  if constexpr (std::endian::native == std::endian::little)
    return b0 | static_cast<std::uint32_t>(b1) << 8 | static_cast<std::uint32_t>(b2) << 16 |
           static_cast<std::uint32_t>(b3) << 24;
  else
    return b3 | static_cast<std::uint32_t>(b2) << 8 | static_cast<std::uint32_t>(b1) << 16 |
           static_cast<std::uint32_t>(b0) << 24;
}

// A row of kept answers laid out as the entries of table 7 hold them: the
// four bytes of the answer to star b at out[4 * b].
void entriesOf(const keptRow& kept, std::uint8_t* out) {
  for (int j = 0; j < kBlocks; ++j) {
    const byteBlock b0 = blockAt(kept.bytes[0].data(), j);
    const byteBlock b1 = blockAt(kept.bytes[1].data(), j);
    const byteBlock b2 = blockAt(kept.bytes[2].data(), j);
    const byteBlock b3 = blockAt(kept.bytes[3].data(), j);
    const byteBlock lo01 =
        __builtin_shufflevector(b0, b1, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const byteBlock hi01 = __builtin_shufflevector(b0, b1, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13,
                                                   29, 14, 30, 15, 31);
    const byteBlock lo23 =
        __builtin_shufflevector(b2, b3, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const byteBlock hi23 = __builtin_shufflevector(b2, b3, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13,
                                                   29, 14, 30, 15, 31);
    const std::array<byteBlock, 4> four{
        __builtin_shufflevector(lo01, lo23, 0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23),
        __builtin_shufflevector(lo01, lo23, 8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14, 15,
                                30, 31),
        __builtin_shufflevector(hi01, hi23, 0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23),
        __builtin_shufflevector(hi01, hi23, 8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14, 15,
                                30, 31)};
    std::memcpy(out + 64 * j, four.data(), 64);
  }
}

// The searches from star a to every star at once, each as the search of a
// fresh entry (all 255) visiting the stars highest first would leave its
// entry: for the star b at k = stars - 1 - b of the search's order, its
// least turns within the normal range and their first star, and the least
// of all and theirs (255 for none). A search ends past the first star
// within the normal range under 2 turns: here its entry stops taking
// answers from there on.
class searchesFrom {
 public:
  searchesFrom(aiArena& ai, aiArena::stopOverTurns& r, int p, int a, int stars) {
    for (auto* v : {&inRange_, &inRangeVia_, &all_, &allVia_}) v->fill(splat(255));
    const std::uint8_t* const u = turnsFrom(ai, r, p, a, stars);
    const std::uint8_t* const t6 = ai.mem.data() + aiArena::at(starTurns);
    const std::uint8_t* const extended = ai.mem.data() + aiArena::at(extendedRangeMask);
    for (int k = 0; k < stars; ++k) {
      const int i = stars - 1 - k;
      const std::uint8_t ui = u[k];
      const std::uint8_t out = r.outside[static_cast<std::size_t>(k)];
      if (r.barred[static_cast<std::size_t>(k)] != 0) {
        // No stop-over: visited by the search for itself alone, when it
        // lies in the extended range.
        if ((extended[i] & 1u << p) != 0 && byte(inRange_, k) >= 2)
          take(k, visitTurns::sum(ui, t6[i * 576 + i * 8 + p]), out, static_cast<std::uint8_t>(i));
        continue;
      }
      takeRow(ui, turnsFrom(ai, r, p, i, stars), out, i == a ? -1 : i, stars);
    }
  }
  // The entry the search to the k-th star leaves (its first stars 255 for
  // none).
  std::array<std::uint8_t, 4> entry(int k) const {
    return {byte(inRange_, k), byte(inRangeVia_, k), byte(all_, k), byte(allVia_, k)};
  }

 private:
  using row = std::array<byteBlock, kBlocks>;
  static std::uint8_t byte(const row& r, int k) {
    return r[static_cast<std::size_t>(k / 16)][k % 16];
  }
  static void setByte(row& r, int k, std::uint8_t v) {
    r[static_cast<std::size_t>(k / 16)][k % 16] = v;
  }
  void take(int k, std::uint8_t turns, std::uint8_t out, std::uint8_t via) {
    const auto within = static_cast<std::uint8_t>(turns | out);
    if (within < byte(inRange_, k)) {
      setByte(inRange_, k, within);
      setByte(inRangeVia_, k, via);
    }
    if (turns < byte(all_, k)) {
      setByte(all_, k, turns);
      setByte(allVia_, k, via);
    }
  }
  // Star i as a stop-over for every destination whose search goes on
  // (i -1 for star a itself, through which the first star is the
  // destination).
  void takeRow(std::uint8_t ui, const std::uint8_t* w, std::uint8_t out, int i, int stars) {
    const byteBlock u = splat(ui);
    const byteBlock outside = splat(out);
    const byteBlock one = splat(1);
    for (int j = 0; j < kBlocks; ++j) {
      const auto at = static_cast<std::size_t>(j);
      byteBlock via = splat(static_cast<std::uint8_t>(i));
      if (i < 0) {
        for (int k = 0; k < 16; ++k) via[k] = static_cast<std::uint8_t>(stars - 1 - (16 * j + k));
      }
      byteBlock wj;
      std::memcpy(&wj, w + 16 * j, 16);
      byteBlock turns = u + wj;
      turns |= reinterpret_cast<byteBlock>(turns < u);  // saturated at 255
      const byteBlock within = turns | outside;
      const byteBlock was = inRange_[at];
      const byteBlock wasAll = all_[at];
      // The search goes on while its least within the range is 2 or more.
      const auto on = reinterpret_cast<byteBlock>(was > one);
      const byteBlock in = reinterpret_cast<byteBlock>(within < was) & on;
      const byteBlock any = reinterpret_cast<byteBlock>(turns < wasAll) & on;
      inRange_[at] = (within & in) | (was & ~in);
      inRangeVia_[at] = (via & in) | (inRangeVia_[at] & ~in);
      all_[at] = (turns & any) | (wasAll & ~any);
      allVia_[at] = (via & any) | (allVia_[at] & ~any);
    }
  }
  row inRange_, inRangeVia_, all_, allVia_;
};

// Works out the table-7 entry at e on its first request.
// Plain when the entry and every position it reads lie inside the block.
// The answer is kept in `kept` too when given.
template <bool Plain>
void findStopOver(Game& g, aiArena& ai, int p, int a, int b, std::int64_t e, keptRow* kept) {
  const State& s = *g.state;
  const arenaBytes<Plain> rd{ai};
  // Inside the block the entry is held here and written back at the end
  // (nothing in between reads table 7); elsewhere every read and write goes
  // to the block as it comes.
  std::array<std::uint8_t, 4> held{rd(e), rd(e + 1), rd(e + 2), rd(e + 3)};
  if (!Plain && ai.stopOversKept) {
    // Its writes may land anywhere in the block: no answer is kept for
    // the rest of the analysis.
    copyLayoutRowsRead(ai);
    ai.stopOverAnswersOff = true;
  }
  const auto get = [&](int k) { return Plain ? held[static_cast<std::size_t>(k)] : ai.u8(e + k); };
  const auto set = [&](int k, int value) {
    if (Plain)
      held[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value);
    else
      ai.setU8(e + k, static_cast<std::uint32_t>(value));
  };
  const auto t6 = aiArena::at(starTurns);
  const auto normal = aiArena::at(rangeMask);
  const auto extended = aiArena::at(extendedRangeMask);
  const unsigned bit = p >= 0 && p < 8 ? 1u << p : 0u;
  const auto turns6 = [&](int from, int to) { return rd(t6 + from * 576 + to * 8 + p); };
  straightFlight(g, p, a, b, rd, set);
  const auto visit = [&](int i) {
    const int u = turns6(a, i);
    const int w = turns6(i, b);
    const int via = i == a ? b : i;
    if ((rd(normal + i) & bit) != 0 && u + w < get(0)) {
      set(0, u + w);
      set(1, via);
    }
    if (u + w < get(2)) {
      set(2, u + w);
      set(3, via);
    }
  };
  const int stars = nStars(s);
  if (get(1) == 255 && Plain && ai.stopOversKept) {
    // The kept stop-overs and the destination itself when it lies in the
    // extended range, highest first. Star by star the search keeps the
    // first least turns within the normal range and the first least of
    // all, and stops once the former is under 2: so it visits the stars up
    // to the first within the normal range under 2 turns, and the two
    // picks are the first least there.
    if (held[0] >= 2) {
      aiArena::stopOverTurns& rows = stopOverRows(ai, p, stars);
      const std::uint8_t* u = turnsFrom(ai, rows, p, a, stars);
      const std::uint8_t* w = turnsTo(ai, rows, p, b, stars);
      visitTurns t(u, w, rows);
      if (b < stars && (rd(extended + b) & bit) != 0) t.visit(u, w, rows, stars - 1 - b);
      const auto via = [&](int k) {
        const int i = stars - 1 - k;
        return static_cast<std::uint8_t>(i == a ? b : i);
      };
      const std::uint8_t leastIn = least(t.inRange);
      if (leastIn < 2) {
        // Under 2 within the normal range: bits 7..1 clear. Before that
        // star every one within the normal range takes 2 or more, and the
        // least of all there is under 2 too.
        const int end = firstByte(t.inRange.data(), 0, 1);
        if (t.inRange[static_cast<std::size_t>(end)] < held[0]) {
          held[0] = t.inRange[static_cast<std::size_t>(end)];
          held[1] = via(end);
        }
        int at = firstByte(t.all.data(), 0, 1);
        for (int k = at + 1; t.all[static_cast<std::size_t>(at)] != 0 && k <= end; ++k) {
          if (t.all[static_cast<std::size_t>(k)] == 0) at = k;
        }
        if (t.all[static_cast<std::size_t>(at)] < held[2]) {
          held[2] = t.all[static_cast<std::size_t>(at)];
          held[3] = via(at);
        }
      } else {
        if (leastIn < held[0]) {
          held[0] = leastIn;
          held[1] = via(firstByte(t.inRange.data(), leastIn, 0));
        }
        const std::uint8_t any = least(t.all);
        if (any < held[2]) {
          held[2] = any;
          held[3] = via(firstByte(t.all.data(), any, 0));
        }
      }
    }
  } else if (get(1) == 255) {
    for (int i = stars - 1; i >= 0 && get(0) >= 2; --i) {
      if ((rd(extended + i) & bit) == 0) continue;
      if (i != b && !stopOver(s.Stars[static_cast<std::size_t>(i)], bit)) continue;
      visit(i);
    }
  }
  if (get(1) == 255) set(1, 72);
  if (get(3) == 255) set(3, 72);
  if (Plain) {
    for (int k = 0; k < 4; ++k) ai.setU8(e + k, held[static_cast<std::size_t>(k)]);
    if (kept != nullptr) kept->keep(b, held);
  }
}

}  // namespace

void keepStopOvers(Game& g) {
  aiArena& ai = arena(g);
  const State& s = *g.state;
  const int stars = nStars(s);
  // Each star read once: the empires it serves as a stop-over for, within
  // their extended range.
  std::array<std::uint8_t, kMaxStars> usable{};
  for (int i = 0; i < stars; ++i) {
    const save::Star& st = s.Stars[static_cast<std::size_t>(i)];
    unsigned empires = 0;
    for (unsigned rest = ai.u8(aiArena::at(extendedRangeMask) + i); rest != 0; rest &= rest - 1) {
      const unsigned bit = rest & (0u - rest);
      if (stopOver(st, bit)) empires |= bit;
    }
    usable[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(empires);
  }
  for (int p = 0; p < kMaxPlayers; ++p) {
    auto& list = ai.stopOverStars[static_cast<std::size_t>(p)];
    list.clear();
    for (int i = stars - 1; i >= 0; --i) {
      if ((usable[static_cast<std::size_t>(i)] >> p & 1) != 0)
        list.push_back(static_cast<std::uint8_t>(i));
    }
  }
  ai.stopOversKept = true;
  ai.stopOverAnswersChecked = 0;
  ai.stopOverAnswersOff = false;
}

void dropStopOvers(Game& g) {
  aiArena& ai = arena(g);
  for (auto& list : ai.stopOverStars) list.clear();
  for (auto& rows : ai.stopOverRows) rows.made = false;
  ai.stopOversKept = false;
  ai.stopOverAnswersChecked = 0;
  ai.stopOverAnswersOff = false;
}

int playerNTurnsFromStarToStarWithIntermediate(Game& g, aiArena& ai, int p, int a, int b,
                                               int* first, bool any) {
  const std::int64_t e = aiArena::at(viaTurns) + a * 2304 + b * 32 + p * 4;
  // The whole entry lies inside the block for stars 0..71 and players
  // 0..7, which an analysis's arena always holds whole.
  if (ai.mem.size() == kArenaSize && p >= 0 && p < kMaxPlayers && a >= 0 && a < kMaxStars &&
      b >= 0 && b < kMaxStars) {
    std::uint8_t* entry = ai.mem.data() + e;
    if (entry[1] == 255) {
      if (ai.starTurnsKept)
        ai.starTurnsKept->viaEntriesOf(a, p, b < 64 ? std::uint64_t{1} << b : 0,
                                       b < 64 ? 0 : std::uint64_t{1} << (b - 64));
      // While the analysis keeps its stop-overs, an answer is the one kept
      // from an analysis before where nothing it rests on has changed since.
      keptRow* kept = nullptr;
      if (ai.stopOversKept && entry[0] == 255 && entry[2] == 255 && entry[3] == 255)
        kept = keptAnswers(*g.state, ai, p, a);
      if (kept != nullptr && kept->bytes[1][static_cast<std::size_t>(b)] != 255)
        std::memcpy(entry, kept->entry(b).data(), 4);
      else
        findStopOver<true>(g, ai, p, a, b, e, kept);
    }
    if (first != nullptr) {
      const int f = entry[any ? 3 : 1];
      *first = f > 71 ? -1 : f;
    }
    return entry[any ? 2 : 0];
  }
  if (ai.u8(e + 1) == 255) {
    blockWrittenAnywhere(ai);
    findStopOver<false>(g, ai, p, a, b, e, nullptr);
  }
  if (first != nullptr) {
    const int f = ai.u8(e + (any ? 3 : 1));
    *first = f > 71 ? -1 : f;
  }
  return ai.u8(e + (any ? 2 : 0));
}

void playerNTurnsRowWithIntermediate(Game& g, aiArena& ai, int p, int a, bool any, int stars,
                                     const std::uint8_t* want, std::uint8_t* turns) {
  if (ai.mem.size() != kArenaSize || p < 0 || p >= kMaxPlayers || a < 0 || a >= kMaxStars ||
      stars > kMaxStars) {
    for (int b = 0; b < stars; ++b) {
      if (want[b] != 0)
        turns[b] = static_cast<std::uint8_t>(
            playerNTurnsFromStarToStarWithIntermediate(g, ai, p, a, b, nullptr, any));
    }
    return;
  }
  // The row's entries lie 32 bytes apart, all inside the block; so do the
  // kept answers, a byte row of four each.
  // A search writes only its own entry and kept answer: the block, the
  // kept answers and whether there are any stay where they are.
  const std::int64_t row = aiArena::at(viaTurns) + a * 2304 + p * 4;
  std::uint8_t* const entries = ai.mem.data() + row;
  const bool keptStopOvers = ai.stopOversKept;
  const int at = any ? 2 : 0;
  const int searchStars = nStars(*g.state);
  // An entry that no search wrote since table 7 was last filled holds 255
  // throughout, and is not read; while the marks are not known, every
  // entry is read.
  std::array<std::uint64_t, 2> marked{~std::uint64_t{0}, ~std::uint64_t{0}};
  if (ai.starTurnsKept && ai.starTurnsKept->viaEntriesKnown)
    marked = ai.starTurnsKept->viaEntriesWritten[static_cast<std::size_t>(a * 8 + p)];
  // The entries asked (a bit per star, 0..63 then 64..71), less those
  // already answered; then those written, of which `odd` are the entries a
  // search outside the block left partly written.
  starBits asked = bytesNotEqual(want, stars, 0);
  starBits odd{};
  for (std::size_t w = 0; w < 2; ++w) {
    for (std::uint64_t left = asked[w] & marked[w]; left != 0; left &= left - 1) {
      const int b = static_cast<int>(w * 64) + std::countr_zero(left);
      const std::uint8_t* const entry = entries + b * 32;
      if (entry[1] != 255) {
        turns[b] = entry[at];
        asked[w] &= ~(left & (0 - left));
        continue;
      }
      std::uint32_t was;
      std::memcpy(&was, entry, 4);
      if (was != 0xFFFFFFFFu) odd[w] |= left & (0 - left);
    }
  }
  const starBits& written = asked;
  // The fresh entries (all 255): those with a kept answer take it, the
  // others are searched, one by one as they come past the stars searched
  // or without kept stop-overs, else together below.
  const starBits blank{asked[0] & ~odd[0], asked[1] & ~odd[1]};
  keptRow* kept = nullptr;
  if (keptStopOvers && (blank[0] | blank[1]) != 0) kept = keptAnswers(*g.state, ai, p, a);
  starBits answered{};
  if (kept != nullptr) {
    const starBits known = bytesNotEqual(kept->bytes[1].data(), kMaxStars, 255);
    answered = {blank[0] & known[0], blank[1] & known[1]};
  }
  starBits searched{};
  if (keptStopOvers) {
    const starBits below = starsBelow(searchStars);
    searched = {blank[0] & ~answered[0] & below[0], blank[1] & ~answered[1] & below[1]};
  }
  // The kept answers as entries, four bytes each.
  alignas(16) std::array<std::uint8_t, 4 * kRow> keptEntries;
  if ((answered[0] | answered[1]) != 0) entriesOf(*kept, keptEntries.data());
  for (std::size_t w = 0; w < 2; ++w) {
    for (std::uint64_t left = answered[w]; left != 0; left &= left - 1) {
      const int b = static_cast<int>(w * 64) + std::countr_zero(left);
      std::memcpy(entries + b * 32, keptEntries.data() + 4 * b, 4);
    }
  }
  if ((answered[0] | answered[1]) != 0) {
    // Their turns a block at a time where the block lies inside the row,
    // the rest one by one.
    const std::uint8_t* const keptTurns = kept->bytes[static_cast<std::size_t>(at)].data();
    const int inside = stars / 16;
    for (int j = 0; j < inside; ++j) {
      const auto bits = static_cast<unsigned>(
          answered[static_cast<std::size_t>(j / 4)] >> (16 * (j % 4)) & 0xFFFFu);
      if (bits == 0) continue;
      const byteBlock take = bytesOfBits(bits);
      const byteBlock v = (blockAt(keptTurns, j) & take) | (blockAt(turns, j) & ~take);
      std::memcpy(turns + 16 * j, &v, 16);
    }
    const starBits rest = starsFrom(16 * inside);
    for (std::size_t w = 0; w < 2; ++w) {
      for (std::uint64_t left = answered[w] & rest[w]; left != 0; left &= left - 1) {
        const int b = static_cast<int>(w * 64) + std::countr_zero(left);
        turns[b] = keptTurns[b];
      }
    }
  }
  // A search writes only its own entry and kept answer.
  for (std::size_t w = 0; w < 2; ++w) {
    for (std::uint64_t left = asked[w] & ~searched[w] & ~answered[w]; left != 0; left &= left - 1) {
      const int b = static_cast<int>(w * 64) + std::countr_zero(left);
      const std::uint64_t bit = left & (0 - left);
      findStopOver<true>(g, ai, p, a, b, row + b * 32, (odd[w] & bit) != 0 ? nullptr : kept);
      turns[b] = entries[b * 32 + at];
    }
  }
  std::array<std::uint8_t, kMaxStars> fresh;
  int nFresh = 0;
  for (std::size_t w = 0; w < 2; ++w) {
    for (std::uint64_t left = searched[w]; left != 0; left &= left - 1)
      fresh[static_cast<std::size_t>(nFresh++)] =
          static_cast<std::uint8_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(left)));
  }
  if (ai.starTurnsKept) ai.starTurnsKept->viaEntriesOf(a, p, written[0], written[1]);
  if (nFresh < kSearchesTogether) {
    for (int n = 0; n < nFresh; ++n) {
      const int b = fresh[static_cast<std::size_t>(n)];
      findStopOver<true>(g, ai, p, a, b, row + b * 32, kept);
      turns[b] = entries[b * 32 + at];
    }
    return;
  }
  // The straight flights first; the searches they leave are made together
  // when there are enough of them.
  const arenaBytes<true> rd{ai};
  std::array<std::array<std::uint8_t, 4>, kMaxStars> held;
  int nOpen = 0;
  for (int n = 0; n < nFresh; ++n) {
    std::array<std::uint8_t, 4>& h = held[static_cast<std::size_t>(n)];
    h = {255, 255, 255, 255};
    straightFlight(g, p, a, fresh[static_cast<std::size_t>(n)], rd, [&](int i, int v) {
      h[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    });
    if (h[1] == 255) ++nOpen;
  }
  std::optional<searchesFrom> found;
  if (nOpen >= kSearchesTogether)
    found.emplace(ai, stopOverRows(ai, p, searchStars), p, a, searchStars);
  for (int n = 0; n < nFresh; ++n) {
    const int b = fresh[static_cast<std::size_t>(n)];
    keptRow* const k = kept;
    std::array<std::uint8_t, 4>& h = held[static_cast<std::size_t>(n)];
    if (h[1] == 255 && !found) {
      findStopOver<true>(g, ai, p, a, b, row + b * 32, k);
      turns[b] = entries[b * 32 + at];
      continue;
    }
    // The entry is put together byte by byte and stored whole once: a
    // whole read right after byte writes to it would wait for them.
    const std::array<std::uint8_t, 4> e = h[1] == 255 ? found->entry(searchStars - 1 - b) : h;
    const std::uint8_t first = e[1] == 255 ? 72 : e[1];
    const std::uint8_t firstAny = e[3] == 255 ? 72 : e[3];
    const std::uint32_t word = entryWord(e[0], first, e[2], firstAny);
    std::memcpy(entries + b * 32, &word, 4);
    if (k != nullptr) k->keep(b, {e[0], first, e[2], firstAny});
    turns[b] = any ? e[2] : e[0];
  }
}

int playerNTurnsFromStarToStarWithIntermediate(Game& g, int p, int a, int b, int* first, bool any) {
  return playerNTurnsFromStarToStarWithIntermediate(g, arena(g), p, a, b, first, any);
}

}  // namespace starmantle::game
