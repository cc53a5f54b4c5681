#pragma once

// A Game on a fresh fakegame directory run as the game of a headless host,
// with a script of keys and clicks that the engine's input hook plays one
// step every few polls, so a test drives a screen as a player would.

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "engine/engine.h"
#include "fakegame/fakegame.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "host/keys.h"
#include "host/run.h"
#include "host/system.h"

namespace starmantle::game::testing {

using Step = std::function<void(host::System&)>;

inline Step key(const std::string& name) {
  return [name](host::System& s) {
    auto keys = host::ParseKeys(name);
    ASSERT_TRUE(keys) << name;
    for (const host::Key& k : *keys) s.pushKey(k);
  };
}

inline Step click(int x, int y) {
  return [x, y](host::System& s) {
    s.pointerMoved(x, y);
    s.buttonChanged(x, y, host::ButtonLeft, true);
    s.buttonChanged(x, y, host::ButtonLeft, false);
  };
}

// Text pasted into the focused field.
inline Step paste(std::string text) {
  return [text](host::System& s) {
    host::Key k;
    k.Paste = text;
    s.pushKey(k);
  };
}

// A map at scale 10 of two visited stars without planets, 200 apart, and
// the players' count with player 0 at this machine.
inline void twoVisitedStars(State& s, int players) {
  s.NumPlayers = static_cast<std::int16_t>(players);
  s.PlayerNum = 0;
  s.MaxMapScale = s.CurMapScale = 10;
  s.MapMaxX = 1000;
  s.MapMaxY = 800;
  s.NumStars = 2;
  for (int i = 0; i < 2; ++i) {
    save::Star& st = s.Stars[static_cast<std::size_t>(i)];
    st.X = static_cast<std::int16_t>(100 + 200 * i);
    st.Y = 100;
    st.Owner = -1;
    st.WormholeTo = -1;
    st.Visited = 1;
    st.Planets.fill(-1);
  }
}

// Nothing for one step: lets a page draw before the next input.
inline Step pause() {
  return [](host::System&) {};
}

class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    freshDirectory();
    base::setLogWriter([this](std::string_view line) { lines.emplace_back(line); });
  }
  void TearDown() override {
    base::setLogWriter(nullptr);
    std::filesystem::remove_all(dir);
  }

  // A new fakegame directory in place of the last, for a case that must not
  // see what an earlier pass wrote.
  void freshDirectory() {
    static std::atomic<int> n{0};
    if (!dir.empty()) std::filesystem::remove_all(dir);
    dir = std::filesystem::temp_directory_path() /
          ("starmantle_popup_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    ASSERT_TRUE(fakegame::write(dir));
  }

  // Builds the Game, lets prepare set it up, plays the script through the
  // input hook while body runs, and hands the Game to check afterwards.
  // Steps the screen left unplayed fail the run: they were meant for a
  // screen that never asked for them.
  Result<void> run(const std::vector<Step>& script, const std::function<void(Game&)>& prepare,
                   const std::function<Result<void>(Game&)>& body,
                   const std::function<void(Game&)>& check = nullptr) {
    host::Options o;
    o.Headless = true;
    return host::runHeadless(
        [&](host::System& sys) -> Result<void> {
          auto made = newGame(sys, dir);
          if (!made) return fail(made.error());
          Game& g = **made;
          lines.clear();
          if (prepare) prepare(g);
          std::deque<Step> left(script.begin(), script.end());
          int polls = 0;
          g.e->InputHook = [&]() -> Result<void> {
            if (++polls % 3 == 0 && !left.empty() && !sys.KeyWaiting()) {
              left.front()(sys);
              left.pop_front();
            }
            // A script that ran out while the screen still waits ends the run.
            if (left.empty() && polls > 3000) return failf("script ran out");
            return {};
          };
          auto r = body(g);
          g.e->InputHook = nullptr;
          if (check) check(g);
          if (r && !left.empty()) return failf("{} script steps left unplayed", left.size());
          return r;
        },
        o);
  }

  Bytes file(const std::string& name) {
    auto b = base::readFile(dir / name);
    return b ? *b : Bytes{};
  }

  std::filesystem::path dir;
  std::vector<std::string> lines;
};

}  // namespace starmantle::game::testing
