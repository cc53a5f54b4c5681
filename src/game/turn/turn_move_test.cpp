#include "game/turn/turn_move.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <memory>
#include <vector>

#include "game/core/game.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/turn/turn_fixture_test.h"

namespace starmantle::game {
namespace {

class MovePhaseTest : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    star(0, 100, 100);
    star(1, 400, 100);
    star(2, 100, 400);
  }
  Ship& flying(int i, int owner, int x, int y, int location, int speed) {
    Ship& sh = ship(i, owner, x, y);
    sh.Location = static_cast<std::int16_t>(location);
    sh.Status = location >= 1000 ? 2 : 1;
    sh.Speed = static_cast<std::int8_t>(speed);
    sh.ETA = 5;
    sh.AIMission = 3;
    return sh;
  }
};

TEST_F(MovePhaseTest, ShipsAdvanceOneTurnAndLand) {
  flying(0, 0, 100, 100, 501, -1);    // speed -1: lands whatever the distance
  flying(1, 0, 100, 100, 1001, 2);    // departing: in flight, 60 units on
  flying(2, 1, 390, 100, 501, 1);     // within a step: lands
  Ship& idle = ship(3, 1, 100, 100);  // at a star: only its mission cleared
  idle.Status = 0;
  idle.AIMission = 4;
  flying(4, 0, 100, 100, 500 + 80, 1);  // no such star: toward (0, 0)
  moveAllShipsTowardStars(g);
  const Ship* sh = s.Ships.data();
  EXPECT_EQ(sh[0].Status, 0);
  EXPECT_EQ(sh[0].Location, 1);
  EXPECT_EQ(sh[0].X, 400);
  EXPECT_EQ(sh[0].AIMission, 0);
  EXPECT_EQ(sh[1].Status, 1);
  EXPECT_EQ(sh[1].Location, 501);
  EXPECT_EQ(sh[1].X, 160);
  EXPECT_EQ(sh[1].Y, 100);
  EXPECT_EQ(sh[1].ETA, 4);
  EXPECT_EQ(sh[1].AIMission, 3);
  EXPECT_EQ(sh[2].Status, 0);
  EXPECT_EQ(sh[2].Location, 1);
  EXPECT_EQ(sh[3].AIMission, 0);
  EXPECT_EQ(sh[3].Status, 0);
  EXPECT_EQ(sh[4].Status, 1);
  EXPECT_LT(sh[4].X, 100);
  EXPECT_EQ(g.stale, (std::vector<staleSpan>{{"ship", 129 * 4 + 103, 4}}));
}

TEST_F(MovePhaseTest, LandingsMarkVisitsOnce) {
  s.Players[0].Objective = 100;
  Star& central = s.Stars[1];
  central.Special = 11;
  central.ColonizePromptOff = 0b11;
  central.Unknown66 = 9;
  Ship& colonyShip = ship(0, 0, 0, 0);
  colonyShip.Design.Type = 1;
  makeShipArriveAtStar(g, 0, 1);
  EXPECT_EQ(central.Visited, 0b01);
  EXPECT_EQ(central.SpecialPopup, 0b01);
  EXPECT_EQ(central.ColonizePromptOff, 0b10);
  EXPECT_EQ(central.Unknown66, 0);
  EXPECT_EQ(s.EventData[32][0], 0);
  EXPECT_EQ(s.EventData[32][1], 1);
  EXPECT_EQ(s.SomethingHappened[0], 1);
  // A second landing of the same empire changes neither bit; another
  // empire's first landing at the visited central star marks no event.
  central.SpecialPopup = 0;
  s.EventData[32] = {};
  makeShipArriveAtStar(g, 0, 1);
  EXPECT_EQ(central.SpecialPopup, 0);
  ship(1, 1, 0, 0);
  makeShipArriveAtStar(g, 1, 1);
  EXPECT_EQ(central.Visited, 0b11);
  EXPECT_EQ(central.SpecialPopup, 0b10);
  EXPECT_EQ(s.EventData[32][1], 0);
  // Monsters visit nobody; owner 13 forgets its build date.
  Ship& beast = ship(2, 13, 0, 0);
  beast.Design.BuildDate = 77;
  s.Stars[2].IgnoreCombat = 0xFF;
  makeShipArriveAtStar(g, 2, 2);
  EXPECT_EQ(beast.Design.BuildDate, 0);
  EXPECT_EQ(s.Stars[2].Visited, 0);
  EXPECT_EQ(s.Stars[2].IgnoreCombat, 0);
}

TEST_F(MovePhaseTest, ANetworkGameClearsDiscoveryPopupsFirst) {
  for (int i = 0; i < 3; ++i) s.Stars[static_cast<std::size_t>(i)].SpecialPopup = 0xFF;
  flying(0, 0, 100, 100, 502, -1);
  g.gameType = 2;
  moveAllShipsTowardStars(g);
  EXPECT_EQ(s.Stars[0].SpecialPopup, 0);
  EXPECT_EQ(s.Stars[1].SpecialPopup, 0);
  EXPECT_EQ(s.Stars[2].SpecialPopup, 0b01);
}

TEST_F(MovePhaseTest, ShipsBeyondSupplyRangeRetreat) {
  // Empire 0: colonies at stars 0 and 3; range 4 parsecs (120 units),
  // extended 6 (180).
  star(3, 100, 130);
  star(4, 250, 100);  // 150 from star 0: only in the extended range
  star(5, 400, 400);  // beyond both
  colonyAt(0, 0, 0, 0);
  colonyAt(1, 0, 3, 0);
  s.Players[0].FuelRange = 4;
  s.Players[0].FTLSpeed = 2;
  const auto ranged = [&](int i, int star, bool longRange) {
    at(i, 0, star).Design.Specials[1] = longRange ? 0x08 : 0;
  };
  ranged(0, 4, true);   // stays
  ranged(1, 4, false);  // retreats
  ranged(2, 5, true);   // retreats
  ranged(3, 3, false);  // at a colony: stays
  loseOutOfRangeShips(g);
  EXPECT_EQ(s.Ships[0].Status, 0);
  EXPECT_EQ(s.Ships[3].Status, 0);
  // Each to its nearest colony star, in flight.
  EXPECT_EQ(s.Ships[1].Status, 1);
  EXPECT_EQ(s.Ships[1].Location, 500 + 0);
  EXPECT_EQ(s.Ships[2].Status, 1);
  EXPECT_EQ(s.Ships[2].Location, 500 + 3);
  starTable in{}, ext{};
  computeStarsInRangeOfPlayer(s, in, ext, 0);
  EXPECT_EQ((std::array{in[0], in[3], in[4], in[5], in[6]}),
            (std::array{true, true, false, false, false}));
  EXPECT_EQ((std::array{ext[0], ext[3], ext[4], ext[5], ext[6]}),
            (std::array{true, true, true, false, false}));
}

// An empire's retreats come first for the empires after it: a ship back from
// Veydres stands at its portal star only from then on, and its own empire's
// pass still sends it home from there.
TEST_F(MovePhaseTest, AShipBackFromVeydresBeyondRangeRetreatsInTheSameStep) {
  colonyAt(0, 0, 0, 0);
  colonyAt(1, 1, 1, 0);
  s.Players[0].FuelRange = 4;
  s.Players[0].FTLSpeed = 2;
  s.Players[1].FuelRange = 4;
  s.Stars[2].DimensionalPortal = 0b01;  // empire 0's only portal, far from its colony
  Ship& back = at(0, 0, 0, 3);
  back.Location = 3;  // Veydres in a galaxy of three stars
  at(1, 1, 1);        // empire 1's, at its colony: stays
  loseOutOfRangeShips(g);
  EXPECT_EQ(back.Status, 1);
  EXPECT_EQ(back.Location, 500 + 0);
  EXPECT_EQ(s.Ships[1].Status, 0);
}

// Each empire's retreat pass gives every monster that may flee and still
// stands its draw, and loses the ships marked in that pass; the Veydrans and
// owner 10 leave in the first.
TEST_F(MovePhaseTest, EveryEmpiresPassDrawsForTheStandingMonsters) {
  s.NumPlayers = 3;
  // No colonies: every empire ship is out of range and has nowhere to go.
  at(0, 0, 1);
  at(1, 1, 2);
  const auto monster = [&](int i, int owner) { at(i, owner, 0).Design.FTLSpeed = 1; };
  monster(2, 12);
  monster(3, 13);  // never flees
  monster(4, 10);  // always flees
  monster(5, 8);
  monster(6, 11);
  random::Source expected = s.Random;
  std::array<bool, 7> standing{};
  standing.fill(true);
  standing[4] = standing[5] = false;
  for (int pass = 0; pass < 3; ++pass) {
    for (const int i : {6, 2}) {
      if (standing[static_cast<std::size_t>(i)] && expected.Random(2) == 1)
        standing[static_cast<std::size_t>(i)] = false;
    }
  }
  loseOutOfRangeShips(g);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const bool stands = i == 3 || (i > 1 && standing[static_cast<std::size_t>(i)]);
    EXPECT_EQ(s.Ships[static_cast<std::size_t>(i)].Status, stands ? 0 : 5);
  }
  for (int k = 0; k < 4; ++k) EXPECT_EQ(s.Random.Random(1000), expected.Random(1000));
}

// The retreat messages copy what the range tests leave behind: the pass
// leaves it as each empire's whole range tables would, however few stars
// its ships wait at.
TEST_F(MovePhaseTest, RangeResidueIsTheWholeTablesOne) {
  star(3, 100, 130);
  star(4, 250, 100);
  star(5, 700, 700);
  struct Case {
    const char* name;
    std::vector<int> colonyStars;  // empire 0's
    bool allied;                   // empire 1 (colony at star 5) allied to empire 0
  };
  const Case cases[] = {
      {"star 0 far from the colonies", {3}, false},
      {"star 0 a colony star: the last test stops short", {0, 3}, false},
      {"stars 0..2 colony stars", {0, 1, 2}, false},
      {"an ally's colonies searched too", {0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& st : s.Stars) st.ColonyOwners = 0;
    for (auto& col : s.Colonies) col.Owner = -1;
    int n = 0;
    for (const int st : c.colonyStars) colonyAt(n++, 0, st, 0);
    colonyAt(n, 1, 5, 0);
    s.Players[0].TreatyStatus[1] = c.allied ? 2 : 0;
    s.Players[0].FuelRange = 4;
    s.Players[1].FuelRange = 2;
    at(0, 0, 4).Design.Specials[1] = 0x08;  // in the extended range: stays
    at(1, 1, 5);                            // at its colony: stays
    s.rangeResidue = {7, 7, 7, 7};
    auto expected = std::make_unique<State>(s);
    starTable in{}, ext{};
    for (int p = 1; p >= 0; --p) computeStarsInRangeOfPlayer(*expected, in, ext, p);
    loseOutOfRangeShips(g);
    EXPECT_EQ(s.Ships[0].Status, 0);
    EXPECT_EQ(s.Ships[1].Status, 0);
    const RangeResidue& r = s.rangeResidue;
    const RangeResidue& e = expected->rangeResidue;
    EXPECT_EQ((std::array{r.player, r.rng}), (std::array{e.player, e.rng}));
    EXPECT_EQ((std::array{r.aux1Ret, r.aux1ECX}), (std::array{e.aux1Ret, e.aux1ECX}));
  }
}

// The refresh after a battle or a retreat skips a rebuild that would change
// nothing; every change it reads, and stacks touched by anyone else, still
// rebuild them.
class IconRefreshTest : public MovePhaseTest {
 protected:
  // What a rebuild decides: stacks, icons, the sort keys left, star owners.
  std::vector<int> results() const {
    const shipStacks& k = *g.stacks;
    std::vector<int> out{k.count, k.nextFree, k.iconCount};
    for (int i = 0; i < k.count; ++i) out.push_back(k.start[static_cast<std::size_t>(i)]);
    for (int i = 0; i < k.nextFree; ++i) {
      const shipNode& n = k.node[static_cast<std::size_t>(i)];
      out.insert(out.end(), {n.ship, n.next, n.selected});
    }
    for (int i = 0; i < k.iconCount; ++i) {
      const shipIcon& c = k.icon[static_cast<std::size_t>(i)];
      out.insert(out.end(), {c.node, c.location, c.slot, c.x, c.y});
    }
    out.insert(out.end(), k.typeKeys.begin(), k.typeKeys.begin() + 16);
    out.push_back(k.icon[kMaxIcons - 1].x);
    for (const Star& st : s.Stars) out.push_back(st.Owner);
    return out;
  }
  // The refresh leaves what a plain rebuild over the same state leaves.
  void expectFresh() {
    updateShipIconsInBetweenTurns(g);
    const std::vector<int> refreshed = results();
    s.updateStarOwners();
    buildShipIcons(g);
    setShipIconXYs(g);
    EXPECT_EQ(refreshed, results());
  }
};

TEST_F(IconRefreshTest, EveryInputChangeRebuilds) {
  s.PlayerNum = 0;
  star(3, 130, 100);  // 1 parsec from star 0
  star(4, 190, 100);  // 3 parsecs from star 0
  colonyAt(0, 0, 0, 0);
  colonyAt(1, 1, 1, 0);
  colonyAt(2, 1, 2, 0);  // not seen as empire 1's until the player meets it
  colonyAt(3, 1, 3, 1);
  colonyAt(4, 1, 4, 1);  // past the first four colonies
  at(0, 0, 0).Design.Size = 2;
  at(1, 0, 0).Design.Size = 4;       // sorts first in the stack
  at(2, 1, 3);                       // within sight of the colony at star 0
  at(3, 1, 4);                       // out of its sight
  at(4, 10, 2).Design.FTLSpeed = 0;  // a stationary monster, seen once its star is visited
  // A planet of star 4 still lists a colony past the count.
  s.Stars[4].Planets[0] = 20;
  s.Planets[20].Star = 4;
  s.Planets[20].Colony = 5;
  s.Colonies[5].Owner = -1;
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"nothing", [] {}},
      {"a ship moves", [&] { at(0, 0, 2); }},
      {"a ship is lost", [&] { s.Ships[1].Status = 5; }},
      {"a colony changes hands", [&] { s.Colonies[1].Owner = 0; }},
      {"a colony past the count that a planet lists changes hands",
       [&] { s.Colonies[5].Owner = 0; }},
      {"a lookout is built", [&] { s.Colonies[0].Buildings[41] = 1; }},
      {"the fifth colony changes hands", [&] { s.Colonies[4].Owner = 0; }},
      {"a damaged special hides a ship", [&] { s.Ships[2].DamagedSpecials[0] = 0x40; }},
      {"the player meets an empire", [&] { s.Players[0].Contact[1] = 1; }},
      {"the player visits a monster's star", [&] { s.Stars[2].Visited |= 1; }},
      {"a ship is built", [&] { at(5, 1, 0); }},
      {"another player's view", [&] { s.PlayerNum = 1; }},
      {"the stacks were rebuilt elsewhere", [&] { g.stacks->count = 0; }},
      {"a stack was selected", [&] { g.stacks->node[0].selected = 1; }},
      {"a sort key was overwritten", [&] { g.stacks->typeKeys[1] = 99; }},
      {"an icon past the last was written", [&] { g.stacks->icon[kMaxIcons - 1].x = 5; }},
      {"a star owner was written", [&] { s.Stars[1].Owner = 5; }},
      // A ship that moves rebuilds the stacks; the owners still follow
      // (each change from where the rows before left it).
      {"a ship moves as a colony changes hands back",
       [&] { at(0, 0, 1), s.Colonies[1].Owner = 1; }},
      {"a ship moves as the view changes back", [&] { at(0, 0, 3), s.PlayerNum = 0; }},
      {"a ship moves over a written star owner", [&] { at(0, 0, 0), s.Stars[1].Owner = 5; }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    updateShipIconsInBetweenTurns(g);
    change();
    expectFresh();
  }
}

// A ship of a design type with no sort key of its own takes the key the
// last sort left, so a second rebuild over the same state can reorder.
TEST_F(IconRefreshTest, UnkeyedShipsAlwaysRebuild) {
  s.PlayerNum = 0;
  at(0, 0, 0).Design.Type = 3;
  at(1, 0, 0).Design.Size = 1;  // key 50
  at(2, 0, 1).Design.Size = 9;  // key 450, left in the keys for the next sort
  g.stacks->typeKeys.fill(0);
  updateShipIconsInBetweenTurns(g);
  EXPECT_EQ(g.stacks->node[0].ship, 1);
  updateShipIconsInBetweenTurns(g);
  EXPECT_EQ(g.stacks->node[0].ship, 0);
}

TEST_F(MovePhaseTest, MonsterChangesGoToTheirEventSlots) {
  eventMonsterUpdate(s, 12, 7, 3);
  EXPECT_EQ(s.EventData[21][0], 3);
  EXPECT_EQ(s.EventData[21][1], 4);
  EXPECT_EQ(s.EventData[21][3], 7);
  eventMonsterUpdate(s, 10, -1, 5);
  EXPECT_EQ(s.EventData[19][5], 5);
  EXPECT_EQ(s.EventData[19][2], 0);
  eventMonsterUpdate(s, 14, -1, -1);
  EXPECT_EQ(s.EventData[23][0], 0xFF);
  EXPECT_EQ(s.EventData[23][2], 20);
  EXPECT_EQ(s.EventData[23][5], 0xFF);
  EXPECT_EQ(s.EventData[23][6], 0xFF);
  const auto before = s.EventData;
  eventMonsterUpdate(s, 9, 1, 1);
  eventMonsterUpdate(s, 15, 1, 1);
  EXPECT_EQ(s.EventData, before);
}

// A thread's static thread-local storage is carved out of its own stack.
// Libraries start threads with small stacks (the audio device's has
// 64 KB), so the game's thread-local memos must stay small: a thread that
// size must keep most of its stack to run on.
TEST(ThreadRoom, ASixtyFourKilobyteThreadKeepsMostOfItsStack) {
  constexpr std::size_t kStack = 64 * 1024;
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, kStack), 0);
  std::size_t room = 0;
  pthread_t t;
  const auto measure = [](void* out) -> void* {
    pthread_attr_t own;
    void* low = nullptr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &own) == 0) {
      pthread_attr_getstack(&own, &low, &size);
      pthread_attr_destroy(&own);
    }
    const auto* here = static_cast<const char*>(__builtin_frame_address(0));
    *static_cast<std::size_t*>(out) =
        low == nullptr ? 0 : static_cast<std::size_t>(here - static_cast<const char*>(low));
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&t, &attr, +measure, &room), 0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_GE(room, kStack / 2) << "bytes of stack left to a 64 KB thread";
}

}  // namespace
}  // namespace starmantle::game
