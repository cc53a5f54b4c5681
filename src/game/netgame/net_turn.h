#pragma once

// The network end of turn (screen 37): the election of the turn host, the
// clients' orders images, the turn run on the turn host and the new state
// loaded everywhere; the next-turn screen with its chat, whose passes are
// every wait of the turn; the restart of a turn whose host was lost.

#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::game {

struct Game;

// Raised by a pass of the next-turn screen when the turn host was lost:
// unwinds the turn up to the election, which starts it over.
struct netRestartTurn {};

// One election and one turn: true when the turn was stopped to restart.
Result<bool> netElectAndPlay(Game& g);
Result<void> hostNextTurn(Game& g);
Result<void> clientNextTurn(Game& g);

// The orders image of this machine's player.
Bytes buildGameOrders(Game& g);
// Builds and sends it to the turn host in chunks.
Result<void> sendGameOrders(Game& g);
// Takes a received orders image into the State: its player must be the one
// whose orders are being fetched (ordersFrom); entries out of range are
// skipped, a list cut short ends where the image ends.
void decodeGameOrders(Game& g, ByteSpan image);

// The vote that stands when every human in play names the same player:
// that player, else -1.
int netElectedPlayer(Game& g);

// The next-turn screen.
inline constexpr int kChatLines = 14;
inline constexpr std::size_t kChatLineMax = 80;
inline constexpr int kNewsSpeaker = 8;

struct netChat {
  std::uint8_t speaker[kChatLines]{};
  std::string text[kChatLines];
  int count = 0;
};

Result<void> addNetNextTurnFields(Game& g);
Result<void> drawNetNextTurnScreen(Game& g);
Result<void> drawFillSeg(Game& g, int player);
struct colourTriple {
  int t0 = 0, t1 = 0, t2 = 0;
};
colourTriple getMainPaletteBaseColors(Game& g, int player);
// Sends a chat line to every human's machine, this one's included.
void sendChatMsg(Game& g, const std::string& text);
// Sends a news line (the battle news) to every human's machine.
void sendGNNChatMsg(Game& g, const std::string& text);
// A peer's text as the chat shows it: up to the first zero, cut to max
// bytes, control bytes as blanks.
std::string netPeerText(ByteSpan payload, std::size_t max);

}  // namespace starmantle::game
