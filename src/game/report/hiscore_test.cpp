// The end of a game: the score screen's icons and total, and the score's
// way into the hall of fame with and without a screen.
#include "game/report/hiscore.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/log.h"
#include "fakegame/fakegame.h"
#include "game/core/game.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/report/hof.h"
#include "game/report/report_fixture_test.h"
#include "game/report/services.h"
#include "testkit/game_in_progress.h"
#include "testkit/temp_dir.h"

namespace starmantle::game {
namespace {

// An elimination's stardate as the 16-bit entry keeps it.
constexpr auto kDate = static_cast<std::int16_t>(35050 - 65536);

class HiScoreRules : public ReportRulesTest {
 protected:
  void SetUp() override {
    ReportRulesTest::SetUp();
    if (HasFatalFailure()) return;
    State& s = *g->state;
    s.NumPlayers = 4;
    for (int p = 0; p < 4; ++p)
      s.Players[static_cast<std::size_t>(p)].Race = static_cast<std::uint8_t>(3 * p + 1);
    s.Random.Seed = 777;
  }

  // A colony of player 0 whose colonists belong to the owners given
  // (owner code, count).
  void colony(const std::vector<std::pair<int, int>>& owners) {
    State& s = *g->state;
    save::Colony& c = s.Colonies[static_cast<std::size_t>(s.NumColonies++)];
    c.Owner = 0;
    for (const auto& [owner, n] : owners) {
      for (int k = 0; k < n; ++k) c.Colonists[c.PopCount++].SetRaceSlot(owner);
    }
  }
  // The races of the population icons, in icon order.
  std::vector<int> iconRaces() {
    const hofState& h = hofRec(*g);
    std::vector<int> out;
    for (int i = 0; i < h.popCount; ++i) {
      const auto [c, k] = h.popIcons[static_cast<std::size_t>(i)];
      out.push_back(
          g->state->player(g->state->colony(c).Colonists[static_cast<std::size_t>(k)].RaceSlot())
              .Race);
    }
    return out;
  }
};

TEST_F(HiScoreRules, PopulationIconsShareSixteenByRace) {
  struct Case {
    std::vector<std::vector<std::pair<int, int>>> colonies;
    std::map<int, int> icons;  // race -> icons
  };
  const Case cases[] = {
      // Three colonists of one race: its share would be 16, three exist.
      {{{{0, 3}}}, {{1, 3}}},
      // 30 and 10: (30 x 160 / 40 + 5) / 10 = 12 and 4.
      {{{{1, 20}}, {{1, 10}, {2, 10}}}, {{4, 12}, {7, 4}}},
      // Colonists no empire owns are left out of the list and the shares.
      {{{{0, 2}, {9, 6}, {12, 4}}}, {{1, 2}}},
  };
  for (const Case& c : cases) {
    g->state->NumColonies = 0;
    g->state->Colonies = {};
    for (const auto& col : c.colonies) colony(col);
    setHiScorePopIconIds(*g, 0);
    std::map<int, int> got;
    for (int r : iconRaces()) ++got[r];
    EXPECT_EQ(got, c.icons);
  }
}

TEST_F(HiScoreRules, CapturedIconsLeaveTheRandomSequenceAlone) {
  struct Case {
    int captured;
    std::array<std::uint8_t, 8> war;
    std::array<std::int16_t, 8> eliminations;
    int icons;
  };
  const Case cases[] = {
      {20, {0, 1, 0, 0}, {0, 0, kDate, 0}, 16},
      {3, {0, 1, 1, 1}, {}, 3},
      // No rival at war and none eliminated: no icons, whatever was captured.
      {12, {}, {}, 0},
      // The player's own entry and empires past NumPlayers give nothing.
      {5, {1, 0, 0, 0, 1, 1}, {0, 0, 0, 0, kDate}, 0},
  };
  for (const Case& c : cases) {
    save::Player& me = g->state->Players[0];
    me.WarDeclared = c.war;
    me.Eliminations = c.eliminations;
    hofRec(*g).h.capturedPop = static_cast<std::int16_t>(c.captured);
    const std::uint32_t before = g->state->Random.Seed;
    buildCapturedColonistsArray(*g, 0);
    EXPECT_EQ(g->state->Random.Seed, before);
    const hofState& h = hofRec(*g);
    EXPECT_EQ(h.capCount, c.icons) << c.captured;
    EXPECT_TRUE(std::is_sorted(h.capRaces.begin(), h.capRaces.begin() + h.capCount));
    for (int i = 0; i < h.capCount; ++i) {
      const int race = h.capRaces[static_cast<std::size_t>(i)];
      EXPECT_TRUE(race == 4 || race == 7 || race == 10) << race;
    }
  }
}

TEST_F(HiScoreRules, TheTotalLine) {
  struct Case {
    std::int16_t total, modifier, final_;
    const char* text;
  };
  for (const Case& c : {Case{301, 110, 331, "(301 x 1.10) 331"},
                        Case{100, 200, 200, "(100 x 2.0) 200"}, Case{100, 90, 90, "(100 x .90) 90"},
                        Case{250, 100, 250, "250"}, Case{-1, 100, 0, "(-1 x 1.0) 0"}})
    EXPECT_EQ(totalScoreText(*g, c.total, c.modifier, c.final_), c.text);
}

TEST_F(HiScoreRules, WithoutAScreenTheScoreIsEnteredAndWritten) {
  ASSERT_TRUE(base::writeFileAtomic(dir.path() / "RACESTUF.LBX", fakegame::raceStuff()));
  State& s = *g->state;
  s.Stardate = 35100;
  colony({{0, 5}});
  const std::string name = "Vessa Tor";
  std::copy(name.begin(), name.end(), s.Players[0].EmperorName.begin());
  s.Players[0].Eliminations[1] = kDate;
  // A file of another version gives way to the default table before the
  // score is placed: its scores would have kept this one out.
  Bytes other(kHofSize, 0);
  other[0] = 7;
  for (std::size_t k = 0; k < 10; ++k) other[202 + 2 * k] = 0x7F, other[203 + 2 * k] = 0x7F;
  ASSERT_TRUE(base::writeFileAtomic(dir.path() / "HOF.Q7", other));
  auto r = endOfGameHiScore(*g, 0);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(g->currentScreen, kScreenMainMenu);
  auto file = base::readFile(dir.path() / "HOF.Q7");
  ASSERT_TRUE(file);
  hofImage f{};
  readHOFImage(f, *file);
  const hiScore& h = hofRec(*g).h;
  ASSERT_GT(h.final_, 415) << "above the default table's lowest band";
  const int place = hofPlace(f, h.final_);
  EXPECT_EQ(hofNameText(f, place), name);
  EXPECT_EQ(hofScore(f, place), h.final_);
  EXPECT_EQ(hofVersion(f), kHofVersion);
}

// The end of a game on screen: SAVE5.GAM's ending game loaded, then the
// score screen, the message and the hall of fame clicked through.
class EndOfGame : public testing::PopupTest {
 protected:
  void SetUp() override {
    PopupTest::SetUp();
    ASSERT_TRUE(base::writeFileAtomic(dir / "SAVE5.GAM", testkit::endingGame()));
  }
  static void load(Game& g) {
    auto r = loadGame(g, 4);
    ASSERT_TRUE(r && *r);
    g.currentScreen = kScreenNextTurn;
  }
  // A hall of fame whose scores are all the given one.
  void table(int score) {
    hofImage f{};
    f[0] = kHofVersion & 0xFF;
    for (std::size_t k = 0; k < 10; ++k) {
      f[202 + 2 * k] = static_cast<std::uint8_t>(score & 0xFF);
      f[203 + 2 * k] = static_cast<std::uint8_t>(score >> 8);
      f[2 + 20 * k] = 'A';
    }
    ASSERT_TRUE(base::writeFileAtomic(dir / "HOF.Q7", Bytes(f.begin(), f.end())));
  }
  struct Seen {
    std::string message;
    int flash = -2;
    std::int16_t score = 0;
  };
  Seen end(const std::vector<testing::Step>& script, bool cheated) {
    Seen seen;
    auto r = run(
        script,
        [cheated](Game& g) {
          load(g);
          g.state->Players[0].Cheated = cheated ? 1 : 0;
        },
        [](Game& g) { return endOfGameHiScore(g, 0); },
        [&seen](Game& g) {
          EXPECT_EQ(g.currentScreen, kScreenMainMenu);
          seen.message = g.ub->agentText;
          seen.flash = hofRec(g).entryFlash;
        });
    EXPECT_TRUE(r) << r.error().text();
    // The hall of fame clears the score record; the log keeps the score.
    const std::string said = "starmantle: score screen: player 0 scored ";
    for (const std::string& l : lines) {
      if (l.starts_with(said))
        seen.score = static_cast<std::int16_t>(std::stoi(l.substr(said.size())));
    }
    return seen;
  }
};

TEST_F(EndOfGame, BelowAllTenNothingIsToldOrWritten) {
  table(30000);
  const Bytes before = file("HOF.Q7");
  const Seen s = end({testing::click(300, 300), testing::key("esc")}, false);
  EXPECT_EQ(s.message, "");
  EXPECT_EQ(s.flash, -1);
  EXPECT_EQ(file("HOF.Q7"), before);
}

TEST_F(EndOfGame, AScoreEqualToTheBestIsEnteredAboveIt) {
  // The ending game's score on the fake data, found by a first run.
  const Seen first =
      end({testing::click(300, 300), testing::click(300, 300), testing::key("esc")}, false);
  ASSERT_GT(first.score, 0);
  freshDirectory();
  ASSERT_TRUE(base::writeFileAtomic(dir / "SAVE5.GAM", testkit::endingGame()));
  table(first.score);
  const Seen s =
      end({testing::click(300, 300), testing::click(300, 300), testing::key("esc")}, false);
  EXPECT_EQ(s.message.find(", yours is the best score of all!"), s.message.size() - 33)
      << s.message;
  EXPECT_EQ(s.flash, 9);
  hofImage f{};
  readHOFImage(f, file("HOF.Q7"));
  EXPECT_EQ(hofScore(f, 9), first.score);
  EXPECT_NE(hofNameText(f, 9), "A");
  EXPECT_EQ(hofNameText(f, 8), "A");
  EXPECT_EQ(hofNameText(f, 0), "A");
}

TEST_F(EndOfGame, ACheaterIsToldAndNothingIsWritten) {
  table(1);
  const Bytes before = file("HOF.Q7");
  const Seen s =
      end({testing::click(300, 300), testing::click(300, 300), testing::key("esc")}, true);
  EXPECT_EQ(s.message, "Cheaters are not remembered.");
  EXPECT_EQ(s.flash, 9) << "the row his score would have taken";
  EXPECT_EQ(file("HOF.Q7"), before);
}

}  // namespace
}  // namespace starmantle::game
