#include "game/turn/turn_history.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "base/bytes.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/turn/rules_common.h"
#include "game/turn/turn_buildings.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kMaxScale = 0xFFFF;

// The smallest scale from the current one up that brings the value to 250
// or less; the same as growing the scale by one until it does.
std::uint32_t grownScale(Game& g, std::uint32_t value, std::uint32_t scale) {
  if (value / scale <= 250) return scale;
  const std::uint32_t want = value / 251 + 1;
  if (want > kMaxScale) {
    // The classic loop would wrap its 16-bit scale to 0 and divide by it.
    logOnce(g, "Record_History_: a series value too large for its scale; the scale stops at 65535");
    return kMaxScale;
  }
  return want;
}

}  // namespace

std::array<std::uint32_t, 8> computeTotalBuildingCosts(Game& g) {
  State& s = *g.state;
  const auto cost = buildingCosts(g);
  using Buildings = decltype(save::Colony::Buildings);
  static_assert(std::tuple_size_v<decltype(cost)> == std::tuple_size_v<Buildings>);
  // Each empire's colonies having each building, then the costs once per
  // empire: a byte per count holds, as an empire has at most all colonies.
  static_assert(kMaxColonies <= 255);
  std::array<std::array<std::uint8_t, std::tuple_size_v<Buildings>>, 8> having{};
  for (int c = 0; c < s.NumColonies; ++c) {
    const save::Colony& col = s.colony(c);
    if (col.Owner < 0 || col.Owner >= kMaxPlayers || col.IsOutpost != 0) continue;
    auto& n = having[static_cast<std::size_t>(col.Owner)];
    // Without a branch per building, so that the count runs over whole
    // vectors of buildings.
    for (std::size_t b = 0; b < n.size(); ++b)
      n[b] = static_cast<std::uint8_t>(n[b] + (col.Buildings[b] != 0 ? 1 : 0));
  }
  std::array<std::uint32_t, 8> total{};
  for (std::size_t p = 0; p < total.size(); ++p) {
    for (std::size_t b = 0; b < cost.size(); ++b) total[p] += having[p][b] * cost[b];
  }
  return total;
}

void recordHistory(Game& g) {
  State& s = *g.state;
  std::uint8_t* vosk = s.VoskSavegame.data();
  for (int at : {4, 6, 8, 10}) {
    if (base::loadU16(vosk + at) == 0) store16(vosk + at, 1);
  }
  const int players = std::clamp<int>(s.NumPlayers, 0, kMaxPlayers);

  // Series 0 fleet, 1 technology, 2 population, 3 buildings.
  std::array<std::array<std::uint32_t, 4>, kMaxPlayers> value{};
  const auto fleet = [&](const save::Ship& sh) {
    if ((sh.Status == 0 || sh.Status == 1) && sh.Owner >= 0 && sh.Owner < players) {
      value[static_cast<std::size_t>(sh.Owner)][0] += 20u << (sh.Design.Size & 31);
    }
  };
  const int numShips = s.NumShips;
  const int inTable = std::clamp(numShips, 0, kMaxShips);
  for (int i = 0; i < inTable; ++i) fleet(s.Ships[static_cast<std::size_t>(i)]);
  for (int i = kMaxShips; i < numShips; ++i) fleet(s.ship(i));  // logged
  const auto buildings = computeTotalBuildingCosts(g);
  for (int p = 0; p < players; ++p) {
    const save::Player& pl = s.Players[static_cast<std::size_t>(p)];
    auto& v = value[static_cast<std::size_t>(p)];
    v[1] = static_cast<std::uint32_t>(pl.KnownTechCost);
    v[2] = static_cast<std::uint32_t>(static_cast<std::int32_t>(pl.Population));
    v[3] = buildings[static_cast<std::size_t>(p)];
  }

  std::array<std::uint32_t, 4> oldScale{};
  for (int k = 0; k < 4; ++k)
    oldScale[static_cast<std::size_t>(k)] =
        base::loadU16(vosk + kHistoryScale[static_cast<std::size_t>(k)]);
  auto scale = oldScale;
  for (int p = 0; p < players; ++p) {
    for (int k : {2, 3, 1, 0}) {
      auto& sc = scale[static_cast<std::size_t>(k)];
      sc = grownScale(g, value[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)], sc);
    }
  }

  int position = base::loadU16(vosk + kHistoryPosition);
  if (position >= kHistoryColumns) {
    logOnce(g, "Record_History_: the history column lies past the last; column 0 is written");
    position = 0;
  }
  // A stored column b of a series whose scale grew becomes b * old / new;
  // the columns of the series whose scale stayed are left as they are.
  // With m the ratio old / new rounded up at 24 bits, b * m >> 24 is that
  // quotient exactly for every b up to 255 (its error stays under 1 / new),
  // and splits into 16-bit products that run over whole vectors of
  // columns.
  std::array<bool, 4> grown{};
  std::array<std::uint16_t, 4> ratioHigh{}, ratioLow{};
  for (std::size_t k = 0; k < 4; ++k) {
    grown[k] = scale[k] != oldScale[k];
    if (!grown[k]) continue;
    const auto m = static_cast<std::uint32_t>((std::uint64_t{oldScale[k]} << 24) / scale[k] + 1);
    ratioHigh[k] = static_cast<std::uint16_t>(m >> 16);
    ratioLow[k] = static_cast<std::uint16_t>(m);
  }
  for (int p = 0; p < players; ++p) {
    auto& history = s.Players[static_cast<std::size_t>(p)].History;
    for (std::size_t k = 0; k < 4; ++k) {
      if (!grown[k]) continue;
      const std::uint16_t high = ratioHigh[k], low = ratioLow[k];
      for (auto& b : history[k]) {
        const std::uint16_t x = b;
        const auto lowPart = static_cast<std::uint16_t>(std::uint32_t{x} * low >> 16);
        b = static_cast<std::uint8_t>(static_cast<std::uint16_t>(x * high + lowPart) >> 8);
      }
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // Above 250 only where the scale stopped at its 16-bit limit.
      history[k][static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(
          std::min(value[static_cast<std::size_t>(p)][k] / scale[k], 255u));
    }
  }

  const int next = position + 1;
  store16(vosk + kHistoryPosition, next >= kHistoryColumns ? 0 : next);
  for (std::size_t k = 0; k < 4; ++k) store16(vosk + kHistoryScale[k], static_cast<int>(scale[k]));
}

}  // namespace starmantle::game
