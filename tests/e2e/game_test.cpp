// The game as it starts on a fresh fakegame directory: the settings file it
// writes, the fatal end when classic data is missing, and the screen loop.
#include <gtest/gtest.h>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

using Game = OnFakegame;

TEST_F(Game, FirstRunWritesTheSettings) {
  Finished f = run(args({"-frames", "120"}));
  EXPECT_EQ(f.status, 0) << f.err;
  auto set = base::readFile(game.path() / "ZEL.SET");
  ASSERT_TRUE(set) << f.err;
  ASSERT_EQ(set->size(), 553u);
  EXPECT_EQ((*set)[226] | (*set)[227] << 8, 130);
  EXPECT_EQ(withoutExeDataLines(f.err), "");
}

TEST_F(Game, ClassicDataMissingIsFatal) {
  // With the executable turned off, the empty built-in extract of a test
  // build serves nothing.
  Finished f = run(args({"-frames", "120"}), {"STARMANTLE_NO_EXE=1"});
  EXPECT_EQ(f.status, 1);
  EXPECT_NE(f.err.find("exe data: "), std::string::npos) << f.err;
  EXPECT_NE(f.err.find("(tools/exedata)\n"), std::string::npos) << f.err;
}

// Without a frame limit only the game itself ends the run.
TEST_F(Game, QuitEndsTheRun) {
  Running program(args({"-key", "q,30"}));
  const std::optional<int> status = program.waitEnd();
  ASSERT_TRUE(status) << "Q did not end the run";
  EXPECT_EQ(*status, 0) << program.err();
}

}  // namespace
}  // namespace starmantle::e2e
