/*
 * Finds relays on the local network. A relay answers a UDP query with its TCP port; the searcher
 * collects the answers for a short window, turns them into addresses and probes each one for its
 * game. The cached form keeps one result per discovery port for the whole process and renews it in
 * the background.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "netplay/client.h"
#include "netplay/discovery.h"
#include "netplay/errors.h"
#include "netplay/relay.h"
#include "netplay/tcp.h"

namespace starmantle::netplay {
namespace {

using namespace std::chrono_literals;

// "STARMANTLE " and a port of 1..65535; 0 otherwise.
int answerPort(std::string_view d) {
  if (!d.starts_with(DiscoveryAnswer)) return 0;
  std::string_view digits = d.substr(DiscoveryAnswer.size());
  // Five digits at most keep v under 100000, so it cannot overflow. Leading zeros pass: "00080"
  // gives 80.
  if (digits.empty() || digits.size() > 5) return 0;
  int v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v >= 1 && v <= 65535 ? v : 0;
}

LanGames searchLAN(int port, const Lan& lan, const Config& cfg) {
  LanGames out;
  auto addrs = Discover(port, lan);
  if (!addrs) return out;
  for (const std::string& a : *addrs) {
    // An address whose probe fails is left out, so games and addrs stay the same length and match
    // by index.
    if (auto info = Probe(a, cfg)) {
      out.games.push_back(std::move(*info));
      out.addrs.push_back(a);
    }
  }
  return out;
}

// The mutex guards the other three fields: done means a search has filled result once, running
// that a background search is under way.
struct lanCache {
  std::mutex mu;
  LanGames result;
  bool done = false;
  bool running = false;
};

std::shared_ptr<lanCache> cacheFor(int port) {
  static std::mutex mu;
  // Never destroyed: a background search may still finish at exit.
  static auto* table = new std::map<int, std::shared_ptr<lanCache>>();
  std::lock_guard lock(mu);
  auto& c = (*table)[port];
  if (!c) c = std::make_shared<lanCache>();
  return c;
}

}  // namespace

void Relay::answerDiscovery(int port) {
  if (port < 0 || port > 65535) return;
  auto hp = SplitHostPort(Addr());
  if (!hp) return;
  // A relay bound to one address answers on that address only; with an unspecified one or a host
  // name, the host is left empty.
  std::string host = isIP(hp->first) && !isUnspecifiedIP(hp->first) ? hp->first : "";
  auto udp = UdpSocket::Listen(host, static_cast<std::uint16_t>(port), false);
  if (!udp) return;  // the relay runs on without answering
  std::string answer = std::string(DiscoveryAnswer) + hp->second;
  std::lock_guard lock(mu_);
  // Checked under the lock, so no answerer starts once closing has begun, and a second call
  // changes nothing.
  if (closing_ || udp_) return;
  udp_ = std::move(*udp);
  // The thread uses the bare socket and not the relay, so the socket must outlive the thread.
  UdpSocket* sock = udp_.get();
  answerer_ = std::thread([sock, answer] {
    std::uint8_t buf[64];
    for (;;) {
      auto d = sock->ReadFrom(buf);
      if (!d) {
        // Only a closed socket ends the thread; after other errors it goes on listening.
        if (d.error().is(ErrClosedConn)) return;
        continue;
      }
      std::string_view got(reinterpret_cast<const char*>(buf), d->size);
      if (got != DiscoveryQuery) continue;
      (void)sock->SendTo(
          ByteSpan(reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size()), d->host,
          d->port);
    }
  });
}

Result<std::vector<std::string>> Discover(int port, const Lan& lan) {
  auto udp = UdpSocket::Listen("", 0, true);
  if (!udp) return fail(udp.error());
  std::vector<std::string> targets = lan.Targets;
  if (targets.empty()) targets = {"255.255.255.255", "127.0.0.1"};
  ByteSpan query(reinterpret_cast<const std::uint8_t*>(DiscoveryQuery.data()),
                 DiscoveryQuery.size());
  int sent = 0;
  for (const std::string& t : targets) {
    if ((*udp)->SendTo(query, t, static_cast<std::uint16_t>(port))) ++sent;
  }
  std::vector<std::string> found;
  // Without a single query sent no answer can come, so the wait is skipped.
  if (sent == 0) return found;
  std::vector<std::string> own;
  if (lan.OwnAddrs) {
    own = lan.OwnAddrs();
  } else if (auto a = InterfaceAddrs()) {
    own = std::move(*a);
  }
  (*udp)->SetReadDeadline(Clock::now() + (lan.Window > Duration::zero() ? lan.Window : 400ms));
  std::uint8_t buf[64];
  // The deadline was set once, so the window limits the whole collection and not the wait for each
  // answer.
  for (;;) {
    auto d = (*udp)->ReadFrom(buf);
    if (!d) break;
    int tcpPort = answerPort(std::string_view(reinterpret_cast<const char*>(buf), d->size));
    if (tcpPort == 0) continue;
    std::string ip = d->host;
    // A relay on this machine may answer both the broadcast and the loopback query. Mapping its
    // own address to loopback makes the two equal, and the check below keeps one.
    if (std::find(own.begin(), own.end(), ip) != own.end()) ip = "127.0.0.1";
    std::string addr = JoinHostPort(ip, std::to_string(tcpPort));
    if (std::find(found.begin(), found.end(), addr) == found.end()) found.push_back(addr);
  }
  (void)(*udp)->Close();
  return found;
}

LanGames TCP::lanGames() const { return searchLAN(discoveryPort(), LanSearch, Config); }

LanGames TCP::cachedLANGames() const {
  auto cache = cacheFor(discoveryPort());
  {
    std::lock_guard lock(cache->mu);
    // Once a result exists, callers get it at once, even if old, and at most one background search
    // per port renews it for later calls.
    if (cache->done) {
      if (!cache->running) {
        cache->running = true;
        // Captures copies and the shared cache, not this, so the search may outlast the TCP
        // object.
        std::thread([cache, port = discoveryPort(), lan = LanSearch, cfg = Config] {
          LanGames fresh = searchLAN(port, lan, cfg);
          std::lock_guard lock(cache->mu);
          cache->result = std::move(fresh);
          cache->running = false;
        }).detach();
      }
      return cache->result;
    }
  }
  // The first search runs without the lock, so callers arriving together may each search; the last
  // to finish sets the result.
  LanGames fresh = lanGames();
  std::lock_guard lock(cache->mu);
  cache->result = fresh;
  cache->done = true;
  return fresh;
}

}  // namespace starmantle::netplay
