// The combat screen's archives: the panel, buttons, star layers, markers
// and masks of COMBAT.LBX, the missiles (CMBTMISL.LBX), the ships of every
// banner colour with their side palettes (CMBTSHP.LBX), the monsters and
// their palettes (MONSTER.LBX), the fighters (CMBTFGTR.LBX) and the
// defended planets (CMBTPLNT.LBX), with the archive names and missile group
// layouts of the classic data. Invented shapes and colours: ships are drawn
// in colours 32..63 and recoloured per side, fighters and radar planets in
// 80..95.
#include <fmt/format.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "base/files.h"
#include "fakegame/buttons.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "fakegame/typeface.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

std::size_t at(int w, int x, int y) { return static_cast<std::size_t>(y * w + x); }

// A w x h grid with a plate of colour c framed by c + 2.
Bytes plateGrid(int w, int h, int c) {
  Bytes px(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      px[at(w, x, y)] = static_cast<std::uint8_t>(edge ? c + 2 : c);
    }
  return px;
}

// A w x h grid of colour face framed by rim.
Bytes plateGridOf(int w, int h, std::uint8_t face, std::uint8_t rim) {
  Bytes px(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      px[at(w, x, y)] = edge ? rim : face;
    }
  return px;
}

Bytes plate(int w, int h, int c, int frames = 1) {
  std::vector<Bytes> fs;
  for (int f = 0; f < frames; ++f) fs.push_back(plateGrid(w, h, c + f));
  return testkit::spritePicture(w, h, fs);
}

// A labelled button of two frames, the second shown pressed or on.
Bytes combatscreenButton(const Typeface& face, int w, int h, std::string_view label) {
  return buttonPicture(face, w, h, label, kCombatResting, kCombatPressed);
}

// An option's light: frame 0 off (hollow), frame 1 on (lit).
Bytes optionLight() {
  std::vector<Bytes> fs;
  for (int on = 0; on < 2; ++on) {
    Bytes px(8 * 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool edge = x == 0 || y == 0 || x == 7 || y == 7;
        px[at(8, x, y)] = edge ? kCombatResting.rim : on ? kCombatResting.ink : kCombatResting.face;
      }
    fs.push_back(std::move(px));
  }
  return testkit::spritePicture(8, 8, fs);
}

// The options panel that slides up from (248, 298): the info button at
// its top and the self-destruct button below it are drawn over it, then
// the five options' lights at (19, 88 + 16 k), each named to its right.
Bytes optionsPanel(const Typeface& face) {
  constexpr int w = 160, h = 180;
  Bytes px = plateGridOf(w, h, kCombatResting.face, kCombatResting.rim);
  face.label(px, w, h, "Options", 10, true, kCombatResting.ink, 0, w / 2, 78);
  const char* names[5] = {"Missile impact", "Double speed", "Legal squares", "Show shields",
                          "Show grid"};
  for (int k = 0; k < 5; ++k) {
    const int y = 88 + 16 * k + 4;
    face.label(px, w, h, names[k], 9, false, kCombatResting.ink, 0,
               32 + face.width(names[k], 9, false) / 2, y);
  }
  return testkit::spritePicture(w, h, {px});
}

void disc(Bytes& px, int w, int cx, int cy, int r, std::uint8_t c) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x)
      if (x >= 0 && y >= 0 && x < w && y < static_cast<int>(px.size()) / w &&
          (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
        px[at(w, x, y)] = c;
}

// A line of n pixels from (cx, cy) toward the direction d (steps of 22.5
// degrees counter-clockwise from +x on the screen).
void ray(Bytes& px, int w, int cx, int cy, int d, int n, std::uint8_t c) {
  const double a = d * std::numbers::pi / 8;
  for (int i = 0; i <= n; ++i) {
    const int x = cx + static_cast<int>(std::lround(i * std::cos(a)));
    const int y = cy - static_cast<int>(std::lround(i * std::sin(a)));
    if (x >= 0 && y >= 0 && x < w && y < static_cast<int>(px.size()) / w) px[at(w, x, y)] = c;
  }
}

// A ship of 20 frames (4 steps of directions 0..4): a hull of colour 36 +
// step with a bright nose along the direction; bigger pictures for higher
// numbers.
Bytes shipSprite(int number) {
  const int w = number % 3 == 0 ? 36 : number % 3 == 1 ? 56 : 76;
  std::vector<Bytes> fs;
  for (int d = 0; d < 5; ++d)
    for (int s = 0; s < 4; ++s) {
      Bytes px(static_cast<std::size_t>(w * w));
      disc(px, w, w / 2, w / 2, w / 4, static_cast<std::uint8_t>(36 + s));
      ray(px, w, w / 2, w / 2, d, w / 2 - 2, 60);
      fs.push_back(std::move(px));
    }
  return testkit::spritePicture(w, w, fs);
}

// A palette picture: 32 colours from dark to bright of the base (6-bit).
Bytes palettePicture(int start, int n, int r, int g, int b) {
  testkit::PictureSpec spec;
  spec.width = spec.height = 1;
  testkit::PictureSpec::Palette pal;
  pal.start = start;
  for (int i = 0; i < n; ++i) {
    const auto k = [&](int v) { return static_cast<std::uint8_t>(v * (12 + i) / (11 + n)); };
    pal.entries.insert(pal.entries.end(), {0, k(r), k(g), k(b)});
  }
  spec.palette = pal;
  spec.frames = {testkit::spriteFrame(1, 1, Bytes{1})};
  return testkit::pictureEntry(spec);
}

// A sparse field of stars over 640 x 480 in colours c..c+2.
Bytes starLayer(int step, int c, int seed) {
  Bytes px(static_cast<std::size_t>(640 * 480));
  unsigned v = static_cast<unsigned>(seed);
  for (int i = 0; i < 640 * 480 / step; ++i) {
    v = v * 1103515245u + 12345u;
    const int x = static_cast<int>((v >> 8) % 640), y = static_cast<int>((v >> 4) % 480);
    px[at(640, x, y)] = static_cast<std::uint8_t>(c + static_cast<int>(v % 3));
  }
  return testkit::spritePicture(640, 480, {px});
}

// A 98 x 98 mask: the sector of quarter j (centred on j · 90 degrees) of a
// disc of radius r, or the two diagonals through the middle.
Bytes shieldMask(int r, int j) {
  Bytes px(98 * 98);
  for (int y = 0; y < 98; ++y)
    for (int x = 0; x < 98; ++x) {
      const int dx = x - 49, dy = 49 - y;
      if (dx * dx + dy * dy > r * r) continue;
      const double a = std::atan2(dy, dx) * 180 / std::numbers::pi - 90 * j;
      const double m = std::fmod(a + 540, 360) - 180;
      if (m >= -45 && m < 45) px[at(98, x, y)] = static_cast<std::uint8_t>(200 + j);
    }
  return testkit::spritePicture(98, 98, {px});
}

Bytes shieldDivider(int r) {
  Bytes px(98 * 98);
  for (int i = -r; i <= r; ++i) {
    const int d = static_cast<int>(i * 0.7071);
    px[at(98, 49 + d, 49 + d)] = 205;
    px[at(98, 49 + d, 49 - d)] = 205;
  }
  return testkit::spritePicture(98, 98, {px});
}

// A ring of n frames growing one pixel a frame: the current-ship marker.
Bytes marker(int w) {
  std::vector<Bytes> fs;
  for (int f = 0; f < 4; ++f) {
    Bytes px(static_cast<std::size_t>(w * w));
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < w; ++x) {
        const bool edge = x == f || y == f || x == w - 1 - f || y == w - 1 - f;
        const bool inside = x >= f && y >= f && x <= w - 1 - f && y <= w - 1 - f;
        if (edge && inside && (x + y) % 4 < 2) px[at(w, x, y)] = 178;
      }
    fs.push_back(std::move(px));
  }
  return testkit::spritePicture(w, w, fs);
}

// A missile group's picture: a 46 x 46 sprite with a small head of colour c
// (+ frame) at the middle and a tail away from the facing.
Bytes missile(int kind, int facing) {
  std::vector<Bytes> fs;
  for (int f = 0; f < 3; ++f) {
    Bytes px(46 * 46);
    ray(px, 46, 23, 23, (facing + 8) % 16, 6, static_cast<std::uint8_t>(186));
    disc(px, 46, 23, 23, 2, static_cast<std::uint8_t>(188 + 8 * (kind % 4) + f));
    fs.push_back(std::move(px));
  }
  return testkit::spritePicture(46, 46, fs);
}

// The panel below the view: a frame of colour 206 on 205 with the boxes
// the panels draw into left dark.
Bytes panel() {
  Bytes px = plateGrid(640, 129, 205);
  for (const auto& [x1, y1, x2, y2] :
       {std::array{14, 10, 103, 117}, std::array{400, 10, 490, 117}, std::array{509, 10, 632, 117}})
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) px[at(640, x, y)] = 0;
  return testkit::spritePicture(640, 129, {px});
}

Bytes monsterSprite(int number) {
  Bytes one = shipSprite(number);
  return one;
}

// The banner colours' side palettes: a ramp of 32 colours each.
constexpr std::array<std::array<int, 3>, 8> kBanner = {{{63, 10, 6},
                                                        {8, 60, 12},
                                                        {10, 24, 62},
                                                        {62, 58, 8},
                                                        {60, 10, 58},
                                                        {8, 58, 60},
                                                        {62, 34, 6},
                                                        {40, 8, 62}}};

Bytes cmbtShp() {
  std::vector<Bytes> e;
  std::vector<Bytes> ships;
  for (int n = 0; n < 44; ++n) ships.push_back(n < 12 ? shipSprite(n) : plate(8, 8, 40));
  for (int c = 0; c < 8; ++c) {
    for (int n = 0; n < 44; ++n) e.push_back(ships[static_cast<std::size_t>(n)]);
    const auto& [r, g, b] = kBanner[static_cast<std::size_t>(c)];
    e.push_back(palettePicture(0, 32, r, g, b));
  }
  return testkit::lbxArchive(e);
}

// MONSTER.LBX: monster pictures by number (25 for picture 44), the palettes
// of sides 8..14 at 13..19.
Bytes monsters() {
  std::vector<Bytes> e;
  for (int n = 0; n < 40; ++n) {
    if (n >= 13 && n <= 19)
      e.push_back(palettePicture(0, 32, 20 + 5 * (n - 13), 50 - 4 * (n - 13), 30));
    else
      e.push_back(n < 30 ? monsterSprite(n) : plate(8, 8, 44));
  }
  return testkit::lbxArchive(e);
}

// CMBTFGTR.LBX: 64 fighter pictures per empire side, 16 of the Veydrans'.
Bytes fighters() {
  std::vector<Bytes> e;
  for (int i = 0; i < 80; ++i) {
    Bytes px(10 * 10);
    disc(px, 10, 5, 5, 2, static_cast<std::uint8_t>(82 + i % 12));
    ray(px, 10, 5, 5, i % 16, 4, 94);
    e.push_back(testkit::spritePicture(10, 10, {px}));
  }
  return testkit::lbxArchive(e);
}

// CMBTPLNT.LBX: per climate 0..9 the planets of sizes 0..4, then the
// climate's palette (colours 208..223).
Bytes planets() {
  std::vector<Bytes> e;
  for (int c = 0; c < 10; ++c) {
    for (int s = 0; s < 5; ++s) {
      const int w = 30 + 15 * s;
      Bytes px(static_cast<std::size_t>(w * w));
      disc(px, w, w / 2, w / 2, w / 2 - 1, 210);
      disc(px, w, w / 2 - w / 8, w / 2 - w / 8, w / 4, 216);
      e.push_back(testkit::spritePicture(w, w, {px}));
    }
    e.push_back(palettePicture(208, 16, 20 + 4 * c, 40 - 2 * c, 50 - 3 * c));
  }
  return testkit::lbxArchive(e);
}

// A falling bomb (144..159) or biological bomb (160..175) by facing.
Bytes bomb(bool bio, int facing) {
  Bytes px(34 * 34);
  ray(px, 34, 17, 17, (facing + 8) % 16, 8, 186);
  disc(px, 34, 17, 17, 3, static_cast<std::uint8_t>(bio ? 173 : 170));
  return testkit::spritePicture(34, 34, {px});
}

Bytes missiles() {
  std::vector<Bytes> e;
  for (int kind = 0; kind < 7; ++kind)
    for (int f = 0; f < 16; ++f) e.push_back(missile(kind, f));
  while (e.size() < 144) e.push_back(plate(2, 2, 186));
  for (const bool bio : {false, true})
    for (int f = 0; f < 16; ++f) e.push_back(bomb(bio, f));
  return testkit::lbxArchive(e);
}

// MONSTFX.LBX (the archive named by E string 224): the monsters' death
// strips 69..78, 16 frames for each of the five stored directions: a
// shrinking body in the attacker's colours.
Bytes monsterStrips() {
  std::vector<Bytes> e;
  for (int n = 0; n < 79; ++n) {
    if (n < 69) {
      e.push_back(plate(2, 2, 44));
      continue;
    }
    const int w = n % 2 == 0 ? 40 : 20;
    std::vector<Bytes> fs;
    for (int d = 0; d < 5; ++d)
      for (int s = 0; s < 16; ++s) {
        Bytes px(static_cast<std::size_t>(w * w));
        disc(px, w, w / 2, w / 2, std::max(1, (w / 2 - 1) * (16 - s) / 16),
             static_cast<std::uint8_t>(40 + s % 8));
        ray(px, w, w / 2, w / 2, d, w / 2 - 2, 60);
        fs.push_back(std::move(px));
      }
    e.push_back(testkit::spritePicture(w, w, fs));
  }
  return testkit::lbxArchive(e);
}

// The group layouts: eight points on a ring and four on a square around the
// group's place, turned with the facing.
Bytes groupPoints(int points, int radius) {
  std::vector<int> v;
  for (int f = 0; f < 16; ++f)
    for (int p = 0; p < points; ++p) {
      const double a = (f * 22.5 + p * 360.0 / points) * std::numbers::pi / 180;
      v.push_back(static_cast<int>(std::lround(radius * std::cos(a))));
      v.push_back(-static_cast<int>(std::lround(radius * std::sin(a))));
    }
  Bytes b;
  for (int x : v) {
    b.push_back(static_cast<std::uint8_t>(x & 0xFF));
    b.push_back(static_cast<std::uint8_t>((x >> 8) & 0xFF));
  }
  return b;
}

}  // namespace

void combatScreenPictures(const Typeface& face, std::vector<Bytes>& e) {
  const Bytes keep5 = e.size() > 5 ? e[5] : Bytes{};
  const Bytes keep11 = e.size() > 11 ? e[11] : Bytes{};
  e.assign(91, Bytes{});
  for (int i = 0; i < 91; ++i) e[static_cast<std::size_t>(i)] = plate(8, 8, 40 + i % 20);
  e[0] = panel();
  e[1] = combatscreenButton(face, 58, 18, "Scan");
  e[2] = optionLight();
  e[3] = combatscreenButton(face, 90, 18, "Self-destruct");
  e[4] = plate(26, 40, 172, 4);
  e[7] = combatscreenButton(face, 44, 14, "Weapons");
  e[8] = combatscreenButton(face, 44, 14, "Specials");
  e[9] = optionsPanel(face);
  e[10] = combatscreenButton(face, 58, 18, "Info");
  for (int i = 0; i < 4; ++i) e[static_cast<std::size_t>(12 + i)] = shieldDivider(24 + 8 * i);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      e[static_cast<std::size_t>(16 + 4 * i + j)] = shieldMask(24 + 8 * i, j);
  e[32] = marker(26);
  e[33] = marker(46);
  e[34] = marker(76);
  e[35] = starLayer(300, 140, 35);
  e[37] = plate(24, 24, 176);
  e[38] = plate(24, 24, 179);
  e[42] = plate(9, 9, 182);
  e[43] = plate(90, 8, 184);
  e[44] = plate(90, 4, 186);
  e[45] = plate(88, 89, 188);
  e[46] = starLayer(600, 11, 46);
  e[47] = starLayer(900, 21, 47);
  e[48] = starLayer(1500, 29, 48);
  e[49] = plate(8, 8, 190);
  e[50] = combatscreenButton(face, 58, 18, "Auto");
  e[51] = combatscreenButton(face, 58, 18, "Board");
  e[52] = combatscreenButton(face, 58, 18, "Wait");
  e[53] = combatscreenButton(face, 58, 18, "Retreat");
  e[54] = combatscreenButton(face, 58, 18, "Done");
  for (int c = 0; c < 8; ++c)
    for (int s = 1; s <= 4; ++s) {
      Bytes px(8 * 8);
      disc(px, 8, 4, 4, 1 + s / 2, static_cast<std::uint8_t>(82 + 2 * s));
      e[static_cast<std::size_t>(c * 4 + s + 54)] = testkit::spritePicture(8, 8, {px});
    }
  e[87] = plate(88, 5, 192);
  e[88] = plate(88, 5, 194);
  e[89] = plate(88, 5, 196);
  if (!keep5.empty()) e[5] = keep5;
  if (!keep11.empty()) e[11] = keep11;
}

// clang-format off
std::vector<ClassicValue> combatScreenValues() {
  return {
      {0x178E34, text("combat.lbx"),   "the combat screen's archive name"},
      {0x178E3F, text("cmbtmisl.lbx"), "the missiles' archive name"},
      {0x178E4C, text("cmbtsfx.lbx"),  "the combat effects' archive name"},
      {0x178E58, text("sphersfx.lbx"), "the spherical blasts' archive name"},
      {0x178E65, text("cmbtshp.lbx"),  "the ships' archive name"},
      {0x178E71, text("monster.lbx"),  "the monsters' archive name"},
      {0x178E7D, text("cmbtfgtr.lbx"), "the fighters' archive name"},
      {0x178E92, text("cmbtplnt.lbx"), "the defended planets' archive name"},
      {0x1829DB, text("beams.lbx"),    "the beams' archive name"},
      {0x3B83D,  groupPoints(8, 10),   "missile groups: eight points per facing"},
      {0x3BA3D,  groupPoints(4, 7),    "missile groups: four points per facing"},
  };
}
// clang-format on

void combatScreenEStrings(std::vector<std::string>& eStrings) {
  if (eStrings.size() > 224) eStrings[224] = "monstfx.lbx";
}

Result<void> writeCombatScreenFiles(const std::filesystem::path& dir) {
  for (const auto& [name, bytes] :
       {std::pair{"CMBTMISL.LBX", missiles()}, std::pair{"CMBTSHP.LBX", cmbtShp()},
        std::pair{"MONSTER.LBX", monsters()}, std::pair{"CMBTFGTR.LBX", fighters()},
        std::pair{"CMBTPLNT.LBX", planets()}, std::pair{"MONSTFX.LBX", monsterStrips()}}) {
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r) return r;
  }
  return {};
}

}  // namespace starmantle::fakegame
