#pragma once

// The message layer of network games: numbered messages sent to one
// machine or to every other, the drain of the endpoint's queue with the
// routing of transport frames and messages, the receive switch of the
// game's main messages, and the per-frame update that trickles out the
// messages that are due.

#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "game/netgame/record.h"

namespace starmantle::game {

// Sends one message to a member id or to kNetEveryone; a failure ends the
// network game (ExitError), so the answer is always true.
bool zelSendMessageStale(Game& g, std::uint16_t to, std::uint16_t number, ByteSpan payload,
                         std::span<const netSpan> stale = {});
// One send through the endpoint.
bool netSendMessage(Game& g, std::uint16_t to, std::uint16_t number, ByteSpan payload);
// The sound update, then the drain unless a message is being carried out.
void netPump(Game& g);
// Drains the endpoint's queue.
void netUpdate(Game& g);

void receiveMessage(Game& g, std::uint16_t from, std::uint16_t number, ByteSpan payload);
void receiveMessageStale(Game& g, std::uint16_t from, std::uint16_t number, ByteSpan payload,
                         std::span<const netSpan> stale);
// The receive switch for numbers below 1000; player is the sender's player
// index, -1 when it holds none.
void mainReceiveMessage(Game& g, int player, std::uint16_t from, std::uint16_t number,
                        ByteSpan payload);
// One listed message's case on the payload padded to 96 bytes (length is
// the payload's own); true when a case took it.
bool mainReceiveCase(Game& g, int number, int player, std::uint16_t from, ByteSpan padded,
                     std::size_t length);
// Whether the classic receive table lists the number.
bool receiveListed(int number);

// Whether from is the machine that sets this joiner up: the earliest
// member of the game but this one, as the transport numbers them.
bool netFromSetupHost(Game& g, std::uint16_t from);

// The sender's player index: the highest player whose NetID is from; -1.
int netSenderPlayer(Game& g, std::uint16_t from);

// A chunked reception: started by a count message (an i16 at the start of
// the padded payload), then each chunk kept only as far as the reception
// buffer reaches.
void startTransfer(netGame& n, ByteSpan padded);
void storeChunk(netGame& n, ByteSpan chunk);

// Player p's record in the saved-game encoding, 3753 bytes.
Bytes playerRecord(Game& g, int p);
// Lays bytes over the start of player p's encoding and decodes the result.
void setPlayerRecord(Game& g, int p, ByteSpan bytes);

}  // namespace starmantle::game
