// The fleet movement box on a loaded game: the human's twelve ships at
// star 0 opened from their map icon, all selected and sent to star 3.
#include <gtest/gtest.h>

#include <array>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "host/screen.h"
#include "main_map.h"
#include "program.h"
#include "save/records.h"
#include "screen_text.h"

namespace starmantle::e2e {
namespace {

using FleetBox = OnFakegame;

TEST_F(FleetBox, TheHomeFleetIsSentToStarThree) {
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "1"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.click(kIconX, kIconY);
  // Twelve ships: the large box with its scroll arrows.
  ASSERT_TRUE(p.waitField("+")) << program.err();
  ASSERT_TRUE(p.waitField("-")) << program.err();
  // The settings select a stack's ships as the box opens: select-all first
  // deselects them, then selects them again.
  p.click(kAllX, kAllY);
  p.click(kAllX, kAllY);
  p.click(kStar3X, kStar3Y);
  p.key("t");
  ASSERT_TRUE(untilTurnEnds(p, 35018)) << withoutExeDataLines(program.err());
  ASSERT_TRUE(program.waitForLine("starmantle: main screen: stardate 35018"))
      << withoutExeDataLines(program.err());

  // The autosave holds the orders as the turn began.
  SavedGame saved;
  ASSERT_EQ(readAutosave(game.path(), saved), "");
  EXPECT_EQ(saved.stardate, 35017u);
  const auto& ships = saved.ships;
  for (int i : {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ships[static_cast<std::size_t>(i)].Location, 1003);
    EXPECT_EQ(ships[static_cast<std::size_t>(i)].Status, 2);
  }
  EXPECT_EQ(ships[2].Location, 1);  // the other empire's ships stay
}

TEST_F(FleetBox, TheOpenBoxIsDrawnOverTheMap) {
  TempDir work;
  const fs::path png = work.path() / "box.png";
  Finished f = run(args({"-load", "1", "-frames", "200", "-click",
                         std::to_string(kIconX) + "," + std::to_string(kIconY) + ",100", "-shot",
                         png.string()}));
  ASSERT_EQ(f.status, 0) << f.err;
  auto shot = host::decodePNG(base::readFile(png).value());
  ASSERT_TRUE(shot);
  const auto pixel = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(shot->width) +
                            static_cast<std::size_t>(x)) *
                           4;
    return std::array<std::uint8_t, 3>{shot->rgba[at], shot->rgba[at + 1], shot->rgba[at + 2]};
  };
  // The frame's corners and the title band.
  EXPECT_EQ(pixel(kFleetBoxX, kFleetBoxY), mainScreenColour(44));
  EXPECT_EQ(pixel(kFleetBoxX + 207, kFleetBoxY + 35), mainScreenColour(44));
  EXPECT_EQ(pixel(kFleetBoxX + 3, kFleetBoxY + 3), mainScreenColour(45));
  EXPECT_EQ(pixel(kFleetBoxX, kFleetBoxY + 100), mainScreenColour(44));
  // The map beside it (star 0) and the frame of the panel.
  EXPECT_EQ(pixel(41, 41), loadedMainScreenColour(200));
  EXPECT_EQ(pixel(10, 200), mainScreenColour(30));
}

}  // namespace
}  // namespace starmantle::e2e
