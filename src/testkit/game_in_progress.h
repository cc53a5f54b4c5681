#pragma once

// A game in progress for the turn rules (tools/fakegame's SAVE2.GAM): four
// empires at stardate 35100 on the small synthetic map, with the pieces
// the turn steps act on. The human (empire 0) meets no enemy and the
// council is not due.
//
//   ship 0  empire 0, in flight to star 2 at speed -1 (lands next turn)
//   ship 1  empire 0, departing from star 0 for star 6 (60 units, speed 1)
//   ship 2  empire 1, damaged, at its colony at star 1
//   ship 3  empire 1, status 7 (marked for removal)
//   ship 4  empire 2, 700 experience, at its colony at star 4
//   ship 5  empire 1, a warship at star 4, where empires 1 and 2 (at war)
//           both have colonies
//   ship 6  empire 3, at star 5, out of range of its only colony and cut
//           off from it by a black hole
//   ship 7  a space monster (owner 10) at star 5
//   ship 8  empire 2, in flight to star 6 from star 5, the beast's prey
//
// Ships 4 and 5 carry missiles. Combat is tactical. Star 5 still holds a
// discovery popup from an earlier turn.

#include <array>
#include <cstdint>

#include "base/bytes.h"

namespace starmantle::testkit {

// Empire 2 has the luck pick and 8000 turns gathered toward a good event;
// empire 3 holds no leader and has had no offer, and leaders 0..33 are
// free for hire. Random events are on.
inline constexpr int kLuckyEmpire = 2;
inline constexpr int kLeaderlessEmpire = 3;
// Empire 2 starts the turn 500 BC in debt with buildings to sell; the
// hyperspace beast (event slot 26) runs against it. Empires 0 and 1 hold a
// trade agreement worth 100 BC on 40 trading colonists each.
inline constexpr int kBrokeEmpire = 2;
inline constexpr int kBeastEvent = 26;

// Empire 3 surrenders as a whole to empire 2, with its colony 4 at star 7;
// at star 3 empire 1's colony 5 is surrendered to empire 0.
inline constexpr int kWhollySurrendering = 3;
inline constexpr int kSurrenderingColony = 4;
inline constexpr int kSurrenderStar = 3;
inline constexpr int kStarSurrenderedColony = 5;
// Empire 0 has one settler arriving at its colony 0 next turn.
inline constexpr int kSettlersColony = 0;

// Empire 1 also holds star 2 (colony 6) and has agreed to surrender it to
// empire 2, still pending (SurrenderTo 8 + 2); empire 1 has evolved (its
// base picks differ in pick 12).
inline constexpr int kPendingSurrenderColony = 6;
inline constexpr int kEvolvedEmpire = 1;

// Empire 1 knows a few drives, shields, weapons and devices and is sure of
// a breakthrough in its research field next turn, which brings it
// application 83 (a beam and fighter technology): the automatic designer
// then remakes its designs 0..4.
inline constexpr int kResearchingEmpire = 1;
inline constexpr int kBreakthroughApp = 83;

// The computer empires' economy: leader 40 (a captain it wants) is
// offered to empire 1 and leader 41 to empire 2; empire 1 has found the
// marooned hero 42 at star 6; empire 2 has finished its research field
// with application 23 open in a basic field; empire 1's colony 1 holds
// farmers only, not in place, and an android worker; empire 2's home
// colony 2 at star 4 is blockaded and short of food.
inline constexpr std::array<int, 2> kOfferedLeaders = {40, 41};
inline constexpr int kHeroLeader = 42;
inline constexpr int kHeroStar = 6;
inline constexpr int kResearchDoneEmpire = 2;
inline constexpr int kOpenBasicApp = 23;
inline constexpr int kAllFarmersColony = 1;
inline constexpr int kBlockadedColony = 2;

// The computer empires' fleets: empire 1's colony ship (ship 9) waits at
// its home star 1 beside the free planet 3, which the last end of turn left
// it to settle (star 1's ColonizePlayer, colony record 7 reserved), with
// the damaged ship 2 as its escort; its assault fleet (ship 10, mission 6)
// and a transport (ship 11) stand there
// too, and empire 1 keeps away from empire 2's colonies after giving in to
// a demand. Two space eels (ships 12 and 13) wait at star 5.
inline constexpr int kColonyShip = 9;
inline constexpr int kColonyShipPlanet = 3;
inline constexpr int kAssaultShip = 10;
inline constexpr int kTransportShip = 11;
inline constexpr int kEelShips[2] = {12, 13};
inline constexpr int kEelStar = 5;

// Diplomacy: empire 1 has the order to declare war on empire 2 (they are
// at war already); the human's peace treaty with empire 2 has one turn
// left; the human has met empires 2 and 3 and meets empire 1 this turn,
// within range of each other, with no threat made yet.
inline constexpr int kDelayedWarTarget = 2;
inline constexpr int kPeaceEmpire = 2;
inline constexpr int kFirstContactEmpire = 1;
// The human holds 150 BC and no treaty with empire 1, which it may give
// money to or go to war with in an audience.
inline constexpr int kHumanBC = 150;
// The human keeps 5 agents at home and has posted no spy (the races
// screen moves them).
inline constexpr int kHumanAgents = 5;

Bytes gameInProgress();

// The game in progress with spies: computer empire 1 (spy pick -10, no
// spying application, ability or leader, so its spy bonus is negative)
// has 5 spies posted in empire 2; no other spies are posted.
inline constexpr int kSpyEmpire = 1;
inline constexpr int kSpiedEmpire = 2;
inline constexpr int kSpiesPosted = 5;
Bytes gameInProgressWithSpies();

// The game in progress for a program's batch orders (the remote control's
// end-to-end case, written as SAVE2.GAM): the human's home colonists at
// work, and ships in flight taking new orders (application 91), so that
// its ship 0, bound for star 2, may be sent elsewhere.
inline constexpr int kOrdersApp = 91;
Bytes gameInProgressForOrders();

// The game in progress with the council due (tools/fakegame's SAVE4.GAM
// role): never met, the human's home grown to 42 colonists and every
// other colony cut to 1, so that the human holds two thirds of the votes
// after the turn's growth.
inline constexpr std::size_t kCouncilHomeColonists = 42;
Bytes councilDue();

// The game in progress as a hot-seat game (game type 1, tools/fakegame's
// SAVE7.GAM): empires 0 and 1 are humans sharing the machine, 2 and 3
// computer empires; nobody has played the turn yet.
inline constexpr std::array<int, 2> kHotSeatHumans = {0, 1};
Bytes hotSeatGame();

// The game in progress as a network game (game type 2, tools/fakegame's
// SAVE8.GAM): empires 0, 1 and 2 are humans, each at a machine of his
// own, 3 a computer empire; all four have met, and humans 1 and 2 hold no
// treaty.
inline constexpr std::array<int, 3> kNetworkHumans = {0, 1, 2};
// With battles (tools/fakegame's SAVE8.GAM): humans 0 and 1 are at war
// and their warships (ships 1 and 5, which move on the combat grid; human
// 0's the larger, with beams besides) meet at star 6, which holds no
// colony; computer empire 3, at war with human 2, no longer surrendering
// and in a non-aggression pact with human 1, has its beam-armed warship
// (ship 6) at human 2's colony and ship at star 4.
struct NetworkGameOptions {
  bool battles = false;
};
inline constexpr int kNetBattleStar = 6;
inline constexpr std::array<int, 2> kNetBattleShips = {1, 5};
inline constexpr int kNetRaidStar = 4;
inline constexpr int kNetRaidShip = 6;
Bytes networkGame(const NetworkGameOptions& o = {});

// The game in progress at its end (the SAVE5.GAM role, written by the
// cases that need it): empires 1, 2 and 3 eliminated by the human at the
// given stardates, their colonies the human's and their ships gone; the
// human has captured kEndingCaptured colonists. The next end of turn ends
// the game.
inline constexpr std::array<int, 3> kEndingEliminations = {35050, 35080, 35099};
inline constexpr std::int16_t kEndingCaptured = 5;
Bytes endingGame();

}  // namespace starmantle::testkit
