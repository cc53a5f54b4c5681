#include "game/turn/turn_trade.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/turn/turn_events.h"
#include "game/turn/turn_fixture_test.h"

namespace starmantle::game {
namespace {

class Trade : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    s.Random.Set(77);
    star(0, 100, 100);
    star(1, 400, 100);
  }
  Player& p(int i) { return s.Players[static_cast<std::size_t>(i)]; }
};

// The value moves a fifth of the goal a turn; the remainder of goal / 5 is
// drawn for, once a turn, only when there is one.
TEST_F(Trade, CreepTowardTheGoal) {
  struct Case {
    const char* name;
    int value, goal;
    std::vector<int> turns;  // the values after each turn
    int draws;               // draws of 1..5 in all
  } const cases[] = {
      {"goal of 10: 2 a turn, no draw", 0, 10, {2, 4, 6, 8, 10, 10}, 0},
      {"a lower goal at once", 100, 20, {20}, 0},
      {"an equal goal", 20, 20, {20}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    random::Source probe = s.Random;
    std::int16_t v = static_cast<std::int16_t>(c.value);
    for (const int want : c.turns) {
      creepToward(g, v, c.goal);
      EXPECT_EQ(v, want);
    }
    for (int i = 0; i < c.draws; ++i) probe.Random(5);
    EXPECT_EQ(s.Random.Seed, probe.Seed);
  }
  // A goal of 12: 2 or 3 a turn, one draw each turn until reached.
  random::Source probe = s.Random;
  std::int16_t v = 0;
  int turns = 0;
  while (v < 12) {
    const int before = v;
    creepToward(g, v, 12);
    const auto d = static_cast<int>(probe.Random(5));
    EXPECT_EQ(v, std::min(12, before + 2 + (2 >= d ? 1 : 0)));
    ++turns;
  }
  EXPECT_GE(turns, 4);
  EXPECT_LE(turns, 6);
  creepToward(g, v, 12);
  EXPECT_EQ(s.Random.Seed, probe.Seed);
}

// The trade goal: the smaller TradePops halved (quartered while pirates
// raid a star of either partner), times the government, leader and race
// percentages.
TEST_F(Trade, TradeGoal) {
  struct Case {
    const char* name;
    int government, pick24, skills, experience;
    bool pirates;  // raiding empire 1's star
    int goal;
  } const cases[] = {
      {"plain", 0, 0, 0, 0, false, 20},
      {"pirates at a partner's star", 0, 0, 0, 0, true, 10},
      {"government 4", 4, 0, 0, 0, false, 30},
      {"government 5", 5, 0, 0, 0, false, 35},
      {"race pick 24", 0, 1, 0, 0, false, 30},
      {"trader, level 0", 0, 0, 1 << 18, 0, false, 22},
      {"master trader, level 2", 0, 0, 1 << 19, 150, false, 29},
      {"all together", 5, 1, 1 << 19, 0, true, 24},
  };
  colonyAt(0, 0, 0, 0);
  colonyAt(1, 1, 1, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p(0).TradePops = 40;
    p(1).TradePops = 60;
    p(0).Picks[0] = static_cast<std::int8_t>(c.government);
    p(0).Picks[24] = static_cast<std::int8_t>(c.pick24);
    leader(3, 1, c.skills != 0 ? 0 : -1, -1, 0).CommonSkills = static_cast<std::uint32_t>(c.skills);
    s.Leaders[3].Experience = static_cast<std::int16_t>(c.experience);
    s.EventData[14][1] = c.pirates ? 2 : 0;
    setEvWord(s, 14, kEventTarget, 1);
    EXPECT_EQ(tradeAgreementGoal(g, 0, 1), c.goal);
  }
}

// The step: each agreement creeps toward its goal and records it; the
// research goal depends on the government; then the populations are
// recounted.
TEST_F(Trade, TheStep) {
  struct Case {
    int government, goal;
  } const cases[] = {{0, 10}, {1, 15}, {2, 20}, {4, 30}, {5, 35}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.government);
    p(0) = p(1) = Player{};
    p(0).Picks[0] = static_cast<std::int8_t>(c.government);
    p(0).TradeTreaty[1] = p(1).TradeTreaty[0] = 1;
    p(0).ResearchTreaty[1] = 1;
    p(0).TradePops = p(1).TradePops = 40;
    p(0).ResearchPops = 40;
    p(1).ResearchPops = 50;
    p(0).TradeValue[1] = 100;
    p(0).ResearchValue[1] = 1000;
    processTradeAndResearchAgreements(g);
    EXPECT_EQ(p(0).ResearchGoal[1], c.goal);
    EXPECT_EQ(p(0).ResearchValue[1], c.goal);
    EXPECT_EQ(p(1).TradeValue[0], 20 / 5);
    EXPECT_EQ(p(1).TradeGoal[0], 20);
    EXPECT_EQ(p(0).ResearchGoal[0], 0);  // no agreement, nothing written
    EXPECT_EQ(p(0).TradePops, 0);        // no colonists
  }
}

// Each empire's colonists count for trade and research; an android only
// as a scientist and only for research; the special class for neither.
TEST_F(Trade, PopulationsByRaceSlotAndJob) {
  Colony& a = colonyAt(0, 0, 0, 0);
  Colony& b = colonyAt(1, 1, 1, 0);
  colonyAt(2, 1, 1, 1).Owner = -1;  // a free record counts for nobody
  auto add = [](Colony& c, int slot, int job) {
    save::Colonist w{};
    w.SetRaceSlot(slot);
    w.SetJob(job);
    c.Colonists[c.PopCount++] = w;
  };
  add(a, 0, save::Colonist::Farmer);
  add(a, 3, save::Colonist::Worker);  // another empire's race: the owner's
  add(a, save::Colonist::Android, save::Colonist::Farmer);
  add(a, save::Colonist::Android, save::Colonist::Worker);
  add(a, save::Colonist::Android, save::Colonist::Scientist);
  add(a, save::Colonist::SpecialClass, save::Colonist::Scientist);
  add(b, 1, save::Colonist::Scientist);
  s.Colonies[2].PopCount = 3;
  p(0).TradePops = 99;
  computeNTradeAndResearchPops(g);
  EXPECT_EQ(p(0).TradePops, 2);
  EXPECT_EQ(p(0).ResearchPops, 3);
  EXPECT_EQ(p(1).TradePops, 1);
  EXPECT_EQ(p(1).ResearchPops, 1);
}

}  // namespace
}  // namespace starmantle::game
