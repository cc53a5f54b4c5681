// The next-turn screen on a headless host: typed chat lines go to every
// human's machine, this one's included, and an empty Enter sends nothing.
#include <gtest/gtest.h>

#include "game/core/box_fixture_test.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/netgame/net_turn.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"

namespace starmantle::game {
namespace {

using testing::BoxTest;
using testing::Script;

// Runs the typed line through the entry, the network and back into this machine's own chat record.
// The first Enter sends "hello", the second finds the buffer empty, and the "x" is never entered,
// so one line is expected.
TEST_F(BoxTest, TheChatSendsTypedLinesAndNotEmptyOnes) {
  std::vector<std::string> lines;
  std::vector<int> speakers;
  const Script s{.keys = {{"hello", 10}, {"enter", 20}, {"enter", 30}, {"x", 40}}, .frames = 200};
  auto r = play(s, [&](Game& g) -> Result<void> {
    if (auto l = loadGame(g, 0); !l || !*l) return fail("no save");
    State& st = *g.state;
    g.gameType = 2;
    netGame& n = net(g);
    n.ownID() = 1;
    st.PlayerNum = 0;
    st.Players[0].NetID = 1;
    st.Players[0].Objective = 100;
    // Leaves player 0 as the one possible receiver; its NetID equals ownID, so the line comes back
    // here.
    for (int p = 1; p < 8; ++p) st.Players[p].NetID = -1;
    // Has to exist before the line arrives, or receiveChatMsg would drop it.
    n.chat = std::make_shared<netChat>();
    if (auto l = loadNetNextTurnScreen(g, false); !l) return l;
    for (int i = 0; i < 60; ++i) {
      if (auto p = chatBoxInputLoop(g); !p) return p;
    }
    for (int i = 0; i < n.chat->count; ++i) {
      lines.push_back(n.chat->text[i]);
      speakers.push_back(n.chat->speaker[i]);
    }
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(lines, std::vector<std::string>{"hello"});
  EXPECT_EQ(speakers, std::vector<int>{0});
}

}  // namespace
}  // namespace starmantle::game
