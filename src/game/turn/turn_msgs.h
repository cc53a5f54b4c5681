#pragma once

// The turn messages: 18-byte records in the State's 100 slots, shared out
// among the empires at the start of every turn. addMsg is the one writer of
// the slots; the start-of-turn reports read them back (core/msg_text.h).

#include <chrono>
#include <cstdint>

#include "game/core/msg_text.h"

namespace starmantle::game {

struct Game;

// Stores the message in the empire's share: the next free slot, or in a
// full share the slot it may replace by priority (byte 1). Returns the slot
// (0..99), or -1 when the message was dropped.
int addMsg(Game& g, int player, const MsgRecord& msg);

// A colony message (type 0) about a planet: the planet's low byte in byte
// 2, its high byte in byte 17 (0 in classic records, which named only
// planets below 256), the sub-type in byte 3.
MsgRecord colonyMsg(int planet, int subType);

// Step "Add_Ongoing_Event_Msgs_": reminders of the events still running
// (the hyperspace flux, plague, population boom, comet, space anomaly) and
// the April message.
void addOngoingEventMsgs(Game& g);

// The game's clock: the Game's Now hook when set, else the system clock.
std::chrono::system_clock::time_point now(const Game& g);

}  // namespace starmantle::game
