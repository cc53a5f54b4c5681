#pragma once

// The ground combat replay's look and sound: the troop pictures in the
// players' colours, the backdrop with the summary boxes and the title, the
// beams between figures and their sounds.

#include <cstdint>
#include <optional>
#include <utility>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;
struct groundForce;
struct gcUnit;

Result<void> loadCombatAnims(Game& g);
void replaceColgcbtColors(Game& g, gfx::Picture& pic, int player);
// The drawing half of a frame: backdrop, boxes, buildings and title.
Result<void> drawGroundBackdrop(Game& g);
Result<void> drawSummaryBox(Game& g, int side);
Result<void> gcTroopTotals(Game& g, int x0, const groundForce& force);
Result<void> drawGroundSummary(Game& g);

using offsetPair = std::optional<std::pair<int, int>>;
offsetPair firepointOffsets(Game& g, const gcUnit& u);
offsetPair targetOffsets(Game& g, const gcUnit& t);
Result<void> drawUnitBeam(Game& g, gcUnit& u);
Result<void> drawCGCBTBeam(Game& g, int x1, int y1, int x2, int y2, int side);
void playUnitBeamSound(Game& g, gcUnit& u);
// The hit sound of a beam reaching its target.
void playUnitHitSound(Game& g, const gcUnit& target);

// A ground weapon code's beam: its length, sound (0 none) and whether it
// has colours.
struct groundBeam {
  int length = 1;
  int sound = 0;
  bool coloured = false;
  int params[10] = {};
};
groundBeam groundBeamOf(Game& g, int code);

}  // namespace starmantle::game
