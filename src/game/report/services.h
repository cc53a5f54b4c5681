#pragma once

// What the other areas call of information, reports and score: the report
// and information screens, the score and the hall of fame.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// Screen 39, the start-of-turn reports.
Result<void> reportsScreen(Game& g);
// The score cheat: the human player's score in a box.
Result<void> scoreCheat(Game& g);
// Every event slot freed (player 255, status 0, counter 0, words -1) and
// the event clocks started at the stardate: a new game and the news step.
void initEvents(Game& g);
// The end of a game for a player: the score screen and the hall of fame.
Result<void> endOfGameHiScore(Game& g, int player);
// Screen 14, the hall of fame.
Result<void> hallOfFame(Game& g);
// The name the remote control gives the score screen or the hall of fame
// while one is shown inside another screen; empty otherwise.
std::string hallOfFameShowing(Game& g);
// A planet's star name and its Roman numeral among the star's planets.
std::string planetName(Game& g, int planet);
// The current stardate as the game prints it: 35001 gives "3500.1"
// ("3500,1" in the other languages).
std::string stardateString(Game& g);

// Screen 9, the information screen.
Result<void> infoScreen(Game& g);
// A list of players that the information and races screens fill: count
// entries of player. Kept for the run.
struct playerList {
  std::array<std::uint8_t, 8> player{};
  std::int16_t count = 0;
};
playerList& activePlayers(Game& g);
// The player lists: from index pos on (the entries below it are the
// caller's), the list gets the living empires PlayerNum has contact
// with, then with withLost those it has lost contact with; count is
// the next free index. The longer lists add the eliminated empires (every
// other one for an omniscient player) or, for an omniscient player only,
// the other living ones.
void getActivePlayers(Game& g, int pos, bool withLost);
void getPlayersDeadOrAliveOrOmniscient(Game& g, int pos, bool withLost);
void getPlayersAliveOrOmniscient(Game& g, int pos, bool withLost);
// The technology review of a player with eight pictures (the arrows'
// backgrounds, the arrows, the four tabs); the caller's fields lie below
// base, and the first of them chosen is returned.
Result<std::int64_t> techReviewPage(Game& g, std::span<const std::shared_ptr<gfx::Picture>, 8> pics,
                                    std::int64_t base, int player);
// The information screen's pieces that the race report shares: a panel of
// the page area by its classic record, the reveal of a drawn page, the
// players' colour sets and the exit field's number.
Result<void> drawDropArea(Game& g, std::uint32_t address);
Result<void> introduceSubscreen(Game& g);
void setUpPlayerColors(Game& g);
engine::ColorSet playerColorSet(Game& g, int player);
std::int64_t& infoExitField(Game& g);
// The report strings of the chosen language, loaded once.
Result<const std::vector<std::string>*> rStrings(Game& g);
// Fades into the main screen after a battle or a report; adds the main
// screen's fields.
Result<void> fadeIntoMainScreen(Game& g);
// The moveable boxes that zoom mode closed, back as they were.
void restoreBoxes(Game& g);

// The classic value of level 1..3 of race pick 1..9 (0 for another level).
std::int8_t raceLevelValue(Game& g, int pick, int level);
// A pick set in the custom-race screen's form: [0..8] the level 1..3 of
// picks 1..9 (0 when the value matches none), [9] pick 0 halved, then the
// 22 toggles: picks 10..14, pick 15 is 1, pick 15 is -1, picks 16..30.
std::array<std::int16_t, 32> convertPlayerToFlagsEM(Game& g,
                                                    const std::array<std::int8_t, 31>& picks);

// Name n (from 0) of the race specials in the settings' language: text n of
// RACESTUF.LBX entry 8 + language; the empty text past the last.
Result<std::string> specialAbilityName(Game& g, int n);

}  // namespace starmantle::game
