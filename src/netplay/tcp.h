#pragma once

// The direct network: Create starts a relay on this machine, Join connects
// to one, Games lists the LAN's games or asks one relay for its game. With
// Web set, each goes through a web gateway instead.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "netplay/config.h"
#include "netplay/discovery.h"
#include "netplay/endpoint.h"
#include "netplay/relay.h"

namespace starmantle::netplay {

inline constexpr int DefaultPort = 52525;

// addr unchanged when it has a port; ":52525" for ""; else addr with
// ":52525", a host holding a colon put in brackets first.
std::string withPort(std::string_view addr);

struct TCP : Network {
  std::string Listen;  // where Create's relay listens; empty: port 52525 on every interface
  std::string Addr;    // the relay of Join and Games; empty: look the game up on the LAN
  netplay::Config Config;
  std::function<void(std::shared_ptr<Relay>)> Started;  // told of the relay Create started
  std::string Web;                                      // a ws or wss gateway URL; empty: direct
  int Discovery = 0;  // UDP port of LAN discovery; 0: 52525; negative: none
  Lan LanSearch;      // where discovery queries go and what counts as this machine

  Result<std::shared_ptr<Endpoint>> Create(std::string_view game, std::string_view player) override;
  Result<std::vector<GameInfo>> Games() override;
  Result<std::shared_ptr<Endpoint>> Join(std::string_view game, std::string_view player) override;

  // The discovery port in use (Discovery, 0 meaning 52525).
  int discoveryPort() const;
  // One search and a probe of each relay found.
  LanGames lanGames() const;
  // The last search of the discovery port at once, a fresh one running in
  // the background; the first call searches on the calling thread.
  LanGames cachedLANGames() const;
  // Dials the gateway and runs the relay client over it.
  Result<std::shared_ptr<Endpoint>> webClient(std::string_view key, std::string_view relayAddr,
                                              std::uint8_t mode, std::string_view game,
                                              std::string_view player) const;
};

}  // namespace starmantle::netplay
