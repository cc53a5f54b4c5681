// A hot-seat game (SAVE7.GAM): two humans share the machine and play the
// stardate one after the other before the turn runs for both.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "base/files.h"
#include "program.h"
#include "save/file.h"

namespace starmantle::e2e {
namespace {

class HotSeat : public OnFakegame {};

// The rows of the player choice: a name field (329 wide) per human in
// play, top to bottom.
std::vector<Player::Field> rows(Player& p) {
  auto named = [](const Player::Field& f) { return f.x2 - f.x1 == 329; };
  std::vector<Player::Field> out;
  auto l =
      p.waitFieldList([&](const auto& l) { return std::count_if(l.begin(), l.end(), named) == 2; });
  if (!l) return out;
  std::copy_if(l->begin(), l->end(), std::back_inserter(out), named);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.y1 < b.y1; });
  return out;
}

TEST_F(HotSeat, BothHumansPlayTheStardateBeforeTheNextOne) {
  Running program(args({"-control", "127.0.0.1:0", "-load", "7"}));
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("hot seat")) << program.err();
  const auto both = rows(p);
  ASSERT_EQ(both.size(), 2u) << program.err();
  p.click(both[0]);
  ASSERT_TRUE(program.waitForLine("starmantle: hot seat: player 0 plays at stardate 35100"))
      << program.err();
  ASSERT_TRUE(p.waitScreen("main") && p.waitField("T")) << program.err();
  p.key("t");
  // The first human's row chooses nothing now; the other's does.
  ASSERT_TRUE(p.waitScreen("hot seat")) << program.err();
  const auto again = rows(p);
  ASSERT_EQ(again.size(), 2u) << program.err();
  p.click(again[0]);
  p.click(again[1]);
  ASSERT_TRUE(program.waitForLine("starmantle: hot seat: player 1 plays at stardate 35100"))
      << program.err();
  ASSERT_TRUE(p.waitScreen("main") && p.waitField("T")) << program.err();
  p.key("t");
  // Both have played: the turn runs (the first human's attack declined)
  // and the choice begins again.
  ASSERT_TRUE(answerReportsUntil(p, "hot seat")) << program.err();
  ASSERT_EQ(rows(p).size(), 2u) << program.err();
  p.click(both[0]);
  ASSERT_TRUE(program.waitForLine("starmantle: hot seat: player 0 plays at stardate 35101"))
      << program.err();
}

// The race selection: its Escape, then the race buttons.
bool hotseatRaceSelection(const std::vector<Player::Field>& l) {
  return l.size() == 15 && l.front().hotkey == "\x1b" &&
         std::all_of(l.begin() + 1, l.end(), [](const auto& f) { return f.type == 1; });
}

// A race picked, the emperor's suggested name kept and the first banner
// offered taken.
std::string chooseHotSeatRace(Player& p, int race) {
  auto races = p.waitFieldList(hotseatRaceSelection);
  if (!races) return "no race selection";
  p.click((*races)[static_cast<std::size_t>(1 + race)]);
  return chooseEmperorAndBanner(p, 0);
}

// The set-up's buttons on the fake box (360 x 240 in the middle): Add at
// (265, 219), Start at (265, 256).
constexpr int kAddY = 219, kStartY = 256, kButtonX = 265;

TEST_F(HotSeat, TwoHumansSetUpAGameOfFourEmpires) {
  Running program(args({"-control", "127.0.0.1:0"}));
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main menu")) << program.err();
  p.key("m");
  ASSERT_TRUE(p.waitScreen("multiplayer") && p.waitField("H")) << program.err();
  p.key("h");
  // The hot-seat kind lit: Start and Load, no Join.
  ASSERT_TRUE(p.waitFieldList([](const auto& l) {
    auto has = [&](const char* k) {
      return std::any_of(l.begin(), l.end(), [&](const auto& f) { return f.hotkey == k; });
    };
    return has("S") && has("L") && !has("J");
  })) << program.err();
  // The first race selection follows the settings at once; cancelling it
  // goes back to the multiplayer screen.
  p.key("s");
  auto fields = p.waitFieldList([](const auto& l) { return l.size() == 16; });
  ASSERT_TRUE(fields && p.waitScreen("new game")) << program.err();
  p.click((*fields)[14]);
  ASSERT_TRUE(p.waitFieldList(hotseatRaceSelection)) << program.err();
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("multiplayer") && p.waitField("S")) << program.err();
  p.key("s");
  auto settings = base::readFile(game.path() / "ZEL.SET");
  ASSERT_TRUE(settings && settings->size() > 213);
  // Five values, each a picture and its label, three toggles, cancel, accept
  // and Escape.
  fields = p.waitFieldList([](const auto& l) { return l.size() == 16; });
  ASSERT_TRUE(fields && p.waitScreen("new game")) << program.err();
  for (int i = 0; i < (4 - (*settings)[213] + 7) % 7; ++i) p.click((*fields)[6]);
  p.click((*fields)[14]);
  ASSERT_EQ(chooseHotSeatRace(p, 0), "") << program.err();
  ASSERT_TRUE(p.waitFields("\"rect\":[" + std::to_string(kButtonX) + "," + std::to_string(kAddY)))
      << program.err();
  p.click(kButtonX + 50, kAddY + 13);
  ASSERT_EQ(chooseHotSeatRace(p, 1), "") << program.err();
  ASSERT_TRUE(p.waitFields("\"rect\":[" + std::to_string(kButtonX) + "," + std::to_string(kStartY)))
      << program.err();
  p.click(kButtonX + 50, kStartY + 13);
  ASSERT_TRUE(p.waitState("Start with 2 human players and 2 computer players?")) << program.err();
  p.key("y");
  ASSERT_TRUE(p.waitScreen("hot seat")) << program.err();
  EXPECT_EQ(rows(p).size(), 2u) << program.err();
  auto autosave = save::File::Open(game.path() / "SAVE10.GAM");
  ASSERT_TRUE(autosave) << autosave.error().text();
  EXPECT_EQ(autosave->GameType(), 1);
  SavedGame saved;
  ASSERT_EQ(decodeSave(autosave->Bytes(), saved), "");
  int humans = 0;
  for (const auto& pl : saved.players) humans += pl.Objective == 100;
  EXPECT_EQ(humans, 2);
}

}  // namespace
}  // namespace starmantle::e2e
