#pragma once

// What the other areas call of colony management: the colony screens, the
// colonisation popups and the figures a colony would have.

#include <array>
#include <cstdint>

#include "base/error.h"

namespace starmantle::game {

struct Game;
struct bombHits;

// The colony screen of a colony of the viewing empire, opened from the main
// screen: leave is set when the main screen is to be left for it. An
// outpost only shows a box.
Result<void> doColonyScreen(Game& g, int colony, bool& leave);
// Screen 1: the colony of the planet in screenData 0 (star) and 1 (orbit).
Result<void> colonyScreen(Game& g);

// The planet choice popups of a star's colonisation from the main screen:
// the chosen planet, negative when declined (mode 0 troops, 1 colonise).
Result<int> newColonySelectionPopup(Game& g, int star, int mode);
Result<int> newOutpostSelectionPopup(Game& g, int star);
// Screen 33: the landing on a new colony (the star and orbit in
// screenData 0 and 1).
Result<void> colonyLandingScreen(Game& g);

// The figures of a colony the player could found on the planet: race pick
// 1, climate modifier (percent), 0, gravity modifier (percent), food per
// farmer in halves, industry per worker, research per scientist.
std::array<std::int16_t, 7> computePotentialColonyInfo(Game& g, int player, int planet);

// A colony's morale row from (x, y), its pictures spread up to x1: the
// colony screen's set after the government's picture, or the small set.
Result<void> drawInfoMoraleBoth(Game& g, int colony, int x, int y, int x1, bool small);

// The refit popups of the production popup: the ship to refit (-1 none),
// then how (-3 an existing design in slot 5, -2 a new design, else none).
Result<int> colonyRefitPopup(Game& g);
Result<int> colonyRefit2Popup(Game& g, int ship);
// After a bombardment of a human's colony: the summary box (with an
// engine), then the colony screens pointed at the colony and back to the
// return screen.
void colonyBombingScreen(Game& g, const bombHits& hits);
// Screen 20: the colony summary.
Result<void> colonySummaryScreen(Game& g);
// Screen 32: the planet summary.
Result<void> planetSummaryScreen(Game& g);
// Screen 25: the production popup of the colony in screenData 0 and 1.
Result<void> buildQueuePopup(Game& g);

}  // namespace starmantle::game
