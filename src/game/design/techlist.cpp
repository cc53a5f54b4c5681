// The technology list of one research group: a paged popup over the
// research selection listing the group's unfinished fields with their
// applications and standings. Read-only; a right click describes an
// application.
#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/glass.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/paged_list.h"
#include "game/core/state.h"
#include "game/design/research.h"
#include "game/design/services.h"
#include "game/diplomacy/services.h"
#include "game/report/turn_summary.h"
#include "game/turn/tech.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr const char* kArchive = "TECHSEL.LBX";
constexpr const char* kTechlistTexts = "vosktext.lbx";
// Address in the executable image of the popup's layout, which readListHeader turns into the list
// header. The two addresses below are read from the same image, one as a string and one as a byte
// table.
constexpr std::uint32_t kLayout = 0x184297;
constexpr int kLayoutItems = 5;
constexpr std::uint32_t kItemPrefix = 0x17A3A0;
constexpr std::uint32_t kGroupFirstField = 0x17CF18;
constexpr int kMaxHyperLevel = 20;

// Installed as the list's print callback by techList, so the id it gets is an application number.
// A failed name lookup goes back to the caller and nothing is printed.
Result<void> printTechIndentItem(Game& g, int x, int y, int app) {
  auto name = technologyApplicationsName(g, app, g.state->PlayerNum);
  if (!name) return fail(name.error());
  return squeezePrintTyp(g, x, y, g.exe->cstring(kItemPrefix) + *name, 213, 0);
}

// The pointer refers to an entry of the list itself, so it must not be kept across getGroupList,
// which clears the entries. Null means that nothing on the current page is selected.
listEntry* firstSelected(listHeader& h) {
  for (listEntry& e : h.currentPage()) {
    if (e.selected) return &e;
  }
  return nullptr;
}

// Runs both as the redraw function and directly from the idle branch of techList. Only a positive
// scan moves the selection, so the last entry stays marked while the mouse is over no field. It
// draws to the off page and leaves the page flip to its caller.
Result<void> drawTechList(Game& g, listHeader& h) {
  engine::Engine& e = *g.e;
  auto scan = engine::ScanInput(e);
  if (!scan) return fail(scan.error());
  if (*scan > 0) h.setSelectedListEntry(*scan);
  e.V.SetPageOff();
  if (listEntry* sel = firstSelected(h)) {
    if (auto r = drawSelectedListEntry(g, h, *sel); !r) return r;
  }
  engine::CyclePaletteColor(e, techSel(g).cursorColor, 8, 32, 0, 40, 63, 8, 8);
  return {};
}

}  // namespace

// Follows the group's chain of fields from its first field, and turns each field's status into an
// entry state. Finished fields are left out, and so are fields that end up with no application to
// show.
void getGroupList(Game& g, listHeader& list, int group) {
  list.entries.clear();
  const Player& p = g.state->player(g.state->PlayerNum);
  // The clamp keeps the table offset within 0 to 255. A first field of 0 gives an empty list.
  int f = g.exe->u8(kGroupFirstField + static_cast<std::uint32_t>(std::clamp(group, 0, 255)));
  // The step count bounds the walk, so a chain that loops back on itself still ends.
  for (int steps = 0; f > 0 && f < kTechFields && steps < kTechFields;
       ++steps, f = techFieldNextOf(g, f)) {
    int c = p.FieldStatus[static_cast<std::size_t>(f)];
    // Tested before the hyper limit, so the field under research is listed as 4 even when its
    // level is past that limit.
    if (f == p.ResearchField) {
      c = 4;
    } else if (f >= kFirstHyperField &&
               p.HyperLevels[static_cast<std::size_t>(f - kFirstHyperField)] > kMaxHyperLevel) {
      // techSelectScreen raises the hyper levels by one while it is open. Under it a stored level
      // of 19 reads as 20 and stays listed, while a stored 20 reads as 21 and is dropped.
      c = 3;
    }
    if (c == 3) continue;
    std::array<int, 4> apps{};
    // The mask leaves 0 to 255, so the number fits the byte in ids and can't be a negative index.
    for (int k = 0; k < 4; ++k) apps[static_cast<std::size_t>(k)] = techFieldApp(g, f, k) & 0xFF;
    // A field of status 0 is shown, as state 1, only if at least one of its applications already
    // has status 3.
    if (c == 0) {
      const bool known = std::ranges::any_of(apps, [&](int a) {
        return a > 0 && a < kTechApps && p.AppStatus[static_cast<std::size_t>(a)] == 3;
      });
      if (!known) continue;
      c = 1;
    }
    listEntry e;
    e.id = static_cast<std::uint8_t>(f);
    auto name = technologyFieldsName(g, f);
    if (name) e.text = *name;
    e.state = static_cast<std::uint8_t>(c);
    for (int a : apps) {
      const int status = a < kTechApps ? p.AppStatus[static_cast<std::size_t>(a)] : 0;
      if (status == 0 || e.n >= 4) continue;
      // In the current field every listed application takes standing 4. In a field of state 2, an
      // application of status 1 becomes 2, but one of status 3 keeps its 3.
      const int standing = c == 4 || (c == 2 && status == 1) ? c : status;
      e.ids[e.n] = static_cast<std::uint8_t>(a);
      e.states[e.n] = static_cast<std::uint8_t>(standing);
      ++e.n;
    }
    if (e.n > 0) list.entries.push_back(std::move(e));
  }
}

// Sets up the list and its redraw function, draws the popup, then handles input until the escape
// field is hit. In the loop a positive number is a press, a negative one a right click, and zero
// an idle frame. It relies on the colours, cursor colour and origin that techSelectScreen has put
// in the shared selection state.
Result<void> techList(Game& g, techEntry& entry, bool changing) {
  engine::Engine& e = *g.e;
  techSelectState& ts = techSel(g);
  auto title = textMessage(g, kTechlistTexts, 63, 80);
  if (!title) return fail(title.error());
  auto groupName = textMessage(g, kTechlistTexts, 64 + entry.group, 20);
  if (!groupName) return fail(groupName.error());
  const engine::AutoFunction redraw = e.f.GetAutoFunction();
  const bool redrawOn = e.f.autoActive;
  const engine::FieldStats fields = engine::SaveFieldStats(e);
  // Puts the caller's redraw function and fields back on every return, errors included. The
  // function installed below holds the local list by reference, so it must not stay in place after
  // this call. The references here need the saved copies to be declared first.
  struct Close {
    Game& g;
    const engine::AutoFunction& fn;
    bool on;
    const engine::FieldStats& fields;
    ~Close() {
      engine::Engine& e = *g.e;
      techSel(g).listShowing = false;
      e.f.PutAutoFunction(fn);
      e.f.autoActive = on;
      engine::RestoreFieldStats(e, fields);
      e.f.DeactivateHelpList();
    }
  } close{g, redraw, redrawOn, fields};
  e.f.DisableCancel();

  // Four pictures in a row, 23 to 26 or 9 to 12: the popup's background, the picture drawn on
  // closing, then the up and down buttons.
  const int first = changing ? 23 : 9;
  std::array<std::shared_ptr<gfx::Picture>, 4> pics;
  for (int i = 0; i < 4; ++i) {
    auto p = picture(g, kArchive, first + i);
    if (!p) return fail(p.error());
    pics[static_cast<std::size_t>(i)] = *p;
  }
  const int a = entry.listX;
  listHeader h = readListHeader(*g.exe, kLayout, kLayoutItems, ts.colors);
  h.x = static_cast<std::int16_t>(a + 16);
  h.arrowColor = ts.cursorColor;
  h.print = [&g](int x, int y, int id) { return printTechIndentItem(g, x, y, id); };
  // Captured before the popup is first drawn, so that each redrawPopup can lay the earlier screen
  // down again.
  auto backdrop = engine::ScreenBitmapCapture(e, 84, 40, 519, 439);
  const bool left = a - ts.scrnX <= 6;
  setHelpListAt(g, left ? (changing ? 0x183790 : 0x183768) : (changing ? 0x18377C : 0x183754), 2);
  getGroupList(g, h, entry.group);
  h.initListData();
  auto up = engine::AddButtonField(e, a + 247, 77, "", pics[2].get(), "", -1);
  if (!up) return fail(up.error());
  auto down = engine::AddButtonField(e, a + 248, 398, "", pics[3].get(), "", -1);
  if (!down) return fail(down.error());
  e.f.AssignAutoFunction([&g, &h] { return drawTechList(g, h); }, 4);
  e.f.ActivateAutoFunction();

  // Until redrawPopup sets them, the range is empty and no input matches an item.
  std::int64_t firstItem = 0, lastItem = -1, escField = -1000;
  const auto redrawPopup = [&]() -> Result<void> {
    g.fullDrawScreen = false;
    e.V.SetPageOff();
    e.V.Fill(84, 40, 519, 439, 0);
    if (auto r = engine::Draw(e, 84, 40, backdrop); !r) return r;
    e.V.Fill(a, 31, a + 267, 449, 0);
    if (auto r = engine::Draw(e, a, 31, *pics[0]); !r) return r;
    e.text->P.SetStyleShadow(4, ts.colors[0], 0);
    if (auto r = e.text->PrintCentered(a + 134, 47, *groupName + *title); !r) return r;
    if (auto r = displayListPage(g, h); !r) return r;
    e.V.CopyOffToBack();
    setListUpDownFieldDrawing(g, h, *up, *down);
    if (auto r = engine::TogglePages(e); !r) return r;
    engine::MarkTime(e);
    // Drops the old page's item and full-page fields but keeps the two arrow buttons, which were
    // added earlier. The item range is then measured afresh, since a page may hold a different
    // number of items.
    engine::ClearFieldsAbove(e, *down);
    firstItem = e.f.FieldsCount();
    auto last = addFieldsToListPage(e, h);
    if (!last) return fail(last.error());
    lastItem = *last;
    auto esc = engine::AddHiddenField(e, 0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1,
                                      "\x1b", -1);
    if (!esc) return fail(esc.error());
    escField = *esc;
    if (auto f = engine::AddHiddenField(e, 0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1,
                                        "", -1);
        !f)
      return fail(f.error());
    if (auto r = engine::ReleaseTime(e, 4); !r) return r;
    techSel(g).listShowing = true;
    return {};
  };
  if (auto r = redrawPopup(); !r) return r;

  for (;;) {
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    // The redraw renumbers the fields, so the input that came with the request is dropped.
    if (g.fullDrawScreen) {
      if (auto r = redrawPopup(); !r) return r;
      continue;
    }
    const std::int64_t n = *in;
    if (n == escField) break;
    if (n > 0) {
      // Pages count from 1, so the buttons do nothing at either end.
      if (n == *down && h.cur < h.pages) {
        ++h.cur;
        h.moveToPage();
        if (auto r = redrawPopup(); !r) return r;
      } else if (n == *up && h.cur > 1) {
        --h.cur;
        h.moveToPage();
        if (auto r = redrawPopup(); !r) return r;
      }
      continue;
    }
    if (n < 0 && n != -escField) {
      const std::int64_t m = -n;
      if (m >= firstItem && m <= lastItem) {
        listEntry* sel = firstSelected(h);
        // Application number 0 has no description, so a right click on such an item is ignored.
        if (sel && sel->n > 0 &&
            sel->ids[static_cast<std::size_t>(std::clamp(sel->item, 0, 15))] != 0) {
          if (auto r = displaySelectedListText(g, h, *sel); !r) return r;
          const int app = sel->ids[static_cast<std::size_t>(std::clamp(sel->item, 0, 15))];
          if (auto r = drawApplicationDescription(g, app); !r) return r;
          if (auto r = redrawPopup(); !r) return r;
        }
      }
      continue;
    }
    engine::MarkTime(e);
    if (auto r = drawTechList(g, h); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = engine::ReleaseTime(e, 4); !r) return r;
  }
  e.V.SetPageOff();
  if (auto r = engine::Draw(e, a + 187, 434, *pics[1]); !r) return r;
  engine::MarkTime(e);
  if (auto r = engine::TogglePages(e); !r) return r;
  return engine::ReleaseTime(e, 4);
}

}  // namespace starmantle::game
