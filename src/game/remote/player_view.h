#pragma once

// The player view and batch orders of the remote control: a program that
// plays a whole empire reads the empire's view (indices, codes and raw
// values of the State) and hands in research, production, jobs, feeding
// and ship destinations in one batch.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "playview/playview.h"

namespace starmantle::save {
struct Colony;
struct Player;
}  // namespace starmantle::save

namespace starmantle::game {

struct Game;

// The answer of an act with "view" (whether given) or orders: "no empire"
// without a living current player, the view as compact JSON, else
// {"ok":true,"refused":[...]}.
std::string agentViewAct(Game& g, bool view, const playview::Orders* orders);

playview::View playerView(Game& g, int player);
// The refusals, in the order they arose; accepted parts stay.
std::vector<std::string> applyOrders(Game& g, int player, const playview::Orders& orders);

bool mayResearchApp(Game& g, int player, int app);
// A research choice is due: the field being researched is done (status 3)
// or an application was just granted.
bool researchDue(const save::Player& p);
// The colony's colonists (the first PopCount words) per job 0..3.
std::array<int, 4> colonyJobs(const save::Colony& c);
// One flag per ship index below NumShips: whether the player detects it on
// the map. The map's stacks and PlayerNum are as they were afterwards.
std::vector<bool> detectedShips(Game& g, int player);

// The product codes of the view: buildings 1..48, the special products
// -2..-15, warships of hull size 0..5 (-1000..-1005), the colony ship
// (-1008), transport (-1016) and outpost ship (-1032).
const std::vector<int>& viewProductCodes();
// A created ship's queue entry (-100 - ship) as the view's ship code,
// -1000 - 8 x type - size; any other entry as it is.
int viewQueueCode(Game& g, int entry);
// Whether the colony may be given the view's code: -1 no, else 0 or the
// design slot that a ship code would use (6 a support ship).
int queueCodeSlot(Game& g, int colony, int code);
// The queue entry for the code, a ship code's ship created at once; 0 when
// not possible.
int queueEntry(Game& g, int colony, int code);

// Moves the colony's colonists toward the wanted farmers and workers (the
// rest scientists), one at a time, at most 84 moves.
void setJobs(Game& g, int colony, int farmers, int workers);
// One more farmer, taken from the workers or else the scientists; whether
// the farmers grew.
bool oneMoreFarmer(Game& g, int colony, bool fromWorkers);

// A key of the orders as a number: an optional sign and decimal digits;
// nullopt for anything else, or a number beyond 32 bits.
std::optional<int> orderKey(std::string_view key);

// The entries of a keyed part of the orders by their keys' numeric value
// (a key that is no number counts 0), equal values by their text, so that
// a batch applies in the same order on every run.
template <class T>
std::vector<const std::pair<std::string, T>*> sortedKeys(
    const std::vector<std::pair<std::string, T>>& entries) {
  std::vector<const std::pair<std::string, T>*> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(&e);
  std::ranges::sort(out, [](const auto* a, const auto* b) {
    const int x = orderKey(a->first).value_or(0), y = orderKey(b->first).value_or(0);
    return x != y ? x < y : a->first < b->first;
  });
  return out;
}

}  // namespace starmantle::game
