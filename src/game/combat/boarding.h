#pragma once

// Boarding: marines sent across to an enemy ship, either to raid it
// (wreck internal systems, kill defenders) or to capture it (fight the
// defenders to the last; the ship changes sides). The computer's choice
// to board, the resolution that the boarding popup, the boarding shuttles
// and the network replay share, the hand-over of a captured ship, and the
// crystal's takeover of a ship without marines.

#include <array>
#include <cstdint>
#include <utility>

#include "game/turn/turn_rebellion.h"

namespace starmantle::game {

struct Game;

// Boarding types.
inline constexpr int kBoardNone = 0;
inline constexpr int kBoardRaid = 1;
inline constexpr int kBoardCapture = 2;

// What a capture hands to its report: the boarding and target records,
// the marines sent, the defenders, the attackers and defenders left, the
// two strengths as shown, and the text: 50 captured, 49 captured but
// destroyed itself, 51 failed.
struct captureOutcome {
  std::int16_t boarder = 0, target = 0;
  std::int16_t sent = 0, defenders = 0;
  std::int16_t attackersLeft = 0, defendersLeft = 0;
  std::int16_t attackStrength = 0, defendStrength = 0;
  std::int16_t text = 0;
};

// What a raid hands to its report: systems wrecked by kind (0 drive, 1
// shield generator, 2 computer, 3..10 mounts, 11..18 special slots), how
// many, the raiders lost, the defenders killed and the two strengths.
struct raidOutcome {
  std::int16_t boarder = 0, target = 0;
  std::array<std::int16_t, 19> tally{};
  std::int16_t wrecked = 0, raidersLost = 0, defendersKilled = 0;
  std::int16_t attackStrength = 0, defendStrength = 0;
};

// The boarding type the computer chooses for ship a against record b (-1
// allowed): kBoardNone, kBoardRaid or kBoardCapture.
int boardingActionType(Game& g, int a, int b);
// Sends a's marines against b and resolves the boarding of that type.
void resolveAiBoarding(Game& g, int a, int b, int type);
// n marines of a try to capture b, whose corner pixel is (px, py).
captureOutcome resolveCapture(Game& g, int a, int b, int n, int px, int py);
// raiders of a raid b; raiders comes back as the survivors.
raidOutcome resolveRaid(Game& g, int a, int b, std::int16_t& raiders);
// The internal system a successful raider wrecks: (kind, index), or
// (-1, -1) when nothing is left to wreck.
std::pair<int, int> selectRaidInternal(Game& g, int b);
// Hands record b (corner pixel (px, py)) to the battle's other side.
void captureShip(Game& g, int b, int px, int py);
// Side 11 takes over record b when it carries no marines.
void crystalControl(Game& g, int b);
// The crew level's boarding bonus of the record.
std::int16_t crewBoardingCombatBonus(Game& g, int rec);
// The side's best officer bonus: kind 0 the common skills, 1 the special
// ones.
std::int16_t fleetSkillBonus(Game& g, int side, int kind);
// The two ground forces of a boarding: the attacking side with its
// marines and leader bonus, the defending side with its own.
std::array<groundForce, 2> getBoardingInfo(Game& g, int attSide, int attMarines, int attBonus,
                                           int defSide, int defMarines, int defBonus);

}  // namespace starmantle::game
