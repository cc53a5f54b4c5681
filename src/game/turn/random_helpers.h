#pragma once

// Weighted choices and shuffles on the game's one random sequence. The
// number and order of draws is part of every caller's rule.

#include <cstdint>
#include <span>

#include "random/source.h"

namespace starmantle::game {

// An index chosen with probability proportional to its weight: one draw of
// 1..sum (the sum taken modulo 2^32); -1 without drawing when the weights
// sum to 0.
std::int16_t getWeightedChoiceChar(random::Source& r, std::span<const std::uint8_t> weights);
std::int16_t getWeightedChoiceShort(random::Source& r, std::span<const std::uint16_t> weights);
std::int16_t getWeightedChoiceInt(random::Source& r, std::span<const std::uint32_t> weights);

// The choice of the turn rules' victims: the weights halved until they sum
// below 512, then one draw of 1..sum; 0 without drawing when they sum to 0.
int getWeightedChoice(random::Source& r, std::span<const std::uint16_t> weights);

// The list in random order, in place: position i swaps with i + a - 1 for a
// drawn in 1..n-i, so n elements take exactly n draws.
void shuffleChar(random::Source& r, std::span<std::uint8_t> list);
void shuffleSint(random::Source& r, std::span<std::int16_t> list);
void shuffleInt(random::Source& r, std::span<std::int32_t> list);

// A uniform pick over the candidates of a scan: the k-th candidate draws
// 1..k and is the pick on a 1, so every candidate costs one draw.
struct uniformPick {
  random::Source& r;
  std::uint32_t k = 0;
  int pick = -1;
  void offer(int candidate) {
    if (r.Random(++k) == 1) pick = candidate;
  }
};

}  // namespace starmantle::game
