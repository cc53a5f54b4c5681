// The human's own audience from the main screen of the game in progress
// (SAVE2.GAM): a gift of money to empire 1, then war on it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"
#include "testkit/game_in_progress.h"

namespace starmantle::e2e {
namespace {

constexpr int kListRow = 10;

// Clicks the line of the open audience list; false when the list with it
// does not show.
bool choose(Player& p, const std::string& line) {
  if (!p.waitState("\"" + line + "\"")) return false;
  auto json = nlohmann::json::parse(p.state(), nullptr, false);
  if (!json.is_object() || !json.contains("lines")) return false;
  const auto lines = json["lines"].get<std::vector<std::string>>();
  const auto at = std::find(lines.begin(), lines.end(), line);
  if (at == lines.end()) return false;
  // The rows and the title above them.
  auto rows = p.waitFieldList([&](const auto& l) {
    return std::count_if(l.begin(), l.end(), [](const auto& f) { return f.type == kListRow; }) ==
           static_cast<long>(lines.size()) + 1;
  });
  if (!rows) return false;
  std::vector<Player::Field> list;
  for (const auto& f : *rows)
    if (f.type == kListRow) list.push_back(f);
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.y1 < b.y1; });
  p.click(list[static_cast<std::size_t>(at - lines.begin()) + 1]);
  return true;
}

TEST(HumanAudience, AGiftOfMoneyThenWar) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  auto file = base::readFile(game.path() / "SAVE2.GAM");
  ASSERT_TRUE(file);
  SavedGame before;
  ASSERT_EQ(decodeSave(*file, before), "");
  ASSERT_EQ(before.players[0].BC, testkit::kHumanBC);
  ASSERT_EQ(before.players[0].TreatyStatus[1], 0);

  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "2"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << withoutExeDataLines(program.err());
  // The races screen, its audience button and empire 1's slot (slot 0).
  p.key("r");
  ASSERT_TRUE(p.waitScreen("races")) << withoutExeDataLines(program.err());
  ASSERT_TRUE(p.waitField("A")) << withoutExeDataLines(program.err());
  p.key("a");
  p.click(40, 60);
  ASSERT_TRUE(p.waitState("\"screen\": \"audience\"")) << withoutExeDataLines(program.err());
  ASSERT_TRUE(p.waitState("\"ambassador\": 1"));
  p.click(320, 240);  // through the greeting's fade-in
  ASSERT_TRUE(choose(p, "Offer gift")) << withoutExeDataLines(program.err());
  ASSERT_TRUE(choose(p, "Z 68")) << p.state();  // money
  ASSERT_TRUE(choose(p, "  20 BC")) << p.state();
  ASSERT_TRUE(choose(p, "Declare war")) << p.state();
  ASSERT_TRUE(choose(p, "Y 59")) << p.state();
  // The ambassador's answer, then the audience ends.
  for (int i = 0; i < 200 && p.state().find("\"lines\"") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  p.click(320, 240);
  ASSERT_TRUE(p.waitScreen("races")) << withoutExeDataLines(program.err());
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("main")) << withoutExeDataLines(program.err());
  ASSERT_EQ(quitThroughGameMenu(p, program), "");

  SavedGame after;
  ASSERT_EQ(readAutosave(game.path(), after), "");
  const auto& h = after.players[0];
  const auto& a = after.players[1];
  EXPECT_EQ(h.BC, before.players[0].BC - 20);
  EXPECT_EQ(a.BC, before.players[1].BC + 20);
  EXPECT_EQ(h.TreatyStatus[1], 5);
  EXPECT_EQ(a.TreatyStatus[0], 5);
  for (int r : {h.Relations[1], a.Relations[0]}) {
    EXPECT_GE(r, -100);
    EXPECT_LE(r, -76);
  }
  EXPECT_EQ(h.Modifiers[0][1], -210);
  EXPECT_EQ(h.Modifiers[1][1], -210);
  EXPECT_EQ(h.Modifiers[2][1], -210);
  EXPECT_EQ(h.Modifiers[3][1], -140);
}

}  // namespace
}  // namespace starmantle::e2e
