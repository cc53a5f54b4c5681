#pragma once

// Services of areas still to come that loading, saving and the main-screen
// keys call. Each is a stand-in doing the least its callers here need, and
// says so where it is defined (stubs_saves.cpp).

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace starmantle::game {

struct Game;
struct State;

// In a namespace of their own, so that the real services, when they land
// under these names, do not clash with them.
namespace standin {

// Main screen and galaxy map.
Result<void> loadNebulaPictures(Game& g, const State& s);
void dorvinDefaults(Game& g);
void buildShipIcons(Game& g);
void setShipIconXYs(Game& g);
void reloadFleetBoxData(Game& g);
Result<void> doSystemPopup(Game& g, int star);
Result<void> doFleetPopup(Game& g, int icon, int flag);
int lastColonySelected(Game& g, int star, int player);
// The ship-stack icons and stacks: how many icons, the first ship of each
// stack, the icon that shows a stack first (-1 none).
int shipIconCount(Game& g);
std::vector<std::int16_t> shipStacks(Game& g);
int iconOfStack(Game& g, int stack);
// The pointer list of the relocation-merge mode, or the standard one.
void setRelocationPointer(Game& g, bool merging);
Result<void> drawMiniMainScreen(Game& g);
// Colony management.
Result<void> doColonyScreen(Game& g, int colony);
// Ship design and research.
void fixSpareDesigns(Game& g);
void giveMeAllTechAdvances(Game& g, int player);
// Information and score.
Result<void> scoreCheat(Game& g);
// Online front end.
void saveLobbyLink(Game& g, int slot);
// Boxes: a user box over the main screen, and the text box of a failed
// save; each answers the box's result.
Result<void> userBox(Game& g, std::string_view text);
Result<void> doTextBox(Game& g, std::string_view text);

// The main screen (0) and the start-of-turn reports (39) until they come.
Result<void> mainScreen(Game& g);
Result<void> reportsScreen(Game& g);

}  // namespace standin

}  // namespace starmantle::game
