// Two turns of the game in progress (SAVE2.GAM): the computer empires give
// every colonist a job, choose research when their field is done and take
// the leaders offered to them and the hero they found.
#include <gtest/gtest.h>

#include <array>

#include "fakegame/fakegame.h"
#include "program.h"
#include "save/file.h"
#include "save/records.h"
#include "testkit/game_in_progress.h"

namespace starmantle::e2e {
namespace {

TEST(Turn, ComputerEmpiresRunTheirEconomy) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  ASSERT_EQ(playTurnsAndQuit(game.path(), "2", 35101, 2), "");

  auto f = save::File::Open(game.path() / "SAVE10.GAM");
  ASSERT_TRUE(f) << f.error().text();
  std::array<save::Player, 8> players{};
  std::array<save::Colony, 250> colonies{};
  std::array<save::Leader, 67> leaders{};
  ASSERT_TRUE(f->DecodeBlock("player", players));
  ASSERT_TRUE(f->DecodeBlock("colony", colonies));
  ASSERT_TRUE(f->DecodeBlock("leaders", leaders));

  const save::Colony& c = colonies[testkit::kAllFarmersColony];
  int workers = 0;
  for (int i = 0; i < c.PopCount; ++i) {
    const save::Colonist& w = c.Colonists[static_cast<std::size_t>(i)];
    EXPECT_LE(w.Job(), save::Colonist::Scientist) << i;
    EXPECT_TRUE(w.InPlace()) << i;
    workers += w.Job() == save::Colonist::Worker ? 1 : 0;
  }
  EXPECT_GE(workers, (c.PopCount + 4) / 5);

  // The empire that finished its field chose the application open in a
  // basic field; it researches it still or, by the second turn, has it.
  const save::Player& researcher = players[testkit::kResearchDoneEmpire];
  if (researcher.AppStatus[testkit::kOpenBasicApp] != 3) {
    EXPECT_EQ(researcher.ResearchApp, testkit::kOpenBasicApp);
    EXPECT_EQ(researcher.ResearchField, testkit::kOpenBasicApp);
  }

  for (std::size_t k = 0; k < testkit::kOfferedLeaders.size(); ++k) {
    const save::Leader& l = leaders[static_cast<std::size_t>(testkit::kOfferedLeaders[k])];
    EXPECT_EQ(l.Owner, static_cast<int>(k) + 1) << k;
    // Placed, in the pool, or lost with the ship it commanded (status -2).
    EXPECT_TRUE(l.Status == 0 || l.Status == 1 || l.Status == 4 || l.Status == -2) << int{l.Status};
  }
  EXPECT_EQ(leaders[testkit::kHeroLeader].Owner, 1) << "the hero joined its finder";
}

}  // namespace
}  // namespace starmantle::e2e
