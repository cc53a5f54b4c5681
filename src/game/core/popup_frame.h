#pragma once

// Stand-ins for the main screen's services that the game popup, its load
// and save pages and the slider popup need: the few fields of the main
// screen's working record that they read and set, the popup frame that
// centres a popup over the screen and keeps the screen's fields, and the
// backdrop drawing. Each does the least its callers here need until the
// main screen is built; the network and colony services likewise.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// Stand-in: the main screen's working record (ms of Game), only the fields
// that the popups read and set.
struct mainScreenState {
  bool drawToBack = false;           // the main screen's redraw request
  bool reloadedShipPalette = false;  // fadeIntoScreen shows at full colour at once
  std::uint32_t stardateAtBegOfTurn = 0;
  bool dontDrawToBack = false;  // one-shot, consumed by drawMiniMainScreen
  std::array<std::int16_t, 5> boxOffFlag{};
};

// Stand-in: the main screen's popup state (mp of Game).
struct mainPopupState {
  std::int64_t x = 0, y = 0, width = 0, height = 0;
  bool fullDraw = false;
  std::int64_t lastScanned = -1;
  std::string showing;
  std::int64_t hiddenField = -1;
  std::vector<engine::FieldStats> fieldSaves;
  // The auto functions of the screens under open popups, innermost last.
  struct kept {
    engine::AutoFunction fn;
    bool active = false;
    std::int64_t refresh = 0;
  };
  std::vector<kept> keptAuto;
};

// The records, made on first use.
mainScreenState& mainScreenRecord(Game& g);
mainPopupState& mainPopup(Game& g);

// Opens a popup over the current screen centred on the picture (star -1
// the human player's home star; the stand-in ignores it).
Result<void> doPopupSetup(Game& g, int star, const gfx::Picture& pic);
// Closes it: the screen's fields, auto function and refresh mode back.
void doPopupCleanup(Game& g);
// Redraws the backdrop of an open popup through the kept auto functions.
Result<void> mainpupsTestedExecuteAutofunction(Game& g);
// The galaxy map's contents without its background. Stand-in: nothing.
Result<void> drawMainMainScreen(Game& g);

// Stand-in of the turn rules: the player's colonies after a change of the
// freighter count. Nothing is recomputed until those rules exist.
void doPlayerColonyCalculations(Game& g, int player);
// Stand-ins of the network game: there are no network games yet.
Result<void> sendDropOutInfo(Game& g, int player, int message);
void netUninit(Game& g);

}  // namespace starmantle::game
