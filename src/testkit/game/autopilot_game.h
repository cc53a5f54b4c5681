#pragma once

// A fixed game for the digest test and the whole-game bench: a new game on
// a synthetic game directory with the largest galaxy, eight empires, the
// middle difficulty and tactical combat, every empire played by the
// computer as the autopilot plays the human's, on a Game without an engine.
// Each turn writes the autosave and runs the end of turn, as the program's
// turn does. The same seed always gives the same autosaves.
//
// With a human race, empire 0 is instead a human of that classic race, as
// the race selection leaves it, handed to the computer before the first
// turn as the program's autopilot hands it on entering the main screen.
//
// The digests recorded in game/turn/fixed_games_test.cpp are printed anew
// by
//   STARMANTLE_PRINT_DIGESTS=1 STARMANTLE_FIXED_GAMES_LONG=1 \
//     build/test/src/game/game_test --gtest_filter='FixedGames.*'
// or by the bench build's bench/bench_game --digests.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/core/game.h"
#include "testkit/temp_dir.h"

namespace starmantle::testkit {

class AutopilotGame {
 public:
  explicit AutopilotGame(std::uint32_t seed, std::optional<int> humanRace = std::nullopt);

  // Whether the game was made; error() says why not.
  bool ok() const { return g_ != nullptr; }
  const std::string& error() const { return error_; }
  game::Game& game() { return *g_; }
  // Turns played so far.
  int turns() const { return turns_; }

  // One turn: the autosave, then the end of turn. False, without a turn,
  // once the game has ended (one empire left or the council has elected
  // one) or the autosave failed (error() says why).
  bool turn();
  // SHA-256 (hex) of SAVE10.GAM written now by the autosave.
  std::string autosaveDigest();

 private:
  TempDir dir_{"starmantle_autopilot"};
  std::unique_ptr<game::Game> g_;
  std::string error_;
  int turns_ = 0;
  bool handOver_ = false;
};

}  // namespace starmantle::testkit
