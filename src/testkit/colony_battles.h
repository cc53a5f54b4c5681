#pragma once

// The beaten colonies: the game in progress (tools/fakegame's SAVE2.GAM)
// with four more battles, each at a star of its own, all between computer
// sides and so fought strategically. Empire 3 neither surrenders nor keeps
// its ship at star 5, the eels are gone, and empires 1 and 2 hold 20,000
// BC each.
//
//   star 6  empire 1's two warships and three transports (12 marines) over
//           empire 2's new colony 8 (three colonists, no troops)
//   star 7  empire 1's six large warships (18..23) over empire 3's colony
//           4, armed with buildings 26, 27 and 42 (empires 1 and 3 at war);
//           with fleetBombs they carry two bombs each besides their missiles
//   star 5  empire 2's three large warships (24..26) meet the monster
//           (owner 10, ship 7), which has a drive
//   star 2  two Veydran raiders (hull size 2) over empire 1's colony 6;
//           six raiders of that size are out on raids, three in the
//           other count
//
// The fleets at stars 5, 6 and 7 arrive this turn.
//
// The human takes part in none. The tests write it into a game directory
// of their own.

#include "base/bytes.h"

namespace starmantle::testkit {

inline constexpr int kInvadedColony = 8;
inline constexpr int kInvasionStar = 6;
inline constexpr int kInvasionTransports[3] = {15, 16, 17};
inline constexpr int kArmedColony = 4;
inline constexpr int kArmedStar = 7;
inline constexpr int kMonsterShip = 7;
inline constexpr int kMonsterStar = 5;
inline constexpr int kRaidedColony = 6;
inline constexpr int kRaiders[2] = {27, 28};
inline constexpr int kRaiderSize = 2;
inline constexpr int kRaidersOut = 6;   // the out-on-raid count
inline constexpr int kRaidersHome = 3;  // the other count, kept

Bytes colonyBattles(bool fleetBombs = false);

}  // namespace starmantle::testkit
