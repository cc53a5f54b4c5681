#pragma once

// The hall of fame: the ten best final scores of finished games, kept in
// HOF.Q7 in the game directory (452 bytes, little-endian: the version word
// 130, ten 20-byte names, ten scores, ten races, ten difficulties and ten
// 20-byte race names). Screen 14 shows it; the end of a game enters its
// score (hiscore.h). A missing or unreadable file, or one of another
// version, gives way to a default table made from the classic data's
// names and the game's random sequence.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "base/bytes.h"
#include "base/error.h"
#include "engine/fields.h"
#include "game/report/score.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

inline constexpr std::size_t kHofSize = 452;
inline constexpr std::int16_t kHofVersion = 130;
inline constexpr int kHofEntries = 10;
inline constexpr std::size_t kHofNameLen = 20;

using hofImage = std::array<std::uint8_t, kHofSize>;

// A row of the table: an entry's score and its number.
struct hofPair {
  std::int16_t score = 0;
  std::int16_t entry = 0;
  bool operator==(const hofPair&) const = default;
};
using hofPairs = std::array<hofPair, kHofEntries>;

// The fields of entry k of an image (k in 0..9).
std::int16_t hofVersion(const hofImage& f);
std::span<std::uint8_t, kHofNameLen> hofName(hofImage& f, int k);
std::span<std::uint8_t, kHofNameLen> hofRaceName(hofImage& f, int k);
std::string hofNameText(const hofImage& f, int k);
std::string hofRaceNameText(const hofImage& f, int k);
std::int16_t hofScore(const hofImage& f, int k);
std::int16_t hofRace(const hofImage& f, int k);
std::uint8_t hofDifficulty(const hofImage& f, int k);

// Copies a zero-ended text into a fixed field: up to the source's first
// zero (all of it without one), at most the field's length, then a zero
// when the text was shorter than the field; the rest of the field stays.
void strcpyTo(std::span<std::uint8_t> dst, std::span<const std::uint8_t> src);

// The pairs (score, entry) in ascending order: lower score first, equal
// scores by lower entry number.
hofPairs sortHOFScores(const hofImage& f);
// The image rebuilt in the order of the pairs, on zeros with the version
// word kept.
void moveSortedHOFData(hofImage& f, const hofPairs& order);
// A file's bytes as an image: the first 452 bytes (a shorter file's
// missing bytes zero), put in ascending order. The version is not looked at.
void readHOFImage(hofImage& f, ByteSpan file);
// The place a final score takes in an ascending image: the entry of the
// last pair whose score is at most s; -1 below all ten.
int hofPlace(const hofImage& f, std::int16_t s);
// Enters a score at place p of an ascending image: the entries below p
// move down one, entry 0 dropped, so a score equal to an older one lands
// above it.
void enterHOFScore(hofImage& f, int p, std::span<const std::uint8_t> name, std::int16_t score,
                   std::int16_t race, std::uint8_t difficulty,
                   std::span<const std::uint8_t> raceName);

// The hall of fame's and the end-of-game screen's record (hof of the
// report area, kept for the run).
struct hofState {
  hofImage file{};
  std::int16_t entryFlash = -1;
  std::array<std::string, 5> difficulty;
  Bytes defaults;  // the ten default names, read once, shuffled by every default table
  hiScore h;
  std::int16_t player = 0;  // whose score the end-of-game screen shows
  std::uint8_t flag6b = 0;
  std::int16_t y = 0;
  engine::ColorSet colors{}, colors78{}, colors80{};
  std::int8_t flash = 3, flashDir = 1;
  std::uint8_t flashTick = 0;
  std::int8_t hoverRow = -2;
  std::int64_t hover = -1000;
  std::int64_t escField = 0, clearField = 0;
  std::array<std::int64_t, kHofEntries> rowFields{};
  hofPairs sorted{};  // the screen's rows, highest score first
  std::shared_ptr<gfx::Picture> background, elimFrame, hall, cursor;
  std::array<std::shared_ptr<gfx::Picture>, 13> racePics;
  std::int16_t popCount = 0;
  std::array<std::pair<std::int16_t, std::int16_t>, 16> popIcons{};  // colony, colonist slot
  std::array<std::uint8_t, 16> capRaces{};
  std::int16_t capCount = 0;
  std::int64_t showing = 0;  // 2 the hall of fame waits, 1 the score screen
};
hofState& hofRec(Game& g);
// Clears the score record and the screens' state (colours, flash, fields,
// rows, icons and pictures); keeps the file image, the flashing entry, the
// difficulty names, the default names and the shown player.
void clearHofScreen(hofState& h);

// The file and the tables.
Result<std::filesystem::path> hofPath(Game& g);
bool readHOFFile(Game& g);
void writeHOFFile(Game& g);
void createDefaultHOFFile(Game& g);
Result<void> loadDifficultyStrings(Game& g);
// The score archive's name in the classic data.
std::string scoreArchive(Game& g);

// Screen 14 with entry flash flashing (-1 none), and the screen loop's entry.
Result<void> hallOfFameScreen(Game& g, int flash);
Result<void> hallOfFame(Game& g);
Result<void> loadHallOfFameScreen(Game& g);
Result<void> initHallOfFameScreen(Game& g);
Result<void> drawHallOfFameScreen(Game& g);
// One step of the flashing row's colour offset, once a frame.
void stepHallOfFameFlash(hofState& h);
// The rows of the screen from an image: highest score first, equal scores
// by higher entry number first.
hofPairs hallOfFameRows(const hofImage& f);

}  // namespace starmantle::game
