#pragma once

// A rules Game on a fresh fake game directory for the tests of a new game's
// empires and home worlds, with the steps before them done the way the
// new-game sequence does them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/game.h"
#include "game/core/state.h"
#include "random/source.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {

class EmpiresTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rg.ok()) << rg.error(); }
  Game& g() { return rg.game(); }
  State& s() { return *rg.game().state; }

  // The settings of a new game and its seed, with empty ship, colony and
  // player tables for n players; the first humans of them chosen as the
  // race selection leaves them (race, picks in value form, Objective 100).
  void newGame(std::uint32_t seed, int players, int techLevel = 1, int size = 1, int humans = 0,
               int difficulty = 2) {
    auto& d = g().settings.Data;
    d[212] = static_cast<std::uint8_t>(difficulty);
    d[213] = static_cast<std::uint8_t>(players);
    d[214] = static_cast<std::uint8_t>(size);
    d[215] = 1;
    d[217] = static_cast<std::uint8_t>(techLevel);
    for (int k = 0; k < 4; ++k)
      d[static_cast<std::size_t>(218 + k)] = static_cast<std::uint8_t>(seed >> (8 * k));
    g().firstMapDone = false;
    State& st = s();
    st.Random.Set(seed);
    st.Stardate = 35000;
    st.NumPlayers = static_cast<std::int16_t>(players);
    st.PlayerNum = 0;
    for (Ship& sh : st.Ships) sh = Ship{}, sh.Status = 5, sh.Location = -1, sh.Officer = -1;
    st.NumShips = 0;
    for (Colony& c : st.Colonies) c = Colony{}, c.Planet = -1, c.Owner = -1, c.Unknown004 = -1;
    st.NumColonies = 0;
    st.Players.fill(Player{});
    for (int h = 0; h < humans; ++h) {
      Player& p = st.Players[static_cast<std::size_t>(h)];
      p.Objective = 100;
      p.Race = static_cast<std::uint8_t>(12 - h);
      p.Color = static_cast<std::uint8_t>(h);
      p.Picks[0] = 2;
      p.Picks[1] = 50;
    }
  }

  // The draws that body takes, counted on a copy of the random sequence.
  template <class F>
  int draws(F&& body) {
    random::Source before = s().Random;
    body();
    for (int n = 0; n < 100000; ++n, before.step())
      if (before.Get() == s().Random.Get()) return n;
    return -1;
  }

  testkit::RulesGame rg;
};

}  // namespace starmantle::game
