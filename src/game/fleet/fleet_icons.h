#pragma once

// The fleet screen's record (flt of Game), shared with the leaders screen
// and both screens' drawing: the stack icons placed in a small galaxy map
// box, the chosen stack, its ships as a page of big icons with a scroll
// bar under the support and combat filters, the selection and the list of
// selected ships. The stacks themselves are the galaxy map's (galaxy/ships.h);
// this record writes only the place and field of each stack icon.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "game/galaxy/fleet_box.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

inline constexpr int kBigIcons = 250;
inline constexpr std::int64_t kNoFltField = -1000;

struct fltBigIcon {
  std::uint8_t sel = 0;
  std::int16_t x = 0, y = 0;
  std::int64_t field = kNoFltField;
  std::int16_t ship = 0;
};

struct fltFields {
  std::int64_t relocate = kNoFltField, scrap = kNoFltField, ret = kNoFltField, up = kNoFltField,
               down = kNoFltField, next = kNoFltField, prev = kNoFltField, officers = kNoFltField,
               all = kNoFltField, scroll = kNoFltField;
};

using fltPicture = std::shared_ptr<gfx::Picture>;

struct fltScreen {
  std::uint8_t tooManyBox = 0;  // the box about too many ships is open
  std::array<fltBigIcon, kBigIcons> big{};
  std::int16_t nBig = 0;
  std::int16_t nAdded = 0;  // big icon fields on the current page
  std::int16_t nSelected = 0;
  std::uint8_t nRows = 0;
  std::array<std::uint8_t, kBigIcons> selStatus{};
  std::array<std::int16_t, kBigIcons> shipList{};
  std::array<std::int16_t, 67> officerIDs{};
  std::vector<fltPicture> officerPics;  // the captains serving aboard ships
  scrollBar bar;
  std::int16_t smallPtr = -1;     // the chosen stack, an index into the stacks
  std::int16_t oldSmallPtr = -1;  // the stack big was built for; -1 forces a rebuild
  std::int16_t stackOwner = -1;
  std::int16_t scannedSmall = -1, scannedBig = -1;
  std::uint8_t skipDrawShips = 0;
  std::uint8_t relocateMode = 0;  // 0 normal, 1 relocation points, 2 merge
  std::uint8_t merging = 0;
  std::uint8_t addScrap = 0, addAll = 0, addOfficers = 0;
  std::int16_t supportStatus = 1, combatStatus = 1;
  std::int64_t supportBtn = kNoFltField, combatBtn = kNoFltField;
  std::int16_t xOff = 0, yOff = 0;
  std::uint8_t cols = 0, rows = 0, maxIcons = 0;
  std::int16_t oldFirst = -1;    // bar.first when big was built; -1 forces a rebuild
  std::int16_t shipToMove = -1;  // brought to the front at the next build
  std::int8_t selPaint = -1;     // the value a held left button paints; -1 undecided
  std::int16_t nPlayerShips = 0;
  fltFields fields;
  fltPicture background, scrollThumb, upBtn, prevBtn, nextBtn, downBtn, allBtn, relocateBtn,
      scrapBtn, supportPic, combatPic, officersBtn, returnBtn, dimAll, dimRelocate, dimScrap,
      dimOff, selectedBox, scannedBox;
  std::array<fltPicture, 11> galaxyStars;
  std::array<fltPicture, 8> smallIcon, flashIcon;       // by banner colour
  std::array<fltPicture, 7> monsterIcon, flashMonster;  // by owner - 8
  // When set, the screens' boxes (text, kind as userBox's) are answered
  // here instead of shown: tests record and answer them.
  std::function<Result<std::int16_t>(const std::string& text, int kind)> boxHook;
};

// A box of the fleet screens: userBox, or the record's hook when set; no
// engine and no hook answers no (0), logged once.
Result<std::int16_t> fltUserBox(Game& g, const std::string& text, int kind);

// The player's ships with Status below 3.
int nPlayerShips(Game& g, int player);
// The 30 stack icon members from entries first.. of the archive; members
// after a failure stay empty.
Result<void> reloadSmallShipIcons(Game& g, const char* archive, int first);
// Clears the bar and makes it the fleet box's current bar.
void allocateFltscrnNextScreenSeg(Game& g);
// A scroll bar readied for a new list: visible rows, track length, kind.
void initialize(scrollBar& bar, int visible, int track, int kind);

// A stack icon's picture (none for an owner outside 0..14) and its size.
fltPicture smallIconPicture(Game& g, int icon, bool flashing);
std::pair<int, int> smallIconAnimationSize(Game& g, int icon);
// The star inside a ship location code.
int actualStarID(int location);
// Places every stack icon in a small map box; sets the map scale to the
// largest, which the screens put back when they end.
void setFltscrnSmallShipIconXYs(Game& g, int x, int y, int width, int height);
Result<void> addFltscrnSmallIconFields(Game& g);

// The stack whose first node is the icon's, -1 none.
int shipStackFromShipIcon(Game& g, int icon);
void setSmallShipStackPointer(Game& g, bool takeFleetBox);
void setInitialStackPointer(Game& g);
void setFleetScreenStackOwner(Game& g);

// Filter mode: 0 all, 1 support ships, 2 combat ships, -1 none.
int filterButtonStatus(Game& g);
bool okToAddShip(int designType, int mode);
int fltscrnShipsToBeDisplayed(Game& g, int node);

// The big icons of the chosen stack and their page of fields; the scroll
// field's number (kNoFltField when none).
Result<std::int64_t> fleetScreenBigIconFields(Game& g, int x, int y, int width, int height);
void buildFltscrnBigIconFields(Game& g, int stack);
void moveShipToFrontOfList(Game& g, int place);
Result<void> addFltscrnBigIconFields(Game& g, int firstPlace);
std::pair<int, int> fltscrnBigIconXY(Game& g, int place);

void stepShipIcon(Game& g, int d);
void nextShipIcon(Game& g);
void previousShipIcon(Game& g);

// kind 0 a click, 4 under the pointer, -1 neither; with the icon under
// the pointer (-1 none).
struct smallIconScan {
  int kind = -1, icon = -1;
  bool operator==(const smallIconScan&) const = default;
};
smallIconScan scanSmallShipIcons(Game& g, std::int64_t hovered, std::int64_t pressed);
// kind 0 left click, 1 right click, 4 under the pointer, -1 none.
struct bigIconScan {
  int kind = -1, icon = -1, clicked = -1;
  bool operator==(const bigIconScan&) const = default;
};
bigIconScan scanFltscrnBigIcons(Game& g, std::int64_t hovered, std::int64_t pressed);

int updateSelectionFlags(Game& g);
void setFltscrnBigIcons(Game& g, int value);
int nFltscrnShipsSelected(Game& g);
int firstSelectedShip(Game& g);

// The selected ships in icon order, the rest -1; usable when it holds 1 to
// 249 ships (250 shows the box about too many ships, once).
struct fltShipList {
  int count = 0;
  bool usable = false;
};
Result<fltShipList> buildFltscrnShipList(Game& g);

}  // namespace starmantle::game
