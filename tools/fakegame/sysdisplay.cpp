// The system display's invented pictures, classic values and texts: its
// frame, close button, suns, orbit rings, asteroid belts, turning planets
// with their shading masks, colony flags and ship icons of BUFFER0.LBX; the
// orbit radii, the special buildings of the planet info box and the colony
// potential popup's formats; the texts of its titles and info boxes.
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// Frame size: the close button sits at (263, 236), the interior from
// (13, 47) is 320 x 183.
constexpr int kFrameW = 346, kFrameH = 264;
// The orbit radii in tenths of a pixel: inside the first orbit, orbits 0..4,
// outside the last.
constexpr int kRadius[7][2] = {{200, 100},  {450, 220},  {650, 320}, {850, 420},
                               {1100, 540}, {1350, 650}, {1500, 750}};
// Where the orbit origin lies in a ring picture drawn at (16, 12) of the
// interior: the origin is at (159, 88).
constexpr int kRingW = 290, kRingH = 156, kRingCX = 143, kRingCY = 76;
constexpr int kPlanetSize[5] = {19, 20, 22, 22, 24};

Bytes sysdisplayGrid(int w, int h, std::uint8_t fill = 0) {
  return Bytes(static_cast<std::size_t>(w * h), fill);
}

void sysdisplayPut(Bytes& px, int w, int x, int y, std::uint8_t c) {
  if (x >= 0 && y >= 0 && x < w && y * w + x < static_cast<int>(px.size()))
    px[static_cast<std::size_t>(y * w + x)] = c;
}

Bytes sysdisplayPlate(int w, int h, std::uint8_t face, std::uint8_t rim) {
  Bytes px = sysdisplayGrid(w, h, face);
  for (int x = 0; x < w; ++x) sysdisplayPut(px, w, x, 0, rim), sysdisplayPut(px, w, x, h - 1, rim);
  for (int y = 0; y < h; ++y) sysdisplayPut(px, w, 0, y, rim), sysdisplayPut(px, w, w - 1, y, rim);
  return px;
}

// An ellipse outline around the ring picture's origin, every step-th
// degree (1: a line, larger: dots).
Bytes ellipse(int orbit, std::uint8_t c, int step) {
  Bytes px = sysdisplayGrid(kRingW, kRingH);
  const double rx = kRadius[orbit + 1][0] / 10.0, ry = kRadius[orbit + 1][1] / 10.0;
  for (int a = 0; a < 720; a += step) {
    const double t = a * std::numbers::pi / 360;
    sysdisplayPut(px, kRingW, static_cast<int>(std::lround(kRingCX + rx * std::cos(t))),
                  static_cast<int>(std::lround(kRingCY + ry * std::sin(t))), c);
  }
  return px;
}

// A disc of diameter d: value(x, y, frame) gives each pixel inside.
template <class F>
Bytes disc(int d, F value) {
  Bytes px = sysdisplayGrid(d, d);
  const double r = d / 2.0;
  for (int y = 0; y < d; ++y)
    for (int x = 0; x < d; ++x) {
      const double dx = x + 0.5 - r, dy = y + 0.5 - r;
      if (dx * dx + dy * dy <= r * r) sysdisplayPut(px, d, x, y, value(x, y));
    }
  return px;
}

// A turning planet: four frames of a disc in colours 1..6 of its own
// palette (shades of one hue), a band moving across.
Bytes planet(int d, int hue) {
  std::vector<Bytes> frames;
  for (int f = 0; f < 4; ++f)
    frames.push_back(disc(
        d, [&](int x, int y) { return static_cast<std::uint8_t>(1 + ((x + y + 3 * f) / 4) % 6); }));
  testkit::PictureSpec spec;
  spec.width = spec.height = d;
  for (const Bytes& px : frames) spec.frames.push_back(testkit::spriteFrame(d, d, px));
  Bytes colours;
  for (int k = 0; k < 6; ++k) {
    const int v = 20 + 7 * k;
    const int r = hue & 1 ? v : v / 3, g = hue & 2 ? v : v / 3, b = hue & 4 ? v : v / 3;
    for (int c : {1, r, g, b}) colours.push_back(static_cast<std::uint8_t>(c));
  }
  spec.palette = testkit::PictureSpec::Palette{1, colours};
  return testkit::pictureEntry(spec);
}

// The shading mask of a planet of diameter d: 32 frames, one per angle
// class; the half turned away from the sun dims by 6.
Bytes shadingMask(int d) {
  std::vector<Bytes> frames;
  for (int c = 0; c < 32; ++c) {
    const double t = c * std::numbers::pi / 16;
    frames.push_back(disc(d, [&](int x, int y) {
      const double dx = x + 0.5 - d / 2.0, dy = y + 0.5 - d / 2.0;
      return static_cast<std::uint8_t>(dx * std::cos(t) - dy * std::sin(t) > 0 ? 6 : 0);
    }));
  }
  return testkit::spritePicture(d, d, frames);
}

// A ship icon of the icon row: a wedge in colour c.
Bytes rowIcon(std::uint8_t c) {
  constexpr int w = 14, h = 9;
  Bytes px = sysdisplayGrid(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w - std::abs(2 * y - (h - 1)); ++x) sysdisplayPut(px, w, x, y, c);
  return testkit::spritePicture(w, h, {px});
}

}  // namespace

void systemDisplayPictures(std::vector<Bytes>& e) {
  if (e.size() < 288) e.resize(288, testkit::spritePicture(1, 1, {Bytes{1}}));
  const auto at = [&e](int n) -> Bytes& { return e[static_cast<std::size_t>(n)]; };
  for (int c = 0; c < 8; ++c) {
    const auto colour = static_cast<std::uint8_t>(100 + 8 * c);
    at(35 + c) = testkit::spritePicture(7, 9, {sysdisplayPlate(7, 9, colour, 15)});  // colony flag
    at(43 + c) =
        testkit::spritePicture(5, 7, {sysdisplayPlate(5, 7, colour, colour)});  // outpost flag
  }
  at(73) = testkit::spritePicture(kFrameW, kFrameH, {[] {
                                    Bytes px = sysdisplayPlate(kFrameW, kFrameH, 0, 60);
                                    for (int x = 1; x < kFrameW - 1; ++x)
                                      for (int y = 1; y < 46; ++y)
                                        sysdisplayPut(px, kFrameW, x, y, 30);  // the title bar
                                    return px;
                                  }()});
  at(75) = testkit::spritePicture(30, 30, {[] {
                                    Bytes px = sysdisplayGrid(30, 30);
                                    for (int i = 0; i < 30; ++i)
                                      for (int k = 0; k < 2; ++k) {
                                        const auto c = static_cast<std::uint8_t>(73 + i % 9);
                                        sysdisplayPut(px, 30, i, k, c),
                                            sysdisplayPut(px, 30, i, 29 - k, c),
                                            sysdisplayPut(px, 30, k, i, c),
                                            sysdisplayPut(px, 30, 29 - k, i, c);
                                      }
                                    return px;
                                  }()});
  for (int k = 0; k < 5; ++k)
    at(77 + k) = testkit::spritePicture(kRingW, kRingH, {ellipse(k, 24, 1)});
  at(82) = testkit::spritePicture(60, 20, {sysdisplayPlate(60, 20, 70, 15)});
  for (int cls = 0; cls < 7; ++cls) {
    const auto c = static_cast<std::uint8_t>(cls == 6 ? 8 : 200 + 6 * cls);
    at(83 + cls) = testkit::spritePicture(32, 32, {disc(32, [c](int, int) { return c; })});
  }
  {
    std::vector<Bytes> belts;
    for (int k = 0; k < 5; ++k) belts.push_back(ellipse(k, 27, 5));
    at(91) = testkit::spritePicture(kRingW, kRingH, belts);
  }
  for (int climate = 0; climate < 10; ++climate)
    for (int size = 0; size < 5; ++size)
      at(92 + 5 * climate + size) = planet(kPlanetSize[size], 1 + climate % 7);
  at(142) = planet(24, 3);
  for (int size = 0; size < 4; ++size) at(143 + size) = shadingMask(kPlanetSize[size]);
  at(147) = shadingMask(24);
  for (int k = 0; k < 15; ++k) at(273 + k) = rowIcon(static_cast<std::uint8_t>(100 + 8 * k));
}

std::vector<ClassicValue> systemDisplayValues() {
  Bytes radii;
  for (const auto& r : kRadius) {
    Bytes b = le16s({r[0], r[1]});
    radii.insert(radii.end(), b.begin(), b.end());
  }
  // The potential popup's formats, each exactly as long as the space
  // before the next: margins (byte 7 "M"), alignment (byte 26) and lines.
  return {
      {0xEB4C1, radii, "orbit radii in tenths of a pixel: inner limit, orbits 0..4, outer limit"},
      {0xA1C66, le16s({30, 31, 32, 33, 34, 35, 36}),
       "the special buildings of the planet info box"},
      {0x179C4D,
       text("\x07M25,30.\x1a"
            "0%s"),
       "potential popup: margins, label"},
      {0x179C5A,
       text("\x1a"
            "1"),
       "potential popup: right alignment"},
      {0x179C5D, text("%d\r"), "potential popup: number, line break"},
      {0x179C61,
       text("\x1a"
            "0%s\x1a"
            "10\r"),
       "potential popup: label and 0"},
      {0x179C6A,
       text("\x1a"
            "0%s\x1a"
            "1%d\r"),
       "potential popup: label and number"},
      {0x179C74, text("\x07M25,27."), "potential popup: margins of a line without modifier"},
      {0x179C7D,
       text("\x1a"
            "0%s\x1a"
            "1--\r"),
       "potential popup: label without modifier"},
      {0x179C87, text("\x07M25,17."), "potential popup: margins of a modifier line"},
      {0x179C90,
       text("\x1a"
            "0%s"),
       "potential popup: modifier label"},
      {0x179C95,
       text("\x1a"
            "0%s\x1a"
            "1"),
       "potential popup: modifier sign"},
      {0x179C9C, text("%d%%\r"), "potential popup: modifier percent"},
  };
}

void systemDisplayTexts(std::vector<std::string>& h) {
  const std::pair<int, const char*> texts[] = {
      {351, "Gas giant"},
      {352, "Asteroid belt"},
      {353, " outpost)"},
      {354, "Max pop %d"},
      {355, "%s ships"},
      {356, "%d colony ship"},
      {357, "%d colony ships"},
      {358, "%d outpost ship"},
      {359, "%d outpost ships"},
      {360, "%d transport"},
      {361, "%d transports"},
      {362, "%s system"},
      {363, "Unexplored"},
      {364, "Wormhole to %s"},
      {365, "Wormhole"},
      {368, "Population"},
      {369, "Food"},
      {370, "Industry"},
      {371, "Research"},
      {372, "Climate"},
      {373, "Climate"},
      {374, "Gravity"},
      {375, "Gravity"},
      {376, "%s potential"},
      {377, "Gate"},
      {378, "Gate"},
      {379, "Artemis net ("},
      {380, "Dimensional portal ("},
      {385, "Pop %d/%d"},
      {393, "-"},
      {394, "+"},
      {395, "+"},
      {396, "-"},
  };
  for (const auto& [n, t] : texts) {
    if (static_cast<std::size_t>(n) < h.size()) h[static_cast<std::size_t>(n)] = t;
  }
}

}  // namespace starmantle::fakegame
