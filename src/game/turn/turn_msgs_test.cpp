/*
 * Checks how addMsg fills and replaces slots, how colonyMsg splits a planet number, and which
 * reminders addOngoingEventMsgs sends. The tests lay out shares by hand with share(), so expected
 * slot numbers follow directly from first and size. Event tests write raw event bytes, and the
 * April test replaces the game's clock through g.Now.
 */
#include "game/turn/turn_msgs.h"

#include <gtest/gtest.h>

#include <ctime>

#include "base/bytes.h"
#include "game/galaxy/rules_fixture_test.h"
#include "game/turn/rules_common.h"

namespace starmantle::game {
namespace {

class MsgsTest : public RulesTest {
 protected:
  // Empire p owns slots first..first+size-1, used of them filled.
  void share(int p, int first, int size, int used = 0) {
    s.FirstMsg[p] = static_cast<std::uint8_t>(first);
    s.MaxMsgs[p] = static_cast<std::uint8_t>(size);
    s.NMsgs[p] = static_cast<std::uint8_t>(used);
  }
  static MsgRecord msg(int type, int priority) {
    MsgRecord m{};
    m[0] = static_cast<std::uint8_t>(type);
    m[1] = static_cast<std::uint8_t>(priority);
    return m;
  }
  // The status sits in byte 1 of the event's data and the target is a 16-bit value from byte 3 on.
  void setEvent(int kind, int status, int target) {
    s.EventData[kind][1] = static_cast<std::uint8_t>(status);
    store16(&s.EventData[kind][3], target);
  }
  // Noon local time on the given day of 1995, so no zone moves the date.
  static std::chrono::system_clock::time_point day(int month, int mday) {
    std::tm t{};
    t.tm_year = 95;
    t.tm_mon = month - 1;
    t.tm_mday = mday;
    t.tm_hour = 12;
    // A negative value lets mktime work out whether daylight saving applies on that day.
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
  }
};

TEST_F(MsgsTest, FillsTheShareInOrder) {
  share(0, 10, 3);
  share(1, 13, 3);
  EXPECT_EQ(addMsg(g, 0, msg(4, 0)), 10);
  EXPECT_EQ(addMsg(g, 0, msg(5, 0)), 11);
  EXPECT_EQ(s.NMsgs[0], 2);
  EXPECT_EQ(s.Msgs[11][0], 5);
  EXPECT_EQ(addMsg(g, 1, msg(6, 0)), 13);
  // No share, or no such empire: dropped.
  share(2, 0, 0);
  EXPECT_EQ(addMsg(g, 2, msg(4, 9)), -1);
  EXPECT_EQ(addMsg(g, 8, msg(4, 9)), -1);
  EXPECT_EQ(addMsg(g, -1, msg(4, 9)), -1);
  // Empire 2's empty share starts at slot 0, so a write that ignored the zero size would show up
  // here.
  EXPECT_EQ(s.Msgs[0], MsgRecord{});
}

// The three shares touch each other (16 to 19, 20 to 23, 24 to 27), so a scan that ran over either
// end of empire 1's share would change a neighbour.
TEST_F(MsgsTest, AFullShareReplacesByPriority) {
  struct Case {
    const char* name;
    std::array<int, 4> priorities;  // of slots 20..23
    int priority;                   // of the new message
    int slot;                       // taken, -1 dropped
  };
  const Case cases[] = {
      {"priority 0 never enters", {0, 0, 0, 0}, 0, -1},
      {"none below the first: the first if higher", {3, 3, 4, 3}, 5, 20},
      {"none below the first, not higher", {5, 5, 5, 5}, 5, -1},
      {"the last below the first", {4, 1, 2, 6}, 5, 22},
      {"the last below the first, not higher", {4, 1, 6, 6}, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.Msgs = {};
    share(0, 16, 4, 4);
    share(1, 20, 4, 4);
    share(2, 24, 4, 1);
    for (int i = 0; i < 4; ++i) s.Msgs[20 + i] = msg(4, c.priorities[i]);
    const auto before = s.Msgs;
    EXPECT_EQ(addMsg(g, 1, msg(9, c.priority)), c.slot);
    // For a dropped message c.slot is -1, which matches no index, so all 100 slots must be
    // unchanged.
    for (int i = 0; i < 100; ++i) {
      if (i == c.slot) {
        EXPECT_EQ(s.Msgs[i][0], 9);
      } else {
        EXPECT_EQ(s.Msgs[i], before[i]) << i;
      }
    }
    EXPECT_EQ(s.NMsgs[0], 4);
    // A replacement reuses a counted slot, so the count stays at 4.
    EXPECT_EQ(s.NMsgs[1], 4);
    EXPECT_EQ(s.NMsgs[2], 1);
  }
}

TEST_F(MsgsTest, AShareOfADamagedSaveEndsAtTheLastSlot) {
  // 98 + 10 passes 100, so the share is cut to slots 98 and 99, and the two used slots already
  // fill it. Both hold priority 0: the first message is dropped and the one of priority 7 takes
  // slot 98.
  share(0, 98, 10, 2);
  EXPECT_EQ(addMsg(g, 0, msg(4, 0)), -1);
  EXPECT_EQ(addMsg(g, 0, msg(4, 7)), 98);
  EXPECT_EQ(s.NMsgs[0], 2);
  // Both calls cut the share, but logOnce reports it a single time.
  EXPECT_EQ(count("ends past slot 99"), 1);
}

TEST_F(MsgsTest, AColonyMessageKeepsThePlanetsHighByte) {
  const MsgRecord m = colonyMsg(0x12C, 6);
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[2], 0x2C);
  EXPECT_EQ(m[3], 6);
  EXPECT_EQ(m[17], 0x01);
}

TEST_F(MsgsTest, OngoingEventsRemindTheirEmpires) {
  s.NumPlayers = 3;
  for (int p = 0; p < 3; ++p) share(p, 10 * p, 10);
  s.NumColonies = 3;
  s.Colonies[0].Owner = 2;
  s.Colonies[0].Planet = 300;
  s.Colonies[1].Owner = -1;
  s.Colonies[2].Owner = 1;
  s.Colonies[2].Planet = 7;
  star(4, 0, 0);
  setEvent(9, 4, 0);   // the flux runs
  setEvent(16, 2, 0);  // plague at colony 0
  setEvent(17, 6, 2);  // boom at colony 2
  setEvent(2, 3, 2);   // a comet that does not run
  setEvent(25, 2, 4);  // the anomaly at star 4
  // The reminders must not draw random numbers, or later random results of the turn would shift.
  const std::uint32_t seed = s.Random.Get();
  addOngoingEventMsgs(g);
  EXPECT_EQ(s.Random.Get(), seed);
  // Empire 2: flux, plague on planet 300, anomaly.
  ASSERT_EQ(s.NMsgs[2], 3);
  EXPECT_EQ(s.Msgs[20][0], 8);
  EXPECT_EQ(s.Msgs[21], colonyMsg(300, 6));
  EXPECT_EQ(s.Msgs[22][0], 16);
  EXPECT_EQ(s.Msgs[22][2], 4);
  // Empire 1 gets the flux, the boom at colony 2 and the anomaly; the comet aimed at the same
  // colony has status 3 and adds nothing.
  ASSERT_EQ(s.NMsgs[1], 3);
  EXPECT_EQ(s.Msgs[11], colonyMsg(7, 7));
  // Empire 0 owns no colony, so the flux and the anomaly are all it gets.
  ASSERT_EQ(s.NMsgs[0], 2);
  EXPECT_TRUE(g.stale.empty());
}

TEST_F(MsgsTest, TheAprilMessageOnlyOnItsDay) {
  struct Case {
    std::uint32_t stardate;
    int month, mday;
    bool sent;
  };
  // The first case meets both conditions; the others each miss one: the day, the month or the
  // stardate.
  for (const Case& c : {Case{35023, 4, 1, true}, Case{35023, 4, 2, false}, Case{35023, 3, 1, false},
                        Case{35024, 4, 1, false}}) {
    SCOPED_TRACE(c.stardate * 100 + c.month * 10 + c.mday);
    s.Msgs = {};
    // The first case leaves a span behind, which would fail the empty check of the next one.
    g.stale.clear();
    share(0, 0, 50);
    share(1, 50, 50, 50);  // full, every slot priority 0: dropped
    s.Stardate = c.stardate;
    g.Now = [&] { return day(c.month, c.mday); };
    addOngoingEventMsgs(g);
    EXPECT_EQ(s.NMsgs[0], c.sent ? 1 : 0);
    if (c.sent) {
      EXPECT_EQ(s.Msgs[0][0], 21);
      EXPECT_EQ(g.stale, (std::vector<staleSpan>{{"msgs", 1, 17}}));
    } else {
      EXPECT_TRUE(g.stale.empty());
    }
  }
}

}  // namespace
}  // namespace starmantle::game
