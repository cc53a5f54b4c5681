/*
 * Checks the weighted choices and the shuffles for two things at once: the result, and the number
 * of draws taken from the source. The second is checked by comparing Get() with a reference source
 * that has made the expected draws by hand. Where a test needs a certain draw, sourceDrawing finds
 * a seed that gives it.
 */
#include "game/turn/random_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace starmantle::game {
namespace {

// A source seeded so that its next draw of 1..n gives want.
random::Source sourceDrawing(std::uint32_t n, std::uint32_t want) {
  // Tries seeds from 1 upward. want must lie in 1..n, or the search finds nothing and does not
  // end. The probe has already spent its draw, so a fresh source with the same seed is returned.
  for (std::uint32_t seed = 1;; ++seed) {
    random::Source probe{seed};
    if (probe.Random(n) == want) return random::Source{seed};
  }
}

TEST(WeightedChoice, ZeroWeightsDrawNothing) {
  random::Source r{1234};
  const std::array<std::uint8_t, 3> c{0, 0, 0};
  const std::array<std::uint16_t, 3> s{0, 0, 0};
  const std::array<std::uint32_t, 3> i{0, 0, 0};
  EXPECT_EQ(getWeightedChoiceChar(r, c), -1);
  EXPECT_EQ(getWeightedChoiceShort(r, s), -1);
  EXPECT_EQ(getWeightedChoiceInt(r, i), -1);
  EXPECT_EQ(getWeightedChoiceInt(r, {}), -1);
  // Still the seed, so none of the four calls has moved the sequence.
  EXPECT_EQ(r.Get(), 1234u);
}

TEST(WeightedChoice, TheDrawPicksByRunningSum) {
  // Weights {3, 1}: draws 1..3 pick 0, draw 4 picks 1; each form alike, one
  // draw each.
  const std::array<std::uint8_t, 2> c{3, 1};
  const std::array<std::uint16_t, 2> s{3, 1};
  const std::array<std::uint32_t, 2> i{3, 1};
  for (std::uint32_t draw = 1; draw <= 4; ++draw) {
    const std::int16_t want = draw <= 3 ? 0 : 1;
    random::Source base = sourceDrawing(4, draw);
    // The reference: the same start, advanced by the one draw a choice may take.
    random::Source after = base;
    after.Random(4);
    random::Source r = base;
    EXPECT_EQ(getWeightedChoiceChar(r, c), want) << draw;
    EXPECT_EQ(r.Get(), after.Get());
    // Back to the start, so that the next form meets the same draw.
    r = base;
    EXPECT_EQ(getWeightedChoiceShort(r, s), want) << draw;
    EXPECT_EQ(r.Get(), after.Get());
    r = base;
    EXPECT_EQ(getWeightedChoiceInt(r, i), want) << draw;
    EXPECT_EQ(r.Get(), after.Get());
  }
}

TEST(WeightedChoice, OnlyWeightedEntriesArePicked) {
  // A draw is at least 1, so it passes the leading 0, and at most 5, so it stops at index 1 before
  // the last entry.
  const std::array<std::uint32_t, 3> w{0, 5, 0};
  for (std::uint32_t seed : {1u, 99u, 123456u, 0xFFFFFFFFu}) {
    random::Source r{seed};
    random::Source after{seed};
    after.Random(5);
    EXPECT_EQ(getWeightedChoiceInt(r, w), 1);
    EXPECT_EQ(r.Get(), after.Get());
  }
}

TEST(WeightedChoice, WideWeightsCompareTheWholeDraw) {
  // A draw past 65535 must not be cut to 16 bits by the wider forms.
  const std::array<std::uint32_t, 2> w{70000, 70000};
  // 70001 fails against the first 70000 and leaves 1, which picks index 1. Cut to 16 bits it would
  // be 4465 and pick index 0.
  random::Source r = sourceDrawing(140000, 70001);
  EXPECT_EQ(getWeightedChoiceInt(r, w), 1);
}

TEST(Shuffle, TakesOneDrawPerElementInOrder) {
  // The same draws as n separate draws of 1..n, 1..n-1, ..., 1..1, each
  // swapping position i with i + a - 1.
  for (std::uint32_t seed : {7u, 31337u}) {
    std::vector<std::int32_t> list{10, 20, 30, 40, 50};
    std::vector<std::int32_t> want = list;
    random::Source expect{seed};
    for (std::size_t i = 0; i < want.size(); ++i) {
      // The last pass draws from 1..1 and swaps an element with itself, but it still advances the
      // sequence.
      const auto a = expect.Random(static_cast<std::uint32_t>(want.size() - i));
      std::swap(want[i], want[i + a - 1]);
    }
    random::Source r{seed};
    shuffleInt(r, list);
    EXPECT_EQ(list, want);
    EXPECT_EQ(r.Get(), expect.Get());

    // The draws depend on the length and not on the element type, so the same seed must give the
    // same order for all three widths.
    std::vector<std::int16_t> shorts{10, 20, 30, 40, 50};
    std::vector<std::uint8_t> bytes{10, 20, 30, 40, 50};
    random::Source rs{seed}, rc{seed};
    shuffleSint(rs, shorts);
    shuffleChar(rc, bytes);
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(shorts[i], want[i]);
      EXPECT_EQ(bytes[i], want[i]);
    }
    EXPECT_EQ(rs.Get(), expect.Get());
    EXPECT_EQ(rc.Get(), expect.Get());
  }
}

TEST(Shuffle, ShortListsDrawAsTheyShould) {
  random::Source r{42};
  shuffleInt(r, {});
  EXPECT_EQ(r.Get(), 42u);
  std::array<std::int32_t, 1> one{9};
  shuffleInt(r, one);  // one draw of 1..1, nothing moves
  random::Source after{42};
  after.Random(1);
  EXPECT_EQ(one[0], 9);
  EXPECT_EQ(r.Get(), after.Get());
}

// {600, 400, 1} halves to {300, 200, 0}: one draw of 1..500; all zero
// gives index 0 without a draw.
TEST(WeightedChoice, TheVictimsChoiceHalvesBelow512) {
  const std::array<std::uint16_t, 3> w{600, 400, 1};
  // 300 and 301 are the two sides of the border: 301 - 300 leaves 1, which falls to the second
  // weight.
  for (std::uint32_t draw : {1u, 300u, 301u, 500u}) {
    random::Source r = sourceDrawing(500, draw);
    random::Source after = r;
    after.Random(500);
    EXPECT_EQ(getWeightedChoice(r, w), draw <= 300 ? 0 : 1) << draw;
    EXPECT_EQ(r.Get(), after.Get());
  }
  random::Source r{77};
  // The short form answers -1 for a zero sum, and getWeightedChoice raises that to 0.
  EXPECT_EQ(getWeightedChoice(r, std::array<std::uint16_t, 2>{0, 0}), 0);
  EXPECT_EQ(r.Get(), 77u);
}

}  // namespace
}  // namespace starmantle::game
