// A new game from the main menu on the fake game, as a user plays it: the
// settings clicked, a race chosen, an emperor named and a banner taken,
// through the generation to the main screen; the autosave and the
// settings it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "host/screen.h"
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

// The race selection in custom mode: Escape, then the 13 race buttons and,
// when one is offered, the last custom race's.
bool customMode(const std::vector<Player::Field>& l) {
  return (l.size() == 14 || l.size() == 15) && l.front().hotkey == "\x1b";
}

// The custom race screen: the race name's field, Escape, accept and default
// first, the 22 ability lines last.
bool customRaceScreen(const std::vector<Player::Field>& l) {
  return l.size() > 26 && l[0].type == 11 && l[2].hotkey == "A" && l[3].hotkey == "C";
}

class CustomRace : public OnFakegame {
 protected:
  // A run from the main menu into the race selection's custom mode, where
  // pick takes over; it answers the custom race screen, after which the
  // suggested emperor and the first banner are taken. Gives the run's
  // standard error.
  std::string play(
      const std::function<void(Player&, const std::vector<Player::Field>& customMode)>& pick) {
    Running program(args({"-control", "127.0.0.1:0", "-seed", "42"}));
    auto port = controlPort(program);
    if (!port) {
      ADD_FAILURE() << program.err();
      return {};
    }
    Player p(*port);
    // The fake game's own settings: nothing to click.
    const NewGameChoice choice{.difficulty = 0, .galaxySize = 1, .empires = 5, .tactical = false};
    std::string why = newGameSettings(p, game.path(), choice);
    EXPECT_EQ(why, "") << program.err();
    auto races = p.waitFieldList([](const auto& l) { return l.size() == 15; });
    if (!why.empty() || !races) return program.err();
    p.click(races->back());  // the custom race button
    auto custom = p.waitFieldList(customMode);
    EXPECT_TRUE(custom) << program.err();
    if (!custom) return program.err();
    pick(p, *custom);
    why = nameEmperorAndBanner(p, choice);
    EXPECT_EQ(why, "") << program.err();
    return program.err();
  }

  save::Player player0() {
    SavedGame saved;
    EXPECT_EQ(readAutosave(game.path(), saved), "");
    return saved.players[0];
  }

  fs::path lastRace() const { return game.path() / "lastrace.rac"; }
};

TEST_F(CustomRace, IsSavedAndOfferedAgain) {
  // A last race in the look of race 13, which does not exist, behind a
  // symbolic link: nothing is offered, the case is logged once, and the new
  // race takes the link's place as a file of its own.
  TempDir elsewhere;
  Bytes foreign(47, 0);
  foreign[31] = 13;
  ASSERT_TRUE(base::writeFileAtomic(elsewhere.path() / "target", foreign));
  fs::create_symlink(elsewhere.path() / "target", lastRace());

  std::string err = play([](Player& p, const std::vector<Player::Field>& custom) {
    ASSERT_EQ(custom.size(), 14u) << "a last race was offered";
    p.click(custom[1 + 5]);  // a new race in the look of race 5
    auto screen = p.waitFieldList(customRaceScreen);
    ASSERT_TRUE(screen);
    const auto& f = *screen;
    p.click(f[3]);                  // default: every attribute average, government 1
    p.click(f[f.size() - 22 + 3]);  // ability 3 (a disadvantage)
    p.click(f[0]);                  // the race name's field
    for (int i = 0; i < 15; ++i) p.key("backspace");
    p.text("mica");
    p.click(f[2]);  // accept
  });
  std::size_t logged = 0;
  for (std::size_t at = 0; (at = err.find("no last race offered", at)) != std::string::npos; ++at)
    ++logged;
  EXPECT_EQ(logged, 1u) << err;
  EXPECT_NE(err.find("lastrace.rac: race byte 13 is not a race"), std::string::npos) << err;

  EXPECT_FALSE(fs::is_symlink(lastRace()));
  EXPECT_EQ(base::readFile(elsewhere.path() / "target").value_or(Bytes{}), foreign);
  auto written = base::readFile(lastRace());
  ASSERT_TRUE(written);
  Bytes want(47, 0);
  want[0] = 2;   // government 1
  want[13] = 1;  // ability 3
  want[31] = 5;  // the look of race 5
  std::memcpy(&want[32], "mica", 4);
  EXPECT_EQ(*written, want);
  EXPECT_EQ(fs::status(lastRace()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);

  save::Player p = player0();
  EXPECT_TRUE(
      std::equal(p.Picks.begin(), p.Picks.end(), want.begin(),
                 [](std::int8_t a, std::uint8_t b) { return a == static_cast<std::int8_t>(b); }));
  EXPECT_EQ(p.Race, 5);
  EXPECT_STREQ(reinterpret_cast<const char*>(p.RaceName.data()), "mica");

  // The next run offers the race in the custom button's place and plays it
  // as it was saved.
  fs::remove(game.path() / "SAVE10.GAM");
  err = play([](Player& p, const std::vector<Player::Field>& custom) {
    ASSERT_EQ(custom.size(), 15u) << "no last race offered";
    p.click(custom.back());
    auto screen = p.waitFieldList(customRaceScreen);
    ASSERT_TRUE(screen);
    p.click((*screen)[2]);  // accept
  });
  EXPECT_EQ(err.find("no last race offered"), std::string::npos) << err;
  save::Player again = player0();
  EXPECT_EQ(again.Picks, p.Picks);
  EXPECT_EQ(again.Race, 5);
  EXPECT_EQ(again.RaceName, p.RaceName);
  EXPECT_EQ(base::readFile(lastRace()).value_or(Bytes{}), want);
}

// The settings' toggles show what they are set to: a click changes the
// toggle's picture, a second click brings the first one back.
TEST(NewGame, TheSettingsTogglesShowTheirState) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  Running program({"-headless", "-game", game.path().string(), "-control", "127.0.0.1:0"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main menu")) << program.err();
  ASSERT_TRUE(p.waitField("N"));
  p.key("n");
  auto fields = p.waitFieldList([](const auto& l) { return l.size() == 16; });
  ASSERT_TRUE(fields && p.waitScreen("new game")) << program.err();
  // The toggle's pixels, the pointer moved off it first.
  auto look = [&](const Player::Field& f) {
    p.click(2, 2);
    const std::string png = p.screenshot();
    auto shot = host::decodePNG(base::ByteSpan(
        reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    std::vector<std::uint8_t> px;
    if (!shot) return px;
    for (int y = f.y1; y <= f.y2; ++y) {
      const auto* row = &shot->rgba[static_cast<std::size_t>(4 * (y * shot->width + f.x1))];
      px.insert(px.end(), row, row + 4 * (f.x2 - f.x1 + 1));
    }
    return px;
  };
  // Tactical combat, random events and the Veydrans' raids.
  for (std::size_t k : {10u, 11u, 12u}) {
    const Player::Field& toggle = (*fields)[k];
    const auto before = look(toggle);
    ASSERT_FALSE(before.empty());
    p.click(toggle);
    EXPECT_NE(look(toggle), before) << "toggle " << k << " looks the same either way";
    p.click(toggle);
    EXPECT_EQ(look(toggle), before) << "toggle " << k;
  }
}

}  // namespace
}  // namespace starmantle::e2e
