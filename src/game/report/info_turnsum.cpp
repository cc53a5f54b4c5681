// The information screen's turn summary page: the player's turn messages as
// a paged list; a colony message opens that colony.
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/msg_text.h"
#include "game/core/state.h"
#include "game/diplomacy/services.h"
#include "game/report/info.h"
#include "game/report/news.h"
#include "game/report/turn_summary.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// Shows the current player's turn messages as a list of pages inside the information screen.
// turnSummarySubscreen builds the list, adds the fields and runs the input loop until a field of
// the surrounding screen is chosen or a full redraw is asked for. Meanwhile drawInfoTurnSummary
// serves as the automatic draw function and marks the message under the pointer. The two share the
// list record in infoRec: the draw function sets the selected entry, and the loop acts on it when
// a row is clicked.
constexpr std::uint32_t kInfoTurnsumLayout = 0x183EA3;
constexpr std::uint32_t kArea = 0x183CEB;
constexpr std::uint32_t kInfoTurnsumBullet = 0x17A2F9;
constexpr std::uint32_t kInfoTurnsumNormalColours = 0x183B1E;
constexpr std::uint32_t kInfoTurnsumHighlightColours = 0x183B26;
constexpr const char* kInfoTurnsumVosktext = "vosktext.lbx";
constexpr int kInfoTurnsumLayoutItems = 15;
constexpr int kColonyScreen = 1;
constexpr int kInfoTurnsumInfoScreen = 9;

}  // namespace

Result<void> printTurnSummaryMessage(Game& g, int x, int y, int slot) {
  return printTurnMessage(g, x, y, slot, kInfoTurnsumBullet, 345);
}

Result<void> drawInfoTurnSummary(Game& g) {
  engine::Engine& e = *g.e;
  infoState& in = infoRec(g);
  listHeader& h = in.turnHead;
  h.colors[0] = colourSetAt(g, kInfoTurnsumHighlightColours);
  auto scan = engine::ScanInput(e);
  if (!scan) {
    h.colors[0] = colourSetAt(g, kInfoTurnsumNormalColours);
    return fail(scan.error());
  }
  if (*scan > 0 && *scan >= in.list.firstField && *scan <= in.list.lastField)
    h.setSelectedListEntry(*scan);
  // The selection is looked up again among the entries of the current page, so a mark on another
  // page leaves no selected message here.
  in.list.sel = nullptr;
  for (listEntry& entry : h.currentPage()) {
    if (entry.selected) {
      in.list.sel = &entry;
      break;
    }
  }
  e.V.SetPageOff();
  auto r = displayListText(g, h, in.list.sel);
  // Put back before the result is tested, so a failed draw does not leave the highlight colours in
  // the shared header.
  h.colors[0] = colourSetAt(g, kInfoTurnsumNormalColours);
  if (!r) return r;
  engine::CyclePaletteColor(e, 191, 8, 32, 0, 40, 63, 8, 8);
  return {};
}

Result<std::int64_t> turnSummarySubscreen(Game& g, std::int64_t base) {
  engine::Engine& e = *g.e;
  engine::Text& text = *e.text;
  infoState& in = infoRec(g);
  State& s = *g.state;
  auto none = textMessage(g, kInfoTurnsumVosktext, 16, 40);
  if (!none) return fail(none.error());
  auto title = textMessage(g, kInfoTurnsumVosktext, 8, 40);
  if (!title) return fail(title.error());
  auto heading = textMessage(g, kInfoTurnsumVosktext, 26, 60);
  if (!heading) return fail(heading.error());
  if (auto r = text.PrintCentered(416, 31, *title); !r) return fail(r.error());
  auto head = decodeTextMessage(g, *heading, -1, -1, -1, -1, -1, -1, -1, 60);
  if (!head) return fail(head.error());

  const int n = s.NMsgs[static_cast<std::size_t>(s.PlayerNum)];
  std::int64_t up = 0, down = 0;
  listHeader& h = in.turnHead;
  if (n > 0) {
    // The page buttons are added before the rows, up first and down second, because showList
    // clears the fields above down and must lose the rows but keep both buttons.
    auto u = engine::AddButtonField(e, 592, 84, "", in.pics[14].get(), "\x1b", 40);
    if (!u) return fail(u.error());
    auto d = engine::AddButtonField(e, 592, 395, "", in.pics[15].get(), "\x1b", 40);
    if (!d) return fail(d.error());
    up = *u;
    down = *d;
    static const std::array<engine::ColorSet, 5> kNoResearchColours{};
    h = readListHeader(*g.exe, kInfoTurnsumLayout, kInfoTurnsumLayoutItems, kNoResearchColours);
    h.print = [&g](int x, int y, int id) { return printTurnSummaryMessage(g, x, y, id); };
    if (auto r = initTurnSummaryList(g, h, n, 4, 10); !r) return fail(r.error());
    // Opens the list at the message that msgIx names, so a return from a colony comes back to the
    // same message. An index at or past the size means that message is not in the list.
    const std::size_t at = showEntryWithId(h, in.msgIx);
    if (at < h.entries.size()) {
      h.entries[at].selected = true;
      h.entries[at].item = 0;
      in.list.sel = &h.entries[at];
    } else {
      in.list.sel = nullptr;
    }
    in.list.header = &h;
  }

  const engine::ColorSet normal = colourSetAt(g, kInfoTurnsumNormalColours);
  const auto drawPage = [&]() -> Result<void> {
    if (auto r = drawDropArea(g, kArea); !r) return r;
    text.P.SetStyleShadow(4, normal, 0);
    if (auto r = text.PrintCentered(414, 66, *head); !r) return r;
    engine::Line(e.V, 238, 81, 580, 81, 184);
    if (auto r = engine::Draw(e, 592, 84, *in.pics[12]); !r) return r;
    return engine::Draw(e, 592, 395, *in.pics[13]);
  };
  if (auto r = drawPage(); !r) return fail(r.error());

  if (n == 0) {
    if (auto r = text.PrintCentered(414, 216, *none); !r) return fail(r.error());
    e.f.AssignAutoFunction([] { return Result<void>{}; }, 2);
    e.V.CopyOffToBack();
    if (auto r = introduceSubscreen(g); !r) return fail(r.error());
    // Without messages there are no rows or page buttons, so the first nonzero field goes to the
    // caller without a test against base.
    for (;;) {
      auto polled = engine::getInput(e);
      if (!polled) return fail(polled.error());
      if (g.fullDrawScreen) return 0;
      if (*polled != 0) return *polled;
      engine::MarkTime(e);
      if (auto r = engine::TogglePages(e); !r) return fail(r.error());
      if (auto r = engine::ReleaseTime(e, 2); !r) return fail(r.error());
    }
  }

  const auto showList = [&]() -> Result<void> {
    engine::ClearFieldsAbove(e, down);
    // Read after the old rows are cleared and before the new ones are added, so that firstField
    // and lastField enclose the rows of the page now shown.
    in.list.firstField = e.f.FieldsCount();
    auto last = addFieldsToListPage(e, h);
    if (!last) return fail(last.error());
    in.list.lastField = *last;
    if (auto r = displayListPage(g, h); !r) return r;
    setListUpDownFieldDrawing(g, h, up, down);
    e.f.AssignAutoFunction([&g] { return drawInfoTurnSummary(g); }, 2);
    e.V.CopyOffToBack();
    return introduceSubscreen(g);
  };
  if (auto r = showList(); !r) return fail(r.error());
  for (;;) {
    auto polled = engine::getInput(e);
    if (!polled) return fail(polled.error());
    std::int64_t f = *polled;
    if (g.fullDrawScreen) return 0;
    if (f > 0 && f >= in.list.firstField && f <= in.list.lastField) {
      // The message comes from the selection, not from the number of the clicked field. A message
      // that leads to no colony of the player is ignored, and the loop goes on.
      if (in.list.sel == nullptr) continue;
      const int slot = in.list.sel->id;
      const int planet = ownColonyOfMessage(s, slot);
      if (planet < 0) continue;
      const Planet& pl = s.Planets[static_cast<std::size_t>(planet)];
      g.currentScreen = kColonyScreen;
      g.returnScreen = kInfoTurnsumInfoScreen;
      g.screenData[0] = pl.Star;
      g.screenData[1] = pl.Orbit;
      in.msgIx = static_cast<std::uint8_t>(slot);
      // From here the click counts as the screen's exit field, which the test at the end of the
      // loop hands to the caller if it lies below base.
      f = in.exitField;
    } else if ((f == down && h.cur < h.pages) || (f == up && h.cur > 1)) {
      // Pages count from 1: with three pages, down works on 1 and 2, and up works on 2 and 3.
      h.cur = static_cast<std::uint8_t>(f == down ? h.cur + 1 : h.cur - 1);
      h.moveToPage();
      in.list.sel = nullptr;
      if (auto r = drawPage(); !r) return fail(r.error());
      if (auto r = showList(); !r) return fail(r.error());
      continue;
    } else if (f == 0) {
      engine::MarkTime(e);
      if (auto r = drawInfoTurnSummary(g); !r) return fail(r.error());
      if (auto r = engine::TogglePages(e); !r) return fail(r.error());
      if (auto r = engine::ReleaseTime(e, 2); !r) return fail(r.error());
      continue;
    }
    if (f != 0 && f < base) return f;
  }
}

}  // namespace starmantle::game
