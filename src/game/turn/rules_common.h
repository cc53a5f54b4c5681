#pragma once

// Small reads that the colony and empire rules share.

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

#include "base/bytes.h"
#include "game/core/state.h"

namespace starmantle::game {

// Little-endian stores into the State's packed byte fields (event slots,
// messages, the Veydrans' block).
inline void store16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void store32(std::uint8_t* p, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// The classic 32-bit sums wrap (treasuries and research points of a damaged
// save may sit at the limits).
inline void addWrapped(std::int32_t& v, std::int64_t d) {
  v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(d));
}

inline bool has(const save::Colony& c, int building) {
  return c.Buildings[static_cast<std::size_t>(building)] != 0;
}
inline bool knows(const save::Player& p, int app) {
  return p.AppStatus[static_cast<std::size_t>(app)] == 3;
}
// The race picks of race slot r: an empire's for 0..7, none for the others.
inline const save::Player& raceSlotPicks(const State& s, int r) {
  static const save::Player none{};
  return r >= 0 && r < kMaxPlayers ? s.Players[static_cast<std::size_t>(r)] : none;
}
// The colonists a colony holds: its PopCount, at most the table's 42.
inline int colonistCount(const save::Colony& c) {
  return std::min<int>(c.PopCount, static_cast<int>(c.Colonists.size()));
}
// The colonist at i leaves: the last one takes its place.
inline void removeColonist(save::Colony& c, int i) {
  const int last = colonistCount(c) - 1;
  if (i < 0 || i > last) return;
  c.Colonists[static_cast<std::size_t>(i)] = c.Colonists[static_cast<std::size_t>(last)];
  --c.PopCount;
}
// A little-endian 16-bit parameter at byte at of an 18-byte turn message.
inline void putMsg16(std::array<std::uint8_t, 18>& m, int at, int v) {
  m[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v);
  m[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline std::uint8_t eventStatus(const State& s, int kind) {
  return s.EventData[static_cast<std::size_t>(kind)][1];
}
inline bool eventStatusIn(const State& s, int kind, std::initializer_list<int> statuses) {
  return std::ranges::find(statuses, eventStatus(s, kind)) != statuses.end();
}
inline int eventTarget(const State& s, int kind) {
  return static_cast<std::int16_t>(base::loadU16(&s.EventData[static_cast<std::size_t>(kind)][3]));
}
// The target of event kind while it runs (status 2, 4 or 6), else none.
inline int runningEventTarget(const State& s, int kind, int none) {
  return eventStatusIn(s, kind, {2, 4, 6}) ? eventTarget(s, kind) : none;
}
// Event kind runs aimed at the star.
inline bool eventAtStar(const State& s, int kind, int star) {
  return eventStatusIn(s, kind, {2, 4, 6}) && eventTarget(s, kind) == star;
}

}  // namespace starmantle::game
