// The human's own audience on screen: the greeting or refusal, the menus
// and the costs of asking.
#include <gtest/gtest.h>

#include "game/diplomacy/human_audience_fixture_test.h"
#include "game/diplomacy/menus.h"

namespace starmantle::game {
namespace {

using testing::key;
using testing::pause;

// Good-bye is the eighth entry of the full menu; the reduced menu shown in war has it fourth.
constexpr const char* kGoodBye = "8";

// Sets just one of the four tracks, so the value is the lowest one only while the other three
// stand above it.
void lowest(Game& g, int value) {
  g.state->Players[kHuman].Modifiers[2][kAmb] = static_cast<std::int16_t>(value);
}

// The cases sit in pairs on either side of a limit: a lowest track of -100 refuses and -99 still
// gets the menu, while a relation of -13 changes the greeting from 128 to 129.
TEST_F(HumanAudience, GreetingOrRefusal) {
  const struct {
    const char* name;
    std::function<void(Game&)> setup;
    std::vector<int> codes;  // the statements noted, one a click
    bool menu;
  } cases[] = {
      {"lowest track -100 at war",
       [](Game& g) {
         lowest(g, -100);
         pairStatus(*g.state, kHuman, kAmb, 5);
       },
       {126},
       false},
      {"lowest track -100", [](Game& g) { lowest(g, -100); }, {127}, false},
      {"lowest track -99", [](Game& g) { lowest(g, -99); }, {128}, true},
      {"relation -13", [](Game& g) { setRelation(*g.state, kHuman, kAmb, -13); }, {129}, true},
      {"relation -12", [](Game& g) { setRelation(*g.state, kHuman, kAmb, -12); }, {128}, true},
      {"the human elected", [](Game& g) { g.state->CouncilFlag = 2; }, {127}, false},
      {"another empire elected", [](Game& g) { g.state->CouncilFlag = 3; }, {127}, false},
      {"network game, lowest track -150",
       [](Game& g) {
         // In a network game the same refusal takes two clicks, since statement 130 follows 127,
         // so the script needs one round for each code.
         g.gameType = 2;
         lowest(g, -150);
       },
       {127, 130},
       false},
      {"network game, another empire elected",
       [](Game& g) {
         g.gameType = 2;
         g.state->CouncilFlag = 3;
         lowest(g, -150);  // counts as 0 then
       },
       {127},
       true},
  };
  for (const auto& c : cases) {
    std::vector<testing::Step> script;
    // Each expected statement gets one round of pause, note and key. The key is good-bye only in
    // the last round of a case that ends in the menu; other rounds click on with 1. The codes
    // {127, 130} without a menu thus give two rounds that both press 1.
    for (std::size_t i = 0; i < c.codes.size(); ++i) {
      script.insert(script.end(),
                    {pause(), note(), key(c.menu && i + 1 == c.codes.size() ? kGoodBye : "1")});
    }
    auto r = audience(script, c.setup);
    ASSERT_TRUE(r) << c.name << ": " << r.error().text();
    EXPECT_EQ(codes, c.codes) << c.name;
    ASSERT_FALSE(lists.empty());
    EXPECT_EQ(!lists.back().empty(), c.menu) << c.name;
    if (c.menu) EXPECT_EQ(lists.back().front(), "Propose treaty") << c.name;
    EXPECT_FALSE(endShowing);
  }
}

// The refused and the accepted alliance expect the same tracks, which shows that the cost hangs on
// the asking: 10 on each track and 20 more on track 0 for an alliance.
TEST_F(HumanAudience, AProposalCostsTheAskerWhateverTheAnswer) {
  const struct {
    const char* name;
    std::function<void(Game&)> setup;
    std::vector<testing::Step> choices;
    std::array<int, 4> tracks;
    int status;
  } cases[] = {
      {"an alliance refused",
       [](Game& g) { pairStatus(*g.state, kHuman, kAmb, 1); },
       {pause(), key("1"), pause(), key("5")},
       {-30, -10, -10, -10},
       1},
      {"an alliance accepted",
       [](Game& g) {
         // The high relation and the 500 on the other side's track bring about the yes; the
         // expected cost stays that of the refusal.
         State& s = *g.state;
         pairStatus(s, kHuman, kAmb, 1);
         setRelation(s, kHuman, kAmb, 100);
         s.Players[kAmb].Modifiers[0][kHuman] = 500;
       },
       {pause(), key("1"), pause(), key("5")},
       {-30, -10, -10, -10},
       2},
      {"peace from the reduced menu",
       [](Game& g) {
         pairStatus(*g.state, kHuman, kAmb, 5);
         g.state->Players[kHuman].Picks[19] = 1;
       },
       {pause(), key("1")},
       {-10, -10, -10, -10},
       5},
  };
  for (const auto& c : cases) {
    std::vector<testing::Step> script = c.choices;
    // The expected status doubles as the sign of the reduced menu. That works because the one case
    // that starts at war also ends at war, its peace being refused.
    const bool reduced = c.status == 5;
    script.insert(script.end(), {pause(), note(), key(reduced ? "4" : kGoodBye)});
    auto r = audience(script, c.setup);
    ASSERT_TRUE(r) << c.name << ": " << r.error().text();
    for (int t = 0; t < 4; ++t)
      EXPECT_EQ(track(t), c.tracks[static_cast<std::size_t>(t)]) << c.name;
    EXPECT_EQ(endState->Players[kHuman].TreatyStatus[kAmb], c.status) << c.name;
    EXPECT_EQ(endState->Players[kAmb].TreatyStatus[kHuman], c.status) << c.name;
    ASSERT_FALSE(lists.empty());
    if (reduced) EXPECT_EQ(lists.back().size(), 4u) << "peace, war, surrender, good-bye";
  }
}

TEST_F(HumanAudience, AFallenStandingEndsTheAudience) {
  // A demand costs 60 on each track: from -45 the menu ends with
  // statement 130 after the answer is shown.
  auto r = audience(
      {pause(), key("3"), pause(), key("6"), pause(), note(), key("1"), pause(), note(), key("1")},
      [](Game& g) { lowest(g, -45); });
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(codes.size(), 2u);
  // The answer may be any of five statements, so only the range is checked. The demand takes the
  // lowest track from -45 to -105, past the -100 at which an audience is refused.
  EXPECT_GE(codes[0], 165);
  EXPECT_LE(codes[0], 169);
  EXPECT_EQ(codes[1], 130);
}

TEST_F(HumanAudience, ThePricePaid) {
  const struct {
    int kind, app, amount, star, tribute;
    std::function<void(Game&)> check;
  } cases[] = {
      {1, 0, 500, 0, 0,
       [](Game& g) {
         // In full, into debt.
         EXPECT_EQ(g.state->Players[kHuman].BC, -400);
         // Both sides start with 100, so a price of 500 leaves 100 - 500 = -400 and 100 + 500 =
         // 600.
         EXPECT_EQ(g.state->Players[kAmb].BC, 600);
       }},
      {2, 0, 0, 1, 0, [](Game& g) { EXPECT_EQ(g.state->Stars[1].SurrenderTo[kHuman], kAmb); }},
      {3, 0, 0, 0, 2, [](Game& g) { EXPECT_EQ(g.state->Players[kHuman].Tribute[kAmb], 2); }},
      {4, 40, 0, 0, 0, [](Game& g) { EXPECT_EQ(g.state->Players[kAmb].AppStatus[40], 3); }},
  };
  for (const auto& c : cases) {
    for (bool yes : {true, false}) {
      // Starts as the opposite of the expected result, so the check below fails if the call is not
      // reached.
      bool paid = !yes;
      save::Player human, amb;
      std::array<std::int8_t, 8> surrender{};
      auto r = play(
          {pause(), note(), key(yes ? "1" : "2")}, nullptr,
          [&](Game& g) -> Result<void> {
            // The copies are taken just before the call, so that the comparison after a no sees
            // only what the offer itself changed.
            human = g.state->Players[kHuman];
            amb = g.state->Players[kAmb];
            surrender = g.state->Stars[1].SurrenderTo;
            auto p = diplomacyNeedBetterOffer(g, c.kind, c.app, c.amount, c.star, c.tribute);
            if (!p) return fail(p.error());
            paid = *p;
            return {};
          },
          [&](Game& g) {
            // A yes is checked for the one price of its kind; a no must leave all four kinds of
            // price untouched.
            if (yes) {
              c.check(g);
            } else {
              EXPECT_EQ(g.state->Players[kHuman].BC, human.BC);
              EXPECT_EQ(g.state->Players[kHuman].Tribute, human.Tribute);
              EXPECT_EQ(g.state->Stars[1].SurrenderTo, surrender);
              EXPECT_EQ(g.state->Players[kAmb].AppStatus, amb.AppStatus);
            }
          });
      ASSERT_TRUE(r) << r.error().text();
      EXPECT_EQ(paid, yes) << c.kind;
      EXPECT_EQ(lists.back(), (std::vector<std::string>{"Yes", "No"}));
    }
  }
}

}  // namespace
}  // namespace starmantle::game
