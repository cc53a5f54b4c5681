// The fleet screen's invented pictures (FLEET.LBX 0..44: the background,
// the buttons and their dimmed forms, the icon frames, the stack icons and
// the small map's star dots; 45..111 the captains' portraits), its classic values (help areas,
// pointer regions, colour sets, formats) and its texts.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "base/files.h"
#include "fakegame/buttons.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

constexpr std::uint8_t kRim = 20, kPanel = 24;

void rim(Bytes& px, int w, int x1, int y1, int x2, int y2, std::uint8_t c) {
  for (int x = x1; x <= x2; ++x)
    px[static_cast<std::size_t>(y1 * w + x)] = px[static_cast<std::size_t>(y2 * w + x)] = c;
  for (int y = y1; y <= y2; ++y)
    px[static_cast<std::size_t>(y * w + x1)] = px[static_cast<std::size_t>(y * w + x2)] = c;
}

// A button of colour face with a rim, in the given frames (each two shades
// lighter).
Bytes plate(int w, int h, std::uint8_t face, int frames = 2) {
  std::vector<Bytes> all;
  for (int f = 0; f < frames; ++f) {
    Bytes px(static_cast<std::size_t>(w * h), static_cast<std::uint8_t>(face + 8 * f));
    rim(px, w, 0, 0, w - 1, h - 1, kRim);
    all.push_back(std::move(px));
  }
  return testkit::spritePicture(w, h, all);
}

// An empty frame of colour c.
Bytes frame(int w, int h, std::uint8_t c) {
  Bytes px(static_cast<std::size_t>(w * h), 0);
  rim(px, w, 0, 0, w - 1, h - 1, c);
  return testkit::spritePicture(w, h, {px});
}

// A filled sprite in two frames (a stack icon flashes between them).
Bytes blob(int w, int h, std::uint8_t c) {
  return testkit::spritePicture(
      w, h,
      {Bytes(static_cast<std::size_t>(w * h), c), Bytes(static_cast<std::size_t>(w * h), 15)});
}

// The background: the map box, the star line, the ship panel and the data
// panel framed over a dark screen; the map itself black.
Bytes fleetscreenBackground() {
  const int w = 640, h = 480;
  Bytes px(static_cast<std::size_t>(w * h), kPanel);
  for (int y = 52; y <= 234; ++y)
    for (int x = 15; x <= 320; ++x) px[static_cast<std::size_t>(y * w + x)] = 0;
  rim(px, w, 14, 51, 321, 235, kRim);
  rim(px, w, 66, 247, 267, 271, kRim);
  rim(px, w, 343, 52, 592, 354, kRim);
  rim(px, w, 14, 281, 321, 466, kRim);
  return testkit::spritePicture(w, h, {px});
}

Bytes fleetArchive(const Typeface& face) {
  std::vector<Bytes> e(45);
  e[0] = fleetscreenBackground();
  e[1] = plate(14, 10, 40, 1);
  e[2] = buttonPicture(face, 14, 14, "^");      // up
  e[3] = buttonPicture(face, 20, 14, "<");      // previous stack
  e[4] = buttonPicture(face, 20, 14, ">");      // next stack
  e[5] = buttonPicture(face, 14, 14, "v");      // down
  e[6] = buttonPicture(face, 60, 20, "All");
  e[7] = buttonPicture(face, 70, 20, "Relocate");  // off, on
  e[8] = buttonPicture(face, 60, 20, "Scrap");
  e[9] = buttonPicture(face, 55, 20, "Support");   // the support ships shown: off, on
  e[10] = buttonPicture(face, 55, 20, "Combat");   // the warships shown
  e[11] = buttonPicture(face, 80, 20, "Leaders");
  e[12] = buttonPicture(face, 70, 20, "Return");
  // The same greyed, while they cannot be used.
  e[13] = testkit::spritePicture(60, 20, {plateGrid(face, 60, 20, "All", kGreyed)});
  e[14] = testkit::spritePicture(70, 20, {plateGrid(face, 70, 20, "Relocate", kGreyed)});
  e[15] = testkit::spritePicture(60, 20, {plateGrid(face, 60, 20, "Scrap", kGreyed)});
  e[16] = testkit::spritePicture(80, 20, {plateGrid(face, 80, 20, "Leaders", kGreyed)});
  e[17] = frame(61, 59, 113);
  e[18] = frame(63, 61, 141);
  // Stack icons: eight banner colours, then the seven other sides.
  for (std::size_t i = 0; i < 15; ++i) e[19 + i] = blob(9, 7, static_cast<std::uint8_t>(200 + i));
  for (std::size_t i = 0; i < 11; ++i) e[34 + i] = blob(5, 5, static_cast<std::uint8_t>(180 + i));
  // The captains' portraits, 45 + a leader's picture: plain plates here,
  // the leaders' own pictures where the leaders screen draws them.
  for (std::size_t i = 0; i < 67; ++i)
    e.push_back(plate(52, 60, static_cast<std::uint8_t>(90 + i % 8), 1));
  return testkit::lbxArchive(e);
}

// Pointer regions: n regions over the whole screen with image i.
Bytes regions(int image, int n) {
  Bytes b;
  for (int i = 0; i < n; ++i) {
    Bytes r = le16s({image, 0, 0, 0, 639, 479});
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

// The 32 help areas: the map, the buttons and the panels first, the rest
// empty.
Bytes fleetscreenHelpAreas() {
  const std::array<std::array<int, 5>, 12> areas{{{340, 15, 52, 320, 234},
                                                  {341, 348, 380, 408, 400},
                                                  {342, 441, 380, 511, 400},
                                                  {343, 549, 380, 609, 400},
                                                  {344, 342, 430, 422, 450},
                                                  {345, 425, 435, 480, 455},
                                                  {346, 487, 435, 542, 455},
                                                  {347, 556, 430, 626, 450},
                                                  {348, 15, 282, 320, 465},
                                                  {349, 67, 248, 266, 270},
                                                  {350, 19, 249, 39, 263},
                                                  {351, 283, 249, 303, 263}}};
  Bytes b;
  for (int i = 0; i < 32; ++i) {
    Bytes r =
        i < 12
            ? le16s({areas[static_cast<std::size_t>(i)][0], areas[static_cast<std::size_t>(i)][1],
                     areas[static_cast<std::size_t>(i)][2], areas[static_cast<std::size_t>(i)][3],
                     areas[static_cast<std::size_t>(i)][4]})
            : le16s({-1, 0, 0, 0, 0});
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

}  // namespace

Result<void> writeFleetScreenFiles(const std::filesystem::path& dir) {
  return base::writeFileAtomic(dir / "FLEET.LBX", fleetArchive(typeface()));
}

void fleetScreenTexts(std::vector<std::string>& h) {
  const std::pair<int, const char*> texts[] = {
      {116, "Scrapping the %s gave"},
      {117, "The %s takes no orders."},
      {118, "Every relocation point is cleared."},
      {119, "New ships now gather at %s."},
      {120, "Ships cannot go into a black hole."},
      {121, "You have no leaders."},
      {122, "Scrap the ship far from %s worlds?"},
      {123, "Scrap the ship far from the %s worlds?"},
      {124, "Scrap the ships far from %s worlds?"},
      {125, "Scrap the ships far from the %s worlds?"},
      {126, "The %s is commanded by %s. Scrap it?"},
      {127, "Nothing is scrapped."},
      {128, "Scrapping the ship gains %d BC. Go on?"},
      {129, "Scrapping the ships gains %d BC. Go on?"},
      {130, "A black hole lies between %s and %s."},
      {131, "New ships cannot gather at a black hole."},
      {132, "A black hole builds no ships."},
      {133, "Explore a star before ships gather there."},
      {134, "Explore a star before it sends ships."},
      {135, "%s is guarded by the %s. Gather there all the same?"},
      {136, "You have no colony at %s."},
      {137, "New ships of %s stay there."},
      {138, "Green"},
      {139, "Regular"},
      {140, "Veteran"},
      {141, "Elite"},
      {142, "Ultra Elite"},
      {144, "%s is out of range."},
      {145, "That star is out of range."},
      {146, "%s: %s arrives in %d turn"},
      {147, "%s: %s arrives in %d turns"},
      {155, "Bound for %s"},
      {157, "Weapons"},
      {158, "Specials"},
      {159, "None"},
      {258, "%d outpost ship, "},
      {259, "%d outpost ships, "},
      {260, "%d transport, "},
      {261, "%d transports, "},
      {262, "%d colony ship, "},
      {263, "%d colony ships, "},
      {305, "%s: "},
  };
  for (const auto& [n, t] : texts) {
    if (static_cast<std::size_t>(n) < h.size()) h[static_cast<std::size_t>(n)] = t;
  }
}

std::vector<ClassicValue> fleetScreenValues() {
  return {
      {0x181B3C, fleetscreenHelpAreas(), "the fleet screen's help areas: record and rectangle"},
      {0x181FE8, regions(1, 4), "the fleet screen's pointers while a source star is picked"},
      {0x182018, regions(1, 4), "the fleet screen's pointers while a destination is picked"},
      {0x182048, regions(1, 4), "the fleet screen's pointers in merge mode"},
      {0x182078, Bytes{0, 152, 153, 154, 155, 156, 157, 158},
       "colours of the fleet screen's panel"},
      {0x182080, Bytes{0, 30, 31, 32, 33, 34, 35, 36}, "colours of a damaged special system"},
      {0x182088, Bytes{0, 24, 25, 26, 27, 28, 29, 30}, "dimmed colours of the star line"},
      {0x18213D, Bytes{40, 38, 36, 34, 32, 34, 36, 38}, "colours of an impossible move"},
      {0x0753D6, Bytes{20, 21, 22, 23}, "frame colours of a captain aboard"},
      {0x0753DA, Bytes{30, 31, 32, 33}, "frame colours of a captain on his way"},
      {0x1792DD, text("- "), "before a gained technology's name"},
      {0x1792E0, text("  "), "before a gained technology's name"},
      {0x1792E3, text("\n"), "after a gained technology's name"},
      {0x1792E9, text("Too many ships"), "more ships than an order takes"},
      {0x179303, text("%s: %s"), "a blocked route and its star"},
      {0x17930C, text("%s, %s"), "a star and its governor"},
      {0x179314, text("%s (%d)"), "the crew line: level and experience"},
      {0x17931F, text("+"), "sign of a bonus of zero or more"},
      {0x179321, text("%s%d"), "format of a bonus"},
      {0x179326, text("%d %s%s"), "a weapon line: count, name, arc"},
      {0x179B03, text("%d %s, "), "ships of one hull class and a separator"},
  };
}

}  // namespace starmantle::fakegame
