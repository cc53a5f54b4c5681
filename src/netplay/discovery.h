#pragma once

// LAN discovery: a relay answers the UDP query "STARMANTLE?" with
// "STARMANTLE " and its TCP port; a searching machine asks the broadcast
// address and itself and collects the answers for 400 ms.

#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "netplay/endpoint.h"
#include "netplay/socket.h"

namespace starmantle::netplay {

inline constexpr std::string_view DiscoveryQuery = "STARMANTLE?";
inline constexpr std::string_view DiscoveryAnswer = "STARMANTLE ";

// How a search reaches out. The defaults serve the program; tests keep
// every datagram on this machine.
struct Lan {
  std::vector<std::string> Targets;  // where the query goes; empty: 255.255.255.255, 127.0.0.1
  // The machine's own addresses; empty: the interface list.
  std::function<std::vector<std::string>()> OwnAddrs;
  Duration Window{};  // how long answers are collected; 0: 400 ms
};

// The relay addresses ("ip:port") that answered on the discovery port.
Result<std::vector<std::string>> Discover(int port, const Lan& lan = {});

struct LanGames {
  std::vector<GameInfo> games;
  std::vector<std::string> addrs;  // the relay of each game, same order
};

}  // namespace starmantle::netplay
