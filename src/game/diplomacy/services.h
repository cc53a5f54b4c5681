#pragma once

// What the other areas call of diplomacy and races: relations and war, the
// turn steps of diplomacy, the audiences, the races screen and the texts.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// Moves the relation of receiver toward actor by amount and records the
// turn's largest incident of that kind (parameter and extra as the kind
// needs); -10000 records a human actor's incident alone. No draws.
void changeRelations(Game& g, int amount, int actor, int receiver, int reason, int parameter,
                     int extra);
// a goes to war with b, held responsible (nothing but a human side's
// WarDeclared when they are at war already): agreements, tribute and
// treaties broken, one draw of the relation, status 4, or 5/6 with a human.
void declareWar(Game& g, int a, int b);
// Turn steps of diplomacy, run from the turn's step table.
void resolveDelayedDiplomacyOrders(Game& g);
void setOpportunityAttacks(Game& g);
void clearDiplomacyMessages(Game& g);
void npcDiplomacy(Game& g);
void diplomacyGrowth(Game& g);
void resolveSpies(Game& g);
void determineFirstContacts(Game& g);
void determineDiplomacyMessages(Game& g);
void endOfTurnDiplomacyAdjustments(Game& g);
// The council when due, in single-player games that are not all-computer;
// its error is logged ("Check_For_Council_Meeting_: ...").
void checkForCouncilMeetingStep(Game& g);

// The human's audience with the ambassador of empire A.
Result<void> diplomacyScreen(Game& g, int A);
// Screen 6, the races screen.
Result<void> raceScreen(Game& g);

// The audience the computer empire asks of the human (fromCombat 1: before
// its attack, with the statement kept for its sneak attack).
Result<void> npcDiplomacyScreen(Game& g, int empire, int fromCombat);
// The audience on screen for the remote control: "screen" "audience", the
// ambassador, the statement and the lines of an open list; nothing when
// no audience is shown.
void agentAudience(const Game& g, nlohmann::ordered_json& out);

// Message n of a message archive ("zavtext.lbx", ...) in the settings'
// language; a text of limit - 1 bytes or more, or of 99 or more, is an
// error.
Result<std::string> textMessage(Game& g, std::string_view archive, int n, int limit);
// The message with its bytes 0x80..0x8A filled: emperor a, star or planet
// s, application b, number c, emperor d, application e, field f (-1 none).
// A result of limit - 1 bytes or more is an error.
Result<std::string> decodeTextMessage(Game& g, std::string_view text, int a, int s, int b, int c,
                                      int d, int e, int f, int limit);
// An application's name; the hyper-advanced ones with the player's level.
Result<std::string> technologyApplicationsName(Game& g, int app, int player);

}  // namespace starmantle::game
