// The colony screens' invented pictures, classic values and texts: the
// surface's corners, cell and road orders, roads, vegetation and building
// pictures (CBLDG0..4.LBX, 36 plots a building), the colony pictures
// (COLONY.LBX, COLONY2.LBX, COLPUPS.LBX, COLBLDG.LBX, COLSUM.LBX,
// COLSYSDI.LBX, PLANETS.LBX, RACEICON.LBX), the colony fonts' colour sets,
// the screen's help list, the explanation formats and the colony summary's
// start-up code that stores event names.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "base/files.h"
#include "fakegame/buttons.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// The surface: corner (c, r) at x 310 + 26 (c - r), y 440 - 13 (c + r);
// corner (0, 0) is the nearest, (6, 6) the farthest.
int cornerX(int c, int r) { return 310 + 26 * (c - r); }
// One step in c or in r rises 13 pixels, so corner (0, 0) lies at (310, 440), (6, 0) at (466, 362)
// and (6, 6) at (310, 284).
int cornerY(int c, int r) { return 440 - 13 * (c + r); }
// A plot's centre is the midpoint between its nearest and farthest corners. That needs corner (c +
// 1, r + 1), so plots run only from 0 to 5 on a surface whose corners run from 0 to 6.
int centreX(int c, int r) { return (cornerX(c, r) + cornerX(c + 1, r + 1)) / 2; }
// Plot (0, 0) lies between y 440 and 414, which puts its centre at 427.
int centreY(int c, int r) { return (cornerY(c, r) + cornerY(c + 1, r + 1)) / 2; }

// Takes signed values, and the cast keeps only the low byte of each shifted value, so -1 becomes
// four FF bytes.
Bytes le32(std::int32_t v) {
  Bytes b(4);
  for (int k = 0; k < 4; ++k)
    b[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
  return b;
}

// The two must be different objects, as a vector cannot insert a range of its own elements.
void append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }

// Corner (c, r) sits at byte 8 * (7 * c + r), x before y. The 49 corners make 392 bytes, so the
// copy at 0x182C9C ends exactly where the second one starts, at 0x182E24.
Bytes corners() {
  Bytes b;
  for (int c = 0; c < 7; ++c) {
    for (int r = 0; r < 7; ++r) {
      append(b, le32(cornerX(c, r)));
      append(b, le32(cornerY(c, r)));
    }
  }
  return b;
}

// (c, r) pairs of an n x n grid, farthest (largest c + r) first.
Bytes farthestFirst(int n) {
  std::vector<std::pair<int, int>> cells;
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r) cells.emplace_back(c, r);
  // The sort has to be stable to give cells of equal distance a fixed order, by column and then by
  // row. For n = 6 the list opens with (5, 5), (4, 5), (5, 4). Its 72 bytes also end the table at
  // 0xBA784 just where the one at 0xBA7CC begins.
  std::stable_sort(cells.begin(), cells.end(),
                   [](auto a, auto b) { return a.first + a.second > b.first + b.second; });
  Bytes b;
  for (auto [c, r] : cells)
    b.push_back(static_cast<std::uint8_t>(c)), b.push_back(static_cast<std::uint8_t>(r));
  return b;
}

// mov eax, n; call; mov [address], eax: how the colony summary's start-up
// code stores the E string number of each event's name.
Bytes colsumCode() {
  // The 36 blocks of 15 bytes take up 540 of the 561; the last 21 keep the fill byte.
  Bytes b(561, 0x90);
  for (int k = 0; k < 36; ++k) {
    const auto at = static_cast<std::size_t>(15 * k);
    // Within a block, byte 0 is the load's opcode with the number in bytes 1 to 4, byte 5 the
    // call's, and byte 10 the store's with the address in bytes 11 to 14. The call's operand,
    // bytes 6 to 9, keeps the fill value.
    b[at] = 184;
    // Event kind k gets E string 620 + k, so the last one, kind 35, gets 655.
    const Bytes n = le32(620 + k);
    std::copy(n.begin(), n.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 1));
    b[at + 5] = 232;
    b[at + 10] = 163;
    // The slots are four bytes apart: kind 1 is stored at 0x19FA30 and kind 35 at 0x19FAB8.
    const Bytes a = le32(0x19FA2C + 4 * k);
    std::copy(a.begin(), a.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 11));
  }
  return b;
}

// The 17 records of ten bytes run from 0x1831F0 to 0x18329A, where the colony summary's help
// starts. The rectangle of record 483 overlaps several others and is kept last; the array's order
// is the order in the data.
Bytes helpRecords() {
  static constexpr std::array<std::array<int, 5>, 17> kRecords{{
      {484, 1, 1, 120, 14},
      {485, 122, 1, 506, 15},
      {486, 508, 1, 638, 15},
      {487, 7, 24, 115, 151},
      {488, 526, 27, 632, 112},
      {489, 124, 29, 304, 57},
      {490, 307, 29, 512, 56},
      {492, 125, 59, 305, 88},
      {493, 125, 88, 305, 118},
      {494, 125, 118, 305, 148},
      {495, 307, 59, 512, 148},
      {496, 1, 443, 176, 478},
      {497, 520, 124, 578, 143},
      {498, 591, 124, 625, 143},
      {499, 552, 425, 638, 448},
      {500, 551, 455, 638, 478},
      {483, 0, 0, 639, 50},
  }};
  Bytes b;
  for (const auto& r : kRecords)
    for (int v : r) append(b, le16s({v}));
  return b;
}

// n rising colours from first: a colour set (8) or a ship colour table (31).
Bytes colourSet(int first, int n = 8) {
  // The colours are single bytes, so first + n - 1 must stay below 256. With n = 64 one call
  // covers eight sets in a row: the banner sets start at 100, 108 and so on up to 156.
  Bytes b;
  for (int k = 0; k < n; ++k) b.push_back(static_cast<std::uint8_t>(first + k));
  return b;
}

Bytes grid(int w, int h, std::uint8_t fill = 0) {
  return Bytes(static_cast<std::size_t>(w * h), fill);
}

// Drops points outside the grid, so the drawing helpers built on it can run over an edge without
// writing past the buffer.
void dot(Bytes& px, int w, int h, int x, int y, std::uint8_t c) {
  if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<std::size_t>(y * w + x)] = c;
}

// Takes one step per pixel of the longer axis, so the line has no gaps. From (310, 440) to (284,
// 427) that makes 26 steps; step 13 gives x 297 and, as the division rounds towards zero, y 434.
// When both ends coincide n is 0, and the guards avoid the division and leave a single dot.
void line(Bytes& px, int w, int h, int x0, int y0, int x1, int y1, std::uint8_t c) {
  const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= n; ++i) {
    dot(px, w, h, x0 + (n ? (x1 - x0) * i / n : 0), y0 + (n ? (y1 - y0) * i / n : 0), c);
  }
}

Bytes sprite(int w, int h, const Bytes& px) { return testkit::spritePicture(w, h, {px}); }

// A filled box with a rim.
Bytes tile(int w, int h, std::uint8_t face, std::uint8_t rim) {
  // The rim is drawn over the fill, so a face of 0 leaves a box whose rim alone holds a colour.
  Bytes px = grid(w, h, face);
  for (int x = 0; x < w; ++x) dot(px, w, h, x, 0, rim), dot(px, w, h, x, h - 1, rim);
  for (int y = 0; y < h; ++y) dot(px, w, h, 0, y, rim), dot(px, w, h, w - 1, y, rim);
  return sprite(w, h, px);
}

// A building on plot (c, r) as a full-screen overlay: a block standing on
// the plot's centre, its colour telling the building apart. The 1,800 of
// them are encoded row by row straight away (a move to the row, one run),
// as the sprite encoder would, without walking a whole page each.
Bytes buildingPicture(int id, int c, int r) {
  const int x = centreX(c, r), y = centreY(c, r);
  // The block is centred across the plot and stands slightly below its centre: on plot (0, 0),
  // centred at (310, 427), it covers x 298 to 321 and y 405 to 430.
  const int x0 = x - 12, y0 = y - 22, w = 24, h = 26;
  // As 7 and 96 share no factor, the ids 1 to 50 all get different colours: id 1 gets 23 and id 14
  // wraps round to 18. The results start at 16 and so never equal the 15 of the top edge.
  const auto face = static_cast<std::uint8_t>(16 + (id * 7) % 96);
  Bytes f;
  // Writes a 16-bit word with its low byte first. Calls joined by commas below run from left to
  // right, so the words keep the order in which they are written.
  auto u16 = [&f](int v) {
    f.push_back(static_cast<std::uint8_t>(v & 0xFF));
    f.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  };
  u16(0), u16(0);
  int row = 0;
  for (int yy = y0; yy < y0 + h; ++yy) {
    // The second word is the distance from the previous row, not a position. The first time it is
    // counted from 0 and equals y0; after that it is 1.
    u16(0), u16(yy - row);
    row = yy;
    u16(w), u16(x0);
    for (int k = 0; k < w; ++k) f.push_back(yy == y0 ? 15 : face);
  }
  // The closing pair has the form of a row move and must follow the last run.
  u16(0), u16(1000);
  // The picture reaches only as far as the block's right and bottom edges. Its origin stays at the
  // screen's top left corner, so it needs no offset when laid over the page.
  testkit::PictureSpec spec{.width = x0 + w, .height = y0 + h};
  spec.frames.push_back(std::move(f));
  return testkit::pictureEntry(spec);
}

Bytes buildingArchive(int k) {
  std::vector<Bytes> e;
  for (int b = 0; b < 10; ++b) {
    // Archive k holds ten consecutive buildings: k = 0 has ids 1 to 10 and k = 4 has 41 to 50.
    const int id = 10 * k + b + 1;
    for (int p = 0; p < 36; ++p) {
      // The plots are numbered back and forth: p = 5 is plot (5, 0), p = 6 is (5, 1) right beside
      // it, and p = 11 is (0, 1). Building b of the archive on plot p is therefore entry 36 * b +
      // p.
      const int r = p / 6, c = r % 2 == 0 ? p % 6 : 5 - p % 6;
      e.push_back(buildingPicture(id, c, r));
    }
  }
  return testkit::lbxArchive(e);
}

// Road segment n as a full-screen overlay: kind 0 numbers 0..41, kind 1
// from 42.
Bytes roadArchive() {
  std::vector<Bytes> e;
  auto segment = [&](int c0, int r0, int c1, int r1) {
    // The grid is just large enough to hold both ends of the segment, measured from the screen's
    // origin.
    const int w = std::max(cornerX(c0, r0), cornerX(c1, r1)) + 1;
    const int h = std::max(cornerY(c0, r0), cornerY(c1, r1)) + 1;
    Bytes px = grid(w, h);
    line(px, w, h, cornerX(c0, r0), cornerY(c0, r0), cornerX(c1, r1), cornerY(c1, r1), 62);
    e.push_back(sprite(w, h, px));
  };
  // The segments along r come first, with (c, r) as entry 6 * c + r, which makes 42 of them.
  for (int c = 0; c < 7; ++c)
    for (int r = 0; r < 6; ++r) segment(c, r, c, r + 1);
  // The segments along c follow, with (c, r) as entry 42 + 7 * c + r, up to 83. The four sides of
  // plot (0, 0) are thus entries 0, 6, 42 and 43, and swapping the two loops would renumber them
  // all.
  for (int c = 0; c < 6; ++c)
    for (int r = 0; r < 7; ++r) segment(c, r, c + 1, r);
  return testkit::lbxArchive(e);
}

// 13 kinds of 8 plants, taller with the variant.
Bytes veggieArchive() {
  std::vector<Bytes> e;
  for (int i = 0; i < 104; ++i) {
    // The variant i % 8 sets the height, from 6 to 13 rows, while the width cycles through 5 to 7
    // independently of it.
    const int w = 5 + i % 3, h = 6 + i % 8;
    Bytes px = grid(w, h);
    // The kind, i / 8, picks both colours: stems run from 40 to 52 and crossbars from 48 to 60.
    // The bar is drawn second and so covers the stem where they meet.
    for (int y = 0; y < h; ++y) dot(px, w, h, w / 2, y, static_cast<std::uint8_t>(40 + i / 8));
    for (int x = 0; x < w; ++x) dot(px, w, h, x, h / 3, static_cast<std::uint8_t>(48 + i / 8));
    e.push_back(sprite(w, h, px));
  }
  return testkit::lbxArchive(e);
}

// COLONY.LBX: satellites 9..17, the production bar's top (17) and bar (18).
// The landing animation (COLONY.LBX 6): a ship coming down in 64 frames,
// holding its last frame.
Bytes landingAnimation() {
  const int w = 120, h = 90;
  // Frames count from 0, so 63 names the last of the 64. Changing the number of frames means
  // changing this value and the divisor below.
  testkit::PictureSpec spec{.width = w, .height = h, .repeatFrame = 63};
  for (int f = 0; f < 64; ++f) {
    Bytes px = grid(w, h);
    // Spreads the descent evenly over the frames: y is 0 in frame 0 and 78 in frame 63, where the
    // ten rows of the ship end at 87, still inside the 90.
    const int y = f * (h - 12) / 63;
    for (int x = 50; x < 70; ++x)
      for (int dy = 0; dy < 10; ++dy)
        dot(px, w, h, x, y + dy, static_cast<std::uint8_t>(110 + f % 8));
    spec.frames.push_back(testkit::spriteFrame(w, h, px));
  }
  return testkit::pictureEntry(spec);
}

Bytes colonyArchive() {
  std::vector<Bytes> e;
  // Entries are found by position, so the two special pictures take their places inside the loop.
  // After its 17 rounds the next two pushes become entries 17 and 18.
  for (int i = 0; i < 17; ++i) {
    e.push_back(i == 6   ? landingAnimation()
                : i == 7 ? groundCombatExplosion()
                         : tile(24, 14, static_cast<std::uint8_t>(90 + i), 15));
  }
  e.push_back(tile(20, 4, 70, 71));
  e.push_back(tile(20, 64, 72, 73));
  return testkit::lbxArchive(e);
}

// COLONY2.LBX: resources, transfers and governments, morale, the screen's
// frame (49), the planet summary box (51) and the cluster's ground (52).
Bytes colony2Archive() {
  std::vector<Bytes> e;
  for (int i = 0; i < 53; ++i) {
    if (i == 49) {
      const int w = 640, h = 160;
      Bytes px = grid(w, h);
      for (int x = 0; x < w; ++x) dot(px, w, h, x, 20, 20), dot(px, w, h, x, 158, 20);
      for (int y = 20; y < h; ++y) dot(px, w, h, 120, y, 20), dot(px, w, h, 305, y, 20);
      e.push_back(sprite(w, h, px));
    } else if (i == 51) {
      e.push_back(tile(182, 200, 0, 21));
    } else if (i == 52) {
      e.push_back(tile(60, 16, 30, 31));
    } else {
      // The first 27 entries are larger than the rest. The face colour moves by 5 and starts over
      // every 20 entries, so entries 0 and 20 both have 100.
      const int side = i < 27 ? 16 : 10;
      e.push_back(tile(side, side, static_cast<std::uint8_t>(100 + (i * 5) % 100), 15));
    }
  }
  return testkit::lbxArchive(e);
}

// COLPUPS.LBX: the colony screen's buttons (1 change production, 2 buy,
// 4 return, 9 transport, 21 leader), the clusters' frames (5, 6), the
// transport popup's cancel, up and down (17, 19, 20) and its frame (16).
Bytes colpupsArchive(const Typeface& face) {
  std::vector<Bytes> e;
  const std::map<int, std::pair<int, const char*>> buttons = {
      {1, {60, "Change"}}, {2, {46, "Buy"}},     {4, {80, "Return"}},   {9, {70, "Transport"}},
      {17, {80, "Cancel"}}, {19, {16, "Up"}},    {20, {16, "Down"}},    {21, {80, "Leader"}},
  };
  // All 23 entries must be pushed in order, because a skipped one would shift every later number;
  // those that are not buttons get a frame or a plain tile.
  for (int i = 0; i < 23; ++i) {
    if (auto b = buttons.find(i); b != buttons.end()) {
      const auto [w, name] = b->second;
      // A width of 16 marks an arrow button: it is 20 high instead of 18 and shows a sign in place
      // of the name from the map, which is never drawn.
      e.push_back(buttonPicture(face, w, w == 16 ? 20 : 18, w == 16 ? (i == 19 ? "^" : "v") : name));
      continue;
    }
    if (i == 5 || i == 6) {
      const int w = 640, h = 152;
      Bytes px = grid(w, h);
      // Only every second pixel of the bottom row is set, in colour 29 for entry 5 and 30 for
      // entry 6.
      for (int x = 0; x < w; x += 2) dot(px, w, h, x, 151, static_cast<std::uint8_t>(24 + i));
      e.push_back(sprite(w, h, px));
    } else if (i == 22) {
      e.push_back(tile(86, 100, 0, 23));
    } else {
      e.push_back(tile(60, 18, static_cast<std::uint8_t>(150 + i), 15));
    }
  }
  return testkit::lbxArchive(e);
}

// The surface backgrounds: the plot grid's lines and a horizon, in a
// colour by climate.
Bytes planetsArchive() {
  std::vector<Bytes> e;
  for (int i = 0; i < 30; ++i) {
    const int w = 640, h = 480;
    Bytes px = grid(w, h);
    // Three consecutive pictures share a colour: entries 0 to 2 get 64, and entries 27 to 29 get
    // 91.
    const auto c = static_cast<std::uint8_t>(64 + 3 * (i / 3));
    for (int x = 0; x < w; ++x) dot(px, w, h, x, 250, c);
    // Draws seven lines each way from the same functions that fill corners(), so the grid in the
    // picture matches the coordinates in the classic data.
    for (int k = 0; k < 7; ++k) {
      line(px, w, h, cornerX(k, 0), cornerY(k, 0), cornerX(k, 6), cornerY(k, 6), c);
      line(px, w, h, cornerX(0, k), cornerY(0, k), cornerX(6, k), cornerY(6, k), c);
    }
    e.push_back(sprite(w, h, px));
  }
  return testkit::lbxArchive(e);
}

Bytes smallTiles(int n, int w, int h, int first) {
  std::vector<Bytes> e;
  // The colours repeat after 80 tiles; the 66 tiles of COLSYSDI.LBX, from 90 on, all differ.
  for (int i = 0; i < n; ++i)
    e.push_back(tile(w, h, static_cast<std::uint8_t>(first + i % 80), 15));
  return testkit::lbxArchive(e);
}

// COLBLDG.LBX: the build list's frame (0), its cancel (1), automatic
// toggle (2: off, then on), OK (3), refit (4), design (5) and repeat (6).
Bytes buildQueueArchive(const Typeface& face) {
  std::vector<Bytes> e{tile(40, 20, 60, 15)};
  e.push_back(buttonPicture(face, 64, 24, "Cancel"));
  // Composed from two plates because buttonPicture puts the same label on every frame, while here
  // the text changes with the state. Both plates must have the picture's own size.
  e.push_back(testkit::spritePicture(134, 26, {plateGrid(face, 134, 26, "Auto build off", kResting),
                                               plateGrid(face, 134, 26, "Auto build on", kPressed)}));
  e.push_back(buttonPicture(face, 64, 24, "OK"));
  e.push_back(buttonPicture(face, 64, 24, "Refit"));
  e.push_back(buttonPicture(face, 64, 24, "Design"));
  e.push_back(buttonPicture(face, 110, 24, "Repeat"));
  return testkit::lbxArchive(e);
}

// COLSUM.LBX: the summary's frame (0: ten row lines, the panels' boxes),
// return (1), up and down (2, 3), seven sort buttons (4..10), ten buy
// buttons (11..20) and the palette picture (21).
Bytes colsumArchive(const Typeface& face) {
  std::vector<Bytes> e;
  const int w = 640, h = 480;
  Bytes px = grid(w, h);
  // Eleven lines, 31 pixels apart from y 34 to 344, enclose ten rows. The help rectangles in
  // colsumHelp and the buy buttons' y table in colonyValues use the same step, so the three have
  // to change together.
  for (int k = 0; k <= 10; ++k) line(px, w, h, 8, 34 + 31 * k, 600, 34 + 31 * k, 20);
  for (int x : {8, 101, 512, 600}) line(px, w, h, x, 34, x, 344, 20);
  for (int x : {8, 104, 378, 512, 630}) line(px, w, h, x, 346, x, 442, 21);
  line(px, w, h, 8, 346, 630, 346, 21), line(px, w, h, 8, 442, 630, 442, 21);
  e.push_back(sprite(w, h, px));
  e.push_back(buttonPicture(face, 60, 24, "Return"));
  e.push_back(buttonPicture(face, 16, 20, "^"));
  e.push_back(buttonPicture(face, 16, 20, "v"));
  // The sort buttons, lit while their order holds.
  for (const char* name : {"Name", "People", "Food", "Industry", "Science", "Product", "BC"})
    e.push_back(buttonPicture(face, 40, 22, name));
  // With the frame, return, two arrows and seven sort buttons already pushed, these become entries
  // 11 to 20.
  for (int k = 0; k < 10; ++k) e.push_back(buttonPicture(face, 12, 20, "$"));
  e.push_back(tile(20, 20, 93, 15));
  return testkit::lbxArchive(e);
}

// refitpup.LBX: the ship popup's background (0), down (1) and up (2)
// arrows, cancel (3), the design popup's background (4).
Bytes refitArchive(const Typeface& face) {
  std::vector<Bytes> e;
  const int w = 346, h = 460;
  for (int k : {0, 1, 2, 3, 4}) {
    if (k == 0 || k == 4) {
      // Hollow, so that writing a fake game stays cheap.
      const auto edge = static_cast<std::uint8_t>(k == 0 ? 40 : 44);
      Bytes px = grid(w, h);
      for (int x = 0; x < w; ++x) dot(px, w, h, x, 0, edge), dot(px, w, h, x, h - 1, edge);
      for (int y = 0; y < h; ++y) dot(px, w, h, 0, y, edge), dot(px, w, h, w - 1, y, edge);
      e.push_back(sprite(w, h, px));
    } else {
      // Entry 1 is the down arrow and entry 2 the up arrow, the reverse of COLSUM.LBX.
      e.push_back(k == 3 ? buttonPicture(face, 96, 24, "Cancel")
                         : buttonPicture(face, 12, 22, k == 1 ? "v" : "^"));
    }
  }
  return testkit::lbxArchive(e);
}

// RACEICON.LBX: 13 pictures a race (jobs, troops, spy, conquered), then
// the androids (169, 170).
Bytes raceIcons() {
  std::vector<Bytes> e;
  for (int i = 0; i < 171; ++i) {
    Bytes px = grid(20, 24);
    // Entry i belongs to race i / 13 and shows its picture i % 13. Thirteen races fill entries 0
    // to 168, up to colour 168, and the two androids follow with 133 and 136.
    const auto c = static_cast<std::uint8_t>(120 + (i % 13) * 3 + i / 13);
    // The figure's first six rows, y 2 to 7, are a head in colour 15; the rest down to the bottom
    // edge is its body.
    for (int y = 2; y < 24; ++y)
      for (int x = 6; x < 14; ++x) dot(px, 20, 24, x, y, y < 8 ? 15 : c);
    e.push_back(sprite(20, 24, px));
  }
  return testkit::lbxArchive(e);
}

// Help records and rectangles (record, x1, y1, x2, y2).
Bytes helpRects(std::initializer_list<std::array<int, 5>> records) {
  // Several lists made here leave no gap between them: the refit popup's 7 records end at
  // 0x1833BC, the production popup's 13 start there and end at 0x18343E, and the transport popup's
  // 7 end at 0x183484. An extra record would overlap the list that follows.
  Bytes b;
  for (const auto& r : records)
    for (int v : r) append(b, le16s({v}));
  return b;
}

// Pointer regions (picture, hot spot, x1, y1, x2, y2).
Bytes pointerRegions(std::initializer_list<std::array<int, 6>> regions) {
  // A region takes twelve bytes, so the four at 0x182765 end at 0x182795, where the repeat mode's
  // region starts, and that one ends where the design mode's begins.
  Bytes b;
  for (const auto& r : regions)
    for (int v : r) append(b, le16s({v}));
  return b;
}

// Help records over the colony summary: the rows' names, job rows,
// products and buy buttons, the sort buttons, the panels and the map.
Bytes colsumHelp() {
  Bytes b;
  // Row k covers y 35 + 31 * k to 65 + 31 * k, between two row lines of the frame picture. The
  // first six rows get a second rectangle at the right, with records 521 to 526. Together with the
  // six records below that makes 22, whose 220 bytes end exactly at 0x183376, the refit popup's
  // help.
  for (int k = 0; k < 10; ++k) {
    for (int v : {520, 12, 35 + 31 * k, 101, 65 + 31 * k}) append(b, le16s({v}));
    if (k < 6)
      for (int v : {521 + k, 512, 35 + 31 * k, 597, 65 + 31 * k}) append(b, le16s({v}));
  }
  for (int v : {527, 0,   440, 520, 479, 528, 380, 349, 508, 440, 529, 520, 354, 624, 440,
                530, 106, 349, 366, 440, 531, 13,  354, 93,  442, 532, 619, 15,  639, 330})
    append(b, le16s({v}));
  return b;
}

// One byte per event kind: non-zero for good news.
Bytes goodEvents() {
  // The 36 kinds are the same number for which colsumCode stores names.
  Bytes b(36, 0);
  for (int k : {3, 7, 11, 19}) b[static_cast<std::size_t>(k)] = 1;
  return b;
}

}  // namespace

std::vector<ClassicValue> colonyValues() {
  // The markup texts are split into two literals on purpose: a hex escape takes in every hex digit
  // that follows, so the digit after \x1A has to start a new literal. Rows name no role and are
  // therefore Role::Read. An empty text still stores its terminating zero.
  return {
      {0xB4D47, le16s({9, 0, 1, 2, 3, 4, 5, 6, 7, 8}),
       "colonists' race slots in the panel's order"},
      {0xB4D5B, farthestFirst(7), "road corners, farthest first"},
      {0xB4DE9, Bytes{0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1},
       "a plot's four road segments: column, row, kind"},
      {0xBA6FB, colourSet(100, 31), "ship picture colours 1..31 of a ship's builder"},
      {0xBA71A, colourSet(130, 31), "ship picture colours 1..31 of the viewing empire"},
      {0xBA77C, le16s({14, 40, 41, 3}), "the four housing looks"},
      {0xBA784, farthestFirst(6), "plots in the colony screen's field order, farthest first"},
      {0xBA7CC, farthestFirst(6), "plots in drawing order, farthest first"},
      {0x182974, le16s({-1}), "the cluster colony at start"},
      {0x182979, text("COLONY.LBX"), "name of the colony pictures' archive"},
      {0x182984, text("COLONY2.LBX"), "name of the colony pictures' second archive"},
      {0x182990, text("COLPUPS.LBX"), "name of the colony popups' archive"},
      {0x18299C, text("COLVEGGI.LBX"), "name of the vegetation archive"},
      {0x1829A9, text("RACEICON.LBX"), "name of the colonist pictures' archive"},
      {0x182A09, text("COLROADS.LBX"), "name of the road archive"},
      {0x182A16, text("COLSUM.LBX"), "name of the colony summary's archive"},
      {0x182AB7, le16s({-1, 0}), "the blinking colony and the row squeeze at start"},
      {0x182ABC, le16s({-1}), "the scanned colonist at start"},
      {0x182C26, colourSet(200), "colony font colours: highlight"},
      {0x182C2E, colourSet(152), "colony font colours: normal"},
      {0x182C3E, colourSet(176), "colony font colours: blue normal"},
      {0x182C46, colourSet(208), "colony font colours: special"},
      {0x182C4E, colourSet(184), "colony font colours: blue special"},
      {0x182C9C, corners(), "the surface's corners: x, y by column and row"},
      {0x182E24, corners(), "the surface's corners for plot centres"},
      {0x1831F0, helpRecords(), "the colony screen's help: record and rectangle"},
      {0x179E6B,
       text("\x1A"
            "1"),
       "markup: right alignment for the rest of the line"},
      {0x179E6E,
       text("\x1A"
            "0"),
       "markup: left alignment for the rest of the line"},
      {0x179F58, text("%d"), "explanations: a quotient's whole part"},
      {0x179F60, text(""), "explanations: the tab stops"},
      {0x179F6E,
       text("\x1A"
            "0"),
       "explanations: left justification"},
      {0x179F71, text("\t%+d%%\t%s%s\n"), "explanations: a percentage, a label and a suffix"},
      {0x179F7E, text("\t%+d%%\t%s\n"), "explanations: a signed percentage"},
      {0x179F89, text("\t%d%%\t%s\n"), "explanations: a percentage"},
      {0x179F93, text("\n"), "explanations: an empty line"},
      {0x179F95, text("\t%+d\t%s\n"), "explanations: a signed number"},
      {0x179F9E, text("\t%+d\t%s %s\n"), "explanations: a signed number and a name"},
      {0x179FAA, text("\t%s\t%s %s\n"), "explanations: a text and a name"},
      {0x179FB5, text("\t%+d\t %s\n"), "explanations: a signed number, a blank"},
      {0x179FBF, text("\t%s\t%s\n"), "explanations: a text"},
      {0x179FC7, text("\t%d\t%s\n"), "explanations: a number"},
      {0x179FCF, text("\t-%d\t%s\n"), "explanations: a number taken off"},
      {0x179FD8, text("\t+%d\t%s\n"), "explanations: a number added"},
      {0xC2259, colsumCode(), "the colony summary's start-up code storing event names"},
      {0x182C56, colourSet(100, 64), "colony font colours: the eight banner sets"},
      {0x179D88, text(" "), "design paragraphs: the blank"},
      {0x179D8A,
       text("\x1a"
            "1"),
       "design paragraphs: right alignment"},
      {0x179D8D,
       text("\x1a"
            "0"),
       "design paragraphs: left alignment"},
      {0x179D90, text("\t"), "design paragraphs: the tab"},
      {0x179D92, text("Repeat"), "the production popup's Repeat key"},
      {0x179F40,
       text("\x1a"
            "1"),
       "troop lines: the number's alignment"},
      {0x179F43,
       text("\x1a"
            "0"),
       "troop lines: the name's alignment"},
      {0xAF742, Bytes(13, 0), "design paragraphs: the tab stops"},
      {0xCD8E1, colourSet(160), "the occupation question's colours"},
      {0x1833BC,
       helpRects({{501, 13, 20, 184, 469},
                  {502, 485, 20, 623, 308},
                  {503, 207, 329, 458, 470},
                  {504, 203, 9, 460, 300},
                  {505, 493, 447, 550, 470},
                  {506, 560, 447, 620, 470},
                  {507, 490, 342, 630, 370},
                  {508, 492, 379, 550, 405},
                  {509, 561, 379, 620, 405},
                  {510, 503, 411, 620, 440},
                  {511, 235, 308, 429, 326},
                  {512, 0, 0, 639, 8},
                  {537, 0, 470, 200, 479}}),
       "the production popup's help: record and rectangle"},
      {0x182765,
       pointerRegions({{2, 0, 202, 304, 463, 470},
                       {2, 0, 485, 20, 623, 308},
                       {2, 0, 13, 20, 184, 469},
                       {2, 0, 0, 0, 639, 479}}),
       "the production popup's pointer while a queue slot is selected"},
      {0x182795, pointerRegions({{3, 0, 0, 0, 639, 479}}), "the repeat mode's pointer"},
      {0x1827A1, pointerRegions({{4, 0, 0, 0, 639, 479}}), "the design mode's pointer"},
      {0x18343E,
       helpRects({{544, 15, 52, 441, 280},
                  {545, 448, 52, 470, 74},
                  {546, 447, 243, 470, 265},
                  {547, 449, 75, 463, 239},
                  {548, 352, 285, 420, 305},
                  {549, 2, 329, 210, 473},
                  {550, 0, 0, 639, 40}}),
       "the transport and troop popups' help: record and rectangle"},
      {0x183484, helpRects({{543, 0, 0, 639, 479}}), "the occupation question's help"},
      // The colony summary.
      {0x179DD4, text("GSTAR.LBX"), "name of the galaxy map's star archive"},
      {0x179E00,
       text("\x1a"
            "1"),
       "colony summary markup: right alignment"},
      {0x179E03,
       text("\x1a"
            "0"),
       "colony summary markup: left alignment"},
      {0x179E0C, text(" "), "colony summary: the whole screen's key"},
      {0x179E0E,
       text("\x1b"
            "1"),
       "colony summary markup: highlight colours"},
      {0x179E11,
       text("\x1b"
            "2"),
       "colony summary markup: special colours"},
      {0x179E14,
       text("\x1b"
            "0"),
       "colony summary markup: normal colours"},
      {0x179E17, text(""), "colony summary: the empty text"},
      {0x179E18,
       text("\x1b"
            "2"),
       "colony summary markup: special colours, second copy"},
      {0x183104, le16s({0}), "the colony summary's sort key at start"},
      {0x18315A, le16s({0, 0}), "the colony summary's first row and slider at start"},
      {0x183160, goodEvents(), "events that are good news, one byte by kind"},
      {0x18329A, colsumHelp(), "the colony summary's help: record and rectangle"},
      {0xC221F, le16s({599, 599, 599, 599, 599, 599, 599, 599, 599, 599}),
       "the colony summary's buy buttons: x by row"},
      {0xC2233, le16s({44, 75, 106, 137, 168, 199, 230, 261, 292, 323}),
       "the colony summary's buy buttons: y by row"},
      {0xC2253, Bytes{20, 18, 16, 14, 12, 10}, "colours of the colony summary's cluster link"},
      // The refit and planet selection popups.
      {0x179DF0, text("refitpup.LBX"), "name of the refit popups' archive"},
      {0x179DFD, text(":"), "the colon between a design's name and its hull"},
      {0x182C36, colourSet(168), "colony font colours: dimmed"},
      {0x1831B7, colourSet(216), "the planet selection popup's colours"},
      {0x183376,
       helpRects({{812, 161, 49, 478, 239},
                  {813, 468, 46, 480, 68},
                  {814, 469, 407, 481, 430},
                  {815, 468, 69, 479, 405},
                  {816, 274, 440, 370, 470},
                  {817, 168, 248, 451, 417},
                  {818, 0, 0, 639, 479}}),
       "the refit popup's help: record and rectangle"},
      {0x183506, helpRects({{819, 0, 0, 639, 479}}), "the new colony question's help"},
      {0x18352E, helpRects({{820, 0, 0, 639, 479}}), "the planet selection popup's help"},
  };
}

// Replaces single strings in a list that the caller has already sized and leaves the other numbers
// untouched. String 201 is the pattern for the archive names that writeColonyFiles gives the
// buildings.
void colonyEStrings(std::vector<std::string>& e) {
  const std::pair<int, const char*> texts[] = {
      {12, ""},
      {201, "CBLDG%d.LBX"},
      {222, "COLSYSDI.LBX"},
      // The colony cheats: one letter a key, and the screen's two words.
      {192, "b"},
      {214, "n"},
      {288, "f"},
      {407, "p"},
      {434, "m"},
      {245, "zap"},
      {263, "Sell %s for %d BC?"},
      // The occupation policy of a conquered colony: yes drives its
      // population out, no assimilates it.
      {180, "Drive the conquered population out?"},
      {536, "mojo"},
  };
  for (const auto& [n, t] : texts) {
    // A number beyond the end of the list is skipped, so a shorter list is not extended.
    if (static_cast<std::size_t>(n) < e.size()) e[static_cast<std::size_t>(n)] = t;
  }
}

Result<void> writeColonyFiles(const std::filesystem::path& dir) {
  // Needs a living TypefaceInUse, as no face is passed in.
  const Typeface& face = typeface();
  // These archives are all built in memory before the first one is written.
  std::vector<std::pair<std::string, Bytes>> files = {
      {"COLONY.LBX", colonyArchive()},
      {"COLONY2.LBX", colony2Archive()},
      {"COLPUPS.LBX", colpupsArchive(face)},
      {"COLGCBT.LBX", groundCombatFigures()},
      {"COLBLDG.LBX", buildQueueArchive(face)},
      {"COLSUM.LBX", colsumArchive(face)},
      {"refitpup.LBX", refitArchive(face)},
      {"COLSYSDI.LBX", smallTiles(66, 16, 16, 90)},
      {"PLANETS.LBX", planetsArchive()},
      {"RACEICON.LBX", raceIcons()},
      {"COLROADS.LBX", roadArchive()},
      {"COLVEGGI.LBX", veggieArchive()},
  };
  // Each of these archives holds 360 pictures, ten buildings on 36 plots.
  for (int k = 0; k < 5; ++k) files.emplace_back(fmt::format("CBLDG{}.LBX", k), buildingArchive(k));
  for (const auto& [name, bytes] : files) {
    // The first failure ends the run with its error wrapped; files written before it stay in the
    // directory.
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r)
      return failWrap("fakegame", r.error());
  }
  return {};
}

}  // namespace starmantle::fakegame
