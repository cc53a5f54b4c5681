/*
 * Checks which sentence the player reads for a lobby error, then plays scripted key presses and
 * clicks through the login and the home screen. Each fixture test that needs a Game hands run a
 * script and a callback; the callback calls the code on that Game and checks the outcome there or
 * copies it to locals for checks after the run. The lobby.session file under dir carries the name
 * and token between runs, so the login tests write or remove it first.
 */
#include <gmock/gmock.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/stream.h"
#include "game/netgame/record.h"
#include "game/online/lobby_fixture_test.h"
#include "game/online/record.h"
#include "game/online/services.h"
#include "lobby/network.h"
#include "lobbynet/client/client.h"
#include "netplay/tcp.h"

namespace starmantle::game {
namespace {

namespace client = lobbynet::client;
using testing::key;
using testing::paste;
using testing::pause;
using testing::Step;

TEST(LobbyErrorText, EachRuleGivesItsSentenceThroughWrappedErrors) {
  struct Case {
    const char* what;
    Error err;
    std::string text;
  };
  // Used both bare and wrapped in the table, so the two rows show that wrapping an error does not
  // change its sentence.
  const Error wrong = client::loginError(lobby::v1::LOGIN_FAILURE_WRONG, {});
  const Case cases[] = {
      {"version", client::VersionError.restated("Update the game."), "Update the game."},
      {"login", wrong, "Wrong username or password."},
      {"login, wrapped", wrap("lobby: login", wrong), "Wrong username or password."},
      {"server", wrap("join", client::ServerError.restated("The game is closed.")),
       "The game is closed."},
      {"lost", wrap("say", client::ErrLobbyConnectionLost),
       "The connection to the lobby was lost."},
      {"time-out", base::ErrTimeout.restated("lobby: no answer in time"),
       "Cannot reach the lobby at X."},
      {"connect", wrap("dial tcp 127.0.0.1:9", Error("connect: Connection refused")),
       "Cannot reach the lobby at X."},
      {"closed", wrap("lobby", base::ErrClosedConn), "Cannot reach the lobby at X."},
      {"certificate", Error("netplay: tls: certificate verify failed: self-signed"),
       "The lobby at X has no valid certificate."},
      {"other", Error("lobby: unexpected answer to hello"),
       "Lobby: lobby: unexpected answer to hello"},
  };
  // X is the server's name as passed in; it appears only in the sentences about reaching the
  // server and about its certificate. An error that no rule matches keeps its own text behind
  // "Lobby: ", hence the doubled word in the last row.
  for (const Case& c : cases) EXPECT_EQ(lobbyErrorText("X", c.err), c.text) << c.what;
}

class LobbyLogin : public LobbyScreens {};

TEST_F(LobbyLogin, TheBoxesAskUntilTheServerTakesTheLogin) {
  std::string kept;
  // Must run before the table is built, because the resume row copies the token from kept into its
  // session file.
  login("ann", &kept);
  struct Case {
    const char* what;
    nlohmann::json before;  // lobby.session; null: none
    std::vector<Step> script;
    std::string user;     // logged in as; empty: no session
    std::string lastBox;  // the text of the last box shown
  };
  const std::vector<Step> annLogsIn = {pause(), paste("ann"), key("enter"),
                                       pause(), paste("pw1"), key("enter")};
  // After an escape the scripts press enter without pasting a name again, so those rows also need
  // ann to be still filled in. The resume row has an empty script: a login that asked anything
  // would find no keys for it.
  const std::vector<Case> cases = {
      {"both boxes", nullptr, annLogsIn, "ann", ""},
      {"a wrong password asks again",
       nullptr,
       {pause(), paste("ann"), key("enter"), pause(), paste("nope"), key("enter"), pause(),
        key("esc"), pause(), key("enter"), pause(), paste("pw1"), key("enter")},
       "ann",
       "Wrong username or password."},
      {"a cancelled password asks for the name again",
       nullptr,
       {pause(), paste("ann"), key("enter"), pause(), key("esc"), pause(), key("enter"), pause(),
        paste("pw1"), key("enter")},
       "ann",
       ""},
      {"a cancelled name leaves", nullptr, {pause(), key("esc")}, "", ""},
      {"a kept token resumes", {{"user", "ann"}, {"session", kept}}, {}, "ann", ""},
      {"a gone session asks with the name filled in",
       {{"user", "ann"}, {"session", "0123"}},
       {pause(), key("enter"), pause(), paste("pw1"), key("enter")},
       "ann",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A token saved by the row before would otherwise resume and skip the boxes.
    std::filesystem::remove(dir / "lobby.session");
    if (!c.before.is_null()) {
      const std::string text = c.before.dump();
      ASSERT_TRUE(base::writeFileAtomic(dir / "lobby.session", Bytes(text.begin(), text.end())));
    }
    std::string user, lastBox, token;
    auto r = run(c.script, nullptr, [&](Game& g) -> Result<void> {
      // Cleared so that lastBox can only hold text set during this login.
      g.ub->agentText.clear();
      auto in = lobbyLogin(g);
      if (!in) return fail(in.error());
      // No connection without an error means that the player left, which the row with the
      // cancelled name expects.
      if (in->conn) {
        user = in->conn->User;
        token = in->rem.Session;
        (void)in->conn->Close();
      }
      lastBox = g.ub->agentText;
      // The password is wiped from the popup's text and the edit buffer.
      const std::string_view popup(g.ub->box.text.data(), g.ub->box.text.size());
      // Both views take the buffer's full size instead of stopping at a zero byte, so a password
      // left behind a terminator is found too.
      const std::string_view edit(g.e->f.cont.data(), g.e->f.cont.size());
      EXPECT_EQ(popup.find("pw1"), std::string_view::npos);
      EXPECT_EQ(edit.find("pw1"), std::string_view::npos);
      return {};
    });
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(user, c.user);
    EXPECT_EQ(lastBox, c.lastBox);
    // Without a login the token is empty, and a search for an empty string succeeds at position 0,
    // which would fail the checks below.
    if (c.user.empty()) continue;
    // The file must hold the token of this login, also where it began with a stale one.
    EXPECT_EQ(session(), nlohmann::json({{"user", "ann"}, {"session", token}}));
    for (const std::string& l : lines) {
      EXPECT_EQ(l.find("pw1"), std::string::npos) << l;
      EXPECT_EQ(l.find(token), std::string::npos) << l;
    }
  }
}

TEST_F(LobbyLogin, AGoneSessionIsForgottenAndAMissingServerNamed) {
  // The made-up token is refused, the name box opens and escape leaves it. Afterwards the file
  // still has the name but no session.
  ASSERT_TRUE((lobby::Remembered{"ann", "x"}.Save(dir)));
  std::string lastBox;
  auto r = run({pause(), key("esc")}, nullptr, [&](Game& g) -> Result<void> {
    auto in = lobbyLogin(g);
    if (!in) return fail(in.error());
    EXPECT_EQ(in->conn, nullptr);
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(session(), nlohmann::json({{"user", "ann"}}));

  // A port nobody listens on.
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, so bind picks a free one and getsockname reads it back. Closing the
  // socket then leaves an address that refuses connections.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
  ::close(s);
  const std::string dead = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  settings(dead);
  r = run({pause(), key("esc")}, nullptr, [&](Game& g) -> Result<void> {
    auto in = lobbyLogin(g);
    if (!in) return fail(in.error());
    EXPECT_EQ(in->conn, nullptr);
    lastBox = g.ub->agentText;
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(lastBox, "Cannot reach the lobby at " + dead + ".");
}

// A lobby game becomes the network game's network while it is played, and
// its end gives the earlier one back and leaves the game on the server.
TEST_F(LobbyLogin, ALobbyGameHoldsTheNetworkUntilItEnds) {
  auto ann = login("ann");
  auto made = ann->CreateGame("Ann's", true);
  ASSERT_TRUE(made) << made.error().text();
  auto r = run({}, nullptr, [&](Game& g) -> Result<void> {
    auto tcp = std::make_shared<netplay::TCP>();
    // An earlier network and player name are set first, so that the end of the lobby game has
    // something recognisable to give back.
    net(g).network = tcp;
    net(g).player = "Local";
    online(g).lobbyConn = ann;
    online(g).lobbyGame = std::make_shared<lobby::v1::GameJoined>(*made);
    playLobbyGame(g);
    auto* n = dynamic_cast<lobby::Network*>(net(g).network.get());
    EXPECT_NE(n, nullptr);
    // The fallback for a null pointer lets a failed cast be reported as a mismatch instead of
    // crashing the test.
    EXPECT_EQ(n ? n->GameID() : "", made->game().id());
    EXPECT_EQ(net(g).player, "ann");
    EXPECT_EQ(g.settings.Data[22], 1);

    EXPECT_TRUE(endLobbyGame(g)) << "the connection lives";
    EXPECT_EQ(net(g).network, tcp);
    EXPECT_EQ(net(g).player, "Local");
    EXPECT_FALSE(net(g).lobbyPlaying);
    EXPECT_FALSE(ann->State.Mine.has_value());

    (void)ann->Close();
    // No game is being played at this second call; it returns false because the connection is
    // closed, and the record lets go of it.
    EXPECT_FALSE(endLobbyGame(g)) << "a dead connection is dropped";
    EXPECT_EQ(online(g).lobbyConn, nullptr);
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
}

// A live session is reused without asking; leaving without a game closes
// it.
TEST_F(LobbyLogin, ALiveSessionGoesStraightHomeAndBackClosesIt) {
  auto ann = login("ann");
  // The script has one click, at x 539 and y 405, and no keys for a login box, so the screen has
  // to accept the connection already in the record.
  auto r =
      run({pause(), testing::click(48 + 440 + 51, 405)}, nullptr, [&](Game& g) -> Result<void> {
        online(g).lobbyConn = ann;
        auto chosen = lobbyScreen(g);
        if (!chosen) return fail(chosen.error());
        EXPECT_FALSE(chosen->joined);
        EXPECT_EQ(online(g).lobbyConn, nullptr);
        return {};
      });
  ASSERT_TRUE(r) << r.error().text();
  // The local pointer keeps the connection object alive after the record drops it, so its state
  // can still be asked.
  EXPECT_FALSE(ann->Alive());
}

}  // namespace
}  // namespace starmantle::game
