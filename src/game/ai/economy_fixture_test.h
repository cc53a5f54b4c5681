#pragma once

// Computer empires' colonies with colonists: empire 1 a computer empire
// (objective 2), empire 0 a human one; planets of normal gravity with
// minerals and farmland, so that the colony rules give real figures.

#include "game/ai/ai_fixture_test.h"
#include "game/ai/economy.h"
#include "game/core/game.h"
#include "game/turn/colony_yields.h"

namespace starmantle::game {

class EconomyTest : public AiTest {
 protected:
  void SetUp() override {
    AiTest::SetUp();
    s.Players[0].Objective = 100;
    for (auto& p : s.Players) p.Picks[0] = 2;
    for (auto& e : s.EventData) e[1] = 3;
    g.settings.Data[212] = 2;
  }
  // A fresh State for the next case of a table.
  void again() {
    s = State{};
    g.prodCaches.reset();
    SetUp();
  }
  // The colonies' figures as the last turn left them.
  void figures() {
    for (int c = 0; c < s.NumColonies; ++c)
      if (s.Colonies[static_cast<std::size_t>(c)].Owner >= 0) preImportComputing(g, c);
  }
  // Colony c of owner alone at star c, with n colonists of race slot race
  // in the job (in place).
  save::Colony& colony(int c, int owner, int n, int job = kFarmer, int race = -1) {
    star(c, 40 * c, 0);
    save::Colony& col = colonyAt(c, owner, c, 0);
    save::Planet& pl = s.Planets[static_cast<std::size_t>(col.Planet)];
    pl.Type = 3, pl.Size = 2, pl.Gravity = 1, pl.Climate = 5, pl.Minerals = 2;
    pl.FoodPerFarmer = 2;
    col.Climate = 5;
    for (int k = 0; k < n; ++k) add(col, race < 0 ? owner : race, job);
    return col;
  }
  save::Colonist& add(save::Colony& col, int race, int job, bool conquered = false) {
    save::Colonist& w = col.Colonists[col.PopCount++];
    w.Word = 0;
    w.SetRaceSlot(race), w.SetAllegiance(col.Owner), w.SetJob(job), w.SetInPlace(true);
    w.SetConquered(conquered);
    return w;
  }
  static int jobs(const save::Colony& c, int job) {
    int n = 0;
    for (int i = 0; i < c.PopCount; ++i) n += c.Colonists[static_cast<std::size_t>(i)].Job() == job;
    return n;
  }
  static bool allInPlace(const save::Colony& c) {
    for (int i = 0; i < c.PopCount; ++i)
      if (!c.Colonists[static_cast<std::size_t>(i)].InPlace()) return false;
    return true;
  }
};

}  // namespace starmantle::game
