#pragma once

// What the other areas call of the online front end and its services, and
// what these call of the lobby client.

#include <filesystem>

#include "base/error.h"
#include "crash/crash.h"
#include "game/core/options.h"

namespace starmantle::game {

struct Game;

// This run's services from the options: the update check, the crash-report
// offer and the announcement feed.
void startOnline(Game& g, const Options& options);
// Writes the crash files of a fatal error (when crash reports are on).
void crashWrite(Game& g);
// The main menu's offers, once per run: true when one was shown.
Result<bool> offerUpdate(Game& g);
Result<bool> offerCrashReport(Game& g);
// The announcement feed's line at the top of the current page.
Result<void> drawAnnouncement(Game& g);
// New announcements as network notices while a lobby game runs.
void announceInGame(Game& g);

// Of the lobby client: the lobby link file of a save slot, whose failure is
// only logged; and sending a crash report to the lobby with the lobby's
// settings of the game directory.
void saveLobbyLink(Game& g, int slot);
Result<void> sendCrashReport(const std::filesystem::path& dir, const crash::CrashReport& report);

// Whether the lobby's home screen is open.
bool lobbyHomeShowing(Game& g);

// The lobby's door for the multiplayer screen: the lobby game the player
// created or joined (joined), and whether it continues a saved game
// (loaded).
struct lobbyChoice {
  bool joined = false;
  bool loaded = false;
};
Result<lobbyChoice> lobbyScreen(Game& g);
// Makes the joined lobby game the network game's network.
void playLobbyGame(Game& g);
// Ends a lobby game's hold on the network game; true when the lobby
// connection still lives.
bool endLobbyGame(Game& g);
// The lobby is asked to continue the lobby game of a saved game's slot.
void continueLobbyGame(Game& g, int slot);

}  // namespace starmantle::game
