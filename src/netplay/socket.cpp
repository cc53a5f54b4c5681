/*
 * Gives the netplay code its TCP connections, TCP listener and UDP socket on non-blocking Linux
 * sockets. Reads, stream writes and accepts try the system call first and sleep in waitFd only
 * when it would block, then try again. Each socket object pairs its descriptor with an eventfd:
 * closing sets an atomic flag and then fires the eventfd, which gets a sleeping thread out of
 * poll. Descriptors are released in the destructors, so an object must outlive the calls running
 * on it. Failures come back as Result values, with a locally closed socket told apart from a
 * timeout or a peer's end of stream.
 */
#include "netplay/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "netplay/errors.h"

namespace starmantle::netplay {
namespace {

// Reads errno, so it has to run before any cleanup call that may overwrite it; this is why callers
// build the Error first and close the descriptor afterwards.
Error sysError(std::string_view what) { return errorf("{}: {}", what, std::strerror(errno)); }

// Deadlines are kept as raw clock counts so that they fit in a std::atomic. A default TimePoint
// becomes 0, which waitFd takes as no deadline.
Clock::rep toRep(TimePoint t) { return t.time_since_epoch().count(); }
TimePoint fromRep(Clock::rep r) { return TimePoint(Duration(r)); }

// Waits until fd is ready for events, the wake descriptor fires (Close) or
// the deadline passes.
Result<void> waitFd(int fd, int wake, short events, Clock::rep deadline) {
  for (;;) {
    int timeout = -1;
    // The remaining time is worked out anew on each pass, so interrupted or capped polls do not
    // lengthen the total wait.
    if (deadline != 0) {
      auto left = fromRep(deadline) - Clock::now();
      if (left <= Duration::zero()) return fail(ErrTimeout);
      // Rounding up matters: 0.3 ms left becomes 1 ms, where rounding down would give 0 and make
      // poll spin until the deadline.
      auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      // The cap keeps the count within an int. 1 << 30 ms is about 12 days; a longer wait polls
      // again after that.
      timeout = static_cast<int>(std::min<long long>(ms, 1 << 30));
    }
    pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    int n = ::poll(p, 2, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(sysError("poll"));
    }
    // Checked before the socket, so closing wins even when data is ready too. If poll timed out,
    // neither entry is set and the next pass reports ErrTimeout.
    if (p[1].revents != 0) return fail(ErrClosedConn);
    // Errors and hang-ups count as ready as well; the caller's next system call then reports what
    // happened.
    if (p[0].revents != 0) return {};
  }
}

// Nothing here reads the counter back, so once signalled the descriptor stays readable. Every
// waiter sees it, including one that starts polling only after the close.
int newWake() { return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

// An eventfd takes writes of exactly 8 bytes, hence the 64-bit value.
void signalWake(int wake) {
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wake, &one, sizeof one);
}

std::string sockaddrHost(const sockaddr_storage& sa) {
  // Zeroed, so an address of another family yields an empty string. The size for IPv6 text also
  // holds IPv4.
  char buf[INET6_ADDRSTRLEN] = {};
  if (sa.ss_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(&sa);
    ::inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
  } else if (sa.ss_family == AF_INET6) {
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(&sa);
    // A mapped IPv4 peer of a dual-stack socket reads as plain IPv4.
    if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
      ::inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], buf, sizeof buf);
    } else {
      ::inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf);
    }
  }
  return buf;
}

std::uint16_t sockaddrPort(const sockaddr_storage& sa) {
  if (sa.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&sa)->sin_port);
  if (sa.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&sa)->sin6_port);
  return 0;
}

// Asks the kernel on each call. A failure, such as asking for the peer of a socket no longer
// connected, gives an empty string.
std::string sockName(int fd, bool peer) {
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len)
               : ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  if (r != 0) return "";
  return JoinHostPort(sockaddrHost(sa), std::to_string(sockaddrPort(sa)));
}

// A stream connection that owns both descriptors. fd must already be non-blocking: read and write
// rely on EAGAIN to reach waitFd, where the deadline and the wake are honoured.
class TcpConn final : public Conn {
 public:
  TcpConn(int fd, int wake) : fd_(fd), wake_(wake) {}
  ~TcpConn() override {
    ::close(fd_);
    ::close(wake_);
  }

  Result<std::size_t> read(std::span<std::uint8_t> buf) override {
    // An empty buffer would make recv return 0, which is read as end of stream below.
    if (buf.empty()) return 0;
    for (;;) {
      if (closed_) return fail(ErrClosedConn);
      ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
      if (n > 0) return static_cast<std::size_t>(n);
      // close() shuts the socket down, which also makes recv return 0; the flag separates our own
      // close from the peer's.
      if (n == 0) return closed_ ? fail(ErrClosedConn) : fail(ErrEOF);
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(sysError("read tcp"));
      // The deadline only matters once there is nothing to read: bytes already received are
      // returned even after it has passed. It is handed over by value, so a changed deadline
      // applies from the next wait.
      if (auto w = waitFd(fd_, wake_, POLLIN, readDeadline_); !w) return fail(w.error());
    }
  }

  // Returns success only when all of data has been handed to the kernel. After a failure part of
  // it may already be sent, so the stream cannot be resumed at a message boundary. No lock is held
  // between partial sends, so callers must keep two writers from overlapping.
  Result<void> write(ByteSpan data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      if (closed_) return fail(ErrClosedConn);
      // MSG_NOSIGNAL turns a write to a broken connection into an EPIPE error instead of a SIGPIPE
      // that would end the process.
      ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n >= 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(sysError("write tcp"));
      if (auto w = waitFd(fd_, wake_, POLLOUT, writeDeadline_); !w) return fail(w.error());
    }
    return {};
  }

  Result<void> close() override {
    // The exchange lets one caller do the shutdown; later ones get ErrClosedConn. The flag is set
    // before the wake, so a woken thread that looks at it finds it set.
    if (closed_.exchange(true)) return fail(ErrClosedConn);
    // The descriptor itself is released with the last owner, so that a
    // thread still inside Read or Write never meets a reused number.
    ::shutdown(fd_, SHUT_RDWR);
    signalWake(wake_);
    return {};
  }

  Result<void> setReadDeadline(TimePoint t) override {
    readDeadline_ = toRep(t);
    return {};
  }
  Result<void> setWriteDeadline(TimePoint t) override {
    writeDeadline_ = toRep(t);
    return {};
  }
  std::string localAddr() const override { return sockName(fd_, false); }
  std::string remoteAddr() const override { return sockName(fd_, true); }

  void setKeepAlive(Duration period) {
    // Whole seconds, rounded down but at least 1: 2.9 s gives 2 and 500 ms gives 1. The same value
    // is the idle time before the first probe and the gap between probes.
    int secs = static_cast<int>(
        std::max<long long>(1, std::chrono::duration_cast<std::chrono::seconds>(period).count()));
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPIDLE, &secs, sizeof secs);
    ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPINTVL, &secs, sizeof secs);
  }

 private:
  int fd_;
  int wake_;
  std::atomic<bool> closed_{false};
  std::atomic<Clock::rep> readDeadline_{0};
  std::atomic<Clock::rep> writeDeadline_{0};
};

// Takes over fd in every case: it is closed here if no eventfd can be had, so the caller must not
// close it again.
Result<std::shared_ptr<Conn>> wrapConn(int fd) {
  int wake = newWake();
  if (wake < 0) {
    Error e = sysError("eventfd");
    ::close(fd);
    return fail(e);
  }
  // Turns off Nagle's algorithm, so small frames are sent without waiting for earlier ones to be
  // acknowledged.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return std::make_shared<TcpConn>(fd, wake);
}

class TcpListener final : public Listener {
 public:
  TcpListener(int fd, int wake) : fd_(fd), wake_(wake) {}
  ~TcpListener() override {
    ::close(fd_);
    ::close(wake_);
  }

  Result<std::shared_ptr<Conn>> Accept() override {
    for (;;) {
      if (closed_) return fail(ErrClosedConn);
      // On Linux an accepted socket does not inherit the listener's non-blocking mode, so it is
      // asked for here.
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (c >= 0) return wrapConn(c);
      // ECONNABORTED means that one peer gave up while queued; the listener itself is still good.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        // Shutting down the listening socket makes accept4 fail, so a close that came after the
        // check above is reported as ErrClosedConn and not as a system error.
        if (closed_) return fail(ErrClosedConn);
        return fail(sysError("accept tcp"));
      }
      if (auto w = waitFd(fd_, wake_, POLLIN, 0); !w) return fail(w.error());
    }
  }

  Result<void> Close() override {
    if (closed_.exchange(true)) return fail(ErrClosedConn);
    // Stops taking connections at once; the number is freed with the object.
    ::shutdown(fd_, SHUT_RDWR);
    signalWake(wake_);
    return {};
  }

  std::string Addr() const override { return addr_; }
  // Must run after bind, when port 0 has been replaced by the real one, and before other threads
  // use the listener, since addr_ has no lock. The stored text stays available after Close.
  void setAddr() { addr_ = sockName(fd_, false); }

 private:
  int fd_;
  int wake_;
  std::atomic<bool> closed_{false};
  std::string addr_;
};

// Accepts decimal digits only, so signs, spaces and service names are refused. Five digits at most
// keep v below 100000, so it cannot overflow; "70000" passes the loop and fails the range check.
Result<int> parsePort(std::string_view port) {
  if (port.empty() || port.size() > 5) return failf("invalid port \"{}\"", port);
  int v = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return failf("invalid port \"{}\"", port);
    v = v * 10 + (c - '0');
  }
  if (v > 65535) return failf("invalid port \"{}\"", port);
  return v;
}

}  // namespace

void keepAlive(Conn& c, Duration period) {
  // A Conn of another kind is left as it is.
  if (auto* tcp = dynamic_cast<TcpConn*>(&c)) tcp->setKeepAlive(period);
}

Result<std::pair<std::string, std::string>> SplitHostPort(std::string_view a) {
  auto bad = [&](std::string_view why) { return failf("address {}: {}", std::string(a), why); };
  // Splits at the last colon: "[::1]:80" gives "::1" and "80", while "::1:80" is refused because
  // its host still holds a colon without brackets. Host and port may come back empty; ":80" gives
  // an empty host.
  std::size_t colon = a.rfind(':');
  if (colon == std::string_view::npos) return bad("missing port in address");
  std::string_view host = a.substr(0, colon);
  std::string_view port = a.substr(colon + 1);
  if (host.starts_with('[')) {
    if (!host.ends_with(']')) return bad("missing ']' in address");
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return bad("too many colons in address");
  } else if (host.find(']') != std::string_view::npos) {
    return bad("unexpected ']' in address");
  }
  return std::pair(std::string(host), std::string(port));
}

std::string JoinHostPort(std::string_view host, std::string_view port) {
  // A colon marks an IPv6 host, which gets brackets so that SplitHostPort can take the result
  // apart again.
  if (host.find(':') != std::string_view::npos) {
    return fmt::format("[{}]:{}", host, port);
  }
  return fmt::format("{}:{}", host, port);
}

bool isIP(std::string_view text) {
  // inet_pton needs a terminated string, which a string_view does not promise.
  std::string s(text);
  in6_addr a6{};
  in_addr a4{};
  return ::inet_pton(AF_INET, s.c_str(), &a4) == 1 || ::inet_pton(AF_INET6, s.c_str(), &a6) == 1;
}

bool isUnspecifiedIP(std::string_view text) {
  std::string s(text);
  in6_addr a6{};
  in_addr a4{};
  if (::inet_pton(AF_INET, s.c_str(), &a4) == 1) return a4.s_addr == INADDR_ANY;
  if (::inet_pton(AF_INET6, s.c_str(), &a6) == 1) return IN6_IS_ADDR_UNSPECIFIED(&a6);
  return false;
}

Result<std::shared_ptr<Conn>> DialTCP(std::string_view address, Duration timeout) {
  auto hp = SplitHostPort(address);
  if (!hp) return failWrap("dial tcp", hp.error());
  auto port = parsePort(hp->second);
  if (!port) return failWrap("dial tcp " + std::string(address), port.error());
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  // Without AI_PASSIVE a null host resolves to the loopback address, so ":80" dials this machine.
  int gai = ::getaddrinfo(hp->first.empty() ? nullptr : hp->first.c_str(), hp->second.c_str(),
                          &hints, &list);
  if (gai != 0) return failf("dial tcp {}: {}", std::string(address), ::gai_strerror(gai));
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> guard(list, ::freeaddrinfo);
  // One deadline covers all the addresses: with a 1 s timeout, a first address that fails after
  // 200 ms leaves 800 ms for the rest. Resolving the name comes before it and is not counted.
  TimePoint deadline = Clock::now() + timeout;
  Error last("no address");
  for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      last = sysError("socket");
      continue;
    }
    int r = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      // Nobody signals this eventfd; it is there because waitFd needs one. The attempt ends when
      // the socket is ready, time runs out or poll fails.
      int wake = newWake();
      auto w = waitFd(fd, wake, POLLOUT, toRep(deadline));
      ::close(wake);
      if (!w) {
        ::close(fd);
        last = w.error();
        // The shared time is used up, so the remaining addresses would time out at once.
        if (w.error().is(ErrTimeout)) break;
        continue;
      }
      // Writable only means that the attempt has ended. SO_ERROR holds its outcome, which is
      // copied into errno for sysError below.
      int soErr = 0;
      socklen_t len = sizeof soErr;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
      errno = soErr;
      r = soErr == 0 ? 0 : -1;
    }
    if (r != 0) {
      last = sysError("connect");
      ::close(fd);
      continue;
    }
    return wrapConn(fd);
  }
  return failWrap("dial tcp " + std::string(address), last);
}

Result<std::unique_ptr<Listener>> ListenTCP(std::string_view address) {
  auto hp = SplitHostPort(address);
  if (!hp) return failWrap("listen tcp", hp.error());
  auto port = parsePort(hp->second);
  if (!port) return failWrap("listen tcp " + std::string(address), port.error());
  // Returns a bound, listening descriptor that the caller then owns, or closes it itself on
  // failure.
  auto open = [](int family, const sockaddr* sa, socklen_t len, bool dual) -> Result<int> {
    int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(sysError("socket"));
    // Lets a restarted listener bind its port while old connections still linger in TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (dual) {
      // The system default may limit an IPv6 socket to IPv6, so IPv4 is switched on explicitly.
      int zero = 0;
      ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    }
    if (::bind(fd, sa, len) != 0 || ::listen(fd, 128) != 0) {
      Error e = sysError("bind");
      ::close(fd);
      return fail(e);
    }
    return fd;
  };
  Result<int> fd = fail("no address");
  // No host means every interface: one dual-stack IPv6 socket serves both families, and plain IPv4
  // is the fallback where that cannot be opened.
  if (hp->first.empty()) {
    sockaddr_in6 any6{};
    any6.sin6_family = AF_INET6;
    any6.sin6_port = htons(static_cast<std::uint16_t>(*port));
    fd = open(AF_INET6, reinterpret_cast<sockaddr*>(&any6), sizeof any6, true);
    if (!fd) {
      sockaddr_in any4{};
      any4.sin_family = AF_INET;
      any4.sin_port = htons(static_cast<std::uint16_t>(*port));
      fd = open(AF_INET, reinterpret_cast<sockaddr*>(&any4), sizeof any4, false);
    }
  } else {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* list = nullptr;
    int gai = ::getaddrinfo(hp->first.c_str(), hp->second.c_str(), &hints, &list);
    if (gai != 0) return failf("listen tcp {}: {}", std::string(address), ::gai_strerror(gai));
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> guard(list, ::freeaddrinfo);
    // Only the first resolved address is bound, even if the name has several.
    fd = open(list->ai_family, list->ai_addr, list->ai_addrlen, false);
  }
  if (!fd) return failWrap("listen tcp " + std::string(address), fd.error());
  int wake = newWake();
  if (wake < 0) {
    Error e = sysError("eventfd");
    ::close(*fd);
    return fail(e);
  }
  auto l = std::make_unique<TcpListener>(*fd, wake);
  l->setAddr();
  return std::unique_ptr<Listener>(std::move(l));
}

Result<std::unique_ptr<UdpSocket>> UdpSocket::Listen(std::string_view host, std::uint16_t port,
                                                     bool broadcast) {
  // Zeroed, so an empty host leaves the IPv4 wildcard address. With port 0 the system picks one,
  // which Port() reports.
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  if (!host.empty() && ::inet_pton(AF_INET, std::string(host).c_str(), &sa.sin_addr) != 1) {
    return failf("listen udp {}: not an IPv4 address", std::string(host));
  }
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(sysError("listen udp"));
  // Linux refuses sends to a broadcast address unless this option is set.
  if (broadcast) {
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    Error e = sysError("listen udp");
    ::close(fd);
    return fail(e);
  }
  int wake = newWake();
  if (wake < 0) {
    Error e = sysError("eventfd");
    ::close(fd);
    return fail(e);
  }
  return std::unique_ptr<UdpSocket>(new UdpSocket(fd, wake));
}

UdpSocket::~UdpSocket() {
  ::close(fd_);
  ::close(wake_);
}

Result<void> UdpSocket::SendTo(ByteSpan data, std::string_view host, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  if (::inet_pton(AF_INET, std::string(host).c_str(), &sa.sin_addr) != 1) {
    return failf("write udp {}: not an IPv4 address", std::string(host));
  }
  // Needed because Close leaves the descriptor open, so sendto would still work.
  if (closed_) return fail(ErrClosedConn);
  ssize_t n = ::sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL,
                       reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  // There is no wait for buffer space here: a full send buffer is returned as an error.
  if (n < 0) return fail(sysError("write udp"));
  return {};
}

Result<UdpSocket::Datagram> UdpSocket::ReadFrom(std::span<std::uint8_t> buf) {
  for (;;) {
    if (closed_) return fail(ErrClosedConn);
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    ssize_t n =
        ::recvfrom(fd_, buf.data(), buf.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n >= 0) {
      // MSG_TRUNC makes n the datagram's full length, so it is cut to the buffer: 600 bytes read
      // into a 512-byte buffer report 512, and the rest is lost. An empty datagram is a valid
      // result of size 0, not an end of stream.
      return Datagram{std::min(static_cast<std::size_t>(n), buf.size()), sockaddrHost(sa),
                      sockaddrPort(sa)};
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(sysError("read udp"));
    if (auto w = waitFd(fd_, wake_, POLLIN, readDeadline_); !w) return fail(w.error());
  }
}

void UdpSocket::SetReadDeadline(TimePoint t) { readDeadline_ = toRep(t); }

std::uint16_t UdpSocket::Port() const {
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return sockaddrPort(sa);
}

Result<void> UdpSocket::Close() {
  if (closed_.exchange(true)) return fail(ErrClosedConn);
  // Only wakes a waiting reader. The port stays bound until the object is destroyed.
  signalWake(wake_);
  return {};
}

// Lists the IPv4 and IPv6 addresses as plain text without ports, loopback included. An interface
// with several addresses appears once for each.
Result<std::vector<std::string>> InterfaceAddrs() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return fail(sysError("interface addresses"));
  std::vector<std::string> out;
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // Interfaces without an address are listed with a null pointer, which must be skipped before
    // the family is read.
    if (i->ifa_addr == nullptr) continue;
    int family = i->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    sockaddr_storage sa{};
    // Copies only as many bytes as the family's structure has; a full sockaddr_storage could read
    // past the entry.
    std::memcpy(&sa, i->ifa_addr, family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    out.push_back(sockaddrHost(sa));
  }
  ::freeifaddrs(list);
  return out;
}

}  // namespace starmantle::netplay
