#pragma once

// ZEL.SET, the settings file of the game directory: the 553 bytes that the
// Game keeps as its settings image (layout in save::Settings and below).

#include "base/error.h"

namespace starmantle::game {

struct Game;

// Fills the settings image at start: the file when it can be read (brought
// up to the current version), else the defaults, which are written; the
// language is 0 on every way out.
void loadSettings(Game& g);
// Reads ZEL.SET over the image (a shorter file leaves the rest as it was);
// false when it cannot be read.
bool loadGameSettings(Game& g);
// The defaults into the image and the file.
void setDefaultGameSettings(Game& g);
void setDefaultModemSettings(Game& g);
// Rewrites an older file as the current version, with nothing else changed.
void updateGameSettingsVersionNumber(Game& g);
// Writes the image to ZEL.SET, logging a failure.
void writeGameSettings(Game& g);
// Writes the image to ZEL.SET.
Result<void> saveGameSettings(Game& g);
void setZelLanguage(Game& g);

}  // namespace starmantle::game
