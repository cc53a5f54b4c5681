#pragma once

// Two popups of the colony screen: the transport popup that chooses the
// colony the lifted colonists go to, and the troop popup that shows the
// colony's ground defence. Both run their own input loop over the screen.

#include <cstdint>
#include <functional>
#include <string>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;
struct groundForce;

// The player's colonies that are not outposts, in index order.
int xportListLength(Game& g);
// -1 when cancelled.
Result<int> xportPopup(Game& g);
// The thumb of the slider track: y1 and y2, or none with fewer than six
// colonies.
struct xportThumb {
  bool track = false;  // the whole track is grey
  int y1 = 0, y2 = 0;
};
xportThumb xportBarIndicator(Game& g);

Result<void> troopPopup(Game& g);
// A colony's own defence: armour, marines and militia (people of a race,
// not conquered, div 5) with their bonuses, strengths and hits.
void computeColonyGroundCombatInfo(Game& g, int colony, groundForce& f);
using summaryPrint = std::function<Result<void>(const std::string& name, std::int16_t number)>;
Result<void> bestSummary(Game& g, const groundForce& f, const summaryPrint& print);
Result<void> raceSummary(Game& g, const groundForce& f, const summaryPrint& print);

}  // namespace starmantle::game
