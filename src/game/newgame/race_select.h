#pragma once

// The race selection's record (rsel of Game, made on first use) with the
// custom-race screen's state, which the evolution screen borrows.

#include <array>
#include <cstdint>
#include <memory>

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// The custom-race screen's state.
struct raceOptState {
  std::array<std::uint8_t, 8> colorOpt{};
  std::shared_ptr<gfx::Picture> acceptSeg;
  // The pick costs: level L of attribute a at 3a + L - 1, government g at
  // 27 + g, ability k at 31 + k; negative costs give picks.
  std::array<std::int8_t, 64> costs{};
  std::array<std::int16_t, 10> button{};  // attribute levels 0..3, [9] the government
  std::array<std::int16_t, 22> toggle{};  // abilities on (1) or off
  std::array<std::int64_t, 22> optionButton = filled<22>();
  std::array<std::int64_t, 41> groupButton = filled<41>();
  std::int16_t picks = 0;          // picks left
  std::int16_t negativePicks = 0;  // the negative costs chosen
  std::int64_t accept = -1000, defalt = -1000, exitRul = -1000;

  template <std::size_t N>
  static std::array<std::int64_t, N> filled() {
    std::array<std::int64_t, N> a{};
    a.fill(-1000);
    return a;
  }
};

struct raceSelectState {
  // The evolution screen runs, and its input loop runs.
  bool emActive = false, emShowing = false;
  raceOptState opt;
};

raceSelectState& raceSelect(Game& g);

}  // namespace starmantle::game
