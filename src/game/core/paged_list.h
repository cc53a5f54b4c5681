#pragma once

// Paged lists: entries (a line of text and up to 16 items) laid out top to
// bottom in a column and broken into pages where the column's bottom is
// reached. The layout comes from a record in the classic data; the calling
// screen fills the entries, lays them out, draws the current page, adds one
// hidden field per item and turns a chosen field back into an entry.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::engine {
class Engine;
}

namespace starmantle::game {

struct exeImage;

struct listEntry {
  std::int16_t x = 0, y = 0;
  bool pageStart = false;
  bool selected = false;
  int item = 0;  // the selected item
  std::string text;
  std::uint8_t id = 0;     // the caller's
  std::uint8_t state = 0;  // colour set 0..4 of the text
  std::uint8_t n = 0;      // items, 0..16
  std::int16_t itemX = 0, right = 0;
  std::array<std::int16_t, 16> itemY{};
  std::array<std::int16_t, 16> fields{};  // wide enough for every field number
  std::array<std::uint8_t, 16> ids{};
  std::array<std::uint8_t, 16> states{};
};

struct listHeader {
  std::int16_t x = 0, y = 0, width = 0;
  std::uint16_t maxY = 0;
  std::vector<std::int16_t> itemY, fieldY1, fieldY2;  // the layout's table length each
  std::uint8_t spacing = 0;
  std::vector<listEntry> entries;
  std::size_t page = 0;  // the current page's first entry
  std::uint8_t pages = 0;
  std::uint8_t cur = 0;  // current page from 1
  std::uint8_t style = 0, itemStyle = 0;
  // Draws item id at (x, y); none: entries show their text only.
  std::function<Result<void>(int x, int y, int id)> print;
  std::int16_t indent = 0;
  std::uint8_t arrowColor = 0;
  engine::ColorSet selColors{};
  std::array<engine::ColorSet, 5> colors{};

  // Lays the entries out in pages.
  void initListData();
  // Moves to page cur (1 when it is 0; past the last page: the first page,
  // with cur the page count) and returns the entries of that page.
  std::span<listEntry> moveToPage();
  // The entries of the current page.
  std::span<listEntry> currentPage();
  // Marks the entry and item of the current page that own field f.
  listEntry* setSelectedListEntry(std::int64_t f);
};

// The colour sets of the research-choice screen stand in for the classic
// variable at these 40 bytes.
inline constexpr std::uint32_t kResearchColorsAddress = 0x1AD5A4;

// A colour set of the classic data; addresses of the research-choice
// screen's colour variable come from that screen's own copy.
engine::ColorSet listColors(exeImage& exe, std::uint32_t address,
                            std::span<const engine::ColorSet, 5> researchColors);

// The layout record at a classic address with item tables of length n.
listHeader readListHeader(exeImage& exe, std::uint32_t address, int n,
                          std::span<const engine::ColorSet, 5> researchColors);

// Draws the current page's entries through draw, which prints one entry;
// its first error ends the drawing.
Result<void> displayListPage(listHeader& h, const std::function<Result<void>(listEntry&)>& draw);

// One hidden field per item of the current page; the last field's number.
Result<std::int64_t> addFieldsToListPage(engine::Engine& e, listHeader& h);

struct Game;
// Draws one entry with the engine's printer: its text fitted into the
// column, then its items through the header's print function. While the
// game's raceReportZavHack is set, an item naming an application that
// PlayerNum does not hold takes colour set 4.
Result<void> displayListText(Game& g, listHeader& h, listEntry* entry);
// Moves to page cur and draws its entries.
Result<void> displayListPage(Game& g, listHeader& h);
// Draws a selected entry in the selection colours: its text and, for a
// header with a print function, its selected item.
Result<void> drawSelectedListEntry(Game& g, listHeader& h, listEntry& entry);
// The selected entry as above, with an arrow in the header's arrow colour
// (none for colour 0) from the entry to its selected item.
Result<void> displaySelectedListText(Game& g, listHeader& h, listEntry& entry);

}  // namespace starmantle::game
