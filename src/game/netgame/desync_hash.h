#pragma once

// The desync check's hash of a state: SHA-256 of its saved-game image with
// the values that each machine holds for itself set to 0.

#include <array>
#include <cstdint>

#include "base/bytes.h"
#include "save/records.h"

namespace starmantle::game {

struct State;
struct Game;

using stateHash = std::array<std::uint8_t, 32>;

// The saved-game image (slot index 9) with the machine-local values zeroed.
Bytes netHashImage(const State& s, std::uint8_t gameType, const save::Settings& settings);
stateHash netStateHash(const State& s, std::uint8_t gameType, const save::Settings& settings);
stateHash netStateHash(Game& g);

}  // namespace starmantle::game
