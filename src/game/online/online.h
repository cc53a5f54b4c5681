#pragma once

// The online services of the game: the update check and offer, crash
// reports, the notice box they share, and the announcements.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "announce/announce.h"
#include "base/error.h"
#include "game/core/options.h"
#include "game/online/services.h"

namespace starmantle::font {
class Printer;
}
namespace starmantle::update {
struct Client;
}

namespace starmantle::game {

struct Game;

// Starts the background release check; nothing without a client or when
// its current version does not read.
void startUpdateCheck(Game& g, std::shared_ptr<const update::Client> client);
// offerUpdate (services.h) returns update::ErrUpdateInstalled after a
// successful installation.

// The full-screen notice of work under way.
Result<void> updateNotice(Game& g, std::string_view text);

// Announcements.
std::string announceText(const announce::Message& m);
std::string announceLobbyText(const announce::Message& m);
// The main menu's line: the active texts joined, and whether any active
// message is a warning (even one whose text is left out).
struct announcementLine {
  std::string text;
  bool warning = false;
};
announcementLine announcementOf(Game& g);
// The text cut to 590 pixels with "..." at its end.
std::string fitAnnouncement(font::Printer& p, std::string text);
std::vector<announce::Message> announceNew(Game& g, std::set<std::string>& shown,
                                           std::string (*text)(const announce::Message&));
// New announcements as system lines of the lobby's public chat, through
// the chat's note function.
void announceToLobby(Game& g, const std::function<void(const std::string&)>& note);

}  // namespace starmantle::game
