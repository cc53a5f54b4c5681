#include "game/netgame/net_tactical.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "game/combat/battle_fixture_test.h"
#include "game/combat/move.h"
#include "game/combat/services.h"
#include "game/combat/tactical.h"
#include "game/combatview/input.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_record.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "netplay/tcp.h"
#include "netplay/testpeer.h"
#include "save/pack.h"
#include "testkit/game/rules_game.h"
#include "testkit/human_battles.h"

namespace starmantle::game {
namespace {

constexpr int kCommonOrder = 13;  // settings byte: initiative order

// Two machines of a network game over a relay on 127.0.0.1, each playing
// one of SAVE3.GAM's two empires as a human: machine 0 plays empire 0,
// machine 1 empire 1.
class TwoHumans : public ::testing::Test {
 protected:
  std::vector<std::unique_ptr<testkit::RulesGame>> games;
  std::shared_ptr<netplay::Relay> relay;
  std::vector<std::int16_t> attackers, defenders;

  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      games.push_back(std::make_unique<testkit::RulesGame>(testkit::humanBattles(), 2));
      ASSERT_TRUE(games.back()->ok()) << games.back()->error();
    }
    for (int i = 0; i < 2; ++i) {
      auto tcp = std::make_shared<netplay::TCP>();
      tcp->Config = netplay::testing::fastConfig();
      tcp->Discovery = -1;
      if (i == 0) {
        tcp->Listen = "127.0.0.1:0";
        tcp->Started = [this](std::shared_ptr<netplay::Relay> r) { relay = r; };
      } else {
        tcp->Addr = relay->Addr();
      }
      Game& g = at(i);
      netGame& n = net(g);
      n.network = tcp;
      n.inited = true;
      n.receive = receiveMessage;
      ASSERT_TRUE(i == 0 ? netCreateGame(g, "duel", "Ama") : netJoinGame(g, "duel", "Bex"));
      n.ownID() = static_cast<std::int16_t>(n.ep->ID());
      n.netLive() = 1;
      n.turnHostID() = 1;
      g.gameType = 2;
      State& s = *g.state;
      s.PlayerNum = static_cast<std::int16_t>(i);
      for (auto& p : s.Players) p.NetID = -1;
      for (int p = 0; p < 2; ++p) {
        s.Players[static_cast<std::size_t>(p)].Objective = 100;
        s.Players[static_cast<std::size_t>(p)].NetID = static_cast<std::int16_t>(p + 1);
      }
      armHumanBattles(g);
    }
    ASSERT_TRUE(netplay::testing::eventually([&] { return net(at(0)).ep->Users().size() == 2; }));
    for (int i = 0; i < 2; ++i) ASSERT_EQ(net(at(i)).ownID(), i + 1);
    // The fleets of both empires meet at the battle star.
    for (int i = 0; i < 2; ++i) {
      State& s = *at(i).state;
      for (int k = 0; k < s.NumShips; ++k) {
        Ship& sh = s.Ships[static_cast<std::size_t>(k)];
        if (sh.Status != 0 || sh.Design.Type != 0) continue;
        sh.Design.Drive = 1;
        sh.Design.CombatSpeed = 6;
        if (sh.Owner == 1) sh.Location = testkit::kHumanBattleStar;
        if (i == 0 && sh.Location == testkit::kHumanBattleStar)
          (sh.Owner == 0 ? attackers : defenders).push_back(static_cast<std::int16_t>(k));
      }
    }
  }
  void TearDown() override {
    for (auto& rg : games) netUninit(rg->game());
    if (relay) (void)relay->Close();
  }
  Game& at(int i) { return games[static_cast<std::size_t>(i)]->game(); }

  // Runs one body per machine at once; a machine still waiting after the
  // time limit is told that its opponent left, which ends its wait.
  template <class T>
  std::pair<std::optional<T>, std::optional<T>> both(std::function<T(Game&)> body) {
    std::atomic<int> finished{0};
    auto run = [&](int i) -> std::optional<T> {
      std::optional<T> r;
      try {
        r = body(at(i));
      } catch (const ExitError& e) {
        ADD_FAILURE() << "machine " << i << ": " << e.Msg;
      }
      ++finished;
      return r;
    };
    auto watchdog = std::async(std::launch::async, [&] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
      while (finished < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (finished < 2)
        for (int i = 0; i < 2; ++i) net(at(i)).dropped.fill(1);
    });
    auto other = std::async(std::launch::async, run, 1);
    std::optional<T> first = run(0);
    std::optional<T> second = other.get();
    watchdog.get();
    return {first, second};
  }

  // What both machines must agree on after a battle: the random state,
  // the ships and colonies of the state and the battle's records. (The
  // relation changes a battle makes go to the turn host and are applied
  // there alone.)
  static Bytes outcome(Game& g) {
    const State& s = *g.state;
    Bytes b;
    const std::uint32_t r = s.Random.Get();
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(r >> (8 * i)));
    for (const Ship& sh : s.Ships) {
      const Bytes e = save::encodePacked(sh);
      b.insert(b.end(), e.begin(), e.end());
    }
    for (const Colony& c : s.Colonies) {
      const Bytes e = save::encodePacked(c);
      b.insert(b.end(), e.begin(), e.end());
    }
    b.insert(b.end(), g.tc->mem.begin(), g.tc->mem.end());
    return b;
  }
};

// Both humans leave their fleets to the computer: each ship is played on
// its owner's machine and replayed on the other, so the two machines end
// with the same battle, the same state and the same random state; machine
// 0 asked for initiative order, machine 1 did not, and both used it.
TEST_F(TwoHumans, ABattleFoughtInLockStepEndsAlikeOnBothMachines) {
  ASSERT_FALSE(attackers.empty());
  ASSERT_FALSE(defenders.empty());
  at(0).settings.Data[kCommonOrder] = 1;
  at(1).settings.Data[kCommonOrder] = 0;
  std::array<int, 2> actions{};
  for (int i = 0; i < 2; ++i)
    net(at(i)).log = [&actions, i](const NetRecord& r) {
      if (r.Dir == 'S' && r.ID == kTacActionMessage) ++actions[static_cast<std::size_t>(i)];
    };
  auto [a, b] = both<int>([&](Game& g) {
    return tacticalCombat(g, attackers, defenders, testkit::kHumanBattleStar, -1, true);
  });
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(at(0).state->Random.Get(), at(1).state->Random.Get());
  EXPECT_EQ(outcome(at(0)), outcome(at(1)));
  EXPECT_GT(at(0).tc->turn, 0);
  EXPECT_GT(actions[0], 0);
  EXPECT_GT(actions[1], 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(at(i).tc->netFlag, 1);
    EXPECT_EQ(at(i).tc->initOrder, 1) << "machine " << i;
  }
}

// One action of each code, and actions whose arguments name nothing of
// the battle: machine 0 sends it and carries it out as its screen does,
// machine 1 replays it; afterwards both have the same random state and
// the same records (but for the done mark, which only the sender sets).
TEST_F(TwoHumans, EachActionLeavesBothMachinesAlike) {
  struct action {
    int code, a, b, c;
  };
  const std::vector<action> actions = {
      {10000, 0, 0, 0},
      {10001, 0, 0, 0},
      {10002, 0, 0, 0},
      {10003, 0, 0, 0},
      {10004, 0, 0, 0},
      {10005, 12, 10, 0},
      {10006, 2, 0, 0},
      {10007, 0, 0, 0},
      {10008, 0, 0, 0},
      {10009, 0, 0, 0},
      {10010, 0, 0, 0},
      {10011, 0, 0, 0},
      {10012, 20, 30, 0},
      {10013, 2, 0, 0},
      {10014, 3, 0, 0},
      {10015, 2, 3, 1},
      {10015, 2, 3, 2},
      {10016, 0, 0, 0},
      {10017, 0, 0, 0},
      {10099, 1, 2, 3},
      // Arguments outside the battle.
      {10006, 40, 0, 0},
      {10006, 400, 1, 0},
      {10010, 8, 0, 0},
      {10005, 90, 10, 0},
      {10012, 5, -1, 0},
      {10014, -1, 0, 0},
      {10015, 40, 3, 1},
      {10015, 2, 200, 1},
      {10015, 2, 3, 3},
  };
  const auto prepare = [](Game& g) {
    tactical& tc = newTactical(g);
    tc.att = 0;
    tc.def = 1;
    tc.ordnance.fill(100);
    tc.orderInfo = 1;
    tsp(g, 0).set8(tsState, 5);
    tsp(g, 0).set8(tsOwner, 8);
    const auto ship = [&g, &tc](int i, int side, int x, int y) {
      tship t = tsp(g, i);
      t.set8(tsOwner, side);
      t.set8(tsSize, 1);
      t.set8(tsGridX, x);
      t.set8(tsGridY, y);
      t.set8(tsStasisHolder, -1);
      t.set8(tsBhgHolder, -1);
      t.set8(tsTractorTarget, 255);
      t.set16(tsShipIndex, -1);
      t.set16(tsStructure, 100);
      t.set16(tsOfficer, -1);
      t.set8(tsMarines, 10);
      t.set16(tsMovesLeft, 6);
      t.set16(tsSpeed, 6);
      setWeaponMount(t, 0, 3, 0, 0, 2, 16);
      tc.n = static_cast<std::int16_t>(std::max<int>(tc.n, i + 1));
    };
    ship(1, 0, 10, 10);
    ship(2, 1, 14, 10);
    ship(3, 0, 10, 14);
    tc.order.fill(-1);
    tc.order[0] = 1;
    tc.order[1] = 3;
    tc.order[2] = 2;
    tc.order[3] = -10;
    tc.curPtr = 0;
    tc.cur = 1;
    tc.netFlag = 1;
    tc.netDest = 1;
    assignCombatGrids(g, 1);
    g.state->Random.Set(4242);
  };
  for (const action& x : actions) {
    SCOPED_TRACE(x.code);
    prepare(at(0));
    prepare(at(1));
    at(0).state->Random.Set(777);  // the receiver takes the sender's
    auto [a, b] = both<int>([&](Game& g) -> int {
      if (g.state->PlayerNum == 1) return netTacticalReplay(g, 0);
      tacSend(g, x.code, x.a, x.b, x.c);
      const int r = x.code == kTacBoard ? performTacticalAction(g, x.code, x.a, x.b, x.c)
                                        : tacticalReplayAction(g, x.code, x.a, x.b, x.c);
      waitUntilNetOpponentFinished(g, 1);
      return r;
    });
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(at(0).state->Random.Get(), at(1).state->Random.Get());
    if (x.code == kTacDone) {
      EXPECT_NE(tsp(at(0), 1).u8(tsTurnFlags) & kTurnOver, 0);
      EXPECT_EQ(tsp(at(1), 1).u8(tsTurnFlags) & kTurnOver, 0);
      tsp(at(1), 1).set8(tsTurnFlags, tsp(at(0), 1).u8(tsTurnFlags));
    }
    EXPECT_EQ(at(0).tc->mem, at(1).tc->mem);
    EXPECT_EQ(net(at(0)).netTac.done, 0);
    EXPECT_EQ(net(at(1)).netTac.done, 0);
  }
}

// A machine waiting for its opponent's action or at the barrier ends the
// game when the opponent's machine is lost.
TEST_F(TwoHumans, AnOpponentWhoLeavesWhileThisMachineWaitsEndsTheGame) {
  Game& g = at(1);
  tactical& tc = newTactical(g);
  tc.att = 0;
  tc.def = 1;
  tc.netFlag = 1;
  tsp(g, 1).set8(tsOwner, 0);
  tc.n = 2;
  tc.cur = 1;
  net(g).dropped[0] = 1;
  // The barrier first: the ended game's endpoint takes no barrier message
  // after it.
  for (const auto& wait : std::vector<std::function<void()>>{
           [&g] { waitUntilNetOpponentFinished(g, 1); }, [&g] { netTacticalReplay(g, 0); }}) {
    try {
      wait();
      ADD_FAILURE() << "the wait went on";
    } catch (const ExitError& e) {
      EXPECT_NE(e.Msg.find("has lost the connection in a battle with you. The game ends."),
                std::string::npos)
          << e.Msg;
    }
  }
}

// The opponent's initiative order can come before this machine has made
// its battle record; it is kept and applied when the record is made, and
// one arriving after the start belongs to the next battle.
TEST(NetTactical, AnEarlyInitiativeOrderIsKeptForTheBattle) {
  testkit::RulesGame rg(testkit::humanBattles(), 2);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  g.gameType = 2;
  for (int p = 0; p < 2; ++p) g.state->Players[static_cast<std::size_t>(p)].Objective = 100;
  const std::uint8_t one[2] = {1, 0}, zero[2] = {0, 0};
  const auto battle = [&g] {
    tactical& tc = newTactical(g);
    tc.att = 0;
    tc.def = 1;
    tc.initOrder = 0;
    tacticalNetSetup(g);
    return tc.netFlag;
  };
  tacticalCombatReceiveMessage(g, 1, 2, kTacInitOrderMessage, zero);
  EXPECT_EQ(battle(), 1);
  EXPECT_EQ(g.tc->initOrder, 0);
  tacticalCombatReceiveMessage(g, 1, 2, kTacInitOrderMessage, one);
  EXPECT_EQ(g.tc->initOrder, 1) << "during the set-up the battle takes it at once";
  net(g).netTac.live = false;  // the start barrier has passed
  tacticalCombatReceiveMessage(g, 1, 2, kTacInitOrderMessage, one);
  EXPECT_EQ(battle(), 1);
  EXPECT_EQ(g.tc->initOrder, 1) << "kept for the next battle";
  EXPECT_EQ(battle(), 1);
  EXPECT_EQ(g.tc->initOrder, 0) << "used once";
  g.state->Players[1].Objective = 1;
  EXPECT_EQ(battle(), 0) << "a computer side makes no network battle";
}

}  // namespace
}  // namespace starmantle::game
