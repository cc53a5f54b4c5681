// The fleet movement box's invented pictures in BUFFER0.LBX (frame parts,
// buttons, arrows, scroll track, selection frame), the ship pictures and
// ship palettes of SHIPS.LBX, and the box's texts.
#include <string>
#include <utility>

#include "fakegame/buttons.h"
#include "fakegame/fakegame.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// The frame colour of the box's pictures, used by nothing else on the map.
constexpr std::uint8_t kFrame = 44, kBand = 45, kCells = 43;

void put(Bytes& px, int w, int x, int y, std::uint8_t c) {
  if (x >= 0 && y >= 0 && x < w && y * w + x < static_cast<int>(px.size()))
    px[static_cast<std::size_t>(y * w + x)] = c;
}

// A w x h picture with a border in colour edge and the inside in fill (0
// leaves it clear).
Bytes framed(int w, int h, std::uint8_t edge, std::uint8_t fill = 0) {
  Bytes px(static_cast<std::size_t>(w * h), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      put(px, w, x, y, border ? edge : fill);
    }
  }
  return px;
}

Bytes fleetboxSprite(int w, int h, Bytes px) {
  return testkit::spritePicture(w, h, {std::move(px)});
}

// A grid picture of rows of 56-pixel cells, three 58-pixel columns.
Bytes fleetboxGrid(int w, int h) {
  Bytes px = framed(w, h, kFrame);
  for (int y = 1; y < h - 1; ++y)
    for (int c = 1; c < 3; ++c) put(px, w, 12 + 58 * c, y, kCells);
  for (int x = 1; x < w - 1; ++x)
    for (int r = 1; r * 56 < h; ++r) put(px, w, x, r * 56, kCells);
  return fleetboxSprite(w, h, std::move(px));
}

// A ship of design picture p in a player's colour band: a hull whose length
// grows with p.
Bytes ship(int colour, int p) {
  constexpr int w = 48, h = 44;
  Bytes px(static_cast<std::size_t>(w * h), 0);
  const int len = 20 + 3 * p;
  for (int y = 14; y < 30; ++y)
    for (int x = (w - len) / 2; x < (w + len) / 2; ++x)
      put(px, w, x, y, static_cast<std::uint8_t>(240 + (y - 14) / 2));
  put(px, w, w / 2, 22, static_cast<std::uint8_t>(240 + colour % 8));
  return fleetboxSprite(w, h, std::move(px));
}

// A ship palette: colours 240..247 in a player's hue.
Bytes shipPalette(int colour) {
  testkit::PictureSpec spec{.width = 1, .height = 1};
  Bytes entries;
  for (int i = 0; i < 8; ++i) {
    entries.push_back(1);
    entries.push_back(static_cast<std::uint8_t>((colour & 1) != 0 ? 20 + 5 * i : 10));
    entries.push_back(static_cast<std::uint8_t>((colour & 2) != 0 ? 20 + 5 * i : 10));
    entries.push_back(
        static_cast<std::uint8_t>((colour & 4) != 0 || colour == 0 ? 20 + 5 * i : 10));
  }
  spec.palette = testkit::PictureSpec::Palette{240, std::move(entries)};
  spec.frames.push_back(testkit::spriteFrame(1, 1, Bytes{0}));
  return testkit::pictureEntry(spec);
}

}  // namespace

void fleetBoxPictures(std::vector<Bytes>& e) {
  const Typeface& face = typeface();
  const auto set = [&e](int n, Bytes b) {
    if (static_cast<std::size_t>(n) < e.size()) e[static_cast<std::size_t>(n)] = std::move(b);
  };
  set(11, fleetboxSprite(53, 53, framed(53, 53, 114)));
  for (const auto& [entry, w] : {std::pair{51, 208}, std::pair{52, 190}})
    set(entry, fleetboxSprite(w, 36, framed(w, 36, kFrame, kBand)));
  set(53, fleetboxGrid(208, 169));
  set(54, fleetboxGrid(190, 168));
  set(55, fleetboxSprite(208, 30, framed(208, 30, kFrame)));
  set(56, fleetboxSprite(190, 30, framed(190, 30, kFrame)));
  set(57, fleetboxSprite(14, 104, framed(14, 104, kFrame)));
  set(58, buttonPicture(face, 12, 16, "^"));
  set(59, buttonPicture(face, 12, 16, "v"));
  set(60, buttonPicture(face, 48, 16, "All"));
  // The orders' buttons and the close strips, 14 high, for the wide box
  // and the small one.
  const char* orders[6] = {"Attack the Veydrans", "Colonize", "Engage", "Land troops",
                           "Build outpost", "Close"};
  for (int n = 61; n <= 66; ++n) set(n, buttonPicture(face, 204, 14, orders[n - 61]));
  const char* small[6] = {"Attack the Veydrans", "Engage", "Colonize", "Land troops",
                          "Build outpost", "Close"};
  for (int n = 67; n <= 72; ++n) set(n, buttonPicture(face, 186, 14, small[n - 67]));
}

Bytes shipPictures() {
  std::vector<Bytes> e;
  const Bytes none = testkit::spritePicture(1, 1, {Bytes{0}});
  for (int c = 0; c < 9; ++c) {
    for (int p = 0; p < 50; ++p) e.push_back(p < 8 ? ship(c, p) : none);
    e[static_cast<std::size_t>(50 * c + 49)] = shipPalette(c);
  }
  // The ship palettes of the Veydrans and the monsters.
  for (int n = 413; n <= 419; ++n) e[static_cast<std::size_t>(n)] = shipPalette(n - 413);
  return testkit::lbxArchive(e);
}

void fleetBoxTexts(std::vector<std::string>& h) {
  const std::pair<int, const char*> texts[] = {
      {32, "No transports are selected"},
      {33, "A black hole blocks the way"},
      {35, "No drive for the journey"},
      {36, "The flux holds the ships"},
      {102, "%s Fleet"},
      {103, "At %s"},
      {104, "Bound for Veydres"},
      {105, "%d turn to %s"},
      {106, "%d turns to %s"},
      {107, "%d turn"},
      {108, "%d turns"},
      {109, "Blocked"},
      {110, "No drive"},
      {111, "%d parsec short of %s"},
      {112, "%d parsecs short of %s"},
      {113, "Out of range"},
      {115, "Flux field"},
      {228, "Send %d ship to Veydres?"},
      {229, "Send %d ships to Veydres?"},
      {235, "%d parsecs short"},
  };
  for (const auto& [n, t] : texts) {
    if (static_cast<std::size_t>(n) < h.size()) h[static_cast<std::size_t>(n)] = t;
  }
}

}  // namespace starmantle::fakegame
