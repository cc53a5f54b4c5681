#pragma once

// The production popup's frame (the engine's automatic redraw while it is
// open): the two lists with fitted fonts, the queue with its selection
// boxes, and the centre panel that describes the product under the pointer
// with its picture, cost, time and description. The paragraph of a ship
// design is built here for the refit popups too.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace starmantle::save {
struct Design;
struct WeaponSlot;
}  // namespace starmantle::save

namespace starmantle::game {

struct Game;

Result<void> drawBuildQueuePopup(Game& g);
// The popup's font: style and an 8-byte colour set of the classic data.
void bqFont(Game& g, int style, std::uint32_t colours);
Result<void> drawCurrentSelection(Game& g);
// What the centre panel shows for a product code: its name (0 none, 1
// plain, 2 fitted), a picture drawn after the name (picAt 0), after the
// cost and time (1) or after the description (2), and the description of
// an application or of a MAINTEXT entry; other kinds have panels of their
// own.
struct bqPanel {
  enum class Kind { none, building, product, refit, repeat, design, ship, unknown };
  enum class Pic { none, prod, housing, people, raceIcon, ship };
  Kind kind = Kind::none;
  int name = 0;
  Pic pic = Pic::none;
  int picN = 0;
  int picAt = 0;
  int app = -1;
  int setting = -1;
  int design = 0;  // the design code of a design panel
  bool operator==(const bqPanel&) const = default;
};
bqPanel bqPanelFor(int code);
// Turns to make the product from nothing at the colony's industry.
std::int16_t calculateColonyTurnCountFromScrapForProd(Game& g, int colony, int code);
// Queue row i is marked as one a click deletes (shown through E-string
// 257 while the pointer is over the queue).
bool bqRowMarked(Game& g, int i);
// The code the centre panel describes.
int bqPanelCode(Game& g);

Result<std::string> buildWeaponString(Game& g, const save::WeaponSlot& slot);
// Measures a text in the printer's current font.
using textWidth = std::function<int(std::string_view)>;
Result<std::string> buildShipDesignInfoFormattedParagraph(Game& g, const save::Design& d, int ship,
                                                          const textWidth& width);

}  // namespace starmantle::game
