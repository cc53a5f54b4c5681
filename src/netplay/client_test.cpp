#include "netplay/client.h"

#include <gtest/gtest.h>

#include <thread>

#include "netplay/errors.h"
#include "netplay/sync.h"
#include "netplay/testpeer.h"

namespace starmantle::netplay {
namespace {

using namespace netplay::testing;
using IDs = std::vector<std::uint16_t>;

// A relay played by hand: it answers the first HELLO with the frames the
// test gives, then runs script on the connection.
struct FakeRelay {
  std::unique_ptr<Listener> ln;
  std::thread t;

  explicit FakeRelay(std::function<void(Conn&)> script) {
    auto l = ListenTCP("127.0.0.1:0");
    EXPECT_TRUE(l);
    ln = std::move(*l);
    t = std::thread([this, script] {
      auto c = ln->Accept();
      if (!c) return;
      (void)(*c)->setReadDeadline(Clock::now() + 60s);
      auto hello = ReadFrame(**c);
      if (hello) script(**c);
      (void)(*c)->close();
    });
  }
  ~FakeRelay() {
    (void)ln->Close();
    t.join();
  }
  std::string addr() const { return ln->Addr(); }
};

void welcome(Conn& c, std::uint16_t id, const IDs& ids) {
  (void)WriteFrame(c, Frame{kWelcome, 0, 0, welcomePayload(id, 1, GameInfo{"g", true, ids})});
}

TEST(Client, WelcomePromisingTooManyIdsIsABadFrame) {
  FakeRelay relay([](Conn& c) {
    Bytes p = welcomePayload(2, 1, GameInfo{"g", true, {1, 2}});
    p[11] = 5;
    (void)WriteFrame(c, Frame{kWelcome, 0, 0, p});
  });
  auto e = DialConfig(relay.addr(), "g", "Ama", fastConfig());
  ASSERT_FALSE(e);
  EXPECT_TRUE(e.error().is(ErrBadFrame)) << e.error().text();
}

TEST(Client, AnswerThatIsNeitherWelcomeNorRefuseIsABadFrame) {
  FakeRelay relay([](Conn& c) { (void)WriteFrame(c, Frame{kMembers, 0, 0, {}}); });
  auto e = DialConfig(relay.addr(), "g", "Ama", fastConfig());
  ASSERT_FALSE(e);
  EXPECT_TRUE(e.error().is(ErrBadFrame));
}

TEST(Client, HandshakeHasALimit) {
  Config cfg = fastConfig();
  cfg.Handshake = 100ms;
  // The relay never answers while the client waits: only the client's own
  // limit can end the dial, as a time-out.
  Signal answered;
  FakeRelay relay([&](Conn&) { answered.waitFor(60s); });
  auto e = DialConfig(relay.addr(), "g", "Ama", cfg);
  answered.close();
  ASSERT_FALSE(e);
  EXPECT_TRUE(e.error().is(ErrTimeout)) << e.error().text();
}

// Member reports and departures count only from the relay itself (From 0);
// malformed ones are ignored and the connection stays.
TEST(Client, TakesMembershipOnlyFromTheRelay) {
  Signal seen;
  FakeRelay relay([&](Conn& c) {
    welcome(c, 2, {1, 2});
    (void)WriteFrame(c, Frame{kMembers, 0, 0, {9, 0, 0, 0, 1}});  // 5 bytes
    (void)WriteFrame(c, Frame{kMembers, 1, 2, membersPayload(50, true, {2})});
    (void)WriteFrame(c, Frame{kLeft, 1, 2, leftPayload(1)});
    (void)WriteFrame(c, Frame{kLeft, 0, 0, {1}});             // 1 byte
    (void)WriteFrame(c, Frame{kLeft, 0, 0, leftPayload(3)});  // before any report of 3
    (void)WriteFrame(c, Frame{kMembers, 0, 0, membersPayload(4, true, {1, 2, 3})});
    (void)WriteFrame(c, Frame{7, 1, 2, {1}});
    seen.wait();
  });
  auto e = DialConfig(relay.addr(), "g", "Ama", fastConfig());
  ASSERT_TRUE(e) << e.error().text();
  std::optional<Frame> f;
  ASSERT_TRUE(eventually([&] { return bool(f = (*e)->Recv()); }));
  EXPECT_EQ(f->ID, 7);  // the forged control frames were not queued either
  EXPECT_EQ((*e)->Users(), (IDs{1, 2, 3}));
  EXPECT_EQ((*e)->Dropped(), IDs{3});
  EXPECT_FALSE((*e)->Err());
  seen.close();
  (void)(*e)->Close();
}

TEST(Client, SilentRelayIsALostConnection) {
  Config cfg = fastConfig();
  cfg.Dead = 150ms;
  Signal end;
  FakeRelay relay([&](Conn& c) {
    welcome(c, 2, {1, 2});
    end.waitFor(60s);
  });
  auto e = DialConfig(relay.addr(), "g", "Ama", cfg);
  ASSERT_TRUE(e);
  ASSERT_TRUE(eventually([&] { return (*e)->Err().has_value(); }));
  EXPECT_TRUE((*e)->Err()->is(ErrConnectionLost));
  end.close();
  (void)(*e)->Close();
}

TEST(Client, CloseTwiceKeepsClosedAndDoesNotBlock) {
  Signal end;
  FakeRelay relay([&](Conn& c) {
    welcome(c, 2, {1, 2});
    (void)WriteFrame(c, Frame{9, 1, 2, {4}});
    // A member report after it: once it shows, frame 9 is queued.
    (void)WriteFrame(c, Frame{kMembers, 0, 0, membersPayload(4, true, {1, 2, 3})});
    end.waitFor(60s);
  });
  auto e = DialConfig(relay.addr(), "g", "Ama", fastConfig());
  ASSERT_TRUE(e);
  ASSERT_TRUE(eventually([&] { return (*e)->Users().size() == 3; }));
  EXPECT_TRUE((*e)->Close());
  auto queued = (*e)->Recv();  // what came before Close is still there
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->ID, 9);
  auto again = (*e)->Close();
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().is(ErrClosedConn));
  ASSERT_TRUE((*e)->Err());
  EXPECT_TRUE((*e)->Err()->is(ErrClosed));
  auto send = (*e)->Send(1, 3, Bytes{});
  ASSERT_FALSE(send);
  EXPECT_TRUE(send.error().is(ErrClosed));
  end.close();
}

}  // namespace
}  // namespace starmantle::netplay
