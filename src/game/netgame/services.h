#pragma once

// What the other areas call of the network game.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::game {

struct Game;
struct Options;
struct netSpan;

// Copies the run options' network values into the network record.
void netStartRun(Game& g, const Options& o);
// A lobby game is being played.
bool netLobbyPlaying(Game& g);
// The screen loop has entered a network game (start, join or load).
void netEnteredGame(Game& g);
// The per-frame network update, the engine's NetUpdate.
void zelNetUpdate(Game& g);
// Runs the run's body: an ending of the network game becomes the run's
// result (shown first in the end box when it carries a notice); any other
// fault writes the crash files and goes on unwinding.
Result<void> recoverRunExit(Game& g, const std::function<Result<void>()>& run);
// Raises a screen's error where no result can return (from inside a turn
// step): a closed window unwinds to recoverRunExit, which makes it the
// run's result; any other error is a fault (Fatal, with the crash files).
[[noreturn]] void raiseRunError(const Error& err);

// Hands the leaving player's empire to the computer and tells the others.
Result<void> sendDropOutInfo(Game& g, int player, int message);
// Closes the network endpoint, if there is one.
void netUninit(Game& g);
// Stores the current hot-seat human's map view for his next turn.
void saveHotseatMapInfo(Game& g);
// Screen 17, the hot-seat player choice, and screen 37, the network end of
// turn.
Result<void> hotseatSelectPlayer(Game& g);
// Screen 16, the hot-seat set-up.
Result<void> hotseatScreen(Game& g);
Result<void> netNextTurn(Game& g);
// Queues a notice that the main screen shows in its warning box.
void netNotice(Game& g, const std::string& text);
// A space monster's change (eventMonsterUpdate): sent to the turn host in a
// network game, applied at once otherwise.
void feskEventMonsterUpdate(Game& g, int kind, int star, int player);
// A relation change (changeRelations): sent to the turn host in a network
// game, applied at once otherwise.
void feskChangeRelations(Game& g, int amount, int actor, int receiver, int reason, int star,
                         int value);
// Whether a player of a network game has ended the turn (the network state
// block's byte 186 + player).
bool netPlayerDone(Game& g, int player);
// The main screen's polls in a network game: other humans' diplomacy
// requests, and the queued notices shown in the warning box.
Result<void> mainScreenDiplomacyRequests(Game& g);
Result<void> netShowNotices(Game& g);
// The lights of the other humans whose request for an audience is open.
Result<void> drawDiplomacyRequestLights(Game& g);
// The races screen's audience with player p in a network game: asked of
// p's machine, or of the state sender for a computer empire, and waited
// for on the races screen.
Result<void> raceScreenNetAudience(Game& g, int p);

// The screen loop under the resume after a lost player: an interrupted
// loop runs the resume and starts again.
Result<void> netScreenControl(Game& g, const std::function<Result<void>()>& loop);

// Network-game routines of later issues.

// The cases of the diplomacy requests and of the battle phase; true when
// the case was theirs.
bool netDiploCase(Game& g, int number, int player, std::uint16_t from, ByteSpan payload);
bool netCombatCase(Game& g, int number, int player, std::uint16_t from, ByteSpan payload);
// The tactical-combat (1000..1999) and diplomacy-talk (2000 and up) messages.
void tacticalCombatReceiveMessage(Game& g, int player, std::uint16_t from, int number,
                                  ByteSpan payload);
void diplomacyReceiveMessage(Game& g, int player, std::uint16_t from, int number, ByteSpan payload);
// Computer empire c's talk record for message 34, with its stale spans.
Bytes netTalkRecord(Game& g, int c, std::vector<netSpan>& stale);
// The turn host's battle driver.
void doNetCombatUpdate(Game& g);
// In a network tactical battle, waits until the opponent has carried out
// what this machine sent (wait 1: its turn's actions).
void waitUntilNetOpponentFinished(Game& g, int wait);
// The tactical battle's network hooks: the battle is marked a network one
// when both sides are humans of a network game; the common order is agreed
// at its start; a side turn's end and each record's turn are kept in step
// with the opponent; whether the current record is the opponent's to play;
// one tactical action (10000..10017) sent to the opponent; the opponent's
// next action carried out for the current record (non-zero ends the side's
// turn). Outside network battles they do nothing.
void tacticalNetSetup(Game& g);
void tacticalNetStart(Game& g);
void tacticalNetTurnEnd(Game& g, int side);
void nextShipNet(Game& g);
bool tacRemote(Game& g);
void tacSend(Game& g, int action, int a, int b, int c);
int netTacticalReplay(Game& g, int side);
// Frames 0xFE00..0xFE03 (lost machines and the desync check) and 0xFE04,
// 0xFE05 (the resume).
void netPortFrame(Game& g, std::uint16_t number, std::uint16_t from, ByteSpan payload);
void netResumeFrame(Game& g, std::uint16_t number, std::uint16_t from, ByteSpan payload);
// Whether a message may be carried out while a resume is active.
bool netResumeTakes(Game& g, std::uint16_t from, std::uint16_t number);
// The check for machines lost since the last drain.
void netCheckLost(Game& g);
// A player's name as a notice gives it: the emperor and, in brackets, the
// race.
std::string netWho(Game& g, int player);
// Resets the election of the turn host.
void netInitHostElection(Game& g);
// A chat line received while the next-turn screen's chat is open; sender 8
// is the news speaker.
void receiveChatMsg(Game& g, int sender, ByteSpan text);
// A drop-out record (messages 55 and 56).
void decodeDropOutInfo(Game& g, int player, ByteSpan payload);

// The multiplayer screen's Load: true when a saved network game was
// loaded and the next screen set.
Result<bool> multiPlayerLoad(Game& g);
// The resume's line on the waiting screen while a resume runs.
Result<void> drawResumeText(Game& g);
// The multiplayer screen (15) and the network game's start (21) and join
// (22); the last two tell whether the game was entered.
Result<void> multiPlayerScreen(Game& g);
Result<bool> startNetScreen(Game& g);
Result<bool> joinNetScreen(Game& g);
// Screen 41, the host of a loaded network game: whether the game was
// entered.
Result<bool> loadNetScreen(Game& g);

// The race selection's claims during a network game's set-up: a race or
// banner colour asked of the game's host, true when this player got it;
// and a race given back.
Result<bool> requestRace(Game& g, int race);
void unrequestRace(Game& g, int race);
Result<bool> requestBannerColor(Game& g, int colour);

// The battle phase of a network turn: this machine's part in the battles;
// whether a human at the star is still busy with another battle; the box
// telling the defender that it is attacked (planet -1: the star); the
// next-turn screen rebuilt and one step of its chat; a tactical battle
// against another human's machine (place: star, colony, and the computer
// side's retreat permission in bit 32), 1, 0 or -1.
Result<void> clientCombatLoop(Game& g);
bool someStarPlayerIsBusy(Game& g, int star);
Result<void> netAttackedMessage(Game& g, int star, int attacker, int planet);
Result<void> loadNetNextTurnScreen(Game& g, bool fade);
Result<void> chatBoxInputLoop(Game& g);
std::int16_t feskNetTactical(Game& g, int attacker, int defender,
                             std::span<const std::int16_t> attackers,
                             std::span<const std::int16_t> defenders, std::int64_t place);

// The talk between two human machines in an audience: a question posted
// to the listener's machine and its answer word (0 when Escape was
// pressed); the audience packet posted without waiting; the network form
// of the better offer (the chosen line, the system, technology and money
// lines, the first applications offered).
Result<int> netAsk(Game& g, int talker, int listener, int code, int argument, int response);
void netDipPost(Game& g, int listener);
// The packet of code and argument, with the current statement as its
// response, posted to the listener's machine without waiting.
void netTell(Game& g, int talker, int listener, int code, int argument);
// A talk between two human machines until it ends; its chat phase; the
// technology exchange with the other human.
Result<void> getNetDiplomacyChoices(Game& g);
Result<void> diplomacyMainNetChat(Game& g, int listener, int talker);
Result<void> netTechExchange(Game& g, int talker, int listener, int app);
Result<bool> netHumanNeedBetterOffer(Game& g, int talker, int listener, int chosen, int systemLine,
                                     int techLine, int moneyLine,
                                     std::span<const std::uint8_t> apps);

}  // namespace starmantle::game
