#pragma once

// What the other areas call of the combat rules (the battle phase, one
// battle, strategic and tactical combat, the colony aftermath), and the
// popups and ground battle replay of the combat screens that they call.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/error.h"

namespace starmantle::game {

struct Game;
struct combatResult;
struct bombHits;
struct groundForce;

// A harness that answers the battles' questions in the player's place
// (combatUI of Game); absent in play.
struct CombatUI {
  virtual ~CombatUI() = default;
  // Whether the human empire attacks the target empire it has agreements
  // with.
  virtual bool confirmAttack(int player, int target) = 0;
  // The star the dragon is sent to for a bribe by player, or -1.
  virtual int dragonBribe(int player, int star) = 0;
  // The human empire's target at the star: a side below 15, 15 + a colony
  // index, or -1 for none.
  virtual int selectTarget(int star, int player) = 0;
};

// A harness that also decides whether the tactical battles are shown: a
// combatUI without it fights them without a screen.
struct CombatUIScreen {
  virtual ~CombatUIScreen() = default;
  virtual bool tacticalOnScreen() = 0;
};

// Turn step Search_For_Battles_: finds and fights every battle of the turn.
void searchForBattles(Game& g);

// Whether the leader's common skills hold the mask of skill row 0..53.
bool officerHasGeneralSkill(Game& g, int leader, int row);
// One straight step of n map units from (x, y) toward (tx, ty) as (dx, dy):
// the axis with the larger difference moves n, the other its share.
std::pair<int, int> coordMovement(int x, int y, int tx, int ty, int n);

// The battle phase's operations that the network game's battle driver
// calls on the turn host. The next battle to fight (star -1 when none is
// left) and its attacking side.
struct starAndSide {
  int star = -1;
  int side = -1;
};
starAndSide pickStarAndAttacker(Game& g);
// The targets of one attack: a fleet side (0..14) or a colony, at most one
// of them set, and whether it belongs to a computer empire's war target.
struct combatTarget {
  int side = -1;
  int colony = -1;
  bool warTarget = false;
};
combatTarget getAITarget(Game& g, int star, int empire);
combatTarget getNPCTarget(Game& g, int star, int side);
combatTarget getLocalHumanTarget(Game& g, int star, int empire);
// The paid bribe: the dragon at from leaves for to.
void doDragonBribe(Game& g, int empire, int from, int to);
// One battle (defender -1: the owner of the planet's colony; planet -1 for
// none). A fresh result record when result is null. The result code.
std::int8_t do1Combat(Game& g, int star, int attacker, int defender, int planet,
                      combatResult* result, bool warTarget);

// Routines of later work that the battles call.

// Strategic combat of the listed ships; place holds the star in its low 16
// bits. Above 0 the attacker won, 0 no winner, below 0 it lost. The end
// message goes to the strategic combat's record (qcombatOf).
std::int16_t strategicCombat(Game& g, std::span<const std::int16_t> attackers,
                             std::span<const std::int16_t> defenders, std::int64_t place,
                             int colony);
// The end message of the strategic battle in qcombatOf: its title and text,
// as far as they were built when a text lookup failed (error).
struct endOfCombatMessage {
  std::string title, text;
  std::optional<Error> error;
};
endOfCombatMessage buildEndOfCombatMessage(Game& g, int star, int flagsBefore, int result);
// A tactical battle at the star over the colony (or -1): 1 the attacker
// won, -1 the defender, 0 neither side has anything left.
std::int16_t tacticalCombat(Game& g, std::span<const std::int16_t> attackers,
                            std::span<const std::int16_t> defenders, int star, int colony,
                            bool aiRetreat);
// The attacker beat the colony's defences: bombing, invasion, conversion or
// mind control, recorded in the result.
void doAttackerBeatColonyStuff(Game& g, std::span<const std::int16_t> ships, int colony,
                               combatResult& result);
// The bombardment of the tactical engine: hits, kind, accident and
// biological hits of the listed warships.
void tacticalBombardment(Game& g, std::span<const std::int16_t> ships, bombHits& hits);
// A record with a retreat order leaves the battle unless it cannot move;
// then its order is cancelled.
void retreatShip(Game& g, int i);
// The colony combat popup: the human attacker's choice (1 convert, 2 bomb,
// 3 invade, 4 mind control, -1 leave) with the invasion forces, the random
// state, the bombardment's estimate (-1: not offered) and the converter.
Result<int> colonySelectionPopup(Game& g, const std::array<groundForce, 2>& forces,
                                 std::uint32_t seed, int colony, int estimate, bool converter);
// The bombing popup: applies the bombardment's hits and asks what follows.
Result<int> colonyBombingPopup(Game& g, bombHits& bomb, const std::array<groundForce, 2>& forces,
                               std::uint32_t seed, int colony, int estimate, bool converter);
// The ground battle of result replayed on the screen; the random state is
// left as it was.
Result<void> groundBattleReplay(Game& g, const combatResult& result, int colony);
// The human's choice of target at the star: a side below 15, 15 + a colony
// index, or -1 when the popup was closed.
Result<int> defenseSelectionPopup(Game& g, int star, int empire);
// The question before human empire a attacks empire b.
Result<std::string> attackConfirmationText(Game& g, int a, int b);
// A human defender learns that it is attacked at the star (colony -1: its
// fleet).
Result<void> playerAttackedPopup(Game& g, int attacker, int defender, int star, int colony);

// While a tactical battle's screen takes a human's input: the field of its
// automatic-combat button; none otherwise.
std::optional<std::int64_t> humanTacticalAutoField(Game& g);

}  // namespace starmantle::game
