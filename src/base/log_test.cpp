#include "base/log.h"

#include <gtest/gtest.h>

#include <vector>

namespace starmantle::base {
namespace {

TEST(Log, PrefixesLinesAndLogsOnceOnlyOnce) {
  std::string out;
  std::vector<std::string> seen;
  setLogWriter([&](std::string_view line) { out.append(line); });
  setLogObserver([&](std::string_view m) { seen.emplace_back(m); });
  logf("screen {:#x} is not ported yet", 0x2a);
  logOnce("Divide_By_Zero: taken as 0");
  logOnce("Divide_By_Zero: taken as 0");
  setLogWriter(nullptr);
  setLogObserver(nullptr);
  EXPECT_EQ(out,
            "starmantle: screen 0x2a is not ported yet\n"
            "starmantle: Divide_By_Zero: taken as 0\n");
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace starmantle::base
