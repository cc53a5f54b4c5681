// The ship view and the leader popups in the synthetic game directory: the
// view's frame and palette picture (COMBAT.LBX 5 and 11), the races' fleet
// icons (FLTICONS.LBX), the leaders' portraits and skill icons (LDRPICS.LBX,
// named by the classic data), the leader popups' pictures in MAINPUPS.LBX,
// their classic values and texts. Invented shapes and texts.
#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "base/files.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "fakegame/typeface.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// Where the texts that only the classic pointers reach lie.
constexpr std::uint32_t kPointedTexts = 0x19AC00;
constexpr const char* kLeaderArchive = "LDRPICS.LBX";

// A w x h sprite: a rim of colour c + 2 around a face of c, or the rim
// alone.
Bytes shipviewPlate(int w, int h, int c, bool rimOnly = false) {
  Bytes px(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool edge = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
      px[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(edge      ? c + 2
                                                                          : rimOnly ? 0
                                                                                    : c);
    }
  }
  return testkit::spritePicture(w, h, {px});
}

// A labelled button of two frames.
Bytes shipviewButton(const Typeface& face, int w, int h, int c, std::string_view label) {
  std::vector<Bytes> grids;
  for (int f = 0; f < 2; ++f) {
    Bytes px(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
        px[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(edge ? c + 4 : c + 8 * f);
      }
    }
    face.label(px, w, h, label, 11, true, kMint, kViolet, w / 2, h / 2 + f);
    grids.push_back(std::move(px));
  }
  return testkit::spritePicture(w, h, grids);
}

// The view's palette picture: a green scale on colours 128..143, greys
// elsewhere.
Bytes paletteSource() {
  testkit::PictureSpec spec;
  spec.width = spec.height = 1;
  testkit::PictureSpec::Palette pal;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i / 4);
    const bool green = i >= 128 && i < 144;
    const auto level = static_cast<std::uint8_t>(20 + 2 * (i - 128));
    pal.entries.insert(pal.entries.end(), {0, green ? std::uint8_t{8} : v, green ? level : v,
                                           green ? std::uint8_t{8} : v});
  }
  spec.palette = pal;
  spec.frames = {testkit::spriteFrame(1, 1, Bytes{1})};
  return testkit::pictureEntry(spec);
}

Bytes combatArchive(const Typeface& face) {
  std::vector<Bytes> e;
  for (int i = 0; i < 12; ++i) e.push_back(shipviewPlate(8, 8, 40));
  e[5] = shipviewPlate(344, 410, 130, true);  // the ship view's frame
  e[11] = paletteSource();
  combatScreenPictures(face, e);
  boardPopupPictures(face, e);
  return testkit::lbxArchive(e);
}

// One fleet icon a race: a plate in the race's own colour.
Bytes fleetIcons() {
  std::vector<Bytes> e;
  for (int race = 0; race < 14; ++race) e.push_back(shipviewPlate(50, 50, 20 + 6 * race));
  return testkit::lbxArchive(e);
}

// Portraits of three sizes from entries 21, 210 and 277 (one a picture
// number), the 27 skill icons from 88, and the leaders screen's pictures.
Bytes leaderPictures() {
  std::vector<Bytes> e(344, shipviewPlate(4, 4, 30));
  for (int n = 0; n < 67; ++n) {
    const int c = 40 + 2 * (n % 40);
    e[static_cast<std::size_t>(21 + n)] = shipviewPlate(72, 80, c);
    e[static_cast<std::size_t>(210 + n)] = shipviewPlate(36, 40, c);
    e[static_cast<std::size_t>(277 + n)] = shipviewPlate(72, 80, c);
  }
  for (int i = 0; i < 27; ++i)
    e[static_cast<std::size_t>(88 + i)] = shipviewPlate(16, 14, 100 + 2 * i);
  leaderScreenPictures(e);
  return testkit::lbxArchive(e);
}

}  // namespace

void leaderPopupPictures(const Typeface& face, std::vector<Bytes>& e) {
  if (e.size() < 60) e.resize(60);
  // The hire popup is tall enough that its reject button lies under the
  // screen's centre, where the reports' helper clicks.
  for (int first : {48, 57}) {
    e[static_cast<std::size_t>(first)] = shipviewPlate(300, 460, 184);
    e[static_cast<std::size_t>(first + 1)] = shipviewButton(face, 110, 22, 196, "Reject");
    e[static_cast<std::size_t>(first + 2)] = shipviewButton(face, 110, 22, 200, "Hire");
  }
  e[51] = shipviewPlate(310, 260, 184);  // the level popup
}

void leaderPopupTexts(std::vector<std::string>& h) {
  const std::pair<int, const char*> texts[] = {
      {264, "Cost"},     {265, "Upkeep"}, {266, "Free"},   {267, "Unposted"}, {268, "Pool"},
      {269, "%d turns"}, {272, " the "},  {303, "ETA %d"}, {386, " of the "}, {390, " of l'"},
  };
  for (const auto& [n, t] : texts) {
    if (static_cast<std::size_t>(n) < h.size()) h[static_cast<std::size_t>(n)] = t;
  }
}

std::uint32_t skillNameAddress(int skill) {
  return kPointedTexts + 0x100 + 12 * static_cast<std::uint32_t>(skill);
}
std::uint32_t skillFormatAddress() { return kPointedTexts + 0x80; }

std::vector<ClassicValue> shipViewValues() {
  auto le32 = [](std::uint32_t v) {
    return Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                 static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  };
  std::vector<ClassicValue> rows = {
      {0x182278, le32(kPointedTexts), "address of the leader picture archive's name"},
      {kPointedTexts, text(kLeaderArchive), "the leader picture archive's name", Role::Text},
      {skillFormatAddress(), text("+%d"), "the skills' bonus format", Role::Text},
      {0x18227C, Bytes{0, 60, 60, 61, 61, 62, 62, 63}, "colours of a leader's arrival band"},
      {0x182284, Bytes{0, 152, 152, 153, 153, 154, 154, 155}, "colours of a leader's data"},
      {0x183538, le16s({601, 0, 0, 639, 479}), "the level popup's help region"},
      {0x179B0E, text("%d %s"), "format of a sum and its currency"},
      {0x17952C, text("BC"), "the currency word"},
      {0x17952F, text("BC"), "the currency word in German"},
      {0x179E1C, text(", "), "separator of a leader's technologies"},
  };
  for (int i = 0; i < 54; ++i)
    rows.push_back(
        {skillNameAddress(i), text(fmt::format("Skill {}", i)), "a skill's name", Role::Text});
  return rows;
}

Result<void> writeShipViewFiles(const std::filesystem::path& dir, const Typeface& face) {
  for (const auto& [name, bytes] :
       {std::pair{"COMBAT.LBX", combatArchive(face)}, std::pair{"FLTICONS.LBX", fleetIcons()},
        std::pair{kLeaderArchive, leaderPictures()}}) {
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r) return r;
  }
  return {};
}

}  // namespace starmantle::fakegame
