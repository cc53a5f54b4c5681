// The special popups in the synthetic game directory: the dragon's bribe
// popup (MAINPUPS.LBX 70..72), the evolution screen's classic values, the
// Veydran room (VEYDROOM.LBX, VEYDRMSG.LBX) and the colour sets of the
// building list. Invented shapes, colours and texts.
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

// A two-frame button, w x h, pressed two shades lighter, with a label.
Bytes specialpopupsButton(const Typeface& face, int w, int h, int c, std::string_view label) {
  std::vector<Bytes> grids;
  for (int f = 0; f < 2; ++f) {
    Bytes px(static_cast<std::size_t>(w * h), static_cast<std::uint8_t>(c + 8 * f));
    face.label(px, w, h, label, 11, true, kMint, kViolet, w / 2, h / 2 + f);
    grids.push_back(std::move(px));
  }
  return testkit::spritePicture(w, h, grids);
}

// The dragon popup's background: the whole screen, empty but for its
// panel, with a dark well where the small map is drawn.
Bytes dragonBackground(const Typeface& face) {
  constexpr int w = 640, h = 480;
  Bytes px(static_cast<std::size_t>(w * h));
  for (int y = 130; y <= 345; ++y) {
    for (int x = 170; x <= 470; ++x) {
      const bool edge = x < 172 || y < 132 || x > 468 || y > 343;
      const bool well = x >= 300 && x <= 451 && y >= 154 && y <= 251;
      px[static_cast<std::size_t>(y * w + x)] = edge ? kMint : well ? 0 : kViolet;
    }
  }
  face.label(px, w, h, "The dragon", 14, true, kMint, 0, 235, 150);
  return testkit::spritePicture(w, h, {px});
}

// The Veydran room: a pointer of 24 x 24 and a room of four frames whose
// bars move one step a frame.
Bytes veydranRoom() {
  Bytes pointer(24 * 24, 0);
  for (int i = 0; i < 24; ++i) {
    pointer[static_cast<std::size_t>(i * 24 + i)] = kMint;
    pointer[static_cast<std::size_t>(i * 24 + 23 - i)] = kMint;
  }
  std::vector<Bytes> frames;
  for (int f = 0; f < 4; ++f) {
    Bytes px(640 * 480, 0);
    for (int y = 40 + 4 * f; y < 380; y += 16)
      std::fill_n(px.begin() + y * 640 + 120, 400, static_cast<std::uint8_t>(212 + f));
    frames.push_back(std::move(px));
  }
  return testkit::lbxArchive(
      {testkit::spritePicture(24, 24, {pointer}), testkit::spritePicture(640, 480, frames)});
}

// 24 messages: 3 languages x 2 kinds x 4, each the first record of its
// table.
Bytes veydranMessages() {
  std::vector<Bytes> entries;
  for (int i = 0; i < 24; ++i) {
    Bytes rec(220, 0);
    const std::string t = fmt::format(
        "Veydran message {}: the masters of Veydres see you, and they are not pleased.", i);
    std::copy(t.begin(), t.end(), rec.begin());
    entries.push_back(testkit::lbxTable(1, static_cast<std::uint16_t>(rec.size()), rec));
  }
  return testkit::lbxArchive(entries);
}

}  // namespace

void specialPopupsPictures(const Typeface& face, std::vector<Bytes>& e) {
  if (e.size() < 73) e.resize(73);
  e[70] = specialpopupsButton(face, 70, 22, 200, "Cancel");
  e[71] = specialpopupsButton(face, 70, 22, 200, "Accept");
  e[72] = dragonBackground(face);
}

void specialPopupsEStrings(std::vector<std::string>& e) {
  const std::pair<int, const char*> texts[] = {
      {464, "Choose the star the dragon goes to instead, %s."},
      {555, "The dragon asks %d BC of you, %s, to spare %s."},
      {561, "Accept"},
      {576, "The dragon will not stay where it attacks."},
      {583, "%d BC is more than you have, %s: the dragon attacks %s."},
  };
  for (const auto& [n, t] : texts) {
    if (static_cast<std::size_t>(n) < e.size()) e[static_cast<std::size_t>(n)] = t;
  }
}

Result<void> writeSpecialPopups(const std::filesystem::path& dir) {
  const std::pair<const char*, Bytes> files[] = {
      {"VEYDROOM.LBX", veydranRoom()},
      {"VEYDRMSG.LBX", veydranMessages()},
  };
  for (const auto& [name, bytes] : files) {
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r)
      return failWrap("fakegame", r.error());
  }
  return {};
}

std::vector<ClassicValue> specialPopupsValues() {
  return {
      {0xC6E76, Bytes{0, 152, 152, 153, 153, 154, 154, 155}, "colours of the dragon popup's text"},
      {0x18351A, le16s({445, 170, 130, 470, 345}), "help region of the dragon popup"},
      {0x180164, le16s({1, 0, 0, 0, 639, 479}), "pointer region of the Veydran room"},
      {0x180170, Bytes{0, 212, 212, 213, 213, 214, 214, 215}, "colours of the Veydran message"},
      // The key's text runs on into the custom-race screen's dots.
      {0x178F21, text("A."), "the evolution screen's accept key"},
      {0x17D1FD, Bytes{0xCE, 50,   100, 0xFF, 2,    4,  0xEC, 20,   50, 0xE7, 25,   50, 0xFF, 1,
                       2,    0xF6, 10,  20,   0xF6, 20, 30,   0xEC, 25, 50,   0xCE, 50, 100},
       "the race attributes' level values"},
      {0x178513, Bytes{10}, "the custom race's starting picks"},
      {0x1827AD, Bytes{0, 30, 30, 31, 31, 32, 32, 33}, "colours of products already queued"},
      {0x1827B5, Bytes{0, 20, 20, 21, 21, 22, 22, 23}, "colours of products not queued"},
  };
}

}  // namespace starmantle::fakegame
