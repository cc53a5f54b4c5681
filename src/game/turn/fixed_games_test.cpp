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
//
// The busy galaxies (every variant of the turn bench's galaxy, with broke
// empires selling ships, retreats and battles the new games seldom reach)
// guard the same way: two turns each, printed by bench/bench_turn --digests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/log.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/turn/turn.h"
#include "testkit/game/autopilot_game.h"
#include "testkit/game/busy_galaxy.h"
#include "update/update.h"

namespace starmantle::game {
namespace {

struct Recorded {
  std::uint32_t game;  // the seed, or the busy galaxy's variant
  int turn;
  const char* digest;
};

constexpr Recorded kRecorded[] = {
    {42, 100, "2e03fdd42ab604441582179b38c3c0c4109a9ef9d653d9c165f451eb01c985bb"},
    {43, 100, "cafe4b2effd5faf27b3aa7261f00a964a4354d5d5905607f152084b0dcfd338a"},
    {42, 300, "1902e9cd6456754c502bc7007db3ddf6b84f0cb5452e1deac71e2031ec516ff4"},
    {43, 300, "7e11ed4a8ec3278a9cb4866a43016e865687331dfba16c473f1d2e317cdf74e1"},
    {42, 500, "3e02b2081c517db1f31c443256dd1de131f8e2ba02414a25e0e187daca834d51"},
    {43, 500, "c7552fa6ba2bf61028a506e38ba07862e088ed5d966f86b05d68171f3a516ab8"},
};

bool printing() { return std::getenv("STARMANTLE_PRINT_DIGESTS") != nullptr; }

// Compares a digest with its record, or prints it as the record's row.
void check(const Recorded& r, const std::string& digest, const char* game) {
  if (printing()) {
    std::printf("    {%u, %d, \"%s\"},\n", r.game, r.turn, digest.c_str());
  } else {
    EXPECT_EQ(digest, r.digest) << game << " " << r.game << ", turn " << r.turn;
  }
}

struct restoreLog {
  ~restoreLog() { base::setLogWriter(nullptr); }
};

// Plays the seed's game to the last recorded turn up to `upTo`, comparing
// (or printing) each digest after turn `from`.
void playAndCompare(std::uint32_t seed, int from, int upTo) {
  // The fake executable serves reads the extract lacks, each logged once:
  // thousands of lines that say nothing here.
  base::setLogWriter([](std::string_view) {});
  const restoreLog restore;
  testkit::AutopilotGame game(seed);
  ASSERT_TRUE(game.ok()) << game.error();
  for (const Recorded& r : kRecorded) {
    if (r.game != seed || r.turn <= from || r.turn > upTo) continue;
    while (game.turns() < r.turn) {
      ASSERT_TRUE(game.turn()) << "seed " << seed << ": the game ended at turn " << game.turns()
                               << " " << game.error();
    }
    const std::string digest = game.autosaveDigest();
    ASSERT_FALSE(digest.empty()) << game.error();
    check(r, digest, "seed");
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

constexpr Recorded kBusyRecorded[] = {
    {0, 1, "b9fac11ae6c6587fe743ba22c05a0682f3a0b43b02661700c3396bbc341eb9a2"},
    {0, 2, "67bade7d49cad5f353a0defb2b241fcd4f6cbef7993ea03a99e2f88d6f3c0ce9"},
    {1, 1, "b1fef278e71434707dd42776b04824dc717bd003dd15891c1c4876247fa78e0d"},
    {1, 2, "b24e3bb72621ef057a1515125544d84b79e79f168b4addced9ece9168bea9fc8"},
    {2, 1, "9cf0b567883f5116468a6be8df7981f43fdf11b77d2a6e621762f6d965d649ef"},
    {2, 2, "ec8e1f69aa76d1d7f70af3f23872b5acfc1a1e30ad5664ab7c2b40c909bdf194"},
    {3, 1, "8caaa832648fbb195e8b26b28d0632104ae502349332ce965110de4704e0ff63"},
    {3, 2, "e7597a0ac66035bbb9658abe60e4fabe218258add61480b385f0fe7e130f0145"},
};

TEST(FixedGames, BusyGalaxiesAfterTwoTurns) {
  const restoreLog restore;
  for (std::uint32_t variant = 0; variant < 4; ++variant) {
    auto rg = testkit::busyGalaxy(variant);
    ASSERT_TRUE(rg->ok()) << rg->error();
    // The battles' popups log that no screen answers them (the galaxy's
    // making puts the log back).
    base::setLogWriter([](std::string_view) {});
    for (const auto& r : kBusyRecorded) {
      if (r.game != variant) continue;
      nextTurnCalc(rg->game());
      check(r, update::sha256Hex(encodeSave(rg->game(), 9)), "variant");
    }
  }
}

}  // namespace
}  // namespace starmantle::game
