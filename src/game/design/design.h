#pragma once

// Screen 3's parts that its display and tests reach (designScreen itself
// is in services.h).

#include <cstdint>
#include <string>

#include "base/error.h"

namespace starmantle::game {

struct Game;
struct designTemplate;

// The technology description archive of the language setting.
std::string techDescriptionLBXName(Game& g);
// The design archive's 72 pictures, then the description texts.
Result<void> loadDesignScreenPictures(Game& g);
// Whether PlayerNum knows an application of the equipment kind (shields
// and drives always).
bool replacementExists(Game& g, int kind);
Result<void> addDesignButtons(Game& g);
// The default name of a race's design of a hull size and name index
// (SHIPNAME.LBX); a failed lookup is logged and the name kept.
void getShipDesignNameInto(Game& g, int race, int size, int index, designTemplate& t);
Result<void> printShipSizeErrorMessage(Game& g, int size);
Result<void> drawDownButtons(Game& g);
// The whole screen with the template on the current page.
Result<void> drawDesignScreen(Game& g);
// Mounts added or taken while the left button is held on a plus or minus.
void checkForAutoRepeat(Game& g);

}  // namespace starmantle::game
