#pragma once

// The turn fixture with what the analysis tables need: two computer
// empires that know nothing, each a home colony, and helpers for warships
// and their hit points.

#include "game/ai/analysis.h"
#include "game/galaxy/shipstats.h"
#include "game/turn/turn_fixture_test.h"

namespace starmantle::game {

class AiTest : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    for (auto& p : s.Players) {
      p.FuelRange = 4;
      p.FTLSpeed = 1;
      p.HomePlanet = -1;
      p.StagingStar = -1;
      p.TreatyStatus.fill(0);
      p.Objective = 2;
      p.Picks[1] = 0;
      for (auto& st : s.Stars) st.SurrenderTo.fill(-1);
    }
  }
  // A warship of owner at the star with one weapon slot.
  Ship& warship(int i, int owner, int star, int weapon, int working) {
    Ship& sh = at(i, owner, star);
    sh.Design.Type = 0;
    sh.Design.Weapons[0].Weapon = static_cast<std::int16_t>(weapon);
    sh.Design.Weapons[0].Count = static_cast<std::uint8_t>(working);
    sh.Design.Weapons[0].Working = static_cast<std::uint8_t>(working);
    return sh;
  }
  // Leaves the ship h hit points.
  void hits(int i, int h) {
    Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    sh.ArmorDamage = 0;
    sh.StructureDamage = static_cast<std::int16_t>(maxShipHits(g, i) - h);
  }
  aiArena& ai() { return arena(g); }
};

// Stars 0 (0, 0), 1 (60, 0) and 2 (3000, 0), far out of every range;
// empire 0's colony at star 0, empire 1's at star 1.
class AnalysisTest : public AiTest {
 protected:
  void SetUp() override {
    AiTest::SetUp();
    star(0, 0, 0);
    star(1, 60, 0);
    star(2, 3000, 0);
    colonyAt(0, 0, 0, 0);
    colonyAt(1, 1, 1, 0);
  }
  // A free planet of type 3 on the star's slot (planet 5 * star + slot).
  Planet& freePlanet(int star, int slot) {
    const int planet = 5 * star + slot;
    s.Stars[static_cast<std::size_t>(star)].Planets[static_cast<std::size_t>(slot)] =
        static_cast<std::int16_t>(planet);
    Planet& p = s.Planets[static_cast<std::size_t>(planet)];
    p.Star = static_cast<std::uint8_t>(star);
    p.Type = 3;
    p.Colony = -1;
    s.PlanetCount = std::max<std::int16_t>(s.PlanetCount, static_cast<std::int16_t>(planet + 1));
    return p;
  }
};

}  // namespace starmantle::game
