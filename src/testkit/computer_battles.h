#pragma once

// The computer players' battles: the game in progress (tools/fakegame's
// SAVE2.GAM) with a fifth empire and the pieces the battle phase acts on.
// The human takes part in none: its ships 0 and 1 are of design type 3,
// which does not attack. Empires 1 and 2 meet at war at star 4 (ships 5
// and 4); a fixed monster (ship 16, owner 11) waits at empire 3's colony 4
// at star 7; a space anomaly (event slot 25) holds star 5, where the
// monster 7, the eels and empire 3's ship 6 meet; star 1, where only
// empire 1's ships are, hides a special 2 (50 BC to its finder); empire 4,
// met by no one, holds only an outpost (colony 8 at star 3). Ship records
// 14 and 15 are free. The tests write it into a game directory of their
// own.

#include "base/bytes.h"

namespace starmantle::testkit {

inline constexpr int kSpareShips[2] = {14, 15};
inline constexpr int kFixedMonster = 16;
inline constexpr int kMonsterColonyStar = 7;
inline constexpr int kAnomalyStar = 5;
inline constexpr int kSpecialStar = 1;
inline constexpr int kFinder = 1;
inline constexpr int kOutpostEmpire = 4;
inline constexpr int kOutpostColony = 8;

Bytes computerBattles();

}  // namespace starmantle::testkit
