#pragma once

// Buying a colony's first entry outright, as the colony summary, the colony
// screen, the production popup and the build lists do it. Messages and the
// question go through bq.hooks.

#include <cstdint>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The price of the colony's first entry with the production put in.
std::int32_t colonyBuyPrice(Game& g, int colony);
// The owner has the price.
bool colonyCanAffordToBuyProduct(Game& g, int colony);
// Affordable, not bought this turn, the star not blockaded for the viewing
// player, and a price above 0.
bool colonyCanBuyProduct0(Game& g, int colony);
// Un-buys an entry bought this turn; otherwise tells why it cannot be
// bought (E-strings 569, 568, 587, 578, 564 with the shortfall) or asks
// (E-string 269) and buys.
Result<void> testedColonyBuysOutright(Game& g, int colony);

}  // namespace starmantle::game
