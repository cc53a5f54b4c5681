// The archives and texts of the game popup and the slider popup in the
// synthetic game directory: GAME.LBX (the popup's pages, buttons, slider
// bar, check box and game type marks) and MAINPUPS.LBX (the slider popup),
// made of invented shapes in the sizes the pages lay out, and invented
// texts for the popup's messages.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// A w x h sprite of frames, each a frame of colour c + frame with a
// diagonal hatch inside, so that pages and buttons differ on screen. With a
// palette, the picture carries colours c..c+7 of its own (a picture drawn
// through the remap table needs them).
Bytes shape(int w, int h, int frames, int c, bool palette = false) {
  std::vector<Bytes> grids;
  for (int f = 0; f < frames; ++f) {
    Bytes px(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
        const bool hatch = (x + y) % 8 == 0;
        px[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(edge    ? c + 4 + f
                                                                            : hatch ? c + 2
                                                                                    : c + f);
      }
    }
    grids.push_back(std::move(px));
  }
  if (!palette) return testkit::spritePicture(w, h, grids);
  testkit::PictureSpec spec{.width = w, .height = h};
  spec.palette = testkit::PictureSpec::Palette{.start = c};
  for (int i = 0; i < 8; ++i) {
    const auto v = static_cast<std::uint8_t>(20 + 5 * i);
    spec.palette->entries.insert(spec.palette->entries.end(), {1, v, v, 40});
  }
  for (const Bytes& px : grids) spec.frames.push_back(testkit::spriteFrame(w, h, px));
  return testkit::pictureEntry(spec);
}

Bytes gameArchive() {
  std::vector<Bytes> e(30);
  e[0] = shape(300, 370, 1, 40);  // main page
  for (int i = 1; i <= 6; ++i) e[static_cast<std::size_t>(i)] = shape(100, 40, 2, 48 + 4 * i);
  e[7] = shape(157, 14, 1, 80);     // slider bar
  e[9] = shape(16, 14, 2, 84);      // check box: unticked, ticked
  e[10] = shape(100, 24, 2, 88);    // options page button
  e[11] = shape(300, 370, 1, 92);   // load page
  e[12] = shape(100, 24, 2, 96);    // its Load button
  e[13] = shape(100, 24, 2, 100);   // Cancel
  e[14] = shape(300, 370, 1, 104);  // save page
  e[15] = shape(100, 24, 2, 108);   // its Save button
  for (int i = 16; i <= 19; ++i) e[static_cast<std::size_t>(i)] = shape(12, 12, 1, 112 + i % 4);
  // The main menu's own load page, buttons and marks.
  e[20] = shape(300, 370, 1, 120);
  e[21] = shape(100, 24, 2, 124);
  e[22] = shape(100, 24, 2, 128);
  for (int i = 23; i <= 26; ++i) e[static_cast<std::size_t>(i)] = shape(12, 12, 1, 132 + i % 4);
  e[27] = shape(100, 40, 1, 140);   // greyed Load
  e[28] = shape(100, 40, 1, 144);   // greyed New
  e[29] = shape(300, 370, 1, 148);  // options page
  e[8] = shape(8, 8, 1, 152);       // not used: the options page is entry 29
  return testkit::lbxArchive(e);
}

Bytes mainPupsArchive() {
  std::vector<Bytes> e;
  for (int i = 0; i < 78; ++i) e.push_back(shape(8, 8, 1, 160));
  e[52] = shape(290, 200, 1, 164, true);  // the slider popup
  for (int i = 74; i <= 77; ++i) e[static_cast<std::size_t>(i)] = shape(60, 18, 2, 168 + i % 4);
  e.resize(84, shape(8, 8, 1, 160));
  e[83] = shape(340, 260, 1, 176, true);  // the frame of popup videos
  return testkit::lbxArchive(e);
}

}  // namespace

void popupTexts(std::vector<std::string>& h) {
  const std::pair<int, const char*> texts[] = {
      {178, "Slot %d holds no game."},
      {179, "Slot %d does not hold a valid game."},
      {180, "Slot %d holds a network game."},
      {184, "The game in slot %d could not be loaded."},
      {185, "Games cannot be saved now."},
      {186, "Start a new game?"},
      {187, "Quit the game?"},
      {188, "colony"},
      {189, "colonies"},
      {202, "Stardate "},
      {203, "Game %d"},
      {230, "There are no freighters to scrap."},
      {237, "How many freighters do you scrap?"},
      {238, "Only %d %s are free. Scrap %d %s?"},
      {239, "%d %s scrapped."},
      {240, "freighter"},
      {241, "freighters"},
      {388, "Empty slot"},
  };
  for (const auto& [n, t] : texts) {
    if (static_cast<std::size_t>(n) < h.size()) h[static_cast<std::size_t>(n)] = t;
  }
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12 && 190 + m < static_cast<int>(h.size()); ++m)
    h[static_cast<std::size_t>(190 + m)] = kMonths[m];
}

Result<void> writePopup(const std::filesystem::path& dir) {
  if (auto r = base::writeFileAtomic(dir / "GAME.LBX", gameArchive()); !r)
    return failWrap("fakegame", r.error());
  if (auto r = base::writeFileAtomic(dir / "MAINPUPS.LBX", mainPupsArchive()); !r)
    return failWrap("fakegame", r.error());
  return {};
}

}  // namespace starmantle::fakegame
