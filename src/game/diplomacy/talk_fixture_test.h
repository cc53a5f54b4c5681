#pragma once

// The diplomacy fixture with a seed finder: the first seed whose draws
// from a fresh sequence satisfy a test, so a table can name the draws it
// needs instead of a magic seed.

#include <functional>

#include "game/diplomacy/diplomacy_fixture_test.h"

namespace starmantle::game {

class TalkTest : public DiplomacyTest {
 protected:
  // The first seed from 1 whose sequence passes want; the sequence is set
  // to it.
  std::uint32_t seedWhere(const std::function<bool(random::Source&)>& want) {
    for (std::uint32_t seed = 1; seed < 200000; ++seed) {
      random::Source r{seed};
      if (want(r)) {
        s.Random.Set(seed);
        return seed;
      }
    }
    ADD_FAILURE() << "no seed gives the draws";
    return 0;
  }
  void human(int p) { P(p).Objective = 100; }
};

}  // namespace starmantle::game
