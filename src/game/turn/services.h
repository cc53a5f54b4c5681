#pragma once

// What the other areas call of the turn rules: the end of turn and its
// steps, and the updates of leaders, designs and colonies.

#include <string_view>

#include "base/error.h"

namespace starmantle::save {
struct Design;
}

namespace starmantle::game {

struct Game;
struct State;

// The player's colonies recomputed after a change (the freighter count):
// empire_economy.cpp.
void doPlayerColonyCalculations(Game& g, int player);
// The all-technology cheat: every technology for the player.
Result<void> giveMeAllTechAdvances(Game& g, int player);
// A player's designs and queued ships brought up to its technology.
void updatePlayerShipDesigns(Game& g, int player);

// The leader (0..66) dies: off its ship or star post, status 254, no
// location; a colony leader's employer has its colonies recomputed.
void killOfficer(Game& g, int leader);
// The leader (0..66) goes back to its employer's pool: off its post unless
// marooned (status 5), status 0, no location; a colony leader's employer
// has its colonies recomputed.
void moveOfficerToPool(Game& g, int leader);

// A ship of a non-player owner (8 and above) with the design at the star,
// or placed away from it when scattered; -1 when no slot is left.
int setNonplayerShipXY(Game& g, int star, int owner, const save::Design* design, bool scatter);
// The end of turn (turn.cpp): leaves the main screen for turn processing
// (automatic: the report phase's automatic turns), and screen 12's work.
Result<void> doNextTurnAt(Game& g, bool automatic);
Result<void> nextTurn(Game& g);
// A step of the turn's table without a routine: logs "Next_Turn_Calc_:
// <name> is not ported", and the turn goes on with the next step.
void stepNotPorted(Game& g, std::string_view name);

// Turn steps of the turn rules, run from the turn's step table.
void makeScrapShipsDead(Game& g);
void processTradeAndResearchAgreements(Game& g);
void moveAllShipsTowardStars(Game& g);
void applyAllPlayerChanges(Game& g);
void applyAllColonyChanges(Game& g);
void doSurrenders(Game& g);
void determineEvent(Game& g);
void doAllShipsXPCheck(Game& g);
void eventTwiddle(Game& g);
void loseOutOfRangeShips(Game& g);
void computeBlockades(Game& g);
void moveSettlers(Game& g);
void allocateNewShipSlots(Game& g);
void checkForOfficerLevel(Game& g);
void decrementOfficerETA(Game& g);
void checkAllRebellions(Game& g);
void repairShipsAtColonies(Game& g);
void allocateNewColonySlots(Game& g);
void computeContacts(Game& g);
void resetNeedlessIgnoreCombatShipsFlags(Game& g);
void randomOfficerCheck(Game& g);
void addOngoingEventMsgs(Game& g);
void recordHistory(Game& g);

// Each star's owner as the viewing player sees it, and the map's ship
// stacks and icons rebuilt.
void updateShipIconsInBetweenTurns(Game& g);

}  // namespace starmantle::game
