// The colony combat popup and the ground combat replay in the synthetic
// game directory: the popup's pictures in MAINPUPS.LBX (53..55, 60, 61,
// 73, 78..82), the planet globes (GLOBES.LBX, named by E string 223), the
// troop figures of COLGCBT.LBX (0..19), the replay's explosion (COLONY.LBX
// 7), their texts and classic values. Invented shapes, texts and values.
#include <fmt/format.h>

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

// A w x h plate of frames: a rim of c + 2, inside c (+ the frame), a
// label when given.
Bytes plate(const Typeface* face, int w, int h, int frames, int c, std::string_view label = {}) {
  // The rim keeps colour c + 2 in every frame, while the inside rises by 8 a frame, so the frames
  // of one plate can be told apart. With c = 168, frame 0 is filled with 168 and frame 1 with 176,
  // both inside a rim of 170. Colours are cut to a byte, so c + 8 * f has to stay below 256.
  std::vector<Bytes> grids;
  for (int f = 0; f < frames; ++f) {
    Bytes px(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
        px[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(edge ? c + 2 : c + 8 * f);
      }
    // The label goes on after the fill, which would otherwise overwrite it. A null face or an
    // empty label leaves the plate bare.
    if (face != nullptr && !label.empty())
      face->label(px, w, h, label, 11, true, kMint, kViolet, w / 2, h / 2);
    grids.push_back(std::move(px));
  }
  return testkit::spritePicture(w, h, grids);
}

// A round blob growing over frames (explosions, globes).
Bytes blob(int w, int h, int frames, int c) {
  std::vector<Bytes> grids;
  for (int f = 0; f < frames; ++f) {
    Bytes px(static_cast<std::size_t>(w * h));
    // Multiplying before dividing keeps the growth even in integers: a 24 x 24 blob of 6 frames
    // gets radii 2, 4, 6, 8, 10, 12. A single frame gets the full radius at once, which is how the
    // globes are drawn.
    const int r = std::max(2, (std::min(w, h) / 2) * (f + 1) / frames);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int dx = x - w / 2, dy = y - h / 2;
        // Pixels outside the circle stay 0. The colour cycles through c..c + 3, so a fifth frame
        // is back at c.
        if (dx * dx + dy * dy <= r * r)
          px[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(c + (f % 4));
      }
    grids.push_back(std::move(px));
  }
  return testkit::spritePicture(w, h, grids);
}

// A troop figure of five frames: a body in the recoloured ranges (192..199
// and 232..235) and a mark of colour 40 + kind so that tests tell the
// states apart.
Bytes figure(int w, int h, int kind) {
  std::vector<Bytes> grids;
  for (int f = 0; f < 5; ++f) {
    Bytes px(static_cast<std::size_t>(w * h));
    // Rows 0 and 1 stay empty, so the body never covers the mark set in row 0 below.
    for (int y = 2; y < h; ++y)
      for (int x = w / 4; x < w - w / 4; ++x)
        px[static_cast<std::size_t>(y * w + x)] =
            static_cast<std::uint8_t>(y < h / 3 ? 232 + (x + f) % 4 : 192 + (y + f) % 8);
    // Index w / 2 is the middle of row 0. Kinds 0..19 give colours 40..59, clear of both body
    // ranges.
    px[static_cast<std::size_t>(w / 2)] = static_cast<std::uint8_t>(40 + kind);
    grids.push_back(std::move(px));
  }
  return testkit::spritePicture(w, h, grids);
}

// GLOBES.LBX: six pictures a climate (sizes 0..4, then the climate's
// palette picture), 15 climates.
Bytes globes() {
  std::vector<Bytes> e;
  for (int climate = 0; climate < 15; ++climate) {
    // Readers find a picture by position: size s of climate k is entry 6 * k + s and the palette
    // picture is 6 * k + 5. Climate 3, size 2 is entry 20. The push order must therefore stay as
    // it is.
    for (int size = 0; size < 5; ++size) {
      const int d = 40 + 16 * size;
      // Globe colours repeat after eight climates, so climate 8 looks like climate 0 here; the
      // palette entries below still differ by climate.
      e.push_back(blob(d, d, 1, 64 + 4 * (climate % 8)));
    }
    testkit::PictureSpec spec{.width = 4, .height = 4};
    spec.palette = testkit::PictureSpec::Palette{.start = 224};
    // Eight entries from 224 cover colours 224..231. The last component, 20 + climate, is what
    // sets one climate's palette apart from another's.
    for (int i = 0; i < 8; ++i) {
      const auto v = static_cast<std::uint8_t>(8 + 6 * i);
      spec.palette->entries.insert(spec.palette->entries.end(),
                                   {1, v, v, static_cast<std::uint8_t>(20 + climate)});
    }
    // The frame is blank because this picture only serves to carry the palette.
    spec.frames = {testkit::spriteFrame(4, 4, Bytes(16, 0))};
    e.push_back(testkit::pictureEntry(spec));
  }
  return testkit::lbxArchive(e);
}

// The popup's help text and the replay's help regions.
Bytes helpRegions(std::initializer_list<std::array<int, 5>> records) {
  Bytes b;
  for (const auto& r : records) {
    // Records follow one another with no count or terminator, five 16-bit words each.
    const Bytes w = le16s({r[0], r[1], r[2], r[3], r[4]});
    b.insert(b.end(), w.begin(), w.end());
  }
  return b;
}

// Eight banner colours' body (8) and trim (4, padded to 8) colours.
Bytes bannerRamps(int first, int n) {
  Bytes b;
  // Banners lie 16 colours apart. With first = 96 and n = 8, banner 2 gets 128..135; with first =
  // 104 and n = 4 it gets 136..139 and four zeros. The two ramps thus never overlap.
  for (int c = 0; c < 8; ++c)
    for (int k = 0; k < 8; ++k) b.push_back(static_cast<std::uint8_t>(k < n ? first + 16 * c + k : 0));
  return b;
}

}  // namespace

void colonyCombatPopupPictures(const Typeface& face, std::vector<Bytes>& e) {
  // The list only ever grows here, so pictures already placed in other slots survive; the slots
  // named below are overwritten.
  if (e.size() < 84) e.resize(84);
  e[53] = plate(&face, 100, 22, 2, 168, "Convert");
  e[54] = plate(&face, 100, 22, 2, 168, "Invade");
  e[55] = plate(&face, 100, 22, 2, 168, "Bombard");
  e[60] = plate(&face, 100, 22, 2, 168, "Halt");
  e[61] = blob(24, 24, 6, 36);  // the explosion
  e[73] = blob(20, 20, 5, 44);  // the biological hit
  e[78] = plate(nullptr, 340, 280, 1, 176);  // the popup's background
  e[79] = plate(&face, 100, 22, 2, 168, "All");
  e[80] = plate(&face, 100, 22, 2, 168, "Mind");
  // The base of 172 instead of 168 makes this plate differ from its neighbours in colour as well
  // as in label.
  e[81] = plate(&face, 100, 22, 2, 172, "No mind");
  e[82] = plate(&face, 100, 22, 2, 168, "Cancel");
}

Bytes groundCombatFigures() {
  std::vector<Bytes> e;
  // The index doubles as the figure's kind, so entry 13 is a 40 x 28 figure marked with colour 53.
  // The two plates pushed afterwards become entries 20 and 21.
  for (int i = 0; i < 20; ++i) {
    const bool armour = i >= 10;
    e.push_back(figure(armour ? 40 : 24, armour ? 28 : 30, i));
  }
  e.push_back(plate(nullptr, 8, 8, 1, 70));     // the heart
  e.push_back(plate(nullptr, 160, 100, 1, 77));  // the troop boxes' frame
  return testkit::lbxArchive(e);
}

// Uses the same colours and frame count as the popup's explosion, on a larger square.
Bytes groundCombatExplosion() { return blob(30, 30, 6, 36); }

// Unlike the picture list, e is not grown: the caller sizes it first, and a text whose number lies
// past the end is silently dropped. Entry 223 must match the file name used in
// writeColonyCombatFiles.
void colonyCombatEStrings(std::vector<std::string>& e) {
  const std::pair<int, const char*> texts[] = {
      {13, "Str %d"},
      {14, "%d %s"},
      {18, "%d bombs left"},
      {19, "%d buildings"},
      {20, "%d colonists"},
      {21, "%d bombs"},
      {22, "%d hit"},
      {23, "%d hits"},
      {47, "The battle for %s against the %s"},
      {61, "%s holds against the %s"},
      {62, "%s falls to the %s"},
      {75, "%s%s%s%d"},
      {166, "All"},
      {187, "Invaders"},
      {193, "Bombard"},
      {195, "Heavy armour"},
      {205, "Bombard"},
      {217, "Halt"},
      {223, "GLOBES.LBX"},
      {251, "Convert"},
      {256, "Defenders"},
      {264, "Convert"},
      {276, "All"},
      {316, "Halt"},
      {327, "Invade"},
      {333, "Marines"},
      {336, "Invade"},
      {365, "Mind control"},
      {372, "Militia"},
      {373, "Mind control"},
      {386, "Cancel"},
      {428, "Power marines"},
      {444, "Rebels"},
      {458, "Orbit of %s"},
      {504, "Armour"},
      {512, "A leader guards the colony."},
      {513, "The defenders resist mind control."},
      {563, "Your race cannot control minds."},
      {588, "No large ship of yours orbits the colony."},
      {608, "Leave the colony alone."},
      {609, "Land marines on the colony."},
      {610, "Drop bombs on the colony."},
      {611, "Turn the planet to rubble."},
      {612, "Take the colony by mind control."},
      {613, "Drop every bomb at once."},
      {614, "Stop dropping bombs."},
  };
  for (const auto& [n, t] : texts)
    if (static_cast<std::size_t>(n) < e.size()) e[static_cast<std::size_t>(n)] = t;
}

// Several values sit back to back, so their lengths matter: the 64 bytes of body colours at
// 0x1828D3 end where the trim colours start at 0x182913, and those end at the help regions,
// 0x182953. A longer value would run into the next one.
std::vector<ClassicValue> colonyCombatValues() {
  return {
      {0x182A61, text("MAINPUPS.LBX"), "name of the main popups' archive"},
      {0x1829FD, text("colgcbt.lbx"), "name of the ground combat archive"},
      {0xC6E5E, Bytes{152, 153, 154, 155, 156, 157, 158, 159}, "colony combat popup: title colours"},
      {0xC6E66, Bytes{160, 161, 162, 163, 164, 165, 166, 167}, "colony combat popup: text colours"},
      {0x179E71, text("%s: %d"), "a defender's troop line in language 4"},
      {0x179DBC, text("%s: %d"), "a troop total in language 4"},
      {0xB6CB0, le16s({0, 430, 404, 381}), "ground replay: the top lines' y"},
      {0xB6CB8, le16s({242, 391}), "ground replay: the advance limits"},
      {0xB6CC4, le16s({1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}), "ground replay: the vertical steps"},
      {0xB6CDA, le16s({-10, 640, 50, 590}), "ground replay: reinforcement and start x"},
      {0x1828D3, bannerRamps(96, 8), "ground figures: body colours by banner"},
      {0x182913, bannerRamps(104, 4), "ground figures: trim colours by banner"},
      {0x182953, helpRegions({{610, 0, 0, 639, 39}, {187, 1, 40, 260, 186}, {256, 378, 40, 638, 186}}),
       "ground replay: help regions"},
  };
}

// Only the globes are written to disk here; the other functions hand their data back to the
// caller. A failed write comes back as a wrapped error.
Result<void> writeColonyCombatFiles(const std::filesystem::path& dir) {
  if (auto r = base::writeFileAtomic(dir / "GLOBES.LBX", globes()); !r)
    return failWrap("fakegame", r.error());
  return {};
}

}  // namespace starmantle::fakegame
