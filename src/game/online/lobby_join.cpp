// The lobby's join box over the home screen: the games on offer nine rows
// at a time and a line for a game's id, which is how private games are
// joined.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "game/core/game.h"
#include "game/core/user_box.h"
#include "game/online/lobby.h"
#include "game/online/lobby_draw.h"
#include "game/online/record.h"
#include "game/online/uni_text.h"

namespace starmantle::game {
namespace {

using namespace std::chrono_literals;

constexpr int kLobbyJoinSound = 40;
// With a width of 96 the buttons cover x 215 to 310 and 327 to 422, which leaves 16 pixels between
// them.
constexpr int kJoinX = 215, kCancelX = 327, kLobbyJoinButtonsY = 321, kButtonW = 96;
// One sixtieth of a second, the pause between two frames.
constexpr auto kLobbyJoinFrame = 16'666'666ns;

}  // namespace

// Finds the selected game's place in the current list, or -1 when nothing is selected or the game
// is gone. The selection is kept as an id because places shift when games come and go.
int lobbyJoinScr::picked(const std::vector<lobby::v1::GameInfo>& games) const {
  if (sel.empty()) return -1;
  for (std::size_t i = 0; i < games.size(); ++i) {
    if (games[i].id() == sel) return static_cast<int>(i);
  }
  return -1;
}

// Handles the keys that move the list and tells whether the key was used; a false leaves it to the
// id line. The scrolling keys change only top and may push it out of range; drawLobbyJoin brings
// it back when it draws the frame.
bool lobbyJoinScr::listKey(const std::vector<lobby::v1::GameInfo>& games, int scancode) {
  const int n = static_cast<int>(games.size());
  switch (scancode) {
    case kLobbyKeyHome:
      top = 0;
      return true;
    case kLobbyKeyEnd:
      // Past the last full page on purpose: with 12 games the next drawing turns 12 into 3.
      top = n;
      return true;
    case kLobbyKeyPageUp:
      // One less than the nine visible rows, so a row of the old page stays in view.
      top -= 8;
      return true;
    case kLobbyKeyPageDown:
      top += 8;
      return true;
    case kLobbyKeyDown:
    case kLobbyKeyUp:
      break;
    default:
      return false;
  }
  // The arrows are still used up when there is nothing to select, so they do not reach the id
  // line.
  if (n == 0) return true;
  // With no valid selection, down starts at the first game and up at the last; otherwise the move
  // stops at either end without wrapping.
  int at = picked(games);
  if (scancode == kLobbyKeyDown)
    at = at < 0 ? 0 : std::min(at + 1, n - 1);
  else
    at = at < 0 ? n - 1 : std::max(at - 1, 0);
  sel = games[static_cast<std::size_t>(at)].id();
  note.clear();
  // Scrolls just far enough to show the selection. With top 0 and the selection moved to 11, 11 is
  // beyond row 8, so top becomes 11 - 8 = 3.
  if (at < top) top = at;
  if (at > top + kLobbyJoinRows - 1) top = at - (kLobbyJoinRows - 1);
  return true;
}

// Replaces the home screen's fields by those of the box, so the buttons beneath it do not react.
// The fields are invisible; drawLobbyJoin paints rows and buttons at the same coordinates, so the
// two must be changed together.
Result<void> addLobbyJoinFields(Game& g, lobbyJoinScr& box) {
  engine::Engine& e = *g.e;
  engine::ClearFields(e);
  for (int i = 0; i < kLobbyJoinRows; ++i) {
    // Rows are 14 pixels high and touch: row 0 covers y 88 to 101 and row 8 covers 200 to 213.
    auto f = engine::AddHiddenField(e, 98, 88 + 14 * i, 541, 101 + 14 * i, "", kLobbyJoinSound);
    if (!f) return fail(f.error());
    box.rowF[static_cast<std::size_t>(i)] = *f;
  }
  auto join = engine::AddHiddenField(e, kJoinX, kLobbyJoinButtonsY, kJoinX + kButtonW - 1, kLobbyJoinButtonsY + 23,
                                     "", kLobbyJoinSound);
  if (!join) return fail(join.error());
  box.joinF = *join;
  auto cancel = engine::AddHiddenField(e, kCancelX, kLobbyJoinButtonsY, kCancelX + kButtonW - 1,
                                       kLobbyJoinButtonsY + 23, "", kLobbyJoinSound);
  if (!cancel) return fail(cancel.error());
  box.cancelF = *cancel;
  return {};
}

Result<void> drawLobbyJoin(Game& g, lobbyHomeScr& home, lobbyJoinScr& box) {
  // The home screen is painted first on every frame, since the box covers only part of it.
  if (auto r = drawLobbyHome(g, home); !r) return r;
  const std::vector<lobby::v1::GameInfo>& games = home.state().Games;
  lobbyPanel(g, 96, 64, 543, 351);
  lobbyPanel(g, 97, 65, 542, 350);
  uniPrintStyle(g, 104, 68, 535, "JOIN A GAME", 129, 1);
  if (games.empty()) lobbyText(g, 104, 88, 431, "No open games now.", false);
  const int n = static_cast<int>(games.size());
  // The outer max must come last: with 4 games n - 9 is -5, and the list then stays at 0.
  box.top = std::max(0, std::min(box.top, n - kLobbyJoinRows));
  engine::Video& v = g.e->V;
  for (int i = 0; i < kLobbyJoinRows && box.top + i < n; ++i) {
    const lobby::v1::GameInfo& game = games[static_cast<std::size_t>(box.top + i)];
    // Compared by id, so the highlight follows the game when the list shifts.
    const bool chosen = !box.sel.empty() && game.id() == box.sel;
    const int y = 88 + 14 * i;
    if (chosen) v.Fill(99, y - 1, 533, y + 12, 125);
    lobbyText(g, 104, y, 240, game.description(), chosen);
    lobbyText(g, 352, y, 112, game.creator(), chosen);
    lobbyText(g, 493, y, 36, fmt::format("{}/8", game.players_size()), chosen);
  }
  lobbyScrollBar(g, 537, 87, 212, n, kLobbyJoinRows, box.top);
  uniPrintStyle(g, 104, 218, 535, "OR A GAME'S ID:", 129, 1);
  lobbyPanel(g, 102, 232, 537, 248);
  drawUniLine(g, box.id, 106, 234, 533, 129);
  if (!box.note.empty()) uniPrintStyle(g, 104, 252, 535, box.note, 127, 0);
  lobbyButtonIn(g, kJoinX, kLobbyJoinButtonsY, kButtonW, 24, "JOIN", box.hover == box.joinF ? 1 : 0);
  lobbyButtonIn(g, kCancelX, kLobbyJoinButtonsY, kButtonW, 24, "CANCEL", box.hover == box.cancelF ? 1 : 0);
  return {};
}

// Runs the box until the player joins a game or gives up. An empty result means cancelled or a
// lost session, already reported to the player; an error means that the screen itself failed.
Result<std::optional<lobby::v1::GameJoined>> lobbyJoinBox(Game& g, lobbyHomeScr& home) {
  engine::Engine& e = *g.e;
  host::System& sys = *g.sys;
  lobbyJoinScr box;
  box.id.max = 64;
  // The box lives on this function's stack, so the guard below takes the shared pointer back on
  // every return.
  online(g).lobbyJoinScr = &box;
  struct clear {
    Game& g;
    ~clear() { online(g).lobbyJoinScr = nullptr; }
  } clearing{g};
  if (auto r = addLobbyJoinFields(g, box); !r) return fail(r.error());
  (void)sys.Wheel();
  // A reference, not a copy, so games that arrive while the box is open show up in the next frame.
  const std::vector<lobby::v1::GameInfo>& games = home.state().Games;

  for (;;) {
    auto polled =
        lobbyPoll(g, box.id, [&box, &games](int scancode) { return box.listKey(games, scancode); });
    if (!polled) return fail(polled.error());
    box.hover = polled->hover;

    // Takes in the lobby's news before the selection is checked, so that check sees the newest
    // list. A lost session ends the box without a game.
    if (auto p = lobbyTake(g, *home.conn); p.err) {
      if (auto r = doTextBox(g, std::nullopt, lobbyErrorText("the lobby", *p.err), 0); !r)
        return fail(r.error());
      return std::nullopt;
    }
    // A game that has left the list cannot stay selected, or JOIN would still ask for it.
    if (box.picked(games) < 0) box.sel.clear();
    box.top -= sys.Wheel();

    const std::int64_t field = polled->field;
    if (polled->line == uniKeyCancel || field == box.cancelF) return std::nullopt;
    if (polled->line == uniKeyAccept || field == box.joinF) {
      // Typed text goes before the selected row; the row counts only when the line is blank after
      // trimming.
      std::string id = uniTrim(box.id.String());
      if (id.empty()) id = box.sel;
      if (id.empty()) {
        box.note = "Pick a game, or type a game's id.";
      } else {
        auto joined = lobbyJoin(g, home, id);
        if (!joined) return fail(joined.error());
        // Without a game the player stays in the box, and neither the id nor the selection is
        // touched.
        if (*joined) return joined;
        // The fields are set up again, as whatever was shown during the attempt may have replaced
        // them.
        if (auto r = addLobbyJoinFields(g, box); !r) return fail(r.error());
        (void)sys.Wheel();
      }
    } else {
      for (int i = 0; i < kLobbyJoinRows; ++i) {
        if (field != box.rowF[static_cast<std::size_t>(i)]) continue;
        const int at = box.top + i;
        if (at < static_cast<int>(games.size())) {
          box.sel = games[static_cast<std::size_t>(at)].id();
          box.note.clear();
        }
      }
    }

    // The frame is drawn on the hidden page and shown by TogglePages once complete, so no
    // half-drawn box appears.
    e.V.SetPageOff();
    if (auto r = drawLobbyJoin(g, home, box); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    if (auto r = sys.Sleep(kLobbyJoinFrame); !r) return fail(r.error());
  }
}

}  // namespace starmantle::game
