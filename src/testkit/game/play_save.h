#pragma once

// Playing a save on a rules game as the program would after its load
// screen: for tests and fuzz targets that feed the game damaged saves.

#include <string>

#include "base/bytes.h"
#include "testkit/game/rules_game.h"

namespace starmantle::testkit {

// The loaded game played at this one machine as a single-player game: a
// hot-seat or network save's turns then run without waiting for players or
// machines that are not there.
void playHere(game::Game& g);

// Writes image as SAVE<slot+1>.GAM of the rules game's directory, loads it
// as the load screen does and, when it loads, plays that many turns here.
// False when the load refused it, why then saying why; the game's faults
// are thrown as they would end the program.
bool loadAndPlay(RulesGame& rg, const Bytes& image, int slot, int turns, std::string* why);

}  // namespace starmantle::testkit
