/*
 * Checks what planets and colonies are worth to computer empires, first term by term on a small
 * fixture galaxy, then on a busy one. The fixture tests change a field of a planet and ask its
 * worth again, or run computeAIData and read the tables of base and contextual values, indexed by
 * empire and then planet. The last test keeps two equal galaxies in step: one runs the whole pass
 * with its kept worths, the other asks each worth alone, and the worths and the yield caches left
 * behind must match. Both sides have to start a round from the same cache contents.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/ai/ai_fixture_test.h"
#include "game/ai/analysis.h"
#include "game/ai/services.h"
#include "game/turn/colony_yields.h"
#include "testkit/game/busy_galaxy.h"

namespace starmantle::game {
namespace {

// Free planets 1 at star 0 and 11 at the far star 2.
class PlanetWorthTest : public AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    free(1, 0, 1);
    free(11, 2, 1);
  }
  // The planet number repeats what star and slot already say, at five planets a star: 5 * 2 + 1 is
  // planet 11. The check fails a test whose literal numbers don't fit the star and slot it passes.
  Planet& free(int planet, int st, int slot) {
    Planet& p = freePlanet(st, slot);
    EXPECT_EQ(planet, 5 * st + slot);
    p.Size = 2;
    p.Minerals = 2;
    p.FoodPerFarmer = 2;
    p.Climate = 4;
    p.Gravity = 1;
    return p;
  }
  int worth(int planet) { return uncolonizedPlanetWorthToPlayer(g, planet, 0); }
};

TEST_F(PlanetWorthTest, UncolonisedTerms) {
  Planet& p = s.Planets[1];
  const int base = worth(1);
  ASSERT_GT(base, 0);
  p.Special = 4;
  EXPECT_GT(worth(1), base) << "a special adds";
  p.Type = 2;
  EXPECT_EQ(worth(1), 0) << "a gas giant is worth nothing, specials or not";
  p.Type = 3;
  p.Special = 0;

  p.FoodPerFarmer = 4;
  EXPECT_GT(worth(1), base) << "food counts";
  s.Players[0].Picks[18] = 1;
  const int noFood = worth(1);
  p.FoodPerFarmer = 2;
  EXPECT_EQ(worth(1), noFood) << "pick 18: no food term";
  s.Players[0].Picks[18] = 0;

  s.Players[0].Picks[1] = 25;  // a population pick without weights
  const int foodOnly = worth(1);
  // Food is still 2, so minerals going from 2 to 4 account for the whole gain. Once food is 0 the
  // same rich planet drops to 0, which shows that under this pick minerals multiply the food term
  // and add nothing of their own.
  p.Minerals = 4;
  const int richer = worth(1);
  p.FoodPerFarmer = 0;
  EXPECT_EQ(worth(1), 0) << "only the food and special terms are left";
  EXPECT_GT(foodOnly, 0);
  EXPECT_GT(richer, foodOnly) << "minerals still scale the food term";
}

// The base values of free planets at one star, which share their limits
// by size and climate while being worked out, match each planet's worth
// asked alone: one differs from planet 1 in climate, one in size.
TEST_F(PlanetWorthTest, FreePlanetsBaseValuesMatchTheirOwnWorths) {
  free(2, 0, 2).Climate = 1;
  free(3, 0, 3).Size = 3;
  computeAIData(g);
  for (const int planet : {1, 2, 3})
    EXPECT_EQ(ai().basePlanetValues[0][static_cast<std::size_t>(planet)], worth(planet)) << planet;
  // Were the three worths equal, limits shared with the wrong planet could slip past the match
  // above.
  EXPECT_NE(worth(1), worth(2));
  EXPECT_NE(worth(1), worth(3));
}

TEST_F(PlanetWorthTest, OutpostsAndProximityByDifficulty) {
  s.Colonies[0].IsOutpost = 1;
  g.settings.Data[212] = 0;
  computeAIData(g);
  EXPECT_EQ(colonyWorthToPlayer(g, 0, 0), 0) << "difficulty 0: outposts are worth nothing";
  EXPECT_EQ(proximityWorthToPlayer(g, 1, 1), 0);
  // Only the setting changes here; the analysis isn't run again. The outpost going from 0 to its
  // nearness worth shows that the difficulty is read when a worth is asked.
  g.settings.Data[212] = 1;
  EXPECT_GT(proximityWorthToPlayer(g, 0, 0), 0);
  EXPECT_EQ(colonyWorthToPlayer(g, 0, 0), proximityWorthToPlayer(g, 0, 0));
}

TEST_F(PlanetWorthTest, ContextAndRange) {
  // Planet 6 shares star 1 with two colonies of empire 1 and no free planet.
  free(6, 1, 1);
  colonyAt(2, 1, 1, 2);
  g.settings.Data[212] = 2;  // colonies weigh their nearness too
  computeAIData(g);
  const int base = ai().basePlanetValues[0][6];
  ASSERT_GT(base, 0);
  EXPECT_EQ(ai().contextualPlanetValues[0][6], base / 4);
  // Planet 1 shares star 0 with empire 0's colony on planet 0.
  const auto& worth = ai().basePlanetValues[0];
  ASSERT_GT(worth[0], 0);
  ASSERT_GT(worth[1], 0);
  // The product comes before the division, so a base of 103 gives 309 / 10 = 30. Dividing 3 by 10
  // first would make it 0.
  EXPECT_EQ(ai().contextualPlanetValues[0][1], worth[1] * 3 / 10) << "beside an own colony";
  // The share is an eighth of the neighbour's base worth, not of its contextual one, so the cut of
  // planet 1 checked above doesn't carry over into planet 0.
  EXPECT_EQ(ai().contextualPlanetValues[0][0], worth[0] + worth[1] / 8)
      << "a colony gains from the free planet beside it";
  EXPECT_EQ(ai().basePlanetValues[0][11], 0) << "outside the extended range";
  EXPECT_EQ(ai().contextualPlanetValues[0][11], 0);
}

// The planets' worths are kept across analyses. Two copies of a busy
// galaxy: one builds its base worths, the other asks each worth alone in
// the same order (empires and planets from the last). After each change
// to something a planet's worth reads, the worths and what the unit
// yields' cache holds after the pass must agree.
TEST(KeptPlanetWorths, FollowEveryInputTheyRead) {
  const auto made = {testkit::busyGalaxy(1), testkit::busyGalaxy(1)};
  const std::vector<Game*> games = {&made.begin()[0]->game(), &made.begin()[1]->game()};
  Game& a = *games[0];
  Game& b = *games[1];
  for (Game* x : games) {
    x->settings.Data[212] = 2;  // the nearness counts too
    computeAIData(*x);
  }
  State& s = *a.state;
  const aiArena& ai = *a.ai;
  // A peopled colony that its owner and another empire value.
  int c = -1, other = -1;
  for (int k = 0; k < nColonies(s) && c < 0; ++k) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(k)];
    // Two colonists at least: the first change takes one away, and the later ones still need a
    // colonist at index PopCount - 1.
    if (col.IsOutpost != 0 || col.PopCount < 2 || col.Owner < 0) continue;
    const int star = s.planet(col.Planet).Star;
    for (int q = 0; q < nPlayers(s); ++q) {
      if (q != col.Owner && ai.inExtendedRange(star, q) && ai.inExtendedRange(star, col.Owner)) {
        c = k, other = q;
        break;
      }
    }
  }
  ASSERT_GE(c, 0);
  // And a free planet that some empire values.
  int freePlanet = -1;
  for (int j = 0; j < nPlanets(s) && freePlanet < 0; ++j) {
    const Planet& pl = s.Planets[static_cast<std::size_t>(j)];
    if (pl.Colony == -1 && pl.Type == 3 && ai.u8(aiArena::at(extendedRangeMask) + pl.Star) != 0)
      freePlanet = j;
  }
  ASSERT_GE(freePlanet, 0);
  const int owner = s.colony(c).Owner;
  const int planet = s.colony(c).Planet;
  const auto plain = [&] {
    std::array<std::array<std::uint16_t, 360>, kMaxPlayers> v{};
    const State& t = *b.state;
    // Last to first in both loops, the order of the pass: the yield caches are left holding what
    // the last questions put there, so another order could break the cache comparison below.
    for (int i = nPlayers(t) - 1; i >= 0; --i) {
      for (int j = nPlanets(t) - 1; j >= 0; --j) {
        const Planet& pl = t.Planets[static_cast<std::size_t>(j)];
        if ((pl.Colony == -1 && pl.Type != 3) || !b.ai->inExtendedRange(pl.Star, i)) continue;
        v[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
            pl.Colony == -1 ? uncolonizedPlanetWorthToPlayer(b, j, i)
                            : colonyWorthToPlayer(b, pl.Colony, i);
      }
    }
    return v;
  };
  using change = std::function<void(State&, aiArena&)>;
  const auto colony = [c](State& t) -> Colony& { return t.Colonies[static_cast<std::size_t>(c)]; };
  const auto at = [planet](State& t) -> Planet& {
    return t.Planets[static_cast<std::size_t>(planet)];
  };
  const auto toggle = [](State& t, int p, int app) {
    auto& st = t.Players[static_cast<std::size_t>(p)].AppStatus[static_cast<std::size_t>(app)];
    st = st == 3 ? 0 : 3;
  };
  // The changes pile up, as none is undone, and each runs on what the ones before it left. Many
  // flip between two values: x == 2 ? 3 : 2 turns 2 into 3 and 3 or 5 into 2, so the field differs
  // after each use.
  std::vector<std::pair<std::string, change>> changes = {
      {"population", [&](State& t, aiArena&) { --colony(t).PopCount; }},
      {"the planet's food", [&](State& t, aiArena&) { at(t).FoodPerFarmer += 2; }},
      {"the last colonist of the bonus race",
       [&](State& t, aiArena&) {
         auto& w = colony(t).Colonists[static_cast<std::size_t>(colony(t).PopCount - 1)].Word;
         w = (w & ~0xFu) | 8u;
       }},
      {"the last colonist of the first one's race",
       [&](State& t, aiArena&) {
         auto& w = colony(t).Colonists[static_cast<std::size_t>(colony(t).PopCount - 1)].Word;
         w = (w & ~0xFu) | (colony(t).Colonists[0].Word & 0xFu);
       }},
      {"a colonist of the bonus race",
       [&](State& t, aiArena&) {
         colony(t).Colonists[0].Word = (colony(t).Colonists[0].Word & ~0xFu) | 8u;
       }},
      {"the owner's industry per worker", [&](State& t, aiArena&) { colony(t).IndustryPer += 2; }},
      {"the owner's research per scientist",
       [&](State& t, aiArena&) { colony(t).ResearchPer += 2; }},
      {"the owner's food per farmer", [&](State& t, aiArena&) { colony(t).FoodPerFarmer += 2; }},
      {"the colony's climate",
       [&](State& t, aiArena&) { colony(t).Climate = colony(t).Climate == 4 ? 3 : 4; }},
      {"the planet's size", [&](State& t, aiArena&) { at(t).Size = at(t).Size == 2 ? 3 : 2; }},
      {"the planet's climate",
       [&](State& t, aiArena&) { at(t).Climate = at(t).Climate == 5 ? 4 : 5; }},
      {"the planet's minerals",
       [&](State& t, aiArena&) { at(t).Minerals = at(t).Minerals == 4 ? 1 : 4; }},
      {"the planet's special",
       [&](State& t, aiArena&) { at(t).Special = at(t).Special == 11 ? 5 : 11; }},
      {"the planet's gravity",
       [&](State& t, aiArena&) { at(t).Gravity = at(t).Gravity == 0 ? 2 : 0; }},
      {"the owner's research application", [&](State& t, aiArena&) { toggle(t, owner, 84); }},
      {"the owner's population application", [&](State& t, aiArena&) { toggle(t, owner, 3); }},
      {"another's industry application", [&](State& t, aiArena&) { toggle(t, other, 108); }},
      {"another's gravity application", [&](State& t, aiArena&) { toggle(t, other, 131); }},
      {"no food on the planet", [&](State& t, aiArena&) { at(t).FoodPerFarmer = 0; }},
      {"another's food application", [&](State& t, aiArena&) { toggle(t, other, 29); }},
      {"another's growth pick",
       [&](State& t, aiArena&) {
         auto& pick = t.Players[static_cast<std::size_t>(other)].Picks[1];
         pick = pick == 100 ? -50 : 100;
       }},
      {"the dominant race",
       [&](State&, aiArena& x) {
         // This change goes into the arena and not the state. Each colony has 7 bytes there, so
         // colony 3 starts at byte 21, and the first of them is overwritten.
         x.setU8(aiArena::at(colonyInfo) + c * 7, static_cast<std::uint32_t>(other));
       }},
      {"the owner", [&](State& t, aiArena&) { colony(t).Owner = static_cast<std::int8_t>(other); }},
  };
  // Each field of the free planet that its worth reads.
  const auto freeAt = [freePlanet](State& t) -> Planet& {
    return t.Planets[static_cast<std::size_t>(freePlanet)];
  };
  const std::vector<std::pair<std::string, std::function<void(Planet&)>>> fields = {
      {"size", [](Planet& p) { p.Size = p.Size == 2 ? 3 : 2; }},
      {"climate", [](Planet& p) { p.Climate = p.Climate == 5 ? 4 : 5; }},
      {"minerals", [](Planet& p) { p.Minerals = p.Minerals == 4 ? 1 : 4; }},
      {"food", [](Planet& p) { p.FoodPerFarmer += 2; }},
      {"special", [](Planet& p) { p.Special = p.Special == 11 ? 5 : 11; }},
      {"gravity", [](Planet& p) { p.Gravity = p.Gravity == 0 ? 2 : 0; }}};
  for (const auto& field : fields) {
    changes.push_back({"the free planet's " + field.first,
                       [&, make = field.second](State& t, aiArena&) { make(freeAt(t)); }});
  }
  // Each building a worth reads, built or pulled down.
  for (const int k : {4, 7, 9, 12, 15, 19, 25, 30, 35, 36, 46}) {
    // Each insert lands at index 6 and pushes the earlier ones back, so building 46 is tried first
    // and 4 last, all of them after the change to the owner's industry and before those to its
    // research and to the owner.
    changes.insert(changes.begin() + 6,
                   {"building " + std::to_string(k), [&, k](State& t, aiArena&) {
                      colony(t).Buildings[static_cast<std::size_t>(k)] ^= 1;
                    }});
  }
  computeBasePlanetValues(a);
  auto before = a.ai->basePlanetValues;
  for (const auto& [name, make] : changes) {
    SCOPED_TRACE(name);
    for (Game* x : games) make(*x->state, *x->ai);
    // Both games start the round from the cache the last pass left in a. The copy has to be made
    // before a's next pass, or b would start from that pass's result and the caches could no
    // longer be compared.
    prodCaches(b).kinds = prodCaches(a).kinds;
    computeBasePlanetValues(a);
    const auto one = plain();
    ASSERT_EQ(a.ai->basePlanetValues, one);
    // A change that moved no worth would pass the match above even with stale kept values, so each
    // one has to show somewhere in the table.
    EXPECT_TRUE(one != before) << "the change shows in a worth";
    before = one;
    for (int k = 0; k < 3; ++k) {
      const colonyProdCache& x = prodCaches(a).kinds[static_cast<std::size_t>(k)];
      const colonyProdCache& y = prodCaches(b).kinds[static_cast<std::size_t>(k)];
      ASSERT_EQ(std::tie(x.colony, x.player, x.vals, x.clears),
                std::tie(y.colony, y.player, y.vals, y.clears))
          << "kind " << k;
    }
  }
  // A cache that holds the yields of the pass's first colony for its
  // empire from before answers for them, as it would asked alone.
  int first = -1, by = -1;
  // The same order as the pass, from the last empire and the last planet, so the first hit is the
  // first colony the pass looks at.
  for (int i = nPlayers(s) - 1; i >= 0 && first < 0; --i) {
    for (int j = nPlanets(s) - 1; j >= 0; --j) {
      const Planet& pl = s.Planets[static_cast<std::size_t>(j)];
      if (pl.Colony != -1 && ai.inExtendedRange(pl.Star, i)) {
        first = pl.Colony, by = i;
        break;
      }
    }
  }
  ASSERT_EQ(s.colony(first).IsOutpost, 0);
  // The same entry is planted in both games: yields of 40 throughout for this colony and empire.
  // The caches are not copied this time, as only the worths are compared.
  for (Game* x : games) {
    colonyProdCache& k = prodCaches(*x).kinds[1];
    k.colony = first;
    k.player = static_cast<std::uint8_t>(by);
    k.vals.fill(40);
  }
  computeBasePlanetValues(a);
  EXPECT_EQ(a.ai->basePlanetValues, plain());
}

}  // namespace
}  // namespace starmantle::game
