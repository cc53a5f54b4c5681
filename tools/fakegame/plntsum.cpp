// The planet summary's invented pictures (PLNTSUM.LBX), classic values
// and texts: the background with its row lines and panes, the sort and
// filter buttons, the two send buttons of three states, the arrows, the
// scroll bar's frame, the return button, the pane's star dots, fifty
// turning planets and the ship icons by player colour.
#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "base/files.h"
#include "fakegame/buttons.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// Nine tops, of which the drawing and help loops use the first eight. The same numbers are written
// out again at 0x1822B8 in planetSummaryValues, so a change here must be made there too.
constexpr std::array<int, 9> kRowTops{0, 55, 109, 164, 219, 274, 329, 383, 479};

Bytes pixels(int w, int h, std::uint8_t fill = 0) {
  return Bytes(static_cast<std::size_t>(w * h), fill);
}

// Dots outside the picture are dropped. Both x and y need the test: in a 5 x 5 grid, x 5 on row 1
// gives index 10, which is the first pixel of row 2.
void plntsumDot(Bytes& px, int w, int h, int x, int y, std::uint8_t c) {
  if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<std::size_t>(y * w + x)] = c;
}

// Both ends are drawn, so a full width runs from 0 to w - 1. With x0 above x1 nothing is drawn,
// and parts outside the picture are clipped by plntsumDot.
void hline(Bytes& px, int w, int h, int x0, int x1, int y, std::uint8_t c) {
  for (int x = x0; x <= x1; ++x) plntsumDot(px, w, h, x, y, c);
}

void vline(Bytes& px, int w, int h, int x, int y0, int y1, std::uint8_t c) {
  for (int y = y0; y <= y1; ++y) plntsumDot(px, w, h, x, y, c);
}

// The background: the list's row lines in colour 20 from x 18 to 414, the
// pane's frame and the status and button panels in colour 21.
Bytes plntsumBackground() {
  const int w = 640, h = 480;
  Bytes px = pixels(w, h);
  // Each line lies 36 below its row's top, at y 36, 91, 145 and so on to 419. The ninth top would
  // give 515, below the picture's last row, 479.
  for (int k = 0; k < 8; ++k)
    hline(px, w, h, 18, 414, kRowTops[static_cast<std::size_t>(k)] + 36, 20);
  // The sides start at 36, where the first row line closes the list's box at the top.
  vline(px, w, h, 18, 36, 470, 20), vline(px, w, h, 414, 36, 470, 20);
  // Each pair is the top and bottom of one box; the three share the sides x 440 and 626. The
  // rectangles of help records 572, 570, 571 and 574 fall within the first and last box, so moving
  // a box means moving those too.
  for (auto [y0, y1] : {std::pair{16, 134}, std::pair{136, 190}, std::pair{380, 470}}) {
    hline(px, w, h, 440, 626, y0, 21), hline(px, w, h, 440, 626, y1, 21);
    vline(px, w, h, 440, y0, y1, 21), vline(px, w, h, 626, y0, y1, 21);
  }
  return testkit::spritePicture(w, h, {px});
}

// The scroll bar's frame: its rim over the thumb, open inside.
Bytes barFrame() {
  const int w = 15, h = 408;
  Bytes px = pixels(w, h);
  // The last column and row are w - 1 and h - 1 because the line helpers include both ends.
  vline(px, w, h, 0, 0, h - 1, 22), vline(px, w, h, w - 1, 0, h - 1, 22);
  hline(px, w, h, 0, w - 1, 0, 22), hline(px, w, h, 0, w - 1, h - 1, 22);
  return testkit::spritePicture(w, h, {px});
}

// A star dot of the pane in four frames, its colour by the owner's.
Bytes starDot(int k) {
  std::vector<Bytes> frames;
  for (int f = 0; f < 4; ++f) {
    Bytes px = pixels(5, 5);
    // The dot is the middle 3 x 3 of the 5 x 5 grid, with a rim of 0 around it. Each k takes four
    // colours in a row, one per frame: k 0 has 30 to 33, k 10 has 70 to 73.
    for (int y = 1; y < 4; ++y) hline(px, 5, 5, 1, 3, y, static_cast<std::uint8_t>(30 + 4 * k + f));
    frames.push_back(std::move(px));
  }
  return testkit::spritePicture(5, 5, frames);
}

// A turning planet: a disc whose band moves across in eight frames.
Bytes planet(int k) {
  // The size follows k % 5 and the colours k / 5, so the fifty planets all differ. Planet 7, for
  // one, is 14 + 2 * 2 = 18 pixels wide with colours 61 and 71.
  const int size = 14 + 2 * (k % 5);
  std::vector<Bytes> frames;
  for (int f = 0; f < 8; ++f) {
    Bytes px = pixels(size, size);
    const int r = size / 2;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const int dx = x - r, dy = y - r;
        // Pixels outside the circle of radius r keep the 0 they were filled with, so the corners
        // stay empty.
        if (dx * dx + dy * dy > r * r) continue;
        // The band is two columns in every eight and moves one column left per frame: columns 8
        // and 9 in frame 0, 7 and 8 in frame 1. After eight frames the pattern repeats, so the
        // turn loops without a jump.
        const bool band = (x + f) % 8 < 2;
        // For k below 50 the band uses 60 to 69 and the disc 70 to 79. From k 50 on, the band's
        // colours would run into the disc's.
        plntsumDot(px, size, size, x, y, static_cast<std::uint8_t>(band ? 60 + k / 5 : 70 + k / 5));
      }
    }
    frames.push_back(std::move(px));
  }
  return testkit::spritePicture(size, size, frames);
}

// A ship icon in a player's colour.
Bytes shipIcon(int colour) {
  Bytes px = pixels(10, 8);
  for (int y = 2; y < 6; ++y) hline(px, 10, 8, 1, 8, y, static_cast<std::uint8_t>(100 + colour));
  return testkit::spritePicture(10, 8, {px});
}

// Entry numbers follow from the order of the pushes: 0 background, 1-3 sort buttons, 4-8 filters,
// 9 and 10 the send buttons, 11 and 12 the arrows, 13 the bar's frame, 14 Return, 15-25 star dots,
// 26-75 planets and 76-83 ship icons. New pictures belong at the end unless the later numbers are
// to move.
Bytes planetSummaryArchive(const Typeface& face) {
  std::vector<Bytes> e;
  e.push_back(plntsumBackground());
  // The sort buttons (climate, production, room), lit while their order
  // holds, and the filters, lit while on.
  for (const char* name : {"Climate", "Output", "Room"}) e.push_back(buttonPicture(face, 56, 20, name));
  for (const char* name : {"Hide enemy planets", "Hide poor output", "Hide foodless",
                           "Hide poor minerals", "Only within reach"})
    e.push_back(buttonPicture(face, 180, 20, name));
  e.push_back(buttonPicture(face, 156, 23, "Send colony ship", true));
  e.push_back(buttonPicture(face, 157, 25, "Send outpost ship", true));
  e.push_back(buttonPicture(face, 12, 20, "^"));
  e.push_back(buttonPicture(face, 12, 20, "v"));
  e.push_back(barFrame());
  e.push_back(buttonPicture(face, 156, 30, "Return"));
  for (int k = 0; k < 11; ++k) e.push_back(starDot(k));
  for (int k = 0; k < 50; ++k) e.push_back(planet(k));
  for (int c = 0; c < 8; ++c) e.push_back(shipIcon(c));
  return testkit::lbxArchive(e);
}

// Help records over the rows, buttons, pane and return button.
Bytes help() {
  Bytes b;
  auto add = [&b](std::initializer_list<int> v) {
    // A record is five values: the help number, then left, top, right and bottom.
    const Bytes r = le16s(v);
    b.insert(b.end(), r.begin(), r.end());
  };
  // Row k gets record 560 + k, from its line at top + 36 down to top + 86. Row 0 covers y 36 to 86
  // and row 1 starts at 91, so the rows' rectangles never overlap.
  for (int k = 0; k < 8; ++k)
    add({560 + k, 18, kRowTops[static_cast<std::size_t>(k)] + 36, 414,
         kRowTops[static_cast<std::size_t>(k)] + 86});
  add({568, 441, 200, 623, 220});
  add({569, 441, 266, 621, 378});
  add({570, 454, 386, 609, 408});
  add({571, 454, 413, 610, 437});
  add({572, 443, 17, 623, 133});
  add({573, 418, 16, 434, 468});
  add({574, 454, 440, 610, 470});
  return b;
}

}  // namespace

std::vector<ClassicValue> planetSummaryValues() {
  // The first value is the little-endian form of 0x0018F000, the address of the second, so the two
  // must change together. The three eight-byte colour tables from 0x1822A0 lie end to end and stop
  // where the row tops begin at 0x1822B8; none can grow.
  return {
      {0x1822FA, {0x00, 0xF0, 0x18, 0x00}, "pointer to the name of the planet summary's archive"},
      {0x18F000, text("PLNTSUM.LBX"), "name of the planet summary's archive"},
      {0x182306, le16s({0, 0, 0, 0, 0, 1}),
       "the planet summary's sort order and filters 1, 2, 3, 0 and 4 at start"},
      {0x1822B8, le16s({0, 55, 109, 164, 219, 274, 329, 383, 479}),
       "the planet summary's row tops"},
      {0x181862, help(), "the planet summary's help: record and rectangle"},
      {0x179B79, text("1"), "the planet summary's filter keys"},
      {0x179B7B, text("2"), "the planet summary's filter keys"},
      {0x179B7D, text("3"), "the planet summary's filter keys"},
      {0x179B7F, text("4"), "the planet summary's filter keys"},
      {0x179B81, text("5"), "the planet summary's filter keys"},
      {0x179B83, text("C"), "the planet summary's send-colony-ship key"},
      {0x179B85, text("O"), "the planet summary's send-outpost-ship key"},
      {0x179B87, text("-"), "the planet summary's scroll-up key"},
      {0x179B89, text("+"), "the planet summary's scroll-down key"},
      {0x179B8B, text("\x1b"), "the planet summary's return key"},
      {0x179B90, text("o"), "the pane's outpost ship marker"},
      {0x179B92, text("c"), "the pane's colony ship marker"},
      {0x179B94, text("(%s)"), "a row's owner race"},
      {0x179B99, text("%s%s"), "the status line: prefix and star name"},
      {0x1822A0, Bytes{0, 24, 25, 26, 27, 28, 29, 30}, "the status line's plain colours"},
      {0x1822A8, Bytes{0, 180, 181, 182, 183, 184, 185, 186}, "the status line's kind 1 colours"},
      {0x1822B0, Bytes{0, 190, 191, 192, 193, 194, 195, 196}, "the status line's kind 2 colours"},
      {0x99502, Bytes{0, 200, 201, 202, 203, 204, 205, 206}, "the ship markers' colours"},
      {0x99512, Bytes{230, 231, 232, 233}, "the last four colours of the line to the nearest ship"},
  };
}

// Writes into the list in place by message number and leaves the other entries alone. The highest
// number is 338, so h must already hold at least 339 strings. The order of the %s and %d marks is
// part of each text, as the caller's arguments have to match it.
void planetSummaryTexts(std::vector<std::string>& h) {
  const std::pair<int, const char*> texts[] = {
      {148, "Unexplored"},
      {308, "A ship is already bound for %s. Send another?"},
      {312, "The %s is already on its way to %s."},
      {313, "Turn the %s from %s toward %s?"},
      {314, "Turn the %s toward %s?"},
      {315, "%s is guarded by %s. Send the outpost ship?"},
      {316, "%s is guarded by %s. Send the colony ship?"},
      {317, "The %s leaves for %s: %d turn."},
      {318, "The %s leaves for %s: %d turns."},
      {319, "The hyperspace flux holds every ship."},
      {321, "Food %d"},
      {322, "Penalty %d%%"},
      {323, "Population %d"},
      {324, "No way to %s"},
      {325, "A black hole"},
      {326, "Out of reach: "},
      {327, "Out of reach"},
      {328, "No way there"},
      {329, "No colony ship can turn back from %s."},
      {330, "No outpost ship can turn back from %s."},
      {331, "1 turn"},
      {332, "%d turns"},
      {333, "Call the colony ship for %s back to %s%s?"},
      {334, "Call the outpost ship for %s back to %s%s?"},
      {335, "None of %s's planets is listed."},
      {336, "1 turn: "},
      {337, "%d turns: "},
      {338, "Production %d"},
  };
  for (const auto& [n, t] : texts) h[static_cast<std::size_t>(n)] = t;
}

// The file name must agree with the text at 0x18F000 in planetSummaryValues. The write's result is
// handed on as it is, so a failure reaches the caller.
Result<void> writePlanetSummaryFiles(const std::filesystem::path& dir) {
  return base::writeFileAtomic(dir / "PLNTSUM.LBX", planetSummaryArchive(typeface()));
}

}  // namespace starmantle::fakegame
