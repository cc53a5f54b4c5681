// The empires and home worlds of whole new games, run in the new-game
// sequence's order over the galaxy's generation, for every galaxy size,
// tech level and number of empires.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/core/exe_image.h"
#include "game/core/state.h"
#include "game/galaxy/moveorders.h"
#include "game/newgame/empires.h"
#include "game/newgame/empires_fixture_test.h"
#include "game/newgame/exe_misses_test.h"
#include "game/newgame/gen_state.h"
#include "game/newgame/generation.h"

namespace starmantle::game {
namespace {

// A galaxy laid out again until its home worlds fit, as the new-game
// sequence does; false when twenty layouts do not do.
bool galaxyWithHomes(Game& g, int size) {
  for (int pass = 0; pass < 20; ++pass) {
    if (!generateUniverse(g, static_cast<std::int16_t>(size), 1, 2)) return false;
    // False only means that the homes did not fit. The random sequence has moved on by then, so
    // the next pass lays out a different galaxy.
    if (generateHomeWorlds(g)) return true;
  }
  return false;
}

// The steps of the new-game sequence that make the empires and the home
// worlds, with the galaxy made again until the home worlds fit.
void runEmpireSteps(Game& g, int size, int techLevel) {
  // The order is part of the test. Extra colonies need the home worlds, and leaders handed out to
  // players must have their new status before marooned heroes are picked from the free ones. A
  // failed ASSERT leaves only this function, so the caller has to ask HasFatalFailure.
  State& s = *g.state;
  ASSERT_TRUE(initLeaders(g));
  ASSERT_TRUE(initPlayers(g));
  ASSERT_TRUE(galaxyWithHomes(g, size));
  if (techLevel == 2) advancedCivilizationColonies(g);
  makeSystemMonsters(g);
  makeSystemMonstersIntoShips(g);
  generateWormholeLinks(g);
  if (techLevel == 2) allocateAdvCivGameOfficers(g);
  assignMaroonedHeroes(g);
  (void)s;
}

// What every new game holds after those steps; the first broken rule, or "".
std::string brokenRule(Game& g, int size) {
  // Goes through players, colonies, wormholes, heroes and star 0 and returns at the first
  // violation, so later rules are not looked at once one is broken.
  const State& s = *g.state;
  std::vector<int> homeStars;
  for (int p = 0; p < s.NumPlayers; ++p) {
    const Player& pl = s.Players[static_cast<std::size_t>(p)];
    const Planet& hp = s.planet(pl.HomePlanet);
    const int hs = hp.Star;
    if (hs == 0) return fmt::format("player {} lives at star 0", p);
    if (hp.Type != 3) return fmt::format("player {}'s home is no true planet", p);
    if (hp.Climate != (pl.Picks[12] != 0 ? 5 : 8))
      return fmt::format("player {}'s home climate", p);
    // Picks[15] is signed: positive asks for minerals 3, negative for 1, and zero for 2.
    if (hp.Minerals != (pl.Picks[15] > 0 ? 3 : pl.Picks[15] < 0 ? 1 : 2))
      return fmt::format("player {}'s home minerals {}", p, hp.Minerals);
    // Picks[10] is asked first and decides even if Picks[11] is set as well.
    if (hp.Gravity != (pl.Picks[10] != 0 ? 0 : pl.Picks[11] != 0 ? 2 : 1))
      return fmt::format("player {}'s home gravity {}", p, hp.Gravity);
    if (hp.Colony < 0 || s.colony(hp.Colony).Owner != p)
      return fmt::format("player {} has no home colony", p);
    // Comparing with the homes found so far covers every pair once. The limit is a squared
    // distance: 100 by 70 gives 14900 and fails, 100 by 71 gives 15041 and passes.
    for (int o : homeStars) {
      const Star& a = s.Stars[static_cast<std::size_t>(o)];
      const Star& b = s.Stars[static_cast<std::size_t>(hs)];
      const int d2 = (a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y);
      if (d2 < 15000) return fmt::format("home stars {} and {} are {} apart squared", o, hs, d2);
    }
    homeStars.push_back(hs);
    // A player with Picks[18] set needs no food planet, so that condition counts as met from the
    // start. The home star itself is skipped in the search, as its own planets must not satisfy
    // either condition.
    bool near = false, food = pl.Picks[18] != 0;
    for (int i = 0; i < s.NumStars; ++i) {
      if (i == hs) continue;
      const Star& st = s.Stars[static_cast<std::size_t>(i)];
      const int d = parsecsBetweenStars(g, hs, i);
      for (std::int16_t b : st.Planets) {
        if (b < 0) continue;
        const Planet& pb = s.Planets[static_cast<std::size_t>(b)];
        if (pb.Type == 3 && st.SpectralClass != 6 && d <= 4) near = true;
        if (pb.FoodPerFarmer > 0 && d <= 6) food = true;
      }
    }
    if (!near) return fmt::format("player {} has no planet within 4 parsecs", p);
    // The food rule applies only if the generation recorded a food star for this player; a
    // negative entry lifts it.
    if (!food && genRecord(g).nearestFood[static_cast<std::size_t>(p)] >= 0)
      return fmt::format("player {}'s food star is beyond 6 parsecs", p);
  }
  std::vector<int> colonies(static_cast<std::size_t>(s.NumPlayers));
  for (int c = 0; c < s.NumColonies; ++c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner < 0 || col.Owner >= s.NumPlayers)
      return fmt::format("colony {} owner {}", c, col.Owner);
    // The link has to hold in both directions: the colony names its planet and that planet names
    // the same colony.
    if (s.planet(col.Planet).Colony != c)
      return fmt::format("colony {} and its planet disagree", c);
    ++colonies[static_cast<std::size_t>(col.Owner)];
    if (col.PopCount == 0) return fmt::format("colony {} is empty", c);
  }
  // Looks for two neighbouring counts that differ; if there are none, all counts are equal. This
  // holds for advanced starts too, because their colonies are given out in complete rounds.
  if (std::adjacent_find(colonies.begin(), colonies.end(), std::not_equal_to<>()) != colonies.end())
    return "the empires have different numbers of colonies";
  for (int i = 0; i < s.NumStars; ++i) {
    const Star& st = s.Stars[static_cast<std::size_t>(i)];
    if (st.WormholeTo < 0) continue;
    // The star at the other end must point back, and the link must be longer than size + 3
    // parsecs: at size 2 that is 6 or more.
    if (s.Stars[static_cast<std::size_t>(st.WormholeTo)].WormholeTo != i)
      return fmt::format("star {}'s wormhole is one-way", i);
    if (parsecsBetweenStars(g, i, st.WormholeTo) <= size + 3)
      return fmt::format("star {}'s wormhole is short", i);
  }
  for (const Leader& l : s.Leaders)
    if (l.Status == 5 && s.star(l.Location).Special != 8)
      return "a hero waits at a star without the special";
  if (s.Stars[0].Special != 11) return "star 0 is not the central star";
  return "";
}

// Runs 4 sizes, 3 tech levels and 7 player counts, 84 games in all. The seed spells out the
// combination, so size 2, level 1 and 5 players use 2105 and a failing game can be repeated alone.
// Games with 3 or 6 players have one human.
TEST_F(EmpiresTest, EveryGalaxySizeTechLevelAndEmpireCountMakesFairHomes) {
  ExeMisses misses;
  for (int size = 0; size <= 3; ++size) {
    for (int level = 0; level <= 2; ++level) {
      for (int players = 2; players <= 8; ++players) {
        const std::string what = fmt::format("size {} level {} players {}", size, level, players);
        newGame(static_cast<std::uint32_t>(1000 * size + 100 * level + players), players, level,
                size, players % 3 == 0 ? 1 : 0);
        runEmpireSteps(g(), size, level);
        if (HasFatalFailure()) return;
        EXPECT_EQ(brokenRule(g(), size), "") << what;
        std::vector<int> races, colours;
        for (int p = 0; p < players; ++p) {
          races.push_back(s().Players[static_cast<std::size_t>(p)].Race);
          colours.push_back(s().Players[static_cast<std::size_t>(p)].Color);
        }
        // std::unique only drops equal neighbours, so the lists are sorted first; getting back the
        // end means no race or colour occurs twice.
        std::sort(races.begin(), races.end());
        std::sort(colours.begin(), colours.end());
        EXPECT_EQ(std::unique(races.begin(), races.end()), races.end()) << what;
        EXPECT_EQ(std::unique(colours.begin(), colours.end()), colours.end()) << what;
      }
    }
  }
  EXPECT_EQ(misses.first(), "");
}

// Players with the picks of races 0..n-1 in value form, as initPlayers
// leaves them, without the rest of that step.
void racePicks(Game& g, int n) {
  // The record holds levels. Picks 1 to 9 are set to zero and not converted, while the rest are
  // taken as they are, with the cast to a signed byte keeping negative picks. The record is used
  // unchecked, so n must stay within the 13 races.
  for (int i = 0; i < n; ++i) {
    Player& p = g.state->Players[static_cast<std::size_t>(i)];
    const Bytes rec = *raceSpecialsRecord(g, i);
    for (std::size_t k = 0; k < 31; ++k) p.Picks[k] = static_cast<std::int8_t>(rec[k]);
    for (int k = 1; k <= 9; ++k) p.Picks[static_cast<std::size_t>(k)] = 0;
    p.Race = static_cast<std::uint8_t>(i);
  }
}

// Players run from 2 to 8 with seed % 7 and sizes from 0 to 3 with seed % 4. As 7 and 4 share no
// factor, 28 seeds in a row cover every combination.
TEST_F(EmpiresTest, HomeWorldsHoldTheirRulesOver200Seeds) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    const int players = 2 + static_cast<int>(seed % 7), size = static_cast<int>(seed % 4);
    newGame(seed * 7919, players, 0, size);
    racePicks(g(), players);
    ASSERT_TRUE(galaxyWithHomes(g(), size)) << seed;
    EXPECT_EQ(brokenRule(g(), size), "") << "seed " << seed;
    // The spacing of the last divisor tried is the least any pair keeps.
    const int div = players + (players > 6 ? size : 0) + 4;
    // A larger divisor means a smaller spacing. Eight players at size 2 end at 8 + 2 + 4 = 14,
    // five players at 9. However small the result, 15000 remains the floor.
    const std::int32_t x = s().MapMaxX * s().MaxMapScale / (10 * div);
    const std::int32_t y = s().MaxMapScale * s().MapMaxY / (10 * div);
    const std::int32_t minSq = std::max(x * x + y * y, 15000);
    for (int a = 0; a < players; ++a)
      for (int b = 0; b < a; ++b) {
        const Star& sa =
            s().star(s().planet(s().Players[static_cast<std::size_t>(a)].HomePlanet).Star);
        const Star& sb =
            s().star(s().planet(s().Players[static_cast<std::size_t>(b)].HomePlanet).Star);
        EXPECT_GE((sa.X - sb.X) * (sa.X - sb.X) + (sa.Y - sb.Y) * (sa.Y - sb.Y), minSq) << seed;
      }
  }
}

TEST_F(EmpiresTest, HomeSpacingDivisorGrowsWithManyPlayers) {
  // With eight players a small galaxy may not fit: the divisor then grows
  // up to 8 + size + 4 before the layout is made again.
  newGame(11, 8, 0, 0);
  racePicks(g(), 8);
  ASSERT_TRUE(generateUniverse(g(), 0, 1, 2));
  // buildHomeStarList answers true on failure. No two stars are this far apart, so no group can be
  // found; with a spacing of 0 below, a group must exist. The distances are built again for each
  // spacing before the list is asked for.
  buildMinStarDistances(g(), 1'000'000'000);
  std::array<std::int16_t, 8> list{};
  EXPECT_TRUE(buildHomeStarList(g(), list, 1'000'000'000));
  buildMinStarDistances(g(), 0);
  EXPECT_FALSE(buildHomeStarList(g(), list, 0));
  for (std::int16_t h : list) EXPECT_GT(h, 0);  // star 0 takes no part
}

TEST_F(EmpiresTest, MonstersKeepTheirSpacingAndGuardedStarsTheirSpecials) {
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    newGame(seed, 4, 0, 3);
    racePicks(g(), 4);
    ASSERT_TRUE(galaxyWithHomes(g(), 3));
    // Overrides the number the generation came up with, so that several stars have to share the
    // map.
    genRecord(g()).nSpaceMonsters = 6;
    makeSystemMonsters(g());
    std::vector<int> marked;
    for (int i = 0; i < s().NumStars; ++i)
      if (s().Stars[static_cast<std::size_t>(i)].Special == 9) marked.push_back(i);
    ASSERT_FALSE(marked.empty());
    const std::int32_t mx = s().MapMaxX * 10 / s().CurMapScale,
                       my = s().MapMaxY * 10 / s().CurMapScale;
    // The least squared distance shrinks as more stars are marked: four of them divide the squared
    // diagonal by 6. With a single one the divisor would be 0, which the max turns into 1.
    const std::int32_t least =
        (mx * mx + my * my) / std::max<int>(1, 2 * (static_cast<int>(marked.size()) - 1));
    for (std::size_t a = 0; a < marked.size(); ++a)
      for (std::size_t b = 0; b < a; ++b) {
        const Star& sa = s().Stars[static_cast<std::size_t>(marked[a])];
        const Star& sb = s().Stars[static_cast<std::size_t>(marked[b])];
        EXPECT_GE((sa.X - sb.X) * (sa.X - sb.X) + (sa.Y - sb.Y) * (sa.Y - sb.Y), least) << seed;
      }
    for (int i : marked)
      EXPECT_TRUE(monsterCandidate(g(), i) || s().Stars[static_cast<std::size_t>(i)].Special == 9);
    const int ships = s().NumShips;
    makeSystemMonstersIntoShips(g());
    // One ship for each marked star and one more for the guardian. The mark 9 is temporary and
    // must be gone once the ships exist.
    EXPECT_EQ(s().NumShips - ships, static_cast<int>(marked.size()) + 1)
        << seed;  // and the guardian
    for (int i : marked) EXPECT_NE(s().Stars[static_cast<std::size_t>(i)].Special, 9);
  }
  // The eel's star ends with 4, 5 or 7, the dragon's with 3, 5, 6, 8 or 10.
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    for (int kind : {12, 13}) {
      // The star and its planets are cleared for each run, so the special found afterwards comes
      // from this call and not from an earlier seed or kind.
      s().Random.Set(seed);
      Star& st = s().Stars[5];
      st.Special = 0;
      for (std::int16_t p : st.Planets)
        if (p >= 0) s().Planets[static_cast<std::size_t>(p)].Special = 0;
      setSpecialForStarGuardedByMonster(g(), 5, kind);
      const std::vector<int> allowed =
          kind == 13 ? std::vector<int>{4, 5, 7} : std::vector<int>{3, 5, 6, 8, 10};
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), st.Special), allowed.end())
          << "kind " << kind << " special " << int{st.Special};
    }
  }
}

TEST_F(EmpiresTest, WormholesLinkNothingUnderThePatchAndHeroesNeedAFreeLeader) {
  newGame(21, 3, 0, 2);
  racePicks(g(), 3);
  ASSERT_TRUE(galaxyWithHomes(g(), 2));
  genRecord(g()).nWormholes = 3;
  g().exe->bytes(0x1783D3, 1)[0] = 1;
  // With this byte at 1 the step must still take its draws but leave all stars unlinked. The byte
  // is put back to 0 afterwards.
  EXPECT_GT(draws([&] { generateWormholeLinks(g()); }), 0);
  for (int i = 0; i < s().NumStars; ++i)
    EXPECT_EQ(s().Stars[static_cast<std::size_t>(i)].WormholeTo, -1);
  g().exe->bytes(0x1783D3, 1)[0] = 0;

  s().Stars[4].Special = 8;
  // With Status 0 no leader is free, so the star loses its special and is not left promising a
  // hero who does not exist.
  for (Leader& l : s().Leaders) l.Status = 0;
  assignMaroonedHeroes(g());
  EXPECT_EQ(s().Stars[4].Special, 0);
  s().Stars[4].Special = 8;
  // Now exactly one leader is free. The step may still miss him, so the placement is checked only
  // if the star kept its special.
  s().Leaders[17].Status = -1;
  s().Random.Set(1);
  assignMaroonedHeroes(g());
  // Leader 17 is found when one of the hundred draws names it.
  if (s().Stars[4].Special == 8) {
    EXPECT_EQ(s().Leaders[17].Status, 5);
    EXPECT_EQ(s().Leaders[17].Location, 4);
  }
}

TEST_F(EmpiresTest, AdvancedStartsRestartFromTheSeedAndShareLeaders) {
  auto colonies = [&](std::uint32_t before) {
    newGame(31, 4, 2, 2);
    racePicks(g(), 4);
    EXPECT_TRUE(galaxyWithHomes(g(), 2));
    // Puts the random sequence in a different state before each run. The same colonies must still
    // come out, since the step sets the sequence from the seed in the settings.
    s().Random.Set(before);
    advancedCivilizationColonies(g());
    std::vector<std::pair<int, int>> got;
    for (int c = 0; c < s().NumColonies; ++c)
      got.emplace_back(s().Colonies[static_cast<std::size_t>(c)].Planet,
                       s().Colonies[static_cast<std::size_t>(c)].Owner);
    return got;
  };
  const auto first = colonies(1);
  EXPECT_EQ(colonies(99), first);
  // Four colonies are the homes, so more than four shows that extra ones were founded.
  EXPECT_GT(first.size(), 4u);

  s().Players[1].Picks[19] = 1;
  // All leaders are made free and ownerless, so that any owner found below was set by the call
  // under test.
  for (Leader& l : s().Leaders) l.Status = -1, l.Owner = -1;
  allocateAdvCivGameOfficers(g());
  std::array<int, 4> got{};
  for (int i = 0; i < kMaxLeaders; ++i) {
    const Leader& l = s().Leaders[static_cast<std::size_t>(i)];
    if (l.Owner < 0) continue;
    EXPECT_EQ(l.Status, 4);
    ++got[static_cast<std::size_t>(l.Owner)];
    // The single leader of a player with Picks[19] comes from the first ten.
    if (l.Owner == 1) EXPECT_LT(i, 10);
  }
  // The other players' counts depend on the picks of their races: one leader with Picks[19] set,
  // otherwise two.
  EXPECT_EQ(got, (std::array<int, 4>{s().Players[0].Picks[19] ? 1 : 2, 1,
                                     s().Players[2].Picks[19] ? 1 : 2,
                                     s().Players[3].Picks[19] ? 1 : 2}));
}

}  // namespace
}  // namespace starmantle::game
