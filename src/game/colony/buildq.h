#pragma once

// The production popup (screen 25): over the colony's surface the building
// list, the military list, the seven-slot queue and the product under the
// pointer. The queue rules (buildq_queue.h) edit the working copy; this
// file opens the popup, makes its fields and answers its input. Its
// drawing is buildq_draw.h.

#include <cstdint>

#include "base/error.h"

namespace starmantle::game {

struct Game;

Result<void> buildQueuePopup(Game& g);
Result<void> bqAddFields(Game& g);
Result<void> bqEvaluateInput(Game& g, std::int64_t& f, std::int64_t under);
// One row each: true when the row handled the input and the pass ends.
Result<bool> bqBuildingRow(Game& g, std::int64_t& f, std::int64_t under, int row);
Result<bool> bqMilitaryRow(Game& g, std::int64_t& f, std::int64_t under, int row);
Result<bool> bqQueueRow(Game& g, std::int64_t& f, std::int64_t under, int slot);
Result<void> bqRefit(Game& g);
Result<void> bqRestore(Game& g);
// The fPrev (forward) and fNext keys: the working copy is stored and the
// popup opens again on the next colony of the owner.
void bqStepColony(Game& g, bool forward);

// Palette 1, the colony picture's palette part and the glass colours.
Result<void> updateColonyPalette(Game& g);

// A list's rows between y 20 and bottom: the squeeze and the row height.
struct bqRows {
  int squeeze = 0;
  int height = 19;
};
bqRows bqListRows(int bottom, int n);

}  // namespace starmantle::game
