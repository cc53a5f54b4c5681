// scripts/run as a user types it: from the user's own directory, with
// relative paths, after a build that has nothing left to do.
#include <gtest/gtest.h>

#include "fakegame/fakegame.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

TEST(RunScript, KeepsTheWorkingDirectoryAndAQuietBuild) {
  TempDir work;
  ASSERT_TRUE(fakegame::write(work.path()));
  // The test build is the one this test belongs to, so it is up to date.
  const std::string script = (fs::path(STARMANTLE_SOURCE_DIR) / "scripts" / "run").string();
  Launch l{{script, "-headless", "-game", ".", "-frames", "30", "-shot", "out.png"},
           {"STARMANTLE_PRESET=test"},
           work.path(),
           "/bin/bash"};
  Finished f = run(l);
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_TRUE(fs::exists(work.path() / "out.png")) << f.err;
  // Neither the configure step nor the empty build says anything.
  EXPECT_EQ(withoutExeDataLines(f.err), "");
  EXPECT_EQ(f.out, "");
}

}  // namespace
}  // namespace starmantle::e2e
