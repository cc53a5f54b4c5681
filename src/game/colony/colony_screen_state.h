#pragma once

// The colony screen's record (cscr of Game) with the laid-out surface of the
// colony it shows, and the colonist values the colony screens share (col of
// Game). Neither is saved with a game.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

inline constexpr int kNoColonyField = -1000;  // a field-number variable without a field

// One corner (c, r) of the 7 x 7 road grid: segment 0 runs to (c, r+1),
// segment 1 to (c+1, r). A picture number of -1 is no segment.
struct roadNode {
  std::array<std::int16_t, 2> pic{-1, -1};
  std::array<std::uint8_t, 2> on{};
  bool operator==(const roadNode&) const = default;
};

// Two vegetation pictures of one plot; (x, y) is a picture's bottom centre.
struct veggieCell {
  std::array<std::int16_t, 2> pic{};
  std::array<std::int16_t, 2> x{};
  std::array<std::int16_t, 2> y{};
  std::array<std::int16_t, 2> on{};
  bool operator==(const veggieCell&) const = default;
};

// A colony's 6 x 6 plots (column c, row r at c x 6 + r): 0 empty, a
// building id, or one of the four housing looks 3, 14, 40, 41.
struct colonySurface {
  std::array<std::int32_t, 36> bldgs{};
  std::array<std::int16_t, 10> satellites{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::array<std::array<roadNode, 7>, 7> roads{};  // [c][r]
  std::array<veggieCell, 36> veggies{};
  bool operator==(const colonySurface&) const = default;
};

using picturePtr = std::shared_ptr<gfx::Picture>;

// The transport popup's working data; its list position is the colony
// summary's (colsum_state.h).
struct xportState {
  std::array<std::int16_t, 250> list{};
  std::array<std::int16_t, 6> listCol{};
  std::array<std::int16_t, 6 * 42> popRef{};
  std::array<std::int16_t, 6> popCount{};
  std::array<std::int16_t, 6> coord{};
  std::array<int, 6> popF{};
  std::array<int, 6> rowF{};
  int scroll = -1000, cancel = -1000, up = -1000, down = -1000;
  picturePtr popup;
};

struct colonyScreenState {
  colonySurface surf;
  bool valid = false;          // the planet holds a colony
  std::uint8_t display = 0;    // 0 the system pane, 2 a planet description is pending
  std::uint8_t fieldMode = 0;  // 1 while colonists are lifted
  int starHandle = 0;
  int orbitN = 0;
  int planet = 0;
  int sysStar = 0;
  std::int16_t planetDisp = -1;
  int savedScr = 0;
  std::int16_t scannedSat = -1;
  std::int16_t scannedMilitary = -1;
  std::int16_t scannedC = -1, scannedR = -1;
  std::array<int, 21> fields{};
  std::array<int, 5> sysPlanetF{};
  std::array<int, 5> sysSummF{};
  std::array<int, 2> militaryF{};
  std::array<int, 3> jobF{};
  std::array<int, 10> satelliteF{};
  std::array<int, 36> bldgF{};
  std::array<std::int16_t, 126> popRef{};  // 42 colonists a job row
  std::array<std::int16_t, 3> popCount{};
  std::array<std::int16_t, 3> popCoord{};
  std::array<picturePtr, 36> buttons{};
  picturePtr shadow;
  picturePtr shipBitm;
  std::int16_t shipBitmN = -1;
  std::int32_t shipPlayerN = -1;
  std::array<picturePtr, 3> xportAnims{};
  std::int16_t cheats = 0;  // the colony cheat: lasts for the run
  xportState xp;
  bool usingPal = false;           // the landing screen shows the colony's palette
  std::array<int, 4> landSound{};  // the landing's sound slots, 0 none
};

// How the colonist operations tell and ask the player: a message box with
// an optional title (empty none), a yes-or-no question. Tests bind
// recorders; unbound, the game's boxes answer.
struct colonyPopHooks {
  std::function<Result<void>(Game&, const std::string& title, const std::string& text)> message;
  std::function<Result<bool>(Game&, const std::string& text)> ask;
  std::function<Result<void>(Game&, const std::string& text)> warning;
  // The colonisation prompt's planet choice (else the selection popups).
  std::function<Result<int>(Game&, int star, bool outpost, bool usingShip)> choosePlanet;
};

// The colonist values the colony screens share.
struct colonyGlobals {
  std::int16_t colonyN = -1;   // the colony whose scanned colonist blinks
  std::int16_t clusterN = -1;  // the colony whose lifted colonists follow the mouse
  std::int16_t scannedPop = -1;
  std::int16_t stepSquish = 0;
  bool fullDraw = false;
  bool dontDrawCluster = false;
  std::int16_t count = 0;
  colonyPopHooks hooks;
};

}  // namespace starmantle::game
