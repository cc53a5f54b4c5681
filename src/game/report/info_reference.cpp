// The information screen's page 4, the reference: the categories and the
// how-to topics of the help archive on one list, a category's topics as a
// paged list with the description of the topic under the mouse, and one
// how-to topic's text.
#include <fmt/format.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/input_scan.h"
#include "engine/text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/help_record.h"
#include "game/core/text_tables.h"
#include "game/diplomacy/services.h"
#include "game/report/info.h"
#include "game/report/news.h"
#include "game/report/turn_summary.h"
#include "gfx/picture.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace {

// The hexadecimal constants here are addresses in the program image. They are read through helpers
// such as colourSetAt, eStringAt and drawDropArea, so a changed digit still compiles but reads
// other bytes.
constexpr std::uint32_t kMainHelp = 0x1836C8;
constexpr std::uint32_t kCategoryHelp = 0x1836D2;
constexpr std::uint32_t kHowToHelp = 0x1836DC;
// Drop areas lie 17 bytes apart. The main view draws four from here, so the next begins at
// 0x183CFC + 68 = 0x183D40, the how-to pair. That pair ends at 0x183D62, the category title's
// area, and the two list areas follow at 0x183D73 and 0x183D84.
constexpr std::uint32_t kMainAreas = 0x183CFC;
constexpr std::uint32_t kHowToAreas = 0x183D40;
constexpr std::uint32_t kCategoryTitleArea = 0x183D62;
constexpr std::uint32_t kCategoryListAreas[2] = {0x183D73, 0x183D84};
constexpr std::uint32_t kLayout = 0x183EE7;
// Indexed as this address + 4 * category with categories counted from 1, so the first slot read is
// 0x192C0C.
constexpr std::uint32_t kCategoryNames = 0x192C08;
constexpr std::uint32_t kLineFormat = 0x17A2FB;  // "^ %s"
constexpr std::uint32_t kInfoReferenceNormalColours = 0x183B1E;
constexpr std::uint32_t kHighlightColours = 0x183B26;
constexpr const char* kInfoReferenceVosktext = "vosktext.lbx";
// A category's number is also the help archive entry that holds its index, which is why refIx can
// be passed straight to helpTable. The how-to topics have their index in entry 15, and the records
// both kinds of index point to are in entry 0.
constexpr int kHowToIndex = 15;
constexpr int kCategories = 16;
constexpr int kLayoutItems = 2;
// An index record is an 80-byte title followed by a 4-byte record number, 84 bytes together.
constexpr std::size_t kIndexRecordSize = 84, kTitleSize = 80;
// Rows are numbered 0 to 254 in the list entries' one-byte ids, so a higher limit would make those
// ids wrap.
constexpr std::size_t kMaxTopics = 255;
// Positions in infoState's pics. 12 to 15 are the same arrow pictures that techReviewSubscreen
// hands on as its pics[0] to pics[3].
constexpr int kBack = 21, kUp = 14, kDown = 15, kUnderUp = 12, kUnderDown = 13;
constexpr int kDescriptionX = 422, kDescriptionY = 96;

font::Target infoReferenceTargetOf(gfx::Picture& bitmap) {
  return font::Target{bitmap.MutablePixels(), bitmap.Width, bitmap.Height};
}

std::string infoReferenceZeroEnded(ByteSpan b) {
  const auto end = std::find(b.begin(), b.end(), std::uint8_t{0});
  return std::string(b.begin(), end);
}

// The result is used as a font style and is also compared with 3 in referenceHowToSubscreen, so a
// new value here has to be considered there too.
int listStyle(Game& g) {
  const int language = g.settings.Language();
  return language == 1 || language == 2 ? 3 : 4;
}

// The lines of the main list: a field per line and what it chooses.
struct mainLine {
  std::int64_t field = 0;
  int x = 0, y = 0;
  std::string text;
  // Zero marks a how-to line, as categories count from 1. A click is sorted into category or
  // how-to by this field alone.
  int category = 0;          // left column
  std::int32_t record = -1;  // right column
};

// The description beside a category's list, shared with its auto function.
struct categoryView {
  // Repainted by the category loop when the selection needs it and copied to the screen by the
  // draw function. Texts are set 186 wide, which leaves 4 of the 190 columns free.
  gfx::Picture description = gfx::NewBlankBitmap(190, 314);
};

// Runs both as the auto function and from the idle branch of the main list's loop. It prints the
// line under the mouse again at its own position in the highlight colours, so text and coordinates
// must be exactly those first printed.
Result<void> highlightMainLine(Game& g, const std::vector<mainLine>& lines) {
  engine::Engine& e = *g.e;
  auto under = engine::ScanInput(e);
  if (!under) return fail(under.error());
  e.V.SetPageOff();
  e.text->P.SetStyleShadow(listStyle(g), colourSetAt(g, kHighlightColours), 0);
  for (const mainLine& l : lines) {
    if (l.field != *under) continue;
    if (auto r = e.text->Print(l.x, l.y, l.text); !r) return r;
  }
  engine::CyclePaletteColor(e, 191, 8, 32, 0, 40, 63, 8, 8);
  return {};
}

// Draws one frame of the category view, as auto function and from the idle branch. The description
// is drawn only when followListMouse yields true, while the selected row's text is drawn whenever
// there is a selection.
Result<void> drawReferenceCategorySubscreen(Game& g, categoryView& view) {
  engine::Engine& e = *g.e;
  infoListState& l = infoRec(g).list;
  if (l.header == nullptr) return {};
  listHeader& h = *l.header;
  auto still = followListMouse(g, h);
  if (!still) return fail(still.error());
  if (*still) {
    if (auto r = engine::Draw(e, kDescriptionX, kDescriptionY, view.description); !r) return r;
  }
  if (l.sel)
    if (auto r = displaySelectedListText(g, h, *l.sel); !r) return r;
  engine::CyclePaletteColor(e, 191, 8, 32, 0, 40, 63, 8, 8);
  return {};
}

// A number outside entry 0 is no error: record() logs it and returns zeroes, which are parsed like
// any other record. The how-to view therefore still opens for record 9999 and its back button
// works.
Result<helpRecord> helpRecordOf(Game& g, int n) {
  auto help = helpTable(g, 0);
  if (!help) return fail(help.error());
  Bytes rec = help->record(g, n);
  return parseHelpRecord(rec);
}

// Polls until there is something to report, at a pace set by the MarkTime and ReleaseTime pair
// around each pass. A pending full redraw wins over input that arrived in the same pass and gives
// 0.
Result<std::int64_t> waitForChoice(Game& g) {
  engine::Engine& e = *g.e;
  for (;;) {
    engine::MarkTime(e);
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    if (g.fullDrawScreen) return 0;
    if (*in != 0) return *in;
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    if (auto r = engine::ReleaseTime(e, 2); !r) return fail(r.error());
  }
}

}  // namespace

// Returns a copy of record i, or zeroes of the table's record size when i is out of range, so
// callers can parse the result without a check. With 84-byte records, record 2 is bytes 168 to
// 251. It relies on data holding count * size bytes.
Bytes helpTableReader::record(Game& g, int i) const {
  if (i < 0 || i >= count || size <= 0) {
    logOnce(g, fmt::format("help entry {} record {} out of range", entry, i));
    // A negative size would turn into a huge length when cast, hence the floor at 0.
    return Bytes(static_cast<std::size_t>(std::max(size, 0)), 0);
  }
  const auto n = static_cast<std::size_t>(size);
  return Bytes(data.begin() + static_cast<std::ptrdiff_t>(n * static_cast<std::size_t>(i)),
               data.begin() + static_cast<std::ptrdiff_t>(n * (static_cast<std::size_t>(i) + 1)));
}

Result<helpTableReader> helpTable(Game& g, int entry) {
  const std::string name = helpLBXName(g.settings.Language());
  auto a = archive(g, name);
  if (!a) return fail(a.error());
  auto t = (*a)->Table(entry);
  if (!t) return fail(wrap(fmt::format("{} entry {}", name, entry), t.error()));
  return helpTableReader{entry, t->Count, t->Size, t->Data};
}

// Works on its own copy, because a short record has to be lengthened with zeroes before the fixed
// offsets below can be read.
referenceTopic referenceIndexRecord(ByteSpan record) {
  Bytes r(record.begin(), record.end());
  if (r.size() < kIndexRecordSize) r.resize(kIndexRecordSize, 0);
  referenceTopic t;
  t.title = infoReferenceZeroEnded(ByteSpan(r).first(kTitleSize));
  // The number is stored low byte first and is signed: FE FF FF FF gives -2. The top byte is
  // widened to unsigned before the shift because a value of 128 or more would not fit an int when
  // moved up 24 bits.
  t.record = static_cast<std::int32_t>(static_cast<std::uint32_t>(r[80]) | (r[81] << 8) |
                                       (r[82] << 16) | (static_cast<std::uint32_t>(r[83]) << 24));
  return t;
}

std::vector<referenceTopic> referenceTopics(Game& g, const helpTableReader& index) {
  std::vector<referenceTopic> topics;
  if (index.count <= 0) {
    // The classic list reads its first record before it counts them.
    (void)index.record(g, 0);
    return topics;
  }
  const std::size_t n = static_cast<std::size_t>(index.count);
  // The cut is made in the index's own order, before any sorting. Of 300 topics, records 0 to 254
  // stay, whatever their titles.
  if (n > kMaxTopics) {
    logOnce(g, fmt::format("help entry {} lists {} topics; the first {} are shown", index.entry, n,
                           kMaxTopics));
  }
  for (std::size_t i = 0; i < std::min(n, kMaxTopics); ++i)
    topics.push_back(referenceIndexRecord(index.record(g, static_cast<int>(i))));
  return topics;
}

// A bubble sort that makes n full passes. It swaps only on strictly greater, so equal titles keep
// their index order. The comparison is by unsigned byte: "Ab" comes before "ab", and a title
// starting with byte E9 comes after all plain letters.
void sortReferenceTopics(std::vector<referenceTopic>& topics) {
  const std::size_t n = topics.size();
  for (std::size_t pass = 0; pass < n; ++pass) {
    // Written as l + 1 < n because n - 1 would wrap around for an empty list.
    for (std::size_t l = 0; l + 1 < n; ++l) {
      if (topics[l].title.compare(topics[l + 1].title) > 0) std::swap(topics[l], topics[l + 1]);
    }
  }
}

// Hides empty names and those whose first byte is a digit or lower, a space included. The cast
// matters where char is signed: C4 must count as 196, above '9' at 57, or names starting with an
// accented letter would vanish.
bool referenceCategoryOffered(std::string_view name) {
  return !name.empty() && static_cast<std::uint8_t>(name[0]) > '9';
}

Result<void> print1OrMoreLinesCenteredToBitmap(Game& g, int x, int y, int width,
                                               std::string_view text, gfx::Picture& bitmap) {
  engine::Text& t = *g.e->text;
  const int line = t.P.Height();
  auto height = t.ParagraphMaxHeight(width, text);
  if (!height) return fail(height.error());
  // A single line starts at y, and a taller text moves up by half of its extra height. With y 24,
  // a line height of 10 and a text 30 high, the top is 24 - 10 = 14. The floor at 0 keeps long
  // titles inside the bitmap.
  const int top = std::max(0, y - (*height - line) / 2);
  return t.PrintParagraphToBitmap(x, top, width, text, engine::JustifyCentre,
                                  infoReferenceTargetOf(bitmap));
}

// The views change over through state: one stores refType and refIx and returns 0, and the next
// call here opens what they name. A nonzero result is the input the view ended on.
Result<std::int64_t> referenceSubscreen(Game& g, std::int64_t base) {
  engine::Engine& e = *g.e;
  infoState& in = infoRec(g);
  auto title = textMessage(g, kInfoReferenceVosktext, 9, 40);
  if (!title) return fail(title.error());
  if (auto r = e.text->PrintCentered(416, 31, *title); !r) return fail(r.error());
  // The views start in this style. The main view prints its column headings in it, and the how-to
  // text keeps it unless listStyle gives 3.
  e.text->P.SetStyleShadow(4, colourSetAt(g, kInfoReferenceNormalColours), 0);
  switch (in.refType) {
    case 0:
      infoHelp(g, kMainHelp);
      return referenceMainSubscreen(g, base);
    case 1:
      infoHelp(g, kCategoryHelp);
      return referenceCategorySubscreen(g, base);
    case 2:
      infoHelp(g, kHowToHelp);
      return referenceHowToSubscreen(g, base);
    default:
      return 0;
  }
}

Result<std::int64_t> referenceMainSubscreen(Game& g, std::int64_t base) {
  engine::Engine& e = *g.e;
  engine::Text& text = *e.text;
  infoState& in = infoRec(g);
  for (std::uint32_t k = 0; k < 4; ++k) {
    if (auto r = drawDropArea(g, kMainAreas + 17 * k); !r) return fail(r.error());
  }
  for (const auto& [m, x] : {std::pair{10, 224}, std::pair{11, 424}}) {
    auto t = textMessage(g, kInfoReferenceVosktext, m, 40);
    if (!t) return fail(t.error());
    if (auto r = text.Print(x, 67, *t); !r) return fail(r.error());
  }
  text.P.SetStyleShadow(listStyle(g), colourSetAt(g, kInfoReferenceNormalColours), 0);
  const std::string format = cFormat(g.exe->cstring(kLineFormat));
  std::vector<mainLine> lines;
  const auto add = [&](int x, int y, const std::string& name) -> Result<mainLine> {
    mainLine l{0, x, y, cSprintf(format, {name})};
    if (auto r = text.Print(x, y, l.text); !r) return fail(r.error());
    // The field reaches from y - 2 to y + 18, 20 high like the step between rows, so no gap is
    // left between two lines: the row at 100 covers 98 to 118 and the next starts at 118.
    auto f = engine::AddHiddenField(e, x, y - 2, x + 190, y + 18, "", -1);
    if (!f) return fail(f.error());
    l.field = *f;
    return l;
  };
  int y = 100;
  for (int j = 1; j <= kCategories; ++j) {
    auto name = eStringAt(g, kCategoryNames + 4 * static_cast<std::uint32_t>(j));
    if (!name) return fail(name.error());
    // A hidden category takes no row, yet j goes on counting. The line keeps its true category
    // number even though the rows close up.
    if (!referenceCategoryOffered(*name)) continue;
    auto l = add(221, y, *name);
    if (!l) return fail(l.error());
    l->category = j;
    lines.push_back(*l);
    y += 20;
  }
  auto howTo = helpTable(g, kHowToIndex);
  if (!howTo) return fail(howTo.error());
  y = 100;
  for (int i = 0; i < std::min<int>(howTo->count, kMaxTopics); ++i) {
    const referenceTopic t = referenceIndexRecord(howTo->record(g, i));
    auto l = add(421, y, t.title);
    if (!l) return fail(l.error());
    l->record = t.record;
    lines.push_back(*l);
    y += 20;
  }
  e.V.CopyOffToBack();
  // The lines are captured by value, since the auto function stays assigned after this call has
  // returned and its local vector is gone.
  e.f.AssignAutoFunction([&g, lines] { return highlightMainLine(g, lines); }, 2);
  if (auto r = introduceSubscreen(g); !r) return fail(r.error());
  for (;;) {
    auto in2 = engine::getInput(e);
    if (!in2) return fail(in2.error());
    const std::int64_t f = *in2;
    if (g.fullDrawScreen) return 0;
    // Fields numbered below base existed before this view added its own, so they are handed back
    // for the caller to act on.
    if (f != 0 && f < base) return f;
    if (f == 0) {
      engine::MarkTime(e);
      if (auto r = highlightMainLine(g, lines); !r) return fail(r.error());
      if (auto r = engine::TogglePages(e); !r) return fail(r.error());
      if (auto r = engine::ReleaseTime(e, 2); !r) return fail(r.error());
      continue;
    }
    for (const mainLine& l : lines) {
      if (l.field != f) continue;
      if (l.category != 0) {
        in.refIx = static_cast<std::int16_t>(l.category);
        in.refType = 1;
      } else {
        in.refIx = static_cast<std::int16_t>(l.record);
        in.refType = 2;
      }
      return 0;
    }
  }
}

Result<std::int64_t> referenceHowToSubscreen(Game& g, std::int64_t base) {
  (void)base;
  engine::Engine& e = *g.e;
  engine::Text& text = *e.text;
  infoState& in = infoRec(g);
  for (std::uint32_t k = 0; k < 2; ++k) {
    if (auto r = drawDropArea(g, kHowToAreas + 17 * k); !r) return fail(r.error());
  }
  // In this view refIx is a help record number, whereas in the category view it is an archive
  // entry.
  auto rec = helpRecordOf(g, in.refIx);
  if (!rec) return fail(rec.error());
  auto label = textMessage(g, kInfoReferenceVosktext, 13, 80);
  if (!label) return fail(label.error());
  if (auto r = text.PrintCentered(414, 67, *label + rec->title); !r) return fail(r.error());
  if (listStyle(g) == 3) text.P.SetStyleShadow(3, colourSetAt(g, kInfoReferenceNormalColours), 0);
  if (auto r = text.PrintFormatted(224, 99, 381, rec->text, engine::JustifyFull); !r)
    return fail(r.error());
  e.V.CopyOffToBack();
  auto back = engine::AddButtonField(e, 386, 427, "", in.pics[kBack].get(), "", 40);
  if (!back) return fail(back.error());
  e.f.AssignAutoFunction([] { return Result<void>{}; }, 2);
  // Reset before the wait, so every way out of it leaves the main list as the next view.
  in.refType = 0;
  if (auto r = introduceSubscreen(g); !r) return fail(r.error());
  return waitForChoice(g);
}

Result<std::int64_t> referenceCategorySubscreen(Game& g, std::int64_t base) {
  (void)base;
  engine::Engine& e = *g.e;
  engine::Text& text = *e.text;
  infoState& in = infoRec(g);
  infoListState& l = in.list;
  const engine::ColorSet normal = colourSetAt(g, kInfoReferenceNormalColours);
  if (auto r = drawDropArea(g, kCategoryTitleArea); !r) return fail(r.error());
  auto name = eStringAt(g, kCategoryNames + 4 * static_cast<std::uint32_t>(in.refIx));
  if (!name) return fail(name.error());
  auto label = textMessage(g, kInfoReferenceVosktext, 12, 80);
  if (!label) return fail(label.error());
  if (auto r = text.PrintCentered(416, 67, *label + *name); !r) return fail(r.error());
  auto view = std::make_shared<categoryView>();

  auto index = helpTable(g, in.refIx);
  if (!index) return fail(index.error());
  std::vector<referenceTopic> topics = referenceTopics(g, *index);
  sortReferenceTopics(topics);
  static const std::array<engine::ColorSet, 5> kNoResearchColours{};
  listHeader& h = in.catHead;
  h = readListHeader(*g.exe, kLayout, kLayoutItems, kNoResearchColours);
  // The header and the record numbers live in infoState and still hold the previously opened
  // category, so both are emptied before filling.
  h.entries.clear();
  in.catRecords.clear();
  for (std::size_t i = 0; i < topics.size(); ++i) {
    listEntry entry;
    entry.text = topics[i].title;
    // Each topic is a heading with a single item. Its id is the row number after sorting, and
    // catRecords is filled in step so that the same row finds the help record.
    entry.n = 1;
    entry.id = static_cast<std::uint8_t>(i);
    entry.ids[0] = static_cast<std::uint8_t>(i);
    h.entries.push_back(std::move(entry));
    in.catRecords.push_back(topics[i].record);
  }
  // Comes after the last entry is added. From here on the entries must not be added to or moved,
  // because l.sel points into this vector.
  h.initListData();
  l.header = &h;

  // The order of creation matters. The loop takes numbers up to the back button's as a way out, so
  // it must precede the arrows, and the down arrow must be last of the three because each new page
  // clears the fields above it.
  auto back = engine::AddButtonField(e, 386, 427, "", in.pics[kBack].get(), "", 40);
  if (!back) return fail(back.error());
  auto up = engine::AddButtonField(e, 398, 96, "", in.pics[kUp].get(), "\x1b", 40);
  if (!up) return fail(up.error());
  auto down = engine::AddButtonField(e, 398, 396, "", in.pics[kDown].get(), "\x1b", 40);
  if (!down) return fail(down.error());
  e.f.AssignAutoFunction([&g, view] { return drawReferenceCategorySubscreen(g, *view); }, 2);
  in.refType = 0;

  for (;;) {
    // The list page.
    for (std::uint32_t a : kCategoryListAreas) {
      if (auto r = drawDropArea(g, a); !r) return fail(r.error());
    }
    if (auto r = engine::Draw(e, 398, 96, *in.pics[kUnderUp]); !r) return fail(r.error());
    if (auto r = engine::Draw(e, 398, 396, *in.pics[kUnderDown]); !r) return fail(r.error());
    if (auto r = displayListPage(g, h); !r) return fail(r.error());
    e.V.CopyOffToBack();
    engine::ClearFieldsAbove(e, *down);
    // Read before the page's rows are added, so that firstField to lastField spans just those
    // rows.
    l.firstField = e.f.FieldsCount();
    auto last = addFieldsToListPage(e, h);
    if (!last) return fail(last.error());
    l.lastField = *last;
    setListUpDownFieldDrawing(g, h, *up, *down);
    auto under = engine::ScanInput(e);
    if (!under) return fail(under.error());
    // The row under the mouse stays selected if it belongs to this page. Otherwise, as when the
    // mouse rests on the arrow just clicked, the page's first row is taken.
    l.prior = *under > 0 && *under >= l.firstField && *under <= l.lastField ? *under : l.firstField;
    h.setSelectedListEntry(l.prior);
    l.sel = selectedOnPage(h);
    l.updateNeeded = true;
    if (auto r = introduceSubscreen(g); !r) return fail(r.error());
    bool turned = false;
    while (!turned) {
      engine::MarkTime(e);
      if (l.updateNeeded && l.sel != nullptr) {
        std::ranges::fill(view->description.MutablePixels(), std::uint8_t{0});
        // The selection's offset in the entries is its row, and the same row of catRecords holds
        // the help record to show.
        const auto at = static_cast<std::size_t>(l.sel - h.entries.data());
        const auto record =
            static_cast<std::int16_t>(at < in.catRecords.size() ? in.catRecords[at] : 0);
        auto rec = helpRecordOf(g, record);
        if (!rec) return fail(rec.error());
        text.P.SetStyleShadow(4, normal, 0);
        if (auto r =
                print1OrMoreLinesCenteredToBitmap(g, 0, 24, 186, rec->title, view->description);
            !r)
          return fail(r.error());
        text.P.SetStyleShadow(3, normal, 0);
        if (auto r = text.PrintFormattedToBitmap(0, 64, 186, rec->text, engine::JustifyFull,
                                                 infoReferenceTargetOf(view->description));
            !r)
          return fail(r.error());
      }
      auto polled = engine::getInput(e);
      if (!polled) return fail(polled.error());
      const std::int64_t f = *polled;
      if (g.fullDrawScreen) return 0;
      // Pages count from 1. An arrow at either end matches no branch below, so the click is
      // dropped and polling goes on.
      if (f == *down && h.cur < h.pages) {
        ++h.cur;
        h.moveToPage();
        turned = true;
      } else if (f == *up && h.cur > 1) {
        --h.cur;
        h.moveToPage();
        turned = true;
      } else if (f != 0 && f <= *back) {
        return f;
      } else if (f == 0) {
        if (auto r = drawReferenceCategorySubscreen(g, *view); !r) return fail(r.error());
        if (auto r = engine::TogglePages(e); !r) return fail(r.error());
        if (auto r = engine::ReleaseTime(e, 2); !r) return fail(r.error());
      }
    }
  }
}

}  // namespace starmantle::game
