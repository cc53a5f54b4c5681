// The races screen and the race report in the synthetic game directory:
// their pictures (races.lbx, racerprt.lbx), their messages in vosktext.lbx
// and vosktex2.lbx, and the layout tables and texts of the classic data
// they read. Invented shapes, colours and texts.
#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

#include "base/files.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "fakegame/typeface.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// The number of portraits and spy icons in racesArchive. They fill entries 32-44 and 46-58
// exactly, with fixed entries at 45 and 59, so a larger count would overwrite those.
constexpr int kRacesRaces = 13;
// The spy icon: narrow enough that five agents stand side by side.
constexpr int kSpyW = 12, kSpyH = 20;

// Low byte first, keeping the low 16 bits: 392 becomes 0x88, 0x01. A negative number comes out in
// two's complement, so the -1 that starts a help record below becomes 0xFF, 0xFF.
Bytes le16(int v) {
  return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF)};
}

Bytes words(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) {
    Bytes w = le16(v);
    b.insert(b.end(), w.begin(), w.end());
  }
  return b;
}

// The closing zero has to be added by hand because a string_view's range doesn't include one. It
// counts toward the space a text takes: "%s\r%s" fills six bytes, from 0x183F34 up to the next
// value at 0x183F3A.
Bytes cText(std::string_view s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

// A w x h box of colour c with a rim of c + 4 and, when given, a label;
// frames after the first show the label a pixel lower (pressed).
Bytes button(const Typeface& face, int w, int h, int c, std::string_view label, int frames = 2) {
  std::vector<Bytes> grids;
  for (int f = 0; f < frames; ++f) {
    Bytes px(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool rim = x < 1 || y < 1 || x >= w - 1 || y >= h - 1;
        // Only the inside changes with the frame, by 8: a button of colour 168 has 168 inside,
        // then 176, while its rim stays 172.
        px[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(rim ? c + 4 : c + 8 * f);
      }
    // An empty label is skipped, which the network box in racesArchive relies on.
    if (!label.empty()) face.label(px, w, h, label, 10, true, kMint, kViolet, w / 2, h / 2 + f);
    grids.push_back(std::move(px));
  }
  return testkit::spritePicture(w, h, grids);
}

Bytes solid(int w, int h, std::uint8_t c) {
  return testkit::spritePicture(w, h, {Bytes(static_cast<std::size_t>(w * h), c)});
}

// The background: two darker halves with a line between them.
Bytes background(const Typeface& face) {
  Bytes px(640 * 480, 0);
  // Pixels off the two lines get 1 rather than 0, so the whole background is filled.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      px[static_cast<std::size_t>(y * 640 + x)] = x == 319 || y == 20 ? kMint : 1;
  face.label(px, 640, 480, "Races", 14, true, kMint, 0, 320, 10);
  return testkit::spritePicture(640, 480, {px});
}

// A face of the race's colour with two eyes.
Bytes portrait(int race) {
  // Race 0 gets colour 100 and race 12 gets 148. racesArchive also asks for race 13, which gives
  // 152 for the extra portrait in entry 45.
  Bytes px(76 * 88, static_cast<std::uint8_t>(100 + 4 * race));
  for (int y = 30; y < 38; ++y)
    for (int x : {24, 25, 26, 27, 48, 49, 50, 51}) px[static_cast<std::size_t>(y * 76 + x)] = kMint;
  return testkit::spritePicture(76, 88, {px});
}

// A small figure of the race's colour.
Bytes spyIcon(int race) {
  Bytes px(kSpyW * kSpyH, 0);
  for (int y = 0; y < kSpyH; ++y)
    for (int x = 0; x < kSpyW; ++x) {
      // The head is 6 x 6 and the body 10 wide below it. The rest of the grid stays 0.
      const bool head = y < 6 && x >= 3 && x < 9;
      const bool body = y >= 6 && x >= 1 && x < 11;
      if (head || body)
        px[static_cast<std::size_t>(y * kSpyW + x)] =
            static_cast<std::uint8_t>(head ? kMint : 100 + 4 * race + 2);
    }
  return testkit::spritePicture(kSpyW, kSpyH, {px});
}

// A cross over a portrait.
Bytes eliminated() {
  Bytes px(76 * 88, 0);
  for (int y = 0; y < 88; ++y) {
    // Scales the 88 rows to the 76 columns: row 44 gives x 38 and row 87 gives 75, so the stroke
    // runs from corner to corner.
    const int x = y * 76 / 88;
    for (int d = 0; d < 3; ++d) {
      // The stroke is three pixels wide and is held inside the row. Without the limit, row 87
      // would reach x 77, index 6689 in a grid of 6688 pixels.
      px[static_cast<std::size_t>(y * 76 + std::min(x + d, 75))] = 40;
      // The mirrored stroke is held at column 0 for the same reason, as 75 - x - d falls to -2 on
      // the last row.
      px[static_cast<std::size_t>(y * 76 + std::max(75 - x - d, 0))] = 40;
    }
  }
  return testkit::spritePicture(76, 88, {px});
}

Bytes racesArchive(const Typeface& face) {
  // The entries are set by number, not pushed, so their order here doesn't matter, but the 64
  // slots must all be covered. The assignments below fill 0 to 63 without a gap.
  std::vector<Bytes> e(64);
  e[0] = background(face);
  e[1] = solid(6, 6, kMint);  // the arrow over carried spies
  e[2] = solid(12, 6, 40);    // a slider knob
  e[3] = solid(4, 88, 60);    // a slider track
  e[4] = solid(8, 8, kMint);  // the pointer
  e[5] = solid(10, 10, 40);   // the choosing pointer
  e[6] = button(face, 90, 19, 168, "Ignore");
  e[7] = button(face, 90, 19, 168, "Report");
  e[8] = button(face, 90, 19, 168, "Audience");
  e[9] = button(face, 90, 40, 172, "Return");
  constexpr const char* kMissions[] = {"Spy", "Sabot", "Hide"};
  // Seven copies of each mission's button, one for each of the seven slots laid out in raceValues:
  // 10-16 Spy, 17-23 Sabot, 24-30 Hide.
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 7; ++i)
      e[static_cast<std::size_t>(10 + 7 * k + i)] = button(face, 50, 16, 176, kMissions[k]);
  e[31] = eliminated();
  for (int r = 0; r < kRacesRaces; ++r) e[static_cast<std::size_t>(32 + r)] = portrait(r);
  e[45] = portrait(kRacesRaces);
  for (int r = 0; r < kRacesRaces; ++r) e[static_cast<std::size_t>(46 + r)] = spyIcon(r);
  e[59] = button(face, 370, 100, 84, "", 1);  // the network box
  e[60] = button(face, 90, 19, 168, "Declare war");
  for (int l = 61; l < 64; ++l)
    e[static_cast<std::size_t>(l)] = solid(10, 10, static_cast<std::uint8_t>(40 + l));
  return testkit::lbxArchive(e);
}

// Entry 0 fills just the left 212 columns and leaves the rest 0; the title is centred on them at x
// 106. Return is entry 1, and the tabs take 2 to 9, labelled Tab 1 to Tab 8.
Bytes raceReportArchive(const Typeface& face) {
  std::vector<Bytes> e;
  Bytes px(640 * 480, 0);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 212; ++x) px[static_cast<std::size_t>(y * 640 + x)] = 1;
  face.label(px, 640, 480, "Race report", 14, true, kMint, 0, 106, 10);
  e.push_back(testkit::spritePicture(640, 480, {px}));
  e.push_back(button(face, 90, 40, 172, "Return"));
  // The review page's tabs and pictures.
  for (int i = 2; i < 10; ++i) e.push_back(button(face, 80, 20, 176, fmt::format("Tab {}", i - 1)));
  return testkit::lbxArchive(e);
}

}  // namespace

// The keys are message numbers. A \x escape takes in every hex digit that follows it, so \x80 and
// \x82 must be followed by a space, a sign or the end of the string; a letter from a to f or a
// digit would change the byte.
std::map<int, std::string> raceVoskTexts() {
  std::map<int, std::string> t = {
      {28, "No spies of theirs"},
      {29, "No allies"},
      {30, "No enemies"},
      {31, "Allies:"},
      {32, "At war with:"},
      {50, "Ignored"},
      {51, "No contact"},
      {52, "Spies "},
      {53, "Agents "},
      {57, "Research "},
      {58, "Trade "},
      {59, "We pay \x82% tribute"},
      {60, "They pay \x82% tribute"},
      {74, "\x82 of their spies"},
      {75, "One of their spies"},
      {76, "Asking \x80 for an audience"},
      {77, "Waiting for \x80"},
  };
  constexpr const char* kWords[17] = {
      "Hate", "Loathing", "Hostile", "Tense", "Cold",     "Wary",  "Uneasy",  "Cool",   "Neutral",
      "Calm", "Relaxed",  "Amiable", "Warm",  "Friendly", "Close", "Trusted", "Harmony"};
  // The words fill messages 33 to 49, the gap between 32 and 50 in the list above. They match the
  // 17 relation steps in raceValues one for one: Neutral, word 8, is message 41 and stands beside
  // step 100.
  for (int k = 0; k < 17; ++k) t[33 + k] = kWords[k];
  return t;
}

std::map<int, std::string> raceVoskTex2Texts() { return {{26, "Declare war on \x80 next turn?"}}; }

Result<void> writeRaceFiles(const std::filesystem::path& dir, const Typeface& face) {
  // Both archives are built before the first is written. If the second write fails, races.lbx is
  // already in place and the error is returned.
  const std::pair<const char*, Bytes> files[] = {
      {"races.lbx", racesArchive(face)},
      {"racerprt.lbx", raceReportArchive(face)},
  };
  for (const auto& [name, bytes] : files) {
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r)
      return failWrap("fakegame", r.error());
  }
  return {};
}

std::vector<ClassicValue> raceValues() {
  // Slots 0-3 down the left half, 4-6 down the right, 105 pixels apart.
  auto perSlot = [](int x, int y) {
    Bytes b;
    // Slot 5 has i % 4 = 1, so perSlot(21, 49) puts its portrait at 341, 154. Seven slots of two
    // words make 28 bytes.
    for (int i = 0; i < 7; ++i) {
      Bytes w = words({x + (i < 4 ? 0 : 320), y + 105 * (i % 4)});
      b.insert(b.end(), w.begin(), w.end());
    }
    return b;
  };
  Bytes knobX;
  Bytes groups;
  for (int i = 0; i < 7; ++i) {
    // The same offsets as in perSlot, so the knobs and spy rows stay in step with the portraits
    // and sliders.
    const int dx = i < 4 ? 0 : 320, dy = 105 * (i % 4);
    Bytes k = le16(96 + dx);
    knobX.insert(knobX.end(), k.begin(), k.end());
    // Left, top, right, bottom and three zero words, 14 bytes a slot. Slot 4 gets 441, 98, 627,
    // 122. The corner 121, 98 is also given to the spy areas below, so move both together.
    Bytes g = words({121 + dx, 98 + dy, 307 + dx, 122 + dy, 0, 0, 0});
    groups.insert(groups.end(), g.begin(), g.end());
  }
  Bytes knobOffsets;
  // Falls from 80 to 5 in steps of 3. The values must stay at 0 or above to fit a byte; k 27 would
  // give -1 and wrap to 255.
  for (int k = 0; k < 26; ++k) knobOffsets.push_back(static_cast<std::uint8_t>(80 - 3 * k));
  const Bytes steps{5, 15, 30, 45, 60, 75, 90, 99, 100, 110, 125, 140, 155, 170, 185, 195, 200};
  auto help = [](std::initializer_list<std::initializer_list<int>> records) {
    Bytes b;
    for (auto r : records) {
      Bytes w = words(r);
      b.insert(b.end(), w.begin(), w.end());
    }
    return b;
  };
  // From 0x183F54 on, the tables up to the banners' corners lie end to end, so a changed length
  // overlaps the next one or leaves a gap: the 26 knob offsets end at 0x183F7E, where the 17 steps
  // begin, and those end at 0x183F8F, where the spy rows begin. The help lists are bound too, as
  // eight records of ten bytes lead from 0x1837A4 to 0x1837F4.
  return {
      {0x183F28, cText("%s\n%s\n%s\n%s"), "the race report's lists"},
      {0x183F34, cText("%s\r%s"), "the race report's personality and objective"},
      {0x183F3A, Bytes{0, 152, 152, 153, 153, 154, 154, 155}, "the race report's colours"},
      {0x183F43, words({24, 216, 187, 239, 0, 0, 0}), "the race report's spy row"},
      {0x183F54, cText("%s%hi%%"), "the spy bonus line"},
      {0x183F5C, cText("%s%hi%%"), "the agent bonus line"},
      {0x183F64, knobOffsets, "the relation knob's offsets"},
      {0x183F7E, steps, "the relation words' steps"},
      {0x183F8F, groups, "the races screen's spy rows"},
      {0x183FF1, perSlot(21, 49), "the races screen's portraits"},
      {0x18400D, perSlot(105, 49), "the races screen's sliders"},
      {0x184029, knobX, "the races screen's knobs"},
      {0x184037, perSlot(125, 50), "the races screen's treaty texts"},
      {0x184053, perSlot(121, 98), "the races screen's spy areas"},
      {0x18406F, perSlot(120, 126), "the races screen's mission buttons"},
      {0x18408B, words({332, 392, 613, 415, 0, 0, 0}), "the races screen's agents"},
      {0x184099, words({0, 0, 186, 24, 0, 0, 0}), "the carried spies"},
      {0x1840A7, Bytes{0, 152, 152, 153, 153, 154, 154, 155}, "the races screen's plain texts"},
      {0x1840AF, Bytes{0, 40, 40, 41, 41, 42, 42, 43}, "the races screen's names"},
      {0x1840B7, Bytes{40, 60, 80, 100, 120, 140, 160, 180}, "the banners' outer frames"},
      {0x1840BF, Bytes{41, 61, 81, 101, 121, 141, 161, 181}, "the banners' inner frames"},
      {0x1840C7, Bytes{152, 152, 152, 152, 152, 152, 152, 152}, "the banners' corners"},
      {0x1837A4,
       help({{259, 320, 360, 639, 422},
             {260, 429, 444, 519, 463},
             {261, 429, 423, 519, 442},
             {262, 334, 423, 424, 442},
             {572, 334, 444, 424, 463},
             {258, 0, 0, 319, 479},
             {258, 320, 0, 639, 479},
             {-1, 0, 0, 0, 0}}),
       "the races screen's help"},
      {0x1837F4, help({{263, 0, 0, 639, 479}}), "the race report's help"},
      {0x17A366, cText("\r%s%i%s"), "a research agreement's line"},
  };
}

}  // namespace starmantle::fakegame
