// The new-game settings screen: its pictures (NEWGAME.LBX), the classic
// values it reads and the patch's closing grants, all invented.
#include <string>

#include "fakegame/buttons.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "fakegame/typeface.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// A w x h plate of colour c with a lighter edge and a centred label.
Bytes plate(const Typeface& face, int w, int h, int c, const std::string& label) {
  // The grid is stored row by row, so pixel x, y lies at y * w + x, the layout the loops below
  // write.
  Bytes px(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      px[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(edge ? c + 4 : c);
    }
  }
  // The label goes on after the fill, since the loops set every pixel and would wipe out a label
  // drawn earlier.
  face.label(px, w, h, label, 10, true, kMint, kViolet, w / 2, h / 2);
  return testkit::spritePicture(w, h, {px});
}

// The frame drawn at the screen's origin: a border, open inside.
Bytes originFrame() {
  constexpr int w = 610, h = 440;
  // The loops set only the three-pixel border to 70; the inside keeps the 0 given here.
  Bytes px(static_cast<std::size_t>(w * h), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (x < 3 || y < 3 || x >= w - 3 || y >= h - 3) px[static_cast<std::size_t>(y * w + x)] = 70;
    }
  }
  return testkit::spritePicture(w, h, {px});
}

// A help record and its rectangle.
Bytes help(int record, int x1, int y1, int x2, int y2) { return le16s({record, x1, y1, x2, y2}); }

}  // namespace

// The order of the pushes fixes the entry numbers: 0 is a 1 x 1 filler, 1-3 Age, 4-8 Diff, 9-12
// Size, 13-19 Emp, 20-22 Tech, 23-25 the toggles, 26 Cancel, 27 Accept, 28 the frame and 29 the
// name plate. A picture added in the middle shifts all those after it.
Bytes newGamePictures(const Typeface& face) {
  constexpr int kPicW = 68, kPicH = 66;
  std::vector<Bytes> e{testkit::spritePicture(1, 1, {Bytes{0}})};
  auto values = [&](const char* what, int n, int c) {
    for (int i = 0; i < n; ++i) e.push_back(plate(face, kPicW, kPicH, c, what + std::to_string(i)));
  };
  // The base colours stand 8 apart because a plate uses c and c + 4: Age takes 40 and 44, Diff 48
  // and 52, so no two groups share a colour.
  values("Age ", 3, 40);
  values("Diff ", 5, 48);
  values("Size ", 4, 56);
  values("Emp ", 7, 64);
  values("Tech ", 3, 72);
  // The toggles: frame 0 off, frame 1 (drawn over it) on, each saying
  // what the game will be.
  auto toggle = [&](const char* off, const char* on) {
    e.push_back(testkit::spritePicture(
        144, 32, {plateGrid(face, 144, 32, off, kResting), plateGrid(face, 144, 32, on, kPressed)}));
  };
  toggle("Strategic combat", "Tactical combat");
  toggle("No random events", "Random events");
  toggle("No Veydran raids", "Veydran raids");
  e.push_back(buttonPicture(face, 97, 26, "Cancel"));
  e.push_back(buttonPicture(face, 96, 25, "Accept"));
  e.push_back(originFrame());
  e.push_back(plate(face, 184, 34, 96, "Name"));
  return testkit::lbxArchive(e);
}

// clang-format off
std::vector<ClassicValue> newGameValues() {
  // The records are joined into one run of bytes, five values to a record. The one over the whole
  // screen, 545, stands last, after the smaller rectangles it encloses.
  Bytes helpList;
  for (const Bytes& h : {help(551, 249, 227, 375, 371), help(544, 409, 83, 524, 225),
                         help(546, 99, 84, 212, 226),   help(547, 249, 85, 376, 225),
                         help(552, 99, 228, 212, 371),  help(553, 380, 293, 524, 326),
                         help(554, 380, 258, 524, 291), help(555, 380, 328, 524, 362),
                         help(557, 99, 383, 196, 409),  help(556, 417, 385, 513, 410),
                         help(545, 0, 0, 639, 479)})
    helpList.insert(helpList.end(), h.begin(), h.end());
  // Some values lie end to end, so their lengths are bound: the five words at 0x178802 take ten
  // bytes and end where the list at 0x17880C begins. A sixth word would run into that list.
  return {
      {0x1831D4, le16s({15, 5}),          "origin of the new-game settings screen"},
      {0x182A6E, text("newgame.lbx"),     "name of the new-game pictures' archive"},
      {0x1784E0, text("Fake Cluster"),    "the cluster galaxy size's label"},
      {0x178514, text("Fake Post Warp"),  "the post-warp tech level's label"},
      {0x179E78, text("Fakina"),          "galaxy size 0's label in language 4"},
      {0x179E80, text("%sen"),            "galaxy size 1's format in language 2, unused"},
      {0x179E85, text("Medi"),            "galaxy size 1's label in language 4, unused"},
      {0x18348E, helpList,                "help list of the new-game settings screen"},
      {0x1787AD, Bytes{0},                "patch: every empire gets three applications at the end (0xFF)"},
      {0x1787C2, le16s({1, 2, 3}),        "applications the end gives with the patch byte set"},
      {0x178802, le16s({10, 11, 12, 13, 14}), "post-warp applications under tactical combat"},
      {0x17880C, le16s({20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
                        38, 39, 40, 41, 42}), "post-warp applications"},
  };
}
// clang-format on

}  // namespace starmantle::fakegame
