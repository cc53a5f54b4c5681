#include "fakegame/fakegame.h"

#include <fmt/format.h>

#include <cctype>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "fakegame/classic.h"
#include "testkit/font_writer.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"
#include "testkit/wav_writer.h"

namespace starmantle::fakegame {
namespace {

constexpr int kPalettes = 14;

// Palette n: 256 records of a flag byte and 6-bit red, green and blue, each
// palette tinted its own way, then one 24x24 pointer image: an arrow of
// colour 15.
Bytes palette(int n) {
  Bytes p;
  for (int i = 0; i < 256; ++i) {
    auto v = static_cast<std::uint8_t>(i / 4);
    auto t = static_cast<std::uint8_t>((i / 4 + n * 5) % 64);
    p.insert(p.end(), {0, v, t, static_cast<std::uint8_t>(63 - v / 2)});
  }
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 24; ++c) p.push_back(c <= r / 2 && r < 16 ? 15 : 0);
  }
  return p;
}

// Each text followed by a zero byte.
Bytes zeroSeparated(const std::vector<std::string>& texts) {
  Bytes b;
  for (const auto& t : texts) {
    b.insert(b.end(), t.begin(), t.end());
    b.push_back(0);
  }
  return b;
}

// Zero-separated texts in the first and only record of a record table.
Bytes textTable(const std::vector<std::string>& texts) {
  const Bytes rec = zeroSeparated(texts);
  return testkit::lbxTable(1, static_cast<std::uint16_t>(rec.size()), rec);
}

std::vector<std::string> numbered(const char* pattern, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(fmt::format(fmt::runtime(pattern), i));
  return out;
}

// A w x h sprite of stripes in colours first.. that shift with the frame.
Bytes stripes(int w, int h, int frames, int first) {
  std::vector<Bytes> grids;
  for (int f = 0; f < frames; ++f) {
    Bytes px(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        px[static_cast<std::size_t>(y * w + x)] =
            static_cast<std::uint8_t>(first + ((x + y) / 16 + f) % 16);
      }
    }
    grids.push_back(std::move(px));
  }
  return testkit::spritePicture(w, h, grids);
}

// A w x h button face of one colour with a lighter rim, inset by a
// transparent pixel so that neighbouring buttons stay apart.
Bytes button(int w, int h, std::uint8_t colour) {
  Bytes px(static_cast<std::size_t>(w * h));
  for (int y = 1; y < h - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) {
      const bool rim = y == 1 || y == h - 2 || x == 1 || x == w - 2;
      px[static_cast<std::size_t>(y * w + x)] =
          static_cast<std::uint8_t>(rim ? colour + 12 : colour);
    }
  }
  return testkit::spritePicture(w, h, {px});
}

// The menu's pictures: 0 the opening animation, 1 and 2 the title and
// background, 3..20 three pictures for each of the six choices, 21 the load
// screen's background.
Bytes mainMenu() {
  std::vector<Bytes> e;
  e.push_back(stripes(640, 480, 4, 32));
  e.push_back(stripes(640, 480, 1, 64));
  e.push_back(stripes(640, 480, 1, 96));
  // Per choice: an unused face, the lit one and the greyed one.
  for (int i = 0; i < 18; ++i) {
    const int choice = i / 3;
    const int kind = i % 3;
    e.push_back(
        button(152, 22,
               static_cast<std::uint8_t>(kind == 2 ? 40 : 140 + 16 * (choice % 6) / 2 + 4 * kind)));
  }
  e.push_back(stripes(640, 480, 1, 160));
  return testkit::lbxArchive(e);
}

// A font of six styles whose glyphs for the bytes 32..126 are invented
// blocks: a frame with the byte's bits inside, so that texts differ.
Bytes font() {
  testkit::FontSpec spec;
  for (std::size_t k = 0; k < spec.glass.size(); ++k) spec.glass[k] = static_cast<std::uint8_t>(k);
  for (int s = 0; s < 6; ++s) {
    testkit::FontStyleSpec& style = spec.styles[static_cast<std::size_t>(s)];
    const int h = 6 + s;
    const int w = 4 + s / 2;
    style.height = static_cast<std::int16_t>(h);
    style.hSpacing = 1;
    style.vSpacing = 1;
    for (int c = 33; c < 127; ++c) {
      testkit::Glyph g;
      g.width = static_cast<std::uint8_t>(w);
      for (int y = 0; y < h; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < w; ++x) {
          const bool edge = y == 0 || y == h - 1 || x == 0 || x == w - 1;
          const bool bit = ((c >> ((x + y) % 7)) & 1) != 0;
          row.push_back(edge ? 1 : bit ? 2 : 0);
        }
        g.rows.push_back(std::move(row));
      }
      style.glyphs[static_cast<std::uint8_t>(c)] = std::move(g);
    }
    style.widths[' '] = static_cast<std::uint8_t>(w - 1);
  }
  return testkit::fontEntry(spec);
}

// n sounds: short tones of rising pitch, 8-bit mono at 11,025 Hz.
Bytes sounds(int n, int samples) {
  std::vector<Bytes> entries;
  for (int i = 0; i < n; ++i) {
    Bytes pcm(static_cast<std::size_t>(samples));
    const int period = 40 - i % 30;
    for (int k = 0; k < samples; ++k)
      pcm[static_cast<std::size_t>(k)] = (k / (period / 2)) % 2 ? 160 : 96;
    entries.push_back(testkit::waveFile(1, 11025, 8, pcm));
  }
  return testkit::lbxArchive(entries);
}

}  // namespace

Result<std::optional<std::string>> gameFileIn(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec)) return std::optional<std::string>();
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return failf("fakegame: list {}: {}", dir.string(), ec.message());
  std::optional<std::string> first;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool game = upper == "KYRSE2.EXE" || upper == "ZEL.SET" || upper.ends_with(".LBX") ||
                      (upper.starts_with("SAVE") && upper.ends_with(".GAM"));
    if (game && (!first || name < *first)) first = name;
  }
  if (ec) return failf("fakegame: list {}: {}", dir.string(), ec.message());
  return first;
}

Result<void> write(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return failf("fakegame: create {}: {}", dir.string(), ec.message());

  std::vector<Bytes> fonts{font()};
  for (int n = 0; n < kPalettes; ++n) fonts.push_back(palette(n));

  // Technology names, then the application names from text 83 on.
  std::vector<std::string> tech = numbered("Tech {}", 83);
  for (auto& t : numbered("Application {}", 600)) tech.push_back(t);

  std::vector<std::string> hStrings = numbered("Fake text {}", 397);
  popupTexts(hStrings);

  const std::pair<const char*, Bytes> files[] = {
      {"FONTS.LBX", testkit::lbxArchive(fonts)},
      {"HESTRNGS.LBX", testkit::lbxArchive({textTable(hStrings)})},
      {"ESTRINGS.LBX", testkit::lbxArchive({textTable(numbered("E{}", 812))})},
      {"TECHNAME.LBX", testkit::lbxArchive({zeroSeparated(tech)})},
      {"MAINMENU.LBX", mainMenu()},
      {"SOUND.LBX", sounds(60, 1100)},
      {"MUSIC.LBX", sounds(11, 11025)},   // the main music archive (classic.cpp)
      {"THEMES.LBX", sounds(21, 11025)},  // the theme archive
      {"KYRSE2.EXE", fakeExecutable()},
  };
  for (const auto& [name, bytes] : files) {
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r)
      return failWrap("fakegame", r.error());
  }
  if (auto r = writePopup(dir); !r) return r;
  if (auto r = writeBoxes(dir); !r) return r;
  if (auto r = writeSaves(dir); !r) return r;
  return writeMenuFiles(dir);
}

}  // namespace starmantle::fakegame
