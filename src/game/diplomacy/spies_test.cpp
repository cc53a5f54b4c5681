// Espionage: spy bytes, bonuses, the computer empires' placing of spies
// and the spies' actions, with the draws each takes.
#include "game/diplomacy/spies.h"

#include "game/core/msg_text.h"
#include "game/core/state.h"
#include "game/diplomacy/talk_fixture_test.h"
#include "game/turn/tech.h"
#include "game/turn/turn_buildings.h"

namespace starmantle::game {
namespace {

class SpiesTest : public TalkTest {
 protected:
  void SetUp() override {
    TalkTest::SetUp();
    for (int p = 0; p < 4; ++p) {
      P(p).Spies.fill(0);
      s.FirstMsg[u(p)] = static_cast<std::uint8_t>(10 * p);
      s.MaxMsgs[u(p)] = 10;
    }
  }
  void bonus(int p, int spy, int agent) {
    spyRec(g).spyBonus[u(p)] = {static_cast<std::int16_t>(spy), static_cast<std::int16_t>(agent)};
  }
  int spies(int owner, int entry) { return theirSpyNumber(s, owner, entry); }
  void post(int owner, int entry, int n, int mission = kSpyEspionage) {
    setTheirSpyNumber(s, owner, entry, n);
    setTheirSpyMission(s, owner, entry, mission);
  }
  // Messages of a kind in an empire's share.
  std::vector<MsgRecord> msgs(int kind) {
    std::vector<MsgRecord> out;
    for (const auto& m : s.Msgs)
      if (m[0] == kind) out.push_back(m);
    return out;
  }
  int known(int p) {
    int n = 0;
    for (int a = 0; a < 212; ++a) n += P(p).AppStatus[u(a)] == 3;
    return n;
  }
};

TEST_F(SpiesTest, SpyBytesAndGroupStrength) {
  P(1).Spies[2] = 0x45;  // sabotage, five spies
  setTheirSpyNumber(s, 1, 2, 63);
  EXPECT_EQ(P(1).Spies[2], 0x7F);
  setTheirSpyMission(s, 1, 2, kSpyHiding);
  EXPECT_EQ(theirSpyNumber(s, 1, 2), 63);
  EXPECT_EQ(theirSpyMission(s, 1, 2), kSpyHiding);
  const std::pair<int, int> groups[] = {{0, 0},   {5, 10},  {6, 11}, {10, 15},
                                        {11, 15}, {13, 16}, {63, 41}};
  for (auto [n, strength] : groups) EXPECT_EQ(nSpiesBonus(n), strength) << n;
}

TEST_F(SpiesTest, BonusesFromTechnologyPicksLeadersAndGovernment) {
  for (int app : {43, 114, 182}) P(1).AppStatus[u(app)] = 3;
  P(1).Picks[9] = -10;
  P(1).Picks[25] = 1;
  P(1).Picks[0] = 3;  // security 15
  auto& spy = leader(5, 0, 1, 0, 0);
  spy.CommonSkills = 0x8000 | 0x10000;  // spying (expert) and security, level 0
  auto& guard = leader(6, 0, 1, 0, 1);
  guard.CommonSkills = 0x20000;
  guard.Experience = 200;                                 // level 2: security 6
  leader(7, 0, 1, 0, 3).CommonSkills = 0x8000 | 0x20000;  // status 3 counts nothing
  const spyBonuses b = computeSpyBonuses(g, 1);
  EXPECT_EQ(b.spy, 25 - 10 + 10 + 3);
  EXPECT_EQ(b.agent, 25 - 10 + 10 + 6 + 15);

  P(2).Picks[0] = 4;  // security -10
  EXPECT_EQ(computeSpyBonuses(g, 2).agent, -10);
}

TEST_F(SpiesTest, OnlyPostedSpiesDrawAndHidingSpiesOnlyFight) {
  post(1, 0, 0);
  post(2, 0, 3, kSpyHiding);
  bonus(2, -500, 0);
  s.Random.Set(777);
  resolvePlayerSpies(g, 0);
  EXPECT_EQ(drawsSince(), 4) << "four draws for empire 2 only";
  EXPECT_EQ(known(2), 0);
}

TEST_F(SpiesTest, HidingSpiesFightWithoutThePenalty) {
  // The fight score made exactly 80 for hiding spies: they kill one agent;
  // mission 3 (no action, no advantage) makes 60 and kills none.
  for (int mission : {kSpyHiding, 3}) {
    post(0, 0, 5);
    post(2, 0, 4, mission);
    const std::uint32_t seed = seedWhere([](random::Source& r) {
      r.Random(100), r.Random(100);
      return r.Random(100) != 100 && r.Random(100) != 100;
    });
    random::Source r{seed};
    r.Random(100), r.Random(100);
    const int r3 = static_cast<int>(r.Random(100));
    const int r4 = static_cast<int>(r.Random(100));
    // e 8, agents' strength 10.
    bonus(2, 80 - 8 - (r3 - 1) + (r4 - 1) + 10, 0);
    resolvePlayerSpies(g, 0);
    EXPECT_EQ(spies(0, 0), mission == kSpyHiding ? 4 : 5) << mission;
  }
}

TEST_F(SpiesTest, FirstDrawOf100StealsAndFrames) {
  // The thief's score is hopeless, yet a first draw of 100 steals; no third
  // empire knows both sides, so the thief is blamed (byte 4 is 255).
  for (int a = 1; a < 204; ++a) P(0).AppStatus[u(a)] = 3;
  for (int q = 0; q < 4; ++q) P(1).Contact[u(q)] = P(3).Contact[u(q)] = 0;
  post(2, 0, 1);
  bonus(2, -1000, 0);
  seedWhere([](random::Source& r) { return r.Random(100) == 100; });
  resolvePlayerSpies(g, 0);
  ASSERT_EQ(known(2), 1);
  int app = 0;
  while (P(2).AppStatus[u(app)] != 3) ++app;
  ASSERT_EQ(s.NReports, 2);
  const std::array<std::uint8_t, 8> thief = {1, 2, 0, 0, 255, 0, static_cast<std::uint8_t>(app), 0};
  const std::array<std::uint8_t, 8> victim = {2, 0, 0, 0, 2, 0, static_cast<std::uint8_t>(app), 0};
  EXPECT_TRUE(std::equal(thief.begin(), thief.end(), s.Reports.begin()));
  EXPECT_TRUE(std::equal(victim.begin(), victim.end(), s.Reports.begin() + 19));
  EXPECT_EQ(g.stale, (std::vector<staleSpan>{{"reports", 8, 11}, {"reports", 27, 11}}));
  EXPECT_LT(R(0, 2), 0) << "the victim holds it against the thief";
}

TEST_F(SpiesTest, SabotageFramesTheThirdEmpireAtWar) {
  colonyAt(0, 0, 2, 0, bld::kSpaceAcademy);
  colonyAt(1, 0, 3, 0, bld::kCapitol);  // the capitol is never a target
  post(1, 0, 2, kSpySabotage);
  treaty(1, 3, 4);
  bonus(1, 1000, 0);
  s.Random.Set(9);
  resolvePlayerSpies(g, 0);
  EXPECT_EQ(s.Colonies[0].Buildings[bld::kSpaceAcademy], 0);
  EXPECT_EQ(s.Colonies[1].Buildings[bld::kCapitol], 1);
  ASSERT_EQ(s.NReports, 2);
  EXPECT_EQ(s.Reports[3], 1);
  EXPECT_EQ(s.Reports[4], 3) << "empire 3, at war with the saboteur, is framed";
  EXPECT_EQ(s.Reports[6], 10) << "planet 5 x 2";
  EXPECT_EQ(s.Reports[7], bld::kSpaceAcademy);
  EXPECT_EQ(s.Reports[19 + 4], 3);
  EXPECT_LT(R(0, 3), 0);
  EXPECT_EQ(R(0, 1), 0);
}

TEST_F(SpiesTest, FourthDrawOf100LosesASpy) {
  post(0, 0, 0);
  post(3, 0, 2, kSpyHiding);
  bonus(3, 1000, 0);
  seedWhere([](random::Source& r) {
    r.Random(100), r.Random(100), r.Random(100);
    return r.Random(100) == 100;
  });
  resolvePlayerSpies(g, 0);
  EXPECT_EQ(spies(3, 0), 1);
  const auto caught = msgs(10);
  ASSERT_EQ(caught.size(), 1u);
  EXPECT_EQ(caught[0][2], 0);
}

TEST_F(SpiesTest, KillsBeyondTheAgentsLeaveNone) {
  post(0, 0, 1);
  for (int p : {1, 2, 3}) post(p, 0, 5, kSpyHiding), bonus(p, 1000, 0);
  s.Random.Set(5);
  resolvePlayerSpies(g, 0);
  EXPECT_EQ(spies(0, 0), 0);
  const auto lost = msgs(11);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0][2], 1) << "only the one agent there was";
}

TEST_F(SpiesTest, ComputerSpiesPlacement) {
  // A negative spy bonus keeps every spy at home, without a draw.
  post(1, 2, 5);
  post(1, 3, 4, kSpySabotage);
  bonus(1, -1, 0);
  s.Random.Set(777);
  allocateAISpies(g, 1);
  EXPECT_EQ(spies(1, 1), 9);
  EXPECT_EQ(spies(1, 2), 0);
  EXPECT_EQ(theirSpyMission(s, 1, 3), kSpySabotage) << "missions stay";
  EXPECT_EQ(drawsSince(), 0);

  // No empire worth spying on: all become agents, at most 63.
  post(1, 1, 60);
  post(1, 2, 10);
  bonus(1, 0, 0);
  allocateAISpies(g, 1);
  EXPECT_EQ(spies(1, 1), 63);

  // At difficulty 0 nothing moves.
  g.settings.Data[212] = 0;
  post(1, 2, 7);
  allocateAISpies(g, 1);
  EXPECT_EQ(spies(1, 2), 7);
}

TEST_F(SpiesTest, MoreThan63SpiesPlacedInTurns) {
  // One target worth spying on: 63 go, then the rest overwrite the count.
  for (int a = 1; a < 204; ++a) P(2).AppStatus[u(a)] = 3;
  for (int p : {0, 3}) P(1).Contact[u(p)] = 0;
  post(1, 1, 63);
  post(1, 3, 37);
  bonus(1, 0, 0);
  s.Random.Set(777);
  allocateAISpies(g, 1);
  EXPECT_EQ(spies(1, 1), 0);
  EXPECT_EQ(spies(1, 2), 37);
  EXPECT_EQ(drawsSince(), 2) << "one weighted draw per group";
}

// An empire is worth spying on for what it knows and the spy's empire may
// still get: one knowing nothing new draws no spies, whatever it knows,
// researches or knows past the applications that can be stolen.
TEST_F(SpiesTest, SpiesGoWhereThereIsSomethingNewToSteal) {
  P(1).Contact[0] = 0;
  P(2).AppStatus = P(1).AppStatus;
  for (int a = 1; a < 204; ++a) {
    if (P(2).AppStatus[u(a)] != 3) P(2).AppStatus[u(a)] = 2;
  }
  for (int a = 204; a < 212; ++a) P(2).AppStatus[u(a)] = 3;
  for (int a = 1; a < 204; ++a) P(3).AppStatus[u(a)] = 3;
  bonus(1, 0, 0);
  // Over several draws, so that an even chance for empire 2 would show.
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    post(1, 1, 10);
    post(1, 2, 0);
    post(1, 3, 0);
    s.Random.Set(seed);
    allocateAISpies(g, 1);
    EXPECT_EQ(spies(1, 1), 0) << seed;
    EXPECT_EQ(spies(1, 2), 0) << seed;
    EXPECT_EQ(spies(1, 3), 10) << seed;
  }
}

TEST_F(SpiesTest, AssassinsKillSpiesInTheirOwnersEmpire) {
  post(2, 1, 3);
  post(3, 3, 5);  // agents of an empire where the owner has spies
  post(1, 3, 1);
  auto& killer = leader(8, 0, 1, 0, 0);
  killer.CommonSkills = 0x2;
  leaderAssassinates(g, 8);
  EXPECT_EQ(spies(2, 1), 2);
  EXPECT_EQ(spies(3, 3), 5);
  const auto news = msgs(15);
  ASSERT_EQ(news.size(), 2u);
  EXPECT_EQ(news[0][2], 2);
  EXPECT_EQ(news[0][3], 1);
  EXPECT_EQ(news[0][4], 8);
  EXPECT_EQ(news[0][5], 1);
  EXPECT_EQ(g.stale.size(), 4u);
}

TEST_F(SpiesTest, FramingNeedsAnEmpireKnowingBoth) {
  for (int q = 0; q < 4; ++q) P(1).Contact[u(q)] = P(3).Contact[u(q)] = 0;
  int framed = 2;
  s.Random.Set(777);
  EXPECT_FALSE(frameAnother(g, 2, 0, framed, -1));
  EXPECT_EQ(framed, 2);
  EXPECT_EQ(drawsSince(), 0);
  P(1).Contact = {1, 0, 1, 0};
  P(1).AppStatus[50] = 3;
  EXPECT_FALSE(frameAnother(g, 2, 0, framed, 50)) << "empire 1 knows the stolen application";
  EXPECT_TRUE(frameAnother(g, 2, 0, framed, 51));
  EXPECT_EQ(framed, 1);
}

TEST_F(SpiesTest, ReportBlockHoldsFifty) {
  s.NReports = 49;
  const std::array<std::uint8_t, 19> r{1};
  EXPECT_EQ(addReport(s, r), 49);
  EXPECT_EQ(addReport(s, r), -1);
  EXPECT_EQ(s.NReports, 50);
}

TEST_F(SpiesTest, TheStepTwiceFromOneStateIsTheSame) {
  for (int a = 1; a < 120; ++a) P(0).AppStatus[u(a)] = P(3).AppStatus[u(a)] = 3;
  post(1, 0, 6);
  post(2, 3, 4, kSpySabotage);
  post(0, 0, 2);
  colonyAt(0, 3, 2, 0, bld::kSpaceAcademy);
  s.Stardate = 35100;
  const State before = s;
  resolveSpies(g);
  const State first = s;
  s = before;
  resolveSpies(g);
  EXPECT_EQ(encodeSave(s, 1, 0, g.settings), encodeSave(first, 1, 0, g.settings));
  EXPECT_NE(s.Random.Get(), before.Random.Get());
}

}  // namespace
}  // namespace starmantle::game
