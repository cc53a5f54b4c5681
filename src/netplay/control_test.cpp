/*
 * Checks the control payloads by round trips and by damaged bytes. The damaged ones are cut short
 * or promise more than they hold, and must be turned down without a partial result.
 */
#include "netplay/control.h"

#include <gtest/gtest.h>

#include "netplay/errors.h"

namespace starmantle::netplay {
namespace {

TEST(Control, WelcomeRoundTripsAndIgnoresTrailingBytes) {
  Bytes p = welcomePayload(3, 0x01020304, GameInfo{"Mantle Deep", true, {1, 3}});
  p.push_back(0xEE);
  auto w = readWelcome(p);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->id, 3);
  EXPECT_EQ(w->gen, 0x01020304u);
  EXPECT_TRUE(w->info.Open);
  EXPECT_EQ(w->info.Name, "Mantle Deep");
  EXPECT_EQ(w->info.Users, (std::vector<std::uint16_t>{1, 3}));
}

TEST(Control, MalformedWelcomesAreBadFrames) {
  Bytes good = welcomePayload(2, 1, GameInfo{"g", true, {1, 2}});
  Bytes noZero = good;
  // "g" is at offset 9 and its 0 byte at 10, so ten bytes end just after the letter.
  noZero.resize(10);  // the name's 0 byte is gone
  Bytes promisesMore = good;
  promisesMore[11] = 3;  // count 3, two ids follow
  const std::pair<const char*, Bytes> cases[] = {
      {"8 bytes", Bytes(8, 0)},
      {"no 0 after the name", noZero},
      {"count beyond the payload", promisesMore},
  };
  for (const auto& [name, p] : cases) {
    SCOPED_TRACE(name);
    auto w = readWelcome(p);
    ASSERT_FALSE(w);
    EXPECT_TRUE(w.error().is(ErrBadFrame));
  }
}

TEST(Control, MembersAndLeftIgnoreShortPayloads) {
  auto m = readMembers(membersPayload(9, false, {1, 4}));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->gen, 9u);
  EXPECT_FALSE(m->open);
  EXPECT_EQ(m->ids, (std::vector<std::uint16_t>{1, 4}));

  EXPECT_FALSE(readMembers(Bytes{1, 0, 0, 0, 1}));           // 5 bytes
  // Two ids need four bytes after the count, and only two are there.
  EXPECT_FALSE(readMembers(Bytes{1, 0, 0, 0, 1, 2, 1, 0}));  // count 2, one id
  EXPECT_TRUE(readMembers(Bytes{1, 0, 0, 0, 1, 0}));         // no ids at all
  // 513 is 2 * 256 + 1, so it needs both bytes of the id; the low byte alone would give 1.
  EXPECT_EQ(readLeft(leftPayload(513)), 513);
  EXPECT_FALSE(readLeft(Bytes{5}));
}

TEST(Control, HelloNeedsBothNames) {
  auto h = readHello(helloPayload(ModeJoin, "Ama", "Mantle Deep"));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->version, 1);
  EXPECT_EQ(h->player, "Ama");
  EXPECT_EQ(h->game, "Mantle Deep");
  EXPECT_FALSE(readHello(Bytes{1, 0}));
  // The player's name "a" is complete, so it is the search for the second 0 byte that fails.
  EXPECT_FALSE(readHello(Bytes{1, 0, 0, 'a', 0, 'g'}));  // game name not ended
}

}  // namespace
}  // namespace starmantle::netplay
