// The main screen's popups in the synthetic game directory: the pictures of
// the special info box, the special animations and the tax-rate popup in
// MAINPUPS.LBX, the special descriptions (FAKEFILE.LBX), the report
// strings (RSTRING0.LBX), the popups' classic values and texts. Invented
// shapes and texts.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "fakegame/typeface.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// A w x h sprite of frames: a rim of c + 4, inside c + frame, a label in
// mint when given.
Bytes panel(const Typeface& face, int w, int h, int frames, int c, std::string_view label) {
  // Frame f fills the inside with c + 8 * f while the rim stays at c + 4, so c = 188 with four
  // frames gives insides of 188, 196, 204 and 212 around a rim of 192. The results are cut to a
  // byte, so c + 8 * (frames - 1) has to stay within 255.
  std::vector<Bytes> grids;
  for (int f = 0; f < frames; ++f) {
    Bytes px(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
        px[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(edge ? c + 4 : c + 8 * f);
      }
    }
    // The label sinks one pixel per frame, which together with the changing ground makes the
    // frames easy to tell apart.
    if (!label.empty()) face.label(px, w, h, label, 11, true, kMint, kViolet, w / 2, h / 2 + f);
    grids.push_back(std::move(px));
  }
  return testkit::spritePicture(w, h, grids);
}

// The tax popup's background: the whole screen, empty but for the panel
// the buttons stand on.
Bytes taxBackground(const Typeface& face) {
  constexpr int w = 640, h = 480;
  Bytes px(static_cast<std::size_t>(w * h));
  // Both bounds are inclusive, and the rim is two pixels wide: columns 130, 131, 509 and 510, rows
  // 165, 166, 289 and 290. The corners are the same as in the tax popup's help region in
  // mainPupsValues, so change both together.
  for (int y = 165; y <= 290; ++y) {
    for (int x = 130; x <= 510; ++x) {
      const bool edge = x < 132 || y < 167 || x > 508 || y > 288;
      px[static_cast<std::size_t>(y * w + x)] = edge ? kMint : kViolet;
    }
  }
  // 320 is the middle of the panel's columns, (130 + 510) / 2, as well as of the screen.
  face.label(px, w, h, "Tax rate", 14, true, kMint, 0, 320, 182);
  return testkit::spritePicture(w, h, {px});
}

}  // namespace

void mainPupsPictures(const Typeface& face, std::vector<Bytes>& e) {
  // Grows the list so that index 69, the highest one set below, exists. A longer list keeps its
  // size and its other entries.
  if (e.size() < 70) e.resize(70);
  e[0] = panel(face, 450, 120, 1, 184, "");  // the special info box's frame
  for (int i = 4; i <= 20; ++i)
    e[static_cast<std::size_t>(i)] = panel(face, 100, 100, 4, 188, fmt::format("S{}", i));
  const char* rates[6] = {"0%", "10%", "20%", "30%", "40%", "50%"};
  // The rates take entries 62 to 67, directly before the OK button at 68.
  for (int i = 0; i < 6; ++i)
    e[static_cast<std::size_t>(62 + i)] = panel(face, 38, 22, 2, 196, rates[i]);
  e[68] = panel(face, 70, 22, 2, 200, "OK");
  e[69] = taxBackground(face);
}

void mainPupsTexts(std::vector<std::string>& h) {
  const std::pair<int, const char*> texts[] = {
      {221, "Relocation points merged at %s."},
      {222, "Leaving the game at the player's word."},
      {223, "There are no freighters."},
      {256, "Name the star"},
      {257, "Name your home star"},
      {160, "Prime"},
  };
  // An index past the end of the caller's list is skipped, so h must already have its full size
  // for all of these texts to arrive. What stood at an index before is replaced.
  for (const auto& [n, t] : texts) {
    if (static_cast<std::size_t>(n) < h.size()) h[static_cast<std::size_t>(n)] = t;
  }
}

Bytes reportStrings() {
  std::vector<std::string> r;
  // Numbered fillers keep the later strings at their indices, and show which one was used where no
  // text is set below.
  for (int i = 0; i < 180; ++i) r.push_back(fmt::format("Report {}", i));
  const std::pair<int, const char*> texts[] = {
      {42, "every empire"},
      {43, "%d from %d star bases\n"},
      {44, "%d from a star base\n"},
      {45, "%d from %d battlestations\n"},
      {46, "%d from a battlestation\n"},
      {47, "%d from %d star fortresses\n"},
      {48, "%d from a star fortress\n"},
      {49, "race bonus"},
      {50, "government bonus"},
      {51, "total"},
      {52, "%d used by a %s\n"},
      {53, "%d used by %d %s\n"},
      {54, "%d used by another ship\n"},
      {55, "%d used by %d other ships\n"},
      {56, "point used"},
      {57, "points used"},
      {58, "Overrun"},
      {59, "Command Points"},
      // The battle popups' lines (the COMBFIND strings).
      {60, "Battle report"},
      {61, "You have agreements with them:"},
      {62, "- a trade treaty"},
      {63, "- a research treaty"},
      {64, "- they pay you tribute"},
      {65, "Attack them all the same?"},
      {66, "%s was only an outpost."},
      {67, "%s is yours by mind control."},
      {68, "The %s attack your forces at %s!"},
      {69, "The %s and the %s fought a battle."},
      // The network game's errors and progress.
      {150, "modem disk file error"},
      {151, "modem diff buffer error"},
      {152, "Incompatible program versions (host %s, you %s)"},
      {153, "only 1 host allowed"},
      {154, "net send error!"},
      {156, "sending chunk %d of %d\n"},
      // The espionage reports: of the acting empire, the framing, of the
      // victim.
      {169, "Our spies stole %s from the %s."},
      {170, "Our saboteurs among the %s destroyed the %s on %s."},
      {171, " The %s were blamed."},
      {172, "Spies of the %s stole %s."},
      {173, "Saboteurs of the %s destroyed the %s on %s."},
  };
  // There is no bounds check here, unlike in mainPupsTexts: the numbers above must stay below 180.
  // The highest is 173.
  for (const auto& [n, t] : texts) r[static_cast<std::size_t>(n)] = t;
  Bytes b;
  // The strings are packed end to end, each closed by a zero byte, so string n is found by
  // counting terminators. A zero byte inside a text would shift the ones after it.
  for (const std::string& s : r) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
  }
  // The whole block is a single record whose size is cast to 16 bits, so the strings with their
  // terminators must stay below 65536 bytes in total.
  return testkit::lbxArchive({testkit::lbxTable(1, static_cast<std::uint16_t>(b.size()), b)});
}

Bytes specialDescriptions() {
  std::vector<Bytes> entries;
  for (int special = 0; special < 16; ++special) {
    // The zero fill ends the text and pads the record. The copy below is not bounded, so a text
    // must stay under 120 bytes; the longest here, for special 15, has 59.
    Bytes rec(120, 0);
    const std::string t =
        fmt::format("Special {}: an invented description of what the star holds.", special);
    std::copy(t.begin(), t.end(), rec.begin());
    entries.push_back(testkit::lbxTable(1, static_cast<std::uint16_t>(rec.size()), rec));
  }
  return testkit::lbxArchive(entries);
}

std::vector<ClassicValue> mainPupsValues() {
  // Five identical records of six numbers, the image first and then a region reaching to the
  // corner of a 640 x 480 screen. At two bytes a number that is 60 bytes, exactly the distance
  // from 0x1821CC to 0x182208, so a sixth record in the first table would run into the second.
  auto regions = [](int image) {
    Bytes b;
    for (int i = 0; i < 5; ++i) {
      Bytes r = le16s({image, 0, 0, 0, 639, 479});
      b.insert(b.end(), r.begin(), r.end());
    }
    return b;
  };
  // Neighbouring values leave no slack. The text at 0x179FE1 has seven bytes before the next at
  // 0x179FE8, which is "%d %s\n" and its terminator; the nine bytes from there to 0x179FF1 just
  // hold "%d : %s\n" in the same way. A longer text would overlap its neighbour.
  return {
      {0xC6E1E, Bytes{0, 152, 153, 154, 155, 156, 157, 158}, "colours of a special's title"},
      {0xC6E2E, Bytes{0, 152, 152, 153, 153, 154, 154, 155}, "colours of the discovery popup"},
      {0xC6E6E, Bytes{0, 152, 152, 152, 152, 152, 152, 152}, "colours of the tax buttons' labels"},
      {0x8A83B, Bytes{0, 20, 20, 20, 20, 20, 20, 20}, "colours of a star distance's label"},
      {0x182135, Bytes{20, 18, 16, 14, 12, 14, 16, 18}, "colours of the star distance line"},
      {0x183510, le16s({444, 130, 165, 510, 290}), "help region of the tax-rate popup"},
      {0x1821CC, regions(1), "pointer regions of star distances without an origin"},
      {0x182208, regions(1), "pointer regions of star distances from an origin"},
      {0x81BFC, le16s({30, 24, 20, 16}), "black-hole diameters by zoom step"},
      {0x179AC3, text("MMMMMMMMMMMMM"), "text that measures the widest star name"},
      {0x179FE1, text("%d %s\n"), "command points: a number and a text"},
      {0x179FE8, text("%d : %s\n"), "command points: a number and a name"},
      {0x179FF1, text("------------------\n"), "command points: the separator line"},
  };
}

}  // namespace starmantle::fakegame
