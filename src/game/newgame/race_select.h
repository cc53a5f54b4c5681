#pragma once

// The race selection's record (rsel of Game, made on first use) with the
// custom-race screen's state, which the evolution screen borrows.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace starmantle::gfx {
class Picture;
}
namespace starmantle::save {
struct Player;
}

namespace starmantle::game {

struct Game;

// The custom-race screen's state.
struct raceOptState {
  std::array<std::uint8_t, 8> colorOpt{};
  std::shared_ptr<gfx::Picture> specialSeg;  // line marker: frame 0 empty, 1 chosen
  std::shared_ptr<gfx::Picture> defaultSeg;
  std::shared_ptr<gfx::Picture> acceptSeg;
  std::shared_ptr<gfx::Picture> offSeg;  // a line that cannot be chosen now
  std::array<std::string, 64> optString;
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
  // The race-name field; 0 or below: every field is made anew.
  std::int64_t nameButton = 0;
  std::array<char, 18> curRaceName{};

  template <std::size_t N>
  static std::array<std::int64_t, N> filled() {
    std::array<std::int64_t, N> a{};
    a.fill(-1000);
    return a;
  }
};

// The 13 classic races' buttons, then the custom race's.
inline constexpr int kRaceButtons = 14;

struct raceSelectState {
  // The evolution screen runs, and its input loop runs.
  bool emActive = false, emShowing = false;
  std::array<std::shared_ptr<gfx::Picture>, kRaceButtons> buttonSeg;
  // The race records in level form; [13] the last custom race, empty until
  // lastrace.rac has been read.
  std::array<std::vector<std::int8_t>, kRaceButtons> specials;
  std::array<std::uint8_t, 8> colorFlag{};  // banner colour taken
  save::Player* player = nullptr;           // the record being filled
  std::array<std::uint8_t, kRaceButtons> raceFlag{};
  std::array<std::int16_t, kRaceButtons> buttonStatus{};
  std::shared_ptr<gfx::Picture> lastRaceSeg;
  std::array<std::uint8_t, 15> lastRaceName{};
  std::int16_t customFlag = 0;  // 1 while a custom race's look is chosen
  std::int16_t oldRace = 0;
  std::int16_t displayedRace = 0;
  raceOptState opt;
};

raceSelectState& raceSelect(Game& g);

}  // namespace starmantle::game
