/*
 * Checks the landing's rules at three levels: the frame and planet text functions on their own,
 * the star name offer on a small fixture galaxy, and the whole screen on a headless host with
 * scripted input. Two tests for the bombing summary and its screen share the same fixture.
 * Expected bombing texts are written as E-string numbers, so they check the choice and order of
 * lines and not their wording.
 */
#include "game/colony/colony_landing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/colony/colony_bombing.h"
#include "game/colony/colony_fixture_test.h"
#include "game/colony/services.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/turn/turn_bombing.h"

namespace starmantle::game {
namespace {

using ColonyLanding = ColonyRulesTest;

// Frames 0, 3 and 63 lie beside the ones with sounds and must give the default, which starts and
// fades nothing.
TEST(ColonyLandingFrames, SoundsAndPlanetData) {
  struct Case {
    int frame;
    landingSound sound;
  };
  for (const Case k : {Case{0, {}}, Case{1, {58, 0, -1}}, Case{2, {58, 1, -1}}, Case{3, {}},
                       Case{57, {57, 2, 0}}, Case{62, {57, 3, 1}}, Case{63, {}}}) {
    EXPECT_EQ(landingSoundAt(k.frame), k.sound) << k.frame;
  }
  EXPECT_FALSE(landingShowsPlanetData(61, 64));
  EXPECT_TRUE(landingShowsPlanetData(62, 64));
  EXPECT_TRUE(landingShowsPlanetData(63, 64));
}

TEST_F(ColonyLanding, PlanetData) {
  using L = std::vector<planetDataLine>;
  planet(1, 0, 2);  // a gas giant, no colony
  const L giant = planetDataLines(g, 1);
  ASSERT_EQ(giant.size(), 2u);
  EXPECT_EQ(giant[1], (planetDataLine{60, "Gas giant", false}));

  // With no special the list stops at y 120; the special's line at 140 is tested below.
  s.Planets[0].Special = 0;
  const L home = planetDataLines(g, 0);
  std::vector<int> ys;
  for (const auto& l : home) ys.push_back(l.y);
  EXPECT_EQ(ys, (std::vector<int>{40, 60, 80, 100, 120}));
  // The fixture's star and the colony's owner have no names.
  EXPECT_EQ(home[0].text, " , a world of the ");
  EXPECT_TRUE(home[1].wrapped);
  // 12 is the first value of specialName's second range: 693 + (12 - 12) = 693.
  s.Planets[0].Special = 12;
  const L special = planetDataLines(g, 0);
  ASSERT_EQ(special.size(), 6u);
  EXPECT_EQ(special[5], (planetDataLine{140, "Singing winds", true}));
}

TEST_F(ColonyLanding, OnlyAStarsFirstColonyNamesTheStar) {
  planet(1, 0);
  g.settings.Data[6] = 1;
  // Planet 1 is at the star but has no colony yet, so the fixture's own colony is the only one.
  EXPECT_TRUE(landingOffersStarName(g, 0));
  colony(1, 0, 1);
  EXPECT_FALSE(landingOffersStarName(g, 0)) << "a second colony at the star";
  // Brings the count back to one, so that the setting alone decides the next result.
  s.Planets[1].Colony = -1;
  g.settings.Data[6] = 0;
  EXPECT_FALSE(landingOffersStarName(g, 0)) << "the landing setting off";
}

TEST_F(ColonyLanding, BombingSummaryLines) {
  bombHits h;
  h.Attacker = 1;
  h.Colony = 0;
  auto text = bombingSummaryText(g, h);
  ASSERT_TRUE(text) << text.error().text();
  EXPECT_EQ(*text, "E51") << "nothing lost: the first line only";

  h.PopKilled = 3, h.MarinesKilled = 2, h.ArmorKilled = 1, h.Accident = 1, h.BioPopKilled = 4;
  // Twelve buildings are marked but ten E55 lines are expected, as the five lines before them use
  // up part of the fifteen.
  for (int id = 1; id <= 12; ++id) h.Destroyed[static_cast<std::size_t>(id)] = 1;
  auto count = [](const std::string& t, const std::string& what) {
    int n = 0;
    for (std::size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
    return n;
  };
  text = bombingSummaryText(g, h);
  ASSERT_TRUE(text);
  // Five entries of three characters each, which fixes their order as well.
  EXPECT_EQ(text->substr(0, 15), "E51E29E24E17E27");
  EXPECT_EQ(count(*text, "E55"), 10) << "fifteen lines in all";
  h.Emptied = 1;
  text = bombingSummaryText(g, h);
  ASSERT_TRUE(text);
  EXPECT_EQ(count(*text, "E55"), 11) << "the emptied line whatever the count";
}

TEST_F(ColonyLanding, BombingWithoutAPlanetKeepsTheScreensPlace) {
  // Without a planet there is no star or orbit to look up, so the values set below must come
  // through unchanged, while the screen still moves on to returnScreen.
  colony(1, 1, 0).Planet = -1;
  g.cscr->starHandle = 4, g.cscr->orbitN = 2, g.cscr->planet = 7;
  g.returnScreen = 39;
  bombHits h;
  h.Attacker = 0;
  h.Colony = 1;
  auto text = bombingSummaryText(g, h);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "E51");
  colonyBombingScreen(g, h);
  EXPECT_EQ(g.colonyHandle, 1);
  EXPECT_EQ(g.cscr->starHandle, 4);
  EXPECT_EQ(g.cscr->planet, 7);
  EXPECT_EQ(g.currentScreen, 39);
}

// The landing screen as the game of a headless host over colony 0 on the
// first planet of star 0: one click ends it, after the occupation question
// of a conquered colony whose policy is still open.
class LandingScreen : public testing::PopupTest {};

TEST_F(LandingScreen, AConqueredColonyIsAskedItsOccupationFirst) {
  // The last column is the policy expected at the end. Each case starts from 4: a yes gives 0, a
  // no gives 3, government 4 settles on 3 without a question, and a colonist who is not conquered
  // leaves the 4 alone.
  const struct {
    const char* what;
    int government;
    bool conquered;
    bool answer;
    bool asked;
    int occupation;
  } cases[] = {
      {"yes", 0, true, true, true, 0},
      {"no", 0, true, false, true, 3},
      {"government 4 decides unasked", 4, true, true, false, 3},
      {"a new colony has no conquered colonists", 0, false, true, false, 4},
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    std::string question;
    auto r = run(
        {testing::pause(), testing::click(320, 240)},
        [&](Game& g) {
          State& s = *g.state;
          s.NumPlayers = 2;
          s.PlayerNum = 0;
          s.NumStars = 1;
          s.Stars[0].Planets.fill(-1);
          s.Stars[0].Planets[0] = 0;
          save::Planet& p = s.Planets[0];
          p.Star = 0, p.Orbit = 0, p.Type = 3, p.Size = 2, p.Climate = 5, p.Colony = 0;
          save::Colony& col = s.Colonies[0];
          col.Owner = 0, col.Planet = 0, col.Climate = 5, col.Occupation = 4, col.PopCount = 1;
          col.Colonists[0].SetRaceSlot(1);
          // Needed for the question: sumColonists passes over colonists who are not in place.
          col.Colonists[0].SetInPlace(true);
          col.Colonists[0].SetConquered(c.conquered);
          s.Players[0].Picks[0] = static_cast<std::int8_t>(c.government);
          // Turns the star name offer off; with a single colony at the star its popup would
          // otherwise open after the click.
          g.settings.Data[6] = 0;
          g.screenData[0] = 0, g.screenData[1] = 0;
          // Stands in for the confirmation box, noting each text and giving the scripted answer.
          g.col->hooks.ask = [&](Game& gg, const std::string& text) -> Result<bool> {
            asked.push_back(text);
            question = eStr(gg, 180);
            return c.answer;
          };
        },
        [](Game& g) { return colonyLandingScreen(g); },
        [&](Game& g) {
          EXPECT_EQ(g.state->Colonies[0].Occupation, c.occupation) << c.what;
          EXPECT_EQ(g.currentScreen, 1) << c.what;
        });
    ASSERT_TRUE(r) << c.what << ": " << r.error().text();
    // Compares the whole list, so a question put twice fails as well as a missing one.
    EXPECT_EQ(asked, c.asked ? std::vector<std::string>{question} : std::vector<std::string>{})
        << c.what;
  }
}

}  // namespace
}  // namespace starmantle::game
