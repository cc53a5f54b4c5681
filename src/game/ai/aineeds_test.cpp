#include <gtest/gtest.h>

#include "game/ai/ai_fixture_test.h"
#include "game/ai/needs.h"
#include "game/ai/services.h"

namespace starmantle::game {
namespace {

// Four empires, each with two warships whose strengths against every
// other empire differ.
class ShipStrengthNeedsTest : public AiTest {
 protected:
  void SetUp() override {
    AiTest::SetUp();
    s.NumPlayers = 4;
    star(0, 0, 0);
    for (int i = 0; i < 8; ++i) {
      warship(i, i / 2, 0, 0, 0);
      for (int p = 0; p < 4; ++p)
        ai().setU16(aiArena::at(shipStrengths) + i * 16 + p * 2,
                    static_cast<std::uint32_t>(100 * (i + 1) + 17 * p * p + 3 * i * p));
    }
  }
  void neighbours(int p, std::initializer_list<int> of) {
    const std::int64_t info = aiArena::at(playerInfo) + p * 58;
    ai().setU16(info + 12, static_cast<std::uint32_t>(of.size()));
    for (int i = 0; i < 8; ++i) ai().setU8(info + 14 + i, 0);
    for (const int i : of) ai().setU8(info + 14 + i, 1);
  }
};

// The empire's tally reads each ship's mean as meanShipStrength gives it,
// whatever the owner's neighbours, the humans and the eliminated are.
TEST_F(ShipStrengthNeedsTest, TallyReadsEachShipsMean) {
  struct setup {
    const char* name;
    std::initializer_list<int> neighboursOf0, humans, eliminated;
  };
  const setup cases[] = {
      {"no neighbours, no human", {}, {}, {}},
      {"no neighbours, humans", {}, {1, 3}, {}},
      {"no neighbours, a human eliminated", {}, {1, 3}, {3}},
      {"computer neighbours", {1, 2}, {}, {}},
      {"human neighbours", {1, 3}, {1, 3}, {}},
      {"both, the human weaker", {1, 2}, {1}, {}},
      {"both, the computer weaker", {2, 3}, {3}, {}},
      {"a neighbour eliminated", {1, 2, 3}, {2}, {1}},
  };
  for (const setup& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& p : s.Players) p.Objective = 2, p.Eliminated = 0;
    for (const int h : c.humans) s.Players[static_cast<std::size_t>(h)].Objective = 100;
    for (const int e : c.eliminated) s.Players[static_cast<std::size_t>(e)].Eliminated = 1;
    neighbours(0, c.neighboursOf0);
    neighbours(1, {0, 2});
    neighbours(2, {});
    neighbours(3, {0});
    s.Ships[3].Status = 6;  // queued: in the first sum only
    computeEmpireBuildingNeeds(g);
    const aiBuildNeeds& n = *g.needs;
    for (int p = 0; p < 4; ++p) {
      const std::int32_t a = meanShipStrength(g, 2 * p), b = meanShipStrength(g, 2 * p + 1);
      EXPECT_EQ(n.strengthVsShips[static_cast<std::size_t>(3 * p)], a + b) << p;
      EXPECT_EQ(n.strengthVsShips[static_cast<std::size_t>(3 * p + 1)], p == 1 ? a : a + b) << p;
    }
  }
  // By hand: ship 0 is 117 against its human neighbour and 168 against its
  // computer one; the human's being the lower, the two are weighed.
  for (auto& p : s.Players) p.Objective = 2, p.Eliminated = 0;
  s.Players[1].Objective = 100;
  neighbours(0, {1, 2});
  const int human = 100 + 17, computer = 100 + 68;
  const int k = g.exe->u8(0xCF38A + std::min<std::uint32_t>(g.settings.Data[212], 4));
  EXPECT_EQ(meanShipStrength(g, 0), (human * k + computer) / (k + 1));
}

}  // namespace
}  // namespace starmantle::game
