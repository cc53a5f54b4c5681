#pragma once

// Applying build lists: a parsed list runs over the production popup's
// working copy (bq.cur) through the queue rules, in the three placing modes
// (append, prepend, merge) and with its commands (clear, clear_refits, buy,
// buy10%, buy50%, buy75%, unbuy), or over a colony's stored queue. A word
// the colony cannot use now is skipped; only ship entries made by this run
// are dropped again. Nothing here draws from the random sequence.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "buildlists/buildlists.h"

namespace starmantle::game {

struct Game;

using buildlists::blOp;

// The text of a build-list file of the game directory, its default written
// there when it is missing.
Result<std::string> readBuildList(Game& g, std::string_view name);
// The parsed list of file 0..10. A file that cannot be read is logged and
// gives the empty list; an unknown word is told to the player as
// "<file>: <word>" (bq.hooks.show) and gives the empty list with the
// message's own error.
Result<std::vector<blOp>> loadBuildList(Game& g, int index);
// Runs the list on the working copy of the colony colonyHandle names.
void applyBuildList(Game& g, const std::vector<blOp>& list);
// Runs the list on the colony's stored queue and recomputes the colony;
// colonyHandle, the working copy and the two lists are kept.
void buildListToColony(Game& g, int colony, const std::vector<blOp>& list);
// The hot keys of the eleven files: plain[i] and, from 1 on, the shifted
// key in shifted[i]; shifted[0] = plain[0].
Result<void> addBuildListKeys(Game& g, std::array<std::int64_t, buildlists::kFiles>& plain,
                              std::array<std::int64_t, buildlists::kFiles>& shifted);
// Undoes this turn's purchase of the colony's first entry: the owner gets
// today's price back.
void colonyUnbuy(Game& g, int colony);

}  // namespace starmantle::game
