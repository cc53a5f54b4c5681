// The ship design screen's invented pictures (DESIGN.LBX, named through a
// pointer of the classic data), its technology descriptions in five
// languages, its classic values (texts, help areas, pointer regions, the
// weapons box's filters) and its texts.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/files.h"
#include "fakegame/buttons.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// Builds the design screen's data in memory in three forms: archive files, values keyed by
// address, and numbered texts. writeDesignFiles encodes the pictures and descriptions and puts
// them on disk, designValues hands back bytes with their addresses, and designTexts fills slots of
// a list that the caller owns. The three share no state and need no order among themselves, but
// they must agree: the archive names given in designValues are the names writeDesignFiles writes,
// and the percent places in the texts have to suit the values that fill them.
constexpr std::uint32_t kArchiveName = 0x181760;

// A box of colour face with a rim of colour rim, in two frames (the second
// two shades lighter, as pressed).
Bytes plate(int w, int h, std::uint8_t face, std::uint8_t rim, int frames = 2) {
  std::vector<Bytes> all;
  for (int f = 0; f < frames; ++f) {
    // The face colour climbs by 8 a frame, so a face of 82 in three frames gives 82, 90 and 98.
    // The sum is cut to one byte and so has to stay below 256.
    Bytes px(static_cast<std::size_t>(w * h), static_cast<std::uint8_t>(face + 8 * f));
    for (int x = 0; x < w; ++x)
      px[static_cast<std::size_t>(x)] = px[static_cast<std::size_t>((h - 1) * w + x)] = rim;
    // The rim keeps one colour in every frame; only the face changes. w and h must be at least 1,
    // or the rim writes fall outside the pixels.
    for (int y = 0; y < h; ++y)
      px[static_cast<std::size_t>(y * w)] = px[static_cast<std::size_t>(y * w + w - 1)] = rim;
    all.push_back(std::move(px));
  }
  return testkit::spritePicture(w, h, all);
}

// The background: colour 24 over the whole screen, the panels framed in
// colour 20 (drive and armour, shield and computer, the weapon and
// special lists, the picture and the name).
Bytes background() {
  const int w = 640, h = 480;
  Bytes px(static_cast<std::size_t>(w * h), 24);
  // Both corners are inclusive: frame(14, 14, 230, 150) paints columns 14 and 230 and rows 14 and
  // 150. Nothing clips, so x has to stay within 0 to 639 and y within 0 to 479.
  auto frame = [&](int x1, int y1, int x2, int y2) {
    for (int x = x1; x <= x2; ++x)
      px[static_cast<std::size_t>(y1 * w + x)] = px[static_cast<std::size_t>(y2 * w + x)] = 20;
    for (int y = y1; y <= y2; ++y)
      px[static_cast<std::size_t>(y * w + x1)] = px[static_cast<std::size_t>(y * w + x2)] = 20;
  };
  frame(232, 52, 430, 150);
  frame(434, 52, 630, 150);
  frame(14, 153, 628, 286);
  frame(15, 303, 628, 434);
  frame(14, 14, 230, 150);
  return testkit::spritePicture(w, h, {px});
}

// Heights in pixels of the six plates at entries 6 to 11; the index is the entry number less 6.
constexpr std::array<int, 6> kSizeHeight{16, 15, 18, 15, 15, 17};

// The position in e is the entry number in the archive, so a picture can't be moved or inserted
// without shifting what a reader finds under the later numbers. The assignments fill all 72
// places; a further picture needs a larger count here and a place after 71.
Bytes designArchive(const Typeface& face) {
  std::vector<Bytes> e(72);
  e[0] = background();
  e[1] = buttonPicture(face, 14, 14, "<"), e[2] = buttonPicture(face, 14, 14, ">");
  e[3] = buttonPicture(face, 80, 24, "Clear"), e[4] = buttonPicture(face, 80, 24, "Cancel");
  e[5] = buttonPicture(face, 80, 24, "Build");
  for (int i = 0; i < 6; ++i)
    e[static_cast<std::size_t>(6 + i)] =
        plate(110, kSizeHeight[static_cast<std::size_t>(i)], 56, 20);
  // Given as a single frame, unlike the two-frame plates above.
  e[12] = testkit::spritePicture(86, 30, {plateGrid(face, 86, 30, "Build", kGreyed)});
  // Plus, minus, up and down, then the same greyed.
  const char* small[4] = {"+", "-", "^", "v"};
  // The index (i - 13) % 4 runs through the four signs twice. Entry 14 is "-" as a live button,
  // and entry 18, with (18 - 13) % 4 = 1, is "-" again as one greyed frame.
  for (int i = 13; i <= 20; ++i) {
    const char* name = small[(i - 13) % 4];
    e[static_cast<std::size_t>(i)] =
        i <= 16 ? buttonPicture(face, 14, 13, name)
                : testkit::spritePicture(14, 13, {plateGrid(face, 14, 13, name, kGreyed)});
  }
  // The replacement boxes' pictures: the scroll-bar frame, the kind
  // switches (off, on), the weapons box's buttons and sections, the arc and
  // rack panel with its ship, arc and rack texts (a rack text dull, offered,
  // chosen), the modification panel and pictures (offered, on), and the
  // shield, computer and special systems box.
  e[21] = plate(21, 124, 64, 20, 1);
  const std::array<int, 4> switchWidth{95, 115, 96, 98};
  const std::array<const char*, 4> kinds{"Beams", "Missiles", "Bombs", "Specials"};
  // Widths and labels are read with the same index, so both lists must keep one order: entry 23 is
  // "Missiles", 115 wide.
  for (std::size_t i = 0; i < 4; ++i) e[22 + i] = buttonPicture(face, switchWidth[i], 24, kinds[i]);
  e[26] = buttonPicture(face, 90, 26, "Cancel"), e[27] = buttonPicture(face, 90, 26, "Accept");
  e[28] = plate(636, 24, 70, 20, 1), e[29] = plate(636, 160, 72, 20, 1);
  e[30] = plate(636, 180, 74, 20, 1), e[31] = plate(576, 13, 76, 20, 1);
  e[32] = plate(190, 100, 78, 20, 1);
  // Three runs of five lie side by side: ship picture i at 33 + i, arc text at 38 + i, rack text
  // at 43 + i, so i = 2 uses entries 35, 40 and 45. The rack texts need three frames because they
  // have three states.
  for (std::size_t i = 0; i < 5; ++i) {
    e[33 + i] = plate(80, 90, 80, 20, 1);
    e[38 + i] = plate(88, 14, 82, 20);
    e[43 + i] = plate(76, 14, 82, 20, 3);
  }
  e[48] = plate(300, 110, 86, 20, 1);
  // Eighteen modification pictures of one look, with faces 88, 96 and 104. The loop has to end at
  // 66, as entry 67 belongs to the next box.
  for (std::size_t i = 49; i <= 66; ++i) e[i] = plate(140, 14, 88, 20, 3);
  e[67] = plate(21, 144, 64, 20, 1);
  e[68] = plate(620, 55, 70, 20, 1), e[69] = plate(620, 170, 72, 20, 1);
  e[70] = plate(620, 50, 74, 20, 1), e[71] = buttonPicture(face, 90, 26, "Cancel");
  return testkit::lbxArchive(e);
}

// The technology descriptions: entry 1 the specials' texts, entry 3 the
// weapons' notes, each a table of 40-byte records.
Bytes descriptions() {
  // Makes a table of n records numbered from 0, so the 39 devices end with "Device 38 at work".
  auto table = [](int n, const char* pattern) {
    Bytes recs;
    for (int i = 0; i < n; ++i) {
      // The pattern is a parameter, which fmt cannot check while compiling. fmt::runtime allows
      // that, at the price that a bad pattern shows up only when the program runs.
      const std::string t = fmt::format(fmt::runtime(pattern), i);
      // The bytes behind the text stay zero. The copy doesn't check the length, so a filled-in
      // pattern must fit 40 bytes; "Device 38 at work" takes 17.
      Bytes rec(40);
      std::copy(t.begin(), t.end(), rec.begin());
      recs.insert(recs.end(), rec.begin(), rec.end());
    }
    return testkit::lbxTable(static_cast<std::uint16_t>(n), 40, recs);
  };
  // Empty tables hold places 0 and 2, so that the filled ones land on entries 1 and 3.
  const Bytes none = testkit::lbxTable(0, 40, {});
  return testkit::lbxArchive(
      {none, table(39, "Device {} at work"), none, table(40, "Weapon note {}")});
}

// The 13 help areas: the panels, then the weapon list (6) and the special
// list (7) whose tops the screen moves below the rows in use.
Bytes helpAreas() {
  // Each row is a help number and the corners x1, y1, x2, y2. Rows count by position: 606 stands
  // at index 6 and 607 at index 7, the two that the screen moves, so a row put in ahead of them
  // would make it move the wrong areas.
  const std::array<std::array<int, 5>, 13> areas{{{600, 14, 14, 230, 50},
                                                  {601, 17, 52, 110, 126},
                                                  {602, 118, 54, 227, 149},
                                                  {603, 232, 52, 430, 100},
                                                  {604, 232, 101, 430, 150},
                                                  {605, 434, 52, 630, 96},
                                                  {606, 16, 155, 626, 284},
                                                  {607, 17, 305, 626, 432},
                                                  {608, 434, 97, 630, 150},
                                                  {609, 374, 443, 453, 466},
                                                  {610, 461, 443, 540, 466},
                                                  {611, 547, 443, 626, 466},
                                                  {612, 14, 440, 360, 470}}};
  Bytes b;
  for (const auto& a : areas) {
    // Five 16-bit words make 10 bytes an area, 130 for all 13, laid end to end without a count.
    const Bytes r = le16s({a[0], a[1], a[2], a[3], a[4]});
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

}  // namespace

// Many of the strings are packed: the key at 0x1791B3 has two bytes, room for its letter and a
// closing zero, before the next at 0x1791B5, so a longer text would run over its neighbour. The
// archive pointer is stored as low word 0x1760, then high word 0x18. The three rack size lists are
// separate copies and must hold the same five sizes, or a size written on acceptance would not be
// recognised afterwards.
std::vector<ClassicValue> designValues() {
  // clang-format off
  return {
      {0x18175C, le16s({kArchiveName & 0xFFFF, kArchiveName >> 16}), "pointer to the name of the design screen's archive"},
      {kArchiveName, text("DESIGN.LBX"),  "name of the design screen's archive"},
      {0x181750, Bytes{1, 1, 1, 1},      "the weapons box's first filter switches"},
      {0x1818F8, helpAreas(),            "the design screen's 13 help areas"},
      {0x17CF00, le16s({1, 0, 0, 0, 639, 479}), "the design screen's pointer region while it runs"},
      {0x17CF0C, le16s({1, 0, 0, 0, 639, 479}), "the design screen's pointer region while it sets up"},
      {0x1791B0, text(""),               "the replacement boxes' empty label"},
      {0x1791B1, text("\x1b"),           "hot key of the replacement boxes' Cancel"},
      {0x1791B3, text("U"),              "hot key of the boxes' up arrow"},
      {0x1791B5, text("D"),              "hot key of the boxes' down arrow"},
      {0x1791B7, text("B"),              "hot key of the weapons box's beam switch"},
      {0x1791B9, text("M"),              "hot key of the weapons box's missile switch"},
      {0x1791BB, text("O"),              "hot key of the weapons box's bomb switch"},
      {0x1791BD, text("S"),              "hot key of the weapons box's special switch"},
      {0x1791BF, text("A"),              "hot key of the weapons box's Accept"},
      {0x1791C1, text("+%d"),            "a battle computer's attack bonus"},
      {0x1791C5, Bytes{0, 0, 0},         "unused"},
      {0x1791C8, text("%s (%d)"),        "a weapons box row: name and whether it fits"},
      {0x1791D0, text("0"),              "space and cost of the special systems box's none row"},
      {0x1791D2, text("-"),              "description of the special systems box's none row"},
      {0x1791D4, text(": "),             "between the two parts of a modification's help"},
      {0x1791D7, text("an"),             "article before a name that begins with a vowel"},
      {0x1791DA, text("a"),              "article before any other name"},
      {0x649D5,  le16s({2, 5, 10, 15, 20}), "the rack sizes, read for space and cost"},
      {0x649E9,  le16s({2, 5, 10, 15, 20}), "the rack sizes, read to recognise a slot's"},
      {0x649F3,  le16s({2, 5, 10, 15, 20}), "the rack sizes, written on acceptance"},
      {0x1791EB, text(""),               "prefix of a mount's arc text"},
      {0x1791EC, text("C"),              "hot key of the design screen's Cancel"},
      {0x1791EE, text("L"),              "hot key of the design screen's Clear"},
      {0x1791F0, text("B"),              "hot key of the design screen's Build"},
      {0x1791FF, text("0"),              "damage text of no weapon"},
      {0x179201, text("%d"),             "a number"},
      {0x179204, text("%d-%d"),          "a damage range"},
      {0x179217, text("s"),              "plural ending of the shield's absorption"},
      {0x17921B, text("+"),              "sign of the defence bonus"},
      {0x17921D, text("%s%d"),           "format of the defence bonus"},
      {0x179222, text("%d%%"),           "format of the evasion"},
      {0x179227, text("%s (%d)"),        "a missile's name with its ammunition"},
      {0x17922F, text("special"),        "damage text printed small"},
      {0x17925F, text("All"),            "arc text of a mount firing every way"},
      {0x179263, text(", "),             "between two modification names"},
      {0x179266, text("FAKEDESC.LBX"),   "name of the English technology descriptions"},
      {0x179273, text("GERDESC.LBX"),    "name of the German technology descriptions"},
      {0x17927F, text("FREDESC.LBX"),    "name of the French technology descriptions"},
      {0x17928B, text("SPADESC.LBX"),    "name of the Spanish technology descriptions"},
      {0x179297, text("ITADESC.LBX"),    "name of the Italian technology descriptions"},
  };
  // clang-format on
}

// Overwrites the listed numbers and leaves the other slots of h alone. The caller must size h
// first, since nothing here makes it grow.
void designTexts(std::vector<std::string>& h) {
  // The percent places bind whoever prints these texts: message 90 takes a number and then a
  // plural ending, as in "Absorbs 3 points", and 67 takes four strings. The numbers needn't be
  // sorted, but if one were repeated the later text would win.
  const std::pair<int, const char*> texts[] = {
      {13, "A refit keeps its hull"},
      {24, "Too little space for any weapon"},
      {25, "Too little space for any device"},
      {26, "No space left for weapons"},
      {27, "No space left for devices"},
      {80, "No battle computer is known"},
      {81, "A device of this design excludes shields"},
      {82, "No shield is known"},
      {84, "Combat speed %d"},
      {85, "Structure %d"},
      {86, "Armour %d"},
      {87, "No shield strength"},
      {88, "No absorption"},
      {89, "Strength %d"},
      {90, "Absorbs %d point%s"},
      {91, "Attack +%d"},
      {92, "Defence"},
      {93, "Evasion"},
      {94, "Weapon"},
      {95, "Damage"},
      {96, "Arc"},
      {97, "Mods"},
      {98, "Device"},
      {99, "Space"},
      {100, "None"},
      {101, "Special"},
      {382, "Travel speed %d"},
      {383, "Click to add a weapon"},
      {384, "Click to add a device"},
      {389, "Cost"},
      // The replacement boxes.
      {41, "Computer"},
      {42, "Attack"},
      {43, "Cost"},
      {45, "No computer"},
      {46, "Weapon"},
      {47, "Damage"},
      {48, "Space"},
      {49, "Notes"},
      {50, "No weapon"},
      {51, "Shield"},
      {52, "Cost"},
      {53, "Space"},
      {54, "No shield"},
      {55, "Device"},
      {56, "Description"},
      {57, "No device"},
      {65, "The design already holds %s"},
      {66, "A design holds one %s only"},
      {67, "%s %s excludes %s %s"},
      {78, "Choose a weapon first"},
      {79, "%s fires no way but its own"},
  };
  for (const auto& [n, t] : texts) {
    // A number past the end is skipped without an error: a list of 300 slots would go without 382
    // to 384 and 389.
    if (static_cast<std::size_t>(n) < h.size()) h[static_cast<std::size_t>(n)] = t;
  }
}

Result<void> writeDesignFiles(const std::filesystem::path& dir) {
  const Typeface& face = typeface();
  // All six archives are built before the first is written. descriptions() gives the same bytes at
  // each call, so the five language files differ in name alone.
  const std::pair<const char*, Bytes> files[] = {
      {"DESIGN.LBX", designArchive(face)}, {"FAKEDESC.LBX", descriptions()},
      {"GERDESC.LBX", descriptions()}, {"FREDESC.LBX", descriptions()},
      {"SPADESC.LBX", descriptions()}, {"ITADESC.LBX", descriptions()},
  };
  for (const auto& [name, bytes] : files) {
    // The first failure ends the run and goes up wrapped; files written before it stay in dir.
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r)
      return failWrap("fakegame", r.error());
  }
  return {};
}

}  // namespace starmantle::fakegame
