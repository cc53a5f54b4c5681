/*
 * Checks that itoa10 puts a minus before negatives alone and keeps each digit, from zero to both
 * ends of the 32-bit range, whose lowest number has no 32-bit positive.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/newgame/services.h"

namespace starmantle::game {
namespace {

TEST(Itoa10, DecimalWithASignBeforeANegative) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "0"},
      {-7, "-7"},
      {1234, "1234"},
      {10, "10"},
      {-50, "-50"},
      {std::numeric_limits<std::int32_t>::max(), "2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(itoa10(n), text) << n;
}

}  // namespace
}  // namespace starmantle::game
