#include "game/core/text_tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/files.h"
#include "game/core/exe_image.h"
#include "game/core/fixture_test.h"
#include "lbx/archive.h"
#include "testkit/lbx_writer.h"

namespace starmantle::game {
namespace {

using TextTables = GameTest;

// Replaces an archive of the game directory and forgets the cached one.
void replace(Game& g, const std::string& name, const Bytes& archive) {
  ASSERT_TRUE(base::writeFileAtomic(g.dir / name, archive));
  g.lbx.erase(name);
}

Bytes table(const Bytes& record) {
  return testkit::lbxArchive(
      {testkit::lbxTable(1, static_cast<std::uint16_t>(record.size()), record)});
}

Bytes texts(int n, std::size_t longAt = SIZE_MAX) {
  Bytes b;
  for (int i = 0; i < n; ++i) {
    const std::string t =
        static_cast<std::size_t>(i) == longAt ? std::string(386, 'x') : "t" + std::to_string(i);
    b.insert(b.end(), t.begin(), t.end());
    b.push_back(0);
  }
  return b;
}

TEST_F(TextTables, HStrings) {
  start();
  EXPECT_EQ(g->hStrings.size(), 397u);
  EXPECT_EQ(hMessage(*g, 207), "Fake text 207");
  EXPECT_EQ(hMessage(*g, 397), "Fake text 0");
  EXPECT_EQ(hMessage(*g, -1), "Fake text 0");

  replace(*g, "HESTRNGS.LBX", table(texts(500)));
  ASSERT_TRUE(loadHStrings(*g));
  EXPECT_EQ(g->hStrings.size(), 397u);
  EXPECT_EQ(g->hStrings[396], "t396");

  // Empty texts count; a last text without its zero is kept.
  replace(*g, "HESTRNGS.LBX", table(Bytes{'a', 0, 0, 'b'}));
  ASSERT_TRUE(loadHStrings(*g));
  EXPECT_THAT(g->hStrings, ::testing::ElementsAre("a", "", "b"));

  replace(*g, "HESTRNGS.LBX", table(texts(10, 3)));
  auto r = loadHStrings(*g);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "HESTRNGS.LBX: String 3 Too Long");
}

TEST_F(TextTables, EStrings) {
  start();
  EXPECT_EQ(eStr(*g, 0), "E0");
  EXPECT_EQ(eStr(*g, 811), "E811");
  EXPECT_EQ(eStr(*g, 368), "FAKEFILE.LBX");  // the classic data's file name
  EXPECT_EQ(eStr(*g, 812), "");
  EXPECT_EQ(eStr(*g, 812), "");
  EXPECT_EQ(eStr(*g, -1), "");
  EXPECT_THAT(logged(), ::testing::ElementsAre("starmantle: E string 0x32c unavailable\n",
                                             "starmantle: E string -0x1 unavailable\n"));

  // The file name is read from the writable data image: a change there
  // shows in the kept table.
  std::ranges::copy(std::string_view("OTHERNAM.LBX\0", 13), g->exe->bytes(0x179EFF, 13).begin());
  EXPECT_EQ(eStr(*g, 368), "OTHERNAM.LBX");
  EXPECT_EQ(eStringAt(*g, 0x192630).value(), "Ashkari");

  // A short entry: the texts after its end are empty.
  replace(*g, "ESTRINGS.LBX", table(texts(3)));
  EXPECT_EQ(eStr(*g, 2), "t2");
  EXPECT_EQ(eStr(*g, 500), "");

  // 21,000 bytes without a zero hold no 812 texts.
  replace(*g, "ESTRINGS.LBX", table(Bytes(21000, 'x')));
  auto all = eStrings(*g);
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error().text(), "you blew the array Orvek");
}

TEST_F(TextTables, EStringAtReadsTheSlots) {
  start();
  // No extract: the fake KYRSE2.EXE's string tables serve, paired with the
  // E string of equal text or else as their own text.
  EXPECT_EQ(eStringAt(*g, 0x192630).value(), "Ashkari");
  EXPECT_EQ(eStringAt(*g, 0x199154).value(), "Nonaggression Pact");
  g->exe->slots[0x192630] = 658;
  EXPECT_EQ(eStringAt(*g, 0x192630).value(), "E658");
  auto none = eStringAt(*g, 0x178000);  // a zero pointer
  ASSERT_FALSE(none);
  EXPECT_THAT(none.error().text(), ::testing::StartsWith("no E string is stored at 0x178000"));
}

TEST_F(TextTables, TechnologyNames) {
  start();
  EXPECT_EQ(techName(*g, 0).value(), "Founding Lore");
  EXPECT_EQ(techAppName(*g, 0).value(), "Vessic Lens");
  EXPECT_EQ(hullName(*g, 1, false).value(), techName(*g, 543).value());
  EXPECT_EQ(hullName(*g, 1, true).value(), techName(*g, 552).value());
  auto missing = techAppName(*g, 700);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "TECHNAME.LBX has no application 700");

  // Runs of zeros separate as one; a name past the end is empty.
  const Bytes names{0, 0, 'A', 'l', 'p', 'h', 'a', 0, 0, 'B', 'e', 't', 'a', 0};
  replace(*g, "TECHNAME.LBX", testkit::lbxArchive({names}));
  EXPECT_EQ(techName(*g, 0).value(), "");
  EXPECT_EQ(techName(*g, 1).value(), "Alpha");
  EXPECT_EQ(techName(*g, 2).value(), "Beta");
  EXPECT_EQ(techName(*g, 3).value(), "");
}

TEST_F(TextTables, FontColors) {
  start();
  using C = std::array<std::uint8_t, 8>;
  EXPECT_EQ(fontColors2(*g, 0, 10, 20), (C{10, 20, 20, 20, 20, 20, 20, 20}));
  EXPECT_EQ(fontColors2(*g, 2, 10, 20), (C{10, 20, 11, 20, 20, 20, 20, 20}));
  EXPECT_EQ(fontColors2(*g, 3, 20, 20), (C{20, 20, 20, 20, 20, 20, 20, 20}));
  EXPECT_EQ(fontColors2(*g, 3, 255, 20), (C{255, 20, 0, 20, 20, 20, 20, 20}));  // bytes wrap
  EXPECT_EQ(fontColors2(*g, 4, 10, 20), (C{10, 20, 19, 20, 20, 20, 20, 20}));
  EXPECT_EQ(fontColors2(*g, 5, 10, 20), (C{0, 10, 19, 19, 19, 20, 20, 20}));
  EXPECT_EQ(fontColors2(*g, -1, 10, 20), C{});
  g->zelFontColorsOffset = 15;
  EXPECT_EQ(fontColors2(*g, 2, 10, 20), (C{10, 20, 15, 20, 20, 20, 20, 20}));
  EXPECT_EQ(g->zelFontColorsOffset, 0);
  EXPECT_EQ(fontColors2(*g, 2, 10, 20)[2], 11);
}

}  // namespace
}  // namespace starmantle::game
