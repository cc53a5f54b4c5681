#pragma once

// The human's battles (tools/fakegame's SAVE3.GAM): the loaded game's two
// empires (SAVE1.GAM's layout with the human's fleet) at war, combat
// tactical. The human's warships and transport stand at empire 1's home
// star 1, where empire 1 has no warship; empire 1's armed fleet stands at
// the human's home star 0, beside the human's colony ship only. The options
// add the home's defences and the attackers' specials and officer.

#include "base/bytes.h"

namespace starmantle::testkit {

inline constexpr int kHumanBattleStar = 1;     // the human attacks here
inline constexpr int kComputerBattleStar = 0;  // the computer attacks here
// Ships 0..3 are the two empires' first ships, 4..13 the human's fleet:
// 4 its colony ship, 5 its transport, 6.. its warships.
inline constexpr int kHumanColonyShip = 4;
inline constexpr int kHumanTransport = 5;
inline constexpr int kComputerFleet[2] = {2, 3};

// The defences that tools/fakegame's SAVE3.GAM adds to the battles; none
// by default, as the earlier scenario had.
struct HumanBattleOptions {
  // The human's home colony (colony 0 at star 0, which empire 1's fleet
  // attacks) has a star base (building 40) and a missile base (26), and
  // star 0 holds an Artemis net of the human's.
  bool homeDefences = false;
  // Empire 1's attacking ships carry specials: ship 2 automated repair (3)
  // and an extra side turn (34), ship 3 an exploding core (24) and 34.
  bool fleetSpecials = false;
  // Empire 1's ship 2 is led by leader kFleetOfficer, and empire 1 knows
  // application 179, through which an officer of a lost ship escapes.
  bool fleetOfficer = false;
};
inline constexpr int kFleetOfficer = 40;
// SAVE3.GAM's choice: every defence.
inline constexpr HumanBattleOptions kSave3Battles{true, true, true};

Bytes humanBattles(const HumanBattleOptions& o = {});

}  // namespace starmantle::testkit
