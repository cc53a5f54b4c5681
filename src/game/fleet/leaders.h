#pragma once

// Screen 29, the leaders screen: the local player's colony leaders or ship
// captains (at most four), with the small galaxy map, the system display
// of a star or the grid of a stack's ships, and the modes in which leaders
// are hired, pooled and dismissed.

#include <cstdint>
#include <string>

#include "base/error.h"
#include "game/core/game.h"

namespace starmantle::game {

struct offScreen;
void makeRecord(recordPtr<offScreen>& r);

// The screen from entry to exit.
Result<void> officersScreen(Game& g);
// The prevLeader snapshot, the list of leaders, the pictures and texts.
Result<void> reloadOfficerScreenPictures(Game& g);
// Some leader of the current view's kind is offered to the local player.
bool leaderOffered(Game& g);
// The listed leaders of the current view: at most four, by index.
void buildCaptainIDList(Game& g);
// The fields of one pass.
Result<void> addOfficerScreenFields(Game& g);
// Switches to the view officerScrnType now names; sets changed.
Result<void> changeScreenType(Game& g, bool& changed);
// The screen's boxes: kind 1 asks yes or no (1 yes, 0 no), 3 warns, 5 shows
// a text closed after the box state's globalVar ticks, any other a text
// that waits; -1 for all but kind 1. The screen is drawn again after.
Result<std::int16_t> officerScreenUserBox(Game& g, const std::string& text, int kind);

}  // namespace starmantle::game
