#pragma once

// What the other areas call of information, reports and score. Until the
// area is built, standin.cpp does the least each caller needs.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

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
// A planet's star name and its Roman numeral among the star's planets.
std::string planetName(Game& g, int planet);
// The current stardate as the game prints it.
std::string stardateString(Game& g);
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
