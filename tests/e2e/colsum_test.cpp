// The colony summary on a loaded game: C on the main screen lists the
// human's colonies; a row's name opens its colony screen and its Return
// comes back; Q writes the build list's default file and applies it to every
// colony; Esc goes back to the map.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "base/files.h"
#include "host/screen.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

using ColonySummary = OnFakegame;

TEST_F(ColonySummary, CListsTheColoniesAndItsFrameIsShown) {
  TempDir work;
  const fs::path png = work.path() / "colonies.png";
  Finished f = run({"-headless", "-game", game.path().string(), "-load", "1", "-frames", "200",
                    "-key", "c,60", "-shot", png.string()});
  ASSERT_EQ(f.status, 0) << f.err;
  auto shot = host::decodePNG(base::readFile(png).value());
  ASSERT_TRUE(shot);
  // The summary's frame (COLSUM.LBX 0) draws its row lines in colour 20:
  // palette 1 of the fake game, (i / 4, (i / 4 + 5) % 64, 63 - i / 8).
  const std::size_t at = (34 * static_cast<std::size_t>(shot->width) + 300) * 4;
  auto vga = [](int v) { return static_cast<std::uint8_t>(v * 4 | v / 16); };
  EXPECT_EQ((std::array<std::uint8_t, 3>{shot->rgba[at], shot->rgba[at + 1], shot->rgba[at + 2]}),
            (std::array<std::uint8_t, 3>{vga(5), vga(10), vga(61)}))
      << withoutExeDataLines(f.err);
}

TEST_F(ColonySummary, ARowOpensItsColonyAndQAppliesTheBuildList) {
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "1"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  ASSERT_TRUE(p.waitField("C")) << program.err();
  p.key("c");
  ASSERT_TRUE(p.waitScreen("colonies")) << withoutExeDataLines(program.err());
  p.click(50, 50);  // row 0's name
  ASSERT_TRUE(p.waitScreen("colony")) << withoutExeDataLines(program.err());
  p.key("esc");  // the colony screen's Return
  ASSERT_TRUE(p.waitScreen("colonies")) << withoutExeDataLines(program.err());
  EXPECT_FALSE(fs::exists(game.path() / "buildlists" / "BUILD.CFG"));
  p.key("shift+q");
  // A minute at most.
  for (int i = 0; i < 1200 && !fs::exists(game.path() / "buildlists" / "BUILD.CFG"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fs::exists(game.path() / "buildlists" / "BUILD.CFG"));
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("main")) << withoutExeDataLines(program.err());
  ASSERT_EQ(quitThroughGameMenu(p, program), "");
}

}  // namespace
}  // namespace starmantle::e2e
