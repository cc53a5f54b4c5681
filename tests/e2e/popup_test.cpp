// The game popup played through the remote control: saving into a slot,
// loading it back from the main menu, and quitting through the popup.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

constexpr std::size_t kSaveSize = 208000;

TEST(Popup, SaveLoadFromTheMenuAndQuit) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "1"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);

  // The saved game of slot 0 runs on the main screen; G opens the popup and
  // S its save page, where the second line of slot 3, clicked twice,
  // chooses the slot and saves into it.
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.key("g");
  ASSERT_TRUE(p.waitScreen("game menu")) << program.err();
  ASSERT_TRUE(p.waitField("S")) << program.err();
  p.key("s");
  ASSERT_TRUE(p.waitField("C")) << program.err();  // the save page's Cancel
  const int line = 25 + 31 * 3 + 25 + 12;          // slot 3's second line
  p.click(250, line);
  p.click(250, line);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  auto save4 = base::readFile(game.path() / "SAVE4.GAM");
  ASSERT_TRUE(save4) << program.err();
  EXPECT_EQ(save4->size(), kSaveSize);
  auto set = base::readFile(game.path() / "ZEL.SET");
  ASSERT_TRUE(set);
  EXPECT_EQ((*set)[21], 3);

  // Back on the main menu, its Load shows the load page centred; slot 3
  // loads (slot 0 is gone, so nothing else could), and the game goes on
  // through the reports to the main screen.
  std::filesystem::remove(game.path() / "SAVE1.GAM");
  ASSERT_EQ(leaveToMainMenu(p, program), "");
  p.key("l");
  ASSERT_TRUE(p.waitField("D")) << program.err();  // the load page's corner field
  p.click(300, 55 + 24 + 31 * 3 + 12);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();

  // Quit through the popup, confirmed: the autosave slot and settings
  // byte 21 = 10, and the run ends.
  p.key("g");
  ASSERT_TRUE(p.waitScreen("game menu")) << program.err();
  ASSERT_TRUE(p.waitField("Q")) << program.err();
  p.key("q");
  ASSERT_TRUE(p.waitField("Y")) << program.err();
  p.key("y");
  ASSERT_EQ(program.wait(), 0) << program.err();
  auto save10 = base::readFile(game.path() / "SAVE10.GAM");
  ASSERT_TRUE(save10) << program.err();
  EXPECT_EQ(save10->size(), kSaveSize);
  set = base::readFile(game.path() / "ZEL.SET");
  ASSERT_TRUE(set);
  EXPECT_EQ((*set)[21], 10);
  EXPECT_NE(program.err().find("main screen: stardate 35017"), std::string::npos) << program.err();
}

// Quit whose autosave cannot be written (a folder in SAVE10.GAM's place)
// says why in the error box and stays in the game.
TEST(Popup, AQuitWithoutItsAutosaveStays) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  std::filesystem::create_directories(game.path() / "SAVE10.GAM" / "x");
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "1"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);

  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.key("g");
  ASSERT_TRUE(p.waitField("Q")) << program.err();
  p.key("q");
  ASSERT_TRUE(p.waitField("Y")) << program.err();
  p.key("y");
  ASSERT_TRUE(p.waitState("\"box\": \"Error saving game: rename ")) << program.err();
  ASSERT_TRUE(p.waitState("\"box_kind\": \"message\"")) << program.err();
  p.key("enter");
  ASSERT_TRUE(p.waitField("Q")) << program.err();  // the popup's main page again
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  EXPECT_TRUE(std::filesystem::is_directory(game.path() / "SAVE10.GAM"));
  auto set = base::readFile(game.path() / "ZEL.SET");
  ASSERT_TRUE(set);
  EXPECT_NE((*set)[21], 10);
}

TEST(Popup, SaveDescriptions) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "1"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  auto description = [&] {
    auto save = base::readFile(game.path() / "SAVE5.GAM");
    return save ? std::string(reinterpret_cast<const char*>(save->data() + 4)) : std::string();
  };
  const int line = 25 + 31 * 4 + 25 + 12;  // slot 4's second line
  auto savePage = [&] {
    ASSERT_TRUE(p.waitScreen("main")) << program.err();
    p.key("g");
    ASSERT_TRUE(p.waitField("S")) << program.err();
    p.key("s");
    ASSERT_TRUE(p.waitField("C")) << program.err();
  };

  // Typed into the empty slot 4, the text replaces its "Empty slot".
  savePage();
  p.click(250, line);
  p.text("my save");
  p.key("enter");
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  EXPECT_EQ(description(), "my save");

  // Slot 4 is now the current one, lit by colour codes in the list; saved
  // again as it is, the file holds the text alone.
  savePage();
  p.click(250, line);
  p.click(250, line);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  EXPECT_EQ(description(), "my save");
}

}  // namespace
}  // namespace starmantle::e2e
