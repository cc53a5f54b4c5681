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
#include "fakegame/typeface.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// A label of a shape: its text, the middle of its capitals (the middle of
// the shape where x or y is below 0), and its size.
struct Label {
  std::string_view text;
  int y = -1;
  int ppem = 12;
  int x = -1;
};

// A w x h sprite of frames, each a frame of colour c + 8 * frame (a
// pressed frame two shades lighter) with a diagonal hatch inside, so that pages and buttons differ on screen, and
// the labels in mint with a violet shadow (a pressed frame shows them one
// pixel lower). With a palette, the picture carries colours c..c+7 of its
// own (a picture drawn through the remap table needs them).
Bytes shape(int w, int h, int frames, int c, bool palette = false, const Typeface* face = nullptr,
            const std::vector<Label>& labels = {}) {
  std::vector<Bytes> grids;
  for (int f = 0; f < frames; ++f) {
    Bytes px(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
        const bool hatch = (x + y) % 8 == 0;
        px[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(edge    ? c + 4 + 8 * f
                                                                            : hatch ? c + 2
                                                                                    : c + 8 * f);
      }
    }
    for (const Label& l : face ? labels : std::vector<Label>{}) {
      face->label(px, w, h, l.text, l.ppem, true, kMint, kViolet, l.x < 0 ? w / 2 : l.x,
                  (l.y < 0 ? h / 2 : l.y) + f);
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

// A tick for a check box's ticked frame.
Bytes checkBox() {
  std::vector<Bytes> grids;
  for (int f = 0; f < 2; ++f) {
    Bytes px(16 * 14);
    for (int y = 0; y < 14; ++y) {
      for (int x = 0; x < 16; ++x) {
        const bool edge = x < 2 || y < 2 || x >= 14 || y >= 12;
        const bool tick = f == 1 && ((x >= 3 && x <= 6 && y == x + 4) ||
                                     (x >= 6 && x <= 12 && (y == 16 - x || y == 15 - x)));
        px[static_cast<std::size_t>(y * 16 + x)] = edge ? kMint : tick ? kMint : 84;
      }
    }
    grids.push_back(std::move(px));
  }
  return testkit::spritePicture(16, 14, grids);
}

// A 300 x 370 page: dark violet inside a mint rim, plain so that the light
// texts the game prints on it read, with its labels.
Bytes page(const Typeface& face, const std::vector<Label>& labels) {
  constexpr int w = 300, h = 370;
  Bytes px(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      px[static_cast<std::size_t>(y * w + x)] = edge ? kMint : kViolet;
    }
  }
  for (const Label& l : labels)
    face.label(px, w, h, l.text, l.ppem, true, kMint, 0, l.x < 0 ? w / 2 : l.x, l.y);
  return testkit::spritePicture(w, h, {px});
}

Bytes gameArchive(const Typeface& face) {
  auto titled = [&](std::string_view title) { return page(face, {{title, 14, 14}}); };
  auto button = [&](int w, int h, int frames, int c, std::string_view text) {
    return shape(w, h, frames, c, false, &face, {{text}});
  };
  std::vector<Bytes> e(30);
  // The main page names its sliders beside them.
  e[0] = page(face, {{"Game", 14, 14}, {"Music", 200, 10, 32}, {"Sound", 222, 10, 32}});
  const char* mainButtons[7] = {"", "Save", "Load", "New", "Quit", "Options", "Return"};
  for (int i = 1; i <= 6; ++i)
    e[static_cast<std::size_t>(i)] = button(100, 40, 2, 48 + 4 * i, mainButtons[i]);
  e[7] = shape(157, 14, 1, 80);              // slider bar
  e[9] = checkBox();                         // unticked, ticked
  e[10] = button(100, 24, 2, 88, "Accept");  // options page button
  e[11] = titled("Load Game");
  e[12] = button(100, 24, 2, 96, "Load");
  e[13] = button(100, 24, 2, 100, "Cancel");
  e[14] = titled("Save Game");
  e[15] = button(100, 24, 2, 108, "Save");
  for (int i = 16; i <= 19; ++i) e[static_cast<std::size_t>(i)] = shape(12, 12, 1, 112 + i % 4);
  // The main menu's own load page, buttons and marks.
  e[20] = titled("Load Game");
  e[21] = button(100, 24, 2, 124, "Load");
  e[22] = button(100, 24, 2, 128, "Cancel");
  for (int i = 23; i <= 26; ++i) e[static_cast<std::size_t>(i)] = shape(12, 12, 1, 132 + i % 4);
  e[27] = shape(100, 40, 1, 40, false, &face, {{"Load"}});  // greyed Load
  e[28] = shape(100, 40, 1, 40, false, &face, {{"New"}});   // greyed New
  e[29] = titled("Options");
  e[8] = shape(8, 8, 1, 152);  // not used: the options page is entry 29
  return testkit::lbxArchive(e);
}

Bytes mainPupsArchive(const Typeface& face) {
  std::vector<Bytes> e;
  for (int i = 0; i < 78; ++i) e.push_back(shape(8, 8, 1, 160));
  e[52] = shape(290, 200, 1, 164, true);  // the slider popup
  const char* sliderButtons[4] = {"-", "+", "Cancel", "OK"};
  for (int i = 74; i <= 77; ++i) {
    e[static_cast<std::size_t>(i)] =
        shape(60, 18, 2, 168 + i % 4, false, &face, {{sliderButtons[i - 74], -1, 11}});
  }
  e.resize(84, shape(8, 8, 1, 160));
  e[83] = shape(340, 260, 1, 176, true);  // the frame of popup videos
  mainPupsPictures(face, e);
  leaderPopupPictures(face, e);
  specialPopupsPictures(face, e);
  colonyCombatPopupPictures(face, e);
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
      {220, "%d technologies"},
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

Result<void> writePopup(const std::filesystem::path& dir, const Typeface& face) {
  if (auto r = base::writeFileAtomic(dir / "GAME.LBX", gameArchive(face)); !r)
    return failWrap("fakegame", r.error());
  if (auto r = base::writeFileAtomic(dir / "MAINPUPS.LBX", mainPupsArchive(face)); !r)
    return failWrap("fakegame", r.error());
  return {};
}

}  // namespace starmantle::fakegame
