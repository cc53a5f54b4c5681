/*
 * Tests the room rule, the farming limit and the arrival of settlers against one small colony on
 * planet 300. The fixture sets up the colony, people() fills it and send() puts settler words on
 * their way; the tests then call the functions directly and check colony, settler list and
 * messages.
 */
#include "game/turn/turn_settlers.h"

#include <gtest/gtest.h>

#include "game/turn/colony_fixture_test.h"

namespace starmantle::game {
namespace {

class Settlers : public ColonyTest {
 protected:
  void SetUp() override {
    ColonyTest::SetUp();
    // Planet 300 at star 0: room for 4 colonists of race 0 and 8 of race 1
    // (its pick 13), 6 of androids.
    planet(300, 0, 3, 1);
    Colony& c = colony(0, 0, 300);
    c.Climate = 4;
    // High enough that the farming limit plays no part unless a test lowers it.
    c.CanFarm = 255;
    s.Players[1].Picks[13] = 1;
    planet(301, 0, 3, 1);
  }
  Colony& c() { return s.Colonies[0]; }
  // Appends a settler to the empire's list. The default job 1, a worker, avoids the farming rules,
  // and From starts at 7, so the 250 expected after a move shows that moveSettlers() rewrote it.
  void send(int empire, int planet, int race, int turns, int job = 1) {
    Player& p = s.Players[static_cast<std::size_t>(empire)];
    save::Settler w;
    w.SetFrom(7), w.SetPlanet(planet), w.SetRaceSlot(race), w.SetTurns(turns), w.SetJob(job);
    p.Settlers[static_cast<std::size_t>(p.SettlersCount++)] = w.Word;
  }
  save::Settler settler(int empire, int i) const {
    return save::Settler{
        s.Players[static_cast<std::size_t>(empire)].Settlers[static_cast<std::size_t>(i)]};
  }
};

TEST_F(Settlers, RoomByRaceLimit) {
  // Race 0 counts its own 3 against 4; race 1 counts 3 + 4 = 7 against 8. One more of race 0
  // brings these to 4 and 8, both full, while the androids count 4 against 6.
  people(c(), 0, 3);
  people(c(), 1, 4);
  EXPECT_TRUE(roomForAnother(g, c(), 0, false)) << "race 1's higher limit takes no room";
  EXPECT_TRUE(roomForAnother(g, c(), 1, false));
  people(c(), 0, 1);
  EXPECT_FALSE(roomForAnother(g, c(), 0, false)) << "equal limits count";
  EXPECT_FALSE(roomForAnother(g, c(), 1, false)) << "lower limits count";
  EXPECT_TRUE(roomForAnother(g, c(), 8, false)) << "the androids' 6 count race 0 only";

  // The owner's settlers bound for the colony count with the flag only.
  c().PopCount = 3;
  send(0, 300, 0, 2);
  send(0, 301, 0, 2);  // another planet
  send(1, 300, 0, 2);  // another empire's
  EXPECT_TRUE(roomForAnother(g, c(), 0, false));
  EXPECT_FALSE(roomForAnother(g, c(), 0, true));
}

TEST_F(Settlers, FarmersAndTheFarmingLimit) {
  struct Case {
    int canFarm, race, job;
    // Jobs are 0 for a farmer, 1 for a worker and 2 for a scientist. The second field is the job
    // expected of colonist 0, the only farmer who can be made to give way.
    int wantJob, wantFormerFarmerJob;
  };
  // Colonists: a race-0 farmer at 0, an android farmer at 1, a worker at 2.
  const Case cases[] = {
      {3, 0, 0, 0, 0},  // below the limit: farms
      {2, 0, 0, 2, 0},  // at the limit: a scientist instead
      {2, 8, 0, 0, 2},  // an android farms; the last race farmer makes room
      {2, 0, 1, 1, 0},  // workers are not concerned
      {0, 9, 0, 0, 2},
  };
  // Restored before each case, so colonists and jobs changed by one case do not reach the next.
  const State start = s;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.canFarm << " " << k.race << " " << k.job);
    s = start;
    people(c(), 0, 1, 0);
    people(c(), 8, 1, 0);
    people(c(), 1, 1, 1);
    c().CanFarm = static_cast<std::uint8_t>(k.canFarm);
    // Slot 3 is the first free one, where the newcomer goes. The bit is set beforehand to check
    // that joining sets single fields and does not overwrite the whole word.
    c().Colonists[3].Word = 1u << 12;  // the slot's other bits stay
    save::Settler w;
    w.SetRaceSlot(k.race), w.SetJob(k.job), w.SetTurns(0);
    ASSERT_TRUE(addSettlerToColony(g, w, 0));
    ASSERT_EQ(c().PopCount, 4);
    const save::Colonist& n = c().Colonists[3];
    EXPECT_EQ(n.RaceSlot(), k.race);
    EXPECT_EQ(n.Allegiance(), k.race & 7);
    EXPECT_EQ(n.Job(), k.wantJob);
    EXPECT_TRUE(n.InPlace());
    EXPECT_FALSE(n.Conquered());
    EXPECT_EQ(n.Word & (1u << 12), 1u << 12);
    EXPECT_EQ(c().Colonists[0].Job(), k.wantFormerFarmerJob);
    EXPECT_EQ(c().Colonists[1].Job(), 0);
  }
  s = start;
  people(c(), 0, 4);
  // Four colonists of race 0 meet its limit of 4, and the refusal must leave the count as it was.
  EXPECT_FALSE(addSettlerToColony(g, save::Settler{}, 0)) << "no room for race 0";
  EXPECT_EQ(c().PopCount, 4);
}

TEST_F(Settlers, Arrivals) {
  struct Case {
    const char* name;
    int owner;
    bool outpost, blockaded, anomaly, full;
    // The last two are message bytes 5 and 6. A lost colony, an outpost and the anomaly set
    // neither, so their message only tells that a settler arrived.
    int wantAdded, wantNoRoom, wantBlockadedByte;
  };
  const Case cases[] = {
      {"joins", 0, false, false, false, false, 1, 0, 0},
      {"no room", 0, false, false, false, true, 0, 1, 0},
      {"colony lost", 1, false, false, false, false, 0, 0, 0},
      {"an outpost", 0, true, false, false, false, 0, 0, 0},
      {"blockaded", 0, false, true, false, false, 0, 0, 1},
      {"the anomaly", 0, false, false, true, false, 0, 0, 0},
  };
  const State start = s;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    s = start;
    c().Owner = static_cast<std::int8_t>(k.owner);
    c().IsOutpost = k.outpost ? 1 : 0;
    people(c(), 0, k.full ? 4 : 2);
    if (k.blockaded) s.Stars[0].Blockaded = 1;
    if (k.anomaly) event(25, 0);
    const int before = c().PopCount;
    // One turn left, so the settler arrives in the very next call. In each case it leaves the list
    // and yields one message, whether it joins or not.
    send(0, 300, 0, 1);
    moveSettlers(g);
    EXPECT_EQ(s.Players[0].SettlersCount, 0);
    EXPECT_EQ(c().PopCount, before + k.wantAdded);
    ASSERT_EQ(msgs(0).size(), 1u);
    // The planet number is split over the record: 300 is 0x12C, so byte 2 holds 44 and the last
    // byte holds 1.
    EXPECT_EQ(msgs(0)[0], record({0, 0, 300 & 0xFF, 5, 1, k.wantNoRoom, k.wantBlockadedByte, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 0, 300 >> 8}));
  }
}

TEST_F(Settlers, JourneysAndOneMessagePerPlanet) {
  send(0, 300, 0, 1);
  send(0, 301, 0, 3);
  send(0, 300, 1, 1);
  send(0, 301, 0, 0);  // wraps to 15
  send(0, 300, 0, 1);
  // An arrival at a planet the map lacks is not tallied, which is why one log line is expected but
  // no second message.
  send(0, 302, 0, 1);  // beyond the map: gone, logged
  moveSettlers(g);
  EXPECT_EQ(count("Move_Settlers_"), 1);
  // The two settlers for planet 301 remain, in the order they were sent, although others around
  // them were removed. The three for planet 300 all join and share one message with a count of 3.
  ASSERT_EQ(s.Players[0].SettlersCount, 2);
  EXPECT_EQ(settler(0, 0).Turns(), 2);
  EXPECT_EQ(settler(0, 1).Turns(), 15);
  EXPECT_EQ(settler(0, 0).From(), 250);
  EXPECT_EQ(settler(0, 1).From(), 250);
  EXPECT_EQ(settler(0, 0).Planet(), 301);
  EXPECT_EQ(c().PopCount, 3);
  ASSERT_EQ(msgs(0).size(), 1u);
  EXPECT_EQ(msgs(0)[0][4], 3);
  EXPECT_EQ(msgs(0)[0][5], 0);
  EXPECT_TRUE(msgs(1).empty());
}

}  // namespace
}  // namespace starmantle::game
