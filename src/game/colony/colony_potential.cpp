// The figures of a colony that a player could found on a planet not yet
// settled: what the colonisation box, the potential colony popup and the
// planet descriptions show.
#include <algorithm>

#include "game/colony/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kClimateGrowth = 0xDD4BA;    // by climate
constexpr std::uint32_t kMineralIndustry = 0xDD4B5;  // by minerals
constexpr std::uint32_t kClimateFood = 0x17D81C;     // by climate

}  // namespace

// The seven slots hold: 0 and 1 growth from a pick and from climate, 2 a constant 0, 3 gravity
// percentage, 4 food, 5 industry, 6 research. An app counts as known at status 3 alone.
std::array<std::int16_t, 7> computePotentialColonyInfo(Game& g, int player, int planet) {
  const Player& p = g.state->player(player);
  const Planet& t = g.state->planet(planet);
  auto knows = [&p](int app) { return p.AppStatus[static_cast<std::size_t>(app)] == 3; };
  // Climate and, below, Minerals are clamped so that the table offsets stay within ten and five
  // entries.
  const int climate = std::clamp<int>(t.Climate, 0, 9);
  std::array<std::int16_t, 7> f{};
  f[0] = p.Picks[1];
  f[1] = p.Picks[23] != 0 ? 0 : static_cast<std::int16_t>(g.exe->i8(kClimateGrowth + climate));
  switch (t.Gravity) {
    case 0:
      f[3] = p.Picks[10] ? 0 : -25;
      break;
    case 1:
      f[3] = p.Picks[10] ? -25 : 0;
      break;
    case 2:
      f[3] = p.Picks[11] ? 0 : -50;
      break;
    default:
      f[3] = 0;
  }
  // FoodPerFarmer is doubled but Picks[2] is added as it stands: 2 per farmer with a pick of -9
  // gives 4 - 9 = -5, raised to 1. A planet with 0 food and without app 29 skips the bonuses and
  // the minimum and stays 0.
  int food = 2 * t.FoodPerFarmer;
  if (food == 0 && knows(29)) food = 2;
  if (food > 0) {
    food += p.Picks[2];
    auto x = [&g](int c) {
      return static_cast<int>(g.exe->u8(kClimateFood + static_cast<std::uint32_t>(c)));
    };
    // Climates 4 and 6 gain the difference to climate 8, and 5 and 8 the difference to climate 9,
    // doubled like the base.
    if (p.Picks[12]) {
      if (climate == 4 || climate == 6) food += 2 * (x(8) - x(climate));
      if (climate == 5 || climate == 8) food += 2 * (x(9) - x(climate));
    }
    food = std::max(food, 1);
  }
  f[4] = static_cast<std::int16_t>(food);
  const int minerals = std::clamp<int>(t.Minerals, 0, 4);
  f[5] = static_cast<std::int16_t>(
      std::max(g.exe->u8(kMineralIndustry + minerals) + (knows(108) ? 1 : 0) + p.Picks[3], 1));
  f[6] = static_cast<std::int16_t>(p.Picks[4] + (knows(84) ? 4 : 3) + (t.Special == 10 ? 2 : 0) +
                                   (t.Special == 11 ? 5 : 0));
  f[2] = 0;
  return f;
}

}  // namespace starmantle::game
