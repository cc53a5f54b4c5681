#include "game/turn/turn_officers.h"

#include <gtest/gtest.h>

#include "game/turn/turn_fixture_test.h"

namespace starmantle::game {
namespace {

class HireOfficers : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    for (int i = 0; i < kMaxLeaders; ++i) leader(i, i % 2, -1, -1, -1);
    for (auto& p : s.Players) p.OfficerForHire = -1;
    s.Random.Set(777);
  }
  Player& p0() { return s.Players[0]; }
};

TEST_F(HireOfficers, Chance) {
  struct Case {
    std::uint32_t stardate;
    std::uint16_t offered;
    bool pick19, pick20, leaders;
    int want;
  };
  const Case cases[] = {
      {35004, 0, false, false, false, 0},  // the first five turns
      {35010, 0, false, false, false, 11},
      {35010, 35008, false, true, false, 8},
      {35010, 0, true, false, false, 1},
      {35005, 0, true, false, false, -4},
      // Skill 10 at level 2 adds 3, skill 11 at level 1 adds 2 x 15 / 10;
      // the waiting leader only divides.
      {35020, 0, false, false, true, (21 + 3 + 3) / 4},
  };
  for (const Case& c : cases) {
    SetUp();
    s.Stardate = c.stardate;
    p0().OfficerOfferDate = c.offered;
    p0().Picks[19] = c.pick19 ? 1 : 0;
    p0().Picks[20] = c.pick20 ? 1 : 0;
    if (c.leaders) {
      leader(3, 0, 0, 0, 0).Experience = 150;
      s.Leaders[3].CommonSkills = 1u << 10;
      leader(4, 1, 0, 0, 1).Experience = 60;
      s.Leaders[4].CommonSkills = 1u << 11;
      leader(5, 0, 0, 0, 3).CommonSkills = 1u << 10;
      leader(6, 0, 1, 0, 0).CommonSkills = 1u << 10;  // another empire's
    }
    EXPECT_EQ(chanceToHireHero(g, 0), c.want) << c.stardate << " " << c.offered;
  }
}

// The range is (turns / 5 + players + 10): at turn 100 with two players
// leaders 0..31; a held type with four leaders is refused.
TEST_F(HireOfficers, SelectionDrawsFromTheRangeAndRefusesFullTypes) {
  s.Stardate = 35100;
  for (int i : {0, 2, 4, 6}) leader(i + 40, 0, 0, 0, 4);  // four ship officers
  random::Source want = s.Random;
  int expect = -1;
  for (int k = 0; k < 101 && expect < 0; ++k) {
    const int r = static_cast<int>(want.Random(32)) - 1;
    if (r % 2 == 1) expect = r;
  }
  EXPECT_EQ(selectLeaderForHire(g, 0), expect);
  EXPECT_EQ(expect % 2, 1);
  EXPECT_EQ(s.Random.Get(), want.Get());

  // Four of each: 101 refused draws.
  for (int i : {41, 43, 45, 47}) leader(i, 1, 0, 0, 0);
  want = s.Random;
  for (int k = 0; k < 101; ++k) want.Random(32);
  EXPECT_EQ(generateRandomOfficer(g, 0), -1);
  EXPECT_EQ(p0().OfficerForHire, -1);
  EXPECT_EQ(p0().OfficerOfferDate, 0);
  EXPECT_EQ(s.Random.Get(), want.Get());
}

TEST_F(HireOfficers, LeadersSixtyFiveAndSixtySixAreNeverOffered) {
  s.Stardate = 35400;  // the range reaches all 67
  for (int i = 0; i < 65; ++i) leader(i, 0, 1, 0, 254);
  random::Source want = s.Random;
  for (int k = 0; k < 101; ++k) want.Random(67);
  const int expect = -1;
  EXPECT_EQ(selectLeaderForHire(g, 0), expect);
  EXPECT_EQ(s.Random.Get(), want.Get());
}

TEST_F(HireOfficers, TheStep) {
  // Turn 4: no chance, no draw.
  s.Stardate = 35004;
  randomOfficerCheck(g);
  EXPECT_EQ(s.Random.Get(), 777u);
  // Eight leaders held: no draw either, whatever the chance.
  s.Stardate = 35300;
  for (int i = 0; i < 8; ++i) leader(i, i % 2, 0, 0, 0);
  s.NumPlayers = 1;
  randomOfficerCheck(g);
  EXPECT_EQ(s.Random.Get(), 777u);

  // A chance of 101 is sure: the offer is recorded, the leader keeps its
  // status until hired. The same seed gives the same offer.
  auto run = [&] {
    for (int i = 0; i < kMaxLeaders; ++i) leader(i, i % 2, -1, -1, -1);
    for (auto& p : s.Players) p.OfficerForHire = -1, p.OfficerOfferDate = 0;
    s.Stardate = 35100;
    s.NumPlayers = 2;
    s.Players[1].Picks[19] = 1;  // 91 - 10 for the second empire
    s.Random.Set(777);
    randomOfficerCheck(g);
    return encodeSave(s, 2, 0, g.settings);
  };
  const Bytes once = run();
  random::Source want{777};
  want.Random(100);
  const int first = static_cast<int>(want.Random(32)) - 1;
  EXPECT_EQ(p0().OfficerForHire, first);
  EXPECT_EQ(p0().OfficerOfferDate, 35100);
  EXPECT_EQ(s.Leaders[static_cast<std::size_t>(first)].Owner, 0);
  EXPECT_EQ(s.Leaders[static_cast<std::size_t>(first)].Status, -1);
  EXPECT_EQ(run(), once);
}

}  // namespace
}  // namespace starmantle::game
