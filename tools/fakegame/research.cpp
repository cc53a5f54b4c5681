// The research screens in the synthetic game directory: the selection's
// and the technology list's pictures (TECHSEL.LBX), the science room's
// monitor and overlay (SCIENCE.LBX), the rooms of races 0 and 1
// (SR_R<race>_SC/SP/TR.LBX), the animations of SAVE1.GAM's researchable
// applications (APP<nnn>.LBX), their messages of vosktext.lbx and the
// classic values the screens read. Invented shapes, colours and texts.
#include <fmt/format.h>

#include <array>
#include <initializer_list>
#include <map>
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

constexpr int kW = 640, kH = 480;

// A framed box of w x h in colour face with a rim, frames frames (each
// later one a colour lighter), an optional label.
Bytes plate(const Typeface& face, int w, int h, std::uint8_t colour, std::uint8_t rim,
            std::string_view label, int frames = 2) {
  std::vector<Bytes> all;
  for (int f = 0; f < frames; ++f) {
    Bytes px(static_cast<std::size_t>(w * h), static_cast<std::uint8_t>(colour + 8 * f));
    for (int x = 0; x < w; ++x)
      px[static_cast<std::size_t>(x)] = px[static_cast<std::size_t>((h - 1) * w + x)] = rim;
    for (int y = 0; y < h; ++y)
      px[static_cast<std::size_t>(y * w)] = px[static_cast<std::size_t>(y * w + w - 1)] = rim;
    if (!label.empty()) face.label(px, w, h, label, 10, true, kMint, 0, w / 2, h / 2 + f);
    all.push_back(std::move(px));
  }
  return testkit::spritePicture(w, h, all);
}

// A rim only, the inside left transparent.
Bytes researchFrame(int w, int h, std::uint8_t rim) {
  Bytes px(static_cast<std::size_t>(w * h), 0);
  for (int t = 0; t < 2; ++t) {
    for (int x = 0; x < w; ++x)
      px[static_cast<std::size_t>(t * w + x)] = px[static_cast<std::size_t>((h - 1 - t) * w + x)] =
          rim;
    for (int y = 0; y < h; ++y)
      px[static_cast<std::size_t>(y * w + t)] = px[static_cast<std::size_t>(y * w + w - 1 - t)] =
          rim;
  }
  return testkit::spritePicture(w, h, {px});
}

// A whole-screen sprite of frames whose given rectangles are filled.
struct Rect {
  int x1, y1, x2, y2;
  std::uint8_t c;
};
// After its last frame the picture goes on from frame repeat.
Bytes screenFrames(const std::vector<std::vector<Rect>>& frames, int repeat = 0) {
  testkit::PictureSpec spec{
      .width = kW, .height = kH, .repeatFrame = static_cast<std::uint8_t>(repeat)};
  for (const auto& rects : frames) {
    Bytes px(static_cast<std::size_t>(kW * kH), 0);
    for (const Rect& r : rects) {
      for (int y = r.y1; y <= r.y2; ++y)
        std::fill_n(px.begin() + y * kW + r.x1, r.x2 - r.x1 + 1, r.c);
    }
    spec.frames.push_back(testkit::spriteFrame(kW, kH, px));
  }
  return testkit::pictureEntry(spec);
}

Bytes techSelPictures(const Typeface& face) {
  std::vector<Bytes> e(28);
  for (int changing = 0; changing < 2; ++changing) {
    const int base = changing ? 14 : 0;
    e[static_cast<std::size_t>(base)] = researchFrame(476, 480, kMint);
    for (int i = 0; i < 8; ++i)
      e[static_cast<std::size_t>(base + 1 + i)] =
          plate(face, 70, 16, kViolet, kMint, fmt::format("Group {}", i + 1));
    const int list = changing ? 23 : 9;
    e[static_cast<std::size_t>(list)] = plate(face, 268, 419, kViolet, kMint, "", 1);
    e[static_cast<std::size_t>(list + 1)] = plate(face, 60, 16, kViolet, kMint, "Close", 1);
    e[static_cast<std::size_t>(list + 2)] = plate(face, 20, 20, kViolet, kMint, "^");
    e[static_cast<std::size_t>(list + 3)] = plate(face, 20, 20, kViolet, kMint, "v");
  }
  Bytes pointer(24 * 24, 0);
  for (int i = 0; i < 12; ++i) pointer[static_cast<std::size_t>(i * 24 + i)] = kMint;
  e[13] = testkit::spritePicture(24, 24, {pointer});
  e[27] = plate(face, 100, 22, kViolet, kMint, "Exit");
  return testkit::lbxArchive(e);
}

// The pointer, the monitor opening over 8 frames around the panel
// (221, 44)-(395, 238), and an overlay rim.
Bytes sciencePictures() {
  Bytes pointer(24 * 24, 0);
  for (int i = 0; i < 24; ++i) pointer[static_cast<std::size_t>(i * 24 + 12)] = kMint;
  std::vector<std::vector<Rect>> monitor;
  for (int f = 0; f < 8; ++f) {
    const int grow = 12 * f;
    monitor.push_back(
        {{308 - grow, 30, 308 + grow, 34, kMint}, {308 - grow, 250, 308 + grow, 254, kMint}});
  }
  // Once open the monitor holds its last frame.
  return testkit::lbxArchive(
      {testkit::spritePicture(24, 24, {pointer}), screenFrames(monitor, 7),
       screenFrames({{{0, 0, 639, 3, kViolet}, {0, 476, 639, 479, kViolet}}})});
}

// A room of four frames: bars of the race's colour that move down.
Bytes room(int race, int kind) {
  std::vector<std::vector<Rect>> frames;
  for (int f = 0; f < 4; ++f) {
    std::vector<Rect> bars;
    for (int y = 60 + 6 * f + 3 * kind; y < 400; y += 40)
      bars.push_back({20, y, 180, y + 3, static_cast<std::uint8_t>(200 + 4 * race + kind)});
    frames.push_back(std::move(bars));
  }
  return testkit::lbxArchive({screenFrames(frames)});
}

// An application's animation: a block that grows over three frames.
Bytes application(int app) {
  std::vector<std::vector<Rect>> frames;
  for (int f = 0; f < 3; ++f)
    frames.push_back(
        {{440, 300 - 10 * f, 460 + 10 * f, 320, static_cast<std::uint8_t>(16 + app % 200)}});
  return testkit::lbxArchive({screenFrames(frames)});
}

// Help list records: number and rectangle, five 16-bit values each.
Bytes helpRecords(std::initializer_list<std::array<int, 5>> records) {
  Bytes b;
  for (const auto& r : records) {
    Bytes e = le16s({r[0], r[1], r[2], r[3], r[4]});
    b.insert(b.end(), e.begin(), e.end());
  }
  return b;
}

}  // namespace

std::map<int, std::string> researchMessages() {
  std::map<int, std::string> m = {
      {1, "Our scientists in \x89 made a breakthrough."},
      {2, "\x80 of the \x86: our spies took \x83 from \x84 of the \x87."},
      {3, "Taking \x8A taught us its secrets."},
      {4, "Science room"},
      {61, "Cost: "},
      {62, "Nothing more to learn"},
      {63, " research"},
  };
  for (int n = 64; n <= 72; ++n) m[n] = fmt::format("Group {}", n - 64);
  return m;
}

std::vector<int> researchApplications() {
  // The applications of the fields 1..16 (the fake table puts application
  // a in field 1 + (a - 1) % 73) and the hyper applications.
  std::vector<int> apps;
  for (int a = 1; a <= 203; ++a) {
    if (1 + (a - 1) % 73 <= 16) apps.push_back(a);
  }
  for (int a = 204; a <= 211; ++a) apps.push_back(a);
  // SAVE3.GAM's computer empire knows application 179: a conquest of its
  // colony shows it off.
  apps.push_back(179);
  return apps;
}

Result<void> writeResearchFiles(const std::filesystem::path& dir, const Typeface& face) {
  std::vector<std::pair<std::string, Bytes>> files = {
      {"TECHSEL.LBX", techSelPictures(face)},
      {"SCIENCE.LBX", sciencePictures()},
  };
  // Every race's rooms: a network game's empires may be of any race.
  for (int race = 0; race < 13; ++race) {
    const char* kinds[] = {"SC", "SP", "TR"};
    for (int k = 0; k < 3; ++k)
      files.emplace_back(fmt::format("SR_R{}_{}.LBX", race, kinds[k]), room(race, k));
  }
  for (int a : researchApplications())
    files.emplace_back(fmt::format("APP{:03}.LBX", a), application(a));
  for (const auto& [name, bytes] : files) {
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r)
      return failWrap("fakegame", r.error());
  }
  return {};
}

std::vector<ClassicValue> researchValues() {
  // Two columns of four entries; the breakthrough's panel at x 161, the
  // changing one at 80.
  Bytes atBreakthrough, atChanging, buttons;
  for (int i = 0; i < 8; ++i) {
    const int col = i / 4, row = i % 4;
    for (auto [bytes, origin] : {std::pair{&atBreakthrough, 161}, {&atChanging, 80}}) {
      Bytes b = le16s({origin + 14 + 230 * col, 12 + 116 * row});
      bytes->insert(bytes->end(), b.begin(), b.end());
    }
    Bytes b = le16s({14 + 230 * col, 13 + 116 * row});
    buttons.insert(buttons.end(), b.begin(), b.end());
  }
  auto colours = [](std::uint8_t first) {
    Bytes b;
    for (std::uint8_t set = 0; set < 5; ++set) {
      const auto c = static_cast<std::uint8_t>(first + 2 * set);
      for (std::uint8_t k = 0; k < 8; ++k)
        b.push_back(k == 0 ? 0 : static_cast<std::uint8_t>(c + k % 2));
    }
    return b;
  };
  // The technology list's layout: x, y, width, bottom, its three item
  // tables, spacing, text and item styles, indent, arrow colour, and the
  // selection and five state colours named by the research colour sets.
  constexpr std::uint32_t kItemY = 0x189130, kFieldY1 = 0x18913A, kFieldY2 = 0x189144;
  constexpr std::uint32_t kResearchColours = 0x1AD5A4;
  Bytes layout(64, 0);
  auto put16 = [&](std::size_t at, int v) {
    layout[at] = static_cast<std::uint8_t>(v);
    layout[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
      layout[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  put16(0, 0);
  put16(2, 66);
  put16(4, 220);
  put16(6, 400);
  put32(8, kItemY);
  put32(12, kFieldY1);
  put32(16, kFieldY2);
  layout[20] = 4;
  layout[32] = 3;
  layout[33] = 2;
  layout[38] = 12;
  put32(40, kResearchColours + 8);
  for (std::uint32_t k = 0; k < 5; ++k)
    put32(44 + 4 * k, kResearchColours + 8 * (k == 4 ? 2 : k % 3));
  // Shrinking panel as the monitor closes, frames 0..4.
  const int pct[5] = {10, 25, 45, 65, 85};
  Bytes widths, heights, xs, ys;
  for (int k = 0; k < 5; ++k) {
    Bytes w = le16s({pct[k]}), x = le16s({221 + 175 * (100 - pct[k]) / 200}),
          y = le16s({44 + 195 * (100 - pct[k]) / 200});
    widths.insert(widths.end(), w.begin(), w.end());
    xs.insert(xs.end(), x.begin(), x.end());
    ys.insert(ys.end(), y.begin(), y.end());
  }
  heights = widths;
  Bytes noise(256);
  for (int i = 0; i < 256; ++i)
    noise[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((37 * i + 11) & 0xFF);
  return {
      {0x1841A2, text("%s   %s"), "the application description: help text, cost line"},
      {0x1841B5, atBreakthrough, "research entries' places after a breakthrough"},
      {0x1841D5, atChanging, "research entries' places when changing"},
      {0x1841F5, le16s({15, 28, 41, 54}), "tops of the application lines' fields"},
      {0x1841FD, le16s({27, 40, 53, 66}), "bottoms of the application lines' fields"},
      {0x184205, le16s({16, 29, 42, 55}), "the application lines' offsets"},
      {0x18420F, le16s({240, 240, 240, 240, 4, 4, 4, 4}), "technology list panels from the origin"},
      {0x18421F, buttons, "research group buttons from the origin"},
      {0x18423F, Bytes{1, 2, 3, 4, 5, 6, 7, 8}, "research group of each entry"},
      {0x184247, colours(152), "research colour sets after a breakthrough"},
      {0x18426F, colours(200), "research colour sets when changing"},
      {0x184297, layout, "the technology list's layout"},
      {kItemY, le16s({13, 24, 35, 46, 57}), "technology list item offsets"},
      {kFieldY1, le16s({12, 23, 34, 45, 56}), "technology list item field tops"},
      {kFieldY2, le16s({22, 33, 44, 55, 66}), "technology list item field bottoms"},
      {0x17CF18, Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8}, "first tech field of research groups 1..8"},
      {0x17A3A0, text("-"), "the technology list's item prefix"},
      {0x17A3CC,
       Bytes{'%', 'd', ' ', 'R', 'P', 0, '%', 'd', ' ', 'F', 'P', 0, '%', 'd', ' ', 'P', 'R', 0},
       "research cost formats: English, German, Italian"},
      {0x17A3DE, Bytes{' ', 'R', 'P', 0, ' ', 'F', 'P', 0, ' ', 'P', 'R', 0},
       "research point suffixes: English, German, Italian"},
      {0x183718,
       helpRecords({{1, 161, 460, 180, 479}, {1, 600, 460, 630, 479}, {1, 161, 0, 180, 8}}),
       "research selection help after a breakthrough"},
      {0x183736, helpRecords({{1, 80, 460, 99, 479}, {1, 520, 460, 550, 479}, {1, 80, 0, 99, 8}}),
       "research selection help when changing"},
      {0x183754, helpRecords({{1, 0, 0, 4, 4}, {1, 0, 475, 4, 479}}),
       "technology list help, right"},
      {0x183768, helpRecords({{1, 635, 0, 639, 4}, {1, 635, 475, 639, 479}}),
       "technology list help, left"},
      {0x18377C, helpRecords({{1, 0, 0, 4, 4}, {1, 0, 475, 4, 479}}),
       "technology list help, right, changing"},
      {0x183790, helpRecords({{1, 635, 0, 639, 4}, {1, 635, 475, 639, 479}}),
       "technology list help, left, changing"},
      {0x1840DC, text("APP%03hi.LBX"), "an application's animation archive"},
      {0x1840EB, text("SR_R%x_SC.LBX"), "the research room of a race"},
      {0x1840F9, text("SR_R%x_SP.LBX"), "the espionage room of a race"},
      {0x184107, text("SR_R%x_TR.LBX"), "the conquest room of a race"},
      {0x18413C, Bytes{0, 152, 152, 153, 153, 154, 154, 155}, "science room panel colours"},
      {0x184144, Bytes{0, 212, 212, 213, 213, 214, 214, 215}, "science room caption colours"},
      {0x18414C, widths, "shrinking panel width percentages"},
      {0x184158, heights, "shrinking panel height percentages"},
      {0x184164, xs, "shrinking panel x"},
      {0x18416E, ys, "shrinking panel y"},
      {0x189010, Bytes{0, 0, 0, 0}, "the scramble's first direction"},
      {0x189024, noise, "the scramble's noise table"},
  };
}

}  // namespace starmantle::fakegame
