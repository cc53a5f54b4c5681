// Race picks in the custom-race screen's form, for the evolution screen.
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/report/services.h"

namespace starmantle::game {

namespace {

// Turns a race's 31 picks into the 32 words of the custom-race form. Picks 1 to 9 hold values,
// which are matched against a table in the game's executable to get a level; the others are
// copied, halved or split.
constexpr std::uint32_t kLevelValues = 0x17D1FD;  // 3 signed bytes per pick 1..9

}  // namespace

// Pick 2 at level 3 reads byte 3 x 1 + 2 = 5 of the table; a pick or level out of range gives 0.
std::int8_t raceLevelValue(Game& g, int pick, int level) {
  if (pick < 1 || pick > 9 || level < 1 || level > 3) return 0;
  return g.exe->i8(kLevelValues + static_cast<std::uint32_t>(3 * (pick - 1) + level - 1));
}

std::array<std::int16_t, 32> convertPlayerToFlagsEM(Game& g,
                                                    const std::array<std::int8_t, 31>& picks) {
  std::array<std::int16_t, 32> out{};
  for (int i = 1; i <= 9; ++i) {
    // Counting down lets the lowest level win when two share a value; no match leaves 0.
    for (int level = 3; level >= 1; --level) {
      if (picks[static_cast<std::size_t>(i)] == raceLevelValue(g, i, level))
        out[static_cast<std::size_t>(i - 1)] = static_cast<std::int16_t>(level);
    }
  }
  out[9] = static_cast<std::int16_t>(picks[0] / 2);
  for (std::size_t k = 0; k < 5; ++k) out[10 + k] = picks[10 + k];
  // One signed pick becomes two flags, so later picks move up one place: pick 16 lands in word 17.
  out[15] = picks[15] == 1;
  out[16] = picks[15] == -1;
  for (std::size_t k = 7; k < 22; ++k) out[10 + k] = picks[9 + k];
  return out;
}

}  // namespace starmantle::game
