/*
 * Checks record parsing, the choice of archive by language, and the walk along a chain. The tables
 * are built in memory by the testkit writer, with titles that carry their own index, so a chain
 * can be compared as a plain list of titles. No engine or game state is needed.
 */
#include "game/core/help_record.h"

#include <gtest/gtest.h>

#include "testkit/help_writer.h"

namespace starmantle::game {
namespace {

using testkit::HelpSpec;

std::vector<std::string> titles(const std::vector<helpRecord>& chain) {
  std::vector<std::string> out;
  for (const auto& r : chain) out.push_back(r.title);
  return out;
}

// Records "r0".."r{n-1}", each with the given next.
Bytes table(int n, const std::function<std::int32_t(int)>& next) {
  std::vector<HelpSpec> specs;
  // The title repeats the index, which lets the expected lists show exactly which records were
  // visited and in what order.
  for (int i = 0; i < n; ++i) specs.push_back({.title = "r" + std::to_string(i), .next = next(i)});
  return testkit::helpRecords(specs);
}

TEST(HelpRecord, ParsesEveryField) {
  // The entry is negative to show that its two bytes are read as a signed number.
  Bytes b = testkit::helpRecords({{.title = "Title",
                                   .lbxName = "PICS.LBX",
                                   .entry = -2,
                                   .frame = 7,
                                   .next = 12,
                                   .text = "Some \x02text"}});
  ASSERT_EQ(b.size(), 1403u);
  helpRecord r = parseHelpRecord(b);
  EXPECT_EQ(r.title, "Title");
  EXPECT_EQ(r.lbxName, "PICS.LBX");
  EXPECT_EQ(r.entry, -2);
  EXPECT_EQ(r.frame, 7);
  EXPECT_EQ(r.next, 12);
  EXPECT_EQ(r.text, "Some \x02text");
  EXPECT_TRUE(r.hasTitle());

  // Fields end at their first zero or at the field's end; short records
  // give what fits.
  Bytes full(1403, 'x');
  helpRecord f = parseHelpRecord(full);
  EXPECT_EQ(f.title.size(), 80u);
  EXPECT_EQ(f.lbxName.size(), 14u);
  // The text takes what is left after its offset: 1403 - 103 = 1300 bytes, here without a closing
  // zero.
  EXPECT_EQ(f.text.size(), 1300u);
  // The first 50 bytes all lie within the 80 title bytes, so the title is cut to 50 and the later
  // fields stay empty.
  helpRecord s = parseHelpRecord(ByteSpan(full).first(50));
  EXPECT_EQ(s.title.size(), 50u);
  EXPECT_TRUE(s.text.empty());

  EXPECT_FALSE(parseHelpRecord(testkit::helpRecords({{.title = "\x14"}})).hasTitle());
}

TEST(HelpRecord, LanguageChoosesTheArchive) {
  EXPECT_EQ(helpLBXName(0), "HELP.LBX");
  EXPECT_EQ(helpLBXName(1), "GER_HELP.LBX");
  EXPECT_EQ(helpLBXName(2), "FRE_HELP.LBX");
  EXPECT_EQ(helpLBXName(3), "SPA_HELP.LBX");
  EXPECT_EQ(helpLBXName(4), "ITA_HELP.LBX");
  // A setting beyond the four translations falls back to the default archive.
  EXPECT_EQ(helpLBXName(5), "HELP.LBX");
}

TEST(HelpChain, FollowsNextUpToNineRecords) {
  // Every next -1: n, n + 1, ..., n + 8.
  auto all = helpChain(0, 1403, table(20, [](int) { return -1; }), 3);
  // The count passed is 0, yet the walk succeeds: only the table's size limits it.
  ASSERT_TRUE(all) << all.error().text();
  EXPECT_EQ(titles(*all),
            (std::vector<std::string>{"r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11"}));

  // A next of 0 ends the chain after that record.
  auto stop = helpChain(0, 1403, table(5, [](int i) { return i == 2 ? 0 : -1; }), 1);
  ASSERT_TRUE(stop);
  EXPECT_EQ(titles(*stop), (std::vector<std::string>{"r1", "r2"}));

  // A next that names the first record again repeats until 9 are listed.
  auto loop = helpChain(0, 1403, table(5, [](int i) { return i == 3 ? 2 : -1; }), 2);
  ASSERT_TRUE(loop);
  // Record 3 links back to 2, so the pair alternates; the limit of 9 ends the walk on r2.
  EXPECT_EQ(titles(*loop),
            (std::vector<std::string>{"r2", "r3", "r2", "r3", "r2", "r3", "r2", "r3", "r2"}));
}

TEST(HelpChain, RefusesRecordsOutsideTheTableAndOtherSizes) {
  struct Case {
    std::int64_t first;
    std::function<std::int32_t(int)> next;
    std::string message;
  };
  // The table holds records 0 to 4. The message names the index that failed, not the start: from
  // 4, a next of -1 leads to 5. Only -1 means the following record; -2 is taken as an index and
  // refused.
  for (const Case& c : std::vector<Case>{
           {4, [](int) { return -1; }, "help record 5 out of range"},  // runs off the end
           {0, [](int i) { return i == 0 ? 9 : 0; }, "help record 9 out of range"},
           {0, [](int) { return -2; }, "help record -2 out of range"},
           {-1, [](int) { return 0; }, "help record -1 out of range"},
           {5, [](int) { return 0; }, "help record 5 out of range"},
       }) {
    auto r = helpChain(5, 1403, table(5, c.next), c.first);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().text(), c.message);
  }
  // The table is exactly one 1400-byte record long, but the size is compared first, so the error
  // is about the size and not the range.
  auto size = helpChain(1, 1400, Bytes(1400), 0);
  ASSERT_FALSE(size);
  EXPECT_EQ(size.error().text(), "help records are 1400 bytes, not 1403");
}

}  // namespace
}  // namespace starmantle::game
