/*
 * Checks how a new game fills the player records: race records and their changes by difficulty,
 * the weighted draw, races and colours, personalities, relations and home star names. The tests
 * share the EmpiresTest fixture, whose g() and s() give the game and its state; those that touch
 * players call newGame first. Random results are checked over a run of seeds, or against a copy of
 * the generator that foretells the draw. Table values are expected by reading the exe image at an
 * offset worked out from the race.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/files.h"
#include "fakegame/etexts.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/newgame/empires.h"
#include "game/newgame/empires_fixture_test.h"
#include "game/report/services.h"
#include "lbx/archive.h"
#include "save/file.h"
#include "testkit/lbx_writer.h"

namespace starmantle::game {
namespace {

using NewGamePlayers = EmpiresTest;

TEST_F(NewGamePlayers, RaceRecordsAreCopiesAndShortOnesAreRefused) {
  // The call hands out a copy: byte 0 is overwritten in r5, yet a second call still reads 2. The
  // table holds 13 records, so 13 and -1 lie outside it.
  auto r5 = raceSpecialsRecord(g(), 5);
  ASSERT_TRUE(r5) << r5.error().text();
  EXPECT_EQ(r5->size(), 40u);
  EXPECT_EQ((*r5)[0], 2);  // race 5's government
  (*r5)[0] = 99;
  EXPECT_EQ((*raceSpecialsRecord(g(), 5))[0], 2);
  EXPECT_FALSE(raceSpecialsRecord(g(), 13));
  EXPECT_FALSE(raceSpecialsRecord(g(), -1));

  // Seven empty entries put the table at index 7, and its records of 30 bytes are one short of the
  // 31 wanted. Clearing lbx makes the next lookup read the rewritten archive.
  std::vector<Bytes> entries(7);
  entries.push_back(testkit::lbxTable(13, 30, Bytes(13 * 30)));
  ASSERT_TRUE(base::writeFileAtomic(rg.dir() / "RACESTUF.LBX", testkit::lbxArchive(entries)));
  g().lbx.clear();
  auto shortRecord = raceSpecialsRecord(g(), 0);
  ASSERT_FALSE(shortRecord);
  EXPECT_EQ(shortRecord.error().text(), "RACESTUF.LBX entry 7: race records of 30 bytes, want 31");
}

TEST_F(NewGamePlayers, WeightedIndexHalvesLargeSums) {
  struct Case {
    std::vector<int> weights;
    int want;  // -1: any index but those of weight 0 after halving
    int draws;
  };
  const Case cases[] = {
      {{1000, 1, 1}, 0, 1},  // 1002 halves to 500, 0, 0
      {{0, 0, 0}, 2, 0},     // nothing to draw: the last index
      {{0, 5, 0, 0}, 1, 1},  // the only weight
      {{999, 1}, -1, 1},     // 1000 is not halved
  };
  for (const Case& c : cases) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      s().Random.Set(seed);
      int got = -2;
      EXPECT_EQ(draws([&] { got = weightedIndex(g(), c.weights); }), c.draws);
      // A want of -1 checks the number of draws alone: weights 999 and 1 may give either index.
      if (c.want >= 0) EXPECT_EQ(got, c.want) << c.weights.size();
    }
  }
}

TEST_F(NewGamePlayers, ComputerEmpiresGetDistinctRacesColoursAndTheirRecords) {
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    newGame(seed, 8, 1, 1, 1);
    ASSERT_TRUE(initPlayers(g()));
    std::vector<int> races, colours;
    for (int i = 0; i < 8; ++i) {
      const Player& p = s().Players[static_cast<std::size_t>(i)];
      races.push_back(p.Race);
      colours.push_back(p.Color);
      // Player 0 is not one of the computer empires, so the checks below the continue do not apply
      // to it.
      if (i == 0) {
        EXPECT_EQ(p.Objective, 100);
        EXPECT_EQ(p.Race, 12);
        EXPECT_EQ(p.BasePicks, p.Picks);
        continue;
      }
      EXPECT_LE(p.Objective, 5);
      EXPECT_EQ(save::CString(p.RaceName), fakegame::raceName(p.Race));
      EXPECT_EQ(save::CString(p.EmperorName).rfind("Emperor " + std::to_string(p.Race) + "-", 0),
                0u);
      // Pick 0 is taken over from the raw record as it is, while pick 2 is a level there and must
      // have gone through raceLevelValue.
      auto rec = raceSpecialsRecord(g(), p.Race);
      EXPECT_EQ(p.Picks[0], static_cast<std::int8_t>((*rec)[0]));
      EXPECT_EQ(p.Picks[2], raceLevelValue(g(), 2, (*rec)[2]));  // value form
      EXPECT_EQ(p.BC, 50);
      EXPECT_EQ(p.InfoButtons, 79);
      EXPECT_EQ(p.FieldStatus[28], 3);  // the starting technology
    }
    std::sort(races.begin(), races.end());
    std::sort(colours.begin(), colours.end());
    // After sorting, equal entries stand side by side, so unique returns the end only if nothing
    // was dealt twice.
    EXPECT_EQ(std::unique(races.begin(), races.end()), races.end()) << seed;
    EXPECT_EQ(std::unique(colours.begin(), colours.end()), colours.end()) << seed;
    // Relations by race, both ways.
    const Player& a = s().Players[1];
    const Player& b = s().Players[2];
    // The table has a row of 28 bytes for the first race and a step of 2 bytes for the second:
    // races 1 and 2 meet at offset 28 + 4 = 32.
    const auto rel = static_cast<std::int8_t>(g().exe->u8(0x180ED4 + 28 * a.Race + 2 * b.Race));
    EXPECT_EQ(a.Relations[2], rel);
    EXPECT_EQ(a.BaseRelations[2], rel);
    EXPECT_EQ(a.Diplo7F6[2], 255);
    EXPECT_EQ(s().NextCouncilTurn, 25);
  }
}

TEST_F(NewGamePlayers, PersonalityIndexFollowsTheDifficulty) {
  for (int difficulty : {0, 2, 4}) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      newGame(seed, 1, 1, 1, 0, difficulty);
      s().Players[0].Race = 3;
      random::Source copy = s().Random;
      // The copy foretells the draw without advancing the real generator. At difficulty 4 a draw
      // of 1 gives -2, clamped to 0; at difficulty 0 a draw of 10 gives 11, clamped to 9. Each
      // race has 10 table bytes, hence the 30 for race 3.
      const int k = std::clamp(static_cast<int>(copy.Random(10)) - 1 - difficulty + 2, 0, 9);
      initNPCPersonalities(g());
      EXPECT_EQ(s().Players[0].Personality,
                g().exe->u8(0x181090 + 30 + static_cast<std::uint32_t>(k)));
    }
  }
}

TEST_F(NewGamePlayers, HumanBiasByTheComputersPersonality) {
  newGame(1, 3, 1, 1, 1);
  const int want[] = {-3, -2, 0, 0, 2, 5};
  for (int personality = 0; personality < 6; ++personality) {
    s().Players[2].Personality = static_cast<std::uint8_t>(personality);
    s().Players[1].Personality = 0;
    // The 7 is planted anew each round, so that a write to the entry between two computer players
    // would show.
    s().Players[1].HumanBias[2] = 7;
    initDiplomaticRelations(g());
    EXPECT_EQ(s().Players[2].HumanBias[0], want[personality]);
    EXPECT_EQ(s().Players[0].HumanBias[2], want[personality]);
    EXPECT_EQ(s().Players[1].HumanBias[2], 7);  // two computers: kept
  }
}

TEST_F(NewGamePlayers, DifficultyChangesPicksAndSkipsBadIndexes) {
  newGame(5, 1, 1, 1, 0, 3);
  Player& p = s().Players[0];
  p.Race = 2;
  // Variant v of race 2 at difficulty 3 is record 1 + v + 20 + 15.
  const int v = static_cast<int>(random::Source(s().Random).Random(3)) - 1;
  const std::uint32_t at = 0x180074 + 17 * static_cast<std::uint32_t>(36 + v);
  auto rec = g().exe->bytes(at, 17);
  // This writes into the exe image itself, where raceCustomization reads. Index 31 is past the
  // last pick, 30, and is skipped; the pair 4, 3 sets pick 4 to 3.
  rec[0] = 2, rec[1] = 31, rec[2] = 1, rec[3] = 4, rec[4] = 3;
  raceCustomization(g(), 0);
  EXPECT_EQ(p.Picks[4], 3);
  EXPECT_EQ(p.BasePicks[4], 3);
  newGame(5, 1, 1, 1, 0, 2);
  s().Players[0].Race = 2;
  EXPECT_EQ(draws([&] { raceCustomization(g(), 0); }), 0);
}

TEST_F(NewGamePlayers, EachRaceNamesTheHomeOfItsFirstPlayer) {
  newGame(1, 3);
  s().PlanetCount = 3;
  // The name is reached from player to home planet to star: player i lives on planet i at star i +
  // 1. Players 0 and 1 share race 4, so star 1 gets the name and star 2 stays blank.
  for (int i = 0; i < 3; ++i) {
    s().Planets[static_cast<std::size_t>(i)].Star = static_cast<std::uint8_t>(i + 1);
    s().Players[static_cast<std::size_t>(i)].HomePlanet = static_cast<std::int16_t>(i);
    s().Stars[static_cast<std::size_t>(i + 1)].Name.fill(0);
  }
  s().Players[0].Race = 4;
  s().Players[1].Race = 4;
  s().Players[2].Race = 13;  // past the records: logged and skipped
  ASSERT_TRUE(assignHomeStarNames(g()));
  EXPECT_EQ(save::CString(s().Stars[1].Name), "Home 4");
  EXPECT_EQ(save::CString(s().Stars[2].Name), "");
  EXPECT_EQ(save::CString(s().Stars[3].Name), "");
}

}  // namespace
}  // namespace starmantle::game
