#pragma once

// The design screen's replacement boxes: the shield and computer box, the
// weapons box and the special systems box. Each runs its own loop over the
// darkened screen on the box record (des.box) and leaves the template
// recalculated. PlayerNum is the player throughout.

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "base/error.h"
#include "font/font.h"

namespace starmantle::game {

struct Game;
struct scrollBar;

Result<void> genericReplacementBox(Game& g);
Result<void> weaponsReplacementBox(Game& g);
Result<void> specialSystemsBox(Game& g);

// The backdrops: the design screen shown and then darkened into the back
// page; the same rebuilt into the back page without showing anything.
Result<void> drawDarkenedDesignScreen(Game& g);
Result<void> redrawMainDesignScreenToBackground(Game& g);
// The off page darkened over the whole screen (translucency tables and
// palette renewed) and copied to the back page.
void darkenOffPageToBack(Game& g);
// The box's scroll bar is the one the shared scroll-bar code moves while
// the box runs.
class barInUse {
 public:
  barInUse(Game& g, scrollBar& bar);
  ~barInUse();
  barInUse(const barInUse&) = delete;
  barInUse& operator=(const barInUse&) = delete;

 private:
  Game& g_;
};

// The shield, computer and special systems boxes' frame: top, middle cut
// to midHeight, bottom; and their place (width from the top picture,
// centred above the button bar for their height).
Result<void> drawSystemsBoxFrame(Game& g);
void placeSystemsBox(Game& g);
// One poll of a box's loop: the field pressed (negated for a right click,
// 0 none) and the field under the mouse.
struct boxPoll {
  std::int64_t press = 0, under = 0;
};
Result<boxPoll> pollBox(Game& g);
// An added field's number kept in into.
Result<void> keepField(Result<std::int64_t> f, std::int64_t& into);

// One frame of the rows' flashing: every `every` frames the phase moves
// by incr, turning at 3 and -1.
void stepFlashingPhase(Game& g, int every);
// A colour set with the flashing phase added to its bytes 1 to 7.
font::Colors flashing(Game& g, font::Colors c);

// Shield (box type 2) and battle computer (8) box.
void genericReplacementBoxChoices(Game& g);
void genericReplacementBoxDimensions(Game& g);
struct genericBoxFields {
  std::int64_t cancel = -1000, outside = -1000, area = -1000;
};
Result<genericBoxFields> addGenericReplacementFields(Game& g);
Result<void> drawGenericReplacementBox(Game& g);
std::int16_t computerCost(Game& g, int k);
// A shield class's cost and space on the template's hull, a computer
// class's cost, miniaturised for PlayerNum.
std::pair<int, int> shieldCostAndSpace(Game& g, int k);
int computerClassCost(Game& g, int k);

// Weapons box.
void weaponChoices(Game& g, int player);
void sortWeaponFilter(Game& g);
bool haveTractorBeamWeapon(Game& g);
void spaceWithWeapons(Game& g);
std::int16_t spaceWithWeapon(Game& g, int weapon);
void setUpWeaponDisplay(Game& g, int slot);
void setUpWeaponScrollBar(Game& g);
void validModifications(Game& g);
bool modAllowedOnWeaponType(Game& g, int bit);
void weaponChoiceValid(Game& g);
// Acceptance of the chosen row into slot; done is set.
void updateWeaponReplacement(Game& g, bool& done, int row, int slot);
// The rack size i (0..4) of one of the three copies (0 for space and
// cost, 1 to recognise, 2 to write), -1 for no rack.
int rackSize(Game& g, int copy, int i);
void getWeaponsBoxBaseDimensions(Game& g);
struct modPlace {
  int picture = 0, x = 0, y = 0;
};
// Per modification bit 1..14 (index = bit): its picture and offsets.
std::array<modPlace, 15> weaponModFieldXYs(Game& g);
struct weaponBoxFields {
  std::int64_t cancel = -1000, outside = -1000;
};
Result<weaponBoxFields> addReplacementWeaponFields(Game& g);
Result<void> drawWeaponsReplacementBox(Game& g);
void weaponReplacementHelp(Game& g, int row);
Result<void> printWeaponModHelpDescription(Game& g, int bit);
// A modification's help: its title and text (the common part, the
// separator and its own part); a part the help table lacks is empty.
Result<std::pair<std::string, std::string>> weaponModHelpText(Game& g, int bit);
// The arc the arc box marks for a mount's arc bits.
int markedArc(int arcs);

// Special systems box.
void specialSystemChoices(Game& g);
// Whether special s may not join the template, and the special it
// conflicts with.
std::pair<bool, std::int16_t> specialSystemExclusion(Game& g, int s);
// The special of a row's cost and space on the template's hull.
std::pair<std::int16_t, std::int16_t> systemAddedCostAndSpace(Game& g, int row);
void specialSystemReplacementBoxDimensions(Game& g, int rows);
struct specialBoxFields {
  std::int64_t cancel = -1000, outside = -1000;
};
Result<specialBoxFields> addSpecialSystemFields(Game& g);
Result<void> drawSpecialSystemsReplacementBox(Game& g);
// The refusal of a click on row r, empty when the special is taken.
Result<std::string> specialSystemRefusal(Game& g, int row);

}  // namespace starmantle::game
