#pragma once

// Helpers of the transport's tests: a raw machine that speaks frames by
// hand, and waiting for a condition with a limit.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "netplay/config.h"
#include "netplay/control.h"
#include "netplay/frame.h"
#include "netplay/socket.h"

namespace starmantle::netplay::testing {

using namespace std::chrono_literals;

// Timing for tests: quick pings, and limits that only give up. A loaded
// machine may stall a process for seconds, which must not read as a lost
// peer; a test of a limit sets that limit itself.
inline Config fastConfig() {
  Config c;
  c.Ping = 50ms;
  c.Dead = 60s;
  c.Write = 60s;
  c.Hello = 60s;
  c.Dial = 60s;
  c.Handshake = 60s;
  return c;
}

// True as soon as cond holds; false once limit has passed without it. The
// limit is only where a test gives up, so it is generous.
inline bool eventually(const std::function<bool()>& cond, Duration limit = 60s) {
  auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return cond();
}

// A free UDP port of 127.0.0.1 to run discovery on: taken and released.
inline int freeUdpPort() {
  auto s = UdpSocket::Listen("127.0.0.1", 0, false);
  EXPECT_TRUE(s);
  return s ? (*s)->Port() : 0;
}

struct RawPeer {
  std::shared_ptr<Conn> c;

  static RawPeer dial(const std::string& addr) {
    auto c = DialTCP(addr, 2s);
    EXPECT_TRUE(c) << c.error().text();
    return RawPeer{c ? *c : nullptr};
  }
  Result<void> send(const Frame& f) { return WriteFrame(*c, f); }
  Result<void> hello(std::uint8_t mode, const std::string& game, std::uint16_t version = 1) {
    Bytes p = helloPayload(mode, "Ama", game);
    p[0] = static_cast<std::uint8_t>(version);
    p[1] = static_cast<std::uint8_t>(version >> 8);
    return send(Frame{kHello, 0, 0, p});
  }
  // The next frame that is not a PING, within limit.
  Result<Frame> next(Duration limit = 2s) {
    for (;;) {
      (void)c->setReadDeadline(Clock::now() + limit);
      auto f = ReadFrame(*c);
      if (!f || f->ID != kPing) return f;
    }
  }
  std::string refusal() {
    auto f = next();
    if (!f) return "error: " + f.error().text();
    if (f->ID != kRefuse) return "frame " + std::to_string(f->ID);
    return std::string(f->Payload.begin(), f->Payload.end());
  }
};

}  // namespace starmantle::netplay::testing
