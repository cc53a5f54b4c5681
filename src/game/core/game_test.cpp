/*
 * Checks start-up, the fallback for a screen that cannot run, file lookup, the picture cache and
 * the log against the fixture's game directory. Most tests call start() and then work on g; those
 * about start-up or a whole run call newGame or Run themselves, after changing the directory or
 * the options. What was logged is read back through logged().
 */
#include "game/core/game.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "base/files.h"
#include "game/core/fixture_test.h"
#include "game/core/state.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

using Start = GameTest;

TEST_F(Start, NewGameStartsOnTheMainMenu) {
  start();
  EXPECT_EQ(g->currentScreen, kScreenMainMenu);
  EXPECT_TRUE(g->panMainMenuPanel);
  EXPECT_TRUE(g->firstMapDone);
  EXPECT_EQ(g->userWantsSpaceMonsters, -1);
  EXPECT_EQ(g->mus.current, -1);
  EXPECT_EQ(g->release, "v0.9.12");
}

TEST_F(Start, MissingArchivesEndStartUp) {
  // The archive is removed before newGame runs, and the error has to name it.
  std::filesystem::remove(dir / "HESTRNGS.LBX");
  auto made = newGame(sys, dir);
  ASSERT_FALSE(made);
  EXPECT_THAT(made.error().text(), ::testing::HasSubstr("HESTRNGS.LBX"));
}

TEST_F(Start, MissingSoundIsOnlyLogged) {
  std::filesystem::remove(dir / "SOUND.LBX");
  auto made = newGame(sys, dir);
  ASSERT_TRUE(made) << made.error().text();
  // Start-up succeeds without this archive, at the price of exactly one log line.
  ASSERT_EQ(logged().size(), 1u);
  EXPECT_THAT(logged()[0], ::testing::StartsWith("starmantle: sound: "));
}

TEST_F(Start, ScreenWithoutItsScreen) {
  start();
  g->currentScreen = 5;
  // runScreen reports success here; the fallback shows only in the log and in the screen fields.
  ASSERT_TRUE(runScreen(*g, 5));
  EXPECT_THAT(logged(), ::testing::ElementsAre(
                            "starmantle: screen 0x5 is not ported yet; back to the main menu\n"));
  EXPECT_EQ(g->previousScreen, 5);
  EXPECT_EQ(g->currentScreen, kScreenMainMenu);
  EXPECT_TRUE(g->fullDrawScreen);  // the menu comes back with its choices
}

TEST_F(Start, RunSeedsAndQuits) {
  Options o;
  o.Seed = 1234;
  o.Load = 11;  // no such slot: nothing is loaded
  std::uint32_t seed = 0;
  o.testHook = [&](Game& game) {
    seed = game.state->Random.Get();
    // Choosing the quit screen lets Run return. The seed is copied out because the game lives
    // inside Run.
    game.currentScreen = kScreenQuit;
  };
  ASSERT_TRUE(game::Run(sys, dir, o));
  EXPECT_EQ(seed, 1234u);
}

TEST_F(Start, FilesOfTheGameDirectory) {
  start();
  EXPECT_EQ(findFile(*g, "fonts.lbx").value(), dir / "FONTS.LBX");
  EXPECT_EQ(findFile(*g, "SAVE1.GAM").value(), dir / "SAVE1.GAM");
  for (const char* bad : {"../FONTS.LBX", "sub/FONTS.LBX", "..", ""}) {
    EXPECT_FALSE(findFile(*g, bad)) << bad;
    EXPECT_FALSE(archive(*g, bad)) << bad;
  }
  // The ? stands for one character and "10" has two, so SAVE10.GAM must not match. A SAVE1.GAM
  // left behind would match and spoil the check.
  for (int slot = 1; slot <= 9; ++slot)
    std::filesystem::remove(dir / ("SAVE" + std::to_string(slot) + ".GAM"));
  ASSERT_TRUE(base::writeFileAtomic(dir / "SAVE10.GAM", Bytes{1}));
  EXPECT_TRUE(dirMatch(*g, "save10.gam"));
  EXPECT_FALSE(dirMatch(*g, "save?.gam"));
  EXPECT_TRUE(dirMatch(*g, "SAVE*.GAM"));
}

TEST_F(Start, PicturesAndTheirCache) {
  start();
  auto a = cached(*g, "MAINMENU.LBX", 2);
  auto b = cached(*g, "MAINMENU.LBX", 2);
  ASSERT_TRUE(a && b);
  // Equal file and entry share one cached object, while picture() makes a new one at each call.
  EXPECT_EQ(a->get(), b->get());
  auto c = picture(*g, "MAINMENU.LBX", 2);
  auto d = picture(*g, "MAINMENU.LBX", 2);
  ASSERT_TRUE(c && d);
  EXPECT_NE(c->get(), d->get());
  EXPECT_NE(c->get(), a->get());

  auto bad = picture(*g, "HESTRNGS.LBX", 0);
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad.error().text(), ::testing::StartsWith("HESTRNGS.LBX entry 0: "));
  EXPECT_FALSE(cached(*g, "HESTRNGS.LBX", 0));
  EXPECT_EQ(g->cache.size(), 1u);  // errors are not kept
}

TEST_F(Start, LogKeepsTheTail) {
  start();
  Log(*g, "sound: " + Error("no such file").text());
  Log(*g, "ends in a newline\n");
  EXPECT_THAT(logged(), ::testing::ElementsAre("starmantle: sound: no such file\n",
                                             "starmantle: ends in a newline\n\n"));
  // The tail holds the message without the prefix and without its line ends.
  EXPECT_EQ(g->logTail->Lines().back(), "ends in a newline");
  for (int i = 0; i < 201; ++i) Logf(*g, "line {}", i);
  auto tail = g->logTail->Lines();
  ASSERT_EQ(tail.size(), 200u);
  EXPECT_EQ(tail.front(), "line 1");
  EXPECT_EQ(tail.back(), "line 200");
}

}  // namespace
}  // namespace starmantle::game
