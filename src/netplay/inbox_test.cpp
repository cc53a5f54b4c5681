/*
 * Tests the inbox on its own and the sending rules of InboxEndpoint, without a network. The inbox
 * is filled by direct calls in place of transport threads; a small endpoint collects the frames
 * that sendOut receives, so a test can tell them from those queued locally.
 */
#include "netplay/inbox.h"

#include <gtest/gtest.h>

#include "netplay/errors.h"

namespace starmantle::netplay {
namespace {

// Records what would leave for other members.
struct OutboxProbe : InboxEndpoint {
  // Starts as id 2 in a game with members 1 and 2, since Send refuses any destination until a
  // member report has been stored.
  OutboxProbe() : InboxEndpoint(2, "g") { in_.setUsers({1, 2}, true, 1); }
  std::vector<Frame> out;
  Result<void> sendOut(Frame f) override {
    out.push_back(std::move(f));
    return {};
  }
  Result<void> SetOpen(bool) override { return {}; }
  Result<void> Close() override {
    in_.fail(ErrClosed);
    return {};
  }
};

TEST(Inbox, MemberReportsKeepTheNewestGeneration) {
  inbox in(1, "g");
  in.setUsers({1, 2, 3}, true, 5);
  in.setUsers({1}, false, 4);  // older: ignored
  EXPECT_EQ(in.Users(), (std::vector<std::uint16_t>{1, 2, 3}));
  in.setUsers({1, 3}, false, 5);  // same generation: applied
  EXPECT_EQ(in.Users(), (std::vector<std::uint16_t>{1, 3}));
  EXPECT_FALSE(in.Game().Open);
}

TEST(Inbox, FirstFailureStaysAndLaterFramesAreDropped) {
  inbox in(1, "g");
  ASSERT_TRUE(in.push(Frame{10, 2, 1, {1}}));
  in.fail(ErrClosed);
  in.fail(ErrConnectionLost);
  // Comes after the failure, so it is dropped; only frame 10, queued before it, comes out below.
  in.push(Frame{11, 2, 1, {2}});
  in.lost(3);
  // Losses are still recorded after a failure, and a repeated id is kept twice.
  in.lost(3);
  ASSERT_TRUE(in.Err());
  EXPECT_TRUE(in.Err()->is(ErrClosed));
  EXPECT_EQ(in.Dropped(), (std::vector<std::uint16_t>{3, 3}));
  auto f = in.pop();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->ID, 10);
  EXPECT_FALSE(in.pop());
}

TEST(Inbox, QueueBeyond64MiBFailsTheEndpoint) {
  inbox in(1, "g");
  ASSERT_TRUE(in.push(Frame{1, 2, 1, Bytes(MaxQueuedBytes - 10, 0)}));
  // 10 bytes of room are left, so 11 is one too many.
  EXPECT_FALSE(in.push(Frame{2, 2, 1, Bytes(11, 0)}));
  ASSERT_TRUE(in.Err());
  EXPECT_TRUE(in.Err()->is(ErrConnectionLost));
  EXPECT_TRUE(in.pop());  // what was queued is still there
}

TEST(Inbox, SendChecksTheDestination) {
  OutboxProbe p;
  EXPECT_TRUE(p.Send(Broadcast, 5, Bytes{1}));
  auto unknown = p.Send(4, 5, Bytes{1});
  ASSERT_FALSE(unknown);
  EXPECT_TRUE(unknown.error().is(ErrNoSuchUser));
  // A wrong destination is the caller's error and leaves the endpoint healthy.
  EXPECT_FALSE(p.Err());

  Bytes buf{7, 8};
  ASSERT_TRUE(p.Send(2, 6, buf));
  buf[0] = 0;  // the caller may reuse its buffer
  auto own = p.Recv();
  ASSERT_TRUE(own);
  EXPECT_EQ(own->From, 2);
  EXPECT_EQ(own->To, 2);
  EXPECT_EQ(own->Payload, (Bytes{7, 8}));

  ASSERT_TRUE(p.Send(1, 9, Bytes{}));
  // The frame to the own id went to the local queue and is missing here.
  ASSERT_EQ(p.out.size(), 2u);  // the broadcast and this one
  EXPECT_EQ(p.out[1].From, 2);

  auto tooLong = p.Send(1, 9, Bytes(MaxPayload + 1, 0));
  ASSERT_FALSE(tooLong);
  EXPECT_EQ(tooLong.error().text(), "netplay: payload of 65536 bytes");

  ASSERT_TRUE(p.Close());
  // Member 1 is still in the list, but the failure is checked first.
  auto after = p.Send(1, 9, Bytes{});
  ASSERT_FALSE(after);
  EXPECT_TRUE(after.error().is(ErrClosed));
}

}  // namespace
}  // namespace starmantle::netplay
