/*
 * Carries a network game from the run's options to its ending. netStartRun fills the shared
 * netGame record; creating or joining goes through enter, which needs the network and the inited
 * flag and stores the endpoint that the member list, the lobby and netUninit rely on. An ending
 * travels as an exception: netEnd closes the endpoint and throws, and recoverRunExit, wrapped
 * around the run, turns the throw back into a failed Result, after a box when a notice was asked
 * for.
 */
#include "game/netgame/net_record.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/netgame/services.h"
#include "game/online/services.h"
#include "game/report/services.h"
#include "host/system.h"
#include "netplay/tcp.h"

namespace starmantle::game {

namespace {

constexpr std::size_t kBuildTextMax = 49;
constexpr std::size_t kMaxGames = 16;

// A closed window met where no result could return.
struct windowClosedExit : std::exception {
  explicit windowClosedExit(Error e) : err(std::move(e)) {}
  const char* what() const noexcept override { return "window closed"; }
  // The whole Error is kept, so the result that recoverRunExit returns can still be tested for
  // host::ErrWindowClosed.
  Error err;
};

}  // namespace

void netStartRun(Game& g, const Options& o) {
  netGame& n = net(g);
  n.network = o.Net;
  n.log = o.NetLog;
  n.player = o.NetName;
  n.noLobbyBoxes = o.NetSkipBoxes;
  n.dropEnd = o.NetDropEnd;
  n.check = o.NetCheck;
  n.checkDir = o.NetCheckDir;
  // The relay's address is what joiners are given, the port included when
  // the system chose it.
  if (auto* tcp = dynamic_cast<netplay::TCP*>(n.network.get())) {
    // A hook that was already set is captured in before and runs after the log line, so wrapping
    // it loses nothing. The lambda holds g by reference, so g must outlive it.
    tcp->Started = [&g, before = tcp->Started](std::shared_ptr<netplay::Relay> r) {
      Logf(g, "network game: relay on {}", r->Addr());
      if (before) before(std::move(r));
    };
  }
}

bool netLobbyPlaying(Game& g) { return net(g).lobbyPlaying; }
void netEnteredGame(Game& g) { net(g).inGame = true; }
bool netPlayerDone(Game& g, int player) { return net(g).turnEnded(player) != 0; }

void netEnd(Game& g, std::string text, bool notice) {
  netGame& n = net(g);
  // A second ending still throws but doesn't close again; reset marks the close as done.
  if (!n.reset) {
    netUninit(g);
    n.reset = true;
  }
  throw ExitError(std::move(text), notice);
}

void netLog(Game& g, std::uint16_t dir, std::uint16_t number, std::uint16_t peer, ByteSpan payload,
            std::size_t length, std::span<const netSpan> spans) {
  netGame& n = net(g);
  if (!n.log) return;
  // Keeps the copy below inside the payload: a length of 10 with 6 bytes records 6.
  length = std::min(length, payload.size());
  NetRecord r;
  r.ID = number;
  r.Dir = dir;
  r.Peer = peer;
  r.Len = static_cast<std::uint16_t>(length);
  r.Me = static_cast<std::uint16_t>(static_cast<std::int16_t>(n.ownID()));
  r.GameType = static_cast<std::uint8_t>(g.gameType);
  r.Stardate = g.state->Stardate;
  r.Payload.assign(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(length));
  r.Stale.assign(spans.begin(), spans.end());
  n.log(r);
}

std::string netBuildDate(Game& g, std::uint32_t address) {
  std::string text = g.exe->cstring(address) + " " + g.release;
  // A 20-character date and the blank leave 28 characters for the release.
  if (text.size() > kBuildTextMax) text.resize(kBuildTextMax);
  return text;
}

std::string netRString(Game& g, int n, std::string_view def) {
  auto table = rStrings(g);
  if (table && *table && n >= 0 && static_cast<std::size_t>(n) < (*table)->size())
    return (**table)[static_cast<std::size_t>(n)];
  return std::string(def);
}

std::string netSendError(Game& g) { return netRString(g, 154, "net send error!"); }

void netUninit(Game& g) {
  netGame& n = net(g);
  if (n.ep) {
    // The wake hook goes before the endpoint is given up: the endpoint is shared, and a later
    // arrival would otherwise call keepAwake(true) after the release below.
    n.ep->SetWake(nullptr);
    n.arrivalWake = false;
    (void)n.ep->Close();
    n.ep.reset();
    if (g.sys) g.sys->keepAwake(false);
  }
  n.inited = false;
}

void zelNetUninit(Game& g) {
  netUninit(g);
  for (auto& p : g.state->Players) p.NetID = -1;
  net(g).netLive() = 0;
}

int netGetUsers(Game& g, std::span<std::uint16_t> buffer) {
  netGame& n = net(g);
  if (!n.ep) return 0;
  const auto users = n.ep->Users();
  std::copy_n(users.begin(), std::min(users.size(), buffer.size()), buffer.begin());
  // This is the full membership, not the number copied: five members and a buffer of four give 5
  // with four ids written.
  return static_cast<int>(users.size());
}

int netUpdateGameList(Game& g) {
  netGame& n = net(g);
  // Cleared before the fetch, so a missing network or a failed request leaves an empty list and
  // not the former one.
  n.games.clear();
  if (!n.network) return 0;
  auto list = n.network->Games();
  if (!list) return 0;
  n.games = std::move(*list);
  if (n.games.size() > kMaxGames) n.games.resize(kMaxGames);
  return static_cast<int>(n.games.size());
}

namespace {

bool enter(Game& g, bool create, std::string_view game, std::string_view player) {
  netGame& n = net(g);
  if (!n.inited || !n.network) return false;
  auto ep = create ? n.network->Create(game, player) : n.network->Join(game, player);
  if (!ep) {
    Logf(g, "{}: {}", create ? "Net_Create_Game_" : "Net_Join_Game_", ep.error().text());
    return false;
  }
  n.ep = *ep;
  // The other machines wait on this one's answers whether or not anyone
  // drives it. Where the transport tells of arrivals, each keeps the run
  // awake until the game has taken what came (netUpdate lets it go), so an
  // idle network game sleeps; otherwise the run stays awake.
  if (g.sys) {
    g.sys->keepAwake(true);
    n.arrivalWake = n.ep->SetWake([sys = g.sys] { sys->keepAwake(true); });
  }
  return true;
}

}  // namespace

bool netJoinGame(Game& g, std::string_view game, std::string_view player) {
  return enter(g, false, game, player);
}

bool netCreateGame(Game& g, std::string_view game, std::string_view player) {
  return enter(g, true, game, player);
}

// The catch-all comes last, so an ending or a closed window becomes a failed result without a
// crash record, while anything else is recorded and rethrown unchanged.
Result<void> recoverRunExit(Game& g, const std::function<Result<void>()>& run) {
  try {
    return run();
  } catch (const ExitError& x) {
    if (x.Notice) netEndBox(g, x.Msg);
    return fail(x.Msg);
  } catch (const windowClosedExit& x) {
    return fail(x.err);
  } catch (...) {
    crashWrite(g);
    throw;
  }
}

// For code that holds an Error but can't return a Result. A closed window gets its own type, so
// recoverRunExit can tell it from a real failure.
void raiseRunError(const Error& err) {
  if (err.is(host::ErrWindowClosed)) throw windowClosedExit(err);
  throw Fatal(err.text());
}

void netEndBox(Game& g, const std::string& text) {
  if (!g.e || !g.sys || g.sys->Closed()) return;
  net(g).chat.reset();
  engine::ClearFields(*g.e);
  g.e->f.DeactivateAutoFunction();
  g.ub->warningBox = true;
  // This runs inside a handler of recoverRunExit, whose sibling handlers don't cover it; an
  // exception let out here would replace the ending's result.
  try {
    (void)messageBoxExploding(g, text);
  } catch (...) {
    // The box is simply gone; the ending stays the run's result.
  }
}

}  // namespace starmantle::game
