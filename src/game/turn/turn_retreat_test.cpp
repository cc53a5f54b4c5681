#include "game/turn/turn_retreat.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/turn/turn_fixture_test.h"
#include "game/turn/turn_msgs.h"

namespace starmantle::game {
namespace {

class RetreatTest : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    s.NumPlayers = 2;
    star(0, 100, 100);
    star(1, 200, 100);
    star(2, 300, 100);
    for (int p = 0; p < 2; ++p) {
      s.Players[static_cast<std::size_t>(p)].FuelRange = 10;
      s.Players[static_cast<std::size_t>(p)].FTLSpeed = 2;
      s.FirstMsg[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(50 * p);
      s.MaxMsgs[static_cast<std::size_t>(p)] = 50;
    }
    s.Random.Set(4242);
  }
  // The messages empire p got, in order.
  std::vector<MsgRecord> msgs(int p) const {
    const int first = s.FirstMsg[static_cast<std::size_t>(p)];
    return {s.Msgs.begin() + first, s.Msgs.begin() + first + s.NMsgs[static_cast<std::size_t>(p)]};
  }
};

TEST_F(RetreatTest, FleetsRetreatAsOneGroupPerStarAndOwner) {
  colonyAt(0, 0, 0, 0);
  colonyAt(1, 1, 2, 0);
  at(0, 0, 1, 9).AIMission = 2;
  at(1, 1, 1, 9);
  at(2, 0, 1, 0);  // not retreating
  at(3, 0, 1, 9).AIMission = 2;
  processRetreatingShips(g, true);
  for (int i : {0, 3}) {
    EXPECT_EQ(s.Ships[i].Status, 1) << i;
    EXPECT_EQ(s.Ships[i].Location, 500) << i;
    EXPECT_EQ(s.Ships[i].AIMission, 0) << i;
  }
  EXPECT_EQ(s.Ships[1].Location, 502);
  EXPECT_EQ(s.Ships[2].Location, 1);
  EXPECT_EQ(s.Ships[2].Status, 0);
  // Groups that fly away write no message.
  EXPECT_EQ(s.NMsgs[0] + s.NMsgs[1], 0);
  EXPECT_TRUE(g.stale.empty());
  EXPECT_EQ(s.Random.Get(), 4242u);
}

TEST_F(RetreatTest, AFleetWithNowhereToGoIsLostWithItsOfficers) {
  colonyAt(0, 0, 1, 0);  // the only colony star is the one it leaves
  s.rangeResidue.aux1ECX = 0x01020304;
  s.rangeResidue.aux1Ret = 0x05060708;
  s.rangeResidue.player = 0x10;
  s.rangeResidue.rng = 0x1122;
  at(4, 0, 1, 9).Officer = 1;
  at(6, 0, 1, 9).Officer = 2;
  at(7, 0, 1, 9);
  leader(1, 0, 0, 4, 0, 0);  // aboard: dies
  leader(2, 0, 0, 6, 1, 2);  // on the way: back to the pool
  s.NMsgs[0] = 3;
  processRetreatingShips(g, true);
  for (int i : {4, 6, 7}) EXPECT_EQ(s.Ships[i].Status, 5) << i;
  EXPECT_EQ(s.Leaders[1].Status, -2);
  EXPECT_EQ(s.Leaders[2].Status, 0);
  EXPECT_EQ(s.Leaders[2].Owner, 0);
  EXPECT_EQ(s.Leaders[2].Location, -1);
  ASSERT_EQ(s.NMsgs[0], 4);
  MsgRecord residue{};
  retreatResidue(g, residue);
  EXPECT_EQ(residue, (MsgRecord{0x04, 0x03, 0x02, 0x01, 0x08, 0x47, 0x28, 0x05, 0x10, 0, 0, 0, 0x22,
                                0x11, 0, 0, 0xC8, 0x3A}));
  MsgRecord got = s.Msgs[3];
  EXPECT_EQ(got[0], 14);
  EXPECT_EQ(got[1], residue[1]);
  EXPECT_EQ(got[2], 1);
  EXPECT_EQ(got[3], 2);
  EXPECT_EQ(got[4], 3);
  EXPECT_EQ(got[5], 0);
  EXPECT_EQ(got[6], 1);
  for (int k = 7; k < 18; ++k) EXPECT_EQ(got[k], residue[k]) << k;
  EXPECT_EQ(g.stale, (std::vector<staleSpan>{{"msgs", 18 * 3 + 1, 1}, {"msgs", 18 * 3 + 7, 11}}));
  // A short buffer gets what fits.
  std::array<std::uint8_t, 5> small{};
  retreatResidue(g, small);
  EXPECT_EQ(small, (std::array<std::uint8_t, 5>{0x04, 0x03, 0x02, 0x01, 0x08}));
}

TEST_F(RetreatTest, AFleetCaughtInTheFluxIsLostWithReasonOne) {
  colonyAt(0, 0, 0, 0);
  s.EventData[9][1] = 2;
  at(0, 0, 1, 9);
  processRetreatingShips(g, false);
  EXPECT_EQ(s.Ships[0].Status, 5);
  ASSERT_EQ(s.NMsgs[0], 1);
  EXPECT_EQ(s.Msgs[0][3], 1);
  EXPECT_TRUE(g.stale.empty());
}

TEST_F(RetreatTest, ShipsAtVeydresComeBackThroughOnePortalOrAreLost) {
  // Star index 3 is Veydres in a galaxy of three stars.
  s.Stars[0].DimensionalPortal = 0b01;
  s.Stars[2].DimensionalPortal = 0b01;
  for (int i = 0; i < 4; ++i) at(i, 0, 0).Location = 3;
  at(4, 1, 0).Location = 3;   // empire 1: no portal
  at(5, 12, 0).Location = 3;  // a monster: to star 0
  s.Ships[5].Status = 9;
  processRetreatingShips(g, false);
  // One draw per portal star of empire 0, from the last: 1..1, then 1..2.
  random::Source want{4242};
  const bool second = (want.Random(1), want.Random(2) == 1);
  const int dest = second ? 0 : 2;
  EXPECT_EQ(s.Random.Get(), want.Get());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.Ships[i].Location, dest) << i;
    EXPECT_EQ(s.Ships[i].Status, 0) << i;
    EXPECT_EQ(s.Ships[i].X, s.Stars[static_cast<std::size_t>(dest)].X) << i;
  }
  EXPECT_EQ(s.Ships[4].Status, 5);
  EXPECT_EQ(s.Ships[5].Location, 0);
  EXPECT_EQ(s.Ships[5].Status, 0);
  ASSERT_EQ(s.NMsgs[1], 1);
  EXPECT_EQ(s.Msgs[50][2], 3);  // names the Veydres index
  EXPECT_EQ(s.Msgs[50][3], 0);
  EXPECT_EQ(s.NMsgs[0], 0);
}

TEST_F(RetreatTest, VeydransAndSomeMonstersLeaveTheMap) {
  struct Case {
    int owner, ftl;
    bool draws;
  };
  const Case cases[] = {{8, 0, false},  {10, 1, false}, {11, 1, true}, {12, 1, true},
                        {13, 1, false}, {14, 1, true},  {9, 1, false}, {10, 0, false}};
  s.Veydrans[42 + 2 * 3] = 1;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Ship& sh = at(static_cast<int>(i), cases[i].owner, 1);
    sh.Design.FTLSpeed = static_cast<std::uint8_t>(cases[i].ftl);
    sh.Design.Size = 3;
  }
  at(10, 8, 1).Design.Size = 3;  // a second Veydran: the count stays at 0
  processRetreatingShips(g, false);
  random::Source want{4242};
  std::array<bool, std::size(cases)> gone{};
  for (int i = static_cast<int>(std::size(cases)) - 1; i >= 0; --i) {
    const Case& c = cases[static_cast<std::size_t>(i)];
    gone[static_cast<std::size_t>(i)] =
        c.owner == 8 || (c.ftl != 0 && (c.owner == 10 || (c.draws && want.Random(2) == 1)));
  }
  EXPECT_EQ(s.Random.Get(), want.Get());
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(s.Ships[i].Status, gone[i] ? 5 : 0) << cases[i].owner;
  EXPECT_EQ(s.Ships[10].Status, 5);
  EXPECT_EQ(s.Veydrans[42 + 6], 0);
  EXPECT_EQ(s.Veydrans[43 + 6], 0);
  // A removed monster's slot: gone (status 4, byte 2 = 20).
  EXPECT_EQ(s.EventData[19][1], 4);
  EXPECT_EQ(s.EventData[19][2], 20);
  EXPECT_EQ(s.EventData[22][1], 0);
}

TEST_F(RetreatTest, WarshipsBlockadeEnemiesAtWar) {
  // Star 1: colonies of empires 1 and 2; empire 0's warship there.
  s.NumPlayers = 3;
  colonyAt(0, 1, 1, 0);
  colonyAt(1, 2, 1, 1);
  at(0, 0, 1);
  at(1, 0, 1).Design.Type = 1;  // a colony ship blockades nobody
  at(2, 0, 1, 1);               // nor does a ship in flight
  // A human blockader: at war only track 3 of the pair moves, by a quarter
  // of the step (doubled by personality 4) both ways.
  s.Players[0].Objective = 100;
  for (int i : {1, 2}) {
    s.Players[static_cast<std::size_t>(i)].Personality = 4;
    s.Players[0].Contact[static_cast<std::size_t>(i)] = 1;
    s.Players[static_cast<std::size_t>(i)].Contact[0] = 1;
  }
  const auto track3 = [&](int from, int to) {
    return s.Players[static_cast<std::size_t>(from)].Modifiers[3][static_cast<std::size_t>(to)];
  };
  for (int status = 0; status <= 7; ++status) {
    SCOPED_TRACE(status);
    lines.clear();
    s.Random.Set(4242);
    for (auto& p : s.Players) p.Modifiers = {};
    s.Players[0].TreatyStatus = {0, 0, static_cast<std::uint8_t>(status), 0};
    s.Players[0].TreatyStatus[1] = 5;
    s.Players[1].TreatyStatus[0] = 5;
    s.Players[2].TreatyStatus[0] = static_cast<std::uint8_t>(status);
    computeBlockades(g);
    const bool war = status >= 4 && status <= 6;
    EXPECT_EQ(s.Stars[1].Blockaded, war ? 0b110 : 0b010);
    EXPECT_EQ(s.Stars[1].BlockadedBy[1], 0b001);
    EXPECT_EQ(s.Stars[1].BlockadedBy[2], war ? 0b001 : 0);
    // One draw of 1..5 per blockaded empire, from the last: a blockade
    // (kind 7) of that many.
    random::Source want{4242};
    for (int i : {2, 1}) {
      const int quarter = i == 2 && !war ? 0 : -2 * static_cast<int>(want.Random(5)) / 4;
      const bool moves = i == 1 || status == 4 || status == 5;
      EXPECT_EQ(track3(i, 0), moves ? quarter : 0) << i;
      EXPECT_EQ(track3(0, i), moves ? -quarter : 0) << i;
    }
    EXPECT_EQ(s.Random.Get(), want.Get());
  }
  // A blockader with a colony there draws nothing; a monster blockades
  // every colony owner and draws nothing.
  s.Players[0].TreatyStatus[2] = 4;
  colonyAt(2, 0, 1, 2);
  at(3, 11, 2);
  colonyAt(3, 1, 2, 0);
  lines.clear();
  s.Random.Set(4242);
  computeBlockades(g);
  EXPECT_EQ(s.Stars[1].Blockaded, 0b110);
  EXPECT_EQ(s.Stars[2].Blockaded, 0b010);
  EXPECT_EQ(s.Stars[2].BlockadedBy[1], 0);
  EXPECT_EQ(s.Random.Get(), 4242u);
}

}  // namespace
}  // namespace starmantle::game
