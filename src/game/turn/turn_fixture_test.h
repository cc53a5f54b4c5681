#pragma once

// The rules fixture with the pieces the turn steps' tables place: colonies
// at stars, ships at stars, leaders at their posts. Ship records start free
// (status 5) and leaders free for hire.

#include <algorithm>

#include "game/galaxy/rules_fixture_test.h"

namespace starmantle::game {

class TurnTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    for (auto& l : s.Leaders) {
      l.Owner = -1;
      l.Location = -1;
      l.Status = -1;
    }
    for (auto& sh : s.Ships) sh.Status = 5;
    for (auto& c : s.Colonies) c.Owner = -1;
    for (auto& p : s.Planets) p.Colony = -1;
  }
  Leader& leader(int i, int type, int owner, int location, int status, int eta = 0) {
    Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    l.Type = static_cast<std::uint8_t>(type);
    l.Owner = static_cast<std::int8_t>(owner);
    l.Location = static_cast<std::int16_t>(location);
    l.Status = static_cast<std::int8_t>(status);
    l.ETA = static_cast<std::int8_t>(eta);
    return l;
  }
  // Colony c of owner on planet slot of the star (planet 5 * star + slot),
  // with building b if not 0.
  Colony& colonyAt(int c, int owner, int star, int slot, int building = 0) {
    const int planet = 5 * star + slot;
    s.Stars[static_cast<std::size_t>(star)].Planets[static_cast<std::size_t>(slot)] =
        static_cast<std::int16_t>(planet);
    s.Planets[static_cast<std::size_t>(planet)].Star = static_cast<std::uint8_t>(star);
    s.Planets[static_cast<std::size_t>(planet)].Colony = static_cast<std::int16_t>(c);
    s.PlanetCount = std::max<std::int16_t>(s.PlanetCount, static_cast<std::int16_t>(planet + 1));
    s.NumColonies = std::max<std::int16_t>(s.NumColonies, static_cast<std::int16_t>(c + 1));
    Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    col.Owner = static_cast<std::int8_t>(owner);
    col.Planet = static_cast<std::int16_t>(planet);
    col.Queue.fill(-1);
    if (building != 0) col.Buildings[static_cast<std::size_t>(building)] = 1;
    s.Stars[static_cast<std::size_t>(star)].ColonyOwners |= static_cast<std::uint8_t>(1 << owner);
    return col;
  }
  // Ship i of owner at the star (its position), with a status.
  Ship& at(int i, int owner, int star, int status = 0) {
    const Star& st = s.Stars[static_cast<std::size_t>(star)];
    Ship& sh = ship(i, owner, st.X, st.Y);
    sh.Location = static_cast<std::int16_t>(star);
    sh.Status = static_cast<std::uint8_t>(status);
    return sh;
  }
};

}  // namespace starmantle::game
