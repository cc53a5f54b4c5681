// Continuing a saved game with the flag "load" on a fakegame directory.
#include <gtest/gtest.h>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "host/screen.h"
#include "program.h"
#include "screen_text.h"

namespace starmantle::e2e {
namespace {

using Load = OnFakegame;

// The colour of a shot's pixel.
std::array<std::uint8_t, 3> pixel(const host::DecodedPNG& shot, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.width) +
                          static_cast<std::size_t>(x)) *
                         4;
  return {shot.rgba[at], shot.rgba[at + 1], shot.rgba[at + 2]};
}

// Fakegame's stars: star s at map (40 + 70 s, 40), spectral class s, drawn
// at scale 20 from the origin; each class in its own colour.
constexpr int kStarColour[6] = {200, 210, 220, 230, 232, 238};
void expectStars(const host::DecodedPNG& shot) {
  for (int s = 0; s < 6; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(pixel(shot, 21 + (40 + 70 * s) * 10 / 20, 21 + 40 * 10 / 20),
              loadedMainScreenColour(kStarColour[s]));
  }
}

TEST_F(Load, Save1ShowsTheGalaxyMap) {
  TempDir work;
  const fs::path png = work / "main.png";
  Finished f = run(args({"-load", "1", "-frames", "150", "-shot", png.string()}));
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(withoutExeDataLines(f.err),
            "starmantle: main screen: stardate 35017, Velari of 2 empires, 6 "
            "stars\n");
  auto shot = host::decodePNG(base::readFile(png).value());
  ASSERT_TRUE(shot);
  expectStars(*shot);
  // The player's twelve ships, one stack: its icon (colour 100) right of star 0.
  EXPECT_EQ(pixel(*shot, 47, 31), loadedMainScreenColour(100));
  EXPECT_EQ(pixel(*shot, 46, 31), loadedMainScreenColour(0));
  // The frame around the map window.
  EXPECT_EQ(pixel(*shot, 10, 200), loadedMainScreenColour(30));
  EXPECT_EQ(pixel(*shot, 21, 200), loadedMainScreenColour(60));
  // The side panel: the stardate and the research, each in the
  // largest font that fits the column.
  const std::vector<std::array<std::uint8_t, 3>> panel{
      loadedMainScreenColour(14), loadedMainScreenColour(15), loadedMainScreenColour(23)};
  const auto figure = [&](int y) {
    for (int style : {2, 1}) {
      std::string t =
          readText(game.path(), *shot, style, panel, y, y + fontHeight(game.path(), style) - 1);
      if (!t.empty()) return t;
    }
    return std::string();
  };
  EXPECT_EQ(figure(29), "3501.7");
  EXPECT_EQ(figure(403), "No research");
}

TEST_F(Load, TheGamePopupShowsTheMapBehindIt) {
  TempDir work;
  const fs::path png = work / "popup.png";
  Finished f = run(args({"-load", "1", "-frames", "150", "-key", "g,60", "-shot", png.string()}));
  EXPECT_EQ(f.status, 0) << f.err;
  auto shot = host::decodePNG(base::readFile(png).value());
  ASSERT_TRUE(shot);
  EXPECT_EQ(pixel(*shot, 41, 41), loadedMainScreenColour(kStarColour[0]));
  EXPECT_EQ(pixel(*shot, 10, 200), loadedMainScreenColour(30));
}

TEST_F(Load, LeavingTheMainScreenBringsBackTheMenuChoices) {
  // The game popup's New game, then Escape, leaves the loaded game; Q must
  // then work on the menu again and end the run, which has no frame limit.
  Running program(args({"-control", "127.0.0.1:0", "-load", "1"}));
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  ASSERT_EQ(leaveToMainMenu(p, program), "");
  p.key("q");
  const std::optional<int> status = program.waitEnd();
  ASSERT_TRUE(status) << "Q did not end the run";
  EXPECT_EQ(*status, 0) << program.err();
  EXPECT_EQ(withoutExeDataLines(program.err()).find("without fields"), std::string::npos)
      << program.err();
}

TEST_F(Load, ADamagedSaveGoesToTheMainMenu) {
  base::Bytes save = *base::readFile(game.path() / "SAVE1.GAM");
  save[96977] = 200;  // NUM_STARS
  ASSERT_TRUE(base::writeFileAtomic(game.path() / "SAVE1.GAM", save));
  Finished f = run(args({"-load", "1", "-frames", "120"}));
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(withoutExeDataLines(f.err),
            "starmantle: Load_Game_: " + (game.path() / "SAVE1.GAM").string() +
                ": save: NUM_STARS is 200, outside 0..72\n");
}

}  // namespace
}  // namespace starmantle::e2e
