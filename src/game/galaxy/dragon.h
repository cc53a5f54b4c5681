#pragma once

// The space dragon's bribe: before the dragon attacks a colony of a human
// player at this machine, the player may pay 500 BC and choose another star
// for it on a small galaxy map inside the popup. The popup only chooses;
// the battle phase carries the bribe out.

#include <cstdint>
#include <memory>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// What a bribe costs, and the treasury it needs.
inline constexpr int kDragonBribe = 500;

// The popup's working record (drag of Game, made on first use).
struct dragonPopup {
  std::shared_ptr<gfx::Picture> cancelPic, acceptPic, bg;  // MAINPUPS.LBX 70..72
  std::int64_t cancel = -1000, accept = -1000;
  // 0 the offer, 1 accepted and affordable (choose a star), 2 accepted but
  // not affordable.
  std::int16_t state = 0;
  std::int16_t hover = -1;  // the star under the mouse on the small map
  std::int16_t shown = -1;  // the hover star last drawn
  int star = 0;             // the star under attack
};

// One input's outcome: the chosen star (-1 none) once done.
struct dragonStep {
  int star = -1;
  bool done = false;
};

// The star the dragon goes to instead of attacking, or -1: asked of the
// combat harness when one is set, else of the player through the popup.
// A popup error cannot return through the battle step: a closed window ends
// the run as such, any other error is a fault.
std::int16_t dragonNewStarPopup(Game& g, int player, int star);
Result<int> dragonPopupRun(Game& g, int player, int star);
Result<void> addDragonNewStarFields(Game& g);
Result<void> drawDragonNewStarPopup(Game& g);
Result<dragonStep> evaluateDragonNewStarInput(Game& g, std::int64_t input, std::int64_t scanned,
                                              int star);

}  // namespace starmantle::game
