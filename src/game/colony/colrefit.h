#pragma once

// The refit popups of the production popup: a scrolling grid of the
// player's combat ships at the colony's star (colonyRefitPopup), then the
// design slots of the chosen ship's hull size (colonyRefit2Popup); both
// declared in services.h. Their record is rf of Game.

#include <array>
#include <cstdint>
#include <memory>

#include "base/error.h"
#include "engine/fields.h"
#include "game/colony/colony_screen_state.h"

namespace starmantle::game {

struct refitState {
  std::array<picturePtr, 4> anims{};  // background, down, up, cancel
  std::array<std::int16_t, 515> list{};
  std::array<int, 15> shipF{};
  std::int16_t n = 0;
  std::int16_t first = 0;
  std::int16_t slider = 0;  // range - first - 15
  bool esc = false;
  std::int16_t scanned = -1;
  std::int16_t ship = -1;
  std::int16_t scannedD = -1;
  std::int64_t lscanned = kNoColonyField;
  engine::AutoFunction saved;
  bool inited = false;
  int fWhole = kNoColonyField, fDown = kNoColonyField, fUp = kNoColonyField;
  int fCancel = kNoColonyField, fScroll = kNoColonyField, fNew = kNoColonyField;
  std::array<int, 6> designF{};
};

refitState& refitRec(Game& g);

// The ship grid's range: the ships in whole rows of five, plus a row when
// they fill their last one.
int refitRange(int n);
// The player's combat ships at the colony's star, in ship order.
void buildShipList(Game& g);
// Why a ship cannot be refitted at the colony: its grid label (395, 216,
// 362) and its refusal when clicked (575, 574, 573); 0 when it can.
int refitShipLabel(Game& g, int colony, int ship);
int refitShipRefusal(Game& g, int colony, int ship);
// The scroll indicator: the window follows a moved slider; the thumb's
// rows, drawn only from 15 ships on.
struct refitThumb {
  bool drawn = false;
  int top = 0, bottom = 0;
  bool operator==(const refitThumb&) const = default;
};
refitThumb refitBarIndicator(Game& g);
// The colony the production popup shows.
int refitColony(Game& g);

// One pass of each popup's input: -1, or the chosen ship; -1, -2 or -3.
Result<int> refitEvaluateInput(Game& g, std::int64_t clicked, std::int64_t under);
Result<int> refitEvaluate2Input(Game& g, std::int64_t clicked, std::int64_t under);

}  // namespace starmantle::game
