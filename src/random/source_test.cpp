#include "random/source.h"

#include <gtest/gtest.h>

#include <ctime>

#include "random/draw_log.h"

namespace starmantle::random {
namespace {

TEST(Source, ClassicSequence) {
  Source s;
  s.Set(0);
  EXPECT_EQ(s.Random(10), 1u);
  EXPECT_EQ(s.Get(), 12345u);
  EXPECT_EQ(s.Random(6), 5u);
  EXPECT_EQ(s.Get(), 3554416254u);

  s.Set(1);
  EXPECT_EQ(s.Random(6), 2u);
  EXPECT_EQ(s.Get(), 1103527590u);
}

TEST(Source, ZeroDrawsNothingAndOneStillSteps) {
  Source s{77};
  EXPECT_EQ(s.Random(0), 1u);
  EXPECT_EQ(s.Get(), 77u);
  EXPECT_EQ(s.Random(1), 1u);
  EXPECT_EQ(s.Get(), 77u * 1103515245u + 12345u);
}

// Finds a seed whose next step lands on target (the step is invertible).
std::uint32_t seedBefore(std::uint32_t target) {
  // 1103515245 * 0x4E6CE3C5 == 1 (mod 2^32)... computed here to stay honest.
  std::uint32_t inv = 1;
  for (int i = 0; i < 5; ++i) inv *= 2u - 1103515245u * inv;  // Newton step mod 2^32
  return (target - 12345u) * inv;
}

TEST(Source, RedrawsAtAndAboveTheBound) {
  // Random(1): bound is 0xFFFFFFFF, so landing exactly on it draws again.
  Source s{seedBefore(0xFFFFFFFFu)};
  EXPECT_EQ(s.Random(1), 1u);
  EXPECT_EQ(s.Get(), 0xFFFFFFFFu * 1103515245u + 12345u);

  // Random(4): every value from 0xFFFFFFFC up is drawn again.
  for (std::uint32_t v : {0xFFFFFFFCu, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    Source t{seedBefore(v)};
    std::uint32_t r = t.Random(4);
    EXPECT_NE(t.Get(), v);
    EXPECT_EQ(r, t.Get() / (0xFFFFFFFFu / 4) + 1);
  }
  Source u{seedBefore(0xFFFFFFFBu)};
  EXPECT_EQ(u.Random(4), 4u);
  EXPECT_EQ(u.Get(), 0xFFFFFFFBu);
}

TEST(Source, RandomizeUsesTheClockInSeconds) {
  std::uint32_t before = static_cast<std::uint32_t>(std::time(nullptr));
  Source s;
  s.Randomize();
  std::uint32_t after = static_cast<std::uint32_t>(std::time(nullptr));
  EXPECT_GE(s.Get(), before);
  EXPECT_LE(s.Get(), after);
}

}  // namespace
}  // namespace starmantle::random

namespace starmantle::random {
namespace {

TEST(DrawLog, RecordsEachDrawOnceInOrderAndNests) {
  Source s{5};
  Source same{5};
  DrawLog outer;
  const std::uint32_t a = s.Random(10);
  {
    DrawLog inner;
    s.Random(0);  // steps nothing, so no draw
    const std::uint32_t b = s.Random(3);
    EXPECT_EQ(inner.draws(), (std::vector<Draw>{{3, b}}));
  }
  const std::uint32_t c = s.Random(100);
  EXPECT_EQ(outer.draws(), (std::vector<Draw>{{10, a}, {100, c}}));
  EXPECT_EQ(outer.ranges(), (std::vector<std::uint32_t>{10, 100}));
  EXPECT_EQ(a, same.Random(10)) << "logging leaves the sequence alone";
}

}  // namespace
}  // namespace starmantle::random
