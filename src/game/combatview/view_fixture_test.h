#pragma once

// A tactical battle on the combat screen: a Game with its engine on a
// fakegame directory, run as the game of a headless host (the screen's
// fades wait for frames), two empires (banner colours 2 and 5) as attacker
// 0 and defender 1, records set by hand, and the screen loaded.

#include <gtest/gtest.h>

#include <functional>

#include "engine/engine.h"
#include "game/combat/battle_support_test.h"
#include "game/combat/record.h"
#include "game/combat/tactical.h"
#include "game/combatview/screen.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/state.h"

namespace starmantle::game {

class CombatViewTest : public testing::PopupTest {
 protected:
  static constexpr int kAttColour = 2, kDefColour = 5;
  // Runs the body in the game thread on a fresh battle; setup places
  // records before the screen is loaded (when load is set).
  void onScreen(const std::function<void()>& setup, const std::function<void()>& body,
                bool loaded = true) {
    auto r = run({}, nullptr, [&](Game& game) -> Result<void> {
      g = &game;
      battle();
      if (setup) setup();
      if (loaded) {
        if (auto l = combatScreenLoad(game); !l) return l;
      }
      body();
      g = nullptr;
      return {};
    });
    ASSERT_TRUE(r) << r.error().text();
  }
  void battle() {
    State& s = *g->state;
    s.NumPlayers = 2;
    s.PlayerNum = 0;
    s.Players[0].Color = kAttColour;
    s.Players[1].Color = kDefColour;
    s.Players[0].Objective = 100;
    s.Players[1].Objective = 1;
    tactical& t = newTactical(*g);
    t.att = 0;
    t.def = 1;
    t.colony = -1;
    t.onScreen = 1;
    setEmptyFirstRecord(*g);
  }
  // Record i in battle: a ship of the side with a picture number at cell
  // (x, y).
  tship ship(int i, int side, int picture, int x = 10, int y = 10, int size = 1, int facing = 0) {
    tship t = placeShipRecord(*g, i, side, size, x, y, facing);
    t.set16(tsPicture, picture);
    return t;
  }
  // A colony of the defender at planet 0 of star 0.
  void colony(int size, int climate) {
    State& s = *g->state;
    s.NumColonies = 1;
    s.PlanetCount = 1;
    s.Colonies[0].Owner = 1;
    s.Colonies[0].Planet = 0;
    s.Planets[0].Size = static_cast<std::uint8_t>(size);
    s.Planets[0].Climate = static_cast<std::uint8_t>(climate);
    s.Planets[0].Colony = 0;
    g->tc->colony = 0;
  }
  void load() { ASSERT_TRUE(combatScreenLoad(*g)); }
  Game* g = nullptr;
  combatScreen& scr() { return *g->tc->scr; }
  engine::Engine& e() { return *g->e; }
  std::uint8_t off(int x, int y) const {
    return g->e->V.Off[static_cast<std::size_t>(y * 640 + x)];
  }
  std::uint8_t back(int x, int y) const {
    return g->e->V.Back[static_cast<std::size_t>(y * 640 + x)];
  }
};

}  // namespace starmantle::game
