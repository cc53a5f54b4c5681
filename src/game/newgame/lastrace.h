#pragma once

// lastrace.rac, the last finished custom race: 47 bytes, its picks in value
// form (31), the race whose look it takes (1) and its name (15). The file
// is the player's and may have been edited, so every byte that would index
// a table is checked before the race selection offers it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::save {
struct Player;
}

namespace starmantle::game {

struct Game;

inline constexpr std::size_t kLastRaceSize = 47;
inline constexpr std::size_t kLastRacePicks = 31;
inline constexpr std::size_t kLastRaceName = 15;

// What a lastrace.rac holds; a short file fills only its first `size`
// bytes, and the reader keeps what it had for the rest.
struct lastRace {
  std::size_t size = 0;  // bytes the file held, at most 47
  std::array<std::int8_t, kLastRacePicks> picks{};
  std::uint8_t race = 0;  // 0 when the file ends before it
  std::array<std::uint8_t, kLastRaceName> name{};

  std::size_t pickBytes() const { return std::min(size, kLastRacePicks); }
  std::size_t nameBytes() const {
    return size > kLastRacePicks + 1 ? size - kLastRacePicks - 1 : 0;
  }
};

// The file's bytes, checked: the government byte must be 0, 2, 4 or 6, each
// ability byte 0 or 1 (byte 15 also -1), the race 0..12; else the error
// says which byte is wrong. Bytes past the 47th are not read.
Result<lastRace> parseLastRace(ByteSpan bytes);

// The 47 bytes of a player's custom race: Picks in value form, Race and
// RaceName as they stand.
Bytes lastRaceBytes(const save::Player& p);

// The game directory's lastrace.rac: nullopt when it does not open or is
// damaged (logged once).
std::optional<lastRace> readLastRace(Game& g);
// Writes it whole or not at all, as a plain file rw-r--r-- (a symbolic link
// there is replaced, its target left alone); a failure is logged and
// returned.
Result<void> writeLastRace(Game& g, const save::Player& p);

}  // namespace starmantle::game
