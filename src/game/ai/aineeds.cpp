// Turn step Compute_Empire_Building_Needs_: what every empire owns (colony
// ships, transports, spies, warships by size and strength) and, compared
// with its neighbours, what it wants: the largest hull, the warship
// strength it lacks, transports, spies and freighters.
#include <fmt/format.h>

#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "game/ai/analysis.h"
#include "game/ai/needs.h"
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"

namespace starmantle::game {
namespace {

// Five bytes are read from here, for difficulty 0 to 4, and kSizeWeight begins right after them:
// 0xCF38A + 5 = 0xCF38F.
constexpr std::uint32_t kHumanWeight = 0xCF38A;  // a byte per difficulty
constexpr std::uint32_t kSizeWeight = 0xCF38F;   // a byte per hull size 0..5

// Each empire has 58 bytes. The words used here are colonies at 0, contacts at 10 and the
// neighbour count at 12; a flag byte per empire starts at 14.
std::int64_t info(int p, int byte) { return aiArena::at(playerInfo) + p * 58 + byte; }

int neighbours(const aiArena& ai, int p) { return static_cast<std::int16_t>(ai.u16(info(p, 12))); }
bool isNeighbour(const aiArena& ai, int p, int i) { return ai.u8(info(p, 14 + i)) != 0; }

int sizeWeight(Game& g, int size) {
  // The table has six bytes, so a larger hull would read whatever follows it. Such a ship still
  // counts in the other totals.
  if (size < 0 || size > 5) {
    logOnce(g, fmt::format("Compute_Empire_Building_Needs_: hull size {} has no weight; counted 0",
                           size));
    return 0;
  }
  return g.exe->u8(kSizeWeight + static_cast<std::uint32_t>(size));
}

// The empires whose strengths a ship's mean reads, and how: the same for
// every ship of one owner.
struct strengthReaders {
  bool neighbours = false;  // else the humans' mean
  int n = 0;
  std::array<std::uint8_t, kMaxPlayers> player{};
  std::array<bool, kMaxPlayers> human{};
};

// The result depends on the owner alone, so one list serves all its ships. If every neighbour is
// eliminated, n stays 0 and the mean is 0; the humans are not used instead.
strengthReaders readersOf(Game& g, int o) {
  const State& s = *g.state;
  const aiArena& ai = arena(g);
  strengthReaders r;
  r.neighbours = neighbours(ai, o) != 0;
  for (int i = 0; i < nPlayers(s); ++i) {
    const Player& p = s.Players[static_cast<std::size_t>(i)];
    if (i == o || p.Eliminated) continue;
    if (r.neighbours ? !isNeighbour(ai, o, i) : !isHuman(p)) continue;
    r.player[static_cast<std::size_t>(r.n)] = static_cast<std::uint8_t>(i);
    r.human[static_cast<std::size_t>(r.n++)] = isHuman(p);
  }
  return r;
}

// Without neighbours this is the humans' mean, and with neighbours of one kind only, their mean.
// With both kinds the two minima decide.
std::int16_t meanStrength(Game& g, const aiArena& ai, const strengthReaders& r, int ship) {
  // The ship's row of strengths, one against each empire, read at once.
  const std::int64_t row = aiArena::at(shipStrengths) + ship * 16;
  std::array<std::uint16_t, kMaxPlayers> against{};
  // A row that is not wholly inside the arena is read word by word through u16 instead of being
  // copied.
  if (ai.inside(row, 16)) {
    static_assert(std::endian::native == std::endian::little);
    std::memcpy(against.data(), ai.mem.data() + row, 16);
  } else {
    for (int p = 0; p < kMaxPlayers; ++p)
      against[static_cast<std::size_t>(p)] = ai.u16(row + p * 2);
  }
  const auto strength = [&](int k) {
    return static_cast<std::int32_t>(against[r.player[static_cast<std::size_t>(k)]]);
  };
  if (!r.neighbours) {
    std::int32_t sum = 0;
    for (int k = 0; k < r.n; ++k) sum += strength(k);
    return static_cast<std::int16_t>(r.n == 0 ? 0 : sum / r.n);
  }
  std::int32_t minH = 0, sumH = 0, minC = 0, sumC = 0;
  int nH = 0, nC = 0;
  for (int k = 0; k < r.n; ++k) {
    const std::int32_t v = strength(k);
    if (r.human[static_cast<std::size_t>(k)]) {
      minH = nH == 0 ? v : std::min(minH, v), sumH += v, ++nH;
    } else {
      minC = nC == 0 ? v : std::min(minC, v), sumC += v, ++nC;
    }
  }
  if (nH > 0) {
    if (nC == 0) return static_cast<std::int16_t>(sumH / nH);
    // A weaker computer neighbour decides alone. Otherwise the human minimum weighs k to 1: with k
    // = 3, minH = 40 and minC = 60 the result is (120 + 60) / 4 = 45.
    if (minC < minH) return static_cast<std::int16_t>(minC);
    const int k = g.exe->u8(kHumanWeight + std::min<std::uint32_t>(g.settings.Data[212], 4));
    return static_cast<std::int16_t>((minH * k + minC) / (k + 1));
  }
  return static_cast<std::int16_t>(nC == 0 ? 0 : sumC / nC);
}

}  // namespace

std::int16_t meanShipStrength(Game& g, int ship) {
  const int o = g.state->ship(ship).Owner;
  if (o < 0 || o >= kMaxPlayers) return 0;
  return meanStrength(g, arena(g), readersOf(g, o), ship);
}

// Treaty states 4, 5 and 6 give levels 1, 2 and 3, and the highest among contacted empires counts.
// A level above 0 also cancels a planned sneak attack.
int playerWarLevel(Game& g, int a) {
  const Player& p = g.state->player(a);
  int level = 0;
  for (int i = 0; i < nPlayers(*g.state); ++i) {
    if (i == a || p.Contact[static_cast<std::size_t>(i)] == 0) continue;
    const int t = p.TreatyStatus[static_cast<std::size_t>(i)];
    level = std::max(level, t >= 4 && t <= 6 ? t - 3 : 0);
  }
  return level;
}

void computeEmpireBuildingNeeds(Game& g) {
  State& s = *g.state;
  if (!g.needs) g.needs = newRecord<aiBuildNeeds>();
  aiBuildNeeds& n = *g.needs;
  // The record is kept between turns and the ship loop only adds, so old sums must be cleared
  // first.
  n.strengthVsShips.fill(0);
  n.shipSizes.fill(0);
  n.strengthVsColony.fill(0);
  n.colonyShips.fill(0);
  n.transports.fill(0);
  // Nothing the means read changes over the ships.
  std::array<std::optional<strengthReaders>, kMaxPlayers> readers;
  const aiArena& ai = arena(g);
  for (int i = nShips(s) - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    const int p = sh.Owner;
    // Ships of status 6 pass, but are left out of the second strength sum and of slot 12.
    if ((sh.Status >= 5 && sh.Status != 6) || p < 0 || p >= kMaxPlayers) continue;
    const auto P = static_cast<std::size_t>(p);
    switch (sh.Design.Type) {
      case 0: {
        if (!readers[P]) readers[P] = readersOf(g, p);
        const std::int32_t mean = meanStrength(g, ai, *readers[P], i);
        const int size = sh.Design.Size;
        n.strengthVsShips[3 * P] += mean;
        if (sh.Status != 6) n.strengthVsShips[3 * P + 1] += mean;
        // Of an empire's 14 slots, 0 to 8 count ships by size, 9 is the wanted hull, 10 counts
        // warships, 11 and 12 sum size + 1, and 13 sums the weights.
        if (size <= 8) ++n.shipSizes[14 * P + static_cast<std::size_t>(size)];
        n.shipSizes[14 * P + 13] += sizeWeight(g, size);
        n.shipSizes[14 * P + 11] += size + 1;
        ++n.shipSizes[14 * P + 10];
        if (sh.Status != 6) n.shipSizes[14 * P + 12] += size + 1;
        break;
      }
      case 1:
        ++n.colonyShips[3 * P];
        if (sh.Status == 1 || sh.Status == 2) ++n.colonyShips[3 * P + 2];
        break;
      case 2:
        ++n.transports[2 * P];
        break;
      default:
        break;
    }
  }
  for (int p = 0; p < kMaxPlayers; ++p) {
    int placed = 0;
    for (std::uint8_t spies : s.Players[static_cast<std::size_t>(p)].Spies) placed += spies & 0x3F;
    n.spies[2 * static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(placed);
  }
  // This must follow both loops, because each empire's needs are measured against the others'
  // finished totals. The order also fixes who draws which random numbers.
  for (int p = nPlayers(s) - 1; p >= 0; --p) computeNeeds(g, p);
}

void computeNeeds(Game& g, int a) {
  State& s = *g.state;
  const aiArena& ai = arena(g);
  aiBuildNeeds& n = *g.needs;
  Player& pl = s.Players[static_cast<std::size_t>(a)];
  const auto A = static_cast<std::size_t>(a);
  const int R = neighbours(ai, a);
  const int o1 = pl.Objective == 1 ? 1 : 0;
  std::int32_t gMax = 0, l = 0, h = 0, f = 0, m = 0, e = 0;
  int k = 0, j = 0;
  for (int i = 0; i < nPlayers(s); ++i) {
    if (i == a) continue;
    if (R > 0 ? !isNeighbour(ai, a, i) : !isHuman(s.Players[static_cast<std::size_t>(i)])) continue;
    const auto I = static_cast<std::size_t>(i);
    gMax = std::max<std::int32_t>(gMax, n.transports[2 * I]);
    l += n.transports[2 * I];
    h = std::max<std::int32_t>(h, n.spies[2 * I]);
    f = std::max(f, n.strengthVsShips[3 * I]);
    m += n.strengthVsShips[3 * I];
    e = std::max(e, n.shipSizes[14 * I + 13]);
    // Only sizes above the largest found so far are searched, from the top, so k ends as the
    // largest hull among all compared empires.
    for (int z = 8; z > k; --z) {
      if (n.shipSizes[14 * I + static_cast<std::size_t>(z)] != 0) {
        k = z;
        break;
      }
    }
    ++j;
  }
  // With nobody to compare, the sums are 0 and this only prevents a division by zero.
  if (j == 0) j = 1;

  n.shipSizes[14 * A + 9] = k + 1;
  if (n.strengthVsShips[3 * A] > f || R == 0)
    n.shipSizes[14 * A + 9] += o1 + static_cast<std::int32_t>(s.Random.Random(2)) - 1;

  const std::int32_t colonies = static_cast<std::int16_t>(ai.u16(info(a, 0)));
  std::int32_t need = 0;
  const std::int32_t have = n.transports[2 * A];
  if (appKnown(pl, 189) && n.shipSizes[14 * A + 13] > 1) {
    // Halfway between the largest and the mean, rounded up: gMax = 6, l = 8 and j = 2 give (6 + 4
    // + 1) / 2 = 5.
    const std::int32_t w = (gMax + l / j + 1) / 2;
    if (have < w) need = w - have;
    if (R > 0) {
      const std::int32_t x = R + o1 + isqrt(colonies);
      if (have < x && need < x - have) need = x - have;
    }
    if (have >= 20) {
      need = 0;
    } else {
      // A third of the colonies, rounded up: 10 colonies allow 4 transports, or 1 without
      // neighbours.
      const std::int32_t most = (colonies + 2) / 3;
      if (need > most) need = R == 0 ? most / 4 : most;
    }
    if (need > 1 && pl.CommandUsed > pl.CommandTotal) need = 1;
  }
  n.transports[2 * A + 1] = static_cast<std::uint8_t>(need);

  // Objective 1 aims at the strongest rival itself; the others aim halfway between it and the
  // mean.
  if (o1 == 0) f = (f + m / j + 1) / 2;
  std::int32_t N = f > n.strengthVsShips[3 * A] ? f - n.strengthVsShips[3 * A] : 0;
  if (R == 0) N /= 2;
  if (N != 0 && pl.CommandUsed >= pl.CommandTotal) {
    if (pl.BC < 50 || pl.NetIncome < 50) {
      N = 0;
    } else if (pl.NetIncome < 1024) {
      // Income 400 keeps 20/32 of N, so 160 becomes 100; at peace that shrinks further to 10 / 16
      // = 0.
      N = N * isqrt(pl.NetIncome) / 32;
      if (playerWarLevel(g, a) == 0) N = isqrt(N) / 16;
    }
  } else if (R > 0) {
    if (s.Random.Random(static_cast<std::uint32_t>(10 - o1)) == 1) N += 1 + 4 * o1;
  }
  const std::int32_t weights = n.shipSizes[14 * A + 13];
  if (pl.NetIncome < 1024) {
    // Since e is never negative, weights is above 0 here. With e = 10 and weights = 40, N = 80
    // falls to 20.
    if (e < weights) N = e * N / weights;
  } else if (N < 10 && n.shipSizes[14 * A + 12] != 0) {
    // Strength per unit of size + 1, used to fill the free command points: 10 free at 5 each give
    // 50.
    const std::int32_t each = n.strengthVsShips[3 * A + 1] / n.shipSizes[14 * A + 12];
    N = n.shipSizes[14 * A + 11] < pl.CommandTotal
            ? (pl.CommandTotal - n.shipSizes[14 * A + 11]) * each
            : each * pl.NetIncome / 15;
  }
  n.strengthVsShips[3 * A + 2] = N;

  computeSpyNeed(g, a, h);
  if (n.colonyShips[3 * A] == 0) n.colonyShips[3 * A + 1] = 1;
  const int x = pl.FreightersFree - n.colonyShips[3 * A + 2];
  // The shortage is rounded up to groups of five: x = -1 gives 1, x = -6 gives 2.
  n.freightersWanted[A] = static_cast<std::uint8_t>(x >= 0 ? 0 : (4 - x) / 5);
}

void computeSpyNeed(Game& g, int a, int h) {
  State& s = *g.state;
  const aiArena& ai = arena(g);
  aiBuildNeeds& n = *g.needs;
  const Player& pl = s.Players[static_cast<std::size_t>(a)];
  const auto A = static_cast<std::size_t>(a);
  const int contacts = static_cast<std::int16_t>(ai.u16(info(a, 10)));
  const int room = 63 - (pl.Spies[A] & 0x3F);
  int S = 0;
  // Cleared before the early return, so last turn's wish does not survive it.
  n.spies[2 * A + 1] = 0;
  if (n.strengthVsShips[3 * A] < 1 || contacts <= 0 || room == 0) return;
  const int have = n.spies[2 * A];
  if (h > have) S = h - have;
  // The draw happens only when the first test holds, so reordering the tests would change later
  // random results.
  if (have < h + 2 && pl.Picks[9] >= static_cast<int>(s.Random.Random(100))) ++S;
  if (pl.Objective == 0 && s.Random.Random(2) == 1) ++S;
  // With many spies per contact the wish is damped: 9 becomes 3, and a single spy may be dropped
  // by a draw.
  if (S != 0 && have > (pl.Picks[9] > 0 ? 4 : 2) * contacts) {
    if (S > 1) {
      S = isqrt(S);
    } else if (pl.Picks[9] <= 0) {
      S = s.Random.Random(4) == 1 ? 1 : 0;
    }
  }
  // The empire's own entry holds its count in six bits, so the wish is capped at what still fits
  // below 64.
  n.spies[2 * A + 1] = static_cast<std::uint8_t>(std::min(S, room));
}

}  // namespace starmantle::game
