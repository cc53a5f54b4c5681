// Network games set up from the multiplayer screen by programs driven
// through the remote control.
#include <gtest/gtest.h>

#include <string>

#include "program.h"

namespace starmantle::e2e {
namespace {

class NetGame : public OnFakegame {};

std::string rectAt(int x, int y) {
  return "\"rect\":[" + std::to_string(x) + "," + std::to_string(y) + ",";
}

TEST_F(NetGame, AJoinerWithoutARelaySeesNoGameAndCancelsBack) {
  // Port 1 of the loopback: nothing listens there.
  Running program(args({"-control", "127.0.0.1:0", "-join", "127.0.0.1:1"}));
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main menu")) << program.err();
  p.key("m");
  ASSERT_TRUE(p.waitScreen("multiplayer")) << program.err();
  ASSERT_TRUE(p.waitField("J")) << program.err();
  p.key("j");
  // The list's ADDRESS (a TCP network), and no row at the first row's place
  // of the fake list box (460 x 380 at 90, 46).
  ASSERT_TRUE(p.waitField("A")) << program.err();
  EXPECT_FALSE(p.waitFields(rectAt(90 + 38, 46 + 64))) << "a game was listed";
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("multiplayer")) << program.err();
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("main menu")) << program.err();
}

}  // namespace
}  // namespace starmantle::e2e
