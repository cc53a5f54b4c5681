// The system display on a loaded game: a click on star 0 opens it in the
// corner of the map away from the star.
#include <gtest/gtest.h>

#include <string>

#include "main_map.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

using SystemDisplay = OnFakegame;

TEST_F(SystemDisplay, StarZeroOpensInTheFarCorner) {
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "1"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.click(kStar0X, kStar0Y);
  // The close button, with Escape as its key, at (X + 263, Y + 236).
  const std::string close =
      "\"rect\":[" + std::to_string(kSysBoxX + 263) + "," + std::to_string(kSysBoxY + 236) + ",";
  ASSERT_TRUE(p.waitFields(close)) << withoutExeDataLines(program.err());
  ASSERT_EQ(quitThroughGameMenu(p, program), "");
}

}  // namespace
}  // namespace starmantle::e2e
