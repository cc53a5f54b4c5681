// The fleet screen on a loaded game: the human's home fleet sent to star 3
// from the small map; the captured warship scrapped for a quarter of its
// cost and its unknown weapon; a relocation point set from the home star.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"
#include "save/records.h"

namespace starmantle::e2e {
namespace {

using Fleets = OnFakegame;

// SAVE1.GAM on the fleet screen's map (15, 52, 305 x 182, scale 20): the
// home stack's icon right of star 0, and the middles of stars 0 and 3.
constexpr int kHomeIconX = 34, kHomeIconY = 54;
constexpr int kFleetStar0X = 26, kFleetStar0Y = 61, kFleetStar3X = 90, kFleetStar3Y = 61;
constexpr int kCaptured = 9;  // "Warship 4", weapon 4 (application 9)

struct Session {
  explicit Session(const std::filesystem::path& game, std::vector<std::string> more = {})
      : program([&] {
          std::vector<std::string> a{"-headless", "-game", game.string(), "-control", ":0",
                                     "-load",     "1"};
          a.insert(a.end(), more.begin(), more.end());
          return a;
        }()) {}
  Running program;
};

TEST_F(Fleets, TheHomeFleetIsSentToStarThree) {
  Session s(game.path());
  auto port = controlPort(s.program);
  ASSERT_TRUE(port) << s.program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << s.program.err();
  p.key("f");
  ASSERT_TRUE(p.waitScreen("fleets")) << s.program.err();
  ASSERT_TRUE(p.waitField("A")) << s.program.err();
  p.click(kHomeIconX, kHomeIconY);
  p.key("a");
  p.click(kFleetStar3X, kFleetStar3Y);
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("main")) << s.program.err();
  ASSERT_EQ(quitThroughGameMenu(p, s.program), "");

  SavedGame saved;
  ASSERT_EQ(readAutosave(game.path(), saved), "");
  for (int i : {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(saved.ships[static_cast<std::size_t>(i)].Location, 1003);
    EXPECT_EQ(saved.ships[static_cast<std::size_t>(i)].Status, 2);
  }
  EXPECT_EQ(saved.ships[2].Location, 1);  // the other empire's ships stay
}

TEST_F(Fleets, TheCapturedShipIsScrappedAndAPointIsSet) {
  // Star 3 explored, so that new ships may gather there.
  ASSERT_TRUE(
      base::writeFileAtomic(game.path() / "SAVE1.GAM", fakegame::firstSaveWithStarThreeVisited()));
  const auto first = base::readFile(game.path() / "SAVE1.GAM");
  ASSERT_TRUE(first);
  // The technology draws follow the seed. The candidates are the fuel
  // cells and the armour, standing for application 0, which is never
  // granted, and the weapon: the first pick of seed 3 is the weapon.
  Session s(game.path(), {"-seed", "3"});
  auto port = controlPort(s.program);
  ASSERT_TRUE(port) << s.program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << s.program.err();
  p.key("f");
  ASSERT_TRUE(p.waitScreen("fleets")) << s.program.err();
  auto fields = p.waitFieldList([](const std::vector<Player::Field>& l) {
    return std::ranges::any_of(l, [](const auto& f) { return f.label == "Warship 4"; });
  });
  ASSERT_TRUE(fields) << s.program.err();
  const auto icon =
      std::ranges::find_if(*fields, [](const auto& f) { return f.label == "Warship 4"; });
  p.click(*icon);
  ASSERT_TRUE(p.waitField("S")) << s.program.err();
  p.key("s");
  ASSERT_TRUE(p.waitField("Y")) << s.program.err();
  p.key("y");
  // The box naming the gained technology.
  ASSERT_TRUE(p.waitState("\"box_kind\": \"message\"")) << s.program.err();
  p.click(320, 240);
  ASSERT_TRUE(p.waitField("R")) << s.program.err();
  p.key("r");
  p.click(kFleetStar0X, kFleetStar0Y);
  p.click(kFleetStar3X, kFleetStar3Y);
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("main")) << s.program.err();
  ASSERT_EQ(quitThroughGameMenu(p, s.program), "");

  SavedGame before, after;
  ASSERT_EQ(decodeSave(*first, before), "");
  ASSERT_EQ(readAutosave(game.path(), after), "");
  const save::Ship& ship = before.ships[kCaptured];
  EXPECT_EQ(after.players[0].BC, before.players[0].BC + ship.Design.Cost / 4);
  EXPECT_EQ(after.ships[kCaptured].Status, 5);
  EXPECT_EQ(after.players[0].AppStatus[9], 3);
  EXPECT_EQ(after.stars[0].Relocation[0], 3);
}

}  // namespace
}  // namespace starmantle::e2e
