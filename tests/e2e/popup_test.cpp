// The game popup played through the remote control: saving into a slot,
// loading it back from the main menu, and quitting through the popup.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

constexpr std::size_t kSaveSize = 208000;

class Player {
 public:
  explicit Player(int port) : c_("127.0.0.1", port) {
    c_.set_read_timeout(std::chrono::seconds(60));
  }

  void key(const std::string& name) { post("/key?name=" + name); }
  void click(int x, int y) { post("/click?x=" + std::to_string(x) + "&y=" + std::to_string(y)); }

  // Waits until the game reports the screen; false when it never does.
  bool waitScreen(const std::string& name) {
    const std::string want = "\"screen\": \"" + name + "\"";
    for (int i = 0; i < 2000; ++i) {
      auto r = c_.Get("/state");
      if (r && r->status == 200 && r->body.find(want) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Waits until the screen's fields include one with the hot key.
  bool waitField(const std::string& hotkey) {
    const std::string want = "\"hotkey\":\"" + hotkey + "\"";
    for (int i = 0; i < 2000; ++i) {
      auto r = c_.Get("/fields");
      if (r && r->status == 200) {
        std::string body = r->body;
        std::erase(body, ' ');
        if (body.find(want) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  void post(const std::string& path) {
    auto r = c_.Post(path, "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path << ": " << r->body;
  }
  httplib::Client c_;
};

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
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("main menu")) << program.err();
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
  EXPECT_FALSE(program.waitForLine("no such line"));  // the program ends
  auto save10 = base::readFile(game.path() / "SAVE10.GAM");
  ASSERT_TRUE(save10) << program.err();
  EXPECT_EQ(save10->size(), kSaveSize);
  set = base::readFile(game.path() / "ZEL.SET");
  ASSERT_TRUE(set);
  EXPECT_EQ((*set)[21], 10);
  EXPECT_NE(program.err().find("main screen is not ported yet: stardate 35017"), std::string::npos)
      << program.err();
}

}  // namespace
}  // namespace starmantle::e2e
