// The box archives of the synthetic game directory: TEXTBOX.LBX,
// WARNING.LBX, CONFIRM.LBX, INBOX.LBX and HELP.LBX, made of invented shapes
// in the sizes the boxes lay out, and invented help texts.
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "fakegame/typeface.h"
#include "testkit/help_writer.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

using Shade = std::function<std::uint8_t(int x, int y)>;

// The boxes' colours 0..15 as their pictures carry them: the palettes'
// own, so that remapping finds distinct colours and drawing a box changes
// no colour of the screen under it.
testkit::PictureSpec::Palette boxPalette() {
  testkit::PictureSpec::Palette p;
  for (const auto& [r, g, b] : lowColours()) p.entries.insert(p.entries.end(), {1, r, g, b});
  return p;
}

Bytes grid(int w, int h, const Shade& shade) {
  Bytes px(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) px[static_cast<std::size_t>(y * w + x)] = shade(x, y);
  }
  return px;
}

// A sprite with the box palette, one frame per shade.
Bytes sprite(int w, int h, const std::vector<Shade>& frames) {
  testkit::PictureSpec s{.width = w, .height = h, .palette = boxPalette()};
  for (const Shade& f : frames) s.frames.push_back(testkit::spriteFrame(w, h, grid(w, h, f)));
  return testkit::pictureEntry(s);
}

// A frame border of width b in colour c around a w x h rectangle, the
// inside left transparent.
Shade border(int w, int h, int b, std::uint8_t c, bool top = true, bool bottom = true) {
  return [=](int x, int y) -> std::uint8_t {
    bool edge = x < b || x >= w - b || (top && y < b) || (bottom && y >= h - b);
    return edge ? c : 0;
  };
}

// A button: a light rectangle with a lighter rim and its name in dark
// violet; the pressed frame is darker and its name one pixel lower.
Bytes button(const Typeface& typeface, int w, int h, std::string_view name) {
  testkit::PictureSpec s{.width = w, .height = h, .palette = boxPalette()};
  for (const auto& [fill, rim, down] : {std::tuple{12, 15, 0}, std::tuple{10, 13, 1}}) {
    const auto f = static_cast<std::uint8_t>(fill), r = static_cast<std::uint8_t>(rim);
    Bytes px = grid(w, h, [=](int x, int y) -> std::uint8_t {
      return x == 0 || y == 0 || x == w - 1 || y == h - 1 ? r : f;
    });
    typeface.label(px, w, h, name, 11, true, 1, 0, w / 2, h / 2 + down);
    s.frames.push_back(testkit::spriteFrame(w, h, px));
  }
  return testkit::pictureEntry(s);
}

Bytes textBoxArchive(const Typeface& face) {
  const int w = 380;
  Bytes top = sprite(w, 42, {[](int x, int y) -> std::uint8_t {
                       if (y < 3 || x < 3 || x >= 377) return 11;
                       return y == 36 ? 13 : 0;  // a rule under the title band
                     }});
  Bytes body = sprite(w, 400, {border(w, 400, 3, 11, false, false)});
  Bytes bottom = sprite(w, 43, {border(w, 43, 3, 11, false, true)});
  Bytes close = button(face, 64, 20, "OK");
  return testkit::lbxArchive({top, body, bottom, close});
}

Bytes warningArchive() {
  const int w = 332, h = 190;
  std::vector<Shade> frames;
  for (int k = 0; k < 7; ++k) {
    auto rim = static_cast<std::uint8_t>(8 + k);
    frames.push_back([=](int x, int y) -> std::uint8_t {
      bool edge = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
      if (edge) return rim;
      return (x + y) % 2 == 0 ? 2 : 3;
    });
  }
  return testkit::lbxArchive({sprite(w, h, frames)});
}

Bytes confirmArchive(const Typeface& face) {
  const int w = 318, h = 230;
  Bytes back = sprite(w, h, {[=](int x, int y) -> std::uint8_t {
                        if (x < 4 || y < 4 || x >= w - 4 || y >= h - 4) return 12;
                        return 3;
                      }});
  Bytes yes = button(face, 52, 22, "Yes");
  Bytes no = button(face, 52, 22, "No");
  return testkit::lbxArchive({back, yes, no});
}

Bytes inputBoxArchive(const Typeface& face) {
  const int w = 273, h = 130;
  Bytes frame = sprite(w, h, {[=](int x, int y) -> std::uint8_t {
                         if (x < 3 || y < 3 || x >= w - 3 || y >= h - 3) return 11;
                         return y < 57 ? 4 : 2;
                       }});
  Bytes ok = button(face, 80, 22, "OK");
  return testkit::lbxArchive({frame, ok});
}

// The main menu's choices have help records 645 to 650; record 1 starts a
// chain of three; the audience's lists have 612 to 615, 651 to 683 and 694.
Bytes helpArchive() {
  std::vector<testkit::HelpSpec> records(701, testkit::HelpSpec{.title = "\x14"});
  records[1] = {.title = "Fake help", .next = -1, .text = "The first page of a chain."};
  records[2] = {.title = "\x14", .next = 3, .text = "It goes on here."};
  records[3] = {.title = "End", .next = 0, .text = "And ends here."};
  // The buildings' applications (101..148) describe themselves.
  for (int a = 101; a <= 148; ++a) {
    records[static_cast<std::size_t>(a)] = {
        .title = "\x14", .next = 0, .text = "The " + applicationName(a) + " is a building."};
  }
  // The other applications too, as the technology review shows them
  // (records 1..3 stay the chain above).
  for (int a = 4; a < 212; ++a) {
    if (a >= 101 && a <= 148) continue;
    records[static_cast<std::size_t>(a)] = {
        .title = "\x14", .next = 0, .text = "The " + applicationName(a) + " at work."};
  }
  const char* choices[6] = {"Continue", "Load", "New", "Multiplayer", "Fame", "Quit"};
  for (int i = 0; i < 6; ++i) {
    records[645 + static_cast<std::size_t>(i)] = {
        .title = choices[i],
        .next = 0,
        .text = std::string("Help for the choice ") + choices[i] + "."};
  }
  // SAVE1.GAM's researchable applications describe themselves where no
  // other record stands.
  for (int a : researchApplications()) {
    auto& rec = records[static_cast<std::size_t>(a)];
    if (rec.text.empty())
      rec = {.title = applicationName(a),
             .next = 0,
             .text = "What the " + applicationName(a) + " does."};
  }
  for (int r : {612, 613, 614, 615, 694}) {
    records[static_cast<std::size_t>(r)] = {
        .title = "Audience", .next = 0, .text = "Audience help " + std::to_string(r) + "."};
  }
  for (int r = 651; r <= 683; ++r) {
    records[static_cast<std::size_t>(r)] = {
        .title = "\x14", .next = 0, .text = "Audience line help " + std::to_string(r) + "."};
  }
  // The design screen's weapons box: its help areas (392..399), the
  // modifications' help (400 the common part, 401..414 by bit); the
  // replacement boxes' frames and rows (684..693).
  for (int r = 392; r <= 414; ++r) {
    records[static_cast<std::size_t>(r)] = {
        .title = r > 400 ? "Modification " + std::to_string(r - 400) : "Weapons box",
        .next = 0,
        .text = "Weapons box help " + std::to_string(r) + "."};
  }
  for (int r = 684; r <= 693; ++r) {
    records[static_cast<std::size_t>(r)] = {
        .title = "Design box", .next = 0, .text = "Design box help " + std::to_string(r) + "."};
  }
  // The combat screen's panels (617..629) and its options panel (695..700).
  for (int r : {617, 618, 619, 620, 621, 622, 623, 624, 625, 626, 627, 628, 629, 695, 696, 697,
                698, 699, 700}) {
    records[static_cast<std::size_t>(r)] = {
        .title = "Combat", .next = 0, .text = "Combat panel help " + std::to_string(r) + "."};
  }
  leaderScreenHelp(records);
  referenceHelpRecords(records);
  // Entries 1..16: the reference's category indexes, 15 the how-to index.
  std::vector<Bytes> entries{testkit::lbxTable(static_cast<std::uint16_t>(records.size()), 1403,
                                               testkit::helpRecords(records))};
  for (Bytes& index : referenceIndexes()) entries.push_back(std::move(index));
  return testkit::lbxArchive(entries);
}

}  // namespace

std::array<std::array<std::uint8_t, 3>, 16> lowColours() {
  std::array<std::array<std::uint8_t, 3>, 16> c{};
  for (std::size_t i = 0; i < c.size(); ++i) {
    const auto v = static_cast<std::uint8_t>(4 * i);
    c[i] = {v, v, static_cast<std::uint8_t>(v / 2 + 24)};
  }
  c[1] = {39, 0, 44};
  for (std::uint8_t i = 2; i <= 4; ++i) c[i] = {38, 63, static_cast<std::uint8_t>(42 + i)};
  return c;
}

Result<void> writeBoxes(const std::filesystem::path& dir, const Typeface& face) {
  const std::pair<const char*, Bytes> files[] = {
      {"TEXTBOX.LBX", textBoxArchive(face)}, {"WARNING.LBX", warningArchive()},
      {"CONFIRM.LBX", confirmArchive(face)}, {"INBOX.LBX", inputBoxArchive(face)},
      {"HELP.LBX", helpArchive()},
  };
  for (const auto& [name, bytes] : files) {
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r)
      return failWrap("fakegame", r.error());
  }
  return {};
}

}  // namespace starmantle::fakegame
