/*
 * Checks the evolution screen from its parts up to a whole scripted session. One small race,
 * kRace, and one cost table feed the cases: the picks are converted to the screen's form and back,
 * the fields are opened under two budgets, and single inputs are applied to hand-set state. The
 * last two cases enter through setupEvolutionaryUpgrade, once with a screen and once without.
 * Expected values depend on the cost table, so a change there has to be followed through the field
 * lists and the drawback sums.
 */
#include "game/galaxy/evolution.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/newgame/race_select.h"
#include "game/newgame/services.h"
#include "game/report/services.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::key;
using testing::pause;
using testing::PopupTest;
using testing::Step;

// Government 2; attribute 0 at level 2 (fakegame's value 50), attribute 1
// at its drawback level 1 (-1); ability 0 and the drawback ability 3.
const racePicks kRace = [] {
  racePicks p{};
  p[0] = 4;
  p[1] = 50;
  p[2] = -1;
  p[10] = 1;
  p[13] = 1;
  return p;
}();

// Attribute a's levels cost 3a..3a+2; abilities from 31.
std::array<std::int8_t, 64> costs() {
  std::array<std::int8_t, 64> c{};
  // Three costs per attribute by level: a drawback at level 1, then two gains. The lines below
  // replace attributes 0 and 2.
  for (std::size_t a = 0; a < 9; ++a) c[3 * a] = -2, c[3 * a + 1] = 2, c[3 * a + 2] = 4;
  c[0] = -3, c[1] = 3, c[2] = 6;
  c[6] = -4, c[7] = 0, c[8] = 5;  // attribute 2's level 2 costs nothing
  for (std::size_t j = 0; j < 22; ++j) c[31 + j] = 2;
  // Index 31 + j is ability j, so the drawbacks are abilities 3 (-4), 9 (-6) and 12 (-5).
  c[31] = 3, c[33] = 4, c[34] = -4, c[39] = 3, c[40] = -6, c[43] = -5;
  return c;
}

// The screen form of kRace with the costs, as the screen starts it.
void borrow(Game& g) {
  raceOptState& o = raceSelect(g).opt;
  o.costs = costs();
  // Mirrors the start of evolutionaryMutationScreen without counting the picks, so the totals are
  // not filled in until an input recounts.
  const auto form = convertPlayerToFlagsEM(g, kRace);
  std::copy_n(form.begin(), 10, o.button.begin());
  std::copy_n(form.begin() + 10, 22, o.toggle.begin());
}

class Evolution : public PopupTest {};

TEST_F(Evolution, TheScreenFormRoundTrips) {
  auto made = newRulesGame(dir);
  ASSERT_TRUE(made) << made.error().text();
  Game& g = **made;
  racePicks every = kRace;
  // Levels 1, 2 and 3 all occur: attribute pick 3 gets level 1, pick 4 level 2 and pick 5 level 3.
  for (int i = 3; i <= 9; ++i) every[static_cast<std::size_t>(i)] = raceLevelValue(g, i, 1 + i % 3);
  for (std::size_t i = 16; i < 31; i += 2) every[i] = 1;
  struct Case {
    racePicks picks;
    std::int8_t pick15;
  };
  for (const Case& c : {Case{kRace, 0}, Case{every, 1}, Case{every, -1}}) {
    racePicks in = c.picks;
    in[15] = c.pick15;
    const auto form = convertPlayerToFlagsEM(g, in);
    EXPECT_EQ(form[9], in[0] / 2);
    // Pick 15 is spread over two toggles, form slots 15 and 16, by its sign; the round trip has to
    // join them again.
    EXPECT_EQ(form[15], c.pick15 == 1);
    EXPECT_EQ(form[16], c.pick15 == -1);
    raceOptState& o = raceSelect(g).opt;
    std::copy_n(form.begin(), 10, o.button.begin());
    std::copy_n(form.begin() + 10, 22, o.toggle.begin());
    racePicks out{};
    // 99 is no real conversion result, so it shows that the function leaves pick 0 alone.
    out[0] = 99;
    convertFlagsToPlayerEM(g, out);
    EXPECT_EQ(out[0], 99) << "pick 0 is not written";
    for (std::size_t i = 1; i < 31; ++i) EXPECT_EQ(out[i], in[i]) << i;
  }
  // A value that is no level's reads as level 0 and comes back as 0.
  racePicks odd = kRace;
  odd[1] = 51;
  EXPECT_EQ(convertPlayerToFlagsEM(g, odd)[0], 0);
  EXPECT_EQ(startingLevels(g, kRace)[1], 2);
  EXPECT_EQ(startingLevels(g, kRace)[2], 1);
  EXPECT_EQ(startingLevels(g, kRace)[0], 4) << "the government stays";
}

TEST_F(Evolution, FieldsOfferOnlyWhatTheBudgetAndTheFloorAllow) {
  auto r = run({}, nullptr, [](Game& g) -> Result<void> {
    borrow(g);
    raceOptState& o = raceSelect(g).opt;
    // The accept button is built from this picture, and the fields are added here without the
    // screen loading its own.
    o.acceptSeg = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(64, 22));
    const racePicks levels = startingLevels(g, kRace);
    struct Case {
      int budget;
      std::vector<int> openGroups;     // 4 x attribute + level
      std::vector<int> openAbilities;  // by toggle number
    };
    const Case cases[] = {
        // Attribute 0 from level 2 up; attribute 1's drawback and its
        // dearer levels; attribute 2 only at level 3; ability 3's drawback
        // can be offered to shed, abilities 0 (held), 9 and 12 (drawbacks
        // not held) never.
        {14,
         {2, 3, 5, 6, 7, 11, 14, 15, 18, 19, 22, 23, 26, 27, 30, 31, 34, 35},
         {1, 2, 3, 8, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
        {2, {2, 5, 14, 18, 22, 26, 30, 34}, {1, 3, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
    };
    for (const Case& c : cases) {
      if (auto a = addRaceOptionsFieldsEM(g, levels, c.budget); !a) return a;
      std::vector<int> groups, abilities;
      for (int i = 0; i < 41; ++i)
        if (o.groupButton[static_cast<std::size_t>(i)] != -1000) groups.push_back(i);
      for (int j = 0; j < 22; ++j)
        if (o.optionButton[static_cast<std::size_t>(j)] != -1000) abilities.push_back(j);
      EXPECT_EQ(groups, c.openGroups) << c.budget;
      EXPECT_EQ(abilities, c.openAbilities) << c.budget;
      EXPECT_EQ(o.exitRul, -1000);
      EXPECT_EQ(o.defalt, -1000);
    }
    return {};
  });
  EXPECT_TRUE(r) << r.error().text();
}

TEST_F(Evolution, InputKeepsTheFloorTheLimitAndThePairs) {
  const Step close = key("esc");
  // Four escapes for the four warnings raised below: 74, 73, 74 and 75. Another warning in the
  // body needs another pair here.
  auto r = run({pause(), close, pause(), close, pause(), close, pause(), close}, nullptr,
               [](Game& g) -> Result<void> {
                 // The warnings redraw the screen with its pictures and texts.
                 if (auto x = reloadRacialOptionScreen(g); !x) return x;
                 borrow(g);
                 raceOptState& o = raceSelect(g).opt;
                 o.groupButton = raceOptState::filled<41>();
                 o.optionButton = raceOptState::filled<22>();
                 // Ids are made up so that each names its slot: 100 + 4 * attribute + level, 200 +
                 // ability, and 300 for accept.
                 for (int i = 0; i < 36; ++i) o.groupButton[static_cast<std::size_t>(i)] = 100 + i;
                 for (int j = 0; j < 22; ++j) o.optionButton[static_cast<std::size_t>(j)] = 200 + j;
                 o.accept = 300;
                 const racePicks levels = startingLevels(g, kRace);
                 // The lambda below holds this by reference, so later changes to it act as a new
                 // previous round.
                 std::array<std::int16_t, 10> before = o.button;
                 auto in = [&](std::int64_t input) {
                   auto done = evolutionaryMutationInput(g, input, levels, before);
                   EXPECT_TRUE(done) << done.error().text();
                   return done && *done;
                 };
                 auto warned = [&g] { return g.ub->agentText; };
                 auto warning = [&g](int n) { return rulTextMax(g, n, 80).value(); };

                 // Slot 3 has cost index 2. The level differs from the 2 held before, so it is
                 // simply taken.
                 in(103);  // attribute 0, level 3
                 EXPECT_EQ(o.button[0], 3);
                 in(102);  // its level before: deselected, but not below the floor
                 EXPECT_EQ(o.button[0], 2);
                 in(105);  // attribute 1's drawback level again: shed
                 EXPECT_EQ(o.button[1], 0);

                 // Clears the previous level too; otherwise the next click would count as a repeat
                 // and skip the limit check.
                 o.button[1] = before[1] = 0;
                 o.negativePicks = -9;
                 in(105);  // -9 - 2 is past the limit
                 EXPECT_EQ(warned(), warning(74));
                 EXPECT_EQ(o.button[1], 0);

                 o.toggle[9] = 1;
                 // The refusal sets level 0, but slot 6 has a positive cost, so the starting level
                 // 1 comes back.
                 in(106);  // attribute 1 while ability 9 is on, then the floor
                 EXPECT_EQ(warned(), warning(73));
                 EXPECT_EQ(o.button[1], 1);

                 o.toggle[9] = 0;
                 o.toggle[8] = 1;
                 o.button[1] = 1;
                 // The sum is -12, made of attribute 1's drawback, ability 3 and ability 9.
                 // Ability 8 and attribute 1 are cleared although ability 9 is refused.
                 in(209);  // ability 9 on: -2 - 4 - 6 is past the limit
                 EXPECT_EQ(warned(), warning(74));
                 EXPECT_EQ(o.toggle[9], 0);
                 EXPECT_EQ(o.toggle[8], 0) << "the pair goes off even when refused";
                 EXPECT_EQ(o.button[1], 0);

                 // Attribute 1 is already at 0 from the refusal, so ability 9 alone makes -6,
                 // within the limit.
                 o.toggle[3] = 0;  // without the other drawback it is taken
                 o.toggle[8] = 1;
                 in(209);
                 EXPECT_EQ(o.toggle[9], 1);
                 EXPECT_EQ(o.toggle[8], 0);
                 in(200);  // ability 0 on switches 1 off, and back
                 // The click above turned the held ability 0 off, which leaves its partner alone.
                 // Both are now set by hand so that the next click turns 0 on and shows 1 going
                 // off.
                 o.toggle[1] = 1;
                 o.toggle[0] = 0;
                 in(200);
                 EXPECT_EQ(o.toggle[0], 1);
                 EXPECT_EQ(o.toggle[1], 0);
                 in(202);  // a gain undone
                 in(202);
                 EXPECT_EQ(o.toggle[2], 0);
                 in(209);  // a drawback that is on stays on
                 EXPECT_EQ(o.toggle[9], 1);

                 // Accepting does not recount, so the value set by hand is the one judged: -1 is
                 // refused and 0 is enough.
                 o.picks = -1;
                 EXPECT_FALSE(in(300));
                 EXPECT_EQ(warned(), warning(75));
                 o.picks = 0;
                 EXPECT_TRUE(in(300));
                 EXPECT_FALSE(in(0));
                 return {};
               });
  EXPECT_TRUE(r) << r.error().text();
}

TEST_F(Evolution, AHumanEditsThePicksOnTheScreenAndAccepts) {
  int redraws = 0;
  auto r = run(
      {pause(), key("esc"), pause(), click(430, 72 + 16 * 2 + 4), pause(), key("a")},
      [&](Game& g) {
        State& s = *g.state;
        s.NumPlayers = 2;
        s.PlayerNum = 0;
        s.Players[0].Objective = 100;
        s.Players[0].Picks = kRace;
        // An odd government shows the masking: Picks keeps 5 while BasePicks gets 4.
        s.Players[0].Picks[0] = 5;
        raceSelect(g).opt.costs = costs();
        g.e->f.AssignAutoFunction(
            [&redraws]() -> Result<void> {
              ++redraws;
              return {};
            },
            2);
      },
      [](Game& g) { return setupEvolutionaryUpgrade(g, 0); },
      [&](Game& g) {
        const Player& p = g.state->Players[0];
        EXPECT_EQ(p.Evolved, 1);
        EXPECT_EQ(p.Picks[0], 5);
        EXPECT_EQ(p.BasePicks[0], 4);
        for (std::size_t i = 1; i < 31; ++i) {
          EXPECT_EQ(p.Picks[i], kRace[i]) << i;
          // Ability 2 is pick 12, the one difference between the edited copy and the race; Picks
          // itself must not change yet.
          EXPECT_EQ(p.BasePicks[i], i == 12 ? 1 : kRace[i]) << i;
        }
        EXPECT_FALSE(raceSelect(g).emActive);
        EXPECT_FALSE(raceSelect(g).emShowing);
        // The old redraw is back in its slot but switched off, so the test runs it by hand to
        // identify it.
        EXPECT_FALSE(g.e->f.autoActive);
        const int before = redraws;
        ASSERT_TRUE(g.e->f.GetAutoFunction().Run());
        EXPECT_EQ(redraws, before + 1);
      });
  EXPECT_TRUE(r) << r.error().text();
}

TEST_F(Evolution, WithoutAScreenAComputerTakesItsPicksAndAHumanKeepsHis) {
  auto made = newRulesGame(dir);
  ASSERT_TRUE(made) << made.error().text();
  Game& g = **made;
  State& s = *g.state;
  s.NumPlayers = 2;
  Player& human = s.Players[0];
  Player& computer = s.Players[1];
  human.Objective = 100;
  human.Picks = kRace;
  // 7 loses its lowest bit in BasePicks, hence the 6 expected below.
  human.Picks[0] = 7;
  computer.Objective = 3;
  computer.Picks = kRace;
  // All ones differ from kRace in several places, so a missed copy would show.
  computer.BasePicks.fill(1);
  computer.BasePicks[0] = 6;
  lines.clear();
  ASSERT_TRUE(setupEvolutionaryUpgrade(g, 1));
  EXPECT_EQ(computer.Evolved, 1);
  EXPECT_EQ(computer.Picks[0], 4) << "the government is not copied";
  for (std::size_t i = 1; i < 31; ++i) EXPECT_EQ(computer.Picks[i], 1);
  EXPECT_TRUE(lines.empty());

  ASSERT_TRUE(setupEvolutionaryUpgrade(g, 0));
  // The second call repeats the work but must not repeat the message; a single line is expected
  // below.
  ASSERT_TRUE(setupEvolutionaryUpgrade(g, 0));
  EXPECT_EQ(human.Evolved, 1);
  EXPECT_EQ(human.Picks[0], 7);
  EXPECT_EQ(human.BasePicks[0], 6);
  for (std::size_t i = 1; i < 31; ++i) EXPECT_EQ(human.BasePicks[i], kRace[i]);
  EXPECT_EQ(lines, std::vector<std::string>{"starmantle: Evolutionary_Mutation_Screen_ needs the "
                                            "screen: the picks stay as they were\n"});
}

}  // namespace
}  // namespace starmantle::game
