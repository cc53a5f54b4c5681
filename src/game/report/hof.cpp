// The hall of fame: HOF.Q7, its default table and screen 14.
#include "game/report/hof.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "base/files.h"
#include "clib/qsort.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/box_text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/report/report_text.h"
#include "gfx/picture.h"
#include "host/system.h"

namespace starmantle::game {
namespace {

// These are addresses in the executable image, read through g.exe, except kRaceNames, which goes
// to eStringAt.
constexpr std::uint32_t kScoreArchive = 0x179BA0;
constexpr std::uint32_t kHofEscapeKey = 0x179BAA;
constexpr std::uint32_t kFileName = 0x179BD0;  // "HOF.Q7"
constexpr std::uint32_t kClearWord = 0x179BDB;
constexpr std::uint32_t kDefaultNames = 0x182318;
constexpr std::uint32_t kRaceNames = 0x192630;
constexpr std::size_t kDefaultNamesSize = kHofNameLen * kHofEntries;
// The element for difficulty d is an index into the list eStrings returns. The indices are neither
// adjacent nor ascending, so they can't be computed from d.
constexpr std::array<int, 5> kDifficultyStrings = {545, 280, 190, 318, 328};
constexpr int kHallPalette = 12;
constexpr int kHallPicture = 15, kCursorPicture = 16;

// Byte offsets of the columns in the image: a version word, ten 20-byte names (2 + 200 = 202), ten
// score words (222), ten race words (242), ten difficulty bytes (252), then ten 20-byte race
// names. Moving one shifts those after it and breaks existing files.
constexpr std::size_t kNames = 2, kScores = 202, kRaces = 222, kDifficulties = 242,
                      kRaceNamesAt = 252;

// Entry numbers are clamped, so a bad one stays inside the image but aliases an end entry: -1
// reads or writes entry 0. Callers for whom that matters, such as enterHOFScore, check the range
// first.
std::size_t at(int k) { return static_cast<std::size_t>(std::clamp(k, 0, kHofEntries - 1)); }

// Words are stored low byte first and are signed: the bytes 4B 01 give 331, and FF FF give -1.
std::int16_t word(const hofImage& f, std::size_t o) {
  return static_cast<std::int16_t>(f[o] | (f[o + 1] << 8));
}
void putWord(hofImage& f, std::size_t o, std::int16_t v) {
  f[o] = static_cast<std::uint8_t>(v & 0xFF);
  f[o + 1] = static_cast<std::uint8_t>((static_cast<std::uint16_t>(v) >> 8) & 0xFF);
}

// Stops at the first zero or at the end of the span, since a name that fills its field has no
// terminator.
std::string zeroEnded(std::span<const std::uint8_t> b) {
  const auto end = std::find(b.begin(), b.end(), std::uint8_t{0});
  return std::string(b.begin(), end);
}

std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The read-only counterpart of hofName and hofRaceName; base picks the column, kNames or
// kRaceNamesAt.
std::span<const std::uint8_t> field(const hofImage& f, std::size_t base, int k) {
  return std::span(f).subspan(base + kHofNameLen * at(k), kHofNameLen);
}

// Copies entry k of src to entry i of dst, names through strcpyTo.
void copyEntry(hofImage& dst, int i, const hofImage& src, int k) {
  // dst and src may be the same image, as in enterHOFScore; whole fields of different entries
  // don't overlap.
  strcpyTo(hofName(dst, i), field(src, kNames, k));
  strcpyTo(hofRaceName(dst, i), field(src, kRaceNamesAt, k));
  putWord(dst, kScores + 2 * at(i), hofScore(src, k));
  putWord(dst, kRaces + 2 * at(i), hofRace(src, k));
  dst[kDifficulties + at(i)] = hofDifficulty(src, k);
}

}  // namespace

std::int16_t hofVersion(const hofImage& f) { return word(f, 0); }
std::span<std::uint8_t, kHofNameLen> hofName(hofImage& f, int k) {
  return std::span<std::uint8_t, kHofNameLen>(f.data() + kNames + kHofNameLen * at(k), kHofNameLen);
}
std::span<std::uint8_t, kHofNameLen> hofRaceName(hofImage& f, int k) {
  return std::span<std::uint8_t, kHofNameLen>(f.data() + kRaceNamesAt + kHofNameLen * at(k),
                                              kHofNameLen);
}
std::string hofNameText(const hofImage& f, int k) { return zeroEnded(field(f, kNames, k)); }
std::string hofRaceNameText(const hofImage& f, int k) {
  return zeroEnded(field(f, kRaceNamesAt, k));
}
std::int16_t hofScore(const hofImage& f, int k) { return word(f, kScores + 2 * at(k)); }
std::int16_t hofRace(const hofImage& f, int k) { return word(f, kRaces + 2 * at(k)); }
std::uint8_t hofDifficulty(const hofImage& f, int k) { return f[kDifficulties + at(k)]; }

// Copies up to the first zero of src and cuts what doesn't fit. The terminator is written only if
// there is room, so a 20-byte name in a 20-byte field ends without one. Bytes of dst after the
// terminator keep their old values.
void strcpyTo(std::span<std::uint8_t> dst, std::span<const std::uint8_t> src) {
  const auto end = std::find(src.begin(), src.end(), std::uint8_t{0});
  const std::size_t n = std::min(static_cast<std::size_t>(end - src.begin()), dst.size());
  std::memmove(dst.data(), src.data(), n);
  if (n < dst.size()) dst[n] = 0;
}

// Lowest score first, so the last pair is the best. Equal scores go by entry number, which makes
// the order definite whatever the sort does with ties.
hofPairs sortHOFScores(const hofImage& f) {
  hofPairs p{};
  for (int k = 0; k < kHofEntries; ++k)
    p[static_cast<std::size_t>(k)] = {hofScore(f, k), static_cast<std::int16_t>(k)};
  clib::Qsort(std::span<hofPair>(p), 4, [](const hofPair& a, const hofPair& b) {
    // The 16-bit scores are promoted to int before the subtraction, so the difference can't
    // overflow.
    return a.score != b.score ? a.score - b.score : a.entry - b.entry;
  });
  return p;
}

// The display order, best score first. Ties put the higher entry first, the exact reverse of
// sortHOFScores, so a score entered above its equal is also shown above it.
hofPairs hallOfFameRows(const hofImage& f) {
  hofPairs p{};
  for (int k = 0; k < kHofEntries; ++k)
    p[static_cast<std::size_t>(k)] = {hofScore(f, k), static_cast<std::int16_t>(k)};
  clib::Qsort(std::span<hofPair>(p), 4, [](const hofPair& a, const hofPair& b) {
    return a.score != b.score ? b.score - a.score : b.entry - a.entry;
  });
  return p;
}

// Rearranges the entries to follow order, whose entry numbers refer to positions in the old image.
// The result is therefore built in a second image; copying in place would overwrite entries still
// to be read. The version word is carried over unchanged.
void moveSortedHOFData(hofImage& f, const hofPairs& order) {
  hofImage out{};
  out[0] = f[0];
  out[1] = f[1];
  for (int i = 0; i < kHofEntries; ++i)
    copyEntry(out, i, f, order[static_cast<std::size_t>(i)].entry);
  f = out;
}

// A short file is padded with zeros and a long one cut to kHofSize. The entries are then put in
// ascending order, which enterHOFScore relies on: entry 0 is the lowest score, entry 9 the best.
// The version isn't checked here.
void readHOFImage(hofImage& f, ByteSpan file) {
  f.fill(0);
  std::copy_n(file.begin(), std::min(file.size(), kHofSize), f.begin());
  moveSortedHOFData(f, sortHOFScores(f));
}

// The entry a score would take, or -1 if it is below all ten. The last score not above s wins, so
// an equal score is beaten. With 100, 200, 300 and so on, 250 gives entry 1; enterHOFScore then
// drops the 100, moves the 200 to entry 0 and puts the 250 in entry 1.
int hofPlace(const hofImage& f, std::int16_t s) {
  int place = -1;
  for (const hofPair& p : sortHOFScores(f)) {
    if (p.score <= s) place = p.entry;
  }
  return place;
}

// Places a score at p, normally from hofPlace, in a table sorted ascending. Entry 0 is lost and
// entries 1 to p move down by one; those above p stay. Only the image changes, so the caller must
// write the file.
void enterHOFScore(hofImage& f, int p, std::span<const std::uint8_t> name, std::int16_t score,
                   std::int16_t race, std::uint8_t difficulty,
                   std::span<const std::uint8_t> raceName) {
  // Also catches the -1 of hofPlace; without this test the clamping in at would overwrite entry 0.
  if (p < 0 || p >= kHofEntries) return;
  // Runs upward so that each entry is copied down before it is itself overwritten.
  for (int i = 0; i < p; ++i) copyEntry(f, i, f, i + 1);
  strcpyTo(hofName(f, p), name);
  putWord(f, kScores + 2 * at(p), score);
  putWord(f, kRaces + 2 * at(p), race);
  f[kDifficulties + at(p)] = difficulty;
  strcpyTo(hofRaceName(f, p), raceName);
}

// Creates the state on first use and keeps it in the report record. Later resets assign into the
// same object, so references held by callers stay valid.
hofState& hofRec(Game& g) {
  reportRecord& rep = reportRec(g);
  if (!rep.hof) rep.hof = std::make_shared<hofState>();
  return *rep.hof;
}

std::string scoreArchive(Game& g) { return g.exe->cstring(kScoreArchive); }

Result<std::filesystem::path> hofPath(Game& g) { return findFile(g, g.exe->cstring(kFileName)); }

// On false the table in memory is untouched. True says only that bytes were read; callers compare
// hofVersion themselves.
bool readHOFFile(Game& g) {
  auto path = hofPath(g);
  if (!path) return false;
  auto bytes = base::readFileHead(*path, kHofSize);
  if (!bytes) return false;
  readHOFImage(hofRec(g).file, *bytes);
  return true;
}

// Written whole through a temporary file renamed over the old one, so a
// failed write leaves the old table; a symbolic link at the path is
// replaced, its target left alone.
void writeHOFFile(Game& g) {
  auto path = hofPath(g);
  Result<void> r = path ? base::writeFileAtomic(*path, hofRec(g).file, 0644) : fail(path.error());
  // A failure is only logged, and the caller goes on with the table in memory.
  if (!r) Logf(g, "HOF.Q7: {}", r.error().text());
}

// Builds a new table in memory and writes it. It draws from the game's own random sequence and
// doesn't restore it, so the number and order of the draws affect what follows. Scores run roughly
// from high to low, so the table must be read back through readHOFImage before a score is placed
// in it.
void createDefaultHOFFile(Game& g) {
  hofState& h = hofRec(g);
  random::Source& rnd = g.state->Random;
  // The names are taken from the executable once. The shuffle below works on this copy, so a later
  // reset shuffles the already shuffled names further.
  if (h.defaults.empty()) {
    auto names = g.exe->bytes(kDefaultNames, kDefaultNamesSize);
    h.defaults.assign(names.begin(), names.end());
    h.defaults.resize(kDefaultNamesSize, 0);
  }
  h.file.fill(0);
  putWord(h.file, 0, kHofVersion);
  std::array<int, 13> order{};
  for (int i = 0; i < 13; ++i) order[static_cast<std::size_t>(i)] = i;
  for (int n = 0; n < 10; ++n) {
    const auto x = static_cast<std::size_t>(rnd.Random(11) + 1);
    const auto y = static_cast<std::size_t>(rnd.Random(11) + 1);
    if (x != y) std::swap(order[x], order[y]);
  }
  const auto name = [&h](std::uint32_t k) {
    return std::span<std::uint8_t>(h.defaults.data() + kHofNameLen * k, kHofNameLen);
  };
  for (int n = 0; n < 8; ++n) {
    const std::uint32_t c = rnd.Random(8) + 1, d = rnd.Random(8) + 1;
    // The swap needs a third buffer because the names are fields in one block. If c equals d, the
    // name is copied onto itself, which strcpyTo allows through memmove.
    std::array<std::uint8_t, kHofNameLen> tmp{};
    strcpyTo(tmp, name(c));
    strcpyTo(name(c), name(d));
    strcpyTo(name(d), tmp);
  }
  for (int i = 0; i < kHofEntries; ++i) {
    // Each step lowers the base by 125, but the random part can exceed that, so neighbours may be
    // out of order. With i = 9, u = 1 and v = 4 the score is 1500 - 1125 + 30 + 15 - 5 = 415.
    const auto u = static_cast<int>(rnd.Random(static_cast<std::uint32_t>(11 - i)));
    const auto v = static_cast<int>(rnd.Random(5));
    putWord(h.file, kScores + 2 * at(i),
            static_cast<std::int16_t>(1500 - 125 * i + 10 * (v - 1) + 15 * u - 5));
    h.file[kDifficulties + at(i)] = static_cast<std::uint8_t>(i % 5);
    strcpyTo(hofName(h.file, i), name(static_cast<std::uint32_t>(i)));
    // The first two entries get race 5 whatever the shuffle gave. Only the race's name is stored;
    // the race word stays 0 from the fill.
    const int race = i < 2 ? 5 : order[static_cast<std::size_t>(i)];
    auto raceName = eStringAt(g, kRaceNames + 4 * static_cast<std::uint32_t>(race));
    if (!raceName) {
      Logf(g, "Create_Default_HOF_File_: {}", raceName.error().text());
      // The entry keeps its score, name and difficulty, with an empty race name.
      continue;
    }
    strcpyTo(hofRaceName(h.file, i), bytesOf(*raceName));
  }
  writeHOFFile(g);
}

Result<void> loadDifficultyStrings(Game& g) {
  auto all = eStrings(g);
  if (!all) return fail(all.error());
  hofState& h = hofRec(g);
  for (std::size_t d = 0; d < kDifficultyStrings.size(); ++d) {
    const auto n = static_cast<std::size_t>(kDifficultyStrings[d]);
    // An index past the end of the list gives an empty name rather than an error.
    h.difficulty[d] = n < all->size() ? (*all)[n] : std::string();
  }
  return {};
}

// Resets the screen's state, including the score record h.h, but keeps what outlives one showing:
// the table, the flashing entry, the difficulty names, the default names and the player. A new
// field that must survive has to be saved and put back here too.
void clearHofScreen(hofState& h) {
  const hofImage file = h.file;
  const std::int16_t flash = h.entryFlash;
  auto difficulty = std::move(h.difficulty);
  auto defaults = std::move(h.defaults);
  const std::int16_t player = h.player;
  h = hofState{};
  h.file = file;
  h.entryFlash = flash;
  h.difficulty = std::move(difficulty);
  h.defaults = std::move(defaults);
  h.player = player;
}

// Must run before initHallOfFameScreen, because the reset would wipe the fields and colours set up
// there.
Result<void> loadHallOfFameScreen(Game& g) {
  hofState& h = hofRec(g);
  clearHofScreen(h);
  const std::string name = scoreArchive(g);
  auto hall = picture(g, name, kHallPicture);
  if (!hall) return fail(hall.error());
  auto cursor = picture(g, name, kCursorPicture);
  if (!cursor) return fail(cursor.error());
  h.hall = *hall;
  h.cursor = *cursor;
  return {};
}

// Sets up fields, colours and row order from the table in memory, then fades the screen in. It
// runs again after the table is reset, since h.sorted would otherwise still follow the old scores.
Result<void> initHallOfFameScreen(Game& g) {
  engine::Engine& e = *g.e;
  hofState& h = hofRec(g);
  engine::ClearFields(e);
  h.hoverRow = -2;
  // Makes the next draw paint the whole background; that draw clears the flag again.
  h.flag6b = 1;
  h.sorted = hallOfFameRows(h.file);
  for (int i = 0; i < kHofEntries; ++i) {
    auto f = engine::AddHiddenField(e, 139, 131 + 29 * i, 155, 153 + 29 * i, "", -1);
    if (!f) return fail(f.error());
    h.rowFields[static_cast<std::size_t>(i)] = *f;
  }
  const std::string escape(1, static_cast<char>(g.exe->u8(kHofEscapeKey)));
  auto esc = engine::AddHiddenField(e, 0, 0, 639, 479, escape, 41);
  if (!esc) return fail(esc.error());
  h.escField = *esc;
  g.zelFontColorsOffset = 240;
  h.colors = fontColors2(g, 4, 239, 244);
  h.flash = 3;
  h.flashDir = 1;
  h.flashTick = 0;
  auto clear = engine::AddMultiHotKeyField(e, g.exe->cstring(kClearWord));
  if (!clear) return fail(clear.error());
  h.clearField = *clear;

  e.f.DisableDrawAllFields();
  engine::SetMouseList(e, {engine::MouseRegion{0, 0, 0, 0, 639, 479}});
  if (auto r = engine::FastFadeOut(e); !r) return r;
  e.V.SetPageOff();
  e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
  if (auto r = engine::TogglePages(e); !r) return r;
  if (auto r = engine::LoadPalette(e, kHallPalette, 0, 255); !r) return r;
  if (auto r = engine::DarkenPalette(e, 100); !r) return r;
  if (auto r = loadDifficultyStrings(g); !r) return r;
  e.V.SetRefreshStencil();
  e.V.SetPageOff();
  if (auto r = drawHallOfFameScreen(g); !r) return r;
  if (auto r = engine::FastFadeIn(e); !r) return r;
  // This first frame was drawn without the cursor, so none is left in the copied background.
  e.V.CopyOffToBack();
  if (auto r = engine::TogglePages(e); !r) return r;
  e.f.EnableDrawAllFields();
  if (h.hall && h.hall->Palette) {
    engine::setAnimationPalette(e, *h.hall);
    e.V.refreshPalette();
  }
  return {};
}

// Moves the colour offset of the flashing row one step on every sixth call, back and forth between
// -1 and 6. From 3 with tick 0, the 6th call gives 4 and the 18th gives 6, where the direction
// turns. Clearing the tick at each turn, at most 42 calls apart, keeps the 8-bit counter from
// wrapping, which would upset the rhythm as 256 isn't a multiple of 6.
void stepHallOfFameFlash(hofState& h) {
  if (h.entryFlash < 0 || h.entryFlash >= kHofEntries) return;
  const std::uint8_t before = h.flashTick++;
  if (before % 6 != 5) return;
  h.flash = static_cast<std::int8_t>(h.flash + h.flashDir);
  if (h.flash == -1) {
    h.flashDir = 1;
    h.flashTick = 0;
  } else if (h.flash == 6) {
    h.flashDir = -1;
    h.flashTick = 0;
  }
}

// Draws one frame on the off page and advances the flash, so the flash speed follows the number of
// draws. It serves both as the auto function and as the loop's own draw.
Result<void> drawHallOfFameScreen(Game& g) {
  engine::Engine& e = *g.e;
  engine::Text& text = *e.text;
  font::Printer& P = text.P;
  hofState& h = hofRec(g);
  const bool fitting = g.settings.Language() != 0;
  int fitFont = 4, raceSpacing = 2, diffSpacing = 2;
  const auto difficultyName = [&h](int k) -> std::string {
    const int d = hofDifficulty(h.file, k);
    // A difficulty byte above 4 in the file has no name and prints as nothing.
    return d <= 4 ? h.difficulty[static_cast<std::size_t>(d)] : std::string();
  };
  // Takes the smallest style and spacing any of the ten entries needs, so a column looks the same
  // in every row. Race and difficulty share the style but have separate spacings.
  if (fitting) {
    for (int k = 0; k < kHofEntries; ++k) {
      setFittedFontStyle(g, hofRaceNameText(h.file, k), 4, 2, -1, 67, 1, h.colors);
      fitFont = std::min(fitFont, P.Style);
      raceSpacing = std::min(raceSpacing, P.Spacing);
      setFittedFontStyle(g, difficultyName(k), 4, 2, -1, 86, 1, h.colors);
      fitFont = std::min(fitFont, P.Style);
      diffSpacing = std::min(diffSpacing, P.Spacing);
    }
  }
  e.V.SetPageOff();
  if (h.flag6b != 0) {
    e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
    if (h.hall) {
      if (auto r = engine::Draw(e, 0, 0, *h.hall); !r) return r;
    }
  }
  const auto clipped = [&](std::int64_t x1, std::int64_t x2, std::int64_t y,
                           const std::function<Result<void>()>& print) {
    // Limits printing to the column and 20 pixels below y, so a long name can't run into the next
    // column. Clipping is undone before the result is returned, even when printing failed.
    e.V.SetWindow(x1, std::max<std::int64_t>(y, 0), x2, std::min<std::int64_t>(y + 20, 479));
    e.V.ClipOn();
    auto r = print();
    e.V.ClipOff();
    e.V.ResetWindow();
    return r;
  };
  for (int j = 0; j < kHofEntries; ++j) {
    const int k = h.sorted[static_cast<std::size_t>(j)].entry;
    const int Y = 135 + 29 * j;
    // Copied afresh for each row, so the offset added for the flashing one neither builds up nor
    // reaches the others. Colour 0 isn't shifted.
    h.colors78 = h.colors;
    if (k == h.entryFlash) {
      for (std::size_t b = 1; b < 8; ++b)
        h.colors78[b] = static_cast<std::uint8_t>(h.colors78[b] + h.flash);
    }
    P.SetStyleShadow(4, h.colors78, 0);
    P.SetSpacing(1);
    const std::string name = hofNameText(h.file, k);
    if (auto r = clipped(164, 281, Y, [&] { return text.Print(164, Y, name); }); !r) return r;
    if (fitting) {
      P.SetStyleShadow(fitFont, h.colors78, 0);
      P.SetSpacing(raceSpacing);
    }
    const std::string race = hofRaceNameText(h.file, k);
    // Height depends on the style just set, so this comes after it. A smaller fitted font starts
    // lower and still ends at Y + 16.
    const int raceY = Y + 16 - P.Height();
    if (auto r = clipped(292, 354, Y, [&] { return text.Print(292, raceY, race); }); !r) return r;
    if (fitting) P.SetSpacing(diffSpacing);
    const std::string diff = difficultyName(k);
    const int diffY = Y + 16 - P.Height();
    if (auto r = clipped(364, 449, Y, [&] { return text.Print(364, diffY, diff); }); !r) return r;
    P.SetStyleShadow(4, h.colors78, 0);
    P.SetSpacing(1);
    const std::string score = std::to_string(hofScore(h.file, k));
    if (auto r = clipped(458, 500, Y, [&] { return text.PrintRight(500, Y, score); }); !r) return r;
  }
  // Skipped in the full draw, where flag6b is still set; hence the flag is cleared only at the
  // end.
  if (h.flag6b == 0 && h.cursor) {
    const host::MouseState m = e.Sys->Mouse();
    e.V.ResetWindow();
    e.V.ClipOn();
    auto r = engine::Draw(e, std::min<std::int64_t>(m.X, 636), std::min<std::int64_t>(m.Y, 476),
                          *h.cursor);
    e.V.ClipOff();
    if (!r) return r;
  }
  stepHallOfFameFlash(h);
  h.flag6b = 0;
  return {};
}

// Shows the table until the escape field is chosen, then goes to g.returnScreen. flash is the
// entry to flash, counted in ascending order, or -1 for none.
Result<void> hallOfFameScreen(Game& g, int flash) {
  engine::Engine& e = *g.e;
  hofState& h = hofRec(g);
  h.entryFlash = static_cast<std::int16_t>(flash);
  if (auto r = loadDifficultyStrings(g); !r) return r;
  if (!readHOFFile(g) || hofVersion(h.file) != kHofVersion) createDefaultHOFFile(g);
  e.f.DisableCancel();
  e.f.DeactivateHelpList();
  // Reading again after a default table was written puts it in ascending order. If there is no
  // file to read, the table in memory is shown.
  readHOFFile(g);
  // Its destructor runs on every way out, errors included, so the cancel key works again and
  // showing doesn't stay set.
  struct leave {
    engine::Engine& e;
    hofState& h;
    ~leave() {
      h.showing = 0;
      e.f.EnableCancel();
    }
  } onExit{e, h};
  e.f.AssignAutoFunction([&g] { return drawHallOfFameScreen(g); }, 1);
  if (auto r = loadHallOfFameScreen(g); !r) return r;
  if (auto r = initHallOfFameScreen(g); !r) return r;
  h.hover = -1000;
  h.showing = 2;
  for (;;) {
    engine::MarkTime(e);
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    auto under = engine::ScanInput(e);
    if (!under) return fail(under.error());
    h.hover = *under;
    if (*in == h.escField) {
      if (auto r = engine::FastFadeOut(e); !r) return r;
      g.currentScreen = g.returnScreen;
      engine::ClearFields(e);
      e.f.DeactivateAutoFunction();
      return {};
    }
    if (*in == h.clearField) {
      createDefaultHOFFile(g);
      // The new table doesn't hold the player's score, so no row may flash.
      h.entryFlash = -1;
      if (auto r = initHallOfFameScreen(g); !r) return r;
    }
    if (auto r = drawHallOfFameScreen(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = engine::ReleaseTime(e, 1); !r) return r;
  }
}

Result<void> hallOfFame(Game& g) { return hallOfFameScreen(g, -1); }

// Looks at the record directly instead of through hofRec, so that asking doesn't create the state.
std::string hallOfFameShowing(Game& g) {
  const reportRecord& rep = reportRec(g);
  if (!rep.hof) return {};
  if (rep.hof->showing == 1) return "score";
  if (rep.hof->showing == 2) return "hall of fame";
  return {};
}

}  // namespace starmantle::game
