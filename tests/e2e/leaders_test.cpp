// The leaders screen on SAVE1.GAM's game with its leaders: four colony
// leaders listed (offered 50, home governor 51, unposted 52 and 53) and
// two captains; a hire, a post to the second colony's star and a pool.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"
#include "save/file.h"
#include "save/records.h"

namespace starmantle::e2e {
namespace {

using Leaders = OnFakegame;
using Fields = std::vector<Player::Field>;

// The hidden name field of a listed leader's panel, slot s: (92, 34 +
// 109 s) to (296, 142 + 109 s).
int nameFields(const Fields& l) {
  int n = 0;
  for (const auto& f : l) n += f.x1 == 92 && f.x2 == 296 ? 1 : 0;
  return n;
}
int slotX() { return 194; }
int slotY(int s) { return 88 + 109 * s; }

// The star fields of the small map at (306, 235), each 12 x 13, in star
// order.
std::vector<Player::Field> starFields(const Fields& l) {
  std::vector<Player::Field> out;
  for (const auto& f : l) {
    if (f.x2 - f.x1 == 11 && f.y2 - f.y1 == 12 && f.x1 >= 300 && f.y1 >= 225) out.push_back(f);
  }
  return out;
}

TEST_F(Leaders, HirePostAndPool) {
  ASSERT_TRUE(base::writeFileAtomic(game.path() / "SAVE1.GAM", fakegame::firstSaveWithLeaders()));
  Running program(args({"-control", ":0", "-load", "1"}));
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.key("L");
  ASSERT_TRUE(p.waitScreen("leaders")) << withoutExeDataLines(program.err());

  // The colony view lists the four colony leaders, the ship view
  // the two captains.
  p.key("C");
  ASSERT_TRUE(p.waitFieldList([](const Fields& l) { return nameFields(l) == 4; }))
      << withoutExeDataLines(program.err());
  p.key("S");
  ASSERT_TRUE(p.waitFieldList([](const Fields& l) { return nameFields(l) == 2; }))
      << withoutExeDataLines(program.err());
  p.key("C");
  ASSERT_TRUE(p.waitFieldList([](const Fields& l) { return nameFields(l) == 4; }));

  // Hire mode, leader 50 (slot 0), and the hire popup's button: the
  // treasury of 100 BC pays his cost of 100.
  p.key("H");
  ASSERT_TRUE(p.waitFieldList([](const Fields& l) {
    for (const auto& f : l) {
      if (f.hotkey == "X") return true;  // hire mode's cancel
    }
    return false;
  }));
  p.click(slotX(), slotY(0));
  // The popup (300 x 460, centred) has its hire button at (345, 236).
  ASSERT_TRUE(p.waitFieldList([](const Fields& l) {
    for (const auto& f : l) {
      if (f.x1 == 345 && f.y1 == 236) return true;
    }
    return false;
  })) << withoutExeDataLines(program.err());
  p.click(400, 247);
  ASSERT_TRUE(p.waitFieldList([](const Fields& l) { return nameFields(l) == 4; }));
  ASSERT_TRUE(p.waitState("\"bc\": 0")) << withoutExeDataLines(program.err());

  // The second colony's star (3) on the map, then leader 52 (slot 2), yes.
  auto map = p.waitFieldList([](const Fields& l) { return starFields(l).size() >= 4; });
  ASSERT_TRUE(map);
  p.click(starFields(*map)[3]);
  p.click(slotX(), slotY(2));
  ASSERT_TRUE(p.waitState("\"box_kind\"")) << p.state();
  p.key("Y");

  // Pool mode, then leader 51 (slot 1), the home's governor.
  ASSERT_TRUE(p.waitFieldList([](const Fields& l) { return nameFields(l) == 4; }));
  p.key("P");
  p.click(slotX(), slotY(1));
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("main")) << withoutExeDataLines(program.err());
  ASSERT_EQ(quitThroughGameMenu(p, program), "");

  auto f = save::File::Open(game.path() / "SAVE10.GAM");
  ASSERT_TRUE(f) << f.error().text();
  std::array<save::Leader, 67> leaders{};
  std::array<save::Star, 72> stars{};
  std::array<save::Player, 8> players{};
  ASSERT_TRUE(f->DecodeBlock("leaders", leaders));
  ASSERT_TRUE(f->DecodeBlock("star", stars));
  ASSERT_TRUE(f->DecodeBlock("player", players));
  EXPECT_EQ(leaders[50].Status, 0);
  EXPECT_EQ(leaders[50].Owner, 0);
  EXPECT_EQ(players[0].BC, 0);
  EXPECT_EQ(leaders[52].Status, 1);
  EXPECT_EQ(leaders[52].ETA, 5);
  EXPECT_EQ(leaders[52].Location, 3);
  EXPECT_EQ(stars[3].Officer[0], 52);
  EXPECT_EQ(leaders[51].Status, 0);
  EXPECT_EQ(leaders[51].ETA, 0);
  EXPECT_EQ(leaders[51].Location, -1);
  EXPECT_EQ(stars[0].Officer[0], -1);
}

}  // namespace
}  // namespace starmantle::e2e
