#pragma once

// Boxes played on a headless host over a fakegame directory, with scripted
// clicks and keys at host frames.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/log.h"
#include "engine/engine.h"
#include "fakegame/fakegame.h"
#include "game/core/game.h"
#include "game/core/user_box.h"
#include "host/run.h"
#include "testkit/temp_dir.h"

namespace starmantle::game::testing {

struct KeyAt {
  std::string name;  // a host key spec ("y", "esc", "enter", "abc")
  int frame = 0;
};

inline host::Click clickAt(int x, int y, int frame, bool right = false) {
  host::Click c;
  c.X = x;
  c.Y = y;
  c.Frame = frame;
  c.Right = right;
  return c;
}

inline host::ScriptedKey rawKey(host::Key k, int frame) { return {std::move(k), frame}; }

struct Script {
  std::vector<host::Click> clicks;
  std::vector<KeyAt> keys;
  std::vector<host::ScriptedKey> raw;
  int frames = 200;
};

// A fakegame directory, made once per fixture; tests may change its files.
class BoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fakegame::write(dir.path()));
    base::setLogWriter([this](std::string_view line) { logged.emplace_back(line); });
  }
  void TearDown() override { base::setLogWriter(nullptr); }

  // Runs body as the game on the directory; the run ends after the
  // script's frames (a box still waiting then returns "window closed").
  Result<void> play(const Script& s, const std::function<Result<void>(Game&)>& body) {
    host::Options o;
    o.Headless = true;
    o.Frames = s.frames;
    o.Clicks = s.clicks;
    for (const KeyAt& k : s.keys) {
      auto keys = host::ParseKeys(k.name);
      EXPECT_TRUE(keys) << k.name;
      if (!keys) continue;
      for (const host::Key& key : *keys) o.Keys.push_back({key, k.frame});
    }
    o.Keys.insert(o.Keys.end(), s.raw.begin(), s.raw.end());
    return host::runHeadless(
        [&](host::System& sys) -> Result<void> {
          auto g = newGame(sys, dir.path());
          if (!g) return fail(g.error());
          return body(**g);
        },
        o);
  }

  // What the remote control would report of the box at every poll.
  static void watchBox(Game& g, std::vector<nlohmann::ordered_json>& seen) {
    g.e->InputHook = [&g, &seen]() -> Result<void> {
      nlohmann::ordered_json j = nlohmann::ordered_json::object();
      agentBox(g, j);
      if (!j.empty() && (seen.empty() || seen.back() != j)) seen.push_back(j);
      return {};
    };
  }

  testkit::TempDir dir{"starmantle_boxes"};
  std::vector<std::string> logged;
};

}  // namespace starmantle::game::testing
