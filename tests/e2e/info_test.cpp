// The information screen of the game in progress, driven by remote control.
#include <gtest/gtest.h>

#include "base/files.h"
#include "host/screen.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

class Info : public OnFakegame {};

TEST_F(Info, TheRaceStatisticsPageIsRememberedInTheSave) {
  Running program(args({"-control", "127.0.0.1:0", "-load", "2"}));
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main") && p.waitField("I")) << program.err();
  p.key("i");
  ASSERT_TRUE(p.waitScreen("info")) << withoutExeDataLines(program.err());
  const std::string png = p.screenshot();
  auto shot = host::decodePNG(
      base::ByteSpan(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width, 640);
  // The race statistics button, the third page button.
  p.click(40, 110);
  // The page's own fields go: the race statistics page of four empires
  // adds none to the exit and page buttons.
  ASSERT_TRUE(p.waitFieldList([](const auto& l) { return l.size() == 6; }))
      << withoutExeDataLines(program.err());
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("main")) << withoutExeDataLines(program.err());
  ASSERT_EQ(quitThroughGameMenu(p, program), "");
  SavedGame saved;
  ASSERT_EQ(readAutosave(game.path(), saved), "");
  EXPECT_EQ((saved.players[0].InfoButtons >> 4) & 7, 2);
}

}  // namespace
}  // namespace starmantle::e2e
