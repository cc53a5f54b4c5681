/*
 * Drives the dragon's bribe popup with scripted clicks over a four-star galaxy and checks which
 * star comes back. The play-through cases go through Dragon::bribe, which seeds the galaxy, runs
 * dragonPopupRun and then checks that the popup left the screen's fields, saved state and redraw
 * as it found them. The hover case calls evaluateDragonNewStarInput directly on a hand-built
 * record, and the last case calls dragonNewStarPopup in a game without a screen. One star table
 * feeds both the game and the click positions, so the two cannot drift apart.
 */
#include "game/galaxy/dragon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "game/combat/services.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/user_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/popup_frame.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::key;
using testing::pause;
using testing::PopupTest;
using testing::Step;

const auto kCancel = click(186 + 35, 313 + 11);
const auto kAccept = click(381 + 35, 313 + 11);

constexpr int kScale = 30;
struct StarAt {
  int x, y;
};
// On the small map these give field corners at 313,164, 357,188, 396,207 and 435,239, so no two 11
// x 12 fields overlap and a click means one star.
constexpr std::array<StarAt, 4> kStars{{{150, 150}, {600, 450}, {1000, 700}, {1400, 1100}}};
constexpr int kBlackHole = 2;

// A click inside star i's field on the popup's small map (the small form:
// the marker's corner less 3, 11 x 12 pixels).
Step onStar(int i) {
  const auto& s = kStars[static_cast<std::size_t>(i)];
  // The integer divisions truncate one after another, so the order of the factors matters. Star 3
  // at x 1400 gives 1400 * 1000 / 30 = 46666, times 10 over 3419 is 136, and 302 + 136 - 3 = 435;
  // its y of 1100 gives 239 the same way.
  const int sx = 302 + s.x * 1000 / kScale * 10 / (506000 / 148 + 1) - 3;
  const int sy = 156 + s.y * 1000 / kScale * 10 / (400000 / 94 + 1) - 3;
  return click(sx + 2, sy + 3);
}

void galaxy(Game& g, std::int32_t bc) {
  State& s = *g.state;
  s.NumPlayers = 2;
  s.PlayerNum = 0;
  s.Players[0].BC = bc;
  std::memcpy(s.Players[0].EmperorName.data(), "Ama", 3);
  s.MaxMapScale = kScale;
  s.NumStars = static_cast<std::int16_t>(kStars.size());
  for (std::size_t i = 0; i < kStars.size(); ++i) {
    Star& st = s.Stars[i];
    st.X = static_cast<std::int16_t>(kStars[i].x);
    st.Y = static_cast<std::int16_t>(kStars[i].y);
    st.Owner = -1;
    st.SpectralClass = i == kBlackHole ? 6 : 1;
    const std::string name = "Star" + std::to_string(i);
    std::copy(name.begin(), name.end(), st.Name.begin());
  }
}

class Dragon : public PopupTest {
 protected:
  struct Outcome {
    // -2 is neither a star nor the popup's own -1, so a run that fails before storing its result
    // cannot pass for a cancel.
    int star = -2;
    int state = -1;
    std::string box;  // the last box's text
  };
  Outcome bribe(std::int32_t bc, int attacked, const std::vector<Step>& script) {
    Outcome o;
    int redraws = 0;
    std::int64_t fieldsBefore = 0;
    auto r = run(
        script,
        [&](Game& g) {
          galaxy(g, bc);
          // A counting redraw plays the part of the screen's own. The popup has to put it back,
          // which the final check proves by running whatever is installed then.
          g.e->f.AssignAutoFunction(
              [&redraws]() -> Result<void> {
                ++redraws;
                return {};
              },
              2);
          // Taken last in the setup, so the later comparison covers just what the popup adds and
          // removes.
          fieldsBefore = g.e->f.FieldsCount();
        },
        [&](Game& g) -> Result<void> {
          auto star = dragonPopupRun(g, 0, attacked);
          if (!star) return fail(star.error());
          o.star = *star;
          return {};
        },
        [&](Game& g) {
          o.state = g.drag->state;
          o.box = g.ub->agentText;
          EXPECT_EQ(g.mp->showing, "");
          EXPECT_EQ(g.mp->playerN, -1);
          EXPECT_EQ(g.mp->autofunctionCtr, 0);
          EXPECT_TRUE(g.mp->fieldSaves.empty());
          EXPECT_EQ(g.e->f.FieldsCount(), fieldsBefore);
          EXPECT_FALSE(g.e->f.HelpActive());
          // The screen's own redraw is back in place.
          const int before = redraws;
          ASSERT_TRUE(g.e->f.GetAutoFunction().Run());
          EXPECT_EQ(redraws, before + 1);
        });
    EXPECT_TRUE(r) << r.error().text();
    return o;
  }
};

TEST_F(Dragon, APaidBribeSendsTheDragonToTheChosenStar) {
  // 500 is exactly the price, so this pins the lower edge of what is affordable.
  const Outcome o = bribe(500, 0, {pause(), kAccept, pause(), onStar(3)});
  EXPECT_EQ(o.star, 3);
  EXPECT_EQ(o.state, 1);
}

TEST_F(Dragon, WithoutTheMoneyOnlyCancelIsLeft) {
  // One BC short leads to state 2, where the click on star 3 does nothing and kCancel has to end
  // the run.
  const Outcome o = bribe(499, 0, {pause(), kAccept, pause(), onStar(3), pause(), kCancel});
  EXPECT_EQ(o.star, -1);
  EXPECT_EQ(o.state, 2);
}

TEST_F(Dragon, TheAttackedStarIsRefusedAndThePopupStays) {
  // Enter closes the refusal box; star 0 can then be picked without accepting the offer again.
  const Outcome o = bribe(
      900, 1, {pause(), kAccept, pause(), onStar(1), pause(), key("enter"), pause(), onStar(0)});
  EXPECT_EQ(o.star, 0);
  EXPECT_EQ(o.box, "The dragon will not stay where it attacks.");
}

TEST_F(Dragon, ABlackHoleCanBeChosen) {
  EXPECT_EQ(bribe(500, 0, {pause(), kAccept, pause(), onStar(kBlackHole)}).star, kBlackHole);
}

TEST_F(Dragon, CancelGivesNoBribeInEveryState) {
  struct Case {
    std::int32_t bc;
    std::vector<Step> before;
    int state;
  };
  const Case cases[] = {{900, {}, 0}, {900, {kAccept, pause()}, 1}, {0, {kAccept, pause()}, 2}};
  for (const Case& c : cases) {
    std::vector<Step> script{pause()};
    script.insert(script.end(), c.before.begin(), c.before.end());
    script.push_back(kCancel);
    const Outcome o = bribe(c.bc, 0, script);
    EXPECT_EQ(o.star, -1) << c.state;
    EXPECT_EQ(o.state, c.state);
  }
}

TEST_F(Dragon, HoverNamesStarsButNotBlackHoles) {
  auto r = run({}, nullptr, [](Game& g) -> Result<void> {
    galaxy(g, 900);
    g.drag = newRecord<dragonPopup>();
    dragonPopup& d = *g.drag;
    // The ids are made up but distinct: a map field's id less 10 is its star, so 12 is the black
    // hole.
    d.cancel = 5;
    d.accept = 6;
    d.state = 1;
    g.mp->playerN = 0;
    g.ms->galaxyMap.starField = {10, 11, 12, 13};
    struct Case {
      std::int64_t input, scanned;
      int hover, star;
      bool done;
    };
    for (const Case& c :
         {Case{0, 11, 1, -1, false}, Case{0, 12, -1, -1, false}, Case{12, 12, -1, kBlackHole, true},
          Case{0, 5, -1, -1, false}, Case{5, 11, -1, -1, true}}) {
      // Scanning the black hole leaves hover at -1, yet input 12 still chooses it. Cancel (5) ends
      // with star -1 and clears the hover even though star 1 is scanned.
      auto step = evaluateDragonNewStarInput(g, c.input, c.scanned, 0);
      if (!step) return fail(step.error());
      EXPECT_EQ(d.hover, c.hover) << c.input << " " << c.scanned;
      EXPECT_EQ(step->star, c.star);
      EXPECT_EQ(step->done, c.done);
    }
    // The offer's state decodes no map input.
    d.state = 0;
    auto none = evaluateDragonNewStarInput(g, 11, 11, 0);
    EXPECT_FALSE(none->done);
    EXPECT_EQ(d.hover, -1);
    return {};
  });
  EXPECT_TRUE(r) << r.error().text();
}

struct Harness : CombatUI {
  bool confirmAttack(int, int) override { return false; }
  int selectTarget(int, int) override { return -1; }
  int dragonBribe(int player, int star) override {
    asked = {player, star};
    return 5;
  }
  std::pair<int, int> asked{-1, -1};
};

TEST_F(Dragon, AHarnessAnswersAndNoScreenMeansNoBribe) {
  auto made = newRulesGame(dir);
  ASSERT_TRUE(made) << made.error().text();
  Game& g = **made;
  lines.clear();
  // This call has to come before the harness is set, since a harness answers in place of the
  // popup.
  EXPECT_EQ(dragonNewStarPopup(g, 1, 4), -1);
  EXPECT_EQ(lines, std::vector<std::string>{
                       "starmantle: Dragon_New_Star_Popup_ without a screen (step harness): no "
                       "bribe\n"});
  auto h = std::make_shared<Harness>();
  g.combatUI = h;
  EXPECT_EQ(dragonNewStarPopup(g, 1, 4), 5);
  EXPECT_EQ(h->asked, std::make_pair(1, 4));
}

}  // namespace
}  // namespace starmantle::game
