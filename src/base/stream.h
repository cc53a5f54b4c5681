#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::base {

// The ends of a byte stream, compared by identity.
extern const Error ErrEOF;            // "EOF": the stream ended between two reads
extern const Error ErrUnexpectedEOF;  // "unexpected EOF": it ended inside a record
extern const Error ErrTimeout;        // "i/o timeout": a deadline passed
extern const Error ErrClosedConn;     // "use of closed network connection"

// A byte stream: a socket, a TLS session, a WebSocket, or a fake in tests.
class Stream {
 public:
  virtual ~Stream() = default;
  // At least one byte into buf (buf not empty), or an error; ErrEOF when the
  // stream has ended.
  virtual Result<std::size_t> read(std::span<std::uint8_t> buf) = 0;
  // All of data, or an error.
  virtual Result<void> write(ByteSpan data) = 0;
  virtual Result<void> close() = 0;
};

// A connection: a stream with deadlines and addresses. A deadline is a
// point of the steady clock; the zero time point means none.
class Conn : public Stream {
 public:
  using Deadline = std::chrono::steady_clock::time_point;
  virtual Result<void> setReadDeadline(Deadline t) = 0;
  virtual Result<void> setWriteDeadline(Deadline t) = 0;
  Result<void> setDeadline(Deadline t) {
    if (auto r = setReadDeadline(t); !r) return r;
    return setWriteDeadline(t);
  }
  virtual std::string localAddr() const = 0;
  virtual std::string remoteAddr() const = 0;
};

// Fills buf whole: ErrEOF when the stream ended before its first byte,
// ErrUnexpectedEOF when it ended inside.
Result<void> readFull(Stream& s, std::span<std::uint8_t> buf);

}  // namespace starmantle::base
