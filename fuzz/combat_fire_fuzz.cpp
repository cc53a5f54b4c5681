// Arbitrary battle records and mounts fire at each other: the input fills
// a few combat records and missile slots byte for byte (two bytes of
// options first), then every record fires at every other and both sides'
// salvos seek. Nothing may read outside the records, the slots or the
// classic data, and the same input must give the same memory and draws
// twice.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fakegame/fakegame.h"
#include "game/combat/fire.h"
#include "game/combat/missiles.h"
#include "game/combat/tactical.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "testkit/temp_dir.h"

using namespace starmantle;
using namespace starmantle::game;

namespace {

constexpr int kMaxSlots = 12;

Game& rulesGame() {
  static testkit::TempDir dir{"starmantle_combat_fire_fuzz"};
  static std::unique_ptr<Game> g = [] {
    if (!fakegame::write(dir.path())) std::abort();
    auto made = newRulesGame(dir.path());
    if (!made) std::abort();
    return std::move(*made);
  }();
  return *g;
}

std::vector<std::uint8_t> battle(Game& g, const std::uint8_t* data, std::size_t size) {
  g.state->Random.Set(7);
  tactical& tc = newTactical(g);
  const int n = 2 + data[0] % 6;
  const std::uint8_t options = data[1];
  tc.n = static_cast<std::int16_t>(n);
  tc.onScreen = options & 1;
  tc.superFast = (options >> 1) & 1;
  tc.nebula = (options >> 2) & 1;
  tc.speedx2 = (options >> 3) & 1;
  tc.initOrder = (options >> 4) & 1;
  tc.att = static_cast<std::int16_t>((options >> 5) & 1);
  tc.def = static_cast<std::int16_t>(2 + ((options >> 6) & 1) * 8);
  tc.ordnance.fill(100);
  std::size_t at = 2;
  for (int i = 0; i < n && at < size; ++i) {
    const std::size_t take = std::min<std::size_t>(kTshipSize, size - at);
    std::copy_n(data + at, take, tsp(g, i).bytes().begin());
    at += take;
  }
  for (int m = 0; m < kMaxSlots && at < size; ++m) {
    const std::size_t take = std::min<std::size_t>(kTmissileSize, size - at);
    std::copy_n(data + at, take, msl(g, m).bytes().begin());
    at += take;
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (i == j) continue;
      const tship t = tsp(g, j);
      fireShip(g, i, j, t.u8(tsGridX) * 20, t.u8(tsGridY) * 20, false);
    }
  for (int m = 0; m < kMaxSlots; ++m)
    if (msl(g, m).i16(tmWeapon) > 0)
      fireShip(g, m % n, m, msl(g, m).i16(tmX), msl(g, m).i16(tmY), true);
  seekingMissiles(g, tc.att);
  seekingMissiles(g, tc.def);
  std::vector<std::uint8_t> out = tc.mem;
  const std::uint32_t seed = g.state->Random.Get();
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(seed >> (8 * k)));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rulesGame();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Game& g = rulesGame();
  const std::vector<std::uint8_t> once = battle(g, data, size);
  if (battle(g, data, size) != once) std::abort();
  return 0;
}
