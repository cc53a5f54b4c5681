// The galaxy map's invented pictures and classic values: the main screen's
// frame, star pictures, ship icons and gate icons of BUFFER0.LBX, the small
// map's dots of GSTAR.LBX, the parallax star fields of STARBG.LBX, the
// trigonometry tables computed here from the arctangent and sine, and the
// map's texts.
#include <cmath>
#include <numbers>
#include <string>

#include "fakegame/buttons.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "fakegame/typeface.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

Bytes mapviewGrid(int w, int h, std::uint8_t fill = 0) {
  return Bytes(static_cast<std::size_t>(w * h), fill);
}

void mapviewPut(Bytes& px, int w, int x, int y, std::uint8_t c) {
  if (x >= 0 && y >= 0 && x < w && y * w + x < static_cast<int>(px.size()))
    px[static_cast<std::size_t>(y * w + x)] = c;
}

// A filled disc of diameter d in colour c, its rim in rim.
Bytes disc(int d, std::uint8_t c, std::uint8_t rim) {
  Bytes px = mapviewGrid(d, d);
  const double r = d / 2.0;
  for (int y = 0; y < d; ++y) {
    for (int x = 0; x < d; ++x) {
      const double dx = x + 0.5 - r, dy = y + 0.5 - r, q = std::sqrt(dx * dx + dy * dy);
      if (q <= r) mapviewPut(px, d, x, y, q > r - 1.5 ? rim : c);
    }
  }
  return px;
}

// The button bar's buttons that the main screen finds by their area: the
// area, where their pressed picture is drawn, and the entry of BUFFER0.LBX.
struct BarButton {
  const char* name;
  int x1, y1, x2, y2, atX, atY, entry;
};
constexpr BarButton kBarButtons[] = {
    {"Colonies", 17, 434, 79, 471, 0, 425, 3},  {"Planets", 91, 434, 154, 471, 0, 425, 4},
    {"Fleets", 167, 434, 230, 471, 0, 425, 5},  {"Leaders", 312, 435, 379, 471, 306, 425, 8},
    {"Races", 386, 435, 453, 471, 306, 425, 9}, {"Info", 462, 435, 526, 471, 306, 425, 10},
};

// The main screen's frame: a dark surround with the map window left open,
// the side panel's boxes labelled, and the button bar's plates.
Bytes frame(const Typeface& face) {
  constexpr int w = 640, h = 480;
  Bytes px = mapviewGrid(w, h, 30);
  for (int y = 22; y <= 421; ++y)
    for (int x = 22; x <= 527; ++x) mapviewPut(px, w, x, y, 0);
  for (int x = 21; x <= 528; ++x) mapviewPut(px, w, x, 21, 60), mapviewPut(px, w, x, 422, 60);
  for (int y = 21; y <= 422; ++y) mapviewPut(px, w, 21, y, 60), mapviewPut(px, w, 528, y, 60);
  const std::pair<int, const char*> boxes[] = {{24, "Stardate"},    {49, "Treasury"},
                                               {122, "Command"},    {197, "Food"},
                                               {270, "Freighters"}, {344, "Research"}};
  for (const auto& [top, name] : boxes) {
    const int bottom = top == 24 ? 41 : top + 70;
    for (int x = 541; x <= 617; ++x)
      mapviewPut(px, w, x, top, 70), mapviewPut(px, w, x, bottom, 70);
    for (int y = top; y <= bottom; ++y)
      mapviewPut(px, w, 541, y, 70), mapviewPut(px, w, 617, y, 70);
    if (top != 24) face.label(px, w, h, name, 9, false, 90, 0, 579, top + 8);
  }
  face.label(px, w, h, "Galaxy map", 10, true, 90, 0, 80, 10);
  // The button bar's plates that the frame itself shows: the screens'
  // buttons are drawn only while pressed.
  for (const auto& b : kBarButtons)
    drawPlate(px, w, h, b.x1, b.y1, b.x2 - b.x1 + 1, b.y2 - b.y1 + 1, face, b.name, kResting);
  return testkit::spritePicture(w, h, {px});
}

// A bar button's pressed look, drawn from (x, y): transparent but for its
// plate.
Bytes barButton(const Typeface& face, const BarButton& b) {
  const int w = b.x2 - b.atX + 1, h = b.y2 - b.atY + 1;
  Bytes px = mapviewGrid(w, h);
  drawPlate(px, w, h, b.x1 - b.atX, b.y1 - b.atY, b.x2 - b.x1 + 1, b.y2 - b.y1 + 1, face, b.name,
            kPressed);
  return testkit::spritePicture(w, h, {px});
}

// Star pictures by spectral class 0..5 (each class its own colour band, a
// larger disc for each zoom level plus size step) and the black holes.
constexpr std::uint8_t kStarColour[7] = {200, 210, 220, 230, 240 - 8, 250 - 12, 120};

Bytes starPicture(int cls, int index) {
  static constexpr int kDiameter[6] = {33, 29, 25, 23, 21, 17};
  const int d = kDiameter[std::min(index, 5)];
  // Visible stars are smaller than their slot; the slot centres them.
  const int body = std::max(5, d / 3);
  Bytes px = mapviewGrid(d, d);
  const Bytes core = disc(body, kStarColour[cls], static_cast<std::uint8_t>(kStarColour[cls] - 4));
  const int at = (d - body) / 2;
  for (int y = 0; y < body; ++y)
    for (int x = 0; x < body; ++x) {
      const std::uint8_t v = core[static_cast<std::size_t>(y * body + x)];
      if (v != 0) mapviewPut(px, d, at + x, at + y, v);
    }
  return testkit::spritePicture(d, d, {px});
}

Bytes blackHole(int z) {
  static constexpr int kDiameter[4] = {39, 33, 33, 24};
  const int d = kDiameter[z];
  std::vector<Bytes> frames;
  for (int f = 0; f < 4; ++f) {
    Bytes px = mapviewGrid(d, d);
    const double r = d / 2.0 - 2;
    for (int a = 0; a < 360; a += 3) {
      const double t = (a + 20 * f) * std::numbers::pi / 180;
      mapviewPut(px, d, static_cast<int>(d / 2.0 + r * std::cos(t)),
                 static_cast<int>(d / 2.0 + r * std::sin(t)),
                 static_cast<std::uint8_t>(kStarColour[6] + (a / 45) % 4));
    }
    frames.push_back(std::move(px));
  }
  return testkit::spritePicture(d, d, frames);
}

// A ship icon: an arrow head pointing right, w x h, in colour c.
Bytes shipIcon(int w, int h, std::uint8_t c) {
  Bytes px = mapviewGrid(w, h);
  for (int y = 0; y < h; ++y) {
    const int reach = w - std::abs(2 * y - (h - 1)) * w / h;
    for (int x = 0; x < std::max(reach, 1); ++x) mapviewPut(px, w, x, y, c);
  }
  return testkit::spritePicture(w, h, {px});
}

// An icon beside a star: a ring (portal) or a cross-hatched square (net).
Bytes gateIcon(int d, bool portal, std::uint8_t c) {
  Bytes px = mapviewGrid(d, d);
  for (int y = 0; y < d; ++y)
    for (int x = 0; x < d; ++x) {
      const bool edge = x == 0 || y == 0 || x == d - 1 || y == d - 1;
      if (portal ? edge : (x + y) % 3 == 0) mapviewPut(px, d, x, y, c);
    }
  return testkit::spritePicture(d, d, {px});
}

// A 640 x 480 field of sparse dots in colour c, n of them, spread by a
// fixed pattern.
Bytes starField(int n, std::uint8_t c, int seed) {
  constexpr int w = 640, h = 480;
  Bytes px = mapviewGrid(w, h);
  std::uint32_t v = static_cast<std::uint32_t>(seed) * 2654435761u + 1;
  for (int i = 0; i < n; ++i) {
    v = v * 1103515245u + 12345u;
    const int x = static_cast<int>((v >> 8) % w);
    v = v * 1103515245u + 12345u;
    const int y = static_cast<int>((v >> 8) % h);
    mapviewPut(px, w, x, y, c);
  }
  return testkit::spritePicture(w, h, {px});
}

}  // namespace

Bytes mapPictures(const Typeface& face) {
  const TypefaceInUse inUse(face);
  std::vector<Bytes> e;
  for (int i = 0; i <= 272; ++i) {
    // The buttons and the turn-done lights.
    const bool button = i >= 1 && i <= 12, light = i >= 265;
    const int w = button ? 40 : light ? 6 : 1, h = button ? 14 : light ? 6 : 1;
    e.push_back(testkit::spritePicture(
        w, h, {Bytes(static_cast<std::size_t>(w * h), static_cast<std::uint8_t>(i % 256))}));
  }
  e[0] = frame(face);
  // The buttons the screen draws as they rest: game, turn, zoom in and
  // out, and the turn button greyed while others still play.
  e[1] = buttonPicture(face, 40, 14, "Game");
  e[2] = buttonPicture(face, 80, 30, "Turn");
  e[6] = buttonPicture(face, 40, 14, "Zoom +");
  e[7] = buttonPicture(face, 40, 14, "Zoom -");
  e[12] = testkit::spritePicture(80, 30, {plateGrid(face, 80, 30, "Turn", kGreyed)});
  for (const auto& b : kBarButtons) e[static_cast<std::size_t>(b.entry)] = barButton(face, b);
  e[13] = testkit::spritePicture(80, 20, {mapviewGrid(80, 20, 64)});
  e[21] = gateIcon(10, true, 180);
  e[22] = gateIcon(8, true, 180);
  e[33] = gateIcon(10, false, 190);
  e[34] = gateIcon(8, false, 190);
  for (int cls = 0; cls < 6; ++cls)
    for (int k = 0; k < 6; ++k)
      e[static_cast<std::size_t>(148 + 6 * cls + k)] = starPicture(cls, k);
  for (int z = 0; z < 4; ++z) e[static_cast<std::size_t>(184 + z)] = blackHole(z);
  // Icons by banner colour (4 sizes each, largest last), the Veydrans', and
  // the monsters' from 241.
  for (int k = 0; k < 15; ++k) {
    for (int z = 0; z < 4; ++z) {
      const int size = k < 9 ? z : 3 - z;  // monsters count their sizes the other way
      e[static_cast<std::size_t>(205 + 4 * k + z)] =
          shipIcon(6 + 2 * size, 5 + size, static_cast<std::uint8_t>(100 + 8 * k));
    }
  }
  systemDisplayPictures(e);
  fleetBoxPictures(e);
  diplomacyRequestPictures(e, face);
  return testkit::lbxArchive(e);
}

Bytes mapDots() {
  std::vector<Bytes> e{testkit::spritePicture(1, 1, {Bytes{1}})};
  for (int c = 0; c < 11; ++c)
    e.push_back(
        testkit::spritePicture(3, 3, {mapviewGrid(3, 3, static_cast<std::uint8_t>(100 + 8 * c))}));
  // 12..32: larger stars; the colony screens load 23..32 for the small map.
  for (int c = 12; c < 33; ++c)
    e.push_back(
        testkit::spritePicture(5, 5, {mapviewGrid(5, 5, static_cast<std::uint8_t>(100 + 4 * c))}));
  return testkit::lbxArchive(e);
}

Bytes parallaxField(int layer) {
  static constexpr int kDots[3] = {220, 120, 60};
  static constexpr std::uint8_t kColour[3] = {40, 80, 140};
  return starField(kDots[layer], kColour[layer], layer + 1);
}

void mapTexts(std::vector<std::string>& h) {
  const std::pair<int, const char*> texts[] = {
      {218, "%d.%d"},      {224, "Galactic storm"}, {225, "%d turn"},
      {226, "%d turns"},   {243, "Galaxy"},         {307, "%d"},
      {387, "Discovery!"}, {392, "No research"},
  };
  for (const auto& [n, t] : texts) {
    if (static_cast<std::size_t>(n) < h.size()) h[static_cast<std::size_t>(n)] = t;
  }
}

std::vector<ClassicValue> mapValues() {
  Bytes atan(128);
  for (int i = 0; i < 128; ++i)
    atan[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(std::lround(std::atan(i / 128.0) * 180 / std::numbers::pi));
  Bytes sine(180);
  for (int i = 0; i < 90; ++i) {
    const auto v =
        static_cast<std::uint16_t>(std::lround(std::sin(i * std::numbers::pi / 180) * 65536));
    sine[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>(v);
    sine[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(v >> 8);
  }
  return {
      {0x138385, atan, "arctangent in degrees of i / 128"},
      {0x138405, sine, "sine of i degrees x 65536"},
      {0x81CB0, Bytes{16, 18, 20, 22}, "the last four colours of a hovered star's name"},
  };
}

}  // namespace starmantle::fakegame
