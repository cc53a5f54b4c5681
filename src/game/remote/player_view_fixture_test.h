#pragma once

// The player view and orders on the fakegame's loaded games: SAVE1.GAM (the
// human and one computer empire; the human's home builds armour barracks
// and its fleet of twelve waits there) and SAVE2.GAM (four empires in the
// middle of a game). Each test starts from the state as loaded.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/core/game.h"
#include "game/core/state.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {

class PlayerViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    first = new testkit::RulesGame();
    ASSERT_TRUE(first->ok()) << first->error();
    second = new testkit::RulesGame(testkit::gameInProgress(), 1);
    ASSERT_TRUE(second->ok()) << second->error();
    firstLoaded = new State(*first->game().state);
    secondLoaded = new State(*second->game().state);
  }
  static void TearDownTestSuite() {
    delete firstLoaded;
    delete secondLoaded;
    delete first;
    delete second;
    first = second = nullptr;
    firstLoaded = secondLoaded = nullptr;
  }
  void SetUp() override {
    *first->game().state = *firstLoaded;
    *second->game().state = *secondLoaded;
    first->game().colonyHandle = 0;
    second->game().colonyHandle = 0;
  }

  static inline testkit::RulesGame* first = nullptr;
  static inline testkit::RulesGame* second = nullptr;
  static inline State* firstLoaded = nullptr;
  static inline State* secondLoaded = nullptr;
  Game& g1 = first->game();
  Game& g2 = second->game();
};

}  // namespace starmantle::game
