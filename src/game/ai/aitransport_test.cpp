/*
 * Runs the landing and the movement of transports over tables of cases. The first test calls
 * unloadTransports directly around the infantry limit; the other two place transport 4 at star 0,
 * run analyse, take a move state and let moveTransports decide. Ships are set up anew for each
 * case because a landing uses them up.
 */
#include <gtest/gtest.h>

#include "game/ai/fleets_fixture_test.h"
#include "game/turn/turn_colony.h"

namespace starmantle::game {
namespace {

class TransportTest : public FleetTest {
 protected:
  Ship& transport(int i, int star) {
    Ship& sh = at(i, 0, star);
    sh.Design.Type = 2;
    return sh;
  }
};

TEST_F(TransportTest, UnloadingStopsAtTheInfantryLimit) {
  Colony& c = s.Colonies[0];
  const int limit = colonyInfantryLimit(g, c);
  const struct {
    int marines;
    std::vector<std::int16_t> ships;
    int used;
  } cases[] = {
      {limit - 1, {4, 5, -1}, 1},  // ends 3 above the limit
      {limit, {4, 5, -1}, 0},
      {0, {}, 0},
      {limit - 5, {4, 5, 6}, 2},
  };
  // Starting at limit - 5, the first ship brings limit - 1, still below the limit, so the second
  // lands as well and the third is left over.
  for (const auto& k : cases) {
    for (int i = 4; i <= 6; ++i) transport(i, 0);
    c.Marines = static_cast<std::int16_t>(k.marines);
    s.Players[0].FleetSizeScore = -1;
    EXPECT_EQ(unloadTransports(g, 0, k.ships), k.used) << k.marines;
    EXPECT_EQ(c.Marines, k.marines + 4 * k.used);
    EXPECT_EQ(s.Ships[4].Status, k.used >= 1 ? 5 : 0);
  }
}

TEST_F(TransportTest, LandingAtOwnColoniesByDifficulty) {
  const struct {
    int difficulty, objective;
    bool lands;
  } cases[] = {{0, 1, false}, {1, 2, false}, {1, 1, true}, {2, 2, true}};
  for (const auto& c : cases) {
    g.settings.Data[212] = static_cast<std::uint8_t>(c.difficulty);
    s.Players[0].Objective = static_cast<std::uint8_t>(c.objective);
    s.Ships[4] = Ship{};
    transport(4, 0);
    s.Colonies[0].Marines = 0;
    analyse();
    // Written after analyse() so that the analysis cannot overwrite it; it makes the colony a
    // target whatever its marines.
    ai().setU8(aiArena::at(colonyInfo) + 0 * 7 + 5, 1);  // rivals expected there
    aiMoveState m = move(0);
    moveTransports(g, m);
    EXPECT_EQ(s.Ships[4].Status, c.lands ? 5 : 0) << c.difficulty << " " << c.objective;
    EXPECT_EQ(s.Colonies[0].Marines, c.lands ? 4 : 0);
  }
}

TEST_F(TransportTest, TransportsFollowTheAssaultFleets) {
  g.settings.Data[212] = 0;
  const struct {
    const char* name;
    int fleetLocation, fleetStatus, eta;
    int want;
  } cases[] = {
      {"a fleet at its own star: it stays", 0, 0, 0, 0},
      {"a fleet coming to star 1 later: it waits", 501, 1, 5, 0},
      {"a fleet reaching star 1 with it", 501, 1, 2, 1},
  };
  // ETA 2 is stored as 3, so following needs a flight of exactly 2 turns; ETA 5, stored as 6,
  // makes the same flight too early.
  for (const auto& c : cases) {
    s.Ships[4] = Ship{};
    transport(4, 0);
    s.Ships[0] = Ship{};
    Ship& f = warship(0, 0, 0, 10, 1);
    f.AIMission = 1;
    f.Location = static_cast<std::int16_t>(c.fleetLocation);
    f.Status = static_cast<std::uint8_t>(c.fleetStatus);
    f.ETA = static_cast<std::uint8_t>(c.eta);
    analyse();
    aiMoveState m = move(0);
    moveTransports(g, m);
    EXPECT_EQ(dest(4), c.want) << c.name;
  }
}

}  // namespace
}  // namespace starmantle::game
