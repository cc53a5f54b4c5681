// The technology review: the applications one player knows in four
// category tabs, each a paged list of headings with the known applications
// under them; the application under the mouse is shown with its picture,
// name and description. The information screen's page 1 and the technology
// part of the race report.
#include <fmt/format.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/help_box.h"
#include "game/core/state.h"
#include "game/diplomacy/services.h"
#include "game/report/info.h"
#include "game/report/news.h"
#include "game/report/services.h"
#include "game/report/turn_summary.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// Four 4-byte addresses, one list per tab, which end at 0x183B0E + 16 = 0x183B1E, where the colour
// set begins.
constexpr std::uint32_t kTabLists = 0x183B0E;
constexpr std::uint32_t kInfoTechLayout = 0x183E15;
// Each tab has four bytes here: a 16-bit x, then a 16-bit y.
constexpr std::uint32_t kTabPlaces = 0x183C31;
constexpr std::uint32_t kInfoTechAreas = 0x183C63;
constexpr std::uint32_t kInfoTechNormalColours = 0x183B1E;
constexpr const char* kInfoTechVosktext = "vosktext.lbx";
constexpr const char* kVosktex2 = "vosktex2.lbx";
constexpr const char* kAppPictures = "APP_PICS.LBX";
constexpr int kTabs = 4;
constexpr int kInfoTechLayoutItems = 17;
// Limits the items under one heading, and with it the index into an entry's ids and states.
constexpr int kItemsMax = 16;
constexpr int kApplications = 212;
// Separate bits of a pair's second byte. The end bit is tested first, so a pair with both set ends
// the list.
constexpr std::uint8_t kHeading = 4, kEnd = 8;

font::Target infoTechTargetOf(gfx::Picture& bitmap) {
  return font::Target{bitmap.MutablePixels(), bitmap.Width, bitmap.Height};
}

// The bytes of a category list: up to its data's end in whichever source
// holds it (empty when neither does).
std::span<const std::uint8_t> listData(exeImage& x, std::uint32_t a) {
  // The first source wins whenever it has any bytes; only a read served by the second one is
  // recorded through miss.
  if (auto s = x.at(a); !s.empty()) return s;
  if (x.orig) {
    if (auto s = x.orig->At(a)) {
      x.miss(a, 2);
      return *s;
    }
  }
  return {};
}

// The review's working values for one call of the page.
struct techReview {
  // h points into this array of the same object, so a copied techReview would still refer to the
  // old one's lists. It is created once behind a shared_ptr and stays there.
  std::array<listHeader, kTabs> lists;
  gfx::Picture description = gfx::NewBlankBitmap(180, 150);
  gfx::Picture name = gfx::NewBlankBitmap(180, 48);
  std::shared_ptr<gfx::Picture> shown;  // the application's picture, none at first
  listHeader* h = nullptr;
};

Result<void> drawTechReviewSubscreen(Game& g, techReview& tr) {
  engine::Engine& e = *g.e;
  infoListState& l = infoRec(g).list;
  // The auto function is assigned before the page has picked a tab, so it can run while h is still
  // null.
  if (tr.h == nullptr) return {};
  listHeader& h = *tr.h;
  auto still = followListMouse(g, h);
  if (!still) return fail(still.error());
  // With an empty tab the pictures are held back, as they would still show an application from
  // another tab.
  if (*still && !h.entries.empty()) {
    if (tr.shown) {
      if (auto r = engine::Draw(e, 433, 115, *tr.shown); !r) return r;
    }
    if (auto r = engine::Draw(e, 434, 264, tr.description); !r) return r;
    if (auto r = engine::Draw(e, 434, 60, tr.name); !r) return r;
  }
  if (l.sel)
    if (auto r = displaySelectedListText(g, h, *l.sel); !r) return r;
  engine::CyclePaletteColor(e, 191, 8, 32, 0, 40, 63, 8, 8);
  return {};
}

}  // namespace

// Turns a tab's byte pairs of value and flags into list entries. A heading pair opens an entry,
// and a plain pair adds an application to the latest one if the player knows it. Headings without
// a known application are dropped, so the result may be empty, and callers have to test for that.
Result<void> initTechReviewList(Game& g, listHeader& h, int tab, int player) {
  exeImage& x = *g.exe;
  const Player& p = g.state->player(player);
  // Starting with one blank entry means back() is valid for the whole loop, even if the data does
  // not begin with a heading.
  h.entries.assign(1, listEntry{});
  const auto data = listData(x, x.u32(kTabLists + 4 * static_cast<std::uint32_t>(tab)));
  bool ended = false;
  // Needs two bytes per step, so an odd byte at the end is ignored.
  for (std::size_t at = 0; at + 1 < data.size(); at += 2) {
    const std::uint8_t value = data[at], flags = data[at + 1];
    listEntry& cur = h.entries.back();
    if ((flags & kEnd) != 0) {
      ended = true;
      break;
    }
    if ((flags & kHeading) != 0) {
      // A heading that gathered nothing is overwritten by the next one. If heading 7 has no known
      // application and heading 9 follows, 9 takes over 7's entry.
      if (cur.n != 0) h.entries.emplace_back();
      // Fetched again, because emplace_back may move the entries and leave cur dangling.
      listEntry& e = h.entries.back();
      auto t = textMessage(g, kVosktex2, value, 64);
      if (!t) return fail(t.error());
      e = listEntry{};
      e.text = *t;
      e.id = value;
      continue;
    }
    // The value is one byte and can reach 255, while applications end at 211. The range test must
    // come first, as it guards the AppStatus lookup.
    if (value >= kApplications || p.AppStatus[value] != 3) continue;
    if (cur.n >= kItemsMax) {
      logOnce(g, fmt::format("technology review: tab {} heading {} lists more than {} known "
                             "applications; the rest are left out",
                             tab, cur.id, kItemsMax));
      // Only the surplus item is skipped; the headings after it are still read.
      continue;
    }
    cur.ids[cur.n] = value;
    cur.states[cur.n] = 3;
    ++cur.n;
  }
  if (!ended) logOnce(g, fmt::format("technology review: the list of tab {} has no end mark", tab));
  // The last heading has no successor to overwrite it, so it is removed here if it stayed empty.
  // When the player knows nothing in this tab, that removes the sole entry.
  if (h.entries.back().n == 0) h.entries.pop_back();
  h.initListData();
  return {};
}

Result<void> printTechReviewItem(Game& g, int x, int y, int app) {
  auto name = technologyApplicationsName(g, app, g.state->PlayerNum);
  if (!name) return fail(name.error());
  return g.e->text->PrintFormatted(x, y, 197, *name, engine::JustifyLeft);
}

// Repaints the two bitmaps in place for one application and returns its picture, so the caller has
// to store the result for the draw function. It may also change the palette on the way.
Result<std::shared_ptr<gfx::Picture>> techReviewText(Game& g, int app, int player,
                                                     gfx::Picture& description,
                                                     gfx::Picture& name) {
  engine::Engine& e = *g.e;
  engine::Text& text = *e.text;
  // The bitmaps are reused for each application; without wiping them, the new text would be drawn
  // over the old.
  std::ranges::fill(description.MutablePixels(), std::uint8_t{0});
  std::ranges::fill(name.MutablePixels(), std::uint8_t{0});
  auto rec = helpRecordAt(g, app);
  if (!rec) return fail(rec.error());
  const engine::ColorSet normal = colourSetAt(g, kInfoTechNormalColours);
  text.P.SetStyleShadow(2, normal, 0);
  if (auto r = text.PrintFormattedToBitmap(2, 4, 173, rec->text, engine::JustifyLeft,
                                           infoTechTargetOf(description));
      !r)
    return fail(r.error());
  auto appName = technologyApplicationsName(g, app, player);
  if (!appName) return fail(appName.error());
  text.P.SetStyleShadow(4, normal, 0);
  if (auto r = text.PrintFormattedToBitmap(0, 12, 176, *appName, engine::JustifyCentre,
                                           infoTechTargetOf(name));
      !r)
    return fail(r.error());
  auto pic = picture(g, kAppPictures, app);
  if (!pic) return fail(pic.error());
  if ((*pic)->Palette) {
    engine::setAnimationPalette(e, **pic);
    engine::RefreshPalette(e);
  }
  engine::ClearPaletteChanges(e, 0, 255);
  return *pic;
}

// Expects pics in a fixed order: 0 and 1 are drawn beneath the up and down arrows, 2 and 3 are the
// arrows, 4 to 7 the tabs. The outer loop runs once per tab, the middle one once per page and the
// inner one polls. The result is a field below base, or whatever was polled when a full redraw is
// pending.
Result<std::int64_t> techReviewPage(Game& g, std::span<const std::shared_ptr<gfx::Picture>, 8> pics,
                                    std::int64_t base, int player) {
  engine::Engine& e = *g.e;
  engine::Text& text = *e.text;
  infoListState& l = infoRec(g).list;
  // Shared with the auto function, which may outlive this call.
  auto review = std::make_shared<techReview>();
  techReview& tr = *review;
  static const std::array<engine::ColorSet, 5> kNoResearchColours{};
  // All four lists are built before the first is shown and kept for the whole call, so a tab
  // returns with the page and selection it was left with.
  for (int j = 0; j < kTabs; ++j) {
    listHeader& h = tr.lists[static_cast<std::size_t>(j)];
    h = readListHeader(*g.exe, kInfoTechLayout, kInfoTechLayoutItems, kNoResearchColours);
    // Set after readListHeader, whose result replaces the whole header and would wipe it.
    h.print = [&g](int x, int y, int id) { return printTechReviewItem(g, x, y, id); };
    if (auto r = initTechReviewList(g, h, j, player); !r) return fail(r.error());
    if (!h.entries.empty()) {
      h.entries[0].selected = true;
      h.entries[0].item = 0;
    }
  }
  auto placeholder = picture(g, kAppPictures, 0);
  if (!placeholder) return fail(placeholder.error());
  e.f.AssignAutoFunction([&g, review] { return drawTechReviewSubscreen(g, *review); }, 2);

  std::int64_t lastTab = 0;
  for (std::uint32_t j = 0; j < kTabs; ++j) {
    // The four tabs share g.infoTechList, each with its own j as value. The loop below reads the
    // chosen tab from there and not from the field number.
    auto f = engine::AddMultiButtonField(e, g.exe->i16(kTabPlaces + 4 * j),
                                         g.exe->i16(kTabPlaces + 4 * j + 2), "", pics[4 + j].get(),
                                         &g.infoTechList, static_cast<std::int16_t>(j), 40, "");
    if (!f) return fail(f.error());
    lastTab = *f;
  }
  auto up = engine::AddButtonField(e, 410, 65, "", pics[2].get(), "\x1b", 40);
  if (!up) return fail(up.error());
  auto down = engine::AddButtonField(e, 410, 395, "", pics[3].get(), "\x1b", 40);
  if (!down) return fail(down.error());

  auto title = textMessage(g, kInfoTechVosktext, 6, 40);
  if (!title) return fail(title.error());
  if (auto r = text.PrintCentered(416, 31, *title); !r) return fail(r.error());
  for (std::uint32_t k = 0; k < 4; ++k) {
    if (auto r = drawDropArea(g, kInfoTechAreas + 17 * k); !r) return fail(r.error());
  }
  e.V.Fill(433, 115, 612, 253, 0);
  if (auto r = engine::Draw(e, 433, 115, **placeholder); !r) return fail(r.error());

  for (;;) {
    // The tab number is kept in Game between calls, so it is checked on each round before it
    // indexes the lists.
    if (g.infoTechList < 0 || g.infoTechList >= kTabs) {
      logOnce(g,
              fmt::format("technology review: tab {} does not exist; tab 0 shown", g.infoTechList));
      g.infoTechList = 0;
    }
    tr.h = &tr.lists[static_cast<std::size_t>(g.infoTechList)];
    listHeader& h = *tr.h;
    l.header = &h;
    bool pageChanged = false;
    std::int64_t chosen = 0;
    for (;;) {
      // The list page.
      if (auto r = drawDropArea(g, kInfoTechAreas); !r) return fail(r.error());
      if (auto r = engine::Draw(e, 410, 65, *pics[0]); !r) return fail(r.error());
      if (auto r = engine::Draw(e, 410, 395, *pics[1]); !r) return fail(r.error());
      if (auto r = displayListPage(g, h); !r) return fail(r.error());
      e.V.CopyOffToBack();
      // Removes the previous page's rows and keeps tabs and arrows, which works because the down
      // arrow is the last field made before the rows.
      engine::ClearFieldsAbove(e, *down);
      l.firstField = e.f.FieldsCount();
      auto last = addFieldsToListPage(e, h);
      if (!last) return fail(last.error());
      l.lastField = *last;
      // After a page turn the first row is selected. On a first showing or a change of tab, the
      // list's own selection stands.
      if (pageChanged) h.setSelectedListEntry(l.firstField);
      setListUpDownFieldDrawing(g, h, *up, *down);
      l.sel = selectedOnPage(h);
      l.prior = 0;
      l.updateNeeded = true;
      if (auto r = introduceSubscreen(g); !r) return fail(r.error());
      pageChanged = false;
      for (;;) {
        engine::MarkTime(e);
        if (l.updateNeeded && !h.entries.empty() && l.sel != nullptr) {
          const listEntry& s = *l.sel;
          // The clamp to 0 to 15 keeps a negative or too large item inside ids.
          const std::size_t k = static_cast<std::size_t>(std::clamp(s.item, 0, kItemsMax - 1));
          auto pic = techReviewText(g, s.ids[k], player, tr.description, tr.name);
          if (!pic) return fail(pic.error());
          tr.shown = *pic;
        }
        auto polled = engine::getInput(e);
        if (!polled) return fail(polled.error());
        const std::int64_t f = *polled;
        if (g.fullDrawScreen) return f;
        // Numbers above the last tab are arrows or rows. A click on a row changes nothing here,
        // and neither does an arrow on the first or last page; both go back to polling.
        if (f > lastTab) {
          if (f == *down && h.cur < h.pages) {
            ++h.cur;
          } else if (f == *up && h.cur > 1) {
            --h.cur;
          } else {
            continue;
          }
          h.moveToPage();
          pageChanged = true;
          break;
        }
        if (f == 0) {
          if (auto r = drawTechReviewSubscreen(g, tr); !r) return fail(r.error());
          if (auto r = engine::TogglePages(e); !r) return fail(r.error());
          if (auto r = engine::ReleaseTime(e, 2); !r) return fail(r.error());
          continue;
        }
        chosen = f;
        break;
      }
      if (!pageChanged) break;
    }
    // Of the fields that get this far, the tabs are those from base upwards. If base is 10 and the
    // tabs are 10 to 13, a 12 goes round again while a 9 ends the page.
    if (chosen >= base) continue;  // a tab: its list is shown next
    if (auto r = engine::Draw(e, 434, 264, tr.description); !r) return fail(r.error());
    if (auto r = engine::Draw(e, 434, 60, tr.name); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    return chosen;
  }
}

Result<std::int64_t> techReviewSubscreen(Game& g, std::int64_t base) {
  infoState& in = infoRec(g);
  g.raceReportZavHack = true;
  std::array<std::shared_ptr<gfx::Picture>, 8> pics;
  // Shifts infoState's pictures 12 to 19 to the order techReviewPage expects: 12 to 15 serve the
  // arrows and 16 to 19 the tabs.
  for (std::size_t k = 0; k < 8; ++k) pics[k] = in.pics[12 + k];
  return techReviewPage(g, pics, base, g.state->PlayerNum);
}

}  // namespace starmantle::game
