#include "random/source.h"

#include <ctime>

namespace starmantle::random {

void Source::Randomize() { Seed = static_cast<std::uint32_t>(std::time(nullptr)); }

std::uint32_t Source::Random(std::uint32_t n) {
  if (n == 0) return 1;
  const std::uint32_t limit = 0xFFFFFFFFu / n;
  const std::uint32_t bound = n * limit;
  do {
    step();
  } while (Seed >= bound);
  return Seed / limit + 1;
}

}  // namespace starmantle::random
