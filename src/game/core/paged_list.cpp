/*
 * Splits a list of entries into pages, draws one page and finds the entry that belongs to a
 * clicked field. readListHeader fills the layout but no entries; once these are in place,
 * initListData gives them positions and marks where pages start. moveToPage then turns the page
 * number cur into page, the index of the first entry shown, and drawing, fields and selection all
 * work on the run from there to the next page start. An entry handles at most 16 items, a limit
 * that the loops here share.
 */
#include "game/core/paged_list.h"

#include <algorithm>

#include "base/log.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/line.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/design/services.h"

namespace starmantle::game {
namespace {

// The layout's height of an entry with n items; the tables must be longer
// than any entry's item count, and a shorter one serves its last value.
std::int16_t heightOf(const std::vector<std::int16_t>& table, int n) {
  if (table.empty()) return 0;
  if (n >= static_cast<int>(table.size())) {
    base::logOnce(fmt::format("paged list: an entry of {} items in tables of {}", n, table.size()));
    return table.back();
  }
  // The offset where item n would stand equals the height of the n items before it: with offsets
  // 12, 24, 36 an entry of two items is 36 high.
  return table[static_cast<std::size_t>(n)];
}

// Reads n 16-bit values lying two bytes apart; a negative n gives an empty table.
std::vector<std::int16_t> readTable(exeImage& exe, std::uint32_t address, int n) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(std::max(n, 0)));
  for (std::size_t k = 0; k < out.size(); ++k) {
    out[k] = exe.i16(address + static_cast<std::uint32_t>(2 * k));
  }
  return out;
}

}  // namespace

// Must run again whenever entries or layout change, because positions and page starts are stored
// in the entries. It also clears the selection and goes back to page 1.
void listHeader::initListData() {
  pages = 1;
  cur = 1;
  page = 0;
  std::uint16_t running = static_cast<std::uint16_t>(y);
  for (listEntry& e : entries) {
    e.x = x;
    e.itemX = static_cast<std::int16_t>(x + indent);
    e.right = static_cast<std::int16_t>(x + width - indent);
    e.selected = false;
    e.y = static_cast<std::int16_t>(running);
    // Items past the sixteenth get no position and add no height.
    const int n = std::min<int>(e.n, 16);
    for (int k = 0; k < n; ++k) {
      e.itemY[static_cast<std::size_t>(k)] =
          k < static_cast<int>(itemY.size()) ? itemY[static_cast<std::size_t>(k)] : 0;
    }
    const int step = heightOf(itemY, n) + spacing;
    running = static_cast<std::uint16_t>(running + step);
    // With y = 20, maxY = 100 and steps of 40, the first two entries end at 60 and 100 and fit.
    // The third would end at 140, so it opens a new page at 20 and the next one follows at 60.
    e.pageStart = running > maxY;
    if (e.pageStart) {
      ++pages;
      e.y = y;
      running = static_cast<std::uint16_t>(y + step);
    }
  }
  if (!entries.empty()) entries.front().pageStart = true;
}

// Counts page starts from the first entry: cur = 3 walks past two further starts. A cur of 0 or
// less shows the first page.
std::span<listEntry> listHeader::moveToPage() {
  int c = cur == 0 ? 1 : cur;
  cur = 1;
  std::size_t i = 0;
  while (c > 1) {
    std::size_t j = i + 1;
    while (j < entries.size() && !entries[j].pageStart) ++j;
    if (j >= entries.size()) {
      page = 0;
      return currentPage();
    }
    i = j;
    ++cur;
    --c;
  }
  page = i;
  return currentPage();
}

// The span points into entries, so it must not be kept while entries are added or removed. It is
// empty when the list is.
std::span<listEntry> listHeader::currentPage() {
  if (page >= entries.size()) return {};
  std::size_t end = page + 1;
  while (end < entries.size() && !entries[end].pageStart) ++end;
  return std::span<listEntry>(entries).subspan(page, end - page);
}

listEntry* listHeader::setSelectedListEntry(std::int64_t f) {
  listEntry* found = nullptr;
  for (listEntry& e : currentPage()) {
    e.selected = false;
    // Goes on instead of leaving the loop, so that later entries on the page still lose their old
    // selection.
    if (found) continue;
    for (int k = 0; k < std::min<int>(e.n, 16); ++k) {
      if (e.fields[static_cast<std::size_t>(k)] == f) {
        e.selected = true;
        e.item = k;
        found = &e;
        break;
      }
    }
  }
  // Null when no item on the page owns the field; then the page has no selection left.
  return found;
}

engine::ColorSet listColors(exeImage& exe, std::uint32_t address,
                            std::span<const engine::ColorSet, 5> researchColors) {
  // Addresses in this 40-byte range stand for the five sets passed in, 8 bytes each: 16 bytes past
  // the start gives set 2. Other addresses are read from the image.
  if (address >= kResearchColorsAddress && address < kResearchColorsAddress + 40) {
    return researchColors[(address - kResearchColorsAddress) / 8];
  }
  engine::ColorSet c{};
  const auto b = exe.bytes(address, c.size());
  std::copy(b.begin(), b.end(), c.begin());
  return c;
}

// n is how many values each table gets, and it must be greater than the largest item count, since
// an entry with n items looks up the value at index n. The tables and colour sets are reached
// through addresses stored in the header.
listHeader readListHeader(exeImage& exe, std::uint32_t a, int n,
                          std::span<const engine::ColorSet, 5> researchColors) {
  listHeader h;
  h.x = exe.i16(a);
  h.y = exe.i16(a + 2);
  h.width = exe.i16(a + 4);
  h.maxY = exe.u16(a + 6);
  h.itemY = readTable(exe, exe.u32(a + 8), n);
  h.fieldY1 = readTable(exe, exe.u32(a + 12), n);
  h.fieldY2 = readTable(exe, exe.u32(a + 16), n);
  h.spacing = exe.u8(a + 20);
  h.style = exe.u8(a + 32);
  h.itemStyle = exe.u8(a + 33);
  h.indent = exe.u8(a + 38);
  h.arrowColor = exe.u8(a + 39);
  h.selColors = listColors(exe, exe.u32(a + 40), researchColors);
  for (std::uint32_t k = 0; k < 5; ++k) {
    h.colors[k] = listColors(exe, exe.u32(a + 44 + 4 * k), researchColors);
  }
  return h;
}

// Sets the current page through moveToPage, so it has to run before fields are added or a click is
// looked up. The first failing draw ends the page.
Result<void> displayListPage(listHeader& h, const std::function<Result<void>(listEntry&)>& draw) {
  for (listEntry& e : h.moveToPage()) {
    if (auto r = draw(e); !r) return r;
  }
  return {};
}

// Adds one hidden field per item and keeps its number in the entry, where setSelectedListEntry
// finds it. The result is the number of fields less one, taken after adding.
Result<std::int64_t> addFieldsToListPage(engine::Engine& e, listHeader& h) {
  for (listEntry& entry : h.currentPage()) {
    for (int k = 0; k < std::min<int>(entry.n, 16); ++k) {
      // A table shorter than the item count serves 0 for the missing values.
      const auto at = [&](const std::vector<std::int16_t>& t) {
        return k < static_cast<int>(t.size()) ? t[static_cast<std::size_t>(k)] : std::int16_t{0};
      };
      auto f = engine::AddHiddenField(e, entry.x, entry.y + at(h.fieldY1), entry.right,
                                      entry.y + at(h.fieldY2), "", 0);
      if (!f) return fail(f.error());
      entry.fields[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(*f);
    }
  }
  return e.f.FieldsCount() - 1;
}

// The title takes the colours of the entry's state and each item those of its own. A null entry or
// a missing text engine draws nothing and is no error.
Result<void> displayListText(Game& g, listHeader& h, listEntry* entry) {
  if (!entry || !g.e->text) return {};
  auto colors = [&h](int state) {
    // States outside 0 to 4 use the nearest of the five colour sets.
    return h.colors[static_cast<std::size_t>(std::clamp(state, 0, 4))];
  };
  engine::Text& text = *g.e->text;
  text.P.SetStyleShadow(h.style, colors(entry->state), 0);
  text.P.Normal = colors(entry->state);
  if (auto r = squeezePrintTyp(g, entry->x, entry->y, entry->text, h.width, engine::JustifyLeft);
      !r)
    return r;
  if (!h.print) return {};
  const State& s = *g.state;
  const Player& viewer = s.player(s.PlayerNum);
  for (int i = 0; i < std::min<int>(entry->n, 16); ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    int state = entry->states[k];
    // With this flag set, an item whose status for the viewing player is not 3 gets colour set 4,
    // whatever its own state. The size test comes first, so an id past the table is never used as
    // an index.
    if (g.raceReportZavHack &&
        (entry->ids[k] >= viewer.AppStatus.size() || viewer.AppStatus[entry->ids[k]] != 3)) {
      state = 4;
    }
    text.P.SetStyleShadow(h.itemStyle, colors(state), 0);
    text.P.Normal = colors(state);
    if (auto r = h.print(entry->itemX, entry->y + entry->itemY[k], entry->ids[k]); !r) return r;
  }
  return {};
}

// Prints the title and only the chosen item again in the selection colours, at the places
// displayListText used.
Result<void> drawSelectedListEntry(Game& g, listHeader& h, listEntry& entry) {
  if (!g.e->text) return {};
  engine::Text& text = *g.e->text;
  text.P.SetStyleShadow(h.style, h.selColors, 0);
  text.P.Normal = h.selColors;
  if (auto r = squeezePrintTyp(g, entry.x, entry.y, entry.text, h.width, engine::JustifyLeft); !r)
    return r;
  if (entry.n == 0 || !h.print) return {};
  const auto k = static_cast<std::size_t>(std::clamp(entry.item, 0, 15));
  text.P.SetStyleShadow(h.itemStyle, h.selColors, 0);
  return h.print(entry.itemX, entry.y + entry.itemY[k], entry.ids[k]);
}

Result<void> displaySelectedListText(Game& g, listHeader& h, listEntry& entry) {
  if (auto r = drawSelectedListEntry(g, h, entry); !r) return r;
  // An arrow colour of 0 means the list has no arrow.
  if (h.arrowColor == 0 || entry.n == 0) return {};
  const auto k = static_cast<std::size_t>(std::clamp(entry.item, 0, 15));
  engine::Video& v = g.e->V;
  const int x0 = entry.x, xi = entry.itemX, t = entry.y + entry.itemY[0],
            s = entry.y + entry.itemY[k];
  const std::uint8_t c = h.arrowColor;
  // The arrow runs down the left edge from 3 pixels above the first item to 6 below the top of the
  // chosen one, then right to just before the item. With items at 50 and 70 and the second chosen,
  // the vertical line goes from 47 to 76. The last two lines are the strokes of the tip.
  engine::Line(v, x0 + 2, t - 3, x0 + 2, s + 6, c);
  engine::Line(v, x0 + 2, s + 6, xi - 2, s + 6, c);
  engine::Line(v, xi - 5, s + 3, xi - 2, s + 6, c);
  engine::Line(v, xi - 5, s + 9, xi - 2, s + 6, c);
  return {};
}

Result<void> displayListPage(Game& g, listHeader& h) {
  return displayListPage(h, [&g, &h](listEntry& e) { return displayListText(g, h, &e); });
}

}  // namespace starmantle::game
