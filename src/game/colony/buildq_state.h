#pragma once

// The production popup's record (bq of Game): the working copy of a
// colony's queue that the queue rules edit, the building and military
// lists, the hand-over flags toward the design screen and the refit popups,
// and the hooks through which the rules tell and ask the player. The rules
// open no box themselves: the production popup and the colony summary bind
// the hooks to their boxes, tests to recorders.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"

namespace starmantle::game {

struct Game;

inline constexpr int kQueueSlots = 7;
using queueSlots = std::array<std::int16_t, kQueueSlots>;

struct buildQueueHooks {
  // A message: E-string number (or -1) and its text, then the popup's
  // fields again (bqHelp).
  std::function<Result<void>(Game&, int estring, const std::string& text)> show;
  // A yes-or-no question.
  std::function<Result<bool>(Game&, int estring, const std::string& text)> ask;
  // The popup redrawn and its fields rebuilt (bqRestore).
  std::function<Result<void>(Game&)> refresh;
  // The normal pointer back, with field drawing on.
  std::function<void(Game&)> normalPointer;
};

struct buildQueueState {
  queueSlots cur{-1, -1, -1, -1, -1, -1, -1};
  std::int16_t active = -1;  // -1, or 49 + the selected slot
  std::uint8_t mode = 0;     // 0 normal, 1 design mode, 2 repeat mode
  std::int16_t auto_ = 0;    // the automatic-build flag being edited
  std::vector<std::int16_t> bldg;
  std::vector<std::int16_t> mil;
  std::uint8_t fromDesign = 0;
  std::uint8_t fromRefit = 0;
  std::uint8_t refitAdd = 0;
  std::int16_t refitShip = -1;
  buildQueueHooks hooks;

  // The production popup (screen 25).
  std::int16_t scanned = -1;   // the product code under the pointer
  std::int64_t lastScan = 0;   // the field under the pointer
  int savedScr = 0;            // the screen to go back to
  std::uint8_t firstCall = 0;  // handed over to the design screen
  std::array<std::int64_t, kQueueSlots> qF{};
  std::vector<std::int64_t> bldgF;
  std::vector<std::int64_t> milF;
  std::int64_t fCancel = -1000, fOK = -1000, fEsc = -1000, fAuto = -1000, fRefit = -1000,
               fDesign = -1000, fRepeat = -1000, fCheat = -1000, fPrev = -1000, fNext = -1000,
               fBuy = -1000, fAutoDesign = -1000;
  std::array<std::int64_t, 11> fList{};
  std::array<std::int64_t, 11> fListShift{};
};

}  // namespace starmantle::game
