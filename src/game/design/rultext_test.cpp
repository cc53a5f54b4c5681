/*
 * Checks rulTextMax, which takes texts 0 to 79 from one archive and those from 80 on, numbered
 * from 0 again, from a second. The tests read the fake game's own texts or replace an archive in
 * its folder with one they build, six entries to a message, and then check the text, the error's
 * wording or the failure.
 */
#include <gtest/gtest.h>

#include "base/files.h"
#include "game/core/game.h"
#include "game/design/services.h"
#include "lbx/archive.h"
#include "testkit/game/rules_game.h"
#include "testkit/lbx_writer.h"

namespace starmantle::game {
namespace {

class RulText : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rg.ok()) << rg.error(); }
  Game& g() { return rg.game(); }
  // An archive whose entry 6n + language holds a text of the given length
  // (n numbered within the archive); the other entries hold "x".
  void write(const std::string& name, int n, int language, std::size_t length) {
    std::vector<Bytes> entries;
    // Stops at the last entry of message n, so a higher message is absent from the archive.
    for (int e = 0; e <= 6 * n + 5; ++e) {
      Bytes rec(120, 0);
      const std::size_t len = e == 6 * n + language ? length : 1;
      std::fill(rec.begin(),
                rec.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(len, 120)),
                static_cast<std::uint8_t>('a' + e % 26));
      entries.push_back(testkit::lbxTable(1, 120, rec));
    }
    ASSERT_TRUE(base::writeFileAtomic(g().dir / name, testkit::lbxArchive(entries)));
    // Drops what is held under this name, so that the next read takes the new file.
    g().lbx.erase(name);
  }
  testkit::RulesGame rg;
};

TEST_F(RulText, TheFakeGamesDoomStarName) {
  EXPECT_EQ(rulTextMax(g(), 84, 80).value(), "Doomfire");
  EXPECT_EQ(rulTextMax(g(), 7, 80).value(), "Rule text 7");
}

TEST_F(RulText, LengthLimits) {
  struct Case {
    int n, maximum;
    std::size_t length;
    const char* error;  // nullptr: accepted
  };
  // A limit of 80 accepts 78 bytes and refuses 79. Raising it to 120 moves that edge only to 98
  // and 99.
  const Case cases[] = {
      {7, 80, 78, nullptr},
      {7, 80, 79, "Message 7 in RULTEXT.LBX too long (79)"},
      {7, 120, 98, nullptr},
      {7, 120, 99, "Message 7 in RULTEXT.LBX too long (99)"},
      // The text stops at 100 bytes, longer records notwithstanding.
      {7, 200, 119, "Message 7 in RULTEXT.LBX too long (100)"},
      {85, 80, 79, "Message 5 in RULTEXT1.LBX too long (79)"},
  };
  for (const Case& c : cases) {
    const bool second = c.n >= 80;
    write(second ? "RULTEXT1.LBX" : "RULTEXT.LBX", second ? c.n - 80 : c.n, 0, c.length);
    auto r = rulTextMax(g(), c.n, c.maximum);
    if (c.error) {
      ASSERT_FALSE(r) << c.n << " " << c.length;
      EXPECT_EQ(r.error().text(), c.error);
    } else {
      ASSERT_TRUE(r) << r.error().text();
      EXPECT_EQ(r->size(), c.length);
    }
  }
}

TEST_F(RulText, TheLanguagePicksTheEntry) {
  write("RULTEXT1.LBX", 5, 3, 10);
  g().settings.Data[210] = 3;
  // Message 5 in language 3 is entry 6 * 5 + 3 = 33, whose letter is 'a' + 7.
  EXPECT_EQ(rulTextMax(g(), 85, 80).value(), std::string(10, 'a' + 33 % 26));
  g().settings.Data[210] = 9;  // an unknown language reads as the first
  EXPECT_EQ(rulTextMax(g(), 85, 80).value(), std::string(1, 'a' + 30 % 26));
}

TEST_F(RulText, AMissingArchiveOrEntryFails) {
  // This archive ends at entry 5, while message 40 would start at entry 240.
  write("RULTEXT.LBX", 0, 0, 1);
  EXPECT_FALSE(rulTextMax(g(), 40, 80));
  ASSERT_TRUE(base::fs::remove(g().dir / "RULTEXT1.LBX"));
  g().lbx.erase("RULTEXT1.LBX");
  EXPECT_FALSE(rulTextMax(g(), 84, 80));
}

}  // namespace
}  // namespace starmantle::game
