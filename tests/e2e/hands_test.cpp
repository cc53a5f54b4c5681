// One turn of the game in progress (SAVE2.GAM) through the program: the
// surrenders agreed during the turn and the settler's arrival seen in the
// autosave that quitting writes.
#include <gtest/gtest.h>

#include <array>

#include "fakegame/fakegame.h"
#include "program.h"
#include "save/file.h"
#include "save/records.h"
#include "testkit/game_in_progress.h"

namespace starmantle::e2e {
namespace {

TEST(Hands, SurrendersAndSettlersOfTheGameInProgress) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  ASSERT_EQ(playOneTurnAndQuit(game.path(), "2", 35101), "");

  auto file = save::File::Open(game.path() / "SAVE10.GAM");
  ASSERT_TRUE(file) << file.error().text();
  std::array<save::Player, 8> players{};
  std::array<save::Colony, 250> colonies{};
  std::array<save::Ship, 500> ships{};
  ASSERT_TRUE(file->DecodeBlock("player", players));
  ASSERT_TRUE(file->DecodeBlock("colony", colonies));
  ASSERT_TRUE(file->DecodeBlock("ship", ships));

  // Empire 3 handed everything to empire 2 and is gone.
  const save::Player& gone = players[testkit::kWhollySurrendering];
  EXPECT_EQ(gone.Eliminated, 1);
  EXPECT_EQ(gone.BC, 0);
  for (const save::Colony& c : colonies) EXPECT_NE(c.Owner, testkit::kWhollySurrendering);
  EXPECT_EQ(colonies[testkit::kSurrenderingColony].Owner, 2);
  EXPECT_EQ(ships[6].Owner, 2);
  // At star 3 empire 1's colony went to empire 0; its others stayed.
  EXPECT_EQ(colonies[testkit::kStarSurrenderedColony].Owner, 0);
  EXPECT_EQ(colonies[1].Owner, 1);
  EXPECT_EQ(colonies[3].Owner, 1);
  // Empire 0's settler joined its colony and the empire heard of it.
  const Bytes before = testkit::gameInProgress();
  auto start = save::File::Parse(before);
  ASSERT_TRUE(start);
  std::array<save::Colony, 250> was{};
  ASSERT_TRUE(start->DecodeBlock("colony", was));
  EXPECT_EQ(colonies[testkit::kSettlersColony].PopCount,
            was[testkit::kSettlersColony].PopCount + 1);
  EXPECT_EQ(players[0].SettlersCount, 0);
  std::array<std::array<std::uint8_t, 18>, 100> msgs{};
  std::array<std::uint8_t, 8> first{}, count{};
  ASSERT_TRUE(file->DecodeBlock("msgs", msgs));
  ASSERT_TRUE(file->DecodeBlock("first_msg", first));
  ASSERT_TRUE(file->DecodeBlock("n_msgs", count));
  int settlers = 0;
  for (int i = first[0]; i < first[0] + count[0]; ++i) {
    const auto& m = msgs[static_cast<std::size_t>(i)];
    if (m[0] == 0 && m[3] == 5 && m[4] == 1) ++settlers;
  }
  EXPECT_EQ(settlers, 1);
}

}  // namespace
}  // namespace starmantle::e2e
