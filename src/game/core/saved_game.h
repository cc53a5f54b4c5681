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

// The formatted-text state back to its defaults; at difficulty 0 and 1 the
// human player's information buttons get the value 4 in bits 4..6.
void voskDefault(engine::Paragraphs& para, State& s, const save::Settings& settings);

// Bytes 0..210 of the current settings over a ZEL.SET image (cut or padded
// to 553 bytes); the image's other bytes stay.
Bytes sessionSettingsImage(ByteSpan file, const save::Settings& current);

// Writes a save image whole or not at all.
Result<void> writeSaveFile(const std::filesystem::path& path, ByteSpan image);

}  // namespace starmantle::game
