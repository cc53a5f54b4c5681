#pragma once

// The lifecycle of a network game: the run options copied in, the build
// text that peers must share, the report strings with their defaults, the
// network log, create, join, list and close, and the ending that unwinds
// the run (ExitError) with what the game's entry makes of it.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"
#include "game/netgame/record.h"

namespace starmantle::game {

struct Options;

// The classic data's two copies of the build-date text: the sender's (the
// game header) and the receiver's (what a header is compared with).
inline constexpr std::uint32_t kBuildDateSent = 0x17A17C;
inline constexpr std::uint32_t kBuildDateOwn = 0x17A0F0;

// Ends the network game: closes the network the first time, then raises
// ExitError.
[[noreturn]] void netEnd(Game& g, std::string text, bool notice = false);

// Hands one message to the log hook, when there is one.
void netLog(Game& g, std::uint16_t dir, std::uint16_t number, std::uint16_t peer, ByteSpan payload,
            std::size_t length, std::span<const netSpan> spans);

// The build-date text at the classic address, a blank and the release, cut
// to 49 bytes.
std::string netBuildDate(Game& g, std::uint32_t address);

// Report string n of the language, else the default.
std::string netRString(Game& g, int n, std::string_view def);
std::string netSendError(Game& g);

// netUninit, every player without a machine and the network inactive: this
// machine's network game ends without an error.
void zelNetUninit(Game& g);

// The member ids of the game, as many as fit; the number of members.
int netGetUsers(Game& g, std::span<std::uint16_t> buffer);
// Fetches the list of games, keeping at most 16; their number.
int netUpdateGameList(Game& g);
bool netJoinGame(Game& g, std::string_view game, std::string_view player);
bool netCreateGame(Game& g, std::string_view game, std::string_view player);

// The warning box with the notice of an ending.
void netEndBox(Game& g, const std::string& text);

}  // namespace starmantle::game
