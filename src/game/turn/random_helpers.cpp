#include "game/turn/random_helpers.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace starmantle::game {
namespace {

// The byte form compares only the low 16 bits of the draw, as the classic
// routine did; the wider forms compare all of it.
template <class W, bool Low16>
std::int16_t weightedChoice(random::Source& r, std::span<const W> weights) {
  std::uint32_t total = 0;
  for (const W w : weights) total += w;
  if (total == 0) return -1;
  std::uint32_t c = r.Random(total);
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const std::uint32_t seen = Low16 ? (c & 0xFFFFu) : c;
    if (seen <= weights[i]) return static_cast<std::int16_t>(i);
    c -= weights[i];
  }
  // Only a sum that wrapped past 2^32 can leave the draw unmatched.
  return -1;
}

template <class T>
void shuffle(random::Source& r, std::span<T> list) {
  // Lengths were signed 16-bit: a longer list shuffles its first 32767.
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(list.size(), 0x7FFF));
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t a = r.Random(n - i);
    std::swap(list[i], list[i + a - 1]);
  }
}

}  // namespace

std::int16_t getWeightedChoiceChar(random::Source& r, std::span<const std::uint8_t> weights) {
  return weightedChoice<std::uint8_t, true>(r, weights);
}

std::int16_t getWeightedChoiceShort(random::Source& r, std::span<const std::uint16_t> weights) {
  return weightedChoice<std::uint16_t, false>(r, weights);
}

std::int16_t getWeightedChoiceInt(random::Source& r, std::span<const std::uint32_t> weights) {
  return weightedChoice<std::uint32_t, false>(r, weights);
}

int getWeightedChoice(random::Source& r, std::span<const std::uint16_t> weights) {
  std::vector<std::uint16_t> w(weights.begin(), weights.end());
  auto sum = [&w] {
    std::uint32_t total = 0;
    for (const std::uint16_t v : w) total += v;
    return total;
  };
  while (sum() > 511) {
    for (auto& v : w) v = static_cast<std::uint16_t>(v / 2);
  }
  return std::max<int>(getWeightedChoiceShort(r, w), 0);
}

void shuffleChar(random::Source& r, std::span<std::uint8_t> list) { shuffle(r, list); }
void shuffleSint(random::Source& r, std::span<std::int16_t> list) { shuffle(r, list); }
void shuffleInt(random::Source& r, std::span<std::int32_t> list) { shuffle(r, list); }

}  // namespace starmantle::game
