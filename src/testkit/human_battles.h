#pragma once

// The human's battles (tools/fakegame's SAVE3.GAM): the loaded game's two
// empires (SAVE1.GAM's layout with the human's fleet) at war, combat
// tactical. The human's warships and transport stand at empire 1's home
// star 1, where empire 1 has no warship; empire 1's armed fleet stands at
// the human's home star 0, beside the human's colony ship only.

#include "base/bytes.h"

namespace starmantle::testkit {

inline constexpr int kHumanBattleStar = 1;     // the human attacks here
inline constexpr int kComputerBattleStar = 0;  // the computer attacks here
// Ships 0..3 are the two empires' first ships, 4..13 the human's fleet:
// 4 its colony ship, 5 its transport, 6.. its warships.
inline constexpr int kHumanColonyShip = 4;
inline constexpr int kHumanTransport = 5;
inline constexpr int kComputerFleet[2] = {2, 3};

Bytes humanBattles();

}  // namespace starmantle::testkit
