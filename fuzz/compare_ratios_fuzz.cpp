// The computer players' exact ratio comparison against cross-multiplication
// in 64 bits, zero denominators included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/ai/fleets.h"

namespace {

// x/0 with x above 0 is above every ratio with a denominator; 0/0 is 0.
int exact(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  const bool infA = b == 0 && a != 0, infC = d == 0 && c != 0;
  if (infA || infC) return infA == infC ? 0 : infA ? 1 : -1;
  if (b == 0) b = 1;
  if (d == 0) d = 1;
  const std::uint64_t l = std::uint64_t{a} * d, r = std::uint64_t{c} * b;
  return l < r ? -1 : l > r ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint32_t v[4] = {};
  std::memcpy(v, data, size < sizeof v ? size : sizeof v);
  const int got = starmantle::game::compareRatios(v[0], v[1], v[2], v[3]);
  if (got != exact(v[0], v[1], v[2], v[3])) std::abort();
  if (starmantle::game::compareRatios(v[2], v[3], v[0], v[1]) != -got) std::abort();
  return 0;
}
