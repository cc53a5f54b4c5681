#pragma once

// The socket layer: TCP connections and listeners with deadlines and
// keep-alive, UDP sockets and the machine's interface addresses. It is the
// only code of the transport that calls the operating system for sockets;
// everything above speaks to Conn, Listener and UdpSocket.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/stream.h"

namespace starmantle::netplay {

using Clock = std::chrono::steady_clock;
using Duration = Clock::duration;
using TimePoint = Clock::time_point;  // TimePoint{} is "no deadline"

using Conn = base::Conn;

// TCP keep-alive probes with this period; a connection that is not a TCP
// socket of this layer is left alone.
void keepAlive(Conn& c, Duration period);

// Connects to "host:port" ("[v6]:port"; an empty host is this machine),
// giving up after timeout.
Result<std::shared_ptr<Conn>> DialTCP(std::string_view address, Duration timeout);

class Listener {
 public:
  virtual ~Listener() = default;
  // The next connection; ErrClosedConn once Close has run.
  virtual Result<std::shared_ptr<Conn>> Accept() = 0;
  virtual Result<void> Close() = 0;
  // The address really held, with the port the system chose for port 0.
  virtual std::string Addr() const = 0;
};

// Listens on "host:port"; an empty host is every interface (IPv6 and IPv4).
Result<std::unique_ptr<Listener>> ListenTCP(std::string_view address);

// A UDP IPv4 socket.
class UdpSocket {
 public:
  struct Datagram {
    std::size_t size = 0;
    std::string host;  // the sender's IP as text
    std::uint16_t port = 0;
  };

  // Binds host (empty: every interface) and port (0: any free one);
  // broadcast allows sending to the broadcast address.
  static Result<std::unique_ptr<UdpSocket>> Listen(std::string_view host, std::uint16_t port,
                                                   bool broadcast);
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  Result<void> SendTo(ByteSpan data, std::string_view host, std::uint16_t port);
  // One datagram, cut to buf's size; ErrTimeout past the read deadline.
  Result<Datagram> ReadFrom(std::span<std::uint8_t> buf);
  void SetReadDeadline(TimePoint t);
  std::uint16_t Port() const;
  Result<void> Close();

 private:
  UdpSocket(int fd, int wake) : fd_(fd), wake_(wake) {}
  int fd_;
  int wake_;
  std::atomic<bool> closed_{false};
  std::atomic<Clock::rep> readDeadline_{0};
};

// The IP addresses of the machine's interfaces, as text.
Result<std::vector<std::string>> InterfaceAddrs();

// "host:port" and "[v6]:port" into host and port; ":port" gives an empty
// host. An address without a port is an error.
Result<std::pair<std::string, std::string>> SplitHostPort(std::string_view address);
// The inverse: brackets around a host that holds a colon.
std::string JoinHostPort(std::string_view host, std::string_view port);
// Whether text is an IP address (IPv4 or IPv6).
bool isIP(std::string_view text);
// Whether text is 0.0.0.0 or ::.
bool isUnspecifiedIP(std::string_view text);

}  // namespace starmantle::netplay
