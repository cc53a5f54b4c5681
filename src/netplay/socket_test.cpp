/*
 * Exercises real sockets on 127.0.0.1. Two TCP tests start from a helper that returns both ends of
 * a live connection together with its listener. Blocked calls are ended by a close from a second
 * thread, which is joined before the results are checked. The last two tests cover UDP and the
 * splitting of address text.
 */
#include "netplay/socket.h"

#include <gtest/gtest.h>

#include <thread>

#include "netplay/errors.h"

namespace starmantle::netplay {
namespace {

using namespace std::chrono_literals;

struct Pair {
  std::unique_ptr<Listener> ln;
  std::shared_ptr<Conn> client, server;
};

// One thread can play both ends, because the system completes a connect to a listening socket
// before Accept takes it from the queue. Port 0 makes the system choose a port, so the dial has to
// use Addr().
Pair connected() {
  Pair p;
  auto ln = ListenTCP("127.0.0.1:0");
  EXPECT_TRUE(ln) << ln.error().text();
  p.ln = std::move(*ln);
  auto c = DialTCP(p.ln->Addr(), 2s);
  EXPECT_TRUE(c) << c.error().text();
  p.client = *c;
  auto s = p.ln->Accept();
  EXPECT_TRUE(s);
  p.server = *s;
  return p;
}

TEST(Socket, BytesFlowAndCloseEndsThePeersStream) {
  Pair p = connected();
  EXPECT_EQ(p.client->remoteAddr(), p.ln->Addr());
  EXPECT_EQ(p.server->remoteAddr(), p.client->localAddr());
  ASSERT_TRUE(p.client->write(Bytes{1, 2, 3}));
  std::uint8_t buf[8];
  auto n = p.server->read(buf);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 3u);
  ASSERT_TRUE(p.client->close());
  // Closing is not idempotent: the second call must report ErrClosedConn, while the peer sees the
  // first one as ErrEOF.
  auto again = p.client->close();
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().is(ErrClosedConn));
  auto end = p.server->read(buf);
  ASSERT_FALSE(end);
  EXPECT_TRUE(end.error().is(ErrEOF));
}

TEST(Socket, DeadlineAndCloseEndAWaitingRead) {
  Pair p = connected();
  std::uint8_t buf[8];
  p.server->setReadDeadline(Clock::now() + 30ms);
  auto t = p.server->read(buf);
  ASSERT_FALSE(t);
  EXPECT_TRUE(t.error().is(ErrTimeout));

  // An empty time point removes the deadline. The 30 ms one has already passed and would end the
  // next read with ErrTimeout before the close could.
  p.server->setReadDeadline({});
  std::thread closer([&] {
    // The pause gives the main thread time to block in read, so that close has to wake it.
    std::this_thread::sleep_for(30ms);
    (void)p.server->close();
  });
  auto c = p.server->read(buf);
  closer.join();
  ASSERT_FALSE(c);
  EXPECT_TRUE(c.error().is(ErrClosedConn));
}

TEST(Socket, ListenerCloseEndsAccept) {
  auto ln = ListenTCP("127.0.0.1:0");
  ASSERT_TRUE(ln);
  std::thread closer([&] {
    std::this_thread::sleep_for(30ms);
    (void)(*ln)->Close();
  });
  auto c = (*ln)->Accept();
  closer.join();
  ASSERT_FALSE(c);
  EXPECT_TRUE(c.error().is(ErrClosedConn));
  EXPECT_FALSE(DialTCP((*ln)->Addr(), 1s));
}

TEST(Socket, UdpDatagramsCarryTheSender) {
  auto a = UdpSocket::Listen("127.0.0.1", 0, false);
  auto b = UdpSocket::Listen("127.0.0.1", 0, false);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE((*a)->SendTo(Bytes{'h', 'i'}, "127.0.0.1", (*b)->Port()));
  std::uint8_t buf[64];
  (*b)->SetReadDeadline(Clock::now() + 1s);
  auto d = (*b)->ReadFrom(buf);
  ASSERT_TRUE(d) << d.error().text();
  EXPECT_EQ(d->size, 2u);
  EXPECT_EQ(d->host, "127.0.0.1");
  // The sender's port is the one the system gave a for port 0, so host and port together are
  // enough to answer.
  EXPECT_EQ(d->port, (*a)->Port());
  (*b)->SetReadDeadline(Clock::now() + 20ms);
  auto none = (*b)->ReadFrom(buf);
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().is(ErrTimeout));
}

TEST(Socket, SplitHostPort) {
  struct Case {
    const char* in;
    const char* host;  // nullptr: an error
    const char* port;
  };
  const Case cases[] = {
      {"example.org:80", "example.org", "80"},
      {":52525", "", "52525"},
      {"[::1]:7", "::1", "7"},
      {"::1", nullptr, nullptr},
      {"host", nullptr, nullptr},
      {"[::1]", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    auto r = SplitHostPort(c.in);
    // A null host marks input that must be refused: "::1" has colons but no brackets to set a port
    // apart.
    ASSERT_EQ(r.has_value(), c.host != nullptr);
    if (r) {
      EXPECT_EQ(r->first, c.host);
      EXPECT_EQ(r->second, c.port);
    }
  }
  EXPECT_EQ(JoinHostPort("::1", "7"), "[::1]:7");
}

}  // namespace
}  // namespace starmantle::netplay
