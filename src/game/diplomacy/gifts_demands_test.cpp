// The audience's actions on screen: breaches, war and surrender, the
// money offer, the technology exchange and demands.
#include <gtest/gtest.h>

#include "game/diplomacy/human_audience_fixture_test.h"
#include "game/diplomacy/menus.h"

namespace starmantle::game {
namespace {

using testing::key;
using testing::pause;

// Joins two bytes, low byte first, into a signed 16-bit number: 0xE9 followed by 0x03 reads as
// 1001.
int packetWord(const Game& g, int at) {
  const auto& p = g.dip->net.pkt;
  return static_cast<std::int16_t>(p[static_cast<std::size_t>(at)] |
                                   p[static_cast<std::size_t>(at + 1)] << 8);
}

TEST_F(HumanAudience, ABreachOfAHumanOverTheNetwork) {
  // The breach menu's lines: trade, research, tribute, pact, alliance.
  const struct {
    // The menu key, the state that makes its line available, and the expected packet kind and
    // response. Key 3 appears twice because one tribute line covers both kinds, which the packet
    // tells apart as 9 and 10.
    const char* line;
    std::function<void(State&)> setup;
    int kind, statement;
  } cases[] = {
      {"1",
       [](State& s) {
         s.Players[kHuman].TradeTreaty[kAmb] = s.Players[kAmb].TradeTreaty[kHuman] = 1;
       },
       7, 156},
      {"2",
       [](State& s) {
         s.Players[kHuman].ResearchTreaty[kAmb] = s.Players[kAmb].ResearchTreaty[kHuman] = 1;
       },
       8, 158},
      {"3", [](State& s) { s.Players[kHuman].Tribute[kAmb] = 1; }, 9, 171},
      {"3", [](State& s) { s.Players[kHuman].Tribute[kAmb] = 2; }, 10, 171},
      {"5", [](State& s) { pairStatus(s, kHuman, kAmb, 2); }, 2, 153},
  };
  for (const auto& c : cases) {
    // The arguments are the scripted input, the preparation of the game, the action under test and
    // the checks made after it.
    auto r = play(
        {pause(), note(), key(c.line)},
        [&](Game& g) {
          g.gameType = 2;
          // Together with gameType 2 this puts a human behind the ambassador, so the breach has to
          // be sent and not just applied.
          g.state->Players[kAmb].Objective = 100;
          c.setup(*g.state);
        },
        [](Game& g) { return diplomacyBreakTreaty(g, kHuman, kAmb); },
        [&](Game& g) {
          const save::Player& h = g.state->Players[kHuman];
          // Each case sets at most one of the three, so a zero sum shows that the broken one has
          // ended.
          EXPECT_EQ(h.TradeTreaty[kAmb] + h.ResearchTreaty[kAmb] + h.Tribute[kAmb], 0);
          // The alliance case starts at 2, so a lower status proves it was dissolved; the other
          // cases meet this from the start.
          EXPECT_LT(h.TreatyStatus[kAmb], 2);
          EXPECT_EQ(g.dip->response, c.statement) << c.kind;
          // The word at 2 names the breach and differs by case, while the word at 4 is 1001 in
          // each of them.
          EXPECT_EQ(packetWord(g, 2), c.kind);
          EXPECT_EQ(packetWord(g, 4), 1001);
        });
    ASSERT_TRUE(r) << r.error().text();
  }
}

// The response depends on the treaty and on earlier betrayal, while the status and the loss on the
// four tracks must come out the same in each case.
TEST_F(HumanAudience, DeclaringWar) {
  const struct {
    const char* name;
    std::function<void(State&)> setup;
    int statement;
  } cases[] = {
      {"an ally of personality 4 never betrayed",
       [](State& s) {
         s.Players[kAmb].Personality = 4;
         pairStatus(s, kHuman, kAmb, 2);
       },
       66},
      {"a betrayed one",
       [](State& s) {
         s.Players[kAmb].Personality = 4;
         // This mark and the weaker treaty lead to response 160, the same as for an empire without
         // a treaty.
         s.Players[kHuman].Diplo727[kAmb] = 1;
         pairStatus(s, kHuman, kAmb, 1);
       },
       160},
      {"without a treaty", [](State& s) { s.Players[kAmb].Personality = 4; }, 160},
  };
  for (const auto& c : cases) {
    bool confirmed = false;
    auto r = play(
        {pause(), note(), key("1")}, [&](Game& g) { c.setup(*g.state); },
        [&](Game& g) -> Result<void> {
          auto w = diplomacyDeclareWarResolution(g, kHuman, kAmb);
          if (!w) return fail(w.error());
          confirmed = *w;
          return {};
        },
        [&](Game& g) {
          EXPECT_EQ(g.dip->response, c.statement) << c.name;
          // War must be recorded on both sides, so each direction is checked by itself.
          EXPECT_GE(g.state->Players[kHuman].TreatyStatus[kAmb], 4);
          EXPECT_GE(g.state->Players[kAmb].TreatyStatus[kHuman], 4);
        });
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_TRUE(confirmed);
    EXPECT_EQ((std::array{track(0), track(1), track(2), track(3)}),
              (std::array<std::int16_t, 4>{-210, -210, -210, -140}))
        << c.name;
    EXPECT_EQ(lists.back(), (std::vector<std::string>{"Y 59", "Never mind"}));
  }
  // Declined: nothing changes.
  auto r = play({pause(), key("2")}, nullptr, [](Game& g) -> Result<void> {
    // The second line, Never mind, must give a false result that is not an error, with the treaty
    // status untouched.
    auto w = diplomacyDeclareWarResolution(g, kHuman, kAmb);
    if (!w) return fail(w.error());
    EXPECT_FALSE(*w);
    EXPECT_EQ(g.state->Players[kHuman].TreatyStatus[kAmb], 0);
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(track(0), 0);
}

// Runs once with the ambassador free and once with it already surrendering to the human. In the
// second case the human's own surrender must stay at -1.
TEST_F(HumanAudience, Surrendering) {
  for (int ambTo : {-1, kHuman}) {
    auto r = play(
        {pause(), note(), key("1")},
        [&](Game& g) { g.state->Players[kAmb].SurrenderTo = static_cast<std::int8_t>(ambTo); },
        [](Game& g) -> Result<void> {
          auto c = diplomacySurrender(g, kHuman, kAmb);
          if (!c) return fail(c.error());
          EXPECT_TRUE(*c) << "confirmed also when the surrender is not allowed";
          return {};
        });
    ASSERT_TRUE(r) << r.error().text();
    // Checked on the state kept after play, because the result of the call is true in both runs
    // and does not tell them apart.
    EXPECT_EQ(endState->Players[kHuman].SurrenderTo, ambTo == -1 ? kAmb : -1) << ambTo;
    EXPECT_EQ(lists.back(), (std::vector<std::string>{"Y 6", "Never mind"}));
  }
}

// Closes the list each time, so one run checks both the amounts shown and that backing out costs
// nothing.
TEST_F(HumanAudience, TheMoneyLines) {
  const struct {
    std::int32_t bc;
    std::vector<std::string> lines;
  } cases[] = {
      {95, {"  20 BC", "  40 BC", "  60 BC", "  80 BC"}},
      {19, {}},
      {120, {"  20 BC", "  40 BC", "  60 BC", "  80 BC", "  120 BC"}},
      {40000, {"  6400 BC", "  12800 BC", "  19200 BC", "  25600 BC", "  32000 BC"}},
  };
  for (const auto& c : cases) {
    // The closing line comes after the sums, so its key is one more than their number: 5 for a
    // treasury of 95, and 1 for 19, where no sum is offered.
    const std::string closing = std::to_string(c.lines.size() + 1);
    int sum = 0;
    auto r = play(
        {pause(), note(), key(closing)}, [&](Game& g) { g.state->Players[kHuman].BC = c.bc; },
        [&](Game& g) -> Result<void> {
          auto m = diplomacyOfferMoney(g, kHuman, kAmb, true);
          if (!m) return fail(m.error());
          sum = *m;
          return {};
        });
    ASSERT_TRUE(r) << r.error().text();
    std::vector<std::string> want = c.lines;
    want.push_back("Never mind");
    EXPECT_EQ(lists.back(), want) << c.bc;
    // The call had pay set, so -1 together with the unchanged treasury shows that nothing was
    // paid.
    EXPECT_EQ(sum, -1);
    EXPECT_EQ(endState->Players[kHuman].BC, c.bc);
  }
}

TEST_F(HumanAudience, AGiftOfMoneyCountsFromFiveBCATurn) {
  // At stardate 35100 a gift counts toward the bias from 500 BC on.
  for (auto [stardate, bias] : {std::pair{35100, 1}, std::pair{35101, 0}}) {
    auto r = play(
        {pause(), key("1")},
        [stardate = stardate](Game& g) {
          g.state->Stardate = static_cast<std::uint32_t>(stardate);
          // A fifth of 2500 makes the first line exactly 500 BC.
          g.state->Players[kHuman].BC = 2500;
        },
        [](Game& g) -> Result<void> {
          auto m = diplomacyOfferMoney(g, kHuman, kAmb, true);
          if (!m) return fail(m.error());
          EXPECT_EQ(*m, 500);
          return {};
        });
    ASSERT_TRUE(r) << r.error().text();
    const State& s = *endState;
    EXPECT_EQ(s.Players[kHuman].BC, 2000);
    EXPECT_EQ(s.Players[kAmb].BC, 600);
    // The thanks are the same in both runs; the limit affects the bias alone.
    EXPECT_EQ(endResponse, 163);
    EXPECT_EQ(s.Players[kAmb].HumanBias[kHuman], bias) << stardate;
  }
}

TEST_F(HumanAudience, TheGiftMenu) {
  // Tribute of kind 2 to a computer, then a technology it lacks.
  auto r = play(
      {pause(), note(), key("2"), pause(), note(), key("3"), pause(), note(), key("1")},
      [](Game& g) { g.state->Players[kHuman].AppStatus[30] = 3; },
      [](Game& g) -> Result<void> {
        if (auto a = diplomacyOfferGift(g, kHuman, kAmb); !a) return a;
        // Key 2 picks the second tribute line, which stands for kind 2.
        EXPECT_EQ(g.state->Players[kHuman].Tribute[kAmb], 2);
        EXPECT_EQ(g.dip->response, 162);
        if (auto b = diplomacyOfferGift(g, kHuman, kAmb); !b) return b;
        EXPECT_EQ(g.state->Players[kAmb].AppStatus[30], 3);
        EXPECT_EQ(g.dip->response, 161);
        return {};
      });
  ASSERT_TRUE(r) << r.error().text();
  // Two openings of the gift menu and one technology list; tribute needs no list of its own.
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[0].size(), 6u);
  EXPECT_EQ(lists[2].back(), "Never mind");
  // Each of the two gifts adds 1 to the bias.
  EXPECT_EQ(endState->Players[kAmb].HumanBias[kHuman], 2);
}

TEST_F(HumanAudience, AnExchangeWithAComputer) {
  // Nothing wanted in return: statement 174 and nothing else.
  auto r = play(
      {pause(), key("1")}, [](Game& g) { g.state->Players[kAmb].AppStatus[40] = 3; },
      [](Game& g) -> Result<void> {
        // The two lists are filled by hand and belong together by position. The 0 says that the
        // computer wants nothing for application 40.
        dipScreen(g).targetTech = {40};
        dipScreen(g).exchangeTech = {0};
        return diplomacyExchangeTechnology(g, kHuman, kAmb);
      });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(endResponse, 174);
  // The human must not receive the technology even though it was picked.
  EXPECT_EQ(endState->Players[kHuman].AppStatus[40], 0);
  EXPECT_EQ(track(0), 0);

  // Application 30 wanted for 40, agreed.
  r = play(
      {pause(), key("1"), pause(), note(), key("1")},
      [](Game& g) {
        g.state->Players[kAmb].AppStatus[40] = 3;
        g.state->Players[kHuman].AppStatus[30] = 3;
      },
      [](Game& g) -> Result<void> {
        dipScreen(g).targetTech = {40};
        // Now the computer asks for application 30, so the question is put to the player, and the
        // last key answers it with Yes.
        dipScreen(g).exchangeTech = {30};
        return diplomacyExchangeTechnology(g, kHuman, kAmb);
      });
  ASSERT_TRUE(r) << r.error().text();
  const State& s = *endState;
  EXPECT_EQ(s.Players[kHuman].AppStatus[40], 3);
  EXPECT_EQ(s.Players[kAmb].AppStatus[30], 3);
  EXPECT_EQ(s.Players[kAmb].Relations[kHuman], 12);
  EXPECT_EQ((std::array{track(0), track(1), track(2), track(3)}),
            (std::array<std::int16_t, 4>{2, 2, -18, -10}))
      << "the relation's 12 on tracks 0 to 2, then 10 on each and 20 more on track 2";
  EXPECT_EQ(endMessage, "The exchange is made.");
  ASSERT_FALSE(seen.empty());
  // The offer must have been on screen before the question was answered, with the ambassador named
  // as the one who offers.
  EXPECT_NE(seen.back().find("Emperor1 offers"), std::string::npos) << seen.back();
  // The question has no closing line, unlike the other lists, so the player answers with one of
  // the two.
  EXPECT_EQ(lists.back(), (std::vector<std::string>{"Yes", "No"}));
}

TEST_F(HumanAudience, DemandsChargeOnlyWhenAsked) {
  // Line 0 (war on a third empire): its list closed, nothing is charged.
  auto r = play({pause(), key("1"), pause(), note(), key("3")}, nullptr,
                [](Game& g) { return diplomacyDemand(g, kHuman, kAmb); });
  ASSERT_TRUE(r) << r.error().text();
  // Neither party to the audience appears, just the two other empires. The closing line is
  // therefore the third, which is why the script presses 3.
  EXPECT_EQ(lists.back(), (std::vector<std::string>{"  Emperor2", "  Emperor3", "Never mind"}));
  EXPECT_EQ(track(0), 0);
  // Line 5 (stop spying): the answer's 50 and the demand's 10, whatever
  // the answer.
  r = play({pause(), key("6")}, nullptr, [](Game& g) { return diplomacyDemand(g, kHuman, kAmb); });
  ASSERT_TRUE(r) << r.error().text();
  // The loss of 60 is the same on all four tracks, unlike an exchange, which takes more from track
  // 2.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(track(t), -60);
  // The response is checked as a range, so any value from 165 to 169 will do.
  EXPECT_GE(endResponse, 165);
  EXPECT_LE(endResponse, 169);
}

}  // namespace
}  // namespace starmantle::game
