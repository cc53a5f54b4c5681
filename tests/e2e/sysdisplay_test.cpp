// The system display on a loaded game: a click on star 0 opens it in the
// corner of the map away from the star.
#include <gtest/gtest.h>

#include <string>

#include "program.h"

namespace starmantle::e2e {
namespace {

using SystemDisplay = OnFakegame;

// SAVE1.GAM at scale 20 from the origin: star 0 at (40, 40) stands at
// screen point (41, 41), upper left, so the 346 x 264 frame goes to the
// lower right corner of the map.
constexpr int kStar0X = 21 + 40 * 10 / 20, kStar0Y = 21 + 40 * 10 / 20;
constexpr int kBoxX = 527 - 346, kBoxY = 421 - 264;

TEST_F(SystemDisplay, StarZeroOpensInTheFarCorner) {
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "1"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.click(kStar0X, kStar0Y);
  // The close button, with Escape as its key, at (X + 263, Y + 236).
  const std::string close =
      "\"rect\":[" + std::to_string(kBoxX + 263) + "," + std::to_string(kBoxY + 236) + ",";
  ASSERT_TRUE(p.waitFields(close)) << withoutExeDataLines(program.err());
  ASSERT_EQ(quitThroughGameMenu(p, program), "");
}

}  // namespace
}  // namespace starmantle::e2e
