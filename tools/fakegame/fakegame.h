#pragma once

#include <filesystem>

#include "base/error.h"

namespace starmantle::fakegame {

// Writes a synthetic game directory into dir (made when missing): a
// FONTS.LBX whose entry 1 is palette 0, a grey ramp with one pointer image.
// Nothing in it comes from the classic game.
Result<void> write(const std::filesystem::path& dir);

// The box archives (TEXTBOX, WARNING, CONFIRM, INBOX and HELP) into dir.
Result<void> writeBoxes(const std::filesystem::path& dir);

}  // namespace starmantle::fakegame
