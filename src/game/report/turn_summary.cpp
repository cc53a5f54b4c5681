// Screen 40, the turn summary popup.
#include "game/report/turn_summary.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/msg_text.h"
#include "game/core/screens.h"
#include "game/core/state.h"
#include "game/galaxy/services.h"
#include "game/report/news.h"
#include "game/report/report_text.h"
#include "gfx/picture.h"
#include "host/system.h"

namespace starmantle::game {
namespace {

// Shows the human player's messages of the turn as a paged list, in which a line about one of his
// own colonies leads to that colony. turnSummaryPopup skips an empty list and settles the next
// screen; turnSummaryLoop builds the list, its fields and pages and handles input. Between inputs
// drawTurnSummaryPopup, also installed as the auto function, finds the line under the pointer and
// redraws it highlighted. They share the turnSummaryState kept in the report record: the list, the
// selection, the range of the list's fields and msgIx, the message to come back to after a visit
// to the colony screen.
constexpr const char* kArchive = "turnsum.lbx";
constexpr std::uint32_t kTurnSummaryLayout = 0x184324;
constexpr std::uint32_t kMessageColours = 0x183B1E;
constexpr std::uint32_t kListColours = 0x1842E0;
constexpr std::uint32_t kHelp = 0x1836F0;
constexpr std::uint32_t kTurnSummaryBullet = 0x17A3EC;
constexpr int kTurnSummaryLayoutItems = 15;
constexpr int kMsgSlots = 100;
constexpr std::uint8_t kNoLine = 255;  // an item id that prints nothing
constexpr int kTurnSummaryColonyScreen = 1;
constexpr int kReportsScreen = 39;
constexpr int kSummaryScreen = 40;

Result<std::string> messageText(Game& g, const MsgTextSources& src, int slot) {
  return sprintfMsg(src, *g.state, g.state->Msgs[static_cast<std::size_t>(slot)]);
}

// Disables or enables a field by the sign of its type.
void enableField(engine::Engine& e, std::int64_t n, bool on) {
  engine::Field* f = e.f.slot(n);
  if (!f) return;
  if (on) {
    if (f->Type == -1001) {
      f->Type = 0;
    } else if (f->Type >= -3 && f->Type <= -1) {
      f->Type = -f->Type;
    }
  } else if (f->Type == 0) {
    f->Type = -1001;
  } else if (f->Type >= 1 && f->Type <= 3) {
    f->Type = -f->Type;
  }
}

// The entries of the current page: [first, end).
std::pair<std::size_t, std::size_t> pageRange(listHeader& h) {
  const auto page = h.currentPage();
  // An empty range, so loops over the page do nothing.
  if (page.empty()) return {h.page, h.page};
  return {h.page, h.page + page.size()};
}

}  // namespace

// Made on first use and held by the report record, so msgIx outlasts the popup and is still there
// when the player returns from a colony.
turnSummaryState& turnSummaryRec(Game& g) {
  reportRecord& rep = reportRec(g);
  if (!rep.tsum) rep.tsum = std::make_shared<turnSummaryState>();
  return *rep.tsum;
}

// Only looks: asking whether the popup is up must not create its state.
bool turnSummaryShowing(const Game& g) { return g.rep && g.rep->tsum && g.rep->tsum->showing; }

Result<void> turnSummaryPopup(Game& g) {
  // Zero marks that no next screen has been chosen. The loop overwrites it when the player opens a
  // colony; if it is still 0 afterwards, or there was nothing to show, the reports go on.
  g.currentScreen = 0;
  const State& s = *g.state;
  // A player number out of range counts as having no messages, which also keeps it from indexing
  // FirstMsg later.
  const int count = s.PlayerNum >= 0 && s.PlayerNum < kMaxPlayers
                        ? s.NMsgs[static_cast<std::size_t>(s.PlayerNum)]
                        : 0;
  if (count != 0) {
    if (auto r = turnSummaryLoop(g, count); !r) {
      turnSummaryRec(g).showing = false;
      return r;
    }
  }
  if (g.currentScreen == 0) g.currentScreen = kReportsScreen;
  return {};
}

// Builds one entry for each message, measured in text lines, and then lets the list work out its
// pages. The player's messages lie in consecutive slots from FirstMsg on, and an entry's id is the
// slot itself, not its place in the list.
Result<void> initTurnSummaryList(Game& g, listHeader& h, int count, int style, int spacing) {
  if (count == 0) return {};
  State& s = *g.state;
  engine::Text& text = *g.e->text;
  // The style and line spacing have to be set before the messages are measured, because the line
  // counts come from the height of the formatted text.
  text.P.SetStyleShadow(style, colourSetAt(g, kMessageColours), 0);
  text.P.Normal = text.P.Current;
  text.P.SetLF(spacing);
  auto src = msgTextSources(g);
  if (!src) return fail(src.error());
  const int first = s.FirstMsg[static_cast<std::size_t>(s.PlayerNum)];
  h.entries.clear();
  for (int i = 0; i < count; ++i) {
    const int slot = first + i;
    if (slot >= kMsgSlots) {
      logOnce(g, fmt::format("turn summary: message slot {} is past the 100 slots", slot));
      break;
    }
    auto t = messageText(g, *src, slot);
    if (!t) return fail(t.error());
    auto height = text.FormattedMaxHeight(h.width, *t);
    if (!height) return fail(height.error());
    listEntry e;
    e.id = static_cast<std::uint8_t>(slot);
    e.ids[0] = e.id;
    // Height in lines, at most 16: a height of 30 at spacing 10 makes 3 lines.
    e.n = static_cast<std::uint8_t>(std::clamp(*height / spacing, 0, 16));
    for (int j = 0; j < std::max<int>(e.n, 1); ++j) {
      e.states[static_cast<std::size_t>(j)] = 0;
      if (j + 1 < 16) e.ids[static_cast<std::size_t>(j + 1)] = kNoLine;
    }
    h.entries.push_back(e);
  }
  h.initListData();
  return {};
}

Result<void> printTurnMessage(Game& g, int x, int y, int slot, std::uint32_t bullet, int width) {
  // Catches kNoLine, the continuation lines, without a word. Numbers from 100 to 250 are no such
  // mark, so they are logged below and skipped.
  if (slot > 250) return {};
  if (slot >= kMsgSlots) {
    logOnce(g, fmt::format("turn summary: message slot {} is past the 100 slots", slot));
    return {};
  }
  engine::Text& text = *g.e->text;
  text.P.SetLF(10);
  if (auto r = text.Print(x, y, g.exe->cstring(bullet)); !r) return r;
  auto src = msgTextSources(g);
  if (!src) return fail(src.error());
  auto t = messageText(g, *src, slot);
  if (!t) return fail(t.error());
  return text.PrintFormatted(x + 13, y, width, *t, 0);
}

Result<void> printTurnSummaryPopupMessage(Game& g, int x, int y, int slot) {
  return printTurnMessage(g, x, y, slot, kTurnSummaryBullet, 320);
}

Result<void> drawTurnSummaryPopup(Game& g) {
  engine::Engine& e = *g.e;
  turnSummaryState& t = turnSummaryRec(g);
  listHeader& h = t.header;
  // The highlight is drawn by swapping colour set 0 for a moment. Each way out puts the old set
  // back, or the next full page would be drawn in the highlight's colours.
  const engine::ColorSet kept = h.colors[0];
  h.colors[0] = colourSetAt(g, kListColours);
  auto scan = engine::ScanInput(e);
  if (!scan) {
    h.colors[0] = kept;
    return fail(scan.error());
  }
  // The list's fields carry the numbers from firstField to lastField. The test for a positive
  // number keeps out 0, which means no field.
  if (*scan >= t.firstField && *scan <= t.lastField && *scan > 0) h.setSelectedListEntry(*scan);
  // Worked out afresh from the current page, so a selection on a page no longer shown can't
  // linger. It stays -1 when nothing on this page is selected.
  t.sel = -1;
  const auto [from, to] = pageRange(h);
  for (std::size_t i = from; i < to; ++i) {
    if (h.entries[i].selected) {
      t.sel = static_cast<int>(i);
      break;
    }
  }
  e.V.SetPageOff();
  Result<void> r = {};
  if (t.sel >= 0) r = displayListText(g, h, &h.entries[static_cast<std::size_t>(t.sel)]);
  h.colors[0] = kept;
  return r;
}

// Turns to the page holding the entry, by counting page starts up to it. With pages starting at
// entries 0 and 6, an id found at entry 8 gives cur = 2 and page = 6. An unknown id falls back to
// entry 0.
std::size_t showEntryWithId(listHeader& h, int id) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < h.entries.size(); ++i) {
    if (h.entries[i].id == id) {
      at = i;
      break;
    }
  }
  h.cur = 0;
  h.page = 0;
  for (std::size_t i = 0; i <= at && i < h.entries.size(); ++i) {
    if (h.entries[i].pageStart) {
      ++h.cur;
      h.page = i;
    }
  }
  // Pages count from 1, also for a list that is empty or has no page start.
  if (h.cur == 0) h.cur = 1;
  return at;
}

// Gives the planet only when the message is of kind 0 and the planet bears a colony of the current
// player; anything else is -1, which the loop takes as nothing to open. Each index is checked
// before it is used.
int ownColonyOfMessage(const State& s, int slot) {
  if (slot < 0 || slot >= kMsgSlots) return -1;
  const auto& m = s.Msgs[static_cast<std::size_t>(slot)];
  // The planet number is split, with its low byte in byte 2 and its high byte in byte 17: 0x2C and
  // 1 make 300.
  const int planet = m[2] | m[17] << 8;
  if (m[0] != 0 || planet >= kMaxPlanets) return -1;
  const Planet& pl = s.Planets[static_cast<std::size_t>(planet)];
  if (pl.Colony < 0 || pl.Colony >= kMaxColonies) return -1;
  if (s.Colonies[static_cast<std::size_t>(pl.Colony)].Owner != s.PlayerNum) return -1;
  return planet;
}

void setListUpDownFieldDrawing(Game& g, const listHeader& h, std::int64_t up, std::int64_t down) {
  if (!g.e) return;
  // Down works while a later page exists and up from page 2 on, so cur must already be the page
  // shown when this is called.
  enableField(*g.e, down, h.cur < h.pages);
  enableField(*g.e, up, h.cur > 1);
}

// Runs until the player closes the popup or opens a colony. Both ways out put back the previous
// auto function and clear the fields; only the colony one sets currentScreen, which
// turnSummaryPopup then leaves alone.
Result<void> turnSummaryLoop(Game& g, int count) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  turnSummaryState& t = turnSummaryRec(g);
  if (g.returnScreen == kReportsScreen) {
    // Coming from the reports, the list starts at its beginning: a slot 0 that isn't among the
    // player's messages falls back to the first entry. Coming back from a colony, msgIx is kept,
    // and the other screen is faded out and the palette loaded again first.
    t.msgIx = 0;
  } else {
    if (auto r = engine::FastFadeOut(e); !r) return r;
    if (auto r = engine::LoadPalette(e, 0, 0, 255); !r) return r;
    if (auto r = engine::darken(e, 100); !r) return r;
    engine::ClearPaletteChanges(e, 0, 255);
  }
  if (g.sys) {
    g.sys->MouseBuffer();
    g.sys->MouseBuffer2();
  }
  e.f.DeactivateHelpList();
  // Saved because the popup installs its own auto function, which must not go on running after the
  // popup has closed.
  const engine::AutoFunction kept = e.f.GetAutoFunction();
  const bool keptOn = e.f.autoActive;
  engine::ClearFields(e);
  e.V.SetRefreshStencil();
  e.V.dump = 0;
  for (int i = 0; i < 4; ++i) {
    auto p = picture(g, kArchive, i);
    if (!p) return fail(p.error());
    t.pics[static_cast<std::size_t>(i)] = *p;
  }
  t.showing = true;
  // Clears the flag on every return below, errors included, so the remote control doesn't go on
  // reporting a popup that is gone.
  struct Leave {
    turnSummaryState& t;
    ~Leave() { t.showing = false; }
  } leave{t};
  static const std::array<engine::ColorSet, 5> kNoResearchColours{};
  // Each outer pass builds the popup from nothing; the inner loop handles input and comes back
  // here only when a full redraw is asked for.
  for (;;) {
    // Building the popup.
    g.fullDrawScreen = false;
    engine::ClearFields(e);
    e.f.AssignAutoFunction([&g] { return drawTurnSummaryPopup(g); }, 2);
    auto up = engine::AddButtonField(e, 441, 95, "", t.pics[1].get(), "", -1);
    if (!up) return fail(up.error());
    auto down = engine::AddButtonField(e, 441, 353, "", t.pics[2].get(), "", -1);
    if (!down) return fail(down.error());
    t.header =
        readListHeader(*g.exe, kTurnSummaryLayout, kTurnSummaryLayoutItems, kNoResearchColours);
    // Set after readListHeader, because assigning the header replaces the whole list, callback
    // included.
    t.header.print = [&g](int x, int y, int id) {
      return printTurnSummaryPopupMessage(g, x, y, id);
    };
    if (auto r = initTurnSummaryList(g, t.header, count, 4, 10); !r) return r;
    listHeader& h = t.header;
    // Sets cur and page, so it must follow the filling of the list and come before the first
    // buildPage.
    const std::size_t at = showEntryWithId(h, t.msgIx);
    t.sel = h.entries.empty() ? -1 : static_cast<int>(at);
    e.V.SetPageOff();
    if (auto r = drawMiniMainScreen(g); !r) return r;
    e.f.SetHelpList(helpListAt(g, kHelp, 1));
    std::int64_t exitField = 0, whole = 0;
    // Makes the fields and picture of one page. Clearing only above the down arrow keeps both
    // arrows and their numbers, while the list's lines, the exit button and the two hidden areas
    // are added anew, since their numbers depend on how many lines the page has.
    const auto buildPage = [&]() -> Result<void> {
      engine::ClearFieldsAbove(e, *down);
      t.firstField = e.f.FieldsCount();
      auto last = addFieldsToListPage(e, h);
      if (!last) return fail(last.error());
      t.lastField = *last;
      auto f = engine::AddButtonField(e, 242, 374, "", t.pics[3].get(), "\x1b", -1);
      if (!f) return fail(f.error());
      exitField = *f;
      // This area's number isn't kept, so input on the popup's own surface matches no branch
      // below, whereas the full-screen field after it closes the popup.
      if (auto p = engine::AddHiddenField(e, 84, 51, 464, 393, "\x1b", -1); !p)
        return fail(p.error());
      auto m = engine::AddHiddenField(e, 0, 0, 639, 479, "\x1b", -1);
      if (!m) return fail(m.error());
      whole = *m;
      e.V.SetPageOff();
      if (auto r = engine::Draw(e, 84, 51, *t.pics[0]); !r) return r;
      if (auto r = displayListPage(g, h); !r) return r;
      setListUpDownFieldDrawing(g, h, *up, *down);
      e.V.CopyOffToBack();
      engine::ClearPaletteChanges(e, 0, 255);
      if (auto r = engine::TogglePages(e); !r) return r;
      return engine::FastFadeIn(e);
    };
    if (auto r = buildPage(); !r) return r;
    bool rebuild = false;
    while (!rebuild) {
      auto in = engine::getInput(e);
      if (!in) return fail(in.error());
      const std::int64_t n = *in;
      // The input is dropped, as its field number belongs to fields about to be cleared.
      if (g.fullDrawScreen) {
        rebuild = true;
        continue;
      }
      if (n >= t.firstField && n <= t.lastField && n > 0) {
        // The entry comes from the selection that drawTurnSummaryPopup made, not from the field
        // number, and that may be -1 when no line is marked.
        if (t.sel < 0 || static_cast<std::size_t>(t.sel) >= h.entries.size()) continue;
        const int slot = h.entries[static_cast<std::size_t>(t.sel)].id;
        const int planet = ownColonyOfMessage(s, slot);
        if (planet < 0) continue;
        const Planet& pl = s.Planets[static_cast<std::size_t>(planet)];
        // Star and orbit tell the colony screen what to show, and the return screen brings the
        // player back here. Since that isn't the reports screen, the next visit keeps msgIx and
        // opens at this message's page.
        g.screenData[0] = pl.Star;
        g.screenData[1] = pl.Orbit;
        g.currentScreen = kTurnSummaryColonyScreen;
        g.returnScreen = kSummaryScreen;
        t.msgIx = slot;
        e.f.PutAutoFunction(kept);
        e.f.autoActive = keptOn;
        engine::ClearFields(e);
        return {};
      }
      if (n == *down && h.cur < h.pages) {
        ++h.cur;
        // The page must follow cur before buildPage runs, as the fields and the drawing both take
        // their entries from it.
        h.moveToPage();
        if (auto r = buildPage(); !r) return r;
      } else if (n == *up && h.cur >= 2) {
        --h.cur;
        h.moveToPage();
        if (auto r = buildPage(); !r) return r;
      } else if (n == 0) {
        // No input: one frame of the highlight, held to a steady pace by the time mark and its
        // release.
        engine::MarkTime(e);
        if (auto r = drawTurnSummaryPopup(g); !r) return r;
        if (auto r = engine::TogglePages(e); !r) return r;
        if (auto r = engine::ReleaseTime(e, 2); !r) return r;
      } else if (n == exitField || n == whole) {
        // currentScreen is left untouched here, so turnSummaryPopup finds its 0 and goes on to the
        // reports.
        e.f.PutAutoFunction(kept);
        e.f.autoActive = keptOn;
        engine::ClearFields(e);
        return {};
      }
    }
  }
}

}  // namespace starmantle::game
