// The start-of-turn reports in the synthetic game directory: the news
// (EVENTS.LBX and the news texts of six languages), the galactic council
// (council.LBX and its reception messages councmsg.lbx), the turn summary
// (turnsum.lbx) and the classic values they read. Invented shapes, colours
// and texts.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "base/files.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// Builds the archives, texts and fixed values behind the start-of-turn reports, all from generated
// shapes and phrases. Small helpers draw pixel buffers or pack padded text records, and one
// builder per archive joins their results in a fixed entry order, since entries are told apart by
// position alone. writeReports runs the builders and puts the files into the directory.
// reportsValues separately returns rows of address, bytes and meaning, and takes the turn
// summary's list from listLayoutRows, whose layout record holds the addresses of the tables
// returned with it.
constexpr int kReportsRaces = 13;
// Drives both events() and newsTexts(), so that picture entry 2 + k and text group k + 2 stay
// about the same kind.
constexpr int kEventKinds = 36;
// The layout record is 64 bytes long and so ends at 0x184364, below the tables at 0x184370; a
// longer record must not grow into them.
constexpr std::uint32_t kListLayout = 0x184324;
// The list layout's tables and colour sets, reached only through its
// pointers.
constexpr std::uint32_t kListTables = 0x184370;

Bytes oneRecord(const std::string& s, std::size_t size) {
  Bytes rec(s.begin(), s.end());
  // The record is at least one byte longer than its string, so a zero always ends it; size is a
  // minimum, not a limit. The final length must fit the 16-bit record size passed below.
  rec.resize(std::max(size, rec.size() + 1), 0);
  return testkit::lbxTable(1, static_cast<std::uint16_t>(rec.size()), rec);
}

Bytes reportsFilled(int w, int h, std::uint8_t colour) {
  return Bytes(static_cast<std::size_t>(w * h), colour);
}

// A frame of bands: a box with a darker stripe that moves with the frame.
Bytes banded(int w, int h, std::uint8_t colour, int frame) {
  Bytes px = reportsFilled(w, h, colour);
  // Stripes are one row high and 12 rows apart, and start 3 rows lower in each later frame: frame
  // 1 has them at y 3, 15, 27. The remainder keeps the first stripe inside the picture.
  for (int y = (frame * 3) % h; y < h; y += 12)
    std::fill_n(px.begin() + y * w, w, static_cast<std::uint8_t>(colour + 1));
  return px;
}

Bytes pointerPicture(std::uint8_t colour) {
  Bytes px(24 * 24, 0);
  // Row i gets i / 2 + 1 pixels from the left edge, so the wedge widens from 1 pixel in row 0 to 8
  // in row 15.
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j <= i / 2; ++j) px[static_cast<std::size_t>(i * 24 + j)] = colour;
  }
  return testkit::spritePicture(24, 24, {px});
}

Bytes backgroundAnimation(std::uint8_t colour) {
  std::vector<Bytes> frames;
  for (int f = 0; f < 2; ++f) frames.push_back(banded(640, 480, colour, f));
  return testkit::spritePicture(640, 480, frames);
}

Bytes events() {
  std::vector<Bytes> entries{pointerPicture(kMint), backgroundAnimation(20)};
  for (int k = 0; k < kEventKinds; ++k) {
    // Entry 2 + k shows kind k. The remainder holds the colours between 40 and 116, so kinds 20
    // apart look alike: 0 and 20 both get 40.
    entries.push_back(testkit::spritePicture(
        120, 90, {banded(120, 90, static_cast<std::uint8_t>(40 + 4 * (k % 20)), 0)}));
  }
  return testkit::lbxArchive(entries);
}

// The news of event kind k (group k + 2) in variant v: kinds that name a
// star name it, the ranking's text ends where the ranking follows.
std::string eventText(int k, int v) {
  switch (k) {
    case 31:
      return fmt::format("The galactic ranking ({}):", v);
    case 10:
    case 14:
    case 15:
    case 25:
    case 28:
      // The space after \x8B matters: a hex escape takes in every hex digit that follows it, so a
      // letter from a to f placed right behind it would change the byte.
      return fmt::format("News of event {}: something happened at \x8B ({}).", k, v);
    case 32:
      return fmt::format("\x90 sighted a wonder (news of event 32, {}).", v);
    default:
      return fmt::format("News of event {}, variant {}.", k, v);
  }
}

Bytes newsTexts(int language) {
  // Variant v of group g is entry 4 * g + v, with the openings as group 0 and the transitions as
  // group 1. Kind 10 in variant 1 is thus entry 4 * 12 + 1 = 49. The language number appears in
  // the openings alone; the other texts are the same in each file.
  std::vector<Bytes> entries;
  for (int v = 0; v < 4; ++v)
    entries.push_back(
        oneRecord(fmt::format("GNN {}: the news of the galaxy ({}).", language, v), 80));
  for (int v = 0; v < 4; ++v)
    entries.push_back(oneRecord(fmt::format("And now, more news ({}).", v), 80));
  for (int k = 0; k < kEventKinds; ++k) {
    for (int v = 0; v < 4; ++v) entries.push_back(oneRecord(eventText(k, v), 120));
  }
  return testkit::lbxArchive(entries);
}

Bytes councilPictures() {
  // The order fixes the entry numbers for race r: lit seats from 2 + 6 * r, unlit seats from 80 +
  // 6 * r, the two animations from 158 + 2 * r and the speaker at 184 + r. Another race count or
  // seat count moves everything behind it.
  std::vector<Bytes> entries{pointerPicture(kViolet), backgroundAnimation(60)};
  const auto seat = [](int race, int j, bool lit) {
    return testkit::spritePicture(
        60, 40, {reportsFilled(60, 40, static_cast<std::uint8_t>((lit ? 150 : 100) + race + j))});
  };
  for (int r = 0; r < kReportsRaces; ++r)
    for (int j = 0; j < 6; ++j) entries.push_back(seat(r, j, true));
  for (int r = 0; r < kReportsRaces; ++r)
    for (int j = 0; j < 6; ++j) entries.push_back(seat(r, j, false));
  for (int r = 0; r < kReportsRaces; ++r) {
    for (int k = 0; k < 2; ++k) {
      std::vector<Bytes> frames;
      for (int f = 0; f < 2; ++f)
        frames.push_back(banded(120, 90, static_cast<std::uint8_t>(170 + r + k), f));
      entries.push_back(testkit::spritePicture(120, 90, frames));
    }
  }
  for (int r = 0; r < kReportsRaces; ++r) {
    std::vector<Bytes> frames;
    // The speaker stands in the top left corner of the scene.
    for (int f = 0; f < 2; ++f) {
      // The body is 120 pixels wide and shifts 4 to the right in the second frame, covering
      // columns 20 to 139 and then 24 to 143, inside the 160 of the picture.
      Bytes px(160 * 180, 0);
      for (int y = 20; y < 180; ++y)
        std::fill_n(px.begin() + y * 160 + 20 + 4 * f, 120, static_cast<std::uint8_t>(200 + r));
      frames.push_back(std::move(px));
    }
    entries.push_back(testkit::spritePicture(160, 180, frames, 0x20));
  }
  return testkit::lbxArchive(entries);
}

Bytes receptions() {
  std::vector<Bytes> entries;
  for (int l = 0; l < 6; ++l) {
    // Message m of block l is entry 14 * l + m; the text carries m only, so the six blocks read
    // the same.
    for (int m = 0; m < 14; ++m)
      entries.push_back(oneRecord(fmt::format("Reception {}: we salute the new leader.", m), 100));
  }
  return testkit::lbxArchive(entries);
}

Bytes turnSummary() {
  Bytes back(380 * 343, kViolet);
  for (int x = 0; x < 380; ++x) back[static_cast<std::size_t>(x)] = kMint;
  const auto arrow = [](bool up) {
    Bytes px(16 * 16, 0);
    for (int y = 0; y < 16; ++y) {
      // Counts rows from the arrow's tip, so one loop draws both directions. The tip is column 8
      // alone and the widest row spans columns 1 to 15, which just fits the 16 pixels.
      const int row = up ? y : 15 - y;
      for (int x = 8 - row / 2; x <= 8 + row / 2; ++x)
        px[static_cast<std::size_t>(y * 16 + x)] = kMint;
    }
    return testkit::spritePicture(16, 16, {px, px});
  };
  return testkit::lbxArchive(
      {testkit::spritePicture(380, 343, {back}), arrow(true), arrow(false),
       testkit::spritePicture(60, 14, {reportsFilled(60, 14, kMint), reportsFilled(60, 14, 153)})});
}

// Low byte first, 16 bits each: 464 (0x01D0) becomes D0 01, and a negative value keeps its two's
// complement form. Higher bits are dropped.
Bytes i16s(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return b;
}

Bytes u32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

Bytes reportsColourSet(std::uint8_t first) {
  // Index 0 stays 0 and the other seven climb through four neighbouring colours: 152 gives 0, 152,
  // 152, 153, 153, 154, 154, 155. A first above 252 would wrap round to 0.
  return {0,
          first,
          first,
          static_cast<std::uint8_t>(first + 1),
          static_cast<std::uint8_t>(first + 1),
          static_cast<std::uint8_t>(first + 2),
          static_cast<std::uint8_t>(first + 2),
          static_cast<std::uint8_t>(first + 3)};
}

}  // namespace

std::vector<ClassicValue> listLayoutRows(std::uint32_t address, std::uint32_t tables, int x, int y,
                                         int width, int maxY, int n, int firstRow, int rowStep,
                                         std::string_view meaning) {
  // The four tables lie back to back, three of n 16-bit values and then the colour sets. With n =
  // 15 and tables at 0x184370 they start at 0x184370, 0x18438E, 0x1843AC and 0x1843CA.
  const std::uint32_t itemY = tables, fieldY1 = itemY + 2 * static_cast<std::uint32_t>(n),
                      fieldY2 = fieldY1 + 2 * static_cast<std::uint32_t>(n),
                      colours = fieldY2 + 2 * static_cast<std::uint32_t>(n);
  // The record is built by offset: four 16-bit values at 0, three pointers at 8, spacing at 20,
  // styles at 32 and 33, indent at 38, arrow colour at 39 and six colour pointers at 40.
  Bytes layout = i16s({x, y, width, maxY});
  for (std::uint32_t p : {itemY, fieldY1, fieldY2}) {
    Bytes b = u32(p);
    layout.insert(layout.end(), b.begin(), b.end());
  }
  // Only 20 bytes exist so far, so the record must grow before byte 20 can be set, and the styles
  // pushed next must land at 32.
  layout.resize(32, 0);
  layout[20] = 2;       // spacing
  layout.push_back(4);  // style
  layout.push_back(4);  // item style
  layout.resize(38, 0);
  layout.push_back(0);      // indent
  layout.push_back(kMint);  // arrow colour
  for (int k = 0; k < 6; ++k) {
    Bytes b = u32(colours + 8 * static_cast<std::uint32_t>(k));
    layout.insert(layout.end(), b.begin(), b.end());
  }
  Bytes items, top, bottom, sets;
  for (int k = 0; k < n; ++k) {
    const int row = firstRow + rowStep * k;
    // A field ends one row above the next one's top, so neighbours never share a row: with a step
    // of 10, row 3 covers 30 to 39.
    Bytes a = i16s({row}), b = i16s({row}), c = i16s({row + rowStep - 1});
    items.insert(items.end(), a.begin(), a.end());
    top.insert(top.end(), b.begin(), b.end());
    bottom.insert(bottom.end(), c.begin(), c.end());
  }
  for (int k = 0; k < 6; ++k) {
    // Steps of 4 match the four colours a set uses, so the six sets do not overlap: 150 to 153,
    // 154 to 157, up to 170 to 173.
    Bytes s = reportsColourSet(static_cast<std::uint8_t>(150 + 4 * k));
    sets.insert(sets.end(), s.begin(), s.end());
  }
  return {
      {address, layout, meaning},
      {itemY, items, "its rows' offsets", Role::Text},
      {fieldY1, top, "its fields' tops", Role::Text},
      {fieldY2, bottom, "its fields' bottoms", Role::Text},
      {colours, sets, "its colour sets", Role::Text},
  };
}

namespace {}  // namespace

Result<void> writeReports(const std::filesystem::path& dir) {
  std::vector<std::pair<std::string, Bytes>> files = {
      {"EVENTS.LBX", events()},
      {"council.LBX", councilPictures()},
      {"councmsg.lbx", receptions()},
      {"turnsum.lbx", turnSummary()},
  };
  for (int l = 0; l < 6; ++l) files.emplace_back(fmt::format("GNNTEXT{}.LBX", l), newsTexts(l));
  // Stops at the first file that cannot be written and returns its error; files written before it
  // stay in the directory.
  for (const auto& [name, bytes] : files) {
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r)
      return failWrap("fakegame", r.error());
  }
  return {};
}

void reportsTexts(std::vector<std::string>& hStrings) {
  // A list too short to hold index 233 is left as it is rather than extended.
  if (hStrings.size() > 233) hStrings[233] = "The %s wait for stardate %d.%d";
}

std::vector<ClassicValue> reportsValues() {
  std::vector<ClassicValue> rows = {
      {0x178A25, text("%d %s"), "format of the council's total of votes"},
      {0x178A43, text("zavtext.lbx"), "name of the council's text archive"},
      {0x178A4F, text("  %s"), "format of a nominee's row in the council's vote"},
      {0x178A54, text("councmsg.lbx"), "name of the council's reception messages"},
      {0x178B28, text("EVENTS.LBX"), "name of the news pictures' archive"},
      {0x178B8E, text("s"), "the plural ending of the news"},
      {0x178B9D, text("\r"), "the ranking's line break"},
      {0x178B9F, text("\r"), "the ranking's heading tail"},
      {0x178BA2, text("\x07X%d.%d. %s"), "the ranking's row format"},
      {0x180CBC, reportsColourSet(152), "the council's text colours"},
      {0x180CC4, reportsColourSet(240), "the council's list highlight colours"},
      {0x180E7C, reportsColourSet(152), "the news font colours"},
      {0x180EA8, i16s({1, 0, 0, 0, 639, 479}), "the news screen's pointer"},
      {0x1836F0, i16s({12, 84, 51, 464, 393}), "the turn summary's help area"},
      {0x183B1E, reportsColourSet(152), "the turn summary's message colours"},
      {0x1842E0, reportsColourSet(240), "the turn summary's list colours"},
      {0x17A3EC, text("*"), "the bullet before a turn message"},
  };
  for (int l = 0; l < 6; ++l) {
    Bytes name = text(fmt::format("GNNTEXT{}.LBX", l));
    // The names form a table with a stride of 13, which is the 12 characters and a closing zero.
    // Language 2 is at 0x178B40 + 26, and the sixth name ends right where the row at 0x178B8E
    // begins, so a longer name would run into its neighbour.
    name.resize(13, 0);
    rows.push_back(
        {0x178B40 + 13 * static_cast<std::uint32_t>(l), name, "name of a language's news texts"});
  }
  // The turn summary's list: at (110, 95), 320 wide, down to y 340; items 10
  // rows apart, each row a field of its own; colour sets after the tables.
  for (ClassicValue& v : listLayoutRows(kListLayout, kListTables, 110, 95, 320, 340, 15, 0, 10,
                                        "the turn summary's list layout"))
    rows.push_back(std::move(v));
  return rows;
}

}  // namespace starmantle::fakegame
