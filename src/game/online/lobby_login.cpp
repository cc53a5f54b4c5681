// The door between the game and the online lobby: logging in (or resuming
// a kept session), the lobby visit that hands back a created or joined
// lobby game, and switching the network game onto that game and back.
#include <openssl/crypto.h>
#include <algorithm>

#include <cstring>
#include <span>

#include "base/stream.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/text.h"
#include "game/core/game.h"
#include "game/core/input_box.h"
#include "game/core/log.h"
#include "game/core/user_box.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/record.h"
#include "game/online/lobby.h"
#include "game/online/record.h"
#include "game/online/services.h"
#include "lobby/network.h"
#include "lobbynet/client/client.h"

namespace starmantle::game {
namespace {

namespace client = lobbynet::client;

// The settings' multiplayer kind: 1 a network game.
constexpr int kSettingsKind = 22;

// The link of the error chain that carries the condition is: a restated
// sentinel holds the sentence the player reads.
template <class Is>
const Error* carrier(const Error& e, Is is) {
  // Keeps going after a match and returns the deepest one. An outer error also matches when it
  // merely wraps the condition, and its text would carry the wrapper's words too. Null means that
  // no link matches.
  const Error* found = nullptr;
  for (const Error* p = &e; p != nullptr; p = p->cause()) {
    if (is(*p)) found = p;
  }
  return found;
}

const Error* carrierOf(const Error& e, const Error& s) {
  return carrier(e, [&](const Error& p) { return p.is(s); });
}

// Failures to connect, read or write, an expired time-out or a closed
// connection: the lobby cannot be reached.
bool networkError(const Error& e) {
  // The two known conditions are tested first; other failures are recognised by how a link's
  // message begins, so the whole chain is walked.
  if (e.is(base::ErrTimeout) || e.is(base::ErrClosedConn)) return true;
  for (const Error* p = &e; p != nullptr; p = p->cause()) {
    const std::string& m = p->message();
    if (m.starts_with("dial tcp") || m.starts_with("read tcp") || m.starts_with("write tcp"))
      return true;
  }
  return false;
}

// Shows a lobby text box over the lobby backdrop.
Result<void> lobbyBox(Game& g, const std::string& text) {
  return doTextBox(g, std::nullopt, text, 0);
}

// OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is not read
// again. The length stays as it was; only the contents are overwritten.
void wipe(std::span<char> bytes) { OPENSSL_cleanse(bytes.data(), bytes.size()); }

}  // namespace

// Turns an error into the sentence for the player, from the most specific cause to the most
// general. The order matters: an error that fits several tests gets the first one's sentence, and
// only what none recognises is shown raw after "Lobby: ".
std::string lobbyErrorText(std::string_view where, const Error& e) {
  if (const Error* v = carrierOf(e, client::VersionError)) return v->text();
  if (const Error* l =
          carrier(e, [](const Error& p) { return client::loginReason(p).has_value(); }))
    return l->text();
  if (const Error* s = carrierOf(e, client::ServerError)) return s->text();
  if (e.is(client::ErrLobbyConnectionLost)) return "The connection to the lobby was lost.";
  if (networkError(e)) return fmt::format("Cannot reach the lobby at {}.", where);
  const std::string text = e.text();
  if (text.find("certificate") != std::string::npos)
    return fmt::format("The lobby at {} has no valid certificate.", where);
  return "Lobby: " + text;
}

// Draws a single frame and returns, so the message stays on screen while the caller waits for the
// lobby. Fields are cleared first, as there is nothing to click meanwhile.
Result<void> lobbyNotice(Game& g, std::string_view text) {
  engine::Engine& e = *g.e;
  engine::ClearFields(e);
  e.V.SetPageOff();
  if (auto r = drawNetAddressBack(g, kLobbyHeading); !r) return r;
  engine::Text& t = *e.text;
  const std::string s(text);
  // Centred on the 640 pixel screen: a text 200 wide starts at x 220.
  if (auto r = t.Print((640 - t.P.Width(s)) / 2, 230, s); !r) return r;
  return engine::TogglePages(e);
}

// Connects, tries the kept session and otherwise asks for name and password. A result without a
// connection means that the player gave up or has already been shown the reason; errors are left
// for failures of the game's own screens.
Result<lobbyLoggedIn> lobbyLogin(Game& g) {
  auto loaded = lobby::LoadSettings(g.dir);
  if (loaded.err) {
    if (auto r = lobbyBox(g, "lobby.yaml: " + loaded.err->text()); !r) return fail(r.error());
    return lobbyLoggedIn{};
  }
  const lobby::Settings& settings = loaded.settings;
  const std::string where = settings.Server;
  if (auto r = lobbyNotice(g, "Connecting to " + where + " ..."); !r) return fail(r.error());
  auto dialled = lobby::Conn::Dial(settings);
  if (!dialled) {
    if (auto r = lobbyBox(g, lobbyErrorText(where, dialled.error())); !r) return fail(r.error());
    return lobbyLoggedIn{};
  }
  std::shared_ptr<lobby::Conn> conn = *dialled;
  // Every way out but a login closes the connection.
  struct closer {
    // Holds a reference to conn itself. The successful returns move conn out first, which leaves
    // it null here, and nothing is closed.
    std::shared_ptr<lobby::Conn>& c;
    ~closer() {
      if (c) (void)c->Close();
    }
  } closing{conn};
  auto gaveUp = [&](const Error& err) -> Result<lobbyLoggedIn> {
    if (auto r = lobbyBox(g, lobbyErrorText(where, err)); !r) return fail(r.error());
    return lobbyLoggedIn{};
  };

  lobby::Remembered rem = lobby::LoadRemembered(g.dir);
  if (!rem.Session.empty()) {
    auto resumed = conn->Resume(rem.Session);
    if (resumed) {
      lobbyLoggedIn out{std::move(conn), std::move(rem)};
      return out;
    }
    // Only a session that the lobby no longer knows leads on to the password. With any other
    // failure the visit ends and the kept token stays for the next try.
    if (client::loginReason(resumed.error()) != lobby::v1::LOGIN_FAILURE_SESSION_GONE)
      return gaveUp(resumed.error());
    // Drops the useless token but keeps the name, which then fills the username box.
    rem.Session.clear();
    (void)rem.Save(g.dir);
  }

  netAddressBox name;
  name.heading = kLobbyHeading;
  name.label = "Username";
  name.set(rem.User);
  for (;;) {
    auto named = netAddressScreen(g, name);
    if (!named) return fail(named.error());
    // Cancelling the name ends the login, while cancelling the password below goes back to the
    // name.
    if (!*named) return lobbyLoggedIn{};
    // Made anew on each round, so an earlier password is never offered again; the name box
    // outlives the rounds and keeps its text.
    netAddressBox password;
    password.heading = kLobbyHeading;
    password.label = "Password";
    password.masked = true;
    auto given = netAddressScreen(g, password);
    rem.User = name.text();
    if (!given) {
      wipe(password.value);
      return fail(given.error());
    }
    if (!*given) continue;
    if (auto r = lobbyNotice(g, "Logging in as " + rem.User + " ..."); !r) {
      wipe(password.value);
      return fail(r.error());
    }
    std::string secret = password.text();
    auto token = conn->Login(rem.User, secret);
    // The password lives nowhere past the login: not in the box, the
    // popup's text nor the engine's edit buffer.
    wipe(secret);
    wipe(password.value);
    wipe(g.ub->box.text);
    wipe(g.e->f.cont);
    if (!token) {
      if (auto r = lobbyBox(g, lobbyErrorText(where, token.error())); !r) return fail(r.error());
      // The next try would use the same connection, so a lost one ends the login; a refused name
      // or password starts another round.
      if (token.error().is(client::ErrLobbyConnectionLost)) return lobbyLoggedIn{};
      continue;
    }
    // The name kept is the one the connection holds after the login, not the text as typed.
    rem.User = conn->User;
    rem.Session = std::move(*token);
    // A failed save costs only the resuming next time, so it is logged and the login goes on.
    if (auto saved = rem.Save(g.dir); !saved) Log(g, "lobby: " + saved.error().text());
    lobbyLoggedIn out{std::move(conn), std::move(rem)};
    return out;
  }
}

// One visit to the lobby: reuses the connection of the last game if it is still alive, logs in if
// not, and shows the home screen. Only a visit that ends with a game leaves the connection and the
// game in the online state, where playLobbyGame picks them up.
Result<lobbyChoice> lobbyScreen(Game& g) {
  host::System& sys = *g.sys;
  // The speed keys are off for the whole visit, and the guard below turns them on again on every
  // return.
  sys.SetAnimSpeedKeys(false);
  struct keysBack {
    host::System& s;
    ~keysBack() { s.SetAnimSpeedKeys(true); }
  } back{sys};

  onlineState& o = online(g);
  o.lobbyGame.reset();
  // Taken out of the shared state, so a visit without a game leaves no connection behind there.
  std::shared_ptr<lobby::Conn> conn = std::move(o.lobbyConn);
  o.lobbyConn.reset();
  lobby::Remembered rem;
  if (conn && conn->Alive()) {
    rem = lobby::LoadRemembered(g.dir);
  } else {
    if (conn) (void)conn->Close();
    auto in = lobbyLogin(g);
    if (!in) return fail(in.error());
    if (!in->conn) return lobbyChoice{};
    conn = std::move(in->conn);
    rem = std::move(in->rem);
  }
  auto home = lobbyHome(g, conn, std::move(rem));
  if (home && home->game) {
    // The connection must outlive the visit, as the game's network runs over it.
    o.lobbyConn = std::move(conn);
    o.lobbyGame = std::make_shared<lobby::v1::GameJoined>(std::move(*home->game));
    return lobbyChoice{true, home->loaded};
  }
  (void)conn->Close();
  if (!home) return fail(home.error());
  return lobbyChoice{};
}

// Puts the lobby game in the place of the network game; endLobbyGame undoes it. Does nothing
// unless lobbyScreen left both a connection and a game.
void playLobbyGame(Game& g) {
  onlineState& o = online(g);
  if (!o.lobbyConn || !o.lobbyGame) return;
  netGame& n = net(g);
  // The old network and player are saved only the first time. A second call before endLobbyGame
  // would otherwise save the lobby's own network as the one to restore.
  if (!n.lobbyPlaying) {
    n.lobbySaved = n.network;
    n.lobbySavedPlayer = n.player;
    n.lobbyPlaying = true;
  }
  n.network = std::make_shared<lobby::Network>(o.lobbyConn, *o.lobbyGame);
  n.player = o.lobbyConn->User;
  g.settings.Data[kSettingsKind] = 1;
  if (n.mp) setMultiPlayerGameType(g);
}

// Restores what playLobbyGame replaced, leaves the lobby game and tells whether the connection is
// still good for another visit. Without a lobby game nothing is restored, so it may be called
// after any game.
bool endLobbyGame(Game& g) {
  netGame& n = net(g);
  if (n.lobbyPlaying) {
    n.network = std::move(n.lobbySaved);
    n.lobbySaved.reset();
    n.player = std::move(n.lobbySavedPlayer);
    n.lobbySavedPlayer.clear();
    n.lobbyPlaying = false;
  }
  onlineState& o = online(g);
  if (!o.lobbyConn) return false;
  if (o.lobbyConn->State.Mine) (void)o.lobbyConn->LeaveGame();
  // Asked after leaving, so a connection that broke during that call is noticed, closed and
  // dropped.
  if (o.lobbyConn->Alive()) return true;
  (void)o.lobbyConn->Close();
  o.lobbyConn.reset();
  return false;
}

// Tells the lobby that the current game goes on from the one linked to the save slot. Other
// networks and slots without a link are left alone, and a refusal is only logged.
void continueLobbyGame(Game& g, int slot) {
  auto* n = dynamic_cast<lobby::Network*>(net(g).network.get());
  if (!n) return;
  const std::string id = lobby::LoadLink(g.dir, slot);
  if (id.empty()) return;
  if (auto r = n->Continue(id); !r) Logf(g, "lobby: continue {}: {}", id, r.error().text());
}

// The online state may not exist yet, so it is tested before the screen pointer.
bool lobbyHomeShowing(Game& g) { return g.online && g.online->lobbyScr != nullptr; }

}  // namespace starmantle::game
