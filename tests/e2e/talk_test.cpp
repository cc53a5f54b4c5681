// What computer empires say and do behind the scenes in a played turn:
// their spies and their statements to the human; and the score cheat's box.
#include <gtest/gtest.h>

#include <regex>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"
#include "save/file.h"
#include "save/records.h"
#include "testkit/game_in_progress.h"

namespace starmantle::e2e {
namespace {

TEST(Turn, SpiesGoHomeAndTheNewContactGreetsTheHuman) {
  // The game in progress with empire 1's five spies posted in empire 2, at
  // difficulty 1.
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  Finished first = run({"-headless", "-game", game.path().string(), "-frames", "5"});
  ASSERT_EQ(first.status, 0) << first.err;
  auto set = base::readFile(game.path() / "ZEL.SET");
  ASSERT_TRUE(set);
  (*set)[212] = 1;
  ASSERT_TRUE(base::writeFileAtomic(game.path() / "ZEL.SET", *set));
  ASSERT_TRUE(base::writeFileAtomic(game.path() / "SAVE2.GAM", testkit::gameInProgressWithSpies()));

  ASSERT_EQ(playOneTurnAndQuit(game.path(), "2", 35101), "");
  SavedGame saved;
  ASSERT_EQ(readAutosave(game.path(), saved), "");
  const auto& spy = saved.players[testkit::kSpyEmpire];
  // A negative spy bonus brings every spy home as an agent.
  EXPECT_EQ(spy.Spies[testkit::kSpyEmpire] & 0x3F, testkit::kSpiesPosted);
  EXPECT_EQ(spy.Spies[testkit::kSpiedEmpire] & 0x3F, 0);
  // The empire met this turn greets the human: its personality plus one.
  constexpr std::size_t met = testkit::kFirstContactEmpire;
  EXPECT_EQ(saved.players[met].MessageFlags[0], saved.players[met].Personality + 1);
}

TEST(Score, TheCheatWordShowsTheScore) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  auto save = save::File::Open(game.path() / "SAVE1.GAM");
  ASSERT_TRUE(save) << save.error().text();
  std::array<save::Player, 8> players{};
  ASSERT_TRUE(save->DecodeBlock("player", players));
  std::int16_t me = 0;
  ASSERT_TRUE(save->DecodeBlock("PLAYER_NUM", me));
  const std::string emperor = save::CString(players[static_cast<std::size_t>(me)].EmperorName);

  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "1"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.key("alt+kabru");
  ASSERT_TRUE(p.waitState("\"box_kind\": \"message\"")) << withoutExeDataLines(program.err());
  // SAVE1.GAM's human at stardate 35017, with the modifier of its own
  // picks (fewer than 105 ships).
  ASSERT_TRUE(p.waitState("Current score for " + emperor + " is 382"))
      << withoutExeDataLines(program.err());
  p.key("enter");
  ASSERT_EQ(quitThroughGameMenu(p, program), "");
}

}  // namespace
}  // namespace starmantle::e2e
