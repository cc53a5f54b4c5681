// The ship view on a loaded game: a right click on a ship of the main
// screen's fleet box opens it, and its name field renames the ship.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "control_client.h"
#include "main_map.h"
#include "program.h"
#include "save/file.h"
#include "save/records.h"

namespace starmantle::e2e {
namespace {

using ShipView = OnFakegame;

constexpr int kFirstIconX = kFleetBoxX + 16 + 10, kFirstIconY = kFleetBoxY + 36 + 10;
// The view's name field, and a point of the view away from it.
constexpr int kNameX = 300, kNameY = 56;

TEST_F(ShipView, AShipIsRenamedInItsView) {
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "1"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ControlClient c(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.click(kIconX, kIconY);
  ASSERT_TRUE(p.waitField("+")) << program.err();
  auto right = c.Post("/click?x=" + std::to_string(kFirstIconX) +
                          "&y=" + std::to_string(kFirstIconY) + "&button=right",
                      "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(right && right->status == 200);
  // The view holds the screen's fields: its name field among them.
  ASSERT_TRUE(p.waitFieldList([](const std::vector<Player::Field>& l) {
    for (const auto& f : l) {
      if (f.x1 == 262 && f.y1 == 50) return true;
    }
    return false;
  })) << withoutExeDataLines(program.err());
  p.click(kNameX, kNameY);
  for (int i = 0; i < 16; ++i) p.key("backspace");
  p.text("nova");
  p.click(20, 460);
  ASSERT_TRUE(p.waitField("+")) << "the fleet box is back: " << withoutExeDataLines(program.err());
  ASSERT_EQ(quitThroughGameMenu(p, program), "");

  SavedGame saved;
  ASSERT_EQ(readAutosave(game.path(), saved), "");
  int named = 0;
  for (const save::Ship& s : saved.ships) {
    if (save::CString(s.Design.Name) == "nova") {
      ++named;
      EXPECT_EQ(s.Owner, 0);
    }
  }
  EXPECT_EQ(named, 1);
}

}  // namespace
}  // namespace starmantle::e2e
