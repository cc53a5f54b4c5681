/*
 * Checks how errors build their text, how a condition is recognised through wrapping and
 * restating, and how a Result hands back a value or an error. The tests touch no files and share
 * no state between them.
 */
#include "base/error.h"

#include <gtest/gtest.h>

namespace starmantle::base {
namespace {

TEST(Error, WrapReadsContextThenCause) {
  Error inner("no such file");
  Error outer = wrap("create window", wrap("load icon", inner));
  EXPECT_EQ(outer.text(), "create window: load icon: no such file");
  EXPECT_EQ(outer.message(), "create window");
  ASSERT_NE(outer.cause(), nullptr);
  EXPECT_EQ(outer.cause()->text(), "load icon: no such file");
}

TEST(Error, SentinelIsFoundThroughWrapping) {
  static const Error closed = Error::sentinel("window closed");
  Error wrapped = wrap("frame", closed);
  EXPECT_TRUE(wrapped.is(closed));
  EXPECT_TRUE(closed.is(closed));
  // Same text is not the same condition.
  EXPECT_FALSE(Error("window closed").is(closed));
  // Each call to sentinel makes a condition of its own, so a second one with equal text must not
  // match.
  EXPECT_FALSE(wrapped.is(Error::sentinel("window closed")));
}

TEST(Error, RestatedKeepsTheConditionUnderTheNewText) {
  static const Error refused = Error::sentinel("netplay: refused");
  // Restating yields a separate error and leaves the shared constant alone, which the last check
  // of this test confirms.
  Error e = wrap("join", refused.restated("netplay: refused: game full"));
  EXPECT_EQ(e.text(), "join: netplay: refused: game full");
  EXPECT_TRUE(e.is(refused));
  EXPECT_EQ(refused.text(), "netplay: refused");
}

TEST(Error, ResultCarriesValueOrError) {
  auto half = [](int v) -> Result<int> {
    if (v % 2) return failf("half: {} is odd", v);
    return v / 2;
  };
  EXPECT_EQ(half(8).value(), 4);
  ASSERT_FALSE(half(3).has_value());
  EXPECT_EQ(half(3).error().text(), "half: 3 is odd");
}

}  // namespace
}  // namespace starmantle::base
