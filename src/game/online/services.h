#pragma once

// What the other areas call of the online front end and its services: the
// lobby link of a save, the update check and offer, crash reports and the
// announcement line. Until the area is built, standin.cpp does the least
// each caller needs.

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The lobby link file of a save slot; a failure is only logged.
void saveLobbyLink(Game& g, int slot);
// Starts the background release check when wanted.
void startUpdateCheck(Game& g, bool wanted);
// Writes the crash files of a fatal error.
void crashWrite(Game& g);
// The main menu's offers, once per run: true when one was shown.
Result<bool> offerUpdate(Game& g);
Result<bool> offerCrashReport(Game& g);
// The announcement feed's line at the top of the current page.
Result<void> drawAnnouncement(Game& g);

}  // namespace starmantle::game
