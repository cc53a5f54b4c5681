/*
 * Checks the wording and the choice of lines in the command point text, using a small generated
 * set of report strings. The builders get hand-made counts, so no colonies or ships are needed. A
 * last test covers the fallback for a string that does not exist.
 */
#include "game/galaxy/commandpoints.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "game/galaxy/rules_fixture_test.h"
#include "game/turn/empire_economy.h"

namespace starmantle::game {
namespace {

class CommandPoints : public RulesTest {
 protected:
  // The base set-up runs first, since the strings are written into its directory. The name matches
  // the one cpmString builds for language 0.
  void SetUp() override {
    RulesTest::SetUp();
    ASSERT_TRUE(base::writeFileAtomic(dir / "RSTRING0.LBX", fakegame::reportStrings()));
  }
};

constexpr const char* kSeparator = "------------------\n";

// Totals are given by hand and include the fixed 5: the last case is 5 + 4 + 4 + 7 = 20.
TEST_F(CommandPoints, SourceLines) {
  const struct {
    commandPointSources src;
    std::string want;
  } cases[] = {
      // Nothing but the 5 points: no total line.
      {{.total = 5}, std::string("5 every empire\n") + kSeparator},
      {{.starBases = 1, .total = 6},
       std::string("5 every empire\n1 from a star base\n6 total\n") + kSeparator},
      {{.fortresses = 3, .total = 14},
       std::string("5 every empire\n9 from 3 star fortresses\n14 total\n") + kSeparator},
      {{.battlestations = 2, .colonyPoints = 4, .governmentBonus = 7, .total = 20},
       std::string("5 every empire\n4 from 2 battlestations\n4 race bonus\n7 government bonus\n"
                   "20 total\n") +
           kSeparator},
  };
  for (const auto& c : cases) {
    std::string text;
    commandPointsSourcesText(g, text, c.src);
    EXPECT_EQ(text, c.want);
  }
  // A total that is negative as 16 bits shows no total line.
  std::string text;
  commandPointsSourcesText(g, text, {.total = 65535});
  EXPECT_EQ(text.find("total"), std::string::npos);
}

TEST_F(CommandPoints, UseLines) {
  commandPointsUse none;
  std::string text;
  commandPointsUsedText(g, text, none);
  // Zero hulls and zero others leave no lines of their own, but the total is still printed, in the
  // plural.
  EXPECT_EQ(text, std::string("0 points used\n") + kSeparator);

  commandPointsUse one;
  // Index 2 is the third hull size, so one ship uses 3 points.
  one.byHull[2] = 1;
  one.total = 3;
  text.clear();
  commandPointsUsedText(g, text, one);
  // Only the start of the line is compared, which leaves the hull name open.
  EXPECT_EQ(text.rfind("3 used by a ", 0), 0u) << text;
  EXPECT_NE(text.find("3 points used\n"), std::string::npos);

  commandPointsUse many;
  many.byHull[0] = 3;
  many.others = 2;
  // The total deliberately differs from the 3 + 2 points listed: it selects the singular text and
  // shows that the builder does not add up the lines.
  many.total = 1;
  text.clear();
  commandPointsUsedText(g, text, many);
  EXPECT_EQ(text.rfind("3 used by 3 ", 0), 0u) << text;
  EXPECT_NE(text.find("2 used by 2 other ships\n1 point used\n"), std::string::npos) << text;
}

TEST_F(CommandPoints, AMissingReportStringIsLoggedOnceAndEmpty) {
  EXPECT_EQ(cpmString(g, 59), "Command Points");
  EXPECT_EQ(cpmString(g, 400), "");
  // The second request repeats the failure, and the count below shows that it added no second log
  // entry.
  EXPECT_EQ(cpmString(g, 400), "");
  EXPECT_EQ(count("no report string 400"), 1);
}

}  // namespace
}  // namespace starmantle::game
