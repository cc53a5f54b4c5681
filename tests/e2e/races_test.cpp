// The races screen of the game in progress (SAVE2.GAM): three of the
// human's five agents posted with empire 1 for sabotage, and war on
// empire 2 ordered for the next turn.
#include <gtest/gtest.h>

#include <set>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "host/screen.h"
#include "program.h"
#include "testkit/game_in_progress.h"

namespace starmantle::e2e {
namespace {

// fakegame's races screen: the agents' row from (332, 392) in icons 12
// pixels wide; empire 1 in slot 0, its spy row from (121, 98) and its
// sabotage button at (196, 126); slot 1 (empire 2) 105 pixels lower.
constexpr int kAgentsX = 332, kAgentsY = 400, kIcon = 12;

TEST(Races, SpiesPostedAndWarOrdered) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  auto file = base::readFile(game.path() / "SAVE2.GAM");
  ASSERT_TRUE(file);
  SavedGame before;
  ASSERT_EQ(decodeSave(*file, before), "");
  ASSERT_EQ(before.players[0].Spies[0], testkit::kHumanAgents);
  ASSERT_EQ(before.players[0].Spies[1], 0);
  ASSERT_EQ(before.players[0].DelayedOrder[2], -1);

  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "2"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << withoutExeDataLines(program.err());
  p.key("r");
  ASSERT_TRUE(p.waitScreen("races")) << withoutExeDataLines(program.err());
  ASSERT_TRUE(p.waitField("D"));
  const std::string png = p.screenshot();
  auto shot = host::decodePNG(
      base::ByteSpan(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  ASSERT_TRUE(shot);
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i + 3 < shot->rgba.size(); i += 4)
    colours.insert(static_cast<std::uint32_t>(shot->rgba[i] << 16 | shot->rgba[i + 1] << 8 |
                                              shot->rgba[i + 2]));
  EXPECT_GT(colours.size(), 8u) << "the races screen shows little";
  (void)base::writeFileAtomic(game.path() / "races.png", Bytes(png.begin(), png.end()));

  p.click(kAgentsX + 2 * kIcon + 4, kAgentsY);  // the third of five: three carried
  p.click(125, 105);                            // onto empire 1's row
  p.click(201, 130);                            // its sabotage button
  p.key("d");
  p.click(40, 60 + 105);  // empire 2's slot
  ASSERT_TRUE(p.waitField("Y")) << withoutExeDataLines(program.err());
  p.key("y");
  ASSERT_TRUE(p.waitField("D")) << withoutExeDataLines(program.err());
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("main")) << withoutExeDataLines(program.err());
  ASSERT_EQ(quitThroughGameMenu(p, program), "");

  SavedGame after;
  ASSERT_EQ(readAutosave(game.path(), after), "");
  const auto& h = after.players[0];
  EXPECT_EQ(h.Spies[1] & 0x3F, 3);
  EXPECT_EQ(h.Spies[1] >> 6, 1);
  EXPECT_EQ(h.Spies[0], 2);
  EXPECT_EQ(h.DelayedOrder[2], 0);
  EXPECT_EQ(h.DelayedOrder[1], -1);
}

}  // namespace
}  // namespace starmantle::e2e
