#pragma once

// The colony landing screen (screen 33): a new colony's landing animation
// over its background with the planet's data near the end, a question on
// the occupation of a conquered colony, the offer to name the star of its
// first colony, and on to the colony screen.

#include <array>
#include <string>
#include <vector>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// What the landing does after drawing a frame: play a sound into a voice
// slot and fade another voice out (-1 none).
struct landingSound {
  int play = -1, into = -1;
  int fade = -1;
  bool operator==(const landingSound&) const = default;
};
landingSound landingSoundAt(int frame);
// The planet data shows from the frame count less 2 on.
bool landingShowsPlanetData(int frame, int frames);

// The planet data: each line's y and text; wrapped lines run to x 619.
struct planetDataLine {
  int y = 0;
  std::string text;
  bool wrapped = false;
  bool operator==(const planetDataLine&) const = default;
};
std::vector<planetDataLine> planetDataLines(Game& g, int planet);
// The star of a new colony is offered a name when it is its only colony.
bool landingOffersStarName(Game& g, int star);

Result<void> colonyLandingScreen(Game& g);

}  // namespace starmantle::game
