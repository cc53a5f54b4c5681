/*
 * Checks the leaders' texts directly and the hire popup by scripted clicks. The text tests write
 * leader, player and colony fields into the fixture's game, call one function and compare the
 * result with strings read from that same game, so the wording itself is not fixed here. The
 * capital test also records the random draws, because their number and ranges are part of what it
 * checks. The popup tests go through one helper that prepares a small game, plays the script and
 * returns whether the leader was hired and which field state the popup ended in.
 */
#include "game/fleet/leader_popups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/core/fixture_test.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/fleet/services.h"
#include "game/galaxy/popup_frame.h"
#include "random/draw_log.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

// The fixture game belongs to the test object, so changes to leaders or settings do not reach the
// next test. The fatal assertion in SetUp keeps a test body from running on a game that failed to
// build.
class LeaderTexts : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rg.ok()) << rg.error(); }
  Game& g() { return rg.game(); }
  save::Leader& leader(int i) { return g().state->Leaders[static_cast<std::size_t>(i)]; }
  // The field is cleared first so that a shorter title leaves no tail of the one before. The copy
  // has no bound of its own: the text must fit the title field.
  void setTitle(int i, const std::string& t) {
    leader(i).Title.fill(0);
    std::copy(t.begin(), t.end(), leader(i).Title.begin());
  }
  testkit::RulesGame rg;
};

// The rank string is a base plus the level: 776 for type 0 and 782 for type 1, so an owned type 1
// leader of level 5 expects string 787.
TEST_F(LeaderTexts, NameByLevelLanguageAndTitle) {
  save::Leader& l = leader(3);
  l.Owner = -1;
  l.Type = 0;
  const std::string name = save::CString(l.Name);
  struct Level {
    int owner, experience, picks30, type, rank;
  };
  // Unowned leaders take the level from experience alone (4 at most);
  // owned ones their owned level, 5 with pick 30.
  for (const Level& c :
       {Level{-1, 499, 0, 0, 776 + 3}, Level{-1, 500, 0, 0, 776 + 4},
        Level{-1, 1200, 1, 1, 782 + 4}, Level{0, 1200, 1, 1, 782 + 5}, Level{0, 59, 1, 0, 776}}) {
    l.Owner = static_cast<std::int8_t>(c.owner);
    l.Experience = static_cast<std::int16_t>(c.experience);
    l.Type = static_cast<std::uint8_t>(c.type);
    // The pick is written to player 0 even when the leader is unowned. The row with owner -1 and
    // the pick set therefore shows that it does not raise such a leader: 1200 experience still
    // gives 4.
    g().state->Players[0].Picks[30] = static_cast<std::int8_t>(c.picks30);
    EXPECT_EQ(leaderName(g(), 3, false), eStr(g(), c.rank) + " " + name) << c.experience;
  }

  struct Title {
    int language, leader;
    std::string title;
    int word;  // hStrings number; -1 none
  };
  // In language 2 a vowel of either case selects word 390; before a consonant the leader decides,
  // 272 for 3 and 386 for 10. Language 0 goes by the leader even before "Eager". Language 4 and an
  // empty title take no word.
  const Title cases[] = {
      {2, 3, "Ardent", 390}, {2, 3, "ember", 390}, {2, 3, "Bold", 272}, {2, 10, "Bold", 386},
      {0, 60, "Eager", 386}, {0, 3, "Eager", 272}, {4, 3, "Eager", -1}, {3, 22, "", -1},
  };
  for (const Title& c : cases) {
    g().settings.Data[210] = static_cast<std::uint8_t>(c.language);
    // Owner, experience and type are fixed so that the rank stays the same and only the joining
    // word and the title vary.
    leader(c.leader).Owner = -1;
    leader(c.leader).Experience = 0;
    leader(c.leader).Type = 0;
    setTitle(c.leader, c.title);
    const std::string plain = leaderName(g(), c.leader, false);
    const std::string word = c.word < 0 ? "" : hMessage(g(), c.word);
    EXPECT_EQ(leaderName(g(), c.leader, true), plain + word + c.title)
        << c.language << " " << c.leader << " " << c.title;
  }
}

TEST_F(LeaderTexts, ExperienceAgainstTheNextLevel) {
  // The fake RULTEXT message 31 is "Green crew (%d)": the "%d" inside its
  // parentheses is the format.
  save::Leader& l = leader(5);
  l.Owner = 0;
  // The second number is the first threshold above the experience: 100 has passed 60 and shows
  // 150, while 499 still shows 500.
  for (auto [xp, want] : {std::pair{0, "0/60"}, std::pair{100, "100/150"},
                          std::pair{499, "499/500"}, std::pair{600, "600/1000"}}) {
    l.Experience = static_cast<std::int16_t>(xp);
    EXPECT_EQ(officerExperience(g(), 5), want);
  }
}

TEST_F(LeaderTexts, TechnologiesOfALeader) {
  save::Leader& l = leader(6);
  l.Techs = {0, 0, 0};
  EXPECT_EQ(leaderTechnologyString(g(), 0, 6).value(), eStr(g(), 12));
  // The zero in the middle leaves a gap between two technologies. The text must still open with
  // string 208 and hold a separator; with all three at zero it is string 12 alone.
  l.Techs = {5, 0, 9};
  const std::string got = leaderTechnologyString(g(), 0, 6).value();
  EXPECT_EQ(got.find(eStr(g(), 208)), 0u) << got;
  EXPECT_NE(got.find(", "), std::string::npos) << "the separator between two" << got;

  // Leader 47 brings the gift of an even first pick.
  leader(47).Techs = {0, 0, 0};
  // An odd first pick gives the text for no technologies and an even one does not, with the
  // leader's own list empty both times.
  g().state->Players[1].Picks[0] = 1;
  EXPECT_EQ(leaderTechnologyString(g(), 1, 47).value(), eStr(g(), 12));
  g().state->Players[1].Picks[0] = 2;
  EXPECT_NE(leaderTechnologyString(g(), 1, 47).value(), eStr(g(), 12));
}

TEST_F(LeaderTexts, CapitalOrOneDrawPerColony) {
  State& s = *g().state;
  s.NumColonies = 5;
  for (int c = 0; c < 5; ++c) {
    // Player 1 gets colonies 0, 2 and 4, player 0 gets 1 and 3. Building 9 marks the capital and
    // starts cleared everywhere.
    s.Colonies[static_cast<std::size_t>(c)].Owner = static_cast<std::int8_t>(c % 2 == 0 ? 1 : 0);
    s.Colonies[static_cast<std::size_t>(c)].Buildings[9] = 0;
  }
  s.Colonies[4].Buildings[9] = 1;
  {
    random::DrawLog log;
    EXPECT_EQ(playerCapitolWorld(g(), 1), 4);
    EXPECT_TRUE(log.draws().empty()) << "a capital draws nothing";
  }
  s.Colonies[4].Buildings[9] = 0;
  {
    random::DrawLog log;
    const int c = playerCapitolWorld(g(), 1);
    // The n-th owned colony draws from n values and replaces the choice on a 1. This gives each of
    // the three an equal chance: the second, for example, is kept with 1/2 x 2/3 = 1/3.
    EXPECT_EQ(log.ranges(), (std::vector<std::uint32_t>{1, 2, 3}));
    // The last colony whose draw gave 1.
    int want = -1;
    for (std::size_t i = 0; i < 3; ++i) {
      // Draw i belongs to colony 2 x i, since the player's colonies are the even ones.
      if (log.draws()[i].value == 1) want = static_cast<int>(2 * i);
    }
    EXPECT_EQ(c, want);
  }
  {
    random::DrawLog log;
    EXPECT_EQ(playerCapitolWorld(g(), 3), -1);
    EXPECT_TRUE(log.draws().empty());
  }
}

// The hire popup over the main screen, driven by clicks.
class HirePopup : public testing::PopupTest {
 protected:
  // The leader is unowned and on offer to player 0, whose money is bc. The offer must name leader
  // 12, the one the popup is later called with.
  static void prepare(Game& g, int difficulty, int bc) {
    State& s = *g.state;
    s.NumPlayers = 2;
    s.PlayerNum = 0;
    s.NumStars = 1;
    s.Stars[0].Planets.fill(-1);
    s.NumColonies = 0;
    g.settings.Data[212] = static_cast<std::uint8_t>(difficulty);
    save::Leader& l = s.Leaders[12];
    l.Owner = -1;
    l.Status = 4;
    l.SkillValue = 10;
    l.Experience = 0;
    s.Players[0].OfficerForHire = 12;
    s.Players[0].BC = bc;
  }
  // The fake popup stands at (170, 10): reject and hire buttons below.
  static constexpr int kRejectX = 260, kHireX = 400, kButtonY = 246;

  struct Outcome {
    bool hired = false;
    int states = 0;
  };
  // Runs the popup once. A popup error is passed on through the run's result and fails the check
  // at the end, with hired left false.
  Outcome hire(int difficulty, int bc, const std::vector<testing::Step>& script,
               bool onLeadersScreen = false) {
    Outcome out;
    auto r = run(
        script, [&](Game& g) { prepare(g, difficulty, bc); },
        [&](Game& g) -> Result<void> {
          if (onLeadersScreen) {
            g.mp->onOfficerScreen = true;
            g.mp->officer = 12;
          }
          auto h = randomNewOfficerPopup(g, 0, 12);
          if (!h) return fail(h.error());
          out.hired = *h;
          out.states = g.mp->fieldState;
          // Checked in every run: however the popup was closed, it must leave no player set and no
          // saved fields behind.
          EXPECT_EQ(g.mp->playerN, -1);
          EXPECT_TRUE(g.mp->fieldSaves.empty());
          return {};
        });
    EXPECT_TRUE(r) << r.error().text();
    return out;
  }
};

// The first click hires and the second, outside the popup, dismisses the answer, which is field
// state 3.
TEST_F(HirePopup, AtLowDifficultyTheAnswerStaysUntilAClick) {
  // Cost: skill value 10 x level 1 x 10 = 100.
  const Outcome o = hire(0, 500, {testing::click(kHireX, kButtonY), testing::click(50, 50)});
  EXPECT_TRUE(o.hired);
  EXPECT_EQ(o.states, 3);
}

// Each script holds a single click, so no second one is there to dismiss an answer.
TEST_F(HirePopup, AtDifficultyTwoItClosesAtOnce) {
  EXPECT_TRUE(hire(2, 500, {testing::click(kHireX, kButtonY)}).hired);
  EXPECT_FALSE(hire(2, 500, {testing::click(kRejectX, kButtonY)}).hired);
}

// The player has 10 against a cost of 100, so a click where the hire button would stand hires
// nobody.
TEST_F(HirePopup, ABrokePlayerOnlyCloses) {
  // State 2: no hire button; the first click anywhere closes.
  const Outcome o = hire(0, 10, {testing::click(kHireX, kButtonY)});
  EXPECT_FALSE(o.hired);
  EXPECT_EQ(o.states, 2);
}

// Difficulty and money are those of the two-click case; only the leaders screen flag differs, and
// one click is enough.
TEST_F(HirePopup, OnTheLeadersScreenItClosesAtOnce) {
  EXPECT_TRUE(hire(0, 500, {testing::click(kHireX, kButtonY)}, true).hired);
}

}  // namespace
}  // namespace starmantle::game
