// Fixed games guard every change to a rule's speed: new games with the
// seeds 42 and 43 (largest galaxy, eight empires, every empire the
// computer's) played turn after turn, their autosaves' digests recorded at
// turns 100, 300 and 500. Turn 100 runs with the unit tests; the later
// turns under the CTest label "soak" (STARMANTLE_FIXED_GAMES_LONG).
//
// After a deliberate change of the rules, print the new digests with
//   STARMANTLE_PRINT_DIGESTS=1 STARMANTLE_FIXED_GAMES_LONG=1 \
//     build/test/src/game/game_test --gtest_filter='FixedGames*'
// (or the bench build's bench/bench_game --digests) and record them here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/log.h"
#include "testkit/game/autopilot_game.h"

namespace starmantle::game {
namespace {

struct Recorded {
  std::uint32_t seed;
  int turn;
  const char* digest;
};

constexpr Recorded kRecorded[] = {
    {42, 100, "e42412e7218a47d209b64e03b5029ee5a2d69fea81449d84cde3741c190f5386"},
    {43, 100, "1e7715bfa880e0de9e44e500f3e612eb16e640d2a0910c91edf52424819ec13b"},
    {42, 300, "298226c5810c7f942482a2938a2ee589662389a3b1f0f7f44bd7cb859c6391d7"},
    {43, 300, "dfdd41d3d1f54cce678010a13caad90f6450e07d28d43507717448fcee8c54e2"},
    {42, 500, "d860de9ab90b2755521eb58f904a24bd0c95bf09c08c0499836466033f7edd54"},
    {43, 500, "3f081c450fd296950388ba043cc87bf40a2be2710f5907721cceae20bc395487"},
};

bool printing() { return std::getenv("STARMANTLE_PRINT_DIGESTS") != nullptr; }

// Plays the seed's game to the last recorded turn up to `upTo`, comparing
// (or printing) each digest after turn `from`.
void playAndCompare(std::uint32_t seed, int from, int upTo) {
  // The fake executable serves reads the extract lacks, each logged once:
  // thousands of lines that say nothing here.
  base::setLogWriter([](std::string_view) {});
  struct restore {
    ~restore() { base::setLogWriter(nullptr); }
  } restoreLog;
  testkit::AutopilotGame game(seed);
  ASSERT_TRUE(game.ok()) << game.error();
  for (const Recorded& r : kRecorded) {
    if (r.seed != seed || r.turn <= from || r.turn > upTo) continue;
    while (game.turns() < r.turn) {
      ASSERT_TRUE(game.turn()) << "seed " << seed << ": the game ended at turn " << game.turns()
                               << " " << game.error();
    }
    const std::string digest = game.autosaveDigest();
    ASSERT_FALSE(digest.empty()) << game.error();
    if (printing()) {
      std::printf("    {%u, %d, \"%s\"},\n", seed, r.turn, digest.c_str());
    } else {
      EXPECT_EQ(digest, r.digest) << "seed " << seed << ", turn " << r.turn;
    }
  }
}

// One test of each seed: each game takes minutes on a loaded machine, and
// apart they run on separate shards of the suite.
class FixedGame : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(FixedGame, AutosavesAtTurn100) { playAndCompare(GetParam(), 0, 100); }

INSTANTIATE_TEST_SUITE_P(FixedGames, FixedGame, ::testing::Values(42u, 43u));

TEST(FixedGames, AutosavesAtTurns300And500) {
  if (std::getenv("STARMANTLE_FIXED_GAMES_LONG") == nullptr)
    GTEST_SKIP() << "the later turns run under the CTest label \"soak\"";
  for (std::uint32_t seed : {42u, 43u}) playAndCompare(seed, 100, 500);
}

}  // namespace
}  // namespace starmantle::game
