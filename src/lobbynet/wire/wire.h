#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/stream.h"
#include "lobby/v1/lobby.pb.h"
#include "lobbynet/wire/clock.h"

// The lobby connection's byte stream: each envelope is one frame of a 4-byte
// big-endian length and the encoded envelope.
namespace starmantle::lobbynet::wire {

using Envelope = lobby::v1::Envelope;

// The largest frame body, on both sides.
inline constexpr std::size_t kMaxFrame = 1048576;

// One frame in a single write; "wire: frame of %d bytes" and nothing written
// when the encoding is too long.
Result<void> Write(base::Stream& w, const Envelope& e);
// The next frame's envelope. The stream's own errors come back unchanged
// (base::ErrEOF between frames, base::ErrUnexpectedEOF inside one).
Result<Envelope> Read(base::Stream& r);

// The keep-alive and time-out periods of a connection.
struct Timing {
  std::chrono::milliseconds tick{2500};    // how often the pinger looks
  std::chrono::milliseconds quiet{10000};  // silence after which it pings
  std::chrono::milliseconds write{20000};  // limit of one frame's write
  std::chrono::milliseconds read{30000};   // limit of the wait for a frame
};

// A framed connection: sends from any thread under a lock with a write
// limit, receives on one thread with a read limit, drops the server's pings
// and pings after a quiet spell of its own.
class Conn {
 public:
  Conn(std::unique_ptr<base::Conn> c, Timing t = {}, std::shared_ptr<Clock> clock = systemClock());
  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  Result<void> Send(const Envelope& e);
  // The next envelope that is not a ping. One reader thread only.
  Result<Envelope> Recv();
  std::string RemoteAddr() const;
  // The first call ends the pinger and closes the stream, giving its
  // result; later calls do nothing.
  Result<void> Close();

 private:
  void pinger();

  std::unique_ptr<base::Conn> c_;
  Timing timing_;
  std::shared_ptr<Clock> clock_;
  std::mutex mu_;
  Clock::time_point last_;
  Signal done_;
  std::atomic<bool> closed_{false};
  std::thread pinger_;
};

}  // namespace starmantle::lobbynet::wire
