/*
 * Checks the framing on in-memory streams and the connection's timing on a fake clock. The frame
 * tests compare Write and Read with frames built by hand. The connection tests keep a raw pointer
 * to the stream they hand over, to look at its writes, deadlines and closes while the Conn lives.
 * Time moves only by advance where a FakeClock is used, so ticks fall at exact moments.
 */
#include "lobbynet/wire/wire.h"

#include <gtest/gtest.h>

#include "testkit/memory_conn.h"

namespace starmantle::lobbynet::wire {
namespace {

using namespace std::chrono_literals;
using base::Bytes;
using testkit::MemoryConn;

// A game frame whose envelope encodes to exactly n bytes.
Envelope envelopeOf(std::size_t n) {
  Envelope e;
  // Starts with a payload of n bytes, which encodes too long, and takes off the excess. For the
  // sizes used here the length prefixes keep their width, so the second round hits n.
  std::size_t payload = n;
  for (;;) {
    e.mutable_frame()->set_payload(std::string(payload, 'x'));
    std::size_t got = e.ByteSizeLong();
    if (got == n) return e;
    payload -= got - n;
  }
}

// Builds the header without Write, so that Write's output is compared with bytes it did not make.
Bytes frameOf(std::uint32_t n, const std::string& body) {
  Bytes b = {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
             static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

TEST(Wire, FrameLimitBothWays) {
  // The largest allowed body and the first one refused, one byte apart.
  for (std::size_t n : {std::size_t{1048576}, std::size_t{1048577}}) {
    SCOPED_TRACE(n);
    Envelope e = envelopeOf(n);
    MemoryConn out;
    auto w = Write(out, e);
    // Reading a frame that announces n bytes.
    std::string body = e.SerializeAsString();
    MemoryConn in(frameOf(static_cast<std::uint32_t>(n), body));
    auto r = Read(in);
    if (n == kMaxFrame) {
      ASSERT_TRUE(w);
      // Header and body must go out together, as one write.
      ASSERT_EQ(out.writes().size(), 1u);
      EXPECT_EQ(out.written(), frameOf(static_cast<std::uint32_t>(n), body));
      ASSERT_TRUE(r);
      EXPECT_EQ(r->frame().payload(), e.frame().payload());
    } else {
      ASSERT_FALSE(w);
      EXPECT_EQ(w.error().text(), "wire: frame of 1048577 bytes");
      EXPECT_TRUE(out.writes().empty());
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), "wire: frame of 1048577 bytes");
      // The body was left unread.
      std::uint8_t next = 0;
      // The next byte on the stream is the body's first, so Read took the four length bytes and no
      // more.
      ASSERT_TRUE(in.read({&next, 1}));
      EXPECT_EQ(next, static_cast<std::uint8_t>(body[0]));
    }
  }
}

TEST(Wire, ReadsAndEndsOfStream) {
  Envelope hello;
  hello.set_id(3);
  hello.mutable_hello()->set_build("starmantle");
  std::string helloBody = hello.SerializeAsString();
  // A length of 0 is a valid frame: its empty body parses to an envelope with nothing set.
  Bytes two = frameOf(0, "");
  Bytes second = frameOf(static_cast<std::uint32_t>(helloBody.size()), helloBody);
  two.insert(two.end(), second.begin(), second.end());

  // Two frames in 3-byte pieces, then a clean end.
  MemoryConn s(two, 3);
  auto empty = Read(s);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->id(), 0u);
  EXPECT_EQ(empty->msg_case(), Envelope::MSG_NOT_SET);
  auto got = Read(s);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->id(), 3u);
  EXPECT_EQ(got->hello().build(), "starmantle");
  auto end = Read(s);
  ASSERT_FALSE(end);
  EXPECT_TRUE(end.error().is(base::ErrEOF));

  // Each case sets either err or text; the null one is not checked. The last case has its whole
  // body, so the framing succeeds and the parse fails.
  const struct {
    const char* name;
    Bytes in;
    const Error* err;
    const char* text;
  } cuts[] = {
      {"inside the length", {0, 0}, &base::ErrUnexpectedEOF, nullptr},
      {"before the body", {0, 0, 0, 2}, &base::ErrUnexpectedEOF, nullptr},
      {"inside the body", {0, 0, 0, 2, 0x08}, &base::ErrUnexpectedEOF, nullptr},
      {"not an envelope",
       {0, 0, 0, 2, 0x0a, 0x05},
       nullptr,
       "wire: cannot parse invalid wire-format data"},
  };
  for (const auto& c : cuts) {
    MemoryConn in(c.in);
    auto r = Read(in);
    ASSERT_FALSE(r) << c.name;
    if (c.err) EXPECT_TRUE(r.error().is(*c.err)) << c.name << ": " << r.error().text();
    if (c.text) EXPECT_EQ(r.error().text(), c.text) << c.name;
  }
}

Bytes encoded(const Envelope& e) {
  MemoryConn m;
  EXPECT_TRUE(Write(m, e));
  return m.written();
}

TEST(Conn, RecvDropsPingsWhateverTheirIdAndSetsItsLimit) {
  Envelope ping, pingWithId, chat;
  ping.mutable_ping();
  pingWithId.set_id(9);
  pingWithId.mutable_ping();
  chat.mutable_chat()->set_text("hi");
  Bytes in;
  // The first Recv passes over two pings to reach the chat; the second passes over the last ping
  // and meets the end of the stream.
  for (const auto* e : {&ping, &pingWithId, &chat, &ping}) {
    Bytes b = encoded(*e);
    in.insert(in.end(), b.begin(), b.end());
  }
  auto mem = std::make_unique<MemoryConn>(in);
  auto* raw = mem.get();
  auto clock = std::make_shared<FakeClock>();
  Conn c(std::move(mem), {}, clock);
  auto got = c.Recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->chat().text(), "hi");
  // The fake clock has not moved since Recv, so the deadline is exactly the default read limit
  // away.
  EXPECT_EQ(raw->readDeadline(), clock->now() + 30s);
  auto end = c.Recv();
  ASSERT_FALSE(end);
  EXPECT_TRUE(end.error().is(base::ErrEOF));
}

int pings(const MemoryConn& m) {
  int n = 0;
  // Compares whole writes, which works because Write sends a frame in one piece; each match adds
  // 1.
  for (const auto& w : m.writes()) n += w == Bytes{0, 0, 0, 2, 0x12, 0x00};
  return n;
}

TEST(Conn, PingsAfterTenQuietSeconds) {
  auto mem = std::make_unique<MemoryConn>();
  auto* raw = mem.get();
  auto clock = std::make_shared<FakeClock>();
  Conn c(std::move(mem), {}, clock);
  // The pinger has to be asleep before time moves, as the steps below count one tick per advance.
  clock->waitForSleepers(1);
  // {seconds to advance, pings seen so far}: ticks every 2.5 s, a ping
  // once 10 s have passed since the last send.
  const struct {
    // The fourth tick is at 10 s, and 10 s of silence is no longer under the limit, so it pings.
    // That ping is itself a send, so the next one is due at 20 s, the eighth tick.
    int ms, pings;
  } steps[] = {{2500, 0}, {2500, 0}, {2500, 0}, {2500, 1},
               {2500, 1}, {2500, 1}, {2500, 1}, {2500, 2}};
  for (const auto& s : steps) {
    clock->advance(std::chrono::milliseconds(s.ms));
    EXPECT_EQ(pings(*raw), s.pings);
  }
  // A send restarts the quiet spell: at 20 s + 1 s, the next ping comes at
  // the first tick 10 s later, 32.5 s.
  clock->advance(1s);
  Envelope say;
  say.set_id(1);
  say.mutable_say()->set_text("x");
  ASSERT_TRUE(c.Send(say));
  EXPECT_EQ(raw->writeDeadline(), clock->now() + 20s);
  clock->advance(1500ms);                              // 22.5
  // At 30 s only 9 s have passed since the send at 21 s, so the count stays at 2.
  for (int i = 0; i < 3; ++i) clock->advance(2500ms);  // 30
  EXPECT_EQ(pings(*raw), 2);
  clock->advance(2500ms);  // 32.5
  EXPECT_EQ(pings(*raw), 3);
}

TEST(Conn, AFailedPingClosesTheConnection) {
  auto mem = std::make_unique<MemoryConn>();
  auto* raw = mem.get();
  raw->failWrites(base::ErrTimeout);
  auto clock = std::make_shared<FakeClock>();
  Conn c(std::move(mem), {}, clock);
  clock->waitForSleepers(1);
  // Four ticks make 10 s: the first ping is tried, its write fails and the pinger closes the
  // connection.
  for (int i = 0; i < 4; ++i) clock->advance(2500ms);
  EXPECT_EQ(raw->closes(), 1);
  // Already closed by the pinger: no second close of the stream.
  EXPECT_TRUE(c.Close());
  EXPECT_EQ(raw->closes(), 1);
}

TEST(Conn, CloseTwice) {
  auto mem = std::make_unique<MemoryConn>();
  auto* raw = mem.get();
  ASSERT_TRUE(raw->close());  // the stream is gone already: the first Close fails
  // Runs on the system clock; the pinger's first look is 2.5 s away, so it plays no part here.
  Conn c(std::move(mem));
  auto first = c.Close();
  ASSERT_FALSE(first);
  EXPECT_TRUE(first.error().is(base::ErrClosedConn));
  EXPECT_TRUE(c.Close());
  // One close was made directly above and one by the first c.Close; the second c.Close adds none.
  EXPECT_EQ(raw->closes(), 2);
}

}  // namespace
}  // namespace starmantle::lobbynet::wire
