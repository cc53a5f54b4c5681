/*
 * Checks what killOfficer and moveOfficerToPool leave behind in the leader, the star's officer
 * table, the ship and the colony figures. The fixture builds one small world: star 3 with officers
 * 0, 7 and 8, ship 20 with officer 5, and a colony of empire 1 with a stale output. Each table row
 * resets that world, writes one leader into it, runs one of the two calls and compares all four
 * places.
 */
#include <gtest/gtest.h>

#include "game/galaxy/rules_fixture_test.h"
#include "game/turn/services.h"

namespace starmantle::game {
namespace {

class Officers : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    // No leader has an owner or a place at first, so a case sees only the leader it writes itself.
    for (auto& l : s.Leaders) l.Owner = -1, l.Location = -1;
    star(3, 10, 10).Officer = {0, 7, 8, -1, -1, -1, -1, -1};
    ship(20, 1, 10, 10).Officer = 5;
    // Empire 1's colony at star 3 with stale figures.
    s.PlanetCount = 1;
    s.Planets[0].Star = 3, s.Planets[0].Colony = 0, s.Planets[0].Size = 2;
    s.Stars[3].Planets[0] = 0;
    s.NumColonies = 1;
    Colony& c = s.Colonies[0];
    c.Owner = 1, c.Planet = 0, c.PopCount = 1, c.Queue.fill(-1);
    c.Colonists[0].SetRaceSlot(1), c.Colonists[0].SetAllegiance(1);
    c.Colonists[0].SetInPlace(true);
    // A marker: while Output[0] still reads 999, empire 1's colonies have not been recomputed.
    c.Output = {999, 999, 999, 999};
  }
  Leader& leader(int i, int type, int owner, int location, int status, int eta = 0) {
    Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    l.Type = static_cast<std::uint8_t>(type), l.Owner = static_cast<std::int8_t>(owner);
    l.Location = static_cast<std::int16_t>(location), l.Status = static_cast<std::int8_t>(status);
    l.ETA = static_cast<std::int8_t>(eta);
    return l;
  }
};

TEST_F(Officers, LeavingAPost) {
  struct Case {
    const char* name;
    bool kill;
    int leaderNo, type, owner, location, status, eta;
    // Status is a signed byte, so the stored 254 reads back as 254 - 256 = -2.
    int wantStatus;
    std::array<std::int8_t, 8> wantStarOfficers;
    int wantShipOfficer;
    bool recomputed;  // empire 1's colony figures
  };
  const std::array<std::int8_t, 8> kept = {0, 7, 8, -1, -1, -1, -1, -1};
  const std::vector<Case> cases = {
      {"colony leader dies", true, 7, 1, 1, 3, 0, 0, -2, {0, -1, 8, -1, -1, -1, -1, -1}, 5, true},
      {"colony leader to pool",
       false,
       7,
       1,
       1,
       3,
       0,
       2,
       0,
       {0, -1, 8, -1, -1, -1, -1, -1},
       5,
       true},
      {"marooned stays posted", false, 7, 1, 1, 3, 5, 0, 0, kept, 5, true},
      {"unemployed colony leader", true, 8, 1, -1, 3, 0, 0, -2, kept, 5, false},
      {"ship officer dies", true, 5, 0, 1, 20, 0, 0, -2, kept, -1, false},
      {"ship officer to pool", false, 5, 0, 1, 20, 1, 3, 0, kept, -1, false},
      // The ship has taken another officer since: only death clears it.
      {"stale ship post to pool", false, 6, 0, 1, 20, 1, 3, 0, kept, 5, false},
      {"stale ship post dies", true, 6, 0, 1, 20, 1, 3, -2, kept, -1, false},
      {"no post", true, 9, 0, 1, -1, 0, 0, -2, kept, 5, false},
  };
  for (const auto& c : cases) {
    // All cases share one fixture; this puts back the posts and the marker that the case before
    // may have changed.
    SetUp();
    leader(c.leaderNo, c.type, c.owner, c.location, c.status, c.eta);
    if (c.kill) {
      killOfficer(g, c.leaderNo);
    } else {
      moveOfficerToPool(g, c.leaderNo);
    }
    const Leader& l = s.Leaders[static_cast<std::size_t>(c.leaderNo)];
    EXPECT_EQ(l.Status, c.wantStatus) << c.name;
    EXPECT_EQ(l.ETA, 0) << c.name;
    EXPECT_EQ(l.Location, -1) << c.name;
    EXPECT_EQ(s.Stars[3].Officer, c.wantStarOfficers) << c.name;
    EXPECT_EQ(s.Ships[20].Officer, c.wantShipOfficer) << c.name;
    // The marooned leader keeps its star entry and still causes a recomputation, because only the
    // clearing of the post is skipped for status 5.
    EXPECT_EQ(s.Colonies[0].Output[0] != 999, c.recomputed) << c.name;
  }
}

// 67 is one past the last leader and -1 lies below the first. One log line is enough, so the two
// calls need not log separately.
TEST_F(Officers, LeaderOutsideTheTableIsLoggedAndIgnored) {
  killOfficer(g, 67);
  moveOfficerToPool(g, -1);
  EXPECT_GE(count("leader"), 1);
}

}  // namespace
}  // namespace starmantle::game
