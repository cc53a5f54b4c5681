#pragma once

// The broadcast image: the parts of the State that a turn can change, and
// a few settings bytes, in the fixed order in which one machine hands the
// game to the others.

#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "game/core/game.h"

namespace starmantle::game {

struct State;

struct broadcastImage {
  Bytes bytes;
  std::vector<staleSpan> stale;  // offsets within bytes
};

// The image of s and the settings; gameHostID is the net state block's.
broadcastImage netBroadcastData(const State& s, const save::Settings& settings,
                                std::int16_t gameHostID);

struct loadedImage {
  std::int16_t gameHostID = 0;
  int netPlayerCount = 0;  // human players still in the game
};

// Reads an image into s and settings: eliminated players lose their
// machine and objective, the report marks are cleared. An image that ends
// inside its fields, or whose counts or record indexes lie outside their
// tables (checked as a loaded save's), is an error and may leave s partly
// read.
Result<loadedImage> loadBroadcastData(ByteSpan image, State& s, save::Settings& settings);

}  // namespace starmantle::game
