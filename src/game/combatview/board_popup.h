#pragma once

// Boarding on the combat screen: the checks of a human's boarding order
// with their refusals, the popup that asks how many marines go across and
// whether they raid or capture, and the raid and capture reports that the
// boarding rules show whenever a battle is on screen.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "gfx/picture.h"
#include "game/combatview/screen.h"

namespace starmantle::game {

struct Game;
struct captureOutcome;
struct raidOutcome;

// The boarding popup's record (combatScreen::board while it is open).
struct boardPopupState {
  std::string msg;
  std::int16_t min = 0, cur = 0, max = 0;
  picturePtr minus, plus, raid, capt;
  // The fields, for the remote control.
  std::int64_t sliderF = kNoCombatField, minusF = kNoCombatField, plusF = kNoCombatField,
               raidF = kNoCombatField, captF = kNoCombatField;
};

// The refusals of a boarding order in the order they are shown; none when
// the boarding may go ahead.
std::vector<int> boardingRefusals(Game& g, int boarder, int target);
// The reports' titles and texts; the capture report's figures go to the
// text printer's variables 0..7.
std::pair<std::string, std::string> raidReportText(Game& g, const raidOutcome& r);
std::pair<std::string, std::string> captureReportText(Game& g, const captureOutcome& c);
std::array<std::int16_t, 8> captureFigures(const captureOutcome& c);

// The human's boarding order of the current ship (boarder) against target.
void initiateBoardingAction(Game& g, int boarder, int target);
// The popup for record rec: 0 cancelled, 1 raid, 2 capture; the marines
// chosen go to sent.
std::int16_t initBoardingAction(Game& g, int rec, std::int16_t& sent);
// The popup itself; cur goes to result on every way out.
std::int16_t boardPopup(Game& g, std::int16_t min, std::int16_t max, const std::string& msg,
                        std::int16_t& result);
Result<void> drawBoardPopup(Game& g);
// A report in the text box, closing by itself after 54 ticks when timed.
void combatReportBox(Game& g, const std::string& title, const std::string& text, bool timed);
// The number of the k-th fitted ship special of a record, -1 without one.
std::int16_t combatShipSpecialID(Game& g, int rec, int k);

}  // namespace starmantle::game
