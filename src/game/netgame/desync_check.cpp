/*
 * Compares this machine's state hash with its peers' for the same stardate and acts on a
 * difference. netCheckState stores the own hash, and a save when something can use it, compares
 * peers' hashes that came early, then sends its own. netCheckRecv stores a peer's hash and
 * compares at once if the own one is there, so either order of arrival works. Both lead to
 * netCheckCompare, which works from the tables in checks; netCheckForget empties those.
 */
#include "game/netgame/desync_check.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/files.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "lobby/network.h"

namespace starmantle::game {

namespace {

constexpr std::size_t kFrameSize = 4 + 32;
// Hashes of stardates further than this from the own one are dropped: no
// comparison would use them, and a peer could fill memory with them.
constexpr std::uint32_t kHashWindow = 4;
constexpr unsigned kFileMode = 0644;

// The configured network when it can report desyncs: a lobby game.
lobby::Network* desyncReporter(Game& g) {
  return dynamic_cast<lobby::Network*>(net(g).network.get());
}

// The check is asked for, or the network reports desyncs.
bool wanted(Game& g) { return net(g).check || desyncReporter(g); }

bool storesSaves(Game& g) { return !net(g).checkDir.empty() || desyncReporter(g); }

}  // namespace

void netCheckState(Game& g) {
  netGame& n = net(g);
  if (!wanted(g) || !n.ep || g.gameType != 2) return;
  netCheckHashes& c = n.checks;
  const std::uint32_t s = g.state->Stardate;
  const stateHash h = netStateHash(g);
  // Stored before the comparisons below, since netCheckCompare looks up the own hash and save by
  // stardate.
  c.own[s] = h;
  Logf(g, "netcheck: stardate {}: {:02x}", s, fmt::join(h, ""));
  if (storesSaves(g))
    c.saves[s] = encodeSave(*g.state, 9, static_cast<std::uint8_t>(g.gameType), g.settings);
  // Widened to 64 bits so that the addition can't wrap. At stardate 100 the entry for 95 goes (99
  // < 100) and 96 stays.
  auto old = [s](const auto& e) { return static_cast<std::uint64_t>(e.first) + 4 < s; };
  std::erase_if(c.own, old);
  std::erase_if(c.theirs, old);
  std::erase_if(c.saves, old);
  if (auto it = c.theirs.find(s); it != c.theirs.end()) {
    // A copy: a comparison may end in a notice that drains the network.
    const auto peers = it->second;
    for (const auto& [id, hash] : peers) netCheckCompare(g, s, id, hash);
  }
  // The stardate goes low byte first: 35123 (0x8933) is sent as 33 89 00 00.
  Bytes frame = {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s >> 8),
                 static_cast<std::uint8_t>(s >> 16), static_cast<std::uint8_t>(s >> 24)};
  frame.insert(frame.end(), h.begin(), h.end());
  if (auto r = n.ep->Send(kNetEveryone, kNetCheckFrame, frame); !r)
    logOnce(g, "netcheck: " + r.error().text());
}

void netCheckRecv(Game& g, std::uint16_t from, ByteSpan payload) {
  // A longer frame passes; the bytes after the hash are ignored.
  if (!wanted(g) || payload.size() < kFrameSize) return;
  netCheckHashes& c = net(g).checks;
  const std::uint32_t s = base::loadU32(payload.data());
  const std::uint32_t now = g.state->Stardate;
  // The subtraction is unsigned, so the order is tested first. At stardate 100 the hashes of 96 to
  // 104 are kept.
  if ((s < now && now - s > kHashWindow) || (s > now && s - now > kHashWindow)) {
    logOnce(g, fmt::format("netcheck: hashes of stardates far from {} dropped (the first from "
                           "net id {}: stardate {})",
                           now, from, s));
    return;
  }
  stateHash h{};
  std::copy_n(payload.begin() + 4, h.size(), h.begin());
  c.theirs[s][from] = h;
  if (c.own.contains(s)) netCheckCompare(g, s, from, h);
}

void netCheckForget(Game& g) {
  netCheckHashes& c = net(g).checks;
  c.own.clear();
  c.theirs.clear();
  c.saves.clear();
}

void netCheckCompare(Game& g, std::uint32_t s, std::uint16_t id, const stateHash& theirs) {
  netGame& n = net(g);
  netCheckHashes& c = n.checks;
  auto mine = c.own.find(s);
  if (mine == c.own.end() || mine->second == theirs) return;
  const int me = static_cast<std::int16_t>(n.ownID());
  Logf(g, "NET DESYNC: stardate {}: the state of net id {} differs from net id {}'s", s, me, id);
  const auto save = c.saves.find(s);
  if (save != c.saves.end() && !n.checkDir.empty()) {
    const fs::path file = fs::path(n.checkDir) / fmt::format("netcheck-{}-id{}.GAM", s, me);
    if (auto r = base::writeFileAtomic(file, save->second, kFileMode); !r)
      Logf(g, "netcheck: {}", r.error().text());
  }
  lobby::Network* lobby = desyncReporter(g);
  // A report needs the save of that very stardate, and the count runs on over netCheckForget.
  if (lobby && save != c.saves.end() && c.reported < kMaxDesyncReports) {
    ++c.reported;
    lobby->ReportDesync(s, id, mine->second, theirs, g.release, save->second, nullptr);
  }
  if (c.told) return;
  // Set before the notice: that may drain the network and so come back here with another
  // difference.
  c.told = true;
  std::string who = fmt::format("net id {}", id);
  const State& st = *g.state;
  for (int p = 0; p < kMaxPlayers; ++p) {
    if (static_cast<std::uint16_t>(st.Players[p].NetID) == id) {
      who = netWho(g, p);
      break;
    }
  }
  // Stardates count tenths: 35123 is shown as 3512.3.
  std::string text = fmt::format("Desync: at stardate {}.{} the game here differs from {}'s.",
                                 s / 10, s % 10, who);
  if (lobby) text += " A report went to the lobby.";
  text += " The game goes on.";
  netNotice(g, text);
}

}  // namespace starmantle::game
