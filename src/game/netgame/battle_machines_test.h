#pragma once

// Machines of one network game for the battle phase's tests: each a game
// in progress with a recording endpoint; empires 0, 1 and 2 are humans on
// machines 1, 2 and 3 (machine 1 runs the turn), empire 3 a computer.
#include <gtest/gtest.h>

#include <memory>

#include "game/core/game.h"
#include "game/core/state.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_recorder_test.h"
#include "game/netgame/record.h"
#include "save/pack.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {

struct machine {
  testkit::RulesGame rg{testkit::gameInProgress(), 1};
  std::shared_ptr<recorder> ep = std::make_shared<recorder>();

  void start(std::uint16_t id, int player) {
    ASSERT_TRUE(rg.ok()) << rg.error();
    Game& g = rg.game();
    g.gameType = 2;
    netGame& n = net(g);
    ep->id = id;
    n.ep = ep;
    n.inited = true;
    n.ownID() = static_cast<std::int16_t>(id);
    n.turnHostID() = 1;
    n.netLive() = 1;
    n.receive = receiveMessage;
    n.recordDue() = 255;
    State& s = *g.state;
    for (int p = 0; p < 4; ++p) {
      s.Players[p].NetID = static_cast<std::int16_t>(p < 3 ? p + 1 : -1);
      s.Players[p].Objective = p < 3 ? 100 : 1;
    }
    s.PlayerNum = static_cast<std::int16_t>(player);
  }
  Game& g() { return rg.game(); }
  State& s() { return *rg.game().state; }
};

template <class T>
Bytes packed(const T& r) {
  return save::encodePacked(r);
}

}  // namespace starmantle::game
