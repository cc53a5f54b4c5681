#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "base/files.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/newgame/empires.h"
#include "game/newgame/empires_fixture_test.h"
#include "lbx/archive.h"
#include "save/file.h"
#include "testkit/lbx_writer.h"

namespace starmantle::game {
namespace {

using NewGameLeaders = EmpiresTest;

TEST_F(NewGameLeaders, TwoLeadersGetFiveFreshSkillsAndOneTwoTechnologies) {
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    s().Random.Set(seed);
    ASSERT_TRUE(initLeaders(g()));
    for (int i : {41, 52}) {
      const Leader& l = s().Leaders[static_cast<std::size_t>(i)];
      EXPECT_EQ(std::popcount(l.CommonSkills) + std::popcount(l.SpecialSkills), 5)
          << "leader " << i << " seed " << seed;
      // No skill at both its levels: the two rows of a pair never both held.
      for (int k = 0; k < 27; ++k) {
        const skillRowFields a = skillRow(g(), 2 * k), b = skillRow(g(), 2 * k + 1);
        const std::uint32_t set = a.kind == 0 ? l.CommonSkills : l.SpecialSkills;
        if (a.kind != 0 && a.kind != (i == 41 ? 2 : 1)) continue;
        EXPECT_FALSE((set & static_cast<std::uint32_t>(a.mask)) != 0 &&
                     (set & static_cast<std::uint32_t>(b.mask)) != 0)
            << "leader " << i << " pair " << k << " seed " << seed;
      }
    }
    const Leader& l65 = s().Leaders[65];
    EXPECT_LE(l65.Techs[0], 101);
    EXPECT_GE(l65.Techs[1], 102);
    EXPECT_LE(l65.Techs[1], 203);
  }
  // Everyone else is the archive's record with its skill value.
  const Leader& l3 = s().Leaders[3];
  EXPECT_EQ(save::CString(l3.Name), "Leader 3");
  EXPECT_EQ(l3.Status, -1);
  for (int i = 0; i < kMaxLeaders; ++i)
    EXPECT_EQ(s().Leaders[static_cast<std::size_t>(i)].SkillValue, officerSkillValue(g(), i)) << i;
}

TEST_F(NewGameLeaders, SkillValueBySkillsAndTechnologies) {
  auto mask = [&](int row) { return static_cast<std::uint32_t>(skillRow(g(), row).mask); };
  struct Case {
    const char* what;
    int type;
    std::uint32_t common, special;
    std::array<std::uint8_t, 3> techs;
    int want;
  };
  // Rows 2 and 3 count 3 and 6 for a captain, 1 and 2 for a colony leader;
  // row 4 its points (4); captains' special row 33 its points (6), not for a
  // colony leader; a technology of a field under 1000 research 1, else 3; a
  // technology without a field makes the sum so far 1.
  const Case cases[] = {
      {"captain row 3", 0, mask(3), 0, {}, 6},
      {"colony leader row 3", 1, mask(3), 0, {}, 2},
      {"captain row 2", 0, mask(2), 0, {}, 3},
      {"colony leader row 2", 1, mask(2), 0, {}, 1},
      {"row 4", 1, mask(4), 0, {}, 4},
      {"captain special", 0, 0, mask(33), {}, 6},
      {"colony leader, captain's special", 1, 0, mask(33), {}, 0},
      {"cheap and dear fields", 0, 0, 0, {10, 60, 0}, 1 + 3},
      {"no field after points", 0, mask(4), 0, {230, 10, 0}, 1 + 1},
  };
  for (const Case& c : cases) {
    Leader& l = s().Leaders[0];
    l = Leader{};
    l.Type = static_cast<std::uint8_t>(c.type);
    l.CommonSkills = c.common;
    l.SpecialSkills = c.special;
    l.Techs = c.techs;
    EXPECT_EQ(officerSkillValue(g(), 0), c.want) << c.what;
  }
}

TEST_F(NewGameLeaders, TheArchiveByLanguageAndItsShape) {
  g().settings.Data[210] = 5;  // an unknown language reads the English archive
  EXPECT_TRUE(initLeaders(g()));
  g().settings.Data[210] = 1;
  auto german = initLeaders(g());
  ASSERT_FALSE(german);
  EXPECT_NE(german.error().text().find("HERODATG.LBX"), std::string::npos) << german.error().text();

  g().settings.Data[210] = 0;
  auto refused = [&](const Bytes& table) {
    g().lbx.clear();
    EXPECT_TRUE(base::writeFileAtomic(rg.dir() / "HERODATA.LBX", testkit::lbxArchive({table})));
    auto r = initLeaders(g());
    return r ? std::string() : r.error().text();
  };
  EXPECT_EQ(refused(testkit::lbxTable(67, 60, Bytes(67 * 60))), "HERODATA.LBX: record size 60");
  EXPECT_EQ(refused(testkit::lbxTable(66, 59, Bytes(66 * 59))),
            "HERODATA.LBX: 66 leaders, want 67");
}

}  // namespace
}  // namespace starmantle::game
