// The remote control of a running headless program, over HTTP on 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>

#include "control_client.h"
#include "fakegame/fakegame.h"
#include "host/screen.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

// Starts the program headless on a fake game and checks its HTTP control from outside, one process
// or more per test. Port 0 lets the system pick a free port, so a client must first learn the real
// one through controlPort. The requests then run in order against one live program that stays at
// its main menu.
TEST(Control, DrivesTheRunningProgram) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  Running program({"-headless", "-game", game.path().string(), "-control", ":0"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  ControlClient c(*port);

  // The point lies outside Quit's rectangle (415,285 to 567,306), so the program is still at the
  // main menu for the checks below.
  auto click = c.Post("/click", "x=320&y=240", "application/x-www-form-urlencoded");
  ASSERT_TRUE(click);
  EXPECT_EQ(click->status, 200);
  EXPECT_EQ(click->body, "ok\n");

  auto state = c.Get("/state");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->status, 200);
  EXPECT_EQ(state->body, "{\n \"screen\": \"main menu\",\n \"stardate\": \"\"\n}\n");

  auto act = c.Post("/act", "{}", "application/json");
  ASSERT_TRUE(act);
  EXPECT_EQ(act->body, "not on the main screen\n");

  auto fields = c.Get("/fields");
  ASSERT_TRUE(fields);
  // The main menu's choices (SAVE1.GAM offers Load), Quit the last.
  EXPECT_NE(fields->body.find("\"rect\":[415,285,567,306],\"type\":7,\"hotkey\":\"Q\"}"),
            std::string::npos)
      << fields->body;

  auto png = c.Get("/screen.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->status, 200);
  auto pic = host::decodePNG(
      base::ByteSpan(reinterpret_cast<const std::uint8_t*>(png->body.data()), png->body.size()));
  ASSERT_TRUE(pic) << pic.error().text();
  EXPECT_EQ(pic->width, 640);

  // The same path answered 200 without an Origin header; a refusal is still an HTTP answer, so the
  // result itself holds.
  auto foreign = c.Get("/state", {{"Origin", "https://example.com"}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);
}

TEST(Control, ScriptedInputStillPlaysWhileNobodyAsks) {
  // The run sleeps between requests only once its scripted input is over:
  // the Q at frame 3000 still quits.
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  // No client connects, so the scripted key has to end the run.
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-key", "q,3000"});
  EXPECT_EQ(program.wait(), 0) << program.err();
}

TEST(Control, BusyAddressEndsTheRun) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  Running first({"-headless", "-game", game.path().string(), "-control", "127.0.0.1:0"});
  // The second run needs this port, and the first must stay alive to hold it.
  auto port = controlPort(first);
  ASSERT_TRUE(port);
  Finished second = run({"-headless", "-game", game.path().string(), "-control",
                         "127.0.0.1:" + std::to_string(*port)});
  EXPECT_EQ(second.status, 1);
  // Only the prefix is compared, since the system's own error text follows it.
  EXPECT_TRUE(second.err.starts_with(
      "starmantle: control: listen tcp 127.0.0.1:" + std::to_string(*port) + ": "))
      << second.err;
}

}  // namespace
}  // namespace starmantle::e2e
