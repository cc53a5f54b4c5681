#pragma once

// Range tests over unchanged colony owners: the stars where each empire has
// a colony, gathered once, so that each test looks at those stars only.

#include <array>
#include <cstdint>

namespace starmantle::game {

struct State;

// starInRangeOfPlayer with this index answers, and leaves rangeResidue, as
// without it.
class colonyStarIndex {
 public:
  explicit colonyStarIndex(const State& s);
  bool aux1(const State& s, int star, int p, int range) const;

 private:
  std::array<std::array<std::uint8_t, 72>, 8> stars_{};  // [empire], highest star first
  // Where each of those stars lies, read without the star's whole record.
  struct place {
    std::int16_t x, y;
  };
  std::array<std::array<place, 72>, 8> places_{};
  std::array<std::uint8_t, 8> count_{};
};
bool starInRangeOfPlayer(State& s, int star, int p, int range, const colonyStarIndex& index);

}  // namespace starmantle::game
