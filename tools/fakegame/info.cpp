// The information screen in the synthetic game directory: its pictures
// (INFO.LBX), the applications' pictures (APP_PICS.LBX), the message
// archives vosktext.lbx and vosktex2.lbx and the classic values the screen
// and its pages read. Invented shapes, colours and texts.
#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

#include "base/files.h"
#include "fakegame/buttons.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// Where the tables that only pointers reach lie.
constexpr std::uint32_t kInfoTables = 0x184A00;

// Lowest byte first: 0x184A00 becomes 00 4A 18 00.
Bytes infoLe32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

Bytes filled(int w, int h, std::uint8_t colour) {
  return Bytes(static_cast<std::size_t>(w * h), colour);
}

// A button: its face, then the pressed face.
Bytes button(int w, int h, std::uint8_t colour) {
  // The pressed face uses the next colour number, so callers leave a gap of two between buttons to
  // keep their colours apart.
  return testkit::spritePicture(w, h, {filled(w, h, colour), filled(w, h, colour + 1)});
}

Bytes still(int w, int h, Bytes px) { return testkit::spritePicture(w, h, {std::move(px)}); }

// A picture in colours 1..7 from the top row down, for the chart's bars
// and legend rows, which are coloured through tables.
Bytes ramp(int w, int h) {
  Bytes px(static_cast<std::size_t>(w * h));
  // Multiplying before dividing keeps the integer division from giving 0 for each row. With h =
  // 108, rows 0 to 15 get colour 1, row 16 gets 1 + 112 / 108 = 2 and row 107 gets 1 + 749 / 108 =
  // 7.
  for (int y = 0; y < h; ++y)
    std::fill_n(px.begin() + y * w, w, static_cast<std::uint8_t>(1 + (y * 7) / h));
  return still(w, h, std::move(px));
}

// An entry's number is its place in the order of the push_back calls, so a picture added in the
// middle renumbers those behind it. The background is entry 0 and the pointer entry 1.
Bytes infoPictures(const Typeface& face) {
  std::vector<Bytes> e;
  Bytes back = filled(640, 480, 0);
  // Columns 0 to 205 are the violet left part; the pages, whose help regions begin at x 206, lie
  // over the part left at 0.
  for (int y = 0; y < 480; ++y) std::fill_n(back.begin() + y * 640, 206, kViolet);
  e.push_back(testkit::spritePicture(640, 480, {back}));
  // The pointer, which carries the screen's palette.
  testkit::PictureSpec pointer;
  pointer.width = pointer.height = 24;
  pointer.frames = {filled(24, 24, 0)};
  // A step of 25 in a grid 24 wide goes one row down and one column right, so this draws a
  // diagonal of 12 pixels.
  for (int i = 0; i < 12; ++i) pointer.frames[0][static_cast<std::size_t>(i * 25)] = kMint;
  testkit::PictureSpec::Palette pal;
  // The 16 entries set colours 176 to 191, among them 176 to 180, which area() uses. An entry is
  // four bytes: a 1, then three levels that run from 20, 20, 30 to 50, 50, 60.
  pal.start = 176;
  for (int c = 0; c < 16; ++c) {
    const auto v = static_cast<std::uint8_t>(20 + 2 * c);
    pal.entries.insert(pal.entries.end(),
                       {std::uint8_t{1}, v, v, static_cast<std::uint8_t>(v + 10)});
  }
  pointer.palette = pal;
  e.push_back(testkit::pictureEntry(pointer));
  e.push_back(buttonPicture(face, 80, 30, "Exit"));  // 2
  // 3..7 the pages, lit while shown; 8..11 the history's series, lit while
  // drawn.
  for (const char* page : {"History", "Technology", "Race statistics", "Turn summary", "Reference"})
    e.push_back(buttonPicture(face, 170, 22, page));
  for (int i = 0; i < 4; ++i) e.push_back(buttonPicture(face, 60, 14, fmt::format("Series {}", i + 1)));
  e.push_back(still(16, 16, filled(16, 16, 120)));  // 12, 13 under the arrows
  e.push_back(still(16, 16, filled(16, 16, 121)));
  e.push_back(buttonPicture(face, 16, 16, "^"));  // 14, 15 the arrows
  e.push_back(buttonPicture(face, 16, 16, "v"));
  // Entries 16 to 19. The faces are 130, 132, 134 and 136, and the odd numbers between them and
  // after them are the pressed faces.
  for (int i = 0; i < 4; ++i) e.push_back(button(60, 20, static_cast<std::uint8_t>(130 + 2 * i)));
  e.push_back(buttonPicture(face, 60, 20, "Panels"));  // 20 the panels' toggle
  e.push_back(buttonPicture(face, 60, 20, "Back"));    // 21
  e.push_back(ramp(24, 108));        // 22 the bar's body
  Bytes mask = filled(24, 9, 1);     // 23 the base mask: rounded ends
  // Clears the four corner pixels, columns 0 and 23 of the first and last of the 9 rows.
  for (int y : {0, 8})
    mask[static_cast<std::size_t>(y * 24)] = mask[static_cast<std::size_t>(y * 24 + 23)] = 0;
  e.push_back(still(24, 9, mask));
  e.push_back(ramp(160, 20));                   // 24 the legend row
  // Colour 7 is also the lowest band of the ramp, so the base continues the bar's body without a
  // step in colour.
  e.push_back(still(24, 6, filled(24, 6, 7)));  // 25 the bar's base
  return testkit::lbxArchive(e);
}

Bytes applicationPictures() {
  std::vector<Bytes> e;
  // The index is the application's number. The colours run from 32 to 95 and then repeat, so
  // application 64 looks like application 0.
  for (int a = 0; a < 212; ++a)
    e.push_back(still(180, 139, filled(180, 139, static_cast<std::uint8_t>(32 + a % 64))));
  return testkit::lbxArchive(e);
}

}  // namespace

// Messages of vosktext.lbx that the information screen prints.
const std::map<int, std::string>& infoMessages() {
  // The map is built on the first call and lives until the program ends, so the returned reference
  // stays valid. In message 27 the blank after \x82 also ends the escape; without it the B and C
  // would be read as further hex digits.
  static const std::map<int, std::string> m = {
      {5, "History"},
      {6, "Technology"},
      {7, "Races"},
      {8, "Turn summary"},
      {14, "ELIMINATED"},
      {15, "Unknown"},
      {16, "No messages"},
      {17, "Income"},
      {18, "Upkeep"},
      {19, " BC"},
      {20, "Ships"},
      {21, "Buildings"},
      {22, "Spies"},
      {23, "Leaders"},
      {24, "Tribute"},
      {25, "Freight"},
      {26, "Messages of the turn"},
      {27, "Net \x82 BC"},
  };
  return m;
}

// The technology review's headings in vosktex2.lbx.
std::map<int, std::string> infoHeadings() {
  // Headings 26 and 27 get no text. The category lists in infoValues use 0 to 25, 30 and 31, so
  // they don't need them.
  std::map<int, std::string> headings;
  for (int h = 0; h < 32; ++h) {
    if (h != 26 && h != 27) headings[h] = fmt::format("Heading {}", h);
  }
  return headings;
}

Result<void> writeInfo(const std::filesystem::path& dir) {
  const Typeface& face = typeface();
  // Both archives are built in memory before the first is written.
  const std::pair<const char*, Bytes> files[] = {
      {"INFO.LBX", infoPictures(face)},
      {"APP_PICS.LBX", applicationPictures()},
  };
  for (const auto& [name, bytes] : files) {
    // The first failure ends the loop, so INFO.LBX may already be in place when APP_PICS.LBX
    // fails.
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r)
      return failWrap("fakegame", r.error());
  }
  return {};
}

namespace {

// Gives n little-endian addresses for tables that lie one behind the other. The step must equal
// the size of one table, or the pointers after the first would land inside a neighbour.
Bytes pointers(std::uint32_t first, std::uint32_t step, int n) {
  Bytes b;
  for (int k = 0; k < n; ++k) {
    Bytes p = infoLe32(first + step * static_cast<std::uint32_t>(k));
    b.insert(b.end(), p.begin(), p.end());
  }
  return b;
}

// Eight bytes: a 0, then four neighbouring colours of which the first three appear twice. For 192
// that is 0, 192, 192, 193, 193, 194, 194, 195.
Bytes colourSet(std::uint8_t first) {
  const auto c = [first](int k) { return static_cast<std::uint8_t>(first + k); };
  return {0, c(0), c(0), c(1), c(1), c(2), c(2), c(3)};
}

Bytes set(std::initializer_list<int> colours) {
  Bytes b;
  for (int c : colours) b.push_back(static_cast<std::uint8_t>(c));
  return b;
}

// A category list: headings (message numbers of vosktex2.lbx) each with its
// applications, and the end mark.
Bytes techList(const std::vector<std::pair<int, std::vector<int>>>& headings) {
  // The list is made of byte pairs, a number and its kind: 4 marks a heading, 0 an application and
  // 8 the end. Heading 0 with applications 0, 1 and 2 becomes 0 4, 0 0, 1 0, 2 0. The numbers are
  // cut to a byte, so they must not pass 255.
  Bytes b;
  for (const auto& [h, apps] : headings) {
    b.insert(b.end(), {static_cast<std::uint8_t>(h), 4});
    for (int a : apps) b.insert(b.end(), {static_cast<std::uint8_t>(a), 0});
  }
  b.insert(b.end(), {0, 8});
  return b;
}

}  // namespace

Bytes area(int x1, int y1, int x2, int y2) {
  // A panel takes 17 bytes: four 16-bit corners, then nine colour numbers from the range that the
  // pointer picture's palette sets.
  Bytes b = le16s({x1, y1, x2, y2});
  for (std::uint8_t c : {179, 177, 177, 180, 178, 178, 178, 176, 176}) b.push_back(c);
  return b;
}

// The panels follow each other without a count or end mark. Two of them take 34 bytes, which is
// the distance from the history page's row at 0x183C41 to the next row at 0x183C63.
Bytes areas(std::initializer_list<std::array<int, 4>> boxes) {
  Bytes b;
  for (const auto& a : boxes) {
    Bytes one = area(a[0], a[1], a[2], a[3]);
    b.insert(b.end(), one.begin(), one.end());
  }
  return b;
}

std::vector<ClassicValue> infoValues() {
  // The tables behind pointers, one after another from kInfoTables.
  std::uint32_t at = kInfoTables;
  std::vector<ClassicValue> rows;
  // Places a table at the running address, moves that address past it and returns where the table
  // begins, for the pointer rows further down. The size has to be read before the bytes are moved
  // into the row. Tables reached by a fixed step must be placed by consecutive calls.
  const auto behind = [&](Bytes b, std::string_view meaning) {
    const std::uint32_t here = at;
    at += static_cast<std::uint32_t>(b.size());
    rows.push_back({here, std::move(b), meaning, Role::Text});
    return here;
  };
  // Kept before the loop moves the address on, since the pointer table needs the first bar table.
  // Seven tables of 7 bytes put rowSets 49 bytes later, at 0x184A31.
  const std::uint32_t barTables = at;
  for (int i = 0; i < 7; ++i) {
    // Seven colours for a bar, as many as the ramp picture has: 40 to 46 for the first and 88 to
    // 94 for the last.
    const int c = 40 + 8 * i;
    behind(set({c, c + 1, c + 2, c + 3, c + 4, c + 5, c + 6}), "a chart bar's colours");
  }
  const std::uint32_t rowSets = at;
  for (int i = 0; i < 7; ++i)
    behind(colourSet(static_cast<std::uint8_t>(152 + i)), "a legend row's colours");
  // Four lists, one for each of the four tab places at 0x183C31. Their order here becomes the
  // order of the pointers.
  const std::vector<std::vector<std::pair<int, std::vector<int>>>> tabs = {
      {{0, {0, 1, 2}},
       {1, {3, 4, 5, 6}},
       {2, {7, 8}},
       {3, {101, 102, 103}},
       {4, {9, 10}},
       {5, {11, 12, 13}}},
      {{6, {20, 21, 22}},
       {7, {23, 24}},
       {8, {25}},
       {9, {26, 27, 28}},
       {10, {29}},
       {11, {30, 31}},
       {12, {32}},
       {13, {33, 34}}},
      {{14, {40, 41}}, {15, {42}}, {16, {43, 44}}, {17, {45}}, {18, {46}}},
      {{19, {50}},
       {20, {51, 52}},
       {21, {53}},
       {22, {54}},
       {23, {55}},
       {24, {56}},
       {25, {57}},
       {30, {58}},
       {31, {59, 60}}},
  };
  // The lists differ in length, so pointers() with its fixed step doesn't fit and each address is
  // noted as its list is placed. The first has 6 headings and 17 applications, which makes 23
  // pairs and the end mark, 48 bytes.
  std::vector<std::uint32_t> listAt;
  for (const auto& t : tabs) listAt.push_back(behind(techList(t), "a technology category list"));
  Bytes listPointers;
  for (std::uint32_t a : listAt) {
    Bytes p = infoLe32(a);
    listPointers.insert(listPointers.end(), p.begin(), p.end());
  }
  // The running address is passed in for the layout's own texts. It is read once, before the loop
  // starts, so changing it in the body doesn't affect this call.
  for (ClassicValue& v : listLayoutRows(0x183E15, at, 222, 64, 200, 400, 17, 12, 12,
                                        "the technology review's list layout")) {
    // Text rows take room in the pointer-reached area, so the address goes past the furthest of
    // them; otherwise the second layout would be put on top of the first. This must happen before
    // the row is moved away.
    if (v.role == Role::Text)
      at = std::max(at, v.address + static_cast<std::uint32_t>(v.bytes.size()));
    rows.push_back(std::move(v));
  }
  // Starts behind the first layout's texts. Nothing is placed at the running address after this,
  // so it isn't moved on again.
  for (ClassicValue& v : listLayoutRows(0x183EA3, at, 226, 86, 360, 390, 15, 0, 10,
                                        "the turn summary page's list layout"))
    rows.push_back(std::move(v));

  // These rows have fixed addresses, but the pointer rows among them use listPointers, barTables
  // and rowSets, so the list can't be built before the tables above are placed.
  const std::vector<ClassicValue> fixed = {
      {0x17A280, text("INFO.LBX"), "name of the information screen's archive"},
      {0x17A28C, text("%i.%i"), "the stardate's format"},
      {0x17A292, text("%i,%i"), "the stardate's format in the other languages"},
      {0x17A2A8, text("%3i%%"), "a legend row's percentage"},
      {0x17A2D5, text("^ "), "the bullet of a pick line"},
      {0x17A2D8, text("-"), "a weak pick's sign"},
      {0x17A2DA, text("+"), "a strong pick's sign"},
      {0x17A2DC, text("1 BC"), "the great pick's money"},
      {0x17A2E1, text("0.5 BC"), "the other picks' money"},
      {0x17A2E8, text("-0.5"), "the weak level of pick 2"},
      {0x17A2ED, text("+1"), "the good level of pick 2"},
      {0x17A2F0, text("+2"), "the great level of pick 2"},
      {0x17A2F3, text("%s%+i"), "a graded pick's line"},
      {0x17A2F9, text("^"), "the bullet of a turn message on the page"},
      {0x1789B2, text("RACESTUF.lbx"), "name of the archive of the races' specials"},
      {0x1836A0, le16s({242, 0, 40, 205, 197, 243, 0, 198, 205, 479}),
       "the information screen's help over its left part"},
      {0x1836E6, le16s({250, 206, 0, 639, 479}), "the turn summary page's help"},
      {0x1836FA, le16s({248, 206, 0, 639, 479}), "the race statistics page's help"},
      {0x183704, le16s({246, 206, 0, 639, 479}), "the technology review's help"},
      {0x18370E, le16s({244, 206, 0, 639, 479}), "the history page's help"},
      {0x183B0E, listPointers, "the technology review's category lists"},
      {0x183B26, set({0, 240, 240, 241, 241, 242, 242, 243}),
       "the information screen's highlight colours"},
      {0x183B2E, set({0, 36, 36, 37, 37, 38, 38, 39}), "a negative figure's colours"},
      {0x183B77, pointers(barTables, 7, 7), "the chart bars' colour tables"},
      {0x183BCB, pointers(rowSets, 8, 7), "the legend rows' colour sets"},
      {0x183BE7,
       [] {
         Bytes b;
         // Eight sets of 8 bytes fill the 64 bytes up to the page buttons' places at 0x183C27. The
         // sets start 8 colours apart and use four each: 192 to 195 for banner 0, 248 to 251 for
         // banner 7.
         for (int c = 0; c < 8; ++c) {
           Bytes s = colourSet(static_cast<std::uint8_t>(192 + 8 * c));
           b.insert(b.end(), s.begin(), s.end());
         }
         return b;
       }(),
       "the players' colour sets by banner colour"},
      {0x183C27, set({21, 50, 21, 77, 21, 102, 21, 128, 21, 154}), "the page buttons' places"},
      {0x183C31, le16s({216, 427, 318, 427, 373, 427, 438, 427}), "the technology tabs' places"},
      {0x183C41, areas({{220, 60, 609, 122}, {220, 132, 609, 413}}), "the history page's panels"},
      {0x183C63,
       areas(
           {{218, 60, 425, 413}, {433, 60, 612, 104}, {433, 114, 612, 254}, {433, 264, 612, 413}}),
       "the technology review's panels"},
      {0x183CA7,
       areas(
           {{223, 60, 410, 230}, {419, 60, 606, 230}, {223, 243, 410, 413}, {419, 243, 606, 413}}),
       "the race statistics page's panels"},
      {0x183CEB, area(218, 60, 612, 414), "the turn summary page's panel"},
      {0x183D95, set({7, 3, 3, 3, 3, 5, 3, 3, 3, 3}), "the history graph's tick lengths"},
      {0x183D9F, le16s({233, 323, 404, 457}), "the history page's series buttons"},
      {0x183E57, le16s({226, 422, 226, 422}), "the race panels' x"},
      {0x183E5F, le16s({64, 64, 247, 247}), "the race panels' y"},
  };
  rows.insert(rows.end(), fixed.begin(), fixed.end());
  return rows;
}

}  // namespace starmantle::fakegame
