/*
 * Tests of the colonist operations on a fixture whose message and question hooks are replaced, so
 * that the texts shown and asked collect in two lists instead of opening boxes. Each test builds
 * colony 0 by appending groups of colonists, calls one operation and checks the colony, the player
 * or the screen values in g.col. They cover the row layout, lifting and dropping a cluster, the
 * limits on jobs and settling, travel times and the packed settler word.
 */
#include "game/colony/colony_pop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/colony/colony_fixture_test.h"
#include "save/settler.h"

namespace starmantle::game {
namespace {

class Colonists : public ColonyRulesTest {
 protected:
  void SetUp() override {
    ColonyRulesTest::SetUp();
    // A titled message is stored as "title: text" and an untitled one as its bare text, so one
    // comparison checks both parts.
    popHooks(g).message = [this](Game&, const std::string& title,
                                 const std::string& text) -> Result<void> {
      shown.push_back(title.empty() ? text : title + ": " + text);
      return {};
    };
    popHooks(g).ask = [this](Game&, const std::string& text) -> Result<bool> {
      asked.push_back(text);
      return answer;
    };
    // Room for 255 farmers keeps the farming limit out of tests that do not set their own; speed 2
    // is what the expected travel turns rest on.
    col().CanFarm = 255;
    s.Players[0].FTLSpeed = 2;
  }
  // Colony i of empire 0 on planet pl at star st (x in parsecs from star 0).
  save::Colony& other(int i, int pl, int st, int parsecs) {
    // Thirty map units make one parsec, so 3 parsecs put the star at x 90.
    star(st, 30 * parsecs, 0);
    planet(pl, st);
    return colony(i, 0, pl);
  }
  std::vector<std::string> shown, asked;
  bool answer = true;
};

TEST_F(Colonists, PanelRowsSqueezeToTheirWidth) {
  popRowRef none;
  struct Case {
    int workers, farmers, canFarm, job, squish;
  };
  // Five workers fit the 200 pixels unsqueezed, so the 11 for just two farmers comes from the
  // shadow places that CanFarm 10 adds.
  for (const Case& c : {Case{42, 0, 255, 1, 26}, Case{5, 0, 255, 1, 0}, Case{0, 2, 10, 0, 11},
                        Case{0, 12, 255, 0, 15}}) {
    // people() appends, so the count has to go back to 0 before each case.
    col().PopCount = 0;
    people(col(), 0, c.workers, 1);
    people(col(), 0, c.farmers, 0);
    col().CanFarm = static_cast<std::uint8_t>(c.canFarm);
    ASSERT_TRUE(doColonyInfoPopStuffForPop(g, 0, c.job, kPopMeasure, 310, 62, 510, true, none));
    EXPECT_EQ(g.col->stepSquish, c.squish) << c.workers << " " << c.farmers;
  }
}

// The field x of 375 lies 65 pixels into the row and lands on entry 2 of the list. An x of 600,
// beyond the right edge at 510, gives the last entry, list[4] = 0. A job nobody holds gives -1
// even though the list is filled.
TEST_F(Colonists, TheColonistAtARowPosition) {
  people(col(), 0, 5, 1);
  std::array<std::int16_t, 42> list{4, 3, 2, 1, 0};
  std::int16_t last = 4, x = 375;
  const popRowRef row{list.data(), &last, &x, nullptr};
  EXPECT_EQ(*doColonyInfoPopStuffForPop(g, 0, 1, kPopAtField, 310, 62, 510, false, row), 2);
  x = 600;
  EXPECT_EQ(*doColonyInfoPopStuffForPop(g, 0, 1, kPopAtField, 310, 62, 510, false, row), 0);
  EXPECT_EQ(*doColonyInfoPopStuffForPop(g, 0, 0, kPopAtField, 310, 62, 510, false, row), -1)
      << "no farmers";
}

// Lifting colonist 1 takes 1, 3 and 4: colonist 0 is alike but stands before it, and 2 has another
// job. clusterN is 0 although three are lifted, so it is no count; -1 means nothing is lifted.
TEST_F(Colonists, LiftingTakesTheLikeColonistsThatFollow) {
  people(col(), 0, 2, 1);
  people(col(), 0, 1, 2);
  people(col(), 0, 2, 1);
  ASSERT_TRUE(getCluster(g, 0, 1));
  EXPECT_EQ(g.col->clusterN, 0);
  std::vector<bool> inPlace;
  for (int i = 0; i < 5; ++i)
    inPlace.push_back(col().Colonists[static_cast<std::size_t>(i)].InPlace());
  EXPECT_EQ(inPlace, (std::vector<bool>{true, false, true, false, false}));
  clearCluster(g);
  EXPECT_EQ(sumColonists(g, 0, -1, -1, -1, -1), 5);
  EXPECT_EQ(g.col->clusterN, -1);
}

TEST_F(Colonists, Refusals) {
  people(col(), 9, 1, 0);  // the special class
  people(col(), 8, 1, 1);  // an android worker
  people(col(), 0, 40, 2);
  // The special colonist already farms, which uses up the single farming place and makes colonist
  // 2's change fail with E391.
  col().CanFarm = 1;
  EXPECT_TRUE(getCluster(g, 0, 0));
  EXPECT_EQ(g.col->clusterN, -1);
  EXPECT_FALSE(*giveColonistNewJob(g, 0, 0, 1));
  EXPECT_FALSE(*giveColonistNewJob(g, 0, 1, 2));
  EXPECT_FALSE(*giveColonistNewJob(g, 0, 1, 0));
  EXPECT_FALSE(*giveColonistNewJob(g, 0, 2, 0)) << "one farmer already, room for one";
  EXPECT_EQ(shown, (std::vector<std::string>{"Pick a colony to move colonists to.", "E522", "E524",
                                            "E524", "E391"}));
  EXPECT_TRUE(*giveColonistNewJob(g, 0, 1, 1)) << "an android keeps its own job";
  // With all 42 in job 2, even a colonist who already has that job is refused it.
  for (auto& w : col().Colonists) w.SetRaceSlot(0), w.SetJob(2);
  shown.clear();
  EXPECT_FALSE(*giveColonistNewJob(g, 0, 5, 2)) << "42 scientists already";
  EXPECT_EQ(shown, std::vector<std::string>{"E391"});
}

TEST_F(Colonists, SettleChecks) {
  people(col(), 0, 3, 1);
  other(1, 1, 0, 0);
  other(2, 2, 1, 3);
  save::Player& p = s.Players[0];
  p.SettlersCount = 5;
  struct Case {
    const char* name;
    std::function<void()> set;
    int target;
    bool ok;
    // Points to the flag the case must raise; null where the move is allowed.
    bool settleCheck::*flag;
  };
  // Five settlers are already under way, so a sixth brings the need to 30 freighters, five for
  // each. At 25 settlers the move fails however many freighters there are.
  const Case cases[] = {
      {"same system", [] {}, 1, true, nullptr},
      {"29 freighters", [&] { p.FreightersTotal = 29; }, 2, false, &settleCheck::tooFewFreighters},
      {"30 freighters", [&] { p.FreightersTotal = 30; }, 2, true, nullptr},
      {"25 settlers", [&] { p.FreightersTotal = 500, p.SettlersCount = 25; }, 2, false,
       &settleCheck::settlersFull},
      {"outpost", [&] { s.Colonies[1].IsOutpost = 1; }, 1, false, &settleCheck::targetOutpost},
      {"foreign", [&] { s.Colonies[1].Owner = 1; }, 1, false, &settleCheck::foreignTarget},
      {"last colonist", [&] { col().PopCount = 1; }, 1, false, &settleCheck::lastColonist},
      {"conquered", [&] { col().Colonists[0].SetConquered(true); }, 1, false,
       &settleCheck::conquered},
      {"blockaded", [&] { s.Stars[0].Blockaded = 1; }, 2, false, &settleCheck::sourceBlockaded},
  };
  for (const Case& c : cases) {
    // Each case changes the shared state, so everything it may touch is copied first and put back
    // afterwards; otherwise a blockade or a new owner would leak into the next case.
    const save::Colony keep1 = s.Colonies[1], keep0 = col();
    const save::Player keepP = p;
    const std::uint8_t blockaded = s.Stars[0].Blockaded;
    c.set();
    const settleCheck k = popTriesToSettle(g, 0, 0, c.target);
    EXPECT_EQ(k.ok, c.ok) << c.name;
    if (c.flag) EXPECT_TRUE(k.*(c.flag)) << c.name;
    s.Colonies[1] = keep1, col() = keep0, p = keepP, s.Stars[0].Blockaded = blockaded;
  }
  p.FreightersTotal = 30;
  EXPECT_EQ(popTriesToSettle(g, 0, 0, 2).eta, 2);
  EXPECT_EQ(popTriesToSettle(g, 0, 0, 0).eta, 0);
}

// Turns are parsecs divided by speed, rounded up: 3 at speed 2 gives 2. Speed 0 gives the same 2
// turns here, and 40 parsecs at speed 2 would be 20 but stop at 15.
TEST_F(Colonists, TravelTimes) {
  struct Case {
    int parsecs, speed, turns;
  };
  for (const Case& c : {Case{0, 2, 0}, Case{1, 2, 1}, Case{2, 2, 1}, Case{3, 2, 2}, Case{3, 0, 2},
                        Case{9, 3, 3}, Case{40, 2, 15}}) {
    star(0, 0, 0);
    star(1, 30 * c.parsecs, 0);
    s.Players[0].FTLSpeed = static_cast<std::uint8_t>(c.speed);
    EXPECT_EQ(settlerETA(g, 0, 0, 1), c.turns) << c.parsecs << " at " << c.speed;
  }
}

// Planet 300 is 256 + 44: the low byte 44 sits in bits 8 to 15 of the settler word and the ninth
// bit in bit 26. A reader of the byte alone would get planet 44.
TEST_F(Colonists, ASettlerToAnotherStarKeepsThePlanetsNinthBit) {
  people(col(), 3, 1, 2);
  people(col(), 0, 2, 1);
  other(1, 300, 1, 5);
  settlePop(g, 0, 0, 1);
  const save::Player& p = s.Players[0];
  ASSERT_EQ(p.SettlersCount, 1);
  const save::Settler w{p.Settlers[0]};
  EXPECT_EQ(w.From(), 0);
  EXPECT_EQ(w.Planet(), 300);
  EXPECT_EQ((p.Settlers[0] >> 8) & 0xFF, 300u & 0xFF);
  EXPECT_NE(p.Settlers[0] & (1u << 26), 0u);
  EXPECT_EQ(w.RaceSlot(), 3);
  EXPECT_EQ(w.Job(), 2);
  EXPECT_EQ(w.Turns(), 3);
  EXPECT_EQ(col().PopCount, 2);
  EXPECT_EQ(col().Colonists[0].RaceSlot(), 0) << "the last colonist took its place";
}

TEST_F(Colonists, ADropOnAnotherStarAsksOnce) {
  people(col(), 0, 4, 1);
  other(1, 1, 1, 3);
  s.Planets[1].Size = 4;  // room for all three
  s.Colonies[1].Climate = 9;
  s.Colonies[1].PopCount = 0;
  s.Players[0].FreightersTotal = 100;
  // Lifting colonist 1 of four like workers takes three, yet the drop asks a single question for
  // them all.
  ASSERT_TRUE(getCluster(g, 0, 1));
  ASSERT_TRUE(sendCluster(g, 1, -1));
  EXPECT_EQ(asked, std::vector<std::string>{"E521"});
  EXPECT_EQ(s.Players[0].SettlersCount, 3);
  EXPECT_EQ(col().PopCount, 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "E469: E465");
  EXPECT_EQ(g.col->clusterN, -1);
}

// A refused drop leaves the cluster lifted, so the player can still drop it elsewhere; dropping it
// on its own colony then changes the job and ends the lift.
TEST_F(Colonists, TheOnlyColonistStaysButChangesJob) {
  people(col(), 0, 1, 1);
  other(1, 1, 0, 0);
  ASSERT_TRUE(getCluster(g, 0, 0));
  ASSERT_TRUE(sendCluster(g, 1, -1));
  EXPECT_EQ(shown, std::vector<std::string>{"E470: E577"});
  EXPECT_EQ(g.col->clusterN, 0) << "the colonist stays lifted";
  ASSERT_TRUE(sendCluster(g, 0, 2));
  EXPECT_EQ(col().Colonists[0].Job(), 2);
  EXPECT_TRUE(col().Colonists[0].InPlace());
  EXPECT_EQ(g.col->clusterN, -1);
}

// Two drops with nothing lifted succeed but leave one log line, and neither shows a message; the
// box comes from the target of -1.
TEST_F(Colonists, ADropWithoutAClusterIsLogged) {
  ASSERT_TRUE(sendCluster(g, 0, 1));
  ASSERT_TRUE(sendCluster(g, 0, 1));
  EXPECT_EQ(count("Send_Cluster_ without a cluster reads colony -1, not ported"), 1);
  ASSERT_TRUE(sendCluster(g, -1, 1));
  EXPECT_EQ(shown, std::vector<std::string>{"E528"});
}

}  // namespace
}  // namespace starmantle::game
