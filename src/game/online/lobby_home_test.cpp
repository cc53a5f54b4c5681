/*
 * Plays scripted clicks, keys and pastes against the lobby's home screen and its join box, then
 * checks what the player would see and which game comes back. The LobbyHome fixture runs the real
 * screen loop on a logged-in connection; steps made by its checks helper look at the live screen
 * between inputs. A pause in a script lets the screen react before the next step reads it. Two
 * tests need no screen loop: one feeds scan codes straight to the join box's list, the other calls
 * the home screen's say and watches what the second player receives.
 */
#include <gmock/gmock.h>

#include "game/online/lobby_fixture_test.h"
#include "game/online/record.h"
#include "game/online/services.h"
#include "game/online/uni_text.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::key;
using testing::paste;
using testing::pause;
using testing::Step;

// The home screen's buttons and the join box's.
constexpr int kButtonY = 405;
// The x of the middle of button i, counted from the left: button(0) is 99, button(2) is 319 and
// button(4) is 539.
int button(int i) { return 48 + 110 * i + 51; }
constexpr int kCreate = 0, kJoin = 2, kLogout = 3, kBack = 4;
constexpr int kBoxJoinX = 262, kBoxButtonY = 332;

// Logs players in, runs the home screen under a script and hands back the game it ended with.
class LobbyHome : public LobbyScreens {
 protected:
  // Runs the home screen of the session with the script; the game it
  // returned, or none.
  std::optional<lobby::v1::GameJoined> home(std::shared_ptr<lobby::Conn> conn,
                                            const std::vector<Step>& script,
                                            const std::function<void(Game&)>& check = nullptr) {
    // Stays empty when the player leaves without a game, which the tests read as false.
    std::optional<lobby::v1::GameJoined> out;
    // The first callback stores the game in gp, which the steps made by checks need while the
    // script runs.
    auto r = run(
        script, [&](Game& g) { gp = &g; },
        [&](Game& g) -> Result<void> {
          // The remembered session carries the token "t", so a logout has something to drop.
          auto h = lobbyHome(g, conn, lobby::Remembered{conn->User, "t"});
          if (!h) return fail(h.error());
          // The screen's state lives only as long as lobbyHome runs, so the shared pointer to it
          // must be null again afterwards.
          EXPECT_EQ(online(g).lobbyScr, nullptr);
          out = h->game;
          return {};
        },
        check);
    EXPECT_TRUE(r) << r.error().text();
    return out;
  }
  // Makes a script step out of a check. gp is read when the step runs, not when it is made, so
  // scripts can be written before any game exists.
  Step checks(std::function<void(Game&)> f) {
    return [this, f](host::System&) { f(*gp); };
  }
  // Not owned; it points at the game of the latest run and must not be used once that run is over.
  Game* gp = nullptr;
};

TEST_F(LobbyHome, LogoutKeepsTheNameAlone) {
  auto ann = login("ann");
  // The extra parentheses keep the comma inside the braces from splitting the macro's argument.
  ASSERT_TRUE((lobby::Remembered{"ann", "t"}.Save(dir)));
  EXPECT_FALSE(home(ann, {pause(), click(button(kLogout), kButtonY)}));
  // The token saved above is gone while the name stays, ready for the next login.
  EXPECT_EQ(session(), nlohmann::json({{"user", "ann"}}));
}

TEST_F(LobbyHome, EscapeGoesBackToThePublicChatThenLeaves) {
  auto ann = login("ann");
  login("bob");
  // Fetches the pointer anew at each call, since the screen does not exist yet when the script is
  // built.
  auto scr = [&] { return online(*gp).lobbyScr; };
  EXPECT_FALSE(home(ann, {pause(), paste("/w bob"), key("enter"), pause(), checks([&](Game&) {
                            ASSERT_NE(scr(), nullptr);
                            // Tab 0 is the public chat, so bob's whisper tab, the first one
                            // opened, is 1.
                            EXPECT_EQ(scr()->cur, 1);
                            EXPECT_TRUE(scr()->line.text.empty());
                          }),
                          key("esc"), pause(), checks([&](Game&) {
                            // The first escape only changes the tab: the screen must still be
                            // there. The second one, on the public chat, ends the run without a
                            // game.
                            ASSERT_NE(scr(), nullptr);
                            EXPECT_EQ(scr()->cur, 0);
                          }),
                          key("esc")}));
}

// The wheel moves the online list by a row a step, up to its last full
// page, and the chat by three lines a step.
TEST_F(LobbyHome, TheWheelScrollsTheListUnderThePointer) {
  auto ann = login("ann");
  auto scr = [&] { return online(*gp).lobbyScr; };
  // The pointer is moved before the wheel is turned, because its place decides whether the list or
  // the chat scrolls.
  auto wheel = [](int x, int y, float steps) -> Step {
    return [=](host::System& s) {
      s.pointerMoved(x, y);
      s.addWheel(steps);
    };
  };
  EXPECT_FALSE(home(
      ann,
      {pause(), checks([&](Game&) {
         // Fills the state directly instead of logging in dozens of players. With the one name
         // already online the list has 30 entries and shows 22, so its last top is 8: three steps
         // down give 3, and twenty more stop at 8 instead of 23. Two steps up over the chat give 2
         // * 3 = 6 lines.
         lobby::State& st = scr()->state();
         for (int i = 0; i < 29; ++i) st.Online.push_back("user" + std::to_string(i));
         for (int i = 0; i < 40; ++i) st.add({"cid", "line", false});
       }),
       wheel(500, 100, -3), pause(), checks([&](Game&) { EXPECT_EQ(scr()->onlineTop, 3); }),
       wheel(500, 100, -20), pause(), checks([&](Game&) { EXPECT_EQ(scr()->onlineTop, 30 - 22); }),
       wheel(200, 200, 2), pause(), checks([&](Game&) { EXPECT_EQ(scr()->scroll, 6); }),
       click(button(kBack), kButtonY)}));
}

// A session that the lobby cut is shown in a box; neither that box nor
// the screens after the lobby keep a headless run from sleeping.
TEST_F(LobbyHome, ALostSessionLetsTheRunSleep) {
  auto ann = login("ann");
  // Starts as true so that the test fails if the closing check is never reached.
  bool awake = true;
  // The click in the middle of the screen closes the box about the lost session.
  EXPECT_FALSE(home(ann, {pause(), paste("!cut"), key("enter"), pause(), click(320, 240)},
                    [&](Game& g) {
                      EXPECT_EQ(g.ub->agentText, "The connection to the lobby was lost.");
                      // A time-out of zero makes this a poll: it tells at once whether something
                      // still asks for attention.
                      awake = g.sys->awaitRequest(0, std::chrono::milliseconds(0));
                    }));
  EXPECT_FALSE(awake);
}

TEST_F(LobbyHome, APrivateGamesIdGoesToTheClipboardWithItsBox) {
  auto ann = login("ann");
  std::string clipboard, box;
  // Enter accepts the suggested name, "n" declines a public game and escape closes the box about
  // the id.
  auto game = home(ann,
                   {pause(), click(button(kCreate), kButtonY), pause(), key("enter"), pause(),
                    key("n"), pause(), key("esc")},
                   [&](Game& g) {
                     // Read inside the check, while the game's system still exists; the
                     // comparisons follow once the joined game is known.
                     clipboard = g.sys->takeClipboard().value_or("");
                     box = g.ub->agentText;
                   });
  ASSERT_TRUE(game);
  EXPECT_EQ(game->game().description(), "ann's game");
  EXPECT_FALSE(game->game().public_());
  EXPECT_EQ(clipboard, game->game().id());
  EXPECT_EQ(box, "The game's id is on the clipboard: give it to the players you invite.");
}

TEST_F(LobbyHome, InALobbyGameTheFirstButtonLeavesIt) {
  auto ann = login("ann");
  // The game is created over the connection before the screen opens, so the home screen starts
  // with ann already in it.
  ASSERT_TRUE(ann->CreateGame("Ann's", true));
  // The same place that creates a game outside one now leaves it, so State.Mine is empty after the
  // click.
  EXPECT_FALSE(home(ann, {pause(), click(button(kCreate), kButtonY), pause(),
                          checks([&](Game&) { EXPECT_FALSE(ann->State.Mine); }),
                          click(button(kBack), kButtonY)}));
  std::vector<std::string> notes;
  // Only system lines count, so a player's chat line with the same words could not satisfy the
  // test.
  for (const lobby::Line& l : ann->State.Chat)
    if (l.System) notes.push_back(l.Text);
  EXPECT_THAT(notes, ::testing::Contains("You are in the game Ann's. CREATE is LEAVE."));
}

TEST_F(LobbyHome, TheJoinBoxTakesATypedIdOverARowAndKeepsItAfterAFailure) {
  auto bob = login("bob");
  auto cid = login("cid");
  ASSERT_TRUE(bob->CreateGame("Bob's", true));
  ASSERT_TRUE(cid->CreateGame("Cid's", true));
  auto ann = login("ann");
  // Both games must have reached ann before the script runs, as it clicks a row by its position.
  ASSERT_TRUE(seen(*ann, [](const lobby::State& s) { return s.Games.size() == 2; }));
  auto box = [&] { return online(*gp).lobbyJoinScr; };
  auto game = home(ann, {pause(), click(button(kJoin), kButtonY), pause(),
                         click(kBoxJoinX, kBoxButtonY), checks([&](Game&) {
                           ASSERT_NE(box(), nullptr);
                           // Joining with neither a row nor an id leaves the box open and asks for
                           // one.
                           EXPECT_EQ(box()->note, "Pick a game, or type a game's id.");
                         }),
                         click(300, 94),  // the first row: Bob's
                         paste("nope"), click(kBoxJoinX, kBoxButtonY), pause(), click(320, 240),
                         checks([&](Game& g) {
                           EXPECT_EQ(g.ub->agentText, "There is no such game.");
                           ASSERT_NE(box(), nullptr);
                           // After the refused join the box still holds the typed text and the
                           // selected row, so the player can correct the id.
                           EXPECT_EQ(box()->id.String(), "nope");
                           EXPECT_EQ(box()->sel, bob->State.Mine->id());
                         }),
                         key("backspace"), key("backspace"), key("backspace"), key("backspace"),
                         paste(cid->State.Mine->id()), click(kBoxJoinX, kBoxButtonY)});
  ASSERT_TRUE(game);
  // Bob's row was still selected when cid's id was typed over "nope", so getting cid's game shows
  // that typed text wins.
  EXPECT_EQ(game->game().id(), cid->State.Mine->id());
}

TEST(LobbyJoinKeys, MoveTheSelectionAndTheView) {
  std::vector<lobby::v1::GameInfo> games(12);
  for (std::size_t i = 0; i < games.size(); ++i) games[i].set_id("g" + std::to_string(i));
  // One key press: the selection and top row before it, whether the list takes the key, and both
  // values after it.
  struct Case {
    const char* what;
    std::string sel;
    int top;
    int key;
    bool used;
    std::string selAfter;
    int topAfter;
  };
  // With twelve games and nine visible rows, going up with nothing selected lands on g11 and needs
  // top 3 to show it. End leaves top at 12, as listKey does not limit it to the last full page;
  // drawing does that. The letter is not taken, so it stays available to the id line.
  for (const Case& c : {
           Case{"home", "g5", 3, kLobbyKeyHome, true, "g5", 0},
           Case{"end", "", 0, kLobbyKeyEnd, true, "", 12},
           Case{"page up", "", 10, kLobbyKeyPageUp, true, "", 2},
           Case{"page down", "", 0, kLobbyKeyPageDown, true, "", 8},
           Case{"up with none selected", "", 0, kLobbyKeyUp, true, "g11", 3},
           Case{"down with none selected", "", 3, kLobbyKeyDown, true, "g0", 0},
           Case{"down at the end", "g11", 3, kLobbyKeyDown, true, "g11", 3},
           Case{"up at the top", "g0", 0, kLobbyKeyUp, true, "g0", 0},
           Case{"down below the view", "g8", 0, kLobbyKeyDown, true, "g9", 1},
           Case{"a letter", "g2", 0, 4, false, "g2", 0},
       }) {
    lobbyJoinScr s;
    s.sel = c.sel;
    s.top = c.top;
    // A note is set beforehand so that its removal by the arrow keys can be seen.
    s.note = "n";
    EXPECT_EQ(s.listKey(games, c.key), c.used) << c.what;
    EXPECT_EQ(s.sel, c.selAfter) << c.what;
    EXPECT_EQ(s.top, c.topAfter) << c.what;
    if (c.key == kLobbyKeyUp || c.key == kLobbyKeyDown) EXPECT_EQ(s.note, "") << c.what;
  }
  lobbyJoinScr none;
  EXPECT_TRUE(none.listKey({}, kLobbyKeyDown)) << "no games: used, nothing changes";
  EXPECT_EQ(none.sel, "");
  // An id that is no longer on offer counts as no selection.
  none.sel = "gone";
  EXPECT_EQ(none.picked(games), -1);
}

// What the player says goes to the public chat or a whisper by the shown
// tab and the whisper commands.
TEST_F(LobbyHome, SayGoesByTabAndCommand) {
  auto ann = login("ann");
  auto bob = login("bob");
  // The screen's state is used alone, with nothing but a connection, which is enough for say.
  lobbyHomeScr s;
  s.conn = ann;
  // Waits until ann's own name has arrived in her state before she speaks.
  ASSERT_TRUE(seen(*ann, [](const lobby::State& st) { return !st.Me.empty(); }));

  s.say("hello all");
  EXPECT_TRUE(seen(*bob, [](const lobby::State& st) {
    return !st.Chat.empty() && st.Chat.back().Text == "hello all";
  }));
  // The command without a name is ordinary chat and reaches bob as typed.
  s.say("/w");
  EXPECT_TRUE(seen(*bob, [](const lobby::State& st) { return st.Chat.back().Text == "/w"; }));
  // Names match whatever their case, so ANN is ann herself: she gets a local notice and no tab
  // opens.
  s.say("/w ANN hi");
  EXPECT_EQ(ann->State.Chat.back().Text, "That is you.");
  EXPECT_TRUE(s.tabs.empty());

  // A name without a message opens the tab and shows it, but sends nothing.
  s.say("/w bob");
  EXPECT_EQ(s.tabs, std::vector<std::string>{"bob"});
  EXPECT_EQ(s.cur, 1);
  // On a whisper tab the text goes to that tab's player word for word, even when it looks like a
  // command for somebody else.
  s.say("/w cid on bob's tab");
  EXPECT_TRUE(seen(*bob, [](const lobby::State& st) {
    // The cast is needed because dialog is not const; the result is null until a whisper with ann
    // exists.
    const lobby::Dialog* d = const_cast<lobby::State&>(st).dialog("ann");
    return d && !d->Lines.empty() && d->Lines.back().Text == "/w cid on bob's tab";
  }));
  EXPECT_EQ(bob->State.dialog("ann")->Lines.size(), 1u) << "\"/w bob\" sent nothing";
}

}  // namespace
}  // namespace starmantle::game
