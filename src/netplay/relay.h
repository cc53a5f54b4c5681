#pragma once

// The relay of a direct network game: it runs on the creating machine,
// admits up to 8 machines (the creator's own endpoint is one) and passes
// every frame between them. The creator takes part through Local, an
// endpoint inside the relay.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "netplay/config.h"
#include "netplay/endpoint.h"
#include "netplay/socket.h"
#include "netplay/sync.h"

namespace starmantle::netplay {

inline constexpr int MaxMembers = 8;
// Connections that have not logged in yet (probes, machines in their
// handshake): beyond this the oldest one is closed, so idle connections can
// neither pile up threads nor keep a machine from joining.
inline constexpr std::size_t MaxPending = 32;

struct hub;
class local;

class Relay : public std::enable_shared_from_this<Relay> {
 public:
  ~Relay();
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  // The creator's endpoint, member 1.
  std::shared_ptr<Endpoint> Local() const;
  // The listener's address, with the port really held.
  std::string Addr() const;
  // How many members the relay holds now.
  int Members() const;
  // Closed once the relay has shut down.
  const Signal& Done() const { return done_; }
  // Shuts the relay down once; every call gives the listener's close result.
  Result<void> Close();

  // Answers LAN discovery queries on this UDP port until the relay is
  // done; a negative port does nothing.
  void answerDiscovery(int port);

 private:
  friend Result<std::shared_ptr<Relay>> ListenConfig(std::string_view, std::string_view, Config);
  Relay() = default;

  void accept();
  void take(std::shared_ptr<Conn> c);
  void serve(std::shared_ptr<Conn> c);
  void loggedIn(const std::shared_ptr<Conn>& c);
  void creatorLeft();
  void closeIfAbandoned();

  std::shared_ptr<hub> h_;
  std::unique_ptr<Listener> ln_;
  std::shared_ptr<local> local_;
  Config cfg_;
  WaitGroup wg_;
  std::mutex mu_;  // guards orphan_, closing_, conns_, pending_, the counts
                   // below and the discovery answerer
  bool orphan_ = false;
  bool closing_ = false;
  std::set<std::shared_ptr<Conn>> conns_;       // every connection being served
  std::vector<std::shared_ptr<Conn>> pending_;  // not logged in yet, oldest first
  int dropped_ = 0;                             // connections dropped since the last log line
  TimePoint droppedLogged_{};
  std::once_flag once_;
  Result<void> closeErr_;
  Signal done_;
  std::unique_ptr<UdpSocket> udp_;
  std::thread answerer_;
};

// Starts a relay on addr for the game of that name; the creator's endpoint
// is already member 1.
Result<std::shared_ptr<Relay>> ListenConfig(std::string_view addr, std::string_view game,
                                            Config cfg);

// Sends a PING through ping whenever sinceWrite reaches period, testing
// every period/2, until stop closes or a PING fails. The caller joins the
// thread after closing stop.
std::thread startPinger(std::shared_ptr<Signal> stop, Duration period,
                        std::function<Duration()> sinceWrite, std::function<Result<void>()> ping);

}  // namespace starmantle::netplay
