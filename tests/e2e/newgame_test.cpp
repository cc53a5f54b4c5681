// A new game from the main menu on the fake game, as a user plays it: the
// settings clicked, a race chosen, an emperor named and a banner taken,
// through the generation to the main screen; the autosave and the
// settings it leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"
#include "save/file.h"

namespace starmantle::e2e {
namespace {

// What one run from a fresh fake game leaves behind.
struct Played {
  Bytes save;      // SAVE10.GAM
  Bytes settings;  // ZEL.SET
  std::string err;
};

Played playNewGame(const NewGameChoice& c) {
  TempDir game;
  EXPECT_TRUE(fakegame::write(game.path()));
  Running program(
      {"-headless", "-game", game.path().string(), "-control", "127.0.0.1:0", "-seed", "42"});
  auto port = controlPort(program);
  if (!port) {
    ADD_FAILURE() << program.err();
    return {};
  }
  Player p(*port);
  std::string why = startNewGameFromMenu(p, game.path(), c);
  EXPECT_EQ(why, "") << program.err();
  Played out;
  out.err = program.err();
  if (auto b = base::readFile(game.path() / "SAVE10.GAM")) out.save = *b;
  if (auto b = base::readFile(game.path() / "ZEL.SET")) out.settings = *b;
  return out;
}

template <typename T>
T block(const save::File& f, std::string_view name) {
  T v{};
  auto r = f.DecodeBlock(name, v);
  EXPECT_TRUE(r) << name << ": " << r.error().text();
  return v;
}

TEST(NewGame, FromTheMainMenuTwiceWritesTheSameGame) {
  const NewGameChoice choice{.difficulty = 2,
                             .galaxySize = 3,
                             .empires = 8,
                             .tactical = true,
                             .race = 5,
                             .emperor = "zora",
                             .colour = 1};
  // Two programs at once: the clicks are paced by frames, not by work.
  auto other = std::async(std::launch::async, [&] { return playNewGame(choice); });
  Played first = playNewGame(choice);
  Played second = other.get();
  ASSERT_EQ(first.save.size(), 208000u) << first.err;
  EXPECT_TRUE(first.save == second.save) << "the same seed and clicks gave two games";

  ASSERT_GE(first.settings.size(), 222u);
  EXPECT_EQ(first.settings[212], 2);                           // difficulty
  EXPECT_EQ(first.settings[213], 8);                           // empires
  EXPECT_EQ(first.settings[214], 3);                           // the largest galaxy
  EXPECT_EQ(first.settings[216], 0);                           // strategic combat off
  EXPECT_EQ(base::loadU32(first.settings.data() + 218), 42u);  // the kept seed

  auto f = save::File::Parse(first.save);
  ASSERT_TRUE(f) << f.error().text();
  EXPECT_EQ(f->U32("stardate"), 35000u);
  EXPECT_EQ(block<std::int16_t>(*f, "NUM_STARS"), 71);
  EXPECT_EQ(block<std::int16_t>(*f, "NUM_PLAYERS"), 8);
  // The autosave holds the state after generation; play goes on from the
  // kept seed.
  EXPECT_NE(f->RandomSeed(), 42u);
  auto players = block<std::array<save::Player, 8>>(*f, "player");
  EXPECT_EQ(players[0].Race, 5);
  EXPECT_EQ(players[0].Color, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(players[0].EmperorName.data()), "zora");
  EXPECT_EQ(players[0].Objective, 100);
}

}  // namespace
}  // namespace starmantle::e2e
