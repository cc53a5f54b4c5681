#pragma once

#include <cstdint>

namespace starmantle::random {

// The game's one random sequence: the classic 32-bit linear congruential
// generator, whose state every saved game carries. The order of draws is
// part of every rule that draws.
struct Source {
  std::uint32_t Seed = 0;

  std::uint32_t Get() const { return Seed; }
  void Set(std::uint32_t value) { Seed = value; }
  // Seeds from the clock: whole seconds since 1970, modulo 2^32.
  void Randomize();
  // A number in 1..n. n = 0 yields 1 without stepping.
  std::uint32_t Random(std::uint32_t n);

  void step() { Seed = Seed * 1103515245u + 12345u; }
};

}  // namespace starmantle::random
