// The classic tables of a new galaxy (star classes, bodies, planets,
// specials, nebulas) with invented values, the star-name archive and the
// race-options background.
#include <array>
#include <functional>
#include <string>

#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// Cells are laid out row after row, one byte each, so cell (r, c) lies at r * columns + c. The
// result of value is cut to its low 8 bits, so a function given here has to stay within 0 to 255.
Bytes table(int rows, int columns, const std::function<int(int, int)>& value) {
  Bytes b;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) b.push_back(static_cast<std::uint8_t>(value(r, c)));
  return b;
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Bodies by row and spectral class: more for the middle classes and the
// higher rows.
Bytes bodies() {
  // Row 0 gives 1 body, or 2 in classes 2 and 3. Row 9 gives 1 + 9 / 2 = 5, and the extra body of
  // classes 2 and 3 would make it 6. The upper bound holds it at 5, the number of orbits a row of
  // bodyTypes has.
  return table(10, 6,
               [](int r, int c) { return clamp(1 + r / 2 + (c == 2 || c == 3 ? 1 : 0), 1, 5); });
}

// Body types by row and orbit: mostly planets (3), gas giants (2) further
// out, asteroids (1) and the type 4 of asteroids or a companion star, which
// row 1 holds in orbit 0.
Bytes bodyTypes() {
  // Static storage lets the lambda below read the array without capturing it. The sizes here must
  // agree with the 10 and 5 passed to table.
  static constexpr std::array<std::array<int, 5>, 10> kTypes{{{3, 3, 2, 2, 1},
                                                              {4, 3, 3, 2, 2},
                                                              {3, 3, 3, 2, 4},
                                                              {1, 3, 2, 3, 2},
                                                              {3, 2, 3, 2, 3},
                                                              {3, 3, 2, 4, 2},
                                                              {1, 3, 3, 3, 2},
                                                              {3, 4, 2, 2, 3},
                                                              {3, 3, 3, 3, 1},
                                                              {2, 3, 2, 2, 2}}};
  return table(10, 5, [](int r, int o) {
    return kTypes[static_cast<std::size_t>(r)][static_cast<std::size_t>(o)];
  });
}

// Star names of two or three invented syllables.
Bytes starNames() {
  // The syllables are lower case because the loop turns the first letter into a capital by
  // arithmetic. Their number must stay equal to the 24 used as modulus below.
  static constexpr std::array<std::string_view, 24> kSyllables{
      "al",  "bor", "cen", "dra", "el",   "fen", "gar", "hel", "is", "jor", "kal", "lum",
      "mir", "nox", "or",  "pel", "quor", "ras", "sol", "tir", "ul", "ves", "wen", "zar"};
  constexpr int kNames = 829, kSize = 15;
  // The records start as zeros, so the bytes behind a short name are its padding and its
  // terminator.
  Bytes records(static_cast<std::size_t>(kNames * kSize), 0);
  for (int i = 0; i < kNames; ++i) {
    std::string name;
    name += kSyllables[static_cast<std::size_t>(i % 24)];
    // 7 * i alone repeats with the first syllable after 24 names; i / 24 shifts the second
    // syllable by one in each such round. Name 1 is "Borhel" and name 25, with (1 + 175) % 24 = 8,
    // is "Boris". The pairs come round again after 24 * 24 = 576 names.
    name += kSyllables[static_cast<std::size_t>((i / 24 + 7 * i) % 24)];
    // Name 9 takes syllables 9, 63 % 24 = 15 and 9 / 7 = 1, which makes "Jorpelbor".
    if (i % 3 == 0) name += kSyllables[static_cast<std::size_t>((i / 7) % 24)];
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    // At most 14 characters keep a zero at the end of the 15-byte record. Three syllables of up to
    // four letters reach 12, so the cut matters once longer syllables are added.
    name.resize(std::min<std::size_t>(name.size(), kSize - 1));
    std::copy(name.begin(), name.end(), records.begin() + i * kSize);
  }
  // The order fixes the entry numbers: the home star names are entry 0 and the 829 generated
  // records entry 1.
  return testkit::lbxArchive({homeStarNames(), testkit::lbxTable(kNames, kSize, records)});
}

}  // namespace

// clang-format off
std::vector<ClassicValue> galaxyValues() {
  // Several tables fill the room up to the next address exactly: bodies() has 60 bytes and
  // 0x17D680 + 60 is 0x17D6BC, where bodyTypes() starts, whose 50 bytes end at 0x17D6EE. A changed
  // row or column count would make neighbours overlap.
  return {
      {0x1798C0, text("(%s)"),              "a star name's label, measured"},
      {0x1798C5, text("w"),                 "appended to short star names before measuring"},
      {0x1798D1, text("starname.lbx"),      "name of the star-name archive"},
      {0x1798DE, text("raceopt.lbx"),       "name of the race-options archive"},
      {0x179845, text("starbg.lbx"),        "name of the nebula archive"},
      {0x17D83E, Bytes{10, 8, 6, 12, 10, 8, 15, 14, 12, 15, 15, 15, 12, 14, 16, 8, 10, 12, 2, 4, 6},
                                            "spectral class weights by galaxy age (class 6, the black hole, last)"},
      {0x17D680, bodies(),                  "number of bodies by row and spectral class"},
      {0x8BB39, Bytes{3, 4, 5, 4, 5, 5, 5, 5, 4, 4, 4, 3, 3, 3, 2}, "orbit weights by galaxy age"},
      {0x17D6BC, bodyTypes(),               "body type by row and orbit"},
      {0x17D7F7, Bytes{1, 3, 7, 9, 10},     "cumulative planet size thresholds"},
      {0x17D6EE, table(10, 6, [](int r, int c) { return clamp(r / 3 + (c >= 4 ? 1 : 0), 0, 4); }),
                                            "mineral richness by row and spectral class"},
      {0x17D72A, table(5, 5, [](int m, int s) { return clamp((m + s) / 3, 0, 2); }),
                                            "gravity by mineral richness and size"},
      {0x17D761, table(6, 5, [](int c, int o) { return clamp(o - c / 3, 0, 3); }),
                                            "climate group by spectral class and orbit"},
      {0x17D7A7, table(10, 4, [](int c, int g) { return (3 * c + 7 * g) % 6; }),
                                            "climate weights by climate and group, galaxy ages 0 and 1"},
      {0x17D7CF, table(10, 4, [](int c, int g) { return (5 * c + 3 * g) % 7; }),
                                            "climate weights by climate and group, galaxy age 2"},
      {0x17D826, Bytes{64},                 "star special threshold"},
      {0x17D832, Bytes{0, 3, 10, 10, 8, 8, 6, 6, 4, 0, 5, 0}, "star special weights"},
      {0x8BB4E, Bytes{24, 0},               "a black hole's extent in map units"},
      {0x1783DA, Bytes{0},                  "patch: black holes replaced (0xFF)"},
      {0x178749, Bytes{0},                  "patch: no nebulas"},
      {0x178461, Bytes{0},                  "patch: special 7 becomes 4 (254, 255)"},
      {0x1784DD, Bytes{0, 0, 0},            "patch options 0 to 2"},
  };
}
// clang-format on

Bytes starNameArchive() { return starNames(); }

Bytes raceOptions(const Typeface& face) {
  // Lines every 40 rows: a sprite keeps the file small.
  Bytes px(640 * 480, 0);
  // Twelve lines, at rows 0, 40 and so on to 440, are drawn in colour 3; the rest stays 0.
  for (std::size_t y = 0; y < 480; y += 40)
    std::fill_n(px.begin() + static_cast<std::ptrdiff_t>(y * 640), 640, 3);
  std::vector<Bytes> entries{testkit::spritePicture(640, 480, {px})};
  // The background is already entry 0 when the vector is handed on, so this call has to come after
  // it and before the archive is built.
  raceOptPictures(face, entries);
  return testkit::lbxArchive(entries);
}

}  // namespace starmantle::fakegame
