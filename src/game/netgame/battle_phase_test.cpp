// The participant loop of the network battle phase on machine 2 (empire 1),
// with the turn host (machine 1) played by a script that answers its sends;
// every run ends with the turn host's message 26.
#include "game/netgame/battle_phase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/combat/battle.h"
#include "game/combat/record.h"
#include "game/combat/services.h"
#include "game/core/box_fixture_test.h"
#include "game/core/saved_game.h"
#include "game/netgame/battle_machines_test.h"
#include "game/netgame/battle_records.h"
#include "game/netgame/net_turn.h"
#include "game/netgame/services.h"
#include "game/netgame/state_transfer.h"

namespace starmantle::game {
namespace {

using testing::BoxTest;
using ::testing::ElementsAre;
using testing::Script;

constexpr int kFightStar = 4;

// Answers the battles' questions: a target (or -1) and a dragon's star (or
// -1).
struct answers : CombatUI {
  int target = -1;
  int bribe = -1;
  bool confirmAttack(int, int) override { return true; }
  int dragonBribe(int, int) override { return bribe; }
  int selectTarget(int, int) override { return target; }
};

struct NetBattlePhase : ::testing::Test {
  machine host, client;
  std::shared_ptr<answers> ui = std::make_shared<answers>();
  // The messages that make the turn host end the phase.
  std::vector<int> endOn = {17, 21, 23, 36, 37};

  void SetUp() override {
    host.start(1, 0);
    client.start(2, 1);
    client.g().combatUI = ui;
    client.ep->onSend = [this](recorder& r, const sent& x) {
      if (std::ranges::find(endOn, x.id) != endOn.end()) r.queue(1, 26);
    };
  }
  Game& g() { return client.g(); }
  netGame& n() { return net(client.g()); }
  std::vector<int> sentIDs() {
    std::vector<int> ids;
    for (const sent& x : client.ep->sends) ids.push_back(x.id);
    return ids;
  }
  void run() {
    ASSERT_TRUE(clientCombatLoop(g()));
    EXPECT_EQ(n().netState(), kNetAwaitState);
    EXPECT_TRUE(n().resBuf.empty());
  }
};

TEST_F(NetBattlePhase, ANestedBattleIsAFault) {
  n().inBattle = true;
  EXPECT_THROW(netDo1Combat(g(), kFightStar, 1, 2, -1, nullptr, 0), Fatal);
  n().inBattle = false;
  // No ships of side 1 at star 0: no battle, and the flag is clear again.
  EXPECT_EQ(netDo1Combat(g(), 0, 1, 2, -1, nullptr, 0), 0);
  EXPECT_FALSE(n().inBattle);
}

// The pick-target info arrives in two chunks (46, 47, 47); the player
// closes the choice, which sends defender -1 and is back at 14 at once.
TEST_F(NetBattlePhase, AChunkedPickTargetInfoThenNoTargetChosen) {
  Game& h = host.g();
  newBattleSearch(h);
  combatTargets& t = combatTargetsOf(h);
  t.nShipT = 1;
  t.shipT[0] = 2;
  Bytes info = pickTargetInfo(h, 1, kFightStar);
  info.resize(kNetChunk + 1, 0);
  client.s().Ships[4].Location = 0;
  client.ep->queue(1, 46, {2, 0});
  client.ep->queue(1, 47, Bytes(info.begin(), info.begin() + kNetChunk));
  client.ep->queue(1, 47, Bytes(info.begin() + kNetChunk, info.end()));
  n().netState() = kBattleIdle;
  run();
  EXPECT_EQ(packed(client.s().Ships[4]), packed(host.s().Ships[4]));
  EXPECT_TRUE(n().recv.empty());
  EXPECT_EQ(n().chunksDue(), 0);
  ASSERT_THAT(sentIDs(), ElementsAre(17));
  EXPECT_EQ(client.ep->sends[0].payload, Bytes(6, 0xFF));
  EXPECT_EQ(client.ep->sends[0].to, 1);
  EXPECT_EQ(ownRec(g()).defender(), -1);
}

TEST_F(NetBattlePhase, TheOwnStateDecidesWhatTheMachineDoes) {
  struct step {
    const char* name;
    std::uint8_t state;
    int bribe;
    std::vector<int> sends;
  };
  for (const step& c : {
           step{"a result shown", kBattleShowResult, -1, {23}},
           step{"no bribe", kBattleDragonOffer, -1, {36}},
           step{"a bribe", kBattleDragonOffer, 3, {37}},
       }) {
    client.ep->sends.clear();
    ui->bribe = c.bribe;
    ownRec(g()).star() = kFightStar;
    n().netState() = c.state;
    run();
    EXPECT_EQ(sentIDs(), c.sends) << c.name;
    if (c.bribe != -1) EXPECT_EQ(client.ep->sends[0].payload, (Bytes{3, 0, 0, 0})) << c.name;
  }
}

// The attacker of a human whose machine drops out before answering the
// result record still reports its battle.
TEST_F(NetBattlePhase, AnAttackerWhoseDefenderDroppedStillSendsItsResults) {
  client.ep->onSend = [this](recorder& r, const sent& x) {
    if (x.id == 24) n().dropped[2] = 1;
    if (x.id == 21) r.queue(1, 26);
  };
  combatRec own = ownRec(g());
  own.star() = 0;
  own.targetSide() = 2;
  own.targetPlanet() = -1;
  own.defender() = 2;
  n().netState() = kBattleAttackHuman;
  run();
  ASSERT_THAT(sentIDs(), ElementsAre(24, 21));
  EXPECT_EQ(client.ep->sends[0].to, 3);
  EXPECT_EQ(client.ep->sends[0].payload.size(), kResultRecordSize);
  // Header: this player, attacker, defender, no winner.
  EXPECT_EQ(Bytes(client.ep->sends[1].payload.begin(), client.ep->sends[1].payload.begin() + 8),
            (Bytes{1, 0, 1, 0, 2, 0, 0, 0}));
}

// Showing an invasion's replay leaves the random sequence as it was. The
// replay waits for the player: the first click ends the battle, the next
// leaves it.
TEST_F(BoxTest, AnInvasionReplayLeavesTheRandomState) {
  const Script s{.clicks = {testing::clickAt(320, 240, 30), testing::clickAt(320, 240, 80),
                            testing::clickAt(320, 240, 130), testing::clickAt(320, 240, 180)},
                 .frames = 400};
  std::uint32_t before = 0, after = 1;
  auto r = play(s, [&](Game& g) -> Result<void> {
    if (auto l = loadGame(g, 0); !l || !*l) return fail("no save");
    g.gameType = 2;
    netGame& n = net(g);
    n.ownID() = 1;
    g.state->PlayerNum = 0;
    n.chat = std::make_shared<netChat>();
    combatResult res;
    res.invasion[0].player = 1;
    res.invasion[0].count[1] = 2;
    res.capture.invaded = true;
    res.seed = 99;
    const resultRecord rec = resultBytes(res);
    before = g.state->Random.Seed;
    if (auto b = bombResultsPopups(g, rec.bytes); !b) return b;
    after = g.state->Random.Seed;
    return {};
  });
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace starmantle::game
