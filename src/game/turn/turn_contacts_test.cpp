#include "game/turn/turn_contacts.h"

#include <gtest/gtest.h>

#include "game/turn/turn_fixture_test.h"

namespace starmantle::game {
namespace {

// Empire 0's colony at star 0 and empire 1's at star 1, ten parsecs apart;
// empire 2's at star 2, ten parsecs beyond star 0 on the other side.
class Contacts : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    s.NumPlayers = 3;
    star(0, 400, 100);
    star(1, 700, 100);
    star(2, 100, 100);
    colonyAt(0, 0, 0, 0);
    colonyAt(1, 1, 1, 0);
    colonyAt(2, 2, 2, 0);
    for (auto& p : s.Players) p.FuelRange = 2;
  }
  Player& p(int i) { return s.Players[static_cast<std::size_t>(i)]; }
};

// Extended range is FuelRange * 3 / 2; either side's reach puts both in
// contact, and only a normal-range reach marks InNormalRange.
TEST_F(Contacts, ReachByExtendedAndNormalRange) {
  struct Case {
    const char* name;
    int range0, range1;
    bool contact;
    int normal0, normal1;  // InNormalRange of 0 for 1, of 1 for 0
  } const cases[] = {
      {"both out of reach", 6, 6, false, 0, 0},     {"one-sided extended reach", 7, 2, true, 0, 0},
      {"the other side's reach", 2, 7, true, 0, 0}, {"normal range", 10, 2, true, 1, 0},
      {"both in normal range", 10, 10, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p(0).FuelRange = static_cast<std::int16_t>(c.range0);
    p(1).FuelRange = static_cast<std::int16_t>(c.range1);
    computeContacts(g);
    EXPECT_EQ(p(0).Contact[1], c.contact ? 1 : 0);
    EXPECT_EQ(p(1).Contact[0], c.contact ? 1 : 0);
    EXPECT_EQ(p(0).InNormalRange[1], c.normal0);
    EXPECT_EQ(p(1).InNormalRange[0], c.normal1);
    EXPECT_EQ(p(0).Contact[0], 1);
    EXPECT_EQ(p(0).InNormalRange[0], 1);
  }
}

// Empire 0 meets 1 and 2 in one turn: only the higher one is recorded.
TEST_F(Contacts, OnlyTheHighestChangeIsRecorded) {
  p(0).FuelRange = 7;
  p(0).LostContactCount = {0, 0, 4};
  computeContacts(g);
  EXPECT_EQ(p(0).Contact[1], 1);
  EXPECT_EQ(p(0).Contact[2], 1);
  EXPECT_EQ(p(0).LostContactMask, 1 << 2);
  EXPECT_EQ(p(0).LostContactCount[1], 0);
  EXPECT_EQ(p(0).LostContactCount[2], 5);
  EXPECT_EQ(s.SomethingHappened[0], 1);
  // Next turn nothing changes: the mask clears, the counts stay.
  s.SomethingHappened = {};
  computeContacts(g);
  EXPECT_EQ(p(0).LostContactMask, 0);
  EXPECT_EQ(p(0).LostContactCount[2], 5);
  EXPECT_EQ(s.SomethingHappened[0], 0);
}

// Contact lost: both agreements end, both sides' spies come home (at most
// 63 at home), the flag bits stay.
TEST_F(Contacts, LostContactEndsAgreementsAndCallsSpiesHome) {
  p(0).Contact[1] = p(1).Contact[0] = 1;
  p(0).TradeTreaty[1] = p(0).ResearchTreaty[1] = 1;
  p(1).TradeTreaty[0] = p(1).ResearchTreaty[0] = 1;
  p(0).Spies[0] = 0x40 | 40;
  p(0).Spies[1] = 0x80 | 30;
  p(1).Spies[0] = 5;
  p(1).Spies[1] = 2;
  computeContacts(g);
  EXPECT_EQ(p(0).Contact[1], 0);
  EXPECT_EQ(p(0).TradeTreaty[1] + p(0).ResearchTreaty[1], 0);
  EXPECT_EQ(p(1).TradeTreaty[0] + p(1).ResearchTreaty[0], 0);
  EXPECT_EQ(p(0).Spies[0], 0x40 | 63);
  EXPECT_EQ(p(0).Spies[1], 0x80);
  EXPECT_EQ(p(1).Spies[1], 7);
  EXPECT_EQ(p(1).Spies[0], 0);
  EXPECT_EQ(p(0).LostContactMask, 0);
  EXPECT_EQ(s.SomethingHappened[0], 1);
}

}  // namespace
}  // namespace starmantle::game
