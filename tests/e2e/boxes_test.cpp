// A box of the running program seen and answered through the remote
// control: a right click on a main-menu choice opens its help box.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "control_client.h"
#include "fakegame/fakegame.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

TEST(Boxes, HelpBoxOpensIsReadAndAnsweredByTheRemoteControl) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  Running program({"-headless", "-game", game.path().string(), "-control", ":0"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  ControlClient c(*port);
  auto post = [&c](const std::string& path, const std::string& body) {
    auto r = c.Post(path, body, "application/x-www-form-urlencoded");
    EXPECT_TRUE(r) << path;
    if (r) EXPECT_EQ(r->body, "ok\n") << path;
  };
  auto state = [&c]() -> nlohmann::json {
    auto r = c.Get("/state");
    EXPECT_TRUE(r);
    if (!r) return {};
    return nlohmann::json::parse(r->body, nullptr, false);
  };

  // The menu is up once it lists its fields; each state request waits for
  // one of the game's input polls.
  bool menuUp = false;
  for (int i = 0; i < 200 && !menuUp; ++i) {
    ASSERT_TRUE(c.Get("/state"));
    auto f = c.Get("/fields");
    ASSERT_TRUE(f);
    menuUp = f->body.find("\"hotkey\":\"N\"") != std::string::npos;
  }
  ASSERT_TRUE(menuUp);

  // The New game row's help record, from fakegame's HELP.LBX.
  post("/click", "x=480&y=227&button=right");
  nlohmann::json open = state();
  EXPECT_EQ(open["screen"], "main menu") << open.dump();
  EXPECT_EQ(open["box_kind"], "message") << open.dump();
  EXPECT_EQ(open["box"], "New\nHelp for the choice New.") << open.dump();

  post("/click", "x=100&y=100");
  nlohmann::json closed = state();
  EXPECT_EQ(closed["screen"], "main menu") << closed.dump();
  EXPECT_FALSE(closed.contains("box_kind")) << closed.dump();
  EXPECT_FALSE(closed.contains("box")) << closed.dump();
}

}  // namespace
}  // namespace starmantle::e2e
