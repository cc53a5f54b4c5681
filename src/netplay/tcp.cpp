/*
 * Turns the settings of a TCP value into endpoints and game lists. A nonempty Web sends Create,
 * Join and Games to the gateway before any direct dial or LAN search. Otherwise Create starts a
 * relay and returns its local endpoint, while Join and Games consult the cached LAN search if no
 * address is set, then fall back to one relay address.
 */
#include "netplay/tcp.h"

#include "netplay/client.h"
#include "netplay/control.h"
#include "netplay/web.h"

namespace starmantle::netplay {

std::string withPort(std::string_view addr) {
  if (addr.empty()) return ":" + std::to_string(DefaultPort);
  if (SplitHostPort(addr)) return std::string(addr);
  std::string_view host = addr;
  // Brackets come off because JoinHostPort adds its own: "[::1]" becomes "::1" and then
  // "[::1]:52525".
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  return JoinHostPort(host, std::to_string(DefaultPort));
}

int TCP::discoveryPort() const { return Discovery == 0 ? DefaultPort : Discovery; }

Result<std::shared_ptr<Endpoint>> TCP::webClient(std::string_view key, std::string_view relayAddr,
                                                 std::uint8_t mode, std::string_view game,
                                                 std::string_view player) const {
  auto c = DialWebSocket(webURL(Web, key, relayAddr));
  if (!c) return fail(c.error());
  return startClient(*c, mode, game, player, Config);
}

Result<std::shared_ptr<Endpoint>> TCP::Create(std::string_view game, std::string_view) {
  if (!Web.empty()) return webClient("create", withPort(Listen), ModeCreate, game, "");
  auto r = ListenConfig(withPort(Listen), game, Config);
  if (!r) return fail(r.error());
  if (Discovery >= 0) (*r)->answerDiscovery(discoveryPort());
  // The callback may be unset, and calling an empty std::function throws. It runs before the local
  // endpoint is taken.
  if (Started) Started(*r);
  return (*r)->Local();
}

Result<std::shared_ptr<Endpoint>> TCP::Join(std::string_view game, std::string_view player) {
  if (!Web.empty()) return webClient("join", withPort(Addr), ModeJoin, game, player);
  std::string addr = withPort(Addr);
  // addr already holds ":52525" here, so a search without a match still leaves something to dial.
  // games and addrs run in parallel, and the first game of that name wins.
  if (Addr.empty() && Discovery >= 0) {
    LanGames lan = cachedLANGames();
    for (std::size_t i = 0; i < lan.games.size(); ++i) {
      if (lan.games[i].Name == game) {
        addr = lan.addrs[i];
        break;
      }
    }
  }
  return DialConfig(addr, game, player, Config);
}

Result<std::vector<GameInfo>> TCP::Games() {
  if (Addr.empty() && Web.empty() && Discovery >= 0) {
    LanGames lan = cachedLANGames();
    // An empty search is not an answer: control goes on to probe the default port.
    if (!lan.games.empty()) return lan.games;
  }
  Result<GameInfo> info = fail("");
  if (!Web.empty()) {
    auto c = DialWebSocket(webURL(Web, "join", withPort(Addr)));
    if (!c) return fail(c.error());
    info = probeConn(*c, Config);
  } else {
    info = Probe(withPort(Addr), Config);
  }
  if (!info) return fail(info.error());
  return std::vector<GameInfo>{std::move(*info)};
}

}  // namespace starmantle::netplay
