/*
 * Table tests for the format rewriting, the filling of formats and the digit grouping, with the
 * stress on malformed formats and mismatched arguments, whose output is fixed text too.
 */
#include "game/core/cformat.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace starmantle::game {
namespace {

TEST(CFormat, ClassicFormsBecomeTheFormattersOwn) {
  EXPECT_EQ(cFormat("%ld BC"), "%d BC");
  // Flags and width must survive the rewriting while the h goes.
  EXPECT_EQ(cFormat("%i %hi %-3hi %+04i"), "%d %d %-3d %+04d");
  EXPECT_EQ(cFormat("%%i"), "%%d");  // the regular expression's reading
  EXPECT_EQ(cFormat("50%"), "50");
  EXPECT_EQ(cFormat("50%%"), "50%%");
  EXPECT_EQ(cFormat("50%%%"), "50%%");
}

TEST(CSprintf, FillsClassicFormatsWithDefinedResults) {
  struct Case {
    const char* format;
    std::vector<CArg> args;
    // Null where the whole text is too long to write out; then only its length is checked.
    const char* want;
  } cases[] = {
      {"%s has %d%%", {"Sol", 5, 7}, "Sol has 5%"},  // the surplus 7 is dropped
      {"%hi ships", {3}, "3 ships"},
      {"[%-3hi]", {7}, "[7  ]"},
      {"%ld BC", {-12}, "-12 BC"},
      {"[%5s][%-4s][%.2s]", {"ab", "c", "xyz"}, "[   ab][c   ][xy]"},
      {"%05d %+d % d", {-42, 3, 4}, "-0042 +3  4"},
      {"%c%c", {72, 105}, "Hi"},
      {"%x %X %#x %o", {255, 255, 255, 8}, "ff FF 0xff 10"},
      {"%.3d", {7}, "007"},
      {"%d and %d", {1}, "1 and %!d(MISSING)"},
      {"%s", {}, "%!s(MISSING)"},
      {"%s", {5}, "%!s(int=5)"},
      {"%d", {"x"}, "%!d(string=x)"},
      {"%q", {1}, "%!q(int=1)"},
      {"%-", {1}, "%!(NOVERB)"},
      {"100%", {}, "100"},
      {"%999999999d|", {1}, nullptr},  // a width past any screen is clamped
  };
  for (const auto& c : cases) {
    const std::string got = cSprintf(c.format, c.args);
    if (c.want) {
      EXPECT_EQ(got, c.want) << c.format;
    } else {
      // The width is clamped to 999, and the bar after the number makes 1000.
      EXPECT_EQ(got.size(), 1000u) << c.format;
    }
  }
}

TEST(CommaString, GroupsOfThree) {
  // 999 and 1000 lie on either side of the first comma, 123456 must not start with one, and
  // INT32_MIN has no positive counterpart in 32 bits.
  struct Case {
    std::int32_t v;
    const char* want;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {-1000, "-1,000"},
               {123456, "123,456"},
               {1234567, "1,234,567"},
               {INT32_MIN, "-2,147,483,648"}};
  for (const auto& c : cases) EXPECT_EQ(commaString(c.v), c.want) << c.v;
}

}  // namespace
}  // namespace starmantle::game
