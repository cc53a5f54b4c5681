// The lobby home screen: the chat with its tabs, the users online, the
// input line and the buttons that create, load, join or leave a lobby
// game, log out or go back. Redrawn every frame from the lobby state.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/user_box.h"
#include "game/netgame/net_setup.h"
#include "game/online/lobby.h"
#include "game/online/lobby_draw.h"
#include "game/online/online.h"
#include "game/online/record.h"
#include "game/online/uni_text.h"

namespace starmantle::game {
namespace {

using namespace std::chrono_literals;

constexpr int kSound = 40;
constexpr int kButtonsY = 394;
// About 60 frames a second.
constexpr auto kFrame = 16'666'666ns;

// The order must match the field lists in addLobbyHomeFields and drawLobbyHome, which pair label
// and field by index. With three open games the third label is "JOIN (3)".
std::array<std::string, 5> buttonLabels(lobbyHomeScr& s) {
  const lobby::State& st = s.state();
  std::string join = "JOIN";
  if (!st.Games.empty()) join = fmt::format("JOIN ({})", st.Games.size());
  return {st.Mine ? "LEAVE" : "CREATE", "LOAD", join, "LOGOUT", "BACK"};
}

}  // namespace

// Stacks two key hooks for one input poll: the caller's keys come first, then the line's own hook.
// The line's report arrives through the cell that hookUniLine returns, and is read after the poll.
Result<lobbyPolled> lobbyPoll(Game& g, uniLine& line, const std::function<bool(int)>& keys) {
  engine::Engine& e = *g.e;
  const auto kept = e.KeyHook;
  const auto cell = hookUniLine(g, line);
  const auto lineHook = e.KeyHook;
  e.KeyHook = [&keys, lineHook](const host::Key& k) {
    // A key that carries text or a paste goes to the line whatever its scancode, so typing cannot
    // trigger a list key.
    if (k.Text.empty() && k.Paste.empty() && keys(k.Scancode)) return true;
    return lineHook(k);
  };
  auto in = engine::getInput(e);
  // Restored before the error check, because the temporary hook refers to the caller's keys and
  // must not stay behind on either path.
  e.KeyHook = kept;
  if (!in) return fail(in.error());
  auto over = engine::ScanInput(e);
  if (!over) return fail(over.error());
  return lobbyPolled{*in, *over, *cell};
}

namespace {

// A lost session brings nothing more: its wake is taken down (no call of it
// is under way once that returns) and the run may sleep on whatever screen
// shows the loss.
void lobbyLetSleep(Game& g, lobby::Conn& c) {
  // The wake goes first: in the other order a push between the two calls could set the run awake
  // again.
  if (const auto& client = c.client()) client->SetWake(nullptr);
  g.sys->keepAwake(false);
}

}  // namespace

// Applies pushes with one look, or with two when there is a host system, and reports a change or
// loss found by either. The awake flag is cleared between the looks.
lobby::Conn::Polled lobbyTake(Game& g, lobby::Conn& c) {
  const lobby::Conn::Polled p = c.Poll();
  if (!g.sys) return p;
  if (p.err) {
    lobbyLetSleep(g, c);
    return p;
  }
  // A push queued between the look and the letting go may have woken the
  // run before it let go: one more look finds it.
  g.sys->keepAwake(false);
  const lobby::Conn::Polled again = c.Poll();
  if (again.err) {
    lobbyLetSleep(g, c);
  } else if (again.changed) {
    // The clearing above may have wiped out the wake of the push just found, so it is set again.
    g.sys->keepAwake(true);
  }
  return {p.changed || again.changed, again.err};
}

// Clearing first makes the old field numbers stale, so the five buttons and the tabs are
// registered anew together. The areas are 102 wide and 110 apart, as drawLobbyHome paints them: 48
// to 149, 158 to 259 and so on.
Result<void> addLobbyHomeFields(Game& g, lobbyHomeScr& s) {
  engine::Engine& e = *g.e;
  engine::ClearFields(e);
  std::array<std::int64_t*, 5> fields{&s.createF, &s.loadF, &s.joinF, &s.logoutF, &s.backF};
  for (int i = 0; i < 5; ++i) {
    auto f = engine::AddHiddenField(e, 48 + 110 * i, kButtonsY, 149 + 110 * i, kButtonsY + 23, "",
                                    kSound);
    if (!f) return fail(f.error());
    *fields[static_cast<std::size_t>(i)] = *f;
  }
  return addLobbyTabFields(g, s);
}

// Draws the whole screen from the lobby state, and also brings onlineTop and scroll back into
// range. Input code may therefore add any step to them and leave the limits to the next drawing.
// Each panel is drawn before its contents because it fills its area.
Result<void> drawLobbyHome(Game& g, lobbyHomeScr& s) {
  if (auto r = drawNetAddressBack(g, ""); !r) return r;
  lobby::State& st = s.state();

  const int users = static_cast<int>(st.Online.size());
  lobbyPanel(g, 464, 44, 591, 370);
  uniPrintStyle(g, 470, 46, 585, fmt::format("ONLINE ({})", users), 129, 1);
  // With 30 users the top goes no further than 8. With 10 the upper limit is negative, and the
  // outer max makes it 0.
  s.onlineTop = std::max(0, std::min(s.onlineTop, users - kLobbyOnlineRows));
  for (int i = 0; i < kLobbyOnlineRows && s.onlineTop + i < users; ++i) {
    const std::string& name = st.Online[static_cast<std::size_t>(s.onlineTop + i)];
    lobbyText(g, 470, 60 + 14 * i, 113, name, name == s.conn->User);
  }
  lobbyScrollBar(g, 587, 59, 367, users, kLobbyOnlineRows, s.onlineTop);

  lobbyPanel(g, 48, 44, 456, 370);
  drawLobbyTabs(g, s);
  const std::vector<lobbyChatLine> lines = lobbyChatLines(g, *s.source().lines);
  const int count = static_cast<int>(lines.size());
  // scroll counts lines up from the newest, so 0 shows the end of the chat.
  s.scroll = std::max(0, std::min(s.scroll, count - kLobbyChatRows));
  const int last = count - s.scroll - 1;
  for (int j = std::max(count - s.scroll - kLobbyChatRows, 0); j <= last; ++j) {
    const int row = kLobbyChatRows - 1 - (last - j);
    const lobbyChatLine& l = lines[static_cast<std::size_t>(j)];
    uniPrintStyle(g, 54, 64 + 14 * row, 448, l.text, l.system ? 127 : 128, 0);
  }
  // The bar wants the first visible line from the top, so scroll is turned round. With few lines
  // this is negative, but the bar then returns before using it.
  lobbyScrollBar(g, 452, 64, 367, count, kLobbyChatRows, count - s.scroll - kLobbyChatRows);

  lobbyPanel(g, 48, 373, 591, 391);
  drawUniLine(g, s.line, 54, 375, 587, 129);

  const std::array<std::string, 5> labels = buttonLabels(s);
  const std::array<std::int64_t, 5> fields{s.createF, s.loadF, s.joinF, s.logoutF, s.backF};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Zero means that the mouse is over no field, and must not match a button.
    const int style = s.hover != 0 && s.hover == fields[i] ? 1 : 0;
    lobbyButtonIn(g, 48 + 110 * static_cast<int>(i), kButtonsY, 102, 24, labels[i], style);
  }
  return {};
}

// An empty result means that the player cancelled or the lobby refused, the latter already
// explained in a box; the caller goes on with the home screen. An error means that a screen itself
// failed.
Result<std::optional<lobby::v1::GameJoined>> lobbyCreate(Game& g, lobbyHomeScr& s, bool load) {
  uniLine description;
  description.max = 60;
  description.suggest(s.conn->User + (load ? "'s saved game" : "'s game"));
  netAddressBox box;
  box.heading = kLobbyHeading;
  box.label = "Game Description";
  // The box keeps a pointer, so description must outlive the call of uniAddressScreen; it is read
  // again for CreateGame.
  box.uni = &description;
  auto accepted = uniAddressScreen(g, box);
  if (!accepted) return fail(accepted.error());
  if (!*accepted) return std::nullopt;
  auto everyone = confirmationBox(
      g, "List the game for everyone?\nNo makes it private: joined only by its id.");
  if (!everyone) return fail(everyone.error());
  auto made = s.conn->CreateGame(description.String(), *everyone);
  if (!made) {
    if (auto r = doTextBox(g, std::nullopt, lobbyErrorText("the lobby", made.error()), 0); !r)
      return fail(r.error());
    return std::nullopt;
  }
  // The id is copied for a listed game too, but the box below appears only for a private one.
  g.sys->SetClipboard(made->game().id());
  if (!*everyone) {
    if (auto r =
            doTextBox(g, std::nullopt,
                      "The game's id is on the clipboard: give it to the players you invite.", 0);
        !r)
      return fail(r.error());
  }
  return std::optional<lobby::v1::GameJoined>(std::move(*made));
}

// As in lobbyCreate, a refusal is shown here and returned as no game, while an error is left for
// failing screens.
Result<std::optional<lobby::v1::GameJoined>> lobbyJoin(Game& g, lobbyHomeScr& s,
                                                       const std::string& id) {
  auto joined = s.conn->JoinGame(id);
  if (!joined) {
    if (auto r = doTextBox(g, std::nullopt, lobbyErrorText("the lobby", joined.error()), 0); !r)
      return fail(r.error());
    return std::nullopt;
  }
  return std::optional<lobby::v1::GameJoined>(std::move(*joined));
}

// Runs one visit to the home screen until the player leaves, a game is created or joined, or the
// session is lost. A turn polls input, takes the session's pushes, updates chat and tabs, acts on
// one key or field, and draws. A result without a game means that the player left or the session
// ended.
Result<lobbyJoined> lobbyHome(Game& g, std::shared_ptr<lobby::Conn> conn, lobby::Remembered rem) {
  engine::Engine& e = *g.e;
  host::System& sys = *g.sys;
  lobbyHomeScr s;
  s.conn = std::move(conn);
  s.rem = std::move(rem);
  s.line.max = 300;
  onlineState& o = online(g);
  // The online state points at a local object for the length of the visit; restoring clears the
  // pointer on every return.
  o.lobbyScr = &s;
  const engine::AutoFunction keptAuto = e.f.GetAutoFunction();
  const auto keptHook = e.KeyHook;
  // Puts back what the visit changed, on error paths too. It is declared after s and the kept
  // values, so it runs while they still exist, and before s is destroyed the automatic drawing
  // that refers to it has been replaced.
  struct restore {
    Game& g;
    const engine::AutoFunction& autoFn;
    const std::function<bool(const host::Key&)>& hook;
    ~restore() {
      online(g).lobbyScr = nullptr;
      g.e->KeyHook = hook;
      engine::ClearFields(*g.e);
      g.e->f.PutAutoFunction(autoFn);
      g.sys->SetTextInput(false);
      g.fullDrawScreen = true;
    }
  } restoring{g, keptAuto, keptHook};
  e.f.SetHelpActive(false);
  // The session's pushes wake a headless run asleep on this screen (the
  // chat, the games, the people online), which takes them at once. Once the
  // screen is left they wait for the next visit: a push that came after the
  // last look keeps the run awake no longer.
  struct waking {
    std::shared_ptr<lobbynet::client::Client> c;
    host::System* sys;
    ~waking() {
      if (c) c->SetWake(nullptr);
      if (sys) sys->keepAwake(false);
    }
  } wakes{s.conn->client(), g.sys};
  // Set before the first lobbyTake, so that a push arriving from here on wakes the run.
  if (wakes.c) wakes.c->SetWake([sys = g.sys] { sys->keepAwake(true); });

  // A lost session is told to the player and ends the visit without a game; it becomes an error
  // only if the box fails.
  auto fatal = [&](const Error& err) -> Result<lobbyJoined> {
    if (auto r = doTextBox(g, std::nullopt, lobbyErrorText("the lobby", err), 0); !r)
      return fail(r.error());
    return lobbyJoined{};
  };
  if (auto p = lobbyTake(g, *s.conn); p.err) return fatal(*p.err);
  lobby::State& st = s.state();
  s.said = st.Said;
  if (st.Mine) st.Note("You are in the game " + st.Mine->description() + ". CREATE is LEAVE.");

  auto frame = [&]() -> Result<void> {
    e.V.SetPageOff();
    if (auto r = drawLobbyHome(g, s); !r) return r;
    return engine::TogglePages(e);
  };
  // Registers the fields before drawing, since the hover test needs their new numbers. The wheel
  // is read and its value dropped, so turns made before this point do not scroll the chat. The
  // automatic drawing is assigned again as well.
  auto build = [&]() -> Result<void> {
    if (auto r = addLobbyHomeFields(g, s); !r) return r;
    sys.SetTextInput(true);
    (void)sys.Wheel();
    e.f.AssignAutoFunction([&g, &s] { return drawLobbyHome(g, s); }, 1);
    return frame();
  };
  if (auto r = build(); !r) return fail(r.error());

  for (;;) {
    // The keys only shift scroll; drawLobbyHome limits it, which is how 1600 serves as a jump to
    // either end. A page of 20 leaves one of the 21 rows in view.
    auto polled = lobbyPoll(g, s.line, [&s](int scancode) {
      switch (scancode) {
        case kLobbyKeyHome:
          s.scroll += 1600;
          return true;
        case kLobbyKeyPageUp:
          s.scroll += 20;
          return true;
        case kLobbyKeyEnd:
          s.scroll -= 1600;
          return true;
        case kLobbyKeyPageDown:
          s.scroll -= 20;
          return true;
        default:
          return false;
      }
    });
    if (!polled) return fail(polled.error());
    s.hover = polled->hover;

    if (auto p = lobbyTake(g, *s.conn); p.err) return fatal(*p.err);
    announceToLobby(g, [&st](const std::string& text) { st.Note(text); });
    // Position 0 is not in tabs, so valid positions run from 0 to tabs.size(). If the tabs have
    // shrunk below the current one, the screen returns to position 0 at its newest line.
    if (s.cur > static_cast<int>(s.tabs.size())) {
      s.cur = 0;
      s.scroll = 0;
      s.said = st.Said;
    }
    s.syncTabs();
    s.followChat(g);
    if (const int steps = sys.Wheel(); steps != 0) {
      const host::MouseState m = sys.Mouse();
      // Over the online panel a wheel step moves the names by one; anywhere else it moves the chat
      // by three lines. The signs differ because onlineTop counts from the top and scroll from the
      // bottom.
      if (m.X >= 464 && m.Y >= 44 && m.Y <= 370)
        s.onlineTop -= steps;
      else
        s.scroll += 3 * steps;
    }

    bool rebuild = false;
    const std::int64_t field = polled->field;
    // Accept and cancel from the line are handled before any field. Accepting a blank line just
    // clears it and returns the chat to its end.
    if (polled->line == uniKeyAccept) {
      const std::string text = uniTrim(s.line.String());
      s.line.set("");
      s.scroll = 0;
      if (!text.empty()) s.say(text);
    } else if (polled->line == uniKeyCancel) {
      // Cancel first goes back to position 0, and leaves the screen only from there.
      if (s.cur != 0) {
        s.show(0);
      } else {
        return lobbyJoined{};
      }
    } else if (field == s.backF) {
      return lobbyJoined{};
    } else if (field == s.logoutF) {
      // A failed logout is only logged: the remembered session is cleared and saved either way.
      if (auto r = s.conn->Logout(); !r) Log(g, "lobby: logout: " + r.error().text());
      s.rem.Session.clear();
      if (auto r = s.rem.Save(g.dir); !r) Log(g, "lobby: " + r.error().text());
      // This test comes before the one for creating, because the same button reads LEAVE while the
      // player is in a game.
      return lobbyJoined{};
    } else if (field == s.createF && st.Mine) {
      if (auto r = s.conn->LeaveGame(); !r) st.Note(lobbyErrorText("the lobby", r.error()));
    } else if (field == s.createF || field == s.loadF) {
      const bool load = field == s.loadF;
      auto made = lobbyCreate(g, s, load);
      if (!made) return fail(made.error());
      // The flag tells the caller whether the new game continues a saved one.
      if (*made) return lobbyJoined{std::move(*made), load};
      // No game came of the dialog, so the fields, text input and automatic drawing of this screen
      // are set up again.
      rebuild = true;
    } else if (field == s.joinF) {
      auto joined = lobbyJoinBox(g, s);
      if (!joined) return fail(joined.error());
      if (*joined) return lobbyJoined{std::move(*joined), false};
      rebuild = true;
    } else {
      s.lobbyTabClick(field);
    }

    // The tab signature is compared on each turn, so that the clickable areas are rebuilt when the
    // tabs no longer match them; otherwise a plain redraw is enough.
    if (rebuild || s.tabSig(g) != s.fieldsSig) {
      if (auto r = build(); !r) return fail(r.error());
    } else if (auto r = frame(); !r) {
      return fail(r.error());
    }
    if (auto r = sys.Sleep(kFrame); !r) return fail(r.error());
  }
}

}  // namespace starmantle::game
