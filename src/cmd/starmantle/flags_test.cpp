/*
 * Tests FlagSet and scanInts: parsed values and leftovers, error texts, the layout of the usage
 * and the reading of number lists. The FlagSet tests bind local variables, and ParsesForms runs
 * Parse three times on one set, so values carry over from call to call.
 */
#include "cmd/starmantle/flags.h"

#include <gtest/gtest.h>

namespace starmantle::cmd {
namespace {

TEST(Flags, ParsesForms) {
  FlagSet f("prog");
  std::string s;
  int n = 0;
  bool b = false;
  f.String("s", &s, "", "a text");
  f.Int("n", &n, 0, "a number");
  f.Bool("b", &b, false, "a switch");
  std::string err;
  // -n takes "-4" despite its dash, while -b leaves "rest" alone.
  ASSERT_EQ(f.Parse({"--s=x", "-n", "-4", "-b", "rest", "-n", "9"}, err), FlagSet::Outcome::Ok)
      << err;
  EXPECT_EQ(s, "x");
  EXPECT_EQ(n, -4);  // "rest" ends the flags, so the second -n is never read
  EXPECT_TRUE(b);
  EXPECT_EQ(f.Rest(), (std::vector<std::string>{"rest", "-n", "9"}));
  ASSERT_EQ(f.Parse({"-b=false", "--", "-n", "5"}, err), FlagSet::Outcome::Ok);
  EXPECT_FALSE(b);
  // The -n after "--" is a leftover, so n still has its value from the first Parse.
  EXPECT_EQ(n, -4);
  EXPECT_EQ(f.Rest(), (std::vector<std::string>{"-n", "5"}));
  ASSERT_EQ(f.Parse({"-b"}, err), FlagSet::Outcome::Ok);
  // Each Parse replaces the leftovers of the one before.
  EXPECT_TRUE(f.Rest().empty());
}

// 99999999999 fits in 64 bits but not in an int, so it fails on the range and not as a parse
// error.
TEST(Flags, Errors) {
  struct Case {
    std::vector<std::string> args;
    const char* first;
  } cases[] = {
      {{"-nope"}, "flag provided but not defined: -nope"},
      {{"-n", "x"}, "invalid value \"x\" for flag -n: parse error"},
      {{"-n", "99999999999"}, "invalid value \"99999999999\" for flag -n: value out of range"},
      {{"-n"}, "flag needs an argument: -n"},
      {{"-b=maybe"}, "invalid boolean value \"maybe\" for -b: parse error"},
      {{"---n"}, "bad flag syntax: ---n"},
  };
  for (const auto& c : cases) {
    FlagSet f("prog");
    int n = 0;
    bool b = false;
    f.Int("n", &n, 0, "a number");
    f.Bool("b", &b, false, "a switch");
    std::string err;
    EXPECT_EQ(f.Parse(c.args, err), FlagSet::Outcome::Error) << c.first;
    // The message ends at the first newline and the usage follows it.
    EXPECT_EQ(err.substr(0, err.find('\n')), c.first);
    EXPECT_NE(err.find("Usage of prog:"), std::string::npos);
  }
}

// The flags come out sorted by name, not in the order they were registered. The false default of
// -b is not shown, and only the text default is quoted.
TEST(Flags, HelpAndUsage) {
  FlagSet f("prog");
  std::string s;
  int n = 0;
  bool b = false;
  f.String("zeta", &s, "auto", "where");
  f.Int("n", &n, 3, "count");
  f.Bool("b", &b, false, "switch");
  std::string out;
  EXPECT_EQ(f.Parse({"-help"}, out), FlagSet::Outcome::Help);
  EXPECT_EQ(out,
            "Usage of prog:\n"
            "  -b\tswitch\n"
            "  -n int\n    \tcount (default 3)\n"
            "  -zeta string\n    \twhere (default \"auto\")\n");
  EXPECT_EQ(f.Parse({"-h"}, out), FlagSet::Outcome::Help);
}

// Without whole, the "xyz" after the third number is ignored; with it, a trailing blank still
// passes but ",3" does not.
TEST(Flags, ScanInts) {
  EXPECT_EQ(scanInts(" 1, -2,3xyz", 3).value(), (std::vector<int>{1, -2, 3}));
  EXPECT_EQ(scanInts("1,2", 3).error().text(), "unexpected EOF");
  EXPECT_EQ(scanInts("1;2;3", 3).error().text(), "input does not match format");
  EXPECT_EQ(scanInts("a,2", 2).error().text(), "expected integer");
  EXPECT_EQ(scanInts("", 2).error().text(), "unexpected EOF");
  EXPECT_EQ(scanInts("1,2 ", 2, true).value(), (std::vector<int>{1, 2}));
  EXPECT_EQ(scanInts("1,2,3", 2, true).error().text(), "unexpected text after the numbers");
}

}  // namespace
}  // namespace starmantle::cmd
