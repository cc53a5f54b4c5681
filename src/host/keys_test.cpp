/*
 * Checks scancode lookup, spec parsing and quoting through their public functions, with the edges
 * of each range and the inputs that must fail.
 */
#include "host/keys.h"

#include <gtest/gtest.h>

namespace starmantle::host {
namespace {

TEST(Keys, Scancodes) {
  struct Case {
    std::string_view name;
    std::optional<int> code;
  } cases[] = {
      {"enter", 40}, {"esc", 41}, {"pgup", 75}, {"up", 82}, {"a", 4},   {"z", 29},
      {"1", 30},     {"9", 38},   {"0", 39},    {" ", 44},  {"f1", 58}, {"f12", 69},
      {"f13", {}},   {"f0", {}},  {"%", {}},    {"A", {}},  {"", {}},   {"f", 9},
  };
  // Quoting the name keeps the space and the empty name visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(scancode(c.name), c.code) << quote(c.name);
}

TEST(Keys, ParseKeys) {
  // Mixed case is accepted, and F10 becomes 57 + 10 = 67.
  auto k = ParseKeys("Alt+Shift+F10");
  ASSERT_TRUE(k);
  ASSERT_EQ(k->size(), 1u);
  EXPECT_EQ((*k)[0], (Key{.Code = 0, .Scancode = 67, .Shift = true, .Alt = true}));

  k = ParseKeys("alt+ab");
  ASSERT_TRUE(k);
  ASSERT_EQ(k->size(), 2u);
  EXPECT_EQ((*k)[0], (Key{.Code = 'a', .Scancode = 4, .Alt = true}));
  EXPECT_EQ((*k)[1], (Key{.Code = 'b', .Scancode = 5, .Alt = true}));

  // Modifiers with nothing after them succeed with an empty list.
  k = ParseKeys("ctrl+");
  ASSERT_TRUE(k);
  EXPECT_TRUE(k->empty());

  k = ParseKeys("f13");  // no such function key: three one-character keys
  ASSERT_TRUE(k);
  ASSERT_EQ(k->size(), 3u);
  EXPECT_EQ((*k)[2].Code, '3');

  k = ParseKeys("ESC");
  ASSERT_TRUE(k);
  EXPECT_EQ((*k)[0], (Key{.Scancode = 41}));

  // The key already made for 'a' is dropped: one bad character fails the whole spec.
  auto bad = ParseKeys("a%b");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "unknown key \"%\"");
}

TEST(Keys, Quote) {
  EXPECT_EQ(quote("a\"b\\c\n"), R"("a\"b\\c\n")");
  // FF cannot start a UTF-8 sequence, so it is escaped, whereas C3 A9 below is valid and passes
  // through unchanged.
  EXPECT_EQ(quote("\x01\xff"), R"("\x01\xff")");
  EXPECT_EQ(quote("\xc3\xa9"), "\"\xc3\xa9\"");
}

}  // namespace
}  // namespace starmantle::host
