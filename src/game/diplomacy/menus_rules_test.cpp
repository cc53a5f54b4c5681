// The rules of the human's audience menus without the screen: which lines
// open, the asker's costs, the demands' third empires and what a given-in
// demand does.
#include <gtest/gtest.h>

#include <functional>

#include "game/ai/services.h"
#include "game/diplomacy/audience_record.h"
#include "game/diplomacy/menus.h"
#include "game/diplomacy/talk_fixture_test.h"

namespace starmantle::game {
namespace {

constexpr int H = 0, A = 1;

class MenuRules : public TalkTest {
 protected:
  void SetUp() override {
    TalkTest::SetUp();
    human(H);
  }
  void agreements(int trade, int research) {
    both(H, A, &save::Player::TradeTreaty, trade);
    both(H, A, &save::Player::ResearchTreaty, research);
  }
};

TEST_F(MenuRules, MainMenuEnables) {
  // Lines: 0 propose, 1 break, 2 demand, 3 gift, 4 exchange, 5 war,
  // 6 surrender, 7 good-bye, 8 unused. Empire 1 is a computer whose
  // exchange list is empty unless the case fills it.
  const struct {
    const char* name;
    std::function<void()> setup;
    std::array<std::uint8_t, 9> want;
  } cases[] = {
      {"no treaty", [] {}, {1, 0, 1, 1, 0, 1, 1, 1, 1}},
      {"at war", [this] { treaty(H, A, 5); }, {1, 0, 0, 1, 0, 0, 1, 1, 1}},
      {"at war with tribute still recorded",
       [this] {
         treaty(H, A, 4);
         P(H).Tribute[A] = 1;
       },
       {1, 1, 0, 1, 0, 0, 1, 1, 1}},
      {"allies with both agreements",
       [this] {
         treaty(H, A, 2);
         agreements(1, 1);
       },
       {0, 1, 1, 1, 0, 1, 1, 1, 1}},
      {"allies without research",
       [this] {
         treaty(H, A, 2);
         agreements(1, 0);
       },
       {1, 1, 1, 1, 0, 1, 1, 1, 1}},
      {"the ambassador surrenders to the human",
       [this] { P(A).SurrenderTo = H; },
       {1, 0, 1, 1, 0, 1, 0, 1, 1}},
      {"the human surrenders to empire 2",
       [this] { P(H).SurrenderTo = 2; },
       {1, 0, 1, 1, 0, 1, 0, 1, 1}},
      {"a computer's exchange list",
       [this] { dipScreen(g).targetTech = {40}; },
       {1, 0, 1, 1, 1, 1, 1, 1, 1}},
      {"a computer's exchange list under the option bit 4",
       [this] {
         dipScreen(g).targetTech = {40};
         s.Stars[0].Name[14] = 4;
       },
       {1, 0, 1, 1, 0, 1, 1, 1, 1}},
      {"a human who knows what the other lacks, both ways",
       [this] {
         human(A);
         P(A).AppStatus[40] = 3;
         P(H).AppStatus[30] = 3;
       },
       {1, 0, 1, 1, 1, 1, 1, 1, 1}},
      {"a human with nothing the human lacks in return",
       [this] {
         human(A);
         P(A).AppStatus[40] = 3;
       },
       {1, 0, 1, 1, 0, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    treaty(H, A, 0);
    agreements(0, 0);
    P(H).Tribute[A] = 0;
    P(H).SurrenderTo = P(A).SurrenderTo = -1;
    P(A).Objective = 2;
    P(A).AppStatus[40] = P(H).AppStatus[30] = 0;
    s.Stars[0].Name[14] = 0;
    dipScreen(g).targetTech.clear();
    c.setup();
    EXPECT_EQ(mainMenuEnables(g, H, A), c.want) << c.name;
  }
  // A human ambassador's list is what he knows and the human could get.
  human(A);
  P(A).AppStatus[40] = 3;
  P(H).AppStatus[30] = 3;
  mainMenuEnables(g, H, A);
  EXPECT_EQ(dipScreen(g).targetTech, std::vector<std::uint8_t>{40});
}

TEST_F(MenuRules, TheTreatyKindsOnOffer) {
  const struct {
    int status, trade, research;
    std::array<bool, 5> want;  // trade, research, peace, pact, alliance
  } cases[] = {
      {0, 0, 0, {true, true, false, true, false}},   {1, 1, 0, {false, true, false, false, true}},
      {2, 0, 0, {true, true, false, false, false}},  {3, 0, 0, {true, true, false, true, false}},
      {4, 0, 0, {false, false, true, false, false}}, {6, 0, 0, {false, false, true, false, false}},
  };
  for (const auto& c : cases) {
    treaty(H, A, c.status);
    agreements(c.trade, c.research);
    const std::array<int, 5> kinds{7, 8, 3, 1, 2};
    for (std::size_t k = 0; k < kinds.size(); ++k)
      EXPECT_EQ(treatyProposable(s, H, A, kinds[k]), c.want[k])
          << "status " << c.status << " kind " << kinds[k];
  }
}

TEST_F(MenuRules, AskingCostsTenOnEveryTrackWithoutLimit) {
  P(H).Modifiers[0][A] = 0;
  P(H).Modifiers[1][A] = -32765;
  P(H).Modifiers[2][A] = -200;
  P(H).Modifiers[3][A] = 5;
  chargeAsker(s, H, A, 2);
  EXPECT_EQ(track(H, A, 0), -10);
  EXPECT_EQ(track(H, A, 1), 32761);  // wraps as the 16-bit track did
  EXPECT_EQ(track(H, A, 2), -230);
  EXPECT_EQ(track(H, A, 3), -5);
  EXPECT_EQ(track(A, H, 0), 0) << "only the asker pays";
}

TEST_F(MenuRules, ThirdEmpiresOfADemand) {
  s.NumPlayers = 6;
  for (int p = 0; p < 6; ++p)
    for (int q = 0; q < 6; ++q) P(p).Contact[u(q)] = p != q ? 1 : 0;
  treaty(2, A, 2);
  treaty(3, A, 5);
  treaty(4, A, 6);
  P(5).Contact[H] = 0;  // unknown to the human
  EXPECT_EQ(getDiplomacyDemandTreatyList(g, H, A, 2), std::vector<int>{2});
  EXPECT_EQ(getDiplomacyDemandTreatyList(g, H, A, 3), std::vector<int>{3});
  EXPECT_EQ(getDiplomacyDemandTreatyList(g, H, A, 5), std::vector<int>{2});
}

TEST_F(MenuRules, DemandEnables) {
  // Empire 3 is at war with the ambassador; one of its ships sits at star
  // 0, where the human has a colony.
  treaty(3, A, 4);
  star(0, 100, 100);
  star(1, 200, 100);
  colonyAt(0, H, 0, 0);
  at(0, A, 0);
  EXPECT_EQ(getDemandChoices(g, H, A).enables,
            (std::array<std::uint8_t, 10>{1, 1, 0, 1, 1, 1, 0, 0, 1, 1}));
  g.gameType = 1;
  EXPECT_EQ(getDemandChoices(g, H, A).enables[1], 0) << "peace only in single-player games";
  g.gameType = 0;
  // The ambassador has a colony there too, or the ship is in flight.
  colonyAt(1, A, 0, 1);
  EXPECT_EQ(getDemandChoices(g, H, A).enables[8], 0);
  s.Stars[0].ColonyOwners = 1 << H;
  s.Ships[0].Status = 1;
  EXPECT_EQ(getDemandChoices(g, H, A).enables[8], 0);
  // Tribute either way closes lines 3 and 4; technology opens 6 unless the
  // option bit 4 is set.
  P(A).Tribute[H] = 2;
  P(A).AppStatus[40] = 3;
  const auto e = getDemandChoices(g, H, A).enables;
  EXPECT_EQ(e[3] + e[4], 0);
  EXPECT_EQ(e[6], 1);
  s.Stars[0].Name[14] = 4;
  EXPECT_EQ(getDemandChoices(g, H, A).enables[6], 0);
}

TEST_F(MenuRules, WhatAGivenInDemandDoes) {
  diplomacyGiveInToDemand(g, H, A, 1, 3);
  EXPECT_EQ(P(A).DelayedOrder[3], 1);
  diplomacyGiveInToDemand(g, H, A, 4, 0);
  EXPECT_EQ(P(A).Tribute[H], 2);
  diplomacyGiveInToDemand(g, H, A, 6, 40);
  EXPECT_EQ(P(H).AppStatus[40], 3);
  const std::uint32_t before = s.Random.Get();
  diplomacyGiveInToDemand(g, H, A, 5, 0);
  EXPECT_EQ(s.Random.Get(), before) << "the answer stopped the spies already";
  // Line 8: 12 + (d - 1) + (e - 1) turns from two draws of 1..50.
  for (auto [d, e] : {std::pair{1, 1}, std::pair{50, 50}, std::pair{7, 30}}) {
    const int want = 12 + (d - 1) + (e - 1);
    seedWhere([d = d, e = e](random::Source& r) {
      const int x = static_cast<int>(r.Random(50));
      return x == d && static_cast<int>(r.Random(50)) == e;
    });
    diplomacyGiveInToDemand(g, H, A, 8, 0);
    EXPECT_EQ(P(A).Diplo80E[H], want);
  }
  // Line 7: the star is surrendered when it may be.
  for (int st = 0; st < 3; ++st) star(st, 100 + 10 * st, 100);
  colonyAt(0, A, 0, 0);
  colonyAt(1, A, 1, 0);
  colonyAt(2, H, 2, 0);
  P(A).HomePlanet = 0;
  P(H).FuelRange = 50;
  for (int st = 0; st < 3; ++st) s.Stars[u(st)].SurrenderTo.fill(-1);
  diplomacyGiveInToDemand(g, H, A, 7, 0);
  EXPECT_EQ(s.Stars[0].SurrenderTo[A], -1) << "not the capital's star";
  diplomacyGiveInToDemand(g, H, A, 7, 1);
  EXPECT_EQ(s.Stars[1].SurrenderTo[A], H);
}

}  // namespace
}  // namespace starmantle::game
