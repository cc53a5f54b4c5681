#include "base/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace starmantle::base {
namespace {

TEST(Log, PrefixesLinesAndLogsOnceOnlyOnce) {
  std::string out;
  std::vector<std::string> seen;
  setLogWriter([&](std::string_view line) { out.append(line); });
  setLogObserver([&](std::string_view m) { seen.emplace_back(m); });
  // The once-only memory lasts the process: a message of its own for each
  // pass keeps the test right under --gtest_repeat.
  static int pass = 0;
  const std::string once = "Divide_By_Zero: taken as 0 (pass " + std::to_string(pass++) + ")";
  logf("screen {:#x} is not ported yet", 0x2a);
  logOnce(once);
  logOnce(once);
  setLogWriter(nullptr);
  setLogObserver(nullptr);
  EXPECT_EQ(out, "starmantle: screen 0x2a is not ported yet\nstarmantle: " + once + "\n");
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace starmantle::base
