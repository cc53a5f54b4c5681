#pragma once

// What the galaxy map shows of the stars: the pictures with their twinkle,
// the animated black holes, the names in their owners' colours, the
// wormhole and relocation links and the portal and net icons; and the small
// star queries and player font colours that other screens share.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;
struct State;

// The base colour of each banner colour: a player's ramp starts there.
inline constexpr std::array<std::uint8_t, 8> kPlayerBaseColour{73, 98, 110, 32, 62, 148, 45, 85};

struct keptStarNames;

// The tint step of a highlighted multi-coloured star name (nameHL of Game),
// and the names' pixels as last printed, which the next frames replay
// while nothing that the printing depends on has changed.
struct starNameHighlight {
  std::int8_t value = 0;
  std::int8_t direction = 1;
  std::shared_ptr<keptStarNames> kept;
};

// Whether the star's screen point lies in the map window.
bool starOnScreen(Game& g, int star);
// BUFFER0.LBX's picture of a star of a spectral class and size at the
// current zoom, read once.
Result<std::shared_ptr<gfx::Picture>> starPicture(Game& g, int spectralClass, int size);
Result<void> drawStars(Game& g);
Result<void> drawAStar(Game& g, int star);
Result<void> drawBlackHoles(Game& g);

// Whether a colony at the star belongs to an empire the local player has met.
bool contactWithOneColony(const State& s, int star);
// Whether the star's colonies are all outposts, and there is one.
bool starIsOutpostStar(const State& s, int star);
// The number of distinct empires with colonies at the star.
int nColonyOwners(const State& s, int star);

using fontColours = std::array<std::uint8_t, 8>;
fontColours playerFontColors(Game& g, int owner, int kind, bool pulse);
// The printer set to the map-name style in the owner's colours.
fontColours setPlayerFontStyle(Game& g, int owner, bool pulse);

// A star's name as the local player sees it: the text (the printer set to
// its colours), a multi-coloured picture of it or none, and whether it shows.
struct starNameResult {
  std::string text;
  std::shared_ptr<gfx::Picture> bitmap;
  bool shown = false;
};
starNameResult starName(Game& g, int star, bool pulse);
std::shared_ptr<gfx::Picture> printStarNameToBitmap(Game& g, int star, const std::string& text);
// One owner's share of a name's width for count of total colonies, and the
// font height.
std::pair<int, int> bitmapStringRange(Game& g, int count, int total, const std::string& text);
Result<void> printStarNames(Game& g);
Result<void> printHighlightedStarName(Game& g, int star);
Result<void> printAStarName(Game& g, int star, const std::shared_ptr<gfx::Picture>& bitmap,
                            const std::string& text);
void drawWormholeLinks(Game& g);
void drawRelocationLinks(Game& g);
Result<void> drawAGateIcon(Game& g, int star);

// The local player sees everything (its lore or the see-all pick).
bool seesAll(const State& s);
// The printer's outline colours from a classic 16-bit value: outline in
// the low byte, the edge's in the high byte.
void setOutlineColour16(Game& g, std::uint16_t v);

}  // namespace starmantle::game
