// Two turns of the game in progress (SAVE2.GAM): the computer players'
// analysis leaves each computer empire a staging star, fleet strengths
// against armed rivals, the agreed surrender recorded, the evolved picks
// in force and the popups left from before cleared.
#include <gtest/gtest.h>

#include <array>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"
#include "save/records.h"
#include "testkit/game_in_progress.h"

namespace starmantle::e2e {
namespace {

TEST(Turn, ComputerPlayersAnalyseTheGalaxy) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  {
    // The agreed surrender is taken up by the first turn's analysis and
    // carried out by its surrenders step; empire 1's ships still at star 2
    // may win the colony back by force in a later turn.
    ASSERT_EQ(playTurnsAndQuit(game.path(), "2", 35101, 1), "");
    SavedGame first;
    ASSERT_EQ(readAutosave(game.path(), first), "");
    EXPECT_EQ(first.stardate, 35101u);
    EXPECT_EQ(first.stars[2].SurrenderTo[1], -1);
    EXPECT_EQ(first.colonies[testkit::kPendingSurrenderColony].Owner, 2);
  }
  ASSERT_EQ(playTurnsAndQuit(game.path(), "2", 35101, 2), "");

  SavedGame saved;
  ASSERT_EQ(readAutosave(game.path(), saved), "");
  EXPECT_EQ(saved.stardate, 35102u);
  const auto& stars = saved.stars;
  const auto& players = saved.players;
  for (int e : {1, 2}) {  // the computer empires with colonies
    const auto& pl = players[static_cast<std::size_t>(e)];
    ASSERT_GE(pl.StagingStar, 0) << e;
    const auto& st = stars[static_cast<std::size_t>(pl.StagingStar)];
    EXPECT_NE(st.AIStagePoint & (1 << e), 0) << e;
    EXPECT_NE(st.ColonyOwners & (1 << e), 0) << e;
  }
  EXPECT_GT(players[1].FleetStrength[2], 0) << "empire 1's armed warship against empire 2";
  EXPECT_EQ(players[2].FleetStrength[1], 0) << "empire 2 lost its only warship at star 4";
  EXPECT_EQ(stars[2].SurrenderTo[1], -1);
  EXPECT_EQ(players[testkit::kEvolvedEmpire].Picks[12], 1) << "the evolved pick";
  EXPECT_EQ(players[testkit::kEvolvedEmpire].EvolutionApplied, 1);
  // The analysis clears every popup left from before; only the arrivals of
  // the second turn's movement mark the stars they discover.
  EXPECT_EQ(stars[5].SpecialPopup, 0);
  for (const auto& st : stars) EXPECT_EQ(st.SpecialPopup & ~st.Visited, 0);
}

}  // namespace
}  // namespace starmantle::e2e
