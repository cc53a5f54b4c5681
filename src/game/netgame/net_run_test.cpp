// A network game's ending as the run's result, on a Game with its host.
#include <gtest/gtest.h>

#include "game/core/fixture_test.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_record.h"
#include "game/netgame/net_recorder_test.h"

namespace starmantle::game {
namespace {

using NetRun = GameTest;

TEST_F(NetRun, AHeaderOfAnotherBuildEndsTheRunWithBothTexts) {
  Options o;
  o.testHook = [](Game& g) {
    g.gameType = 2;
    net(g).netState() = kNetJoined;
    net(g).ep = std::make_shared<recorder>();  // members 1 to 3, this one 1
    Bytes header(96, 0);
    header[0] = 2;  // the host, the sender
    header[40] = 2;
    const std::string host = "Jan 01 1996 v0.9.11";
    std::copy(host.begin(), host.end(), header.begin() + 46);
    receiveMessage(g, 2, 0, header);
  };
  auto r = game::Run(sys, dir, o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "Incompatible program versions (host Jan 01 1996 v0.9.11, you Dec 14 2026 21:00:00 "
            "v0.9.12)");
}

}  // namespace
}  // namespace starmantle::game
