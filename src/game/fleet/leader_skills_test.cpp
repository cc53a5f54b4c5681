/*
 * Checks the skill texts, the count of skill lines and the help list built from that count. The
 * language is switched by writing the settings byte, after which the texts come from small test
 * archives whose strings name their own skill and language. The help list tests set the listed
 * leaders, the view and the number of icons in the game's state and compare record positions with
 * the expected sums.
 */
#include "game/fleet/leader_skills.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files.h"
#include "game/core/state.h"
#include "game/fleet/fleet_icons.h"
#include "game/fleet/leader_popups.h"
#include "game/fleet/leaders_state.h"
#include "game/galaxy/main_screen_state.h"
#include "testkit/game/rules_game.h"
#include "testkit/lbx_writer.h"

namespace starmantle::game {
namespace {

// Each test gets a game and directory of its own, so an archive overwritten by one test does not
// reach another. The language goes into byte 210 of the settings, where the tested code picks it
// up.
class LeaderSkills : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rg.ok()) << rg.error(); }
  Game& g() { return rg.game(); }
  save::Leader& leader(int i) { return g().state->Leaders[static_cast<std::size_t>(i)]; }
  void setLanguage(int l) { g().settings.Data[210] = static_cast<std::uint8_t>(l); }
  testkit::RulesGame rg;
};

TEST_F(LeaderSkills, TheArchiveOfTheLanguage) {
  // Languages 0 and 5 lie outside 1 to 4 and must both give the default archive.
  const std::pair<int, const char*> cases[] = {{0, "SKILLDES.LBX"}, {1, "GERSKILL.LBX"},
                                               {2, "FRESKILL.LBX"}, {4, "ITASKILL.LBX"},
                                               {5, "SKILLDES.LBX"}};
  for (auto [language, want] : cases) {
    setLanguage(language);
    EXPECT_EQ(skillDescriptionLBXName(g()), want) << language;
  }
  setLanguage(1);
  ASSERT_TRUE(loadOfficerSkillNameDescriptions(g()));
  EXPECT_EQ(g().off->skillNames[26], "Skill_26_L1");
  EXPECT_EQ(g().off->skillDescs[0], "%s lends skill 0 a bonus of %hi.");
}

TEST_F(LeaderSkills, AShortTableIsAnArchiveError) {
  // Only the first table is short, with 26 records of 4 bytes; the second is complete. The error
  // must therefore name entry 0.
  std::vector<std::uint8_t> names(26 * 4, 'n'), descs(27 * 4, 'd');
  const Bytes archive = testkit::lbxArchive(
      {testkit::lbxTable(26, 4, names), testkit::lbxTable(27, 4, descs)});
  // Replaces the archive in the game's directory, so it has to happen before the load below.
  ASSERT_TRUE(base::writeFileAtomic(rg.dir() / "SKILLDES.LBX", archive));
  setLanguage(0);
  // A marker to show that the failed load leaves the texts held before it untouched.
  g().off->skillNames[0] = "kept";
  auto r = loadOfficerSkillNameDescriptions(g());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "SKILLDES.LBX: entry 0 holds 26 skill texts, want 27");
  EXPECT_EQ(g().off->skillNames[0], "kept");
}

TEST_F(LeaderSkills, TheHelpTextOfASkill) {
  save::Leader& l = leader(9);
  l.Owner = 0;
  // The bonus is what the caller passes and shown is what the text must contain; they differ only
  // for skills 28 and 29, where a passed 1 becomes 10 or 15.
  struct Case {
    int skill, bonus, language;
    bool titled;
    std::string title;
    int shown;
    bool separator;
  };
  // Skills 2n and 2n + 1 share name and format; 28 and 29 show fixed
  // bonuses; language 4 never appends the separator.
  const Case cases[] = {
      {6, 3, 0, true, "Skill 3 L0", 3, true},    {7, 4, 0, true, "Skill 3 L0", 4, true},
      {28, 1, 0, true, "Skill 14 L0", 10, true}, {29, 1, 0, false, "Skill 14 L0", 15, false},
      {6, 3, 4, true, "Skill 3 L4", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.skill << " " << c.language << " " << c.titled);
    setLanguage(c.language);
    // Cleared for each case, because the untitled case follows titled ones and would otherwise
    // keep their title.
    l.Title.fill(0);
    if (c.titled) std::copy_n("Brave", 5, l.Title.begin());
    auto h = officerSkillHelpText(g(), c.skill, c.bonus, 9);
    ASSERT_TRUE(h) << h.error().text();
    EXPECT_EQ(h->title, c.title);
    // The expected name comes from leaderName itself, so this test depends only on the separator
    // after it. The untitled case has none even in language 0.
    const std::string name = leaderName(g(), 9, true) + (c.separator ? "," : "");
    EXPECT_EQ(h->text, name + " lends skill " + std::to_string(c.skill / 2) + " a bonus of " +
                           std::to_string(c.shown) + ".");
  }
}

TEST_F(LeaderSkills, SkillLinesAndTheHelpList) {
  // A captain with two common skills (rows 0 and 1) and special bit 30,
  // which only a captain's row (30) has: three lines; as a colony leader
  // two.
  for (int i : {10, 11}) {
    // Both leaders hold the same skills, so the difference in the count comes from their type
    // alone.
    leader(i).CommonSkills = 0b11;
    leader(i).SpecialSkills = 1u << 30;
  }
  leader(10).Type = 0;
  leader(11).Type = 1;
  fltScreen& f = *g().flt;
  // Slots 1 and 3 stay at -1 and must count 0; the two leaders sit in slots 0 and 2 so that a gap
  // lies between them.
  f.officerIDs.fill(-1);
  f.officerIDs[0] = 10;
  f.officerIDs[2] = 11;
  EXPECT_EQ(nSkillsPerOfficerDisplayed(g()), (std::array<int, 4>{3, 0, 2, 0}));

  // The colony view: the panels of the listed leaders start below their
  // skill lines (records 3 + slot); an empty slot's stays.
  g().ms->officerScrnType = 1;
  auto colony = officerScreenHelpList(g());
  ASSERT_EQ(colony.size(), 16u);
  // Three lines move the top from 38 to 38 + 51 + 16 = 105. The panels start 109 apart, so the
  // empty slot 1 stays at 147.
  EXPECT_EQ(colony[3].Y1, 38 + 17 * 3 + 16);
  EXPECT_EQ(colony[4].Y1, 38 + 109);
  EXPECT_EQ(colony[5].Y1, 38 + 218 + 17 * 2 + 16);

  // The ship view (records 2 + slot) ends with the grid: one record over it
  // without icon fields, else one per empty place.
  g().ms->officerScrnType = 0;
  struct Case {
    int added;
    std::size_t size;
  };
  // The list keeps 18 records and then adds the grid's: one when no icon was added, 15 - 7 = 8 for
  // seven icons, none for fifteen.
  for (const Case& c : {Case{0, 19}, Case{7, 26}, Case{15, 18}}) {
    f.nAdded = static_cast<std::int16_t>(c.added);
    auto ships = officerScreenHelpList(g());
    // Fatal on purpose, since record 18 is read below and does not exist when the size is wrong.
    ASSERT_EQ(ships.size(), c.size) << c.added;
    EXPECT_EQ(ships[2].Y1, 38 + 17 * 3 + 16);
    if (c.added == 0) {
      EXPECT_EQ(ships[18].ID, 333);
      EXPECT_EQ((std::array<std::int64_t, 4>{ships[18].X1, ships[18].Y1, ships[18].X2,
                                             ships[18].Y2}),
                (std::array<std::int64_t, 4>{301, 16, 610, 198}));
    }
    if (c.added == 7) {
      // Place 7: column 2, row 1.
      EXPECT_EQ(ships[18].ID, 333);
      // Left is 301 + 2 x 63 = 427 and top is 16 + 62 = 78; the far corner lies 63 and 62 further
      // on.
      EXPECT_EQ((std::array<std::int64_t, 4>{ships[18].X1, ships[18].Y1, ships[18].X2,
                                             ships[18].Y2}),
                (std::array<std::int64_t, 4>{427, 78, 490, 140}));
    }
  }
}

}  // namespace
}  // namespace starmantle::game
