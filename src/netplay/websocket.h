#pragma once

// The WebSocket transport (RFC 6455) under the way through a web gateway:
// the opening handshake, and wsConn, which turns the data frames of a
// WebSocket into one plain byte stream so that the relay client runs over
// it unchanged. webURL and DialWebSocket are declared in web.h.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "netplay/errors.h"
#include "netplay/socket.h"
#include "netplay/tls.h"

namespace starmantle::netplay {

// The accept value of RFC 6455 for a handshake key.
std::string wsAccept(std::string_view key);

// A query component: unreserved bytes as they are, a blank as "+", the rest
// as %XX.
std::string queryEscape(std::string_view s);

// A ws or wss URL, taken apart for the handshake.
struct WebTarget {
  bool tls = false;
  std::string host;     // as written, with its port if it names one
  std::string address;  // what is dialled: host with port 80 or 443 added
  std::string uri;      // path and query; "/" when empty
};
Result<WebTarget> parseWebURL(std::string_view url);

// The handshake on an open connection with a given key: the request, the
// answer read through the connection's buffered reader, and on 101 with the
// right accept value the wsConn that takes that reader over.
Result<std::shared_ptr<Conn>> wsHandshake(std::shared_ptr<Conn> c, const WebTarget& t,
                                          std::string_view key);

// DialWebSocket with a TLS configuration of its own for wss.
Result<std::shared_ptr<Conn>> dialWebSocket(std::string_view url, const TlsConfig& tls);

// Reads of a connection through a 4,096-byte buffer, after bytes that were
// read ahead of it.
class BufferedReader : public base::Stream {
 public:
  BufferedReader(Conn& c, ByteSpan ahead) : c_(c), ahead_(ahead.begin(), ahead.end()) {}
  Result<std::size_t> read(std::span<std::uint8_t> out) override;
  Result<void> write(ByteSpan) override { return fail(ErrClosedConn); }
  Result<void> close() override { return {}; }

 private:
  Conn& c_;
  Bytes ahead_;
  std::size_t aheadPos_ = 0;
  std::array<std::uint8_t, 4096> buf_{};
  std::size_t start_ = 0, end_ = 0;
};

// A WebSocket as a byte stream. Each write is one binary frame; reads give
// the payload of the data frames in order and answer pings and close.
class wsConn : public Conn {
 public:
  // client: this is the connecting side, which masks what it sends and
  // refuses masked frames. buffered: bytes already read past the handshake.
  wsConn(std::shared_ptr<Conn> c, bool client, ByteSpan buffered = {});

  Result<std::size_t> read(std::span<std::uint8_t> buf) override;
  Result<void> write(ByteSpan data) override;
  Result<void> close() override;
  Result<void> setReadDeadline(Deadline t) override { return c_->setReadDeadline(t); }
  Result<void> setWriteDeadline(Deadline t) override { return c_->setWriteDeadline(t); }
  std::string localAddr() const override { return c_->localAddr(); }
  std::string remoteAddr() const override { return c_->remoteAddr(); }

 private:
  Result<void> next();
  Result<void> send(std::uint8_t opcode, ByteSpan payload);

  std::shared_ptr<Conn> c_;
  bool client_;

  std::mutex rmu_;
  BufferedReader br_;
  std::uint64_t remain_ = 0;
  std::array<std::uint8_t, 4> mask_{};
  bool masked_ = false;
  std::uint64_t mpos_ = 0;

  std::mutex wmu_;
  bool closed_ = false;
  std::atomic<bool> closeOnce_{false};
};

}  // namespace starmantle::netplay
