#pragma once

// Saved games SAVE1.GAM .. SAVE10.GAM: reading one into a State, the values
// that follow from a load, and writing the world back, plus the settings
// file that a save rewrites.
//
// A load reads into a fresh State and replaces the running one only when
// every step that can fail has passed, so a damaged save leaves the game as
// it was. Writes go to a new file beside the old one, renamed over it, so a
// crash or a full disk leaves the previous save whole.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"
#include "game/core/state.h"
#include "lbx/archive.h"
#include "save/file.h"
#include "save/records.h"

namespace starmantle::engine {
struct Paragraphs;
}

namespace starmantle::game {

struct Game;

// "SAVE%d.GAM" with slot + 1.
std::string saveFileName(int slot);

// The archive of the leaders' titles for a language (settings byte 210).
std::string_view leaderTitleArchive(int language);
// Writes the titles of the archive's table (67 records of 59 bytes) over the
// leaders' titles, each with its terminator; the rest of a leader stays.
Result<void> applyLeaderTitles(State& s, const lbx::Table& table, std::string_view archive);

// A parsed save read into a fresh State: the blocks with their checks, the
// seed, and the players' values that a load repairs (LegacyResearch moves
// into ResearchPoints, DelayedOrder cleared). Nothing of a running game is
// touched, so a failure here loses nothing.
Result<std::unique_ptr<State>> stateFromSave(const save::File& file, int slot);

// The formatted-text state back to its defaults (none without an engine);
// at difficulty 0 and 1 the human player's information buttons get the
// value 4 in bits 4..6.
void voskDefault(engine::Paragraphs* para, State& s, const save::Settings& settings);

// Bytes 0..210 of the current settings over a ZEL.SET image (cut or padded
// to 553 bytes); the image's other bytes stay.
Bytes sessionSettingsImage(ByteSpan file, const save::Settings& current);

// Writes a save image whole or not at all.
Result<void> writeSaveFile(const std::filesystem::path& path, ByteSpan image);

// Loads SAVE<slot+1>.GAM into the game. A file that cannot be read or is
// damaged is logged ("Load_Game_: ...") and reported as not loaded (false),
// with the running game unchanged; an error is a fault of the installation
// (the leaders' title archive) and also leaves the game unchanged. why, when
// given, receives the logged reason of a save that did not load.
Result<bool> loadGame(Game& g, int slot, std::string* why = nullptr);
// Fills the game from a parsed save and sets everything that follows from
// it: the State is replaced only once every step that can fail has passed.
Result<void> loadSaveFile(Game& g, const save::File& file, int slot);
// The values set after every load: map position, the reports screen next,
// no council winner, the main screen's and the formatted text's defaults.
void setDefaults(Game& g);
// The leaders' titles of the settings' language over the leaders of s.
Result<void> loadLeaderTitles(Game& g, State& s);

// The image of the running game for a slot.
Bytes encodeSave(Game& g, int slot);
// The image of encodeSave(State...) written over out, which is made that
// size first if it is not: a buffer kept from save to save is reused
// without being cleared.
void encodeSaveInto(Bytes& out, const State& s, int slot, std::uint8_t gameType,
                    const save::Settings& settings);
// Marks the error of a save that was not written: its text, "Error saving
// game: " and the reason, has been shown to the player, who plays on.
extern const Error ErrNotSaved;

// Writes the slot's file (an existing one in any letter case under its own
// name), then ZEL.SET. A failed write leaves the old file whole, writes
// nothing else, shows "Error saving game: " with the reason in a text box
// (logs it without an engine) and returns that text as an ErrNotSaved
// error; other errors are the box's or ZEL.SET's.
Result<void> saveGame(Game& g, int slot);
// Rewrites bytes 0..210 of ZEL.SET with the current settings, keeping the
// file's universe values; a missing file is an error and is not created.
Result<void> saveSessionRelatedSettings(Game& g);

}  // namespace starmantle::game
