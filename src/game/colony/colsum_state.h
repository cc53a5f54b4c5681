#pragma once

// The colony summary's records: the screen's working record (cs of Game),
// cleared whenever the screen starts, and its list window and sort key
// (csStat of Game), kept for the run and shared with the transport popup.

#include <array>
#include <cstdint>
#include <memory>

#include "buildlists/buildlists.h"
#include "game/colony/colony_screen_state.h"

namespace starmantle::game {

inline constexpr int kColsumRows = 10;

struct colonySummaryState {
  std::array<picturePtr, 21> anims{};  // COLSUM.LBX 0..20
  picturePtr palAnim;                  // COLSUM.LBX 21
  std::array<std::int16_t, 250> list{};
  std::array<std::int16_t, kColsumRows> listCol{};
  std::array<std::int16_t, kColsumRows> buyData{};
  std::array<int, kColsumRows> listF{}, prodF{}, buyF{};
  std::array<int, 3 * kColsumRows> jobF{};
  std::array<std::int16_t, 3 * kColsumRows * 42> popRef{};
  std::array<std::int16_t, 3 * kColsumRows> popCount{};
  std::array<std::int16_t, 3 * kColsumRows> coord{};
  int up = kNoColonyField, down = kNoColonyField, ret = kNoColonyField, esc = kNoColonyField;
  int redraw = kNoColonyField, scroll = kNoColonyField, whole = kNoColonyField;
  std::array<int, 7> sortBtn{};
  bool drawPlanetSum = false;
  std::array<std::int64_t, buildlists::kFiles> fList{}, fListShift{};
};

struct colonySummaryStatics {
  std::int16_t first = 0;
  std::int16_t slider = 0;  // n - 10 - first for a list of n colonies
  std::int16_t sortIndex = 0;
  int savedScreen = 0;
};

// The records, made on first use (the statics from their classic initial
// values).
colonySummaryState& colsumState(Game& g);
colonySummaryStatics& colsumStatics(Game& g);

}  // namespace starmantle::game
