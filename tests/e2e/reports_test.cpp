// The start-of-turn reports after a turn of the game in progress, and the
// galactic council held without its screens.
#include <gtest/gtest.h>

#include "base/files.h"
#include "host/screen.h"
#include "program.h"
#include "testkit/game_in_progress.h"

namespace starmantle::e2e {
namespace {

// The fixture adds nothing to OnFakegame, from which both tests take the game directory and the
// program's arguments. Each test loads a save, waits until the main screen offers T, ends the turn
// with it and lets answerReportsUntil go through the reports up to a named screen. What happened
// is then checked on the screens and in the lines the program logs.
class Reports : public OnFakegame {};

TEST_F(Reports, ATurnsReportsEndInTheTurnSummaryAndEscapeGivesTheMap) {
  Running program(args({"-control", "127.0.0.1:0", "-load", "2"}));
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main") && p.waitField("T")) << program.err();
  p.key("t");
  ASSERT_TRUE(answerReportsUntil(p, "turn summary")) << withoutExeDataLines(program.err());
  const std::string png = p.screenshot();
  // The span only views the bytes of png, so the string has to stay alive while it is decoded.
  auto shot = host::decodePNG(
      base::ByteSpan(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width, 640);
  p.key("esc");
  ASSERT_TRUE(untilMainScreen(p)) << withoutExeDataLines(program.err());
  EXPECT_TRUE(program.waitForLine("starmantle: main screen: stardate 35101"));
  ASSERT_EQ(quitThroughGameMenu(p, program), "");
}

TEST_F(Reports, TheCouncilElectsTheHumanWithoutItsScreens) {
  // The save must be in place before the program starts, since -load 4 reads it at once.
  ASSERT_TRUE(base::writeFileAtomic(game.path() / "SAVE4.GAM", testkit::councilDue()));
  Running program(args({"-control", "127.0.0.1:0", "-load", "4", "-autopilot-no-council"}));
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main") && p.waitField("T")) << program.err();
  p.key("t");
  // The vote and the election are seen only through the log, as the option above keeps the
  // council's screens away.
  for (const char* line :
       {"council: the human votes for himself", "council: the human is elected and accepts"}) {
    EXPECT_TRUE(program.waitForLine(std::string("starmantle: ") + line))
        << withoutExeDataLines(program.err());
  }
  EXPECT_TRUE(
      program.waitForLine("starmantle: game over at stardate 35101: the council elected player 0"))
      << withoutExeDataLines(program.err());
  // The score screen and the hall of fame, then the main menu.
  ASSERT_TRUE(answerReportsUntil(p, "score")) << withoutExeDataLines(program.err());
  // The game is over by now, so the test ends at the main menu and does not call
  // quitThroughGameMenu.
  ASSERT_TRUE(answerReportsUntil(p, "main menu")) << withoutExeDataLines(program.err());
  EXPECT_TRUE(program.waitForLine("starmantle: score screen: player 0 scored "));
}

}  // namespace
}  // namespace starmantle::e2e
