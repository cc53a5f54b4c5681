#pragma once

// The talk between two humans on different machines in an audience: both
// machines run the audience; one player works the menus (the talker), the
// other sees his statements, answers his questions and may chat (the
// listener). The machines keep in step through 8-byte packets (message
// 2000) and exchange chat lines (message 2100). What other areas call of
// it is declared in services.h.

#include <array>
#include <cstdint>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The codes of the talk's packets.
enum netTalkCode : std::int16_t {
  kTalkGoodBye = 130,
  kTalkTreaty = 1000,
  kTalkBreak = 1001,
  kTalkWar = 1002,
  kTalkSurrender = 1003,
  kTalkGift = 1004,
  kTalkDemand = 1005,
  kTalkEnd = 1006,
  kTalkOfferStar = 1007,
  kTalkOfferApp = 1008,
  kTalkExchange = 1009,
  kTalkExchangeDecision = 1010,
  kTalkSwitch = 1011,
  kTalkSynch = 1012,
  kTalkOfferMoney = 1013,
  kTalkReserved = 1014,
};

// Whether a received packet from player `from` may be used here: the two
// players of the talk, and arguments that name what the game holds.
bool netTalkPacketValid(Game& g, int from, const std::array<std::uint8_t, 8>& pkt);

Result<void> getListenModeMessage(Game& g, int p);
void diplomacyNetSwitcheroo(Game& g);
Result<void> diplomacySynchMode(Game& g);
Result<void> drawDiplomacyListenMode(Game& g);
// One pass of listen mode; p is the other machine's player.
Result<void> diplomacyListenMode(Game& g, int p, int q);
// One pass of the chat entry; its lines go to p.
Result<void> diplomacyChat(Game& g, int p);
Result<void> startNetTreaty(Game& g);
// Listen mode until the packet's response differs from v or the talk ends.
Result<void> netListen(Game& g, int p, int q, int v);
// One choice of the talker's menu, one pass of the listener: true when the
// talk is done.
Result<bool> netTalkerMenu(Game& g, int talker, int listener);
Result<bool> netListenerStep(Game& g, int talker, int listener);
Result<void> getHumanMessageNamed(Game& g, int p, int n);
Result<void> getHumanBreakTreatyMessage(Game& g, int p, int kind);
Result<void> getHumanTechExchangeFirstMessage(Game& g, int talker, int listener, int app);

}  // namespace starmantle::game
