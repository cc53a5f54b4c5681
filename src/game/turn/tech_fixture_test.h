/*
 * Gives each test a fresh game and small helpers that write records straight into the tables of
 * the executable image. SetUp blanks the tables and the players' technology state, then field()
 * and app() link fields and place applications. Those records must be in place before the slots
 * are built, because initTechTables fills them once per image; slots() reads the result back.
 */
#pragma once

// A RulesGame whose technology and equipment tables are cleared, for tests
// that write the few records they need before anything reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/turn/tech.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {

constexpr std::uint32_t kDrives = 0x17FE76;

class Tech : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rg.ok()) << rg.error();
    for (auto [at, n] : {std::pair{kTechFieldTable, 83u * 23}, std::pair{kTechAppTable, 212u * 13},
                         std::pair{0x17EB43u, 0x18001Eu + 6 * 36 - 0x17EB43u}}) {
      auto b = g().exe->bytes(at, n);
      std::fill(b.begin(), b.end(), 0);
    }
    // A zeroed record would place its application in field 0, so each one is set to -1, which
    // means it belongs to no field.
    for (int a = 0; a < kTechApps; ++a) app(a, -1);
    State& s = *g().state;
    for (Player& p : s.Players) {
      p.AppStatus.fill(0), p.FieldStatus.fill(0), p.Picks.fill(0), p.HyperLevels.fill(0);
      p.ResearchApp = p.ResearchField = 0;
    }
  }
  Game& g() { return rg.game(); }
  Player& player(int i = 0) { return g().state->Players[static_cast<std::size_t>(i)]; }
  // Stores the low 16 bits of v, low byte first: 300 becomes 2C 01 and -1 becomes FF FF.
  void put16(std::uint32_t at, int v) {
    auto b = g().exe->bytes(at, 2);
    b[0] = static_cast<std::uint8_t>(v), b[1] = static_cast<std::uint8_t>(v >> 8);
  }
  void field(int f, int next) {
    put16(kTechFieldTable + 23u * static_cast<std::uint32_t>(f), next);
  }
  void app(int a, int f, bool strategic = true) {
    const std::uint32_t at = kTechAppTable + 13u * static_cast<std::uint32_t>(a);
    put16(at, f);
    g().exe->bytes(at + 5, 1)[0] = strategic ? 1 : 0;
  }
  std::vector<int> slots(int f) {
    std::vector<int> out;
    for (int k = 0; k < 4; ++k) out.push_back(techFieldApp(g(), f, k));
    return out;
  }

  testkit::RulesGame rg;
};

}  // namespace starmantle::game
