/*
 * Checks the planet limit, the starting ship choice and the new game sequence by calling the game
 * code on prepared games and comparing the state it leaves. The limit tests run on a busy galaxy,
 * the sequence tests on a small rules game. A shared fixture collects log lines, so a test can
 * also count the messages a call wrote. The last tests run the whole new game sequence and look at
 * the save and settings files it writes as well as the state in memory.
 */
#include "game/newgame/newgame_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "base/bytes.h"
#include "base/files.h"
#include "base/log.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/main_screen_state.h"
#include "game/newgame/gen_state.h"
#include "game/newgame/generation.h"
#include "game/newgame/newgame_screen.h"
#include "lbx/archive.h"
#include "save/file.h"
#include "testkit/game/busy_galaxy.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

// Collects log output for the length of one test. The writer it installs points back into the
// fixture, so it must be removed before the fixture is destroyed.
class LogLines : public ::testing::Test {
 protected:
  void SetUp() override { listen(); }
  // Again after testkit::busyGalaxy, which drops the writer.
  void listen() {
    base::setLogWriter([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override { base::setLogWriter(nullptr); }
  // Counts matching lines, not matches: a line that holds the text twice adds one.
  int count(std::string_view text) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos;
    return n;
  }
  std::vector<std::string> lines;
};

using PlanetLimit = LogLines;

// A planet's identity that survives the packing: where it stands and what
// it is.
struct Where {
  // The planet's index is left out on purpose, since removing planets renumbers the rest.
  int star, orbit, type, size, minerals;
  bool operator==(const Where&) const = default;
};
Where where(const State& s, int planet) {
  const Planet& p = s.planet(planet);
  return {p.Star, p.Orbit, p.Type, p.Size, p.Minerals};
}

// Notes the identity of each home and colony planet, applies the limit, then checks that the
// stored indices still lead to the same planets.
TEST_F(PlanetLimit, RemovesOnlyOtherStarsPlanetsAndKeepsEveryIndexOnItsPlanet) {
  auto rg = testkit::busyGalaxy();
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  // Each planet's size and minerals name it, so a moved record is found.
  for (int i = 0; i < s.PlanetCount; ++i) {
    // The two bytes together hold the old index: planet 300 gets size 44 and minerals 1. No two
    // planets can then look alike.
    s.Planets[static_cast<std::size_t>(i)].Size = static_cast<std::uint8_t>(i % 256);
    s.Planets[static_cast<std::size_t>(i)].Minerals = static_cast<std::uint8_t>(i / 256);
  }
  std::vector<Where> homes, colonies;
  for (int p = 0; p < s.NumPlayers; ++p) homes.push_back(where(s, s.Players[p].HomePlanet));
  for (int c = 0; c < s.NumColonies; ++c) colonies.push_back(where(s, s.Colonies[c].Planet));
  // Bodies of type 2 do not count towards the limit here, so they are taken off the total before
  // it is compared.
  int giants = 0;
  for (int i = 0; i < s.PlanetCount; ++i)
    giants += s.Planets[static_cast<std::size_t>(i)].Type == 2;
  ASSERT_GE(s.PlanetCount - giants, 250) << "the busy galaxy is above the limit";

  enforcePlanetMax(g, 250);

  // The total must end under 250, not at it. giants still holds the count from before the call.
  EXPECT_LT(s.PlanetCount - giants, 250);
  for (int p = 0; p < s.NumPlayers; ++p)
    EXPECT_EQ(where(s, s.Players[p].HomePlanet), homes[static_cast<std::size_t>(p)]) << p;
  std::vector<Where> kept;
  for (int i = 0; i < s.PlanetCount; ++i) kept.push_back(where(s, i));
  for (int c = 0; c < s.NumColonies; ++c) {
    const Where& was = colonies[static_cast<std::size_t>(c)];
    // A colony whose planet was removed has nothing to compare with and is passed over.
    if (std::find(kept.begin(), kept.end(), was) != kept.end())
      EXPECT_EQ(where(s, s.Colonies[c].Planet), was) << "colony " << c;
  }
  // Each filled slot must name a planet that names the same star and orbit back, so two slots
  // cannot share one planet. With as many slots as planets, no planet is left without a slot.
  int slots = 0;
  for (int st = 0; st < s.NumStars; ++st) {
    for (int o = 0; o < 5; ++o) {
      const int p = s.Stars[st].Planets[o];
      if (p < 0) continue;
      ++slots;
      EXPECT_LT(p, s.PlanetCount);
      EXPECT_EQ(s.planet(p).Star, st);
      EXPECT_EQ(s.planet(p).Orbit, o);
    }
  }
  EXPECT_EQ(slots, s.PlanetCount);
  for (int p = 0; p < s.NumPlayers; ++p) {
    const int home = s.planet(s.Players[p].HomePlanet).Star;
    int kept = 0;
    // The home star must still have all five orbits filled, so removals fell on other stars.
    for (int o = 0; o < 5; ++o) kept += s.Stars[home].Planets[o] >= 0;
    EXPECT_EQ(kept, 5) << "home star of " << p;
  }
}

TEST_F(PlanetLimit, BelowTheLimitNothingMovesAndNothingIsDrawn) {
  auto rg = testkit::busyGalaxy();
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  const auto planets = s.Planets;
  const auto stars = s.Stars;
  // Get reads the generator state without advancing it, so an equal value afterwards shows that no
  // number was drawn.
  const std::uint32_t seed = s.Random.Get();
  enforcePlanetMax(g, 361);
  EXPECT_EQ(s.Planets, planets);
  EXPECT_EQ(s.Stars, stars);
  EXPECT_EQ(s.Random.Get(), seed);
}

TEST_F(PlanetLimit, StarSlotWordReadsThePackedStarsAndStopsAtTheirEnd) {
  auto rg = testkit::busyGalaxy();
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  listen();
  // Two distinct values, one of them negative, show which word was read and that its sign is kept.
  s.Stars[3].Planets[4] = 123;
  s.Stars[3].Relocation[0] = -7;
  EXPECT_EQ(starSlotWord(g, 3, 4), 123);
  // Past the five slots the word lies further on in the star record.
  EXPECT_EQ(starSlotWord(g, 3, 5), -7);
  EXPECT_EQ(starSlotWord(g, 71, 4), s.Stars[71].Planets[4]);
  // Star 71 is still readable at slot 4, but slots 30 and 31 fall past the array. Both give -1,
  // yet the message is logged once for the two reads.
  EXPECT_EQ(starSlotWord(g, 71, 30), -1);
  EXPECT_EQ(starSlotWord(g, 71, 31), -1);
  EXPECT_EQ(count("reads past the star array; taken as -1"), 1);
}

// A total of 9 gives slots 3, 3 and 0. The flag opens slot 4, so 20 becomes four of slot 4 in
// place of five of slot 3. Zero and negative totals give no ships.
TEST(StartingShips, TheSmallestCommandTotalIsSpentInTheLargestSlotItAffords) {
  struct Case {
    int m;
    bool app186;
    std::vector<int> slots;
  };
  for (const Case& c : {Case{1, false, {0}}, Case{9, false, {3, 3, 0}}, Case{2, false, {0, 0}},
                        Case{6, false, {2, 2}}, Case{20, false, {3, 3, 3, 3, 3}},
                        Case{20, true, {4, 4, 4, 4}}, Case{0, false, {}}, Case{-3, true, {}}}) {
    EXPECT_EQ(startingShipSlots(c.m, c.app186), c.slots) << c.m << " " << c.app186;
  }
}

using Sequence = LogLines;

TEST_F(Sequence, DorvinInitResetsTheBoxesWithTheSystemDisplaysSize) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  State& s = *g.state;
  // Dirty values go in first, so a field that dorvinInit fails to reset shows up below.
  for (auto& b : s.MoveableBoxes) b.Dragging = 9, b.X = 300;
  g.ms->renamedHomeStar.fill(true);
  dorvinInit(g);
  const std::array<std::int16_t, 5> content{-1, 0, -1, 0, 0};
  for (int i = 0; i < 5; ++i) {
    const MoveableBox& b = s.MoveableBoxes[static_cast<std::size_t>(i)];
    EXPECT_EQ(b.ID, i);
    EXPECT_EQ(s.MoveableBoxOrder[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(b.Content, content[static_cast<std::size_t>(i)]);
    EXPECT_EQ(b.Dragging, 0);
  }
  EXPECT_EQ(s.MoveableBoxes[0].X, 22);
  // fakegame's BUFFER0.LBX entry 0 is the 640 x 480 frame.
  EXPECT_EQ(s.MoveableBoxes[0].Width, 640);
  EXPECT_EQ(s.MoveableBoxes[0].Height, 480);
  const MoveableBox& fleet = s.MoveableBoxes[2];
  EXPECT_EQ(std::tuple(fleet.Width, fleet.Height, fleet.X, fleet.Y, fleet.ClosedWidth,
                       fleet.ClosedHeight),
            std::tuple(200, 272, 22, 22, 200, 39));
  EXPECT_EQ(s.MoveableBoxes[1].X, -1);
  for (bool r : g.ms->renamedHomeStar) EXPECT_FALSE(r);

  // With the file gone and g.lbx emptied, the second call cannot get the frame size. The box then
  // has width 0 and one message is logged.
  std::filesystem::remove(rg.dir() / "BUFFER0.LBX");
  g.lbx.clear();
  dorvinInit(g);
  EXPECT_EQ(s.MoveableBoxes[0].Width, 0);
  EXPECT_EQ(count("Init_System_Display_Box_: "), 1);
}

TEST_F(Sequence, PatchEndGrantsOnlyWithThePostWarpOptionAndRestoresTheKeptSeed) {
  struct Case {
    std::uint8_t postWarp;
    std::int16_t combat;  // 1 tactical
    bool tacticalApps, postWarpApps;
  };
  // The first case has tactical combat but no option and expects nothing, so the option decides
  // before the combat setting does.
  for (const Case& c :
       {Case{0, 1, false, false}, Case{1, 0, false, true}, Case{1, 1, true, true}}) {
    testkit::RulesGame rg;
    ASSERT_TRUE(rg.ok()) << rg.error();
    Game& g = rg.game();
    State& s = *g.state;
    // Bytes 218 to 221 hold the kept seed with the low byte first, so 42 in the first and zeros in
    // the rest make the seed 42.
    for (int k = 0; k < 4; ++k) g.settings.Data[static_cast<std::size_t>(218 + k)] = 0;
    g.settings.Data[218] = 42;
    g.patchFlags[1] = c.postWarp;
    newGameRecord(g).combat = c.combat;
    const auto fields = s.Players[0].FieldStatus;
    newGamePatchEnd(g);
    EXPECT_EQ(s.Random.Get(), 42u);
    for (int p = 0; p < s.NumPlayers; ++p) {
      const Player& pl = s.Players[static_cast<std::size_t>(p)];
      EXPECT_EQ(pl.AppStatus[10] == 3, c.tacticalApps) << p;  // fakegame's 0x178802 list
      EXPECT_EQ(pl.AppStatus[42] == 3, c.postWarpApps) << p;  // and the last of 0x17880C's
      if (c.postWarp) {
        EXPECT_EQ(std::tuple(pl.FieldStatus[3], pl.FieldStatus[4], pl.FieldStatus[20],
                             pl.FieldStatus[21]),
                  std::tuple(3, 3, 2, 3));
      }
    }
    if (!c.postWarp) EXPECT_EQ(s.Players[0].FieldStatus, fields);
  }
}

}  // namespace
}  // namespace starmantle::game

namespace starmantle::game {
namespace {

// A new game of the largest galaxy with 8 empires on seed 42, as the
// settings screen leaves it.
Bytes newGameSave(testkit::RulesGame& rg) {
  Game& g = rg.game();
  g.cmdLineSeed = 42;
  auto& d = g.settings.Data;
  d[212] = 2, d[213] = 8, d[214] = 3, d[215] = 1, d[216] = 0, d[217] = 1;
  auto r = initNewGameWrapper(g);
  // The helper returns a value, so a fatal ASSERT cannot be used here; a failure is recorded and
  // the function goes on.
  EXPECT_TRUE(r) << r.error().text();
  auto save = base::readFile(rg.dir() / "SAVE10.GAM");
  // An unreadable save comes back empty, which the caller's size check catches.
  return save ? *save : Bytes{};
}

TEST_F(Sequence, TheSameSeedGivesTheSameGameAndTheFirstTurnStartsFromIt) {
  testkit::RulesGame a, b;
  ASSERT_TRUE(a.ok() && b.ok()) << a.error() << b.error();
  const Bytes first = newGameSave(a);
  // The size is checked before the two saves are compared, because two empty results would also be
  // equal.
  ASSERT_EQ(first.size(), 208000u);
  EXPECT_EQ(newGameSave(b), first);

  Game& g = a.game();
  const State& s = *g.state;
  EXPECT_EQ(s.Stardate, 35000u);
  EXPECT_EQ(s.NumPlayers, 8);
  EXPECT_EQ(s.PlayerNum, 0);
  EXPECT_EQ(base::loadU32(&g.settings.Data[218]), 42u);
  // The live generator is back at the starting seed, while the save, parsed below, holds a
  // different state.
  EXPECT_EQ(s.Random.Get(), 42u);
  auto parsed = save::File::Parse(first);
  ASSERT_TRUE(parsed) << parsed.error().text();
  EXPECT_NE(parsed->RandomSeed(), 42u) << "the save holds the state after generation";
  EXPECT_EQ(genRecord(g).galaxySize, 3);
  EXPECT_EQ(g.currentScreen, kScreenReports);
  for (int i = 0; i < s.NumStars; ++i) {
    if (s.Stars[static_cast<std::size_t>(i)].SpectralClass == 6)
      EXPECT_EQ(s.Stars[static_cast<std::size_t>(i)].Visited, 255);
  }
  // The settings file must carry the seed too: 42 in its low byte at 218 and 0 in the next.
  auto settings = base::readFile(a.dir() / "ZEL.SET");
  ASSERT_TRUE(settings);
  EXPECT_EQ(std::vector<int>({(*settings)[212], (*settings)[213], (*settings)[214],
                              (*settings)[218], (*settings)[219]}),
            std::vector<int>({2, 8, 3, 42, 0}));
}

// The settings ask for size 2 and, with the option set, the generator receives 3. Without the
// option, the test above sees size 3 passed on unchanged.
TEST_F(Sequence, TheClusterOptionPassesTheNextGalaxySize) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  g.cmdLineSeed = 7;
  g.settings.Data[214] = 2;
  g.settings.Data[213] = 4;
  g.patchFlags[2] = 1;
  ASSERT_TRUE(initNewGameWrapper(g));
  EXPECT_EQ(genRecord(g).galaxySize, 3);
}

}  // namespace
}  // namespace starmantle::game
