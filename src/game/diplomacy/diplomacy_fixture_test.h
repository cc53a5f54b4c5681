#pragma once

// Four computer empires at stardate 35050 that have all met, neutral
// (personality 2), at relation 0 with no treaty, difficulty 2; helpers to
// set a pair both ways and to read the pair state.

#include "game/diplomacy/relations.h"
#include "game/turn/turn_fixture_test.h"

namespace starmantle::game {

class DiplomacyTest : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    s.NumPlayers = 4;
    s.Stardate = 35050;
    g.settings.Data[212] = 2;
    for (int p = 0; p < 8; ++p) {
      save::Player& pl = P(p);
      pl.Objective = 2;
      pl.Personality = 2;
      pl.Diplo7E4.fill(255);
      pl.Diplo7F6.fill(255);
      pl.DelayedOrder.fill(-1);
      pl.SneakStar.fill(-1);
      pl.AIWarTarget = -1;
      pl.SurrenderTo = -1;
      for (int q = 0; q < 4; ++q) pl.Contact[u(q)] = p != q && p < 4 ? 1 : 0;
    }
    s.Random.Set(777);
  }
  static std::size_t u(int i) { return static_cast<std::size_t>(i); }
  save::Player& P(int p) { return s.Players[u(p)]; }
  void both(int a, int b, auto field, int v) {
    (P(a).*field)[u(b)] = static_cast<std::remove_reference_t<decltype((P(a).*field)[0])>>(v);
    (P(b).*field)[u(a)] = static_cast<std::remove_reference_t<decltype((P(b).*field)[0])>>(v);
  }
  void rel(int a, int b, int v) { both(a, b, &save::Player::Relations, v); }
  void treaty(int a, int b, int v) { both(a, b, &save::Player::TreatyStatus, v); }
  int R(int a, int b) { return P(a).Relations[u(b)]; }
  int track(int a, int b, int t) { return P(a).Modifiers[u(t)][u(b)]; }
  // Draws taken since seed 777, counted by replaying the source.
  int drawsSince(std::uint32_t seed = 777) {
    random::Source r{seed};
    for (int n = 0; n < 100000; ++n) {
      if (r.Get() == s.Random.Get()) return n;
      r.step();
    }
    return -1;
  }
};

}  // namespace starmantle::game
