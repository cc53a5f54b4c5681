// The race selection, the emperor-name and banner popups and the custom-race
// screen in the synthetic game directory: their archive and file names,
// keys and texts in the classic data. Invented shapes, colours and texts.
#include <fmt/format.h>

#include <array>
#include <string>
#include <vector>

#include "fakegame/buttons.h"
#include "fakegame/classic.h"
#include "fakegame/etexts.h"
#include "fakegame/fakegame.h"
#include "fakegame/typeface.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {

namespace {

constexpr int kRaceselRaces = 13;

// A w x h sprite: a border of colour edge around fill (0 leaves the inside
// transparent) and a label in the middle.
Bytes raceselPanel(const Typeface& face, int w, int h, std::uint8_t edge, std::uint8_t fill,
                   std::string_view label, int ppem = 12) {
  Bytes px(static_cast<std::size_t>(w * h), fill);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2)
        px[static_cast<std::size_t>(y * w + x)] = edge;
    }
  }
  if (!label.empty()) face.label(px, w, h, label, ppem, true, kMint, kViolet, w / 2, h / 2);
  return px;
}

// A two-frame button: dark when off, lit when on.
Bytes twoFrames(const Typeface& face, int w, int h, std::string_view label) {
  return buttonPicture(face, w, h, label);
}

Bytes one(const Typeface& face, int w, int h, std::uint8_t edge, std::uint8_t fill,
          std::string_view label, int ppem = 12) {
  return testkit::spritePicture(w, h, {raceselPanel(face, w, h, edge, fill, label, ppem)});
}

std::string raceLabel(int r) { return raceName(r); }

}  // namespace

Bytes raceSelPictures(const Typeface& face) {
  std::vector<Bytes> e(34 + 8 * kRaceselRaces);
  e[0] = one(face, 300, 322, kMint, 0, "");
  for (int i = 0; i < 14; ++i)
    e[1 + i] = twoFrames(face, 122, 44, i < kRaceselRaces ? raceLabel(i) : "Custom");
  for (int r = 0; r < 14; ++r)
    e[15 + r] = one(face, 288, 310, kViolet, static_cast<std::uint8_t>(20 + 12 * r),
                    r < kRaceselRaces ? raceLabel(r) : "Custom race", 20);
  e[29] = one(face, 230, 30, kViolet, 0, "Choose a look");
  e[30] = e[31] = one(face, 4, 4, kViolet, kViolet, "");
  e[32] = one(face, 530, 345, kMint, 0, "Choose a banner");
  e[33] = one(face, 230, 30, kViolet, 0, "Choose a race");
  for (int r = 0; r < kRaceselRaces; ++r) {
    for (int c = 0; c < 8; ++c)
      e[static_cast<std::size_t>(34 + 8 * r + c)] = one(
          face, 84, 98, kMint, static_cast<std::uint8_t>(32 + 28 * c), fmt::format("{}", r), 14);
  }
  return testkit::lbxArchive(e);
}

// PATCH13.LBX: the custom-race screen's name plate and the last-race button.
Bytes patch13(const Typeface& face) {
  return testkit::lbxArchive(
      {one(face, 380, 40, kMint, kViolet, ""), twoFrames(face, 122, 44, "Last race")});
}

// RACEOPT.LBX 1..6 after the background of entry 0: the line marker (empty,
// chosen), the default and accept buttons, the custom-race screen, the
// marker of a line out of reach and the strip under the popups.
void raceOptPictures(const Typeface& face, std::vector<Bytes>& e) {
  e.resize(7);
  Bytes empty = raceselPanel(face, 14, 9, kMint, 0, "");
  Bytes chosen = raceselPanel(face, 14, 9, kMint, 200, "");
  e[1] = testkit::spritePicture(14, 9, {empty, chosen});
  e[2] = twoFrames(face, 70, 22, "Default");
  e[3] = twoFrames(face, 70, 22, "Accept");
  Bytes screen(640 * 480, 0);
  for (std::size_t y = 0; y < 480; y += 24)
    std::fill_n(screen.begin() + static_cast<std::ptrdiff_t>(y * 640), 640, 3);
  e[4] = testkit::spritePicture(640, 480, {screen});
  Bytes off = raceselPanel(face, 14, 9, 137, 0, "");
  for (int i = 2; i < 7; ++i) off[static_cast<std::size_t>(4 * 14 + i + 3)] = 137;
  e[5] = testkit::spritePicture(14, 9, {off});
  e[6] = one(face, 640, 50, kMint, kViolet, "");
}

// The pick costs: attribute a's levels -2, 2, 4 (attribute 0: -3, 3, 6;
// attribute 2: -4, 0, 5); governments 0, 1, 3, 5; abilities 2 but 0 (3),
// 2 (4), 3 (-4), 8 (3), 9 (-6) and 12 (-5).
const std::array<std::int8_t, 53>& pickCosts() {
  static const std::array<std::int8_t, 53> c = [] {
    std::array<std::int8_t, 53> c{};
    for (std::size_t a = 0; a < 9; ++a) c[3 * a] = -2, c[3 * a + 1] = 2, c[3 * a + 2] = 4;
    c[0] = -3, c[1] = 3, c[2] = 6;
    c[6] = -4, c[7] = 0, c[8] = 5;
    c[27] = 0, c[28] = 1, c[29] = 3, c[30] = 5;
    for (std::size_t k = 0; k < 22; ++k) c[31 + k] = 2;
    c[31] = 3, c[33] = 4, c[34] = -4, c[39] = 3, c[40] = -6, c[43] = -5;
    return c;
  }();
  return c;
}

// RACESTUF.LBX entries 0..5 (the screen's texts by language), 6 (the pick
// costs) and 8..13 (the specials' names by language), beside the race
// records of entry 7.
void raceStuffTexts(std::vector<Bytes>& e) {
  e.resize(14);
  for (int language = 0; language < 6; ++language) {
    std::vector<std::string> texts;
    for (int a = 0; a < 9; ++a) {
      texts.push_back(fmt::format("Attribute {}", a));
      for (int l = 1; l <= 3; ++l) texts.push_back(fmt::format("Level {}", l));
    }
    texts.push_back("Government");
    for (int g = 0; g < 4; ++g) texts.push_back(fmt::format("Rule {}", g));
    texts.push_back("Abilities");
    for (int k = 0; k < 22; ++k) texts.push_back(fmt::format("Ability {}", k));
    e[static_cast<std::size_t>(language)] = zeroSeparated(texts);
    std::vector<std::string> names{"Nothing"};
    for (int j = 1; j <= 9; ++j) names.push_back(fmt::format("Attr{} ", j - 1));
    for (int j = 10; j <= 30; ++j) names.push_back(fmt::format("Power{}", j - 10));
    names.push_back("Power5 lacking");  // pick 15 below zero
    e[static_cast<std::size_t>(8 + language)] = zeroSeparated(names);
  }
  e[6] = Bytes(pickCosts().begin(), pickCosts().end());
}

std::vector<ClassicValue> raceSelValues() {
  // clang-format off
  return {
      {0x178EFC, text("racestuf.lbx"), "the custom-race screen's texts and costs"},
      {0x178F09, text("raceopt.lbx"),  "the custom-race screen's pictures"},
      {0x178F15, text("patch13.lbx"),  "the custom-race screen's name plate"},
      {0x178F24, text("%"),            "the custom-race screen's percent sign"},
      {0x178F29, text("lastrace.rac"), "the last custom race, written"},
      {0x178F36, text("\x1b"),         "the custom-race screen's Escape"},
      {0x178F38, text("a"),            "the custom-race screen's accept key"},
      {0x178F3A, text("c"),            "the custom-race screen's default key"},
      {0x178F3C, text("racestuf.lbx"), "the race records (entry 7)"},
      {0x178F4C, text("lastrace.rac"), "the last custom race, read"},
      {0x178F59, text("racesel.lbx"),  "the race selection's pictures"},
      {0x178F65, text("patch13.lbx"),  "the last-race button"},
      {0x178F71, text("1/2"),          "a half in the race specials"},
      {0x178F75, text("1"),            "one"},
      {0x178F77, text("+"),            "a gain in the race specials"},
      {0x178F79, text(", "),           "the race specials' separator"},
      {0x178F88, text("\x1b"),         "the race selection's Escape"},
      {0x178F97, text("racename.lbx"), "the emperors' names"},
      {0x182A87, text("raceopt.lbx"),  "the race selection's background"},
      {0x17CF82, le16s({1, 0, 0, 0, 639, 479}), "the pointer region after a banner is chosen"},
  };
  // clang-format on
}

}  // namespace starmantle::fakegame
