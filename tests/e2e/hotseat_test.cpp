// A hot-seat game (SAVE7.GAM): two humans share the machine and play the
// stardate one after the other before the turn runs for both.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "program.h"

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
  // Both have played: the turn runs and the choice begins again.
  ASSERT_TRUE(p.waitScreen("hot seat")) << program.err();
  ASSERT_EQ(rows(p).size(), 2u) << program.err();
  p.click(both[0]);
  ASSERT_TRUE(program.waitForLine("starmantle: hot seat: player 0 plays at stardate 35101"))
      << program.err();
}

}  // namespace
}  // namespace starmantle::e2e
