#pragma once

// A Game built on a fresh fakegame directory and a headless host, and the
// lines it logs.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "fakegame/fakegame.h"
#include "game/core/game.h"
#include "host/system.h"

namespace starmantle::game {

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> n{0};
    dir = std::filesystem::temp_directory_path() /
          ("starmantle_game_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    ASSERT_TRUE(fakegame::write(dir));
    base::setLogWriter([this](std::string_view line) { lines.emplace_back(line); });
  }
  void TearDown() override {
    g.reset();
    base::setLogWriter(nullptr);
    std::filesystem::remove_all(dir);
  }
  // Builds the Game; the lines of start-up are dropped.
  void start() {
    auto made = newGame(sys, dir);
    ASSERT_TRUE(made) << made.error().text();
    g = std::move(*made);
    lines.clear();
  }
  // The logged lines that are not about classic data read from the fake
  // executable.
  std::vector<std::string> logged() const {
    std::vector<std::string> out;
    for (const auto& l : lines) {
      if (!l.starts_with("starmantle: exe data: ")) out.push_back(l);
    }
    return out;
  }

  std::filesystem::path dir;
  host::System sys{true, false};
  std::unique_ptr<Game> g;
  std::vector<std::string> lines;
};

}  // namespace starmantle::game
