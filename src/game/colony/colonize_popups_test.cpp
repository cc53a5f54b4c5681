#include "game/colony/colonize_popups.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/colony/colony_fixture_test.h"
#include "game/colony/services.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/state.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/popup_frame.h"

namespace starmantle::game {
namespace {

// Star 0: empire 0's home (planet 0, colony 0) and the free planets 1 and
// 2; empire 0's colony ship 1 and outpost ship 2 there. The planet choice
// and the questions answer from queues.
class ColonizePrompt : public ColonyRulesTest {
 protected:
  void SetUp() override {
    ColonyRulesTest::SetUp();
    planet(1, 0), planet(2, 0);
    for (int i : {1, 2}) {
      save::Ship& sh = ship(i, 0, 0, 0);
      sh.Status = 0, sh.Location = 0;
      sh.Design.Type = static_cast<std::uint8_t>(i == 1 ? 1 : 4);
      sh.Design.Weapons[0].Weapon = 0, sh.Design.Weapons[1].Weapon = 0;
    }
    buildingCostIs(11, 400);
    g.col->hooks.ask = [this](Game&, const std::string& text) -> Result<bool> {
      asked.push_back(text);
      if (answers.empty()) return fail(std::string("no answer left"));
      const bool a = answers.front();
      answers.pop_front();
      return a;
    };
    g.col->hooks.choosePlanet = [this](Game&, int, bool outpost, bool ship) -> Result<int> {
      chosen.push_back(outpost ? "outpost" : ship ? "ship" : "base");
      if (picks.empty()) return fail(std::string("no pick left"));
      const int p = picks.front();
      picks.pop_front();
      return p;
    };
  }
  int show(int b, int ship, int outpost) {
    auto r = colonizeShow(g, 0, 0, b, ship, outpost);
    EXPECT_TRUE(r) << r.error().text();
    return r ? *r : 0;
  }
  bool done(int star) const { return (s.DoneColonizeCheck[0] >> star & 1) != 0; }

  std::vector<std::string> asked, chosen;
  std::deque<bool> answers;
  std::deque<int> picks;
};

TEST_F(ColonizePrompt, TheOutpostShipGoesFirstAndNeverLands) {
  g.settings.Data[6] = 1;
  picks = {1};
  EXPECT_EQ(show(-1, 1, 2), 1);
  EXPECT_EQ(chosen, std::vector<std::string>{"outpost"});
  const int c = s.Planets[1].Colony;
  ASSERT_GE(c, 0);
  EXPECT_EQ(s.Colonies[static_cast<std::size_t>(c)].IsOutpost, 1);
  EXPECT_NE(s.Ships[2].Status, 0) << "the outpost ship is used up";
  EXPECT_EQ(s.Ships[1].Status, 0);
  EXPECT_NE(g.currentScreen, 33);
}

TEST_F(ColonizePrompt, AShipsOwnTargetIsAskedAboutAndLands) {
  g.settings.Data[6] = 1;
  s.Ships[1].Design.Weapons[1].Weapon = 1, s.Ships[1].Design.Weapons[0].Weapon = 2;
  answers = {true};
  EXPECT_EQ(show(-1, 1, -1), 3);
  EXPECT_TRUE(chosen.empty()) << "no popup";
  EXPECT_EQ(asked, std::vector<std::string>{"Report 175"});
  EXPECT_GE(s.Planets[2].Colony, 0);
  EXPECT_EQ(colonyShipAutoColonization(s, 1), -1);
  EXPECT_EQ(s.Ships[1].Design.Weapons[0].Weapon, -1);
  EXPECT_EQ(g.currentScreen, 33);
  EXPECT_EQ(g.returnScreen, 39);
  EXPECT_EQ(g.screenData[0], 0);
  EXPECT_EQ(g.screenData[1], s.Planets[2].Orbit);

  // An outpost ship's target: report string 7; no declines for good.
  s.Ships[2].Design.Weapons[1].Weapon = 1, s.Ships[2].Design.Weapons[0].Weapon = 1;
  asked.clear();
  answers = {false};
  EXPECT_EQ(show(-1, -1, 2), 1);
  EXPECT_EQ(asked, std::vector<std::string>{"Report 176"});
  EXPECT_EQ(s.Planets[1].Colony, -1);
  EXPECT_TRUE(done(0));
  EXPECT_EQ(s.Stars[0].ColonizePromptOff & 1, 1);
}

TEST_F(ColonizePrompt, ColonyBasesAreSoldBackAtHalfPrice) {
  planet(3, 0);
  colony(3, 0, 3).Buildings[11] = 1;
  col().Buildings[11] = 1;
  s.Players[0].BC = 0;
  picks = {-1, -1};
  answers = {false, true};
  EXPECT_EQ(show(0, -1, -1), 1);
  EXPECT_EQ(chosen, (std::vector<std::string>{"base", "base"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"Report 174", "Report 174"}));
  EXPECT_EQ(colonyBaseRefund(g), 200);
  EXPECT_EQ(s.Players[0].BC, 400);
  EXPECT_EQ(col().Buildings[11], 0);
  EXPECT_EQ(s.Colonies[3].Buildings[11], 0);
  EXPECT_TRUE(done(0));
}

TEST_F(ColonizePrompt, TheLastFreePlanetSellsTheOtherBasesUnasked) {
  colony(4, 1, 2);  // planet 2 taken by another empire
  planet(3, 0);
  colony(3, 0, 3).Buildings[11] = 1;
  col().Buildings[11] = 1;
  s.Players[0].BC = 0;
  picks = {1};
  EXPECT_EQ(show(0, -1, -1), 1);
  EXPECT_TRUE(asked.empty());
  EXPECT_GE(s.Planets[1].Colony, 0);
  EXPECT_EQ(col().Buildings[11], 0) << "the base that founded it";
  EXPECT_EQ(s.Colonies[3].Buildings[11], 0);
  EXPECT_EQ(s.Players[0].BC, 200) << "one base sold back";
  EXPECT_TRUE(done(0));
}

// The popup's special for empire 0 at star 0: shown once, from the mark.
TEST_F(ColonizePrompt, TheStarsSpecialShownOnce) {
  struct Case {
    int special, popupBits, shown, specialAfter, bitsAfter;
  } cases[] = {
      {50, 0b01, 2, 0, 0b00},   // found by empire 0: shown, then leaves the star
      {51, 0b11, 0, 0, 0b10},   // found by empire 1: the mark is still spent
      {90, 0b01, 10, 0, 0b00},  // kind 10 shows to all
      {4, 0b01, 4, 4, 0b00},    // the star's own special stays
      {50, 0b10, 0, 50, 0b10},  // no mark for empire 0: nothing
  };
  for (const Case& c : cases) {
    s.Stars[0].Special = static_cast<std::uint8_t>(c.special);
    s.Stars[0].SpecialPopup = static_cast<std::uint8_t>(c.popupBits);
    g.mp->special = -1;
    setGSpecialValue(g, 0);
    EXPECT_EQ(g.mp->special, c.shown) << c.special;
    EXPECT_EQ(s.star(0).Special, c.specialAfter) << c.special;
    EXPECT_EQ(s.star(0).SpecialPopup, c.bitsAfter) << c.special;
  }
}

TEST_F(ColonizePrompt, SelectionRefusals) {
  planet(3, 0, 2);  // a gas giant
  colony(4, 0, 2).IsOutpost = 1;
  planet(5, 1);
  colony(5, 1, 5);
  struct Case {
    int mode, planet, refusal;
  };
  for (const Case k : {Case{0, 1, 0}, Case{0, 3, 566}, Case{0, 0, 566}, Case{0, 2, 0},
                       Case{1, 1, 0}, Case{1, 3, 0}, Case{1, 2, 566}, Case{1, 0, 566},
                       Case{2, 0, 0}, Case{2, 2, 571}, Case{2, 5, 571}, Case{2, 1, 571}}) {
    g.mp->selectionState = k.mode;
    EXPECT_EQ(selectionRefusal(g, k.planet), k.refusal) << k.mode << " " << k.planet;
  }
}

TEST_F(ColonizePrompt, TheFoodLineByHalves) {
  s.Planets[1].FoodPerFarmer = 2;
  s.Players[0].Picks[2] = 1;  // 2 x 2 + 1 halves
  EXPECT_NE(newColonyConfirmationText(g, 1).find("E100"), std::string::npos);
  s.Players[0].Picks[2] = 0;
  EXPECT_NE(newColonyConfirmationText(g, 1).find("E101"), std::string::npos);
}

// The selection popup as the game of a headless host over star 1, whose
// special was found by empire 0: a marooned hero (80) opens the leader's
// popup at the first pass and the popup goes on to wait for its close key;
// another special's box takes a click of its own first. A step too many is
// left unplayed and fails the run.
class SelectionPopup : public testing::PopupTest {
 protected:
  struct Seen {
    int result = 0;
    std::int8_t heroOwner = 0;
    std::uint8_t special = 0, popupBits = 0;
  };
  Result<void> choose(std::uint8_t special, int officersOfHisKind,
                      const std::vector<testing::Step>& script, Seen& seen) {
    return run(
        script,
        [&](Game& g) {
          State& s = *g.state;
          testing::twoVisitedStars(s, 2);
          s.Stars[1].Special = special;
          s.Stars[1].SpecialPopup = 0b01;
          for (auto& l : s.Leaders) l.Owner = -1, l.Status = -1, l.Location = -1;
          save::Leader& hero = s.Leaders[5];
          hero.Status = 5, hero.Location = 1, hero.Type = 0;
          for (int i = 0; i < officersOfHisKind; ++i) {
            save::Leader& o = s.Leaders[static_cast<std::size_t>(10 + i)];
            o.Owner = 0, o.Status = 0, o.Type = 0;
          }
          g.currentScreen = kScreenMain;
        },
        [&](Game& g) -> Result<void> {
          auto r = newColonySelectionPopup(g, 1, 1);
          if (!r) return fail(r.error());
          seen.result = *r;
          return {};
        },
        [&](Game& g) {
          const State& s = *g.state;
          seen.heroOwner = s.Leaders[5].Owner;
          seen.special = s.Stars[1].Special;
          seen.popupBits = s.Stars[1].SpecialPopup;
          EXPECT_EQ(g.mp->special, 0);
          EXPECT_EQ(g.mp->levelState, 0);
          EXPECT_FALSE(g.mp->agentSelecting);
          EXPECT_EQ(g.mp->showing, "");
        });
  }
};

TEST_F(SelectionPopup, AMaroonedHeroIsOfferedOnceBeforeThePlanets) {
  using testing::click;
  using testing::key;
  using testing::pause;
  const struct {
    const char* what;
    std::uint8_t special;
    int officers;
    std::vector<testing::Step> script;
    std::int8_t heroOwner;  // -1: dismissed or never met
  } cases[] = {
      // The hero's popup takes the first press; were it not shown, the
      // second would go unplayed and fail the run.
      {"the hero joins", 80, 0, {pause(), key("esc"), pause(), key("esc")}, 0},
      {"four of his kind already: he leaves",
       80,
       4,
       {pause(), key("esc"), pause(), key("esc")},
       -1},
      {"another empire's hero is not shown", 81, 0, {pause(), key("esc")}, -1},
      {"a special's box closes on a click first",
       60,
       0,
       {pause(), click(320, 240), pause(), key("esc")},
       -1},
  };
  for (const auto& c : cases) {
    Seen seen;
    auto r = choose(c.special, c.officers, c.script, seen);
    ASSERT_TRUE(r) << c.what << ": " << r.error().text();
    EXPECT_EQ(seen.result, -1) << c.what << ": closed";
    EXPECT_EQ(seen.heroOwner, c.heroOwner) << c.what;
    EXPECT_EQ(seen.popupBits, 0) << c.what << ": the find's mark is spent";
    EXPECT_EQ(seen.special, 0) << c.what << ": a found special leaves the star";
  }
}

}  // namespace
}  // namespace starmantle::game
