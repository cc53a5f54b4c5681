#pragma once

// A Game without an engine on a fresh fakegame directory, for the rules of
// the score, the hall of fame and the reference pages. Logged lines are
// kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "fakegame/fakegame.h"
#include "game/core/game.h"
#include "testkit/temp_dir.h"

namespace starmantle::game {

class ReportRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fakegame::write(dir.path()));
    auto made = newRulesGame(dir.path());
    ASSERT_TRUE(made) << made.error().text();
    g = std::move(*made);
    base::setLogWriter([this](std::string_view line) { lines.emplace_back(line); });
  }
  void TearDown() override { base::setLogWriter(nullptr); }
  // The logged lines holding the text.
  int logged(std::string_view text) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(text) != std::string::npos;
    }));
  }

  testkit::TempDir dir{"starmantle_report"};
  std::unique_ptr<Game> g;
  std::vector<std::string> lines;
};

}  // namespace starmantle::game
