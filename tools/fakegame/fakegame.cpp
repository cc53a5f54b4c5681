#include "fakegame/fakegame.h"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "fakegame/buttons.h"
#include "fakegame/classic.h"
#include "fakegame/etexts.h"
#include "fakegame/typeface.h"
#include "testkit/font_writer.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"
#include "testkit/wav_writer.h"

namespace starmantle::fakegame {
namespace {

constexpr int kPalettes = 14;

// Palette n: 256 records of a flag byte and 6-bit red, green and blue, each
// palette tinted its own way but for the shared colours 0..15, then one
// 24x24 pointer image: an arrow of colour 15.
Bytes palette(int n) {
  Bytes p;
  for (const auto& [r, g, b] : lowColours()) p.insert(p.end(), {0, r, g, b});
  for (int i = 16; i < 256; ++i) {
    auto v = static_cast<std::uint8_t>(i / 4);
    auto t = static_cast<std::uint8_t>((i / 4 + n * 5) % 64);
    p.insert(p.end(), {0, v, t, static_cast<std::uint8_t>(63 - v / 2)});
  }
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 24; ++c) p.push_back(c <= r / 2 && r < 16 ? 15 : 0);
  }
  return p;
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

// w x h grids of stripes in colours first.. that shift with the frame.
std::vector<Bytes> stripeGrids(int w, int h, int frames, int first) {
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
  return grids;
}

// The blue and grey-teal of a greyed choice under palette 5.
constexpr std::uint8_t kGreyFace = 40, kGreyInk = 100;

// The menu's choices from the top, and the rows where the menu draws them.
constexpr const char* kChoices[6] = {"Continue Game", "Load Game",    "New Game",
                                     "Multiplayer",   "Hall of Fame", "Quit Game"};
constexpr int kChoiceX = 415, kChoiceW = 152, kChoiceH = 22;
constexpr int kChoiceY[6] = {172, 195, 217, 240, 262, 285};

// A choice's face of one colour with a rim, inset by a transparent pixel so
// that neighbouring faces stay apart, and its name in ink, drawn at (x, y)
// of a grid w wide.
void choiceFace(Bytes& px, int w, int x0, int y0, const Typeface& face, const char* name,
                std::uint8_t fill, std::uint8_t rim, std::uint8_t ink) {
  Bytes own(static_cast<std::size_t>(kChoiceW * kChoiceH));
  for (int y = 1; y < kChoiceH - 1; ++y) {
    for (int x = 1; x < kChoiceW - 1; ++x) {
      const bool edge = y == 1 || y == kChoiceH - 2 || x == 1 || x == kChoiceW - 2;
      own[static_cast<std::size_t>(y * kChoiceW + x)] = edge ? rim : fill;
    }
  }
  face.label(own, kChoiceW, kChoiceH, name, 12, true, ink, 0, kChoiceW / 2, kChoiceH / 2);
  for (int y = 0; y < kChoiceH; ++y) {
    for (int x = 0; x < kChoiceW; ++x) {
      const std::uint8_t c = own[static_cast<std::size_t>(y * kChoiceW + x)];
      if (c != 0) px[static_cast<std::size_t>((y0 + y) * w + x0 + x)] = c;
    }
  }
}

// The menu's pictures: 0 the opening animation, 1 and 2 the title and
// background, 3..20 three pictures for each of the six choices, 21 the load
// screen's background. The background holds the choices as they rest; the
// lit and greyed faces go over them.
Bytes mainMenu(const Typeface& face) {
  std::vector<Bytes> e;
  std::vector<Bytes> opening = stripeGrids(640, 480, 4, 32);
  for (Bytes& px : opening)
    face.label(px, 640, 480, "Synthetic game: press a key", 14, true, kMint, kViolet, 320, 240);
  e.push_back(testkit::spritePicture(640, 480, opening));
  Bytes title = stripeGrids(640, 480, 1, 64)[0];
  face.label(title, 640, 480, "Synthetic game", 14, true, kMint, kViolet, 320, 200);
  e.push_back(testkit::spritePicture(640, 480, {title}));
  Bytes background = stripeGrids(640, 480, 1, 96)[0];
  face.label(background, 640, 480, "Synthetic game directory", 14, true, kMint, kViolet, 491, 120);
  face.label(background, 640, 480, "invented pictures, texts and sounds", 11, false, kMint, kViolet,
             491, 142);
  for (int i = 0; i < 6; ++i)
    choiceFace(background, 640, kChoiceX, kChoiceY[i], face, kChoices[i], kViolet, kMint, kMint);
  e.push_back(testkit::spritePicture(640, 480, {background}));
  // Per choice: an unused face, the lit one and the greyed one.
  for (int i = 0; i < 18; ++i) {
    const char* name = kChoices[i / 3];
    Bytes px(static_cast<std::size_t>(kChoiceW * kChoiceH));
    switch (i % 3) {
      case 0:
        choiceFace(px, kChoiceW, 0, 0, face, name, kViolet, kMint, kMint);
        break;
      case 1:
        choiceFace(px, kChoiceW, 0, 0, face, name, kMint, kViolet, kViolet);
        break;
      default:
        choiceFace(px, kChoiceW, 0, 0, face, name, kGreyFace, kGreyInk, kGreyInk);
        break;
    }
    e.push_back(testkit::spritePicture(kChoiceW, kChoiceH, {px}));
  }
  e.push_back(testkit::spritePicture(640, 480, stripeGrids(640, 480, 1, 64)));
  return testkit::lbxArchive(e);
}

// The six styles of the font: pixels to the em and boldness, rising in
// size. Below 8 pixels the face's letters no longer read.
struct StyleLook {
  int ppem;
  bool bold;
};
constexpr StyleLook kStyleLooks[6] = {{8, false},  {9, false}, {10, false},
                                      {11, false}, {12, true}, {14, true}};

// A font of six styles whose glyphs for the bytes 32..126 are those of the
// typeface, in colour-set entry 2 (the edge entry stays unused). A style is
// as high as its tallest glyph above the base line and its deepest below.
Bytes font(const Typeface& face) {
  testkit::FontSpec spec;
  for (std::size_t k = 0; k < spec.glass.size(); ++k) spec.glass[k] = static_cast<std::uint8_t>(k);
  for (int s = 0; s < 6; ++s) {
    const StyleLook look = kStyleLooks[s];
    testkit::FontStyleSpec& style = spec.styles[static_cast<std::size_t>(s)];
    std::vector<Typeface::Glyph> glyphs;
    int ascent = 0, descent = 0;
    for (int c = 33; c < 127; ++c) {
      glyphs.push_back(face.glyph(static_cast<char>(c), look.ppem, look.bold));
      ascent = std::max(ascent, glyphs.back().top);
      descent = std::max(descent, glyphs.back().rows - glyphs.back().top);
    }
    style.height = static_cast<std::int16_t>(ascent + descent);
    style.hSpacing = 1;
    style.vSpacing = 1;
    for (int c = 33; c < 127; ++c) {
      const Typeface::Glyph& f = glyphs[static_cast<std::size_t>(c - 33)];
      // Letter spacing comes on top of the width: the advance without it,
      // and never narrower than the ink.
      const int shift = std::max(0, -f.left);
      const int w = std::max({1, f.advance - style.hSpacing, shift + f.left + f.width});
      testkit::Glyph g;
      g.width = static_cast<std::uint8_t>(w);
      g.rows.assign(static_cast<std::size_t>(style.height),
                    std::vector<std::uint8_t>(static_cast<std::size_t>(w)));
      for (int y = 0; y < f.rows; ++y) {
        for (int x = 0; x < f.width; ++x) {
          if (f.at(x, y))
            g.rows[static_cast<std::size_t>(ascent - f.top + y)]
                  [static_cast<std::size_t>(shift + f.left + x)] = 2;
        }
      }
      style.glyphs[static_cast<std::uint8_t>(c)] = std::move(g);
    }
    style.widths[' '] = static_cast<std::uint8_t>(
        std::max(1, face.glyph(' ', look.ppem, look.bold).advance - style.hSpacing));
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

Bytes zeroSeparated(const std::vector<std::string>& texts) {
  Bytes b;
  for (const auto& t : texts) {
    b.insert(b.end(), t.begin(), t.end());
    b.push_back(0);
  }
  return b;
}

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

namespace {

// Every file of the directory into dir; see write().
Result<void> generate(const std::filesystem::path& dir) {
  // Without its font nothing is written, not even the directory.
  auto face = Typeface::open();
  if (!face) return fail(face.error());
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return failf("fakegame: create {}: {}", dir.string(), ec.message());

  const TypefaceInUse inUse(**face);
  std::vector<Bytes> fonts{font(**face)};
  for (int n = 0; n < kPalettes; ++n) fonts.push_back(palette(n));

  std::vector<std::string> hStrings = numbered("Fake text {}", 397);
  // The ship names' numbered forms are formats.
  std::vector<std::string> eStrings = numbered("E{}", 812);
  eStrings[42] = "%s %d";
  eStrings[72] = "%s%d";
  eStrings[12] = "";       // the new-game screen's empty labels
  eStrings[135] = "\x1b";  // its Escape key
  readableEStrings(eStrings);
  readableHStrings(hStrings);
  popupTexts(hStrings);
  mapTexts(hStrings);
  systemDisplayTexts(hStrings);
  fleetBoxTexts(hStrings);
  mainPupsTexts(hStrings);
  netSetupTexts(hStrings);
  planetSummaryTexts(hStrings);
  reportsTexts(hStrings);
  designTexts(hStrings);
  leaderPopupTexts(hStrings);
  fleetScreenTexts(hStrings);
  leaderScreenTexts(hStrings);
  specialPopupsEStrings(eStrings);
  colonyEStrings(eStrings);
  combatScreenEStrings(eStrings);
  colonyCombatEStrings(eStrings);
  diplomacyEStrings(eStrings);
  combatPopupsEStrings(eStrings);
  scoreTexts(hStrings);
  scoreEStrings(eStrings);

  const std::pair<const char*, Bytes> files[] = {
      {"FONTS.LBX", testkit::lbxArchive(fonts)},
      {"HESTRNGS.LBX", testkit::lbxArchive({textTable(hStrings)})},
      {"ESTRINGS.LBX", testkit::lbxArchive({textTable(eStrings)})},
      {"TECHNAME.LBX", testkit::lbxArchive({zeroSeparated(techNames())})},
      {"MAINMENU.LBX", mainMenu(**face)},
      {"SOUND.LBX", sounds(62, 1100)},    // up to the launch sound 61
      {"MUSIC.LBX", sounds(11, 11025)},   // the main music archive (classic.cpp)
      {"THEMES.LBX", sounds(21, 11025)},  // the theme archive
      {"KYRSE2.EXE", fakeExecutable()},
      {"STARBG.LBX", starBackgrounds()},
      {"BUFFER0.LBX", mapPictures(**face)},
      {"SHIPS.LBX", shipPictures()},
      {"GSTAR.LBX", mapDots()},
      {"STARNAME.LBX", starNameArchive()},
      {"RACEOPT.LBX", raceOptions(**face)},
      {"RACESEL.LBX", raceSelPictures(**face)},
      {"PATCH13.LBX", patch13(**face)},
      {"NEWGAME.LBX", newGamePictures(**face)},
      {"MULTIGM.LBX", multiGmPictures(**face)},
      {"RSTRING0.LBX", reportStrings()},
      {"FAKEFILE.LBX", specialDescriptions()},
      {"RULTEXT.LBX", ruleTexts(0, 80)},
      {"RULTEXT1.LBX", ruleTexts(80, 30)},
      {"SHIPNAME.LBX", shipNames()},
      {"RACESTUF.LBX", raceStuff()},
      {"RACENAME.LBX", emperorNames()},
  };
  for (const auto& [name, bytes] : files) {
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r)
      return failWrap("fakegame", r.error());
  }
  if (auto r = writePopup(dir, **face); !r) return r;
  if (auto r = writeSpecialPopups(dir); !r) return r;
  if (auto r = writeDiplomacy(dir); !r) return r;
  if (auto r = writeReports(dir); !r) return r;
  if (auto r = writeInfo(dir); !r) return r;
  if (auto r = writeScoreFiles(dir); !r) return r;
  if (auto r = writeRaceFiles(dir, **face); !r) return r;
  if (auto r = writeVoskTexts(dir); !r) return r;
  if (auto r = writeBoxes(dir, **face); !r) return r;
  if (auto r = writeSaves(dir); !r) return r;
  if (auto r = writeColonyFiles(dir); !r) return r;
  if (auto r = writeColonyCombatFiles(dir); !r) return r;
  if (auto r = writeCombatFiles(dir); !r) return r;
  if (auto r = writeBeamFiles(dir); !r) return r;
  if (auto r = writePlanetSummaryFiles(dir); !r) return r;
  if (auto r = writeDesignFiles(dir); !r) return r;
  if (auto r = writeResearchFiles(dir, **face); !r) return r;
  if (auto r = writeShipViewFiles(dir, **face); !r) return r;
  if (auto r = writeFleetScreenFiles(dir); !r) return r;
  if (auto r = writeCombatScreenFiles(dir); !r) return r;
  if (auto r = writeLeaderScreenFiles(dir); !r) return r;
  return writeMenuFiles(dir, **face);
}


// The directory is made once a process, in a folder of its own under the
// system's temporary folder, and copied from there on every later call: the
// tests write a fresh game directory for nearly every case, and making one
// costs seconds where copying it costs milliseconds.
class Template {
 public:
  ~Template() { discard(); }

  // The folder holding the directory for the fonts of fontDir, made when
  // there is none yet or it was made for other fonts.
  Result<std::filesystem::path> folder(const std::string& fontDir) {
    if (!dir_.empty() && fontDir_ == fontDir) return dir_;
    discard();
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "fakegame-XXXXXX").string();
    if (ec || ::mkdtemp(pattern.data()) == nullptr)
      return failf("fakegame: no temporary folder: {}", ec ? ec.message() : std::strerror(errno));
    if (auto r = generate(pattern); !r) {
      std::filesystem::remove_all(pattern, ec);
      return fail(r.error());
    }
    dir_ = pattern;
    fontDir_ = fontDir;
    owner_ = ::getpid();
    return dir_;
  }

 private:
  void discard() {
    // A forked child leaves the folder to the process that made it.
    if (dir_.empty() || owner_ != ::getpid()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
  }

  std::filesystem::path dir_;
  std::string fontDir_;
  pid_t owner_ = 0;
};

// The directory a test run made once for all its processes, named by
// STARMANTLE_FAKEGAME_TEMPLATE (the test build's fakegame_template fixture),
// when it serves: only for the standard fonts.
Result<std::optional<std::filesystem::path>> sharedTemplate(const char* fonts) {
  const char* shared = std::getenv("STARMANTLE_FAKEGAME_TEMPLATE");
  if (shared == nullptr || *shared == '\0' || (fonts != nullptr && *fonts != '\0'))
    return std::optional<std::filesystem::path>{};
  std::error_code ec;
  if (!std::filesystem::is_directory(shared, ec))
    return failf("fakegame: STARMANTLE_FAKEGAME_TEMPLATE {} is no directory", shared);
  return std::optional<std::filesystem::path>{shared};
}

}  // namespace

Result<void> write(const std::filesystem::path& dir) {
  static std::mutex mutex;
  static Template made;
  const std::lock_guard lock(mutex);
  const char* fonts = std::getenv("FAKEGAME_FONT_DIR");
  auto shared = sharedTemplate(fonts);
  if (!shared) return fail(shared.error());
  auto from = *shared ? Result<std::filesystem::path>{**shared} : made.folder(fonts ? fonts : "");
  if (!from) return fail(from.error());

  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return failf("fakegame: create {}: {}", dir.string(), ec.message());
  for (std::filesystem::directory_iterator it(*from, ec), end; !ec && it != end; it.increment(ec)) {
    // Each file whole or not at all: a copy under a passing name, renamed.
    const auto to = dir / it->path().filename();
    auto part = to;
    part += ".part";
    std::filesystem::copy_file(it->path(), part, std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (!ec) std::filesystem::rename(part, to, ec);
    if (ec) {
      std::error_code ignored;
      std::filesystem::remove(part, ignored);
      return failf("fakegame: write {}: {}", to.string(), ec.message());
    }
  }
  if (ec) return failf("fakegame: list {}: {}", from->string(), ec.message());
  return {};
}

}  // namespace starmantle::fakegame
