#pragma once

// What the other areas call of the main screen and galaxy map: the main
// screen itself, its pictures and defaults, the ship-stack icons, the
// moveable boxes, the backdrop drawing and the popup frame, with the
// discovery popups and the special info boxes over the map.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}
namespace starmantle::engine {
struct HelpEntry;
}

namespace starmantle::game {

struct Game;
struct State;

// Screen 0; leaves currentScreen set to the next screen.
Result<void> mainScreen(Game& g);
// Screen 28, star distances; screen 43, the command points explained.
Result<void> distanceBetweenStarsScreen(Game& g);
Result<void> showCommandPointsScreen(Game& g);
// Screens 30, 31, 34: the fleet box's colonise, outpost and unload buttons.
Result<void> planetColonizationInMainScreen(Game& g);
Result<void> buildingOutpostsInMainScreen(Game& g);
Result<void> unloadingTransportsInMainScreen(Game& g);
// The renaming popup of a star the player colonises at (x, y); 1 when a
// new name was accepted.
Result<std::int16_t> changeStarNamePopup(Game& g, int x, int y, int star, bool flag);

// The main screen's pictures, once per run; the nebula pictures of a State
// for every game loaded.
Result<void> loadMainScreenPictures(Game& g);
Result<void> loadNebulaPictures(Game& g, const State& s);
// The main screen's working values reset for a new or loaded game.
void dorvinDefaults(Game& g);
// Marks the main screen's field handles absent after the engine's fields
// were cleared.
void setMainScreenFieldsToNull(Game& g);

// The ship-stack icons of the map rebuilt from the State, and placed.
void buildShipIcons(Game& g);
void setShipIconXYs(Game& g);
// How many ship icons the map shows; the first ship of every stack (the
// stack's index is its position); the icon that shows a stack first, -1
// none.
int shipIconCount(Game& g);
std::vector<std::int16_t> stackFirstShips(Game& g);
int iconOfStack(Game& g, int stack);

// The moveable boxes: the fleet movement box refilled from the State, the
// system display of a star, the fleet box of a ship icon.
void reloadFleetBoxData(Game& g);
Result<void> doSystemPopup(Game& g, int star);
Result<void> doFleetPopup(Game& g, int icon, int flag);
// The colony that a star's auto-select orbit picks for the player, or -1.
int lastColonySelected(Game& g, int star, int player);
// The relocation-merge pointer list, or the standard one.
void setRelocationPointer(Game& g, bool merging);

// The moveable boxes' drawing and fields, and the fleet box's selection;
// they come with the system display and the fleet box.
Result<void> drawSystemDisplayBox(Game& g);
Result<void> drawFleetMovementBox(Game& g);
Result<void> fleetBoxPaint(Game& g);
void drawFleetBoxSelectedShipSeg(Game& g);
void drawETADestinationLine(Game& g, int star);
bool someIconSelected(Game& g);
// The selected ships of the local player of a design type, 255 any.
std::vector<std::int16_t> fleetBoxSelectedShipIDs(Game& g, int designType);
void clearMoveableBoxFields(Game& g, int box);
// The system display closes for zoom mode: its planet buttons and ship
// fields become absent.
void closeSystemDisplayFields(Game& g);
void vanishFleetMovementBox(Game& g);

// What the system display and the moveable boxes' common fields and input
// ask of the fleet movement box: its icons deselected or selected, the
// icon of a stack node, the first node of a stack, its fields and input,
// its field handles forgotten, its close button's effect, and whether a
// choice on it brings the box to the front.
void setFleetMovementIconSelections(Game& g, bool on, bool respect);
int shipIconIDFromNodePtr(Game& g, int node);
int nodePtrFromShipStack(Game& g, int stack);
Result<void> addFleetMovementBoxFields(Game& g, bool withButtons);
Result<void> fleetBoxInput(Game& g, std::int64_t scan, std::int64_t chosen, bool& leave);
void clearFleetMovementBoxFields(Game& g);
void closeFleetMovementBox(Game& g);
bool fleetBoxBringsToFront(Game& g, std::int64_t chosen);

// The special info box of a star's special k at (x, y).
Result<void> drawSystemSpecialPopup(Game& g, int x, int y, int special, int star);
// The main screen's help areas as the engine's help list, switched on.
void setMainScreenHelpList(Game& g);
std::vector<engine::HelpEntry> mainScreenHelpEntries(Game& g);

// The whole main screen drawn as a popup's backdrop on the current page.
Result<void> drawMiniMainScreen(Game& g);
// The galaxy map's contents without its background.
Result<void> drawMainMainScreen(Game& g);

// The popup frame: opens a popup over the current screen centred on the
// picture (star -1: the human player's home star), keeping the screen's
// auto function and refresh mode and drawing the backdrop through it.
Result<void> doPopupSetup(Game& g, int star, const gfx::Picture& pic);
// Closes it: the screen's fields, auto function and refresh mode back.
void doPopupCleanup(Game& g);
// Redraws the backdrop of an open popup through the kept auto functions.
Result<void> mainpupsTestedExecuteAutofunction(Game& g);
// Loads the system display of the popup's star (sysDispStar) and adds its
// fields at the popup's place; withClose adds its close button too, whose
// field goes to the popup's closeField.
Result<void> addPopupSystemDisplayFields(Game& g, bool withClose);
// After an error reached the screen loop: no popup open, no field table
// kept, so the next popup starts clean.
void resetPopupFrame(Game& g);
// The star a popup stands over: star -1 is the human player's home star
// (star 0 when it has no home planet).
int popupStar(Game& g, int star);
// Waits until n classic ticks have passed since tick startTick.
Result<void> paceTicks(Game& g, std::int64_t startTick, std::int64_t n);

// The popup of a star the player has just explored, with its special's
// info box (0 none; 8 a marooned hero, whose leader popup opens over it).
Result<void> newSystemDiscoveryPopup(Game& g, int star, std::int8_t special);
Result<void> addDiscoveryFields(Game& g);
void evaluateDiscoveryInput(Game& g, std::int64_t input, std::int64_t scanned);
Result<void> drawDiscoveryPopup(Game& g);

// The info box of a star special: its description (read once per popup
// from the archive named by E-string 368), its animation (read afresh per
// popup), its name, and the box drawn at (x, y).
Result<std::string> systemSpecialDesc(Game& g, int special);
Result<std::shared_ptr<gfx::Picture>> systemSpecialAnim(Game& g, int star, int special);
Result<std::string> specialName(Game& g, int special);
Result<void> drawSpecialInfoPopup(Game& g, int x, int y, gfx::Picture& anim,
                                  const std::string& title, const std::string& desc);

}  // namespace starmantle::game
