#include "game/netgame/battle_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "game/combat/record.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/netgame/battle_records.h"
#include "game/netgame/record.h"
#include "game/netgame/relay_fixture_test.h"
#include "game/netgame/services.h"

namespace starmantle::game {
namespace {

constexpr int kStar = 4;
constexpr int kStrategicCombat = 216;

// The turn host (machine 0, player 0) drives the battles of a turn with a
// battle search set by hand; player 1 is the human of machine 1, players 2
// and 3 are computer empires.
class BattleDriver : public ::testing::Test, public RelayGames {
 protected:
  std::vector<std::pair<int, int>> sent;  // (message, to) of the turn host

  void SetUp() override {
    connect("battles");
    ASSERT_TRUE(allJoined());
    for (int i = 0; i < 3; ++i) {
      State& s = *at(i).state;
      s.PlayerNum = static_cast<std::int16_t>(i);
      for (int p = 0; p < kMaxPlayers; ++p) {
        Player& pl = s.Players[static_cast<std::size_t>(p)];
        pl.Objective = p < 2 ? 100 : 1;
        pl.NetID = static_cast<std::int16_t>(p < 2 ? p + 1 : -1);
      }
      net(at(i)).turnHostID() = 1;
    }
    Game& g = host();
    g.cf = newRecord<combatFind>();
    netGame& n = net(g);
    for (int p = 0; p < 15; ++p) {
      sideRec(g, p).state() = kBattleIdle;
      sideRec(g, p).attacker() = kSideNone;
    }
    n.netState() = kBattleIdle;
    n.log = [this](const NetRecord& r) {
      if (r.Dir == 'S') sent.emplace_back(r.ID, r.Peer);
    };
  }
  void TearDown() override { disconnect(); }
  Game& host() { return at(0); }
  bool sentTo(int message, int to) {
    return std::ranges::find(sent, std::pair{message, to}) != sent.end();
  }
  bool sentAny(int message) {
    return std::ranges::any_of(sent, [message](auto m) { return m.first == message; });
  }
  // Side a's record in a battle at the star against d.
  combatRec battle(int a, int state, int attacker, int d) {
    combatRec r = sideRec(host(), a);
    r.state() = static_cast<std::uint8_t>(state);
    r.star() = kStar;
    r.targetSide() = static_cast<std::int16_t>(d);
    r.targetPlanet() = -1;
    r.defender() = static_cast<std::int16_t>(d);
    r.attacker() = static_cast<std::uint8_t>(attacker);
    return r;
  }
};

// The human attacker's choice: declined, or a fleet of a human, a computer
// empire or a monster, with tactical or strategic combat.
TEST_F(BattleDriver, AChoiceThatArrivedSetsBothSidesStates) {
  struct choice {
    int defender;
    bool strategic;
    int attacker, defended;  // the states after; -1 unchanged
  };
  const choice cases[] = {
      {0, false, kBattleAttackHuman, kBattleDefendHuman},
      {2, false, kBattleAttackOther, kBattleIdle},
      {10, false, kBattleAttackOther, kBattleIdle},
      {0, true, kBattleStrategic, kBattleShowResult},
      {2, true, kBattleStrategic, kBattleShowResult},
  };
  Game& g = host();
  for (const choice& c : cases) {
    SCOPED_TRACE(testing::Message() << c.defender << (c.strategic ? " strategic" : ""));
    sent.clear();
    g.settings.Data[kStrategicCombat] = c.strategic ? 1 : 0;
    sideRec(g, c.defender).state() = kBattleIdle;
    sideRec(g, 3).attacker() = 1;  // a bystander of the same battle
    sideRec(g, 3).star() = kStar;
    battle(1, kBattlePicked, 1, c.defender);
    const std::uint32_t before = g.state->Random.Get();
    doNetCombatUpdate(g);
    EXPECT_EQ(sideRec(g, 1).state(), c.attacker);
    EXPECT_EQ(sideRec(g, c.defender).state(), c.defended);
    EXPECT_EQ(sideRec(g, c.defender).defender(), c.defender);
    EXPECT_EQ(sideRec(g, 3).attacker(), kSideNone);
    EXPECT_TRUE(sentTo(20, 2));
    EXPECT_TRUE(sentAny(45)) << "the news of the battle";
    random::Source r{before};
    r.Random(2);
    EXPECT_EQ(g.state->Random.Get(), r.Get()) << "one draw for the news";
    EXPECT_EQ(sentAny(18) || sentAny(52), c.defender == 0 && !c.strategic);
  }
}

// A declined attack frees the battle's sides and keeps the human from
// being asked again at the star; its start then fights no battle there.
TEST_F(BattleDriver, ADeclinedAttackIsNotAskedAgainAtTheStar) {
  Game& g = host();
  battle(1, kBattlePicked, 1, -1);
  sideRec(g, 2).attacker() = 1;
  const std::uint32_t before = g.state->Random.Get();
  doNetCombatUpdate(g);
  EXPECT_EQ(sideRec(g, 1).state(), kBattleIdle);
  EXPECT_EQ(sideRec(g, 1).attacker(), kSideNone);
  EXPECT_EQ(sideRec(g, 2).attacker(), kSideNone);
  EXPECT_EQ(g.state->star(kStar).IgnoreCombat, 1 << 1);
  EXPECT_FALSE(sentAny(20));
  EXPECT_EQ(g.state->Random.Get(), before) << "no news";
  EXPECT_EQ(net(g).netState(), kBattleOver) << "no battle left and every human idle";

  sent.clear();
  netStartBattle(g, kStar, 1);
  EXPECT_EQ(sideRec(g, 1).defender(), -1);
  EXPECT_EQ(sideRec(g, 1).attacker(), kSideNone);
  EXPECT_FALSE(sentAny(16) || sentAny(46)) << "not asked again";
}

TEST_F(BattleDriver, ResultsBribesAndLongResults) {
  Game& g = host();
  State& s = *g.state;
  combatFind& cf = *g.cf;
  // Results of 1 against 2: side 1 still has ships at the star, side 2 not.
  battle(1, kBattleResultsIn, 1, 2);
  cf.has[kStar][1][kCellShips] = 1;
  cf.needs[kStar] = 1 << 1 | 1 << 2;
  battleWaitFlag(g) = 1;
  doNetCombatUpdate(g);
  EXPECT_EQ(cf.needs[kStar], 1 << 1);
  EXPECT_EQ(sideRec(g, 1).state(), kBattleIdle);
  EXPECT_EQ(sideRec(g, 1).attacker(), kSideNone);
  EXPECT_EQ(battleWaitFlag(g), 0);

  // The dragon paid off.
  int dragon = s.NumShips++;
  Ship& d = s.Ships[static_cast<std::size_t>(dragon)];
  d = s.Ships[0];
  d.Owner = kDragonSide;
  d.Location = kStar;
  d.Status = 0;
  const std::int32_t bc = s.player(1).BC;
  battle(1, kBattleBribe, kDragonSide, 1);
  sideRec(g, kDragonSide).attacker() = kDragonSide;
  dragonDestination(g) = 5;
  doNetCombatUpdate(g);
  EXPECT_EQ(s.player(1).BC, bc - 500);
  EXPECT_NE(d.Location, kStar);
  EXPECT_EQ(sideRec(g, 1).state(), kBattleIdle);
  EXPECT_EQ(sideRec(g, kDragonSide).attacker(), kSideNone);

  // No bribe: the dragon's attack goes to the player's machine.
  sent.clear();
  battle(1, kBattleNoBribe, kDragonSide, 1);
  cf.nonplayer[kStar] = 1 << (kDragonSide - 8) | 1;
  doNetCombatUpdate(g);
  EXPECT_EQ(cf.nonplayer[kStar], 1);
  EXPECT_EQ(sideRec(g, 1).state(), kBattleShowResult);
  EXPECT_TRUE(sentTo(18, 2) || sentTo(52, 2));

  // Two asks for long results: the first gets leave, the second waits.
  sent.clear();
  net(g).netState() = kBattleIdle;
  sideRec(g, 0).state() = kBattleAskLong;
  sideRec(g, 1).state() = kBattleAskLong;
  doNetCombatUpdate(g);
  EXPECT_EQ(sideRec(g, 1).state(), kBattleLongGranted);
  EXPECT_EQ(sideRec(g, 0).state(), kBattleAskLong);
  EXPECT_EQ(net(g).netState(), kBattleHostReceiving);
  EXPECT_TRUE(sentTo(49, 2));
  net(g).netState() = kBattleIdle;
  doNetCombatUpdate(g);
  EXPECT_EQ(sideRec(g, 0).state(), kBattleLongGranted);
}

// While the turn host's own player chooses a target no battle starts, and
// the phase ends only when every human is idle.
TEST_F(BattleDriver, TheHostsOwnChoiceHoldsTheBattlesAndBusyHumansHoldTheEnd) {
  Game& g = host();
  g.cf->nBattle = 1;
  sideRec(g, 0).state() = kBattlePicking;
  doNetCombatUpdate(g);
  EXPECT_EQ(g.cf->nBattle, 1);
  EXPECT_EQ(battleWaitFlag(g), 0);
  g.cf->nBattle = 0;
  doNetCombatUpdate(g);
  EXPECT_EQ(net(g).netState(), kBattleIdle);
  sideRec(g, 0).state() = kBattleIdle;
  doNetCombatUpdate(g);
  EXPECT_EQ(net(g).netState(), kBattleOver);
}

TEST_F(BattleDriver, AStarWaitsWhileAHumanThereIsBusy) {
  Game& g = host();
  netGame& n = net(g);
  combatFind& cf = *g.cf;
  cf.has[kStar][1][kCellShips] = 1;
  cf.has[kStar][0][kCellColonies] = 1;
  cf.has[kStar][2][kCellShips] = 1;
  EXPECT_FALSE(someStarPlayerIsBusy(g, kStar));
  sideRec(g, 2).attacker() = 3;
  EXPECT_FALSE(someStarPlayerIsBusy(g, kStar)) << "a computer empire never holds a star";
  sideRec(g, 1).attacker() = 3;
  EXPECT_TRUE(someStarPlayerIsBusy(g, kStar));
  sideRec(g, 1).attacker() = kSideNone;
  for (const int state : {kBattleHostReceiving, kBattleChunkedResults}) {
    n.netState() = static_cast<std::uint8_t>(state);
    EXPECT_TRUE(someStarPlayerIsBusy(g, kStar)) << state;
  }
  n.netState() = kBattleIdle;
  n.recv.assign(16, 0);
  EXPECT_TRUE(someStarPlayerIsBusy(g, kStar)) << "a chunked reception";
  n.recv.clear();
  cf.has[kStar][0][kCellColonies] = 0;
  n.netState() = kBattleHostReceiving;
  EXPECT_FALSE(someStarPlayerIsBusy(g, kStar)) << "the host's player is not at the star";
}

TEST_F(BattleDriver, SideNamesAreRaceNamesOrTheClassicSideNames) {
  Game& g = host();
  EXPECT_EQ(playerNameOf(g, 1), save::CString(g.state->player(1).RaceName));
  for (int side = 8; side < 15; ++side) EXPECT_FALSE(playerNameOf(g, side).empty()) << side;
}

}  // namespace
}  // namespace starmantle::game
