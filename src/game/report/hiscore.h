#pragma once

// The end-of-game score screen: one line per score term with a row of dots
// to its value, the empire's colonists, the empires it eliminated and the
// colonists it captured as pictures under three of them, and the total
// with the race-pick modifier. After a click the score goes into the hall
// of fame (hof.h) unless the empire cheated, and the hall of fame shows it.
// endOfGameHiScore is declared in services.h.

#include <cstdint>
#include <string>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The score screen until Escape or a click; the final score.
Result<std::int16_t> hiScoreScreen(Game& g, int player);
Result<void> loadHiScoreScreen(Game& g);
void getHiScoreColors(Game& g);
// The population icons (popIcons, popCount of hof): at most 16 colonists
// in proportion to their races, drawn from a shuffled list. Draws from the
// game's random sequence; the screen restores it around the call.
void setHiScorePopIconIds(Game& g, int player);
// The captured-colonist icons (capRaces, capCount of hof): races drawn by
// weight from the empires at war with or eliminated by the player, sorted.
// Leaves the random sequence as it found it.
void buildCapturedColonistsArray(Game& g, int player);
// The race of a colonist's owner code: an empire's race for 0..7; 255
// for a colonist no empire owns, which the icons leave out.
std::uint8_t playerRaceAnyIndex(Game& g, int code);

// The total line's value: the bare final score when the modifier changed
// nothing, else "(total x modifier) final".
std::string totalScoreText(Game& g, std::int16_t total, std::int16_t modifier, std::int16_t final_);

Result<void> drawHiScoreScreen(Game& g);

}  // namespace starmantle::game
