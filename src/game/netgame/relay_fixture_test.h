#pragma once

// Three games in progress as the machines of one network game over a relay
// on 127.0.0.1: the first creates the game, the other two join it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/game.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_record.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "netplay/tcp.h"
#include "netplay/testpeer.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {

struct RelayGames {
  std::vector<std::unique_ptr<testkit::RulesGame>> games;
  std::shared_ptr<netplay::Relay> relay;

  // Each machine's own id is the one its endpoint was given (1, 2, 3).
  void connect(const std::string& name) {
    for (int i = 0; i < 3; ++i) {
      games.push_back(std::make_unique<testkit::RulesGame>(testkit::gameInProgress(), 1));
      ASSERT_TRUE(games.back()->ok()) << games.back()->error();
    }
    for (int i = 0; i < 3; ++i) {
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
      ASSERT_TRUE(i == 0 ? netCreateGame(g, name, "Ama") : netJoinGame(g, name, "Bex"));
      n.ownID() = static_cast<std::int16_t>(n.ep->ID());
      ASSERT_EQ(n.ownID(), i + 1);
      n.netLive() = 1;
      g.gameType = 2;
    }
  }
  // Every machine knows all three: a machine sends only to members its own
  // endpoint has heard of, and the joiners hear of each other later than
  // the creator does.
  bool allJoined() {
    return netplay::testing::eventually([&] {
      for (int i = 0; i < 3; ++i)
        if (net(at(i)).ep->Users().size() != 3) return false;
      return true;
    });
  }
  void disconnect() {
    for (auto& rg : games) netUninit(rg->game());
    if (relay) (void)relay->Close();
  }
  Game& at(int i) { return games[static_cast<std::size_t>(i)]->game(); }
};

}  // namespace starmantle::game
