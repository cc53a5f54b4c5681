#pragma once

// The battles' fixture: four computer empires that have met, six stars in
// a row, armed warships and the battle search of the turn.

#include <initializer_list>
#include <vector>

#include "game/combat/battle.h"
#include "game/combat/record.h"
#include "game/combat/services.h"
#include "game/core/exe_image.h"
#include "game/turn/turn_fixture_test.h"

namespace starmantle::game {

class CombatTest : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    s.NumPlayers = 4;
    for (int i = 0; i < 6; ++i) star(i, 60 + 70 * i, 60);
    for (auto& p : s.Players) {
      p.Objective = 1;
      p.AIWarTarget = -1;
      p.Diplo7C9[1] = 255;
      p.CombatSlot = 255;
    }
    s.Random.Set(2024);
  }
  // A warship (design Type 0) of the owner at the star, two missiles
  // aboard; identical ones are equally strong.
  Ship& warship(int i, int owner, int star) {
    Ship& sh = at(i, owner, star);
    sh.Design.Type = 0;
    sh.Design.Size = 1;
    sh.Design.Weapons[0].Weapon = 10;
    sh.Design.Weapons[0].Count = 2;
    sh.Design.Weapons[0].Working = 2;
    return sh;
  }
  Ship& shipOfType(int i, int owner, int star, int type) {
    Ship& sh = at(i, owner, star);
    sh.Design.Type = static_cast<std::uint8_t>(type);
    return sh;
  }
  void human(int e) { s.Players[static_cast<std::size_t>(e)].Objective = 100; }
  void atWar(int a, int b) {
    s.Players[static_cast<std::size_t>(a)].TreatyStatus[static_cast<std::size_t>(b)] = 4;
    s.Players[static_cast<std::size_t>(b)].TreatyStatus[static_cast<std::size_t>(a)] = 4;
  }
  combatFind& cf() { return *g.cf; }
  std::vector<std::int16_t> list(std::initializer_list<int> ships) {
    std::vector<std::int16_t> v;
    for (int i : ships) v.push_back(static_cast<std::int16_t>(i));
    return v;
  }
  // Writes a 16-bit value of the classic data.
  void exe16(std::uint32_t a, int v) {
    auto b = g.exe->bytes(a, 2);
    b[0] = static_cast<std::uint8_t>(v);
    b[1] = static_cast<std::uint8_t>(v >> 8);
  }
};

// A harness answering the battles' questions from queues, counting what it
// was asked.
struct FakeCombatUI : CombatUI {
  std::vector<int> targets;    // answered in turn; -1 once empty
  std::vector<bool> confirms;  // answered in turn; false once empty
  int bribe = -1;
  int asked = 0, confirmations = 0;
  bool confirmAttack(int, int) override {
    ++confirmations;
    if (confirms.empty()) return false;
    const bool yes = confirms.front();
    confirms.erase(confirms.begin());
    return yes;
  }
  int dragonBribe(int, int) override { return bribe; }
  int selectTarget(int, int) override {
    ++asked;
    if (targets.empty()) return -1;
    const int t = targets.front();
    targets.erase(targets.begin());
    return t;
  }
};

}  // namespace starmantle::game
