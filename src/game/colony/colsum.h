#pragma once

// The colony summary (screen 20): the viewing player's colonies ten rows at
// a time with their colonists, products and buy buttons, sorted by one of
// seven keys; the empire's totals, the highlighted colony's figures and a
// small galaxy map. Rows open the colony screen or the production popup,
// buy or un-buy, take build lists and move colonists between colonies.

#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace starmantle::game {

struct Game;

Result<void> colonySummaryScreen(Game& g);

// The number of the viewing player's colonies that are not outposts.
int colsumCount(Game& g);
// The list: those colonies in index order, then -1.
void colsumFillList(Game& g);

// The classic C library's case-blind compare: A-Z lowered, bytes unsigned,
// the difference of the first differing pair.
int stricmp(std::string_view a, std::string_view b);
int prodToSortType(Game& g, int code);
int cmpAlpha(Game& g, int a, int b);
int cmpProd(Game& g, int a, int b);
// Positive when colony a goes after colony b under the sort key.
int switchedCmp(Game& g, int a, int b);
// 250 bubble passes: stable, the empty entries kept at the end.
void sortColList(Game& g);

// The list window of rows rows (the transport popup's too): the slider
// moved, one entry up, one entry down (its caller tests the list's end).
void updateFirst(Game& g, int rows);
void incrementFirst(Game& g, int rows);
void decrementFirst(Game& g, int rows);
// The rows' colonies and buy buttons from the window (the fields too, with
// an engine).
Result<void> updateColList(Game& g);

// A build-list key of the summary: the file index and whether every colony
// takes it, -1 when the field is none of the keys. lastKey is the engine's
// last key.
struct colsumListKey {
  int index = -1;
  bool all = false;
  bool operator==(const colsumListKey&) const = default;
};
colsumListKey colsumBuildListKey(Game& g, std::int64_t field, int lastKey);
// Applies a build list to the selected colony or to every colony.
Result<void> colsumBuildList(Game& g, std::int64_t field);

Result<bool> colsumEvaluateInput(Game& g, std::int64_t& input, std::int64_t scanned);
Result<bool> evaluateColListInput(Game& g, std::int64_t& input, std::int64_t scanned);
Result<void> evaluateColonyPopInput(Game& g, std::int64_t input, std::int64_t scanned, int row);
Result<void> drawColonySummaryScreen(Game& g);
Result<void> restoreControl(Game& g);

}  // namespace starmantle::game
