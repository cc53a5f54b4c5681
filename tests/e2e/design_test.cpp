// The ship design screen on a loaded game with tactical combat: from the
// home colony's production popup its design button and a design open
// screen 3; a size button and Build rewrite that design (hull, picture,
// the default name of the hull, today's stardate), while Cancel leaves
// another design as it was, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/files.h"
#include "game/colony/buildq.h"
#include "game/colony/buildq_queue.h"
#include "game/colony/buildq_state.h"
#include "game/core/state.h"
#include "main_map.h"
#include "program.h"
#include "save/file.h"
#include "save/pack.h"
#include "testkit/game/rules_game.h"

namespace starmantle::e2e {
namespace {

using DesignScreen = OnFakegame;

// Where the production popup lists design slot k of the home colony.
std::pair<int, int> designRow(int k) {
  testkit::RulesGame rg;
  EXPECT_TRUE(rg.ok()) << rg.error();
  if (!rg.ok()) return {-1, -1};
  game::Game& g = rg.game();
  g.settings.Data[216] = 0;
  g.colonyHandle = g.state->planet(g.state->star(0).Planets[0]).Colony;
  g.bq->cur = g.state->colony(g.colonyHandle).Queue;
  game::calculateMilitaryArray(g);
  const auto& list = g.bq->mil;
  const auto at = std::find(list.begin(), list.end(), static_cast<std::int16_t>(-50 - k));
  if (at == list.end()) return {-1, -1};
  const auto rows = game::bqListRows(308, static_cast<int>(list.size()));
  const int i = static_cast<int>(at - list.begin());
  return {550, 20 + i * rows.height + rows.height / 2};
}

// From the main screen to screen 3 on design slot k; empty when it got
// there.
std::string openDesign(Player& p, Running& program, int k) {
  const auto [x, y] = designRow(k);
  if (x < 0) return "no row for design " + std::to_string(k);
  p.click(kStar0X, kStar0Y);
  if (!p.waitScreen("colony")) return "no colony: " + withoutExeDataLines(program.err());
  p.click(519 + 4, 123 + 4);  // the production button
  if (!p.waitScreen("build queue")) return "no popup: " + withoutExeDataLines(program.err());
  p.click(561 + 4, 379 + 4);  // the design button
  p.click(x, y);
  if (!p.waitScreen("screen 3")) return "no design screen: " + withoutExeDataLines(program.err());
  return "";
}

std::string backToMain(Player& p, Running& program) {
  if (!p.waitScreen("build queue")) return "no popup: " + withoutExeDataLines(program.err());
  p.click(560 + 4, 447 + 4);  // OK
  if (!p.waitScreen("colony")) return "no colony: " + withoutExeDataLines(program.err());
  p.click(556 + 30, 459 + 9);  // Return
  if (!p.waitScreen("main")) return "no main screen: " + withoutExeDataLines(program.err());
  return "";
}

TEST_F(DesignScreen, BuildRewritesADesignAndCancelLeavesOne) {
  // Settings byte 7 on (a star opens its colony) and byte 216 off
  // (tactical combat: the production popup offers its design button).
  ASSERT_EQ(setSettings(game.path(), {{7, 1}, {216, 0}}), "");
  SavedGame before;
  {
    auto bytes = base::readFile(game.path() / "SAVE1.GAM");
    ASSERT_TRUE(bytes);
    ASSERT_EQ(decodeSave(*bytes, before), "");
  }
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "1"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();

  // Design 4: a bigger hull, then Cancel.
  ASSERT_EQ(openDesign(p, program, 4), "");
  p.click(118 + 30, 103 + 6);  // hull size 3
  p.click(461 + 20, 443 + 8);  // Cancel
  ASSERT_EQ(backToMain(p, program), "");

  // Design 0: hull size 2, then Build.
  ASSERT_EQ(openDesign(p, program, 0), "");
  p.click(118 + 30, 85 + 6);   // hull size 2
  p.click(547 + 20, 443 + 8);  // Build
  ASSERT_EQ(backToMain(p, program), "");
  ASSERT_EQ(quitThroughGameMenu(p, program), "");

  SavedGame after;
  ASSERT_EQ(readAutosave(game.path(), after), "");
  const save::Design& built = after.players[0].Designs[0];
  EXPECT_EQ(built.Size, 2);
  EXPECT_EQ(built.Picture, 16);
  EXPECT_EQ(built.BuildDate, 35017);
  EXPECT_EQ(save::CString(built.Name), "Vel Warden 1");
  EXPECT_EQ(built.Weapons[0].Weapon, 1) << "the mounts stay";
  EXPECT_EQ(built.Weapons[0].Count, 2);
  EXPECT_EQ(save::encodePacked(after.players[0].Designs[4]),
            save::encodePacked(before.players[0].Designs[4]));
}

// The field whose rectangle starts at x1, y1, once the screen lists it.
std::optional<Player::Field> fieldAt(Player& p, int x1, int y1) {
  auto list = p.waitFieldList([&](const std::vector<Player::Field>& l) {
    return std::any_of(l.begin(), l.end(), [&](const auto& f) { return f.x1 == x1 && f.y1 == y1; });
  });
  if (!list) return std::nullopt;
  for (const auto& f : *list) {
    if (f.x1 == x1 && f.y1 == y1) return f;
  }
  return std::nullopt;
}

TEST_F(DesignScreen, TheBoxesMountAWeaponAndRefuseExcludingDevices) {
  ASSERT_EQ(setSettings(game.path(), {{7, 1}, {216, 0}}), "");
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "1"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  ASSERT_EQ(openDesign(p, program, 0), "");

  // Weapon row 0 (two of weapon 1) opens the weapons box over four rows:
  // none, weapon 5, weapon 3, weapon 1. Row 2 and Accept put weapon 3 in.
  p.click(300, 169 + 6);
  ASSERT_TRUE(p.waitField("A")) << withoutExeDataLines(program.err());
  auto row = fieldAt(p, 2 + 28, 87 + 24 + 2 * 14 + 19);
  ASSERT_TRUE(row) << p.state();
  p.click(*row);
  p.click(2 + 538 + 45, 87 + 24 + 102 + 130 + 13);  // Accept
  ASSERT_TRUE(fieldAt(p, 547, 443)) << "back on the design screen: " << p.state();

  // Special rows 0 and 1 take devices 1 and 2, which exclude each other:
  // the second is refused with both names.
  p.click(300, 319 + 6);
  auto device = fieldAt(p, 10 + 25, 120 + 89 + 16);
  ASSERT_TRUE(device) << p.state();
  p.click(*device);
  ASSERT_TRUE(fieldAt(p, 547, 443)) << p.state();
  p.click(300, 332 + 6);
  device = fieldAt(p, 10 + 25, 120 + 89 + 32);
  ASSERT_TRUE(device) << p.state();
  p.click(*device);
  EXPECT_TRUE(p.waitState("an Orrun Snare excludes a Tamber Lure")) << p.state();
  p.click(320, 240);  // the warning
  ASSERT_TRUE(fieldAt(p, 10 + 25, 120 + 89 + 32)) << p.state();
  p.key("esc");  // the box: nothing changes
  ASSERT_TRUE(fieldAt(p, 547, 443)) << p.state();
  p.click(547 + 20, 443 + 8);  // Build
  ASSERT_EQ(backToMain(p, program), "");
  ASSERT_EQ(quitThroughGameMenu(p, program), "");

  SavedGame after;
  ASSERT_EQ(readAutosave(game.path(), after), "");
  const save::Design& built = after.players[0].Designs[0];
  EXPECT_EQ(built.Weapons[0].Weapon, 3);
  EXPECT_EQ(built.Weapons[0].Count, 1);
  EXPECT_EQ(built.Specials[0] & 0x06, 0x02) << "device 1 stays, device 2 never came";
}

}  // namespace
}  // namespace starmantle::e2e
