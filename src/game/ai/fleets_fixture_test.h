#pragma once

// The analysis fixture for the fleet moves: empire 0's colony at star 0
// (0, 0), empire 1's at star 1 (60, 0), star 2 far away, and star 3
// (0, 60) unexplored and empty. Both empires are computers without
// contact; the analysis is made by analyse().

#include "game/ai/ai_fixture_test.h"
#include "game/ai/fleets.h"
#include "game/ai/services.h"
#include "game/turn/rules_common.h"

namespace starmantle::game {

class FleetTest : public AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    star(3, 0, 60);
    for (auto& p : s.Players) {
      p.Contact.fill(0);
      p.AIWarTarget = -1;
    }
    g.settings.Data[212] = 2;
  }
  void analyse() { computeAIData(g); }
  aiMoveState move(int p) {
    aiMoveState m;
    m.player = p;
    return m;
  }
  void atWar(int a, int b) {
    s.Players[static_cast<std::size_t>(a)].TreatyStatus[static_cast<std::size_t>(b)] = 4;
    s.Players[static_cast<std::size_t>(b)].TreatyStatus[static_cast<std::size_t>(a)] = 4;
  }
  // The number of draws taken since the seed was set to seed.
  int drawsSince(std::uint32_t seed) {
    random::Source r;
    r.Set(seed);
    for (int n = 0; n < 1000; ++n) {
      if (r.Get() == s.Random.Get()) return n;
      r.Random(2);
    }
    return -1;
  }
  int dest(int ship) const { return shipDestination(s.Ships[static_cast<std::size_t>(ship)]); }
};

}  // namespace starmantle::game
