#include "game/galaxy/ships.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "game/galaxy/map_fixture_test.h"
#include "game/galaxy/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

class StackTest : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    s.NumPlayers = 4;
  }
  // The slots of the icons in icon order.
  std::vector<int> slots() const {
    std::vector<int> out;
    for (int i = 0; i < g.stacks->iconCount; ++i)
      out.push_back(g.stacks->icon[static_cast<std::size_t>(i)].slot);
    return out;
  }
  // The local player's colony, star 0's first planet, at (0, 0).
  save::Colony& ownColonyAtOrigin() {
    star(0, 0, 0).Planets[0] = 0;
    s.PlanetCount = 1;
    s.Planets[0].Star = 0;
    s.Planets[0].Colony = 0;
    s.NumColonies = 1;
    s.Colonies[0].Owner = 0;
    s.Colonies[0].Planet = 0;
    return s.Colonies[0];
  }
  // The ships of a stack in list order.
  std::vector<int> stackShips(int stack) const {
    std::vector<int> out;
    const shipStacks& k = *g.stacks;
    for (int n = k.start[static_cast<std::size_t>(stack)]; n != -1;
         n = k.node[static_cast<std::size_t>(n)].next)
      out.push_back(k.node[static_cast<std::size_t>(n)].ship);
    return out;
  }
};

TEST_F(StackTest, ADepartingShipFormsItsOwnStack) {
  star(0, 100, 100);
  star(1, 300, 100);
  ship(0, 0, 100, 100).Location = 0;
  ship(1, 0, 100, 100).Location = 1001;
  buildShipIcons(g);
  EXPECT_EQ(g.stacks->count, 2);
  EXPECT_EQ(slots(), (std::vector<int>{kSlotMain, kSlotDeparting}));
}

// A stack is one owner at one place with one location: a ship that
// differs from the first in any of those starts a stack of its own, one
// that differs in its status alone joins it.
TEST_F(StackTest, StacksAreOneOwnerPlaceAndLocation) {
  s.Players[0].Picks[27] = 1;  // every stack shows
  star(0, 100, 100);
  const std::vector<std::pair<const char*, std::function<void(save::Ship&)>>> changes = {
      {"status", [](save::Ship& sh) { sh.Status = 2; }},
      {"owner", [](save::Ship& sh) { sh.Owner = 1; }},
      {"location", [](save::Ship& sh) { sh.Location = 1000; }},
      {"x", [](save::Ship& sh) { sh.X = 101; }},
      {"y", [](save::Ship& sh) { sh.Y = 99; }},
  };
  for (const auto& [field, change] : changes) {
    SCOPED_TRACE(field);
    ship(0, 0, 100, 100).Location = 0;
    save::Ship& other = ship(1, 0, 100, 100);
    other.Location = 0;
    other.Status = 0;
    change(other);
    ship(2, 0, 100, 100).Location = 0;
    buildShipIcons(g);
    const bool joins = std::string_view(field) == "status";
    ASSERT_EQ(g.stacks->count, joins ? 1 : 2);
    EXPECT_EQ(stackShips(0), joins ? (std::vector<int>{0, 1, 2}) : (std::vector<int>{0, 2}));
  }
}

TEST_F(StackTest, TheLocalStackTakesTheMainSlot) {
  star(0, 100, 100);
  for (int i = 0; i < 4; ++i) ship(i, i == 1 ? 0 : i == 0 ? 1 : i, 100, 100).Location = 0;
  buildShipIcons(g);
  // Owner 1 came first; the local player's stack takes slot 0 from it.
  EXPECT_EQ(slots(), (std::vector<int>{2, 0, 3, 3}));
}

TEST_F(StackTest, WarshipsComeBeforeColonyShips) {
  star(0, 100, 100);
  ship(0, 0, 100, 100).Design.Type = 1;
  save::Ship& war = ship(1, 0, 100, 100);
  war.Design.Size = 2;
  war.Design.Picture = 5;
  g.stacks->typeKeys[2] = 77;
  buildShipIcons(g);
  EXPECT_EQ(stackShips(0), (std::vector<int>{1, 0}));
  EXPECT_EQ(g.stacks->typeKeys[1], 105);
  EXPECT_EQ(g.stacks->typeKeys[3], -1);
  // A single ship is not sorted and writes only its own pair.
  s.NumShips = 1;
  g.stacks->typeKeys[2] = 77;
  buildShipIcons(g);
  EXPECT_EQ(g.stacks->typeKeys[1], -1);
  EXPECT_EQ(g.stacks->typeKeys[2], 77);
}

TEST_F(StackTest, DetectionByHullSizeAndScannerRange) {
  ownColonyAtOrigin();
  for (int size : {1, 2}) {
    SCOPED_TRACE(size);
    save::Ship& enemy = ship(0, 1, 120, 0);  // 4 parsecs from the colony
    enemy.Status = 1;
    enemy.Location = 500;
    enemy.Design.Size = static_cast<std::uint8_t>(size);
    buildShipIcons(g);
    EXPECT_EQ(g.stacks->iconCount, size >= 2 ? 1 : 0);
  }
  s.Ships[0].Design.Size = 1;
  s.Players[0].Picks[27] = 1;  // sees everything
  buildShipIcons(g);
  EXPECT_EQ(g.stacks->iconCount, 1);
}

// A lookout on the very point sees even a cloaked ship; a parsec off, the
// best reach does not.
TEST_F(StackTest, ALookoutOnThePointSeesCloakedShips) {
  for (const int i : {0, 1}) {
    save::Ship& flying = ship(i, i, 120, 0);
    flying.Status = 1;
    flying.Location = 500;
  }
  s.Players[1].Picks[28] = 1;  // empire 1's ships are cloaked
  for (const int x : {120, 150}) {
    SCOPED_TRACE(x);
    s.Ships[1].X = static_cast<std::int16_t>(x);
    buildShipIcons(g);
    EXPECT_EQ(g.stacks->iconCount, x == 120 ? 2 : 1);
  }
}

// The best lookout decides, wherever it lies: a near ship of the player's
// sees poorly, a far colony with the widest scanner sees to its reach's edge,
// on either side of the enemy.
TEST_F(StackTest, TheWidestLookoutSeesFromEitherSide) {
  ownColonyAtOrigin().Buildings[41] = 1;   // reach 8
  save::Ship& own = ship(0, 0, 300, 600);  // 20 parsecs below the enemy
  own.Status = 1;
  own.Location = 500;
  save::Ship& enemy = ship(1, 1, 300, 0);
  enemy.Status = 1;
  enemy.Location = 500;
  enemy.Design.Size = 1;  // seen with a margin of -1
  struct place {
    int x;
    bool seen;
  };
  for (const place p : {place{480, true}, place{570, true}, place{600, false}, place{120, true},
                        place{30, true}, place{0, false}}) {
    SCOPED_TRACE(p.x);
    s.Stars[0].X = static_cast<std::int16_t>(p.x);
    buildShipIcons(g);
    EXPECT_EQ(g.stacks->iconCount, p.seen ? 2 : 1);
  }
}

// The player's ships look out from where they stand, a working scanner two
// parsecs further; a ship in no stack looks out for no one. (A scanner
// damaged where it stands sees less at once.)
TEST_F(StackTest, ThePlayersShipsLookOut) {
  save::Ship& enemy = ship(1, 1, 300, 0);
  enemy.Status = 1;
  enemy.Location = 500;
  enemy.Design.Size = 1;  // seen with a margin of -1
  struct lookout {
    int x;  // 30 to the parsec from the enemy
    bool scanner, damaged;
    int status;
    bool seen;
  };
  for (const lookout l : {lookout{210, false, false, 1, true}, lookout{180, false, false, 1, false},
                          lookout{150, true, false, 0, true}, lookout{150, true, true, 0, false},
                          lookout{120, true, false, 1, false}, lookout{150, true, true, 1, false},
                          lookout{210, false, false, 3, false}}) {
    SCOPED_TRACE(::testing::Message() << l.x << " " << l.scanner << l.damaged << " " << l.status);
    save::Ship& own = ship(0, 0, l.x, 0);
    own.Status = static_cast<std::uint8_t>(l.status);
    own.Location = l.status == 0 ? 0 : 500;
    own.Design.Specials[0] = l.scanner ? 0x20 : 0;
    own.DamagedSpecials[0] = l.damaged ? 0x20 : 0;
    buildShipIcons(g);
    EXPECT_EQ(g.stacks->iconCount, (l.status <= 2 ? 1 : 0) + (l.seen ? 1 : 0));
  }
}

// Lookouts on one point see as the one that reaches furthest, whichever of
// them comes first.
TEST_F(StackTest, LookoutsOnOnePointSeeAsTheFurthest) {
  save::Ship& enemy = ship(2, 1, 300, 0);
  enemy.Status = 1;
  enemy.Location = 500;
  enemy.Design.Size = 1;  // seen with a margin of -1
  for (const int scanning : {0, 1}) {
    SCOPED_TRACE(scanning);
    for (int i = 0; i < 2; ++i) {
      save::Ship& own = ship(i, 0, 150, 0);  // 5 parsecs off: only a scanner sees
      own.Status = 1;
      own.Location = 500;
      own.Design.Specials[0] = i == scanning ? 0x20 : 0;
    }
    buildShipIcons(g);
    EXPECT_EQ(g.stacks->iconCount, 2);
  }
}

// Each cloaking special, fitted or damaged, hides a ship by 500 more: a
// lookout on the point (1000) sees through two of them, not three.
TEST_F(StackTest, CloakingSpecialsAddUp) {
  struct cloak {
    std::array<std::uint8_t, 5> fitted, damaged;
    bool seen;
  };
  for (const cloak c :
       {cloak{{}, {0x40, 0, 0x80, 0, 0}, true}, cloak{{}, {0x40, 0, 0x80, 0x80, 0}, false},
        cloak{{0, 0, 0x80, 0, 0}, {0x40, 0, 0, 0, 0}, true},
        cloak{{0, 0, 0, 0x80, 0}, {0x40, 0, 0, 0x80, 0}, false},
        cloak{{0xBF, 0xFF, 0x7F, 0x7F, 0xFF}, {0xBF, 0xFF, 0x7F, 0x7F, 0xFF}, true}}) {
    SCOPED_TRACE(::testing::Message() << int{c.fitted[0]} << " " << int{c.damaged[0]});
    save::Ship& own = ship(0, 0, 120, 0);
    own.Status = 1;
    own.Location = 500;
    save::Ship& enemy = ship(1, 1, 120, 0);
    enemy.Status = 1;
    enemy.Location = 500;
    enemy.Design.Specials = c.fitted;
    enemy.DamagedSpecials = c.damaged;
    buildShipIcons(g);
    EXPECT_EQ(g.stacks->iconCount, c.seen ? 2 : 1);
  }
}

// Within a stack, the ships seen stay linked in order; those unseen keep
// the links they had.
TEST_F(StackTest, UnseenShipsKeepTheirLinks) {
  ownColonyAtOrigin();
  for (int i = 0; i < 6; ++i) {
    save::Ship& sh = ship(i, 1, 30, 0);  // a parsec from the colony
    sh.Location = 1;
    if (i != 1 && i != 3) sh.Design.Specials[0] = 0x40;  // cloaked
  }
  findShipStacks(g);
  const shipStacks& k = *g.stacks;
  ASSERT_EQ(k.count, 1);
  EXPECT_EQ(stackShips(0), (std::vector<int>{1, 3}));
  std::vector<int> next;
  for (int n = 0; n < 6; ++n) next.push_back(k.node[static_cast<std::size_t>(n)].next);
  EXPECT_EQ(next, (std::vector<int>{1, 3, 3, -1, 5, -1}));
}

// Many lookouts: the one that sees is the last of ten. Distances are taken
// between 16-bit coordinates, so the far ends of the map lie close.
TEST_F(StackTest, EveryLookoutCountsAndDistancesWrap) {
  for (int i = 0; i < 10; ++i) {
    save::Ship& own = ship(i, 0, i == 9 ? 32700 : 3000 + 100 * i, 3000);
    own.Status = 1;
    own.Location = 500;
    own.Y = static_cast<std::int16_t>(i == 9 ? 0 : 3000);
  }
  save::Ship& enemy = ship(10, 1, -32700, 0);  // 136 apart as 16 bits: 5 parsecs
  enemy.Status = 1;
  enemy.Location = 500;
  for (const int size : {2, 3}) {  // seen with a margin of -3
    SCOPED_TRACE(size);
    enemy.Design.Size = static_cast<std::uint8_t>(size);
    buildShipIcons(g);
    EXPECT_EQ(g.stacks->iconCount, size >= 3 ? 11 : 10);
  }
}

// The stacks left keep their order. Past them the list holds what closing
// it up a stack at a time left: nothing where the last stack went, the last
// stack's first node after that.
TEST_F(StackTest, HiddenStacksLeaveTheListInOrder) {
  for (const int i : {0, 1, 2, 3}) {
    const bool far = i == 1 || i == 3;
    save::Ship& sh = ship(i, i == 0 ? 0 : 1, far ? 3000 + i : 0, far ? 3000 : 0);
    sh.Status = 1;
    sh.Location = 500;
  }
  findShipStacks(g);
  const shipStacks& k = *g.stacks;
  EXPECT_EQ(k.count, 2);
  EXPECT_EQ(std::vector<int>(k.start.begin(), k.start.begin() + 4),
            (std::vector<int>{0, 2, -1, 3}));
}

// A monster that cannot move shows where the player has been, however far;
// one that moves is seen as any ship.
TEST_F(StackTest, StationaryMonstersShowAtVisitedStars) {
  star(2, 900, 900);
  for (const bool visited : {false, true}) {
    SCOPED_TRACE(visited);
    s.Stars[2].Visited = visited ? 0x01 : 0x02;
    save::Ship& guard = ship(0, 10, 900, 900);
    guard.Location = 2;
    guard.Design.FTLSpeed = 0;
    buildShipIcons(g);
    EXPECT_EQ(g.stacks->iconCount, visited ? 1 : 0);
    guard.Design.FTLSpeed = 2;  // as far from any lookout as an empire's ship
    buildShipIcons(g);
    EXPECT_EQ(g.stacks->iconCount, 0);
  }
}

// Each kind of owner hides by its own rule: a stack is seen where the
// margin reaches its stealth, and hidden a parsec further.
TEST_F(StackTest, EachKindOfOwnerHidesByItsOwnRule) {
  ownColonyAtOrigin();  // a reach of 2 parsecs
  struct kind {
    int owner, status, ftl, size, stealth;
  };
  for (const kind c :
       {kind{8, 0, 2, 3, -5}, kind{1, 1, 2, 3, -3}, kind{1, 0, 2, 3, 0}, kind{10, 1, 2, 4, -4},
        kind{10, 0, 2, 4, 0}, kind{-1, 1, 2, 3, -3}, kind{-1, 1, 0, 3, 0}}) {
    for (const int further : {0, 1}) {
      SCOPED_TRACE(::testing::Message()
                   << c.owner << " " << c.status << " " << c.ftl << " " << further);
      save::Ship& sh = ship(0, c.owner, 30 * (2 - c.stealth + further), 0);
      sh.Status = static_cast<std::uint8_t>(c.status);
      sh.Location = 500;
      sh.Design.FTLSpeed = static_cast<std::uint8_t>(c.ftl);
      sh.Design.Size = static_cast<std::uint8_t>(c.size);
      findShipStacks(g);
      EXPECT_EQ(g.stacks->count, further == 0 ? 1 : 0);
    }
  }
}

// A rebuild leaves its own icons whole and every icon past them cleared,
// those of an earlier rebuild with more stacks or any written since.
TEST_F(StackTest, ARebuildClearsTheIconsPastItsOwn) {
  star(0, 100, 100);
  star(1, 300, 100);
  for (int i = 0; i < 3; ++i) ship(i, i, 100, 100).Location = 0;
  buildShipIcons(g);
  setShipIconXYs(g);
  ASSERT_EQ(g.stacks->iconCount, 3);
  s.NumShips = 1;
  g.stacks->icon[400].field = 7;
  g.stacks->icon[0].field = 9;
  buildShipIcons(g);
  ASSERT_EQ(g.stacks->iconCount, 1);
  const shipIcon& own = g.stacks->icon[0];
  EXPECT_EQ(std::vector<int>({own.field, own.node, own.location, own.slot, own.x, own.y}),
            (std::vector<int>{-1, 0, 0, kSlotMain, -1, -1}));
  for (std::size_t i = 1; i < kMaxIcons; ++i) {
    const shipIcon& ic = g.stacks->icon[i];
    ASSERT_EQ(std::vector<int>({ic.field, ic.node, ic.location, ic.slot, ic.x, ic.y}),
              std::vector<int>(6, -1))
        << i;
  }
}

TEST_F(StackTest, StacksWithoutAnIconAreLogged) {
  star(0, 100, 100);
  ship(0, 0, 100, 100).Location = 80;
  ship(1, 0, 100, 100).Location = 1000;  // departing for the star it stands at
  buildShipIcons(g);
  EXPECT_EQ(g.stacks->iconCount, 0);
  EXPECT_EQ(count("Build_Ship_Icons_: stack 0 at location 80"), 1);
  EXPECT_EQ(count("Build_Ship_Icons_: invisible departing stack 1"), 1);
}

TEST_F(StackTest, IconPlacesBySlotAndZoom) {
  star(0, 100, 100);
  for (int i = 0; i < 3; ++i) ship(i, i, 100, 100).Location = 0;
  save::Ship& flying = ship(3, 0, 200, 50);
  flying.Status = 1;
  flying.Location = 500;
  buildShipIcons(g);
  ASSERT_EQ(slots(), (std::vector<int>{5, 3, 2, 0})) << "sorted, larger slots first";
  setShipIconXYs(g);
  const auto at = [&](int i) {
    const shipIcon& ic = g.stacks->icon[static_cast<std::size_t>(i)];
    return std::pair<int, int>{ic.x, ic.y};
  };
  // Scale 10: the star at (121, 121), diameter 33, a 12-pixel icon.
  EXPECT_EQ(at(0), (std::pair{218, 69})) << "in flight, centred by the smallest icon";
  EXPECT_EQ(at(3), (std::pair{133, 105})) << "right of the star";
  EXPECT_EQ(at(2), (std::pair{99, 115}));
  EXPECT_EQ(at(1), (std::pair{99, 126}));
  // Scale 20 (zoom 2): the star at (71, 71), diameter 25, an 8-pixel icon.
  s.MaxMapScale = 20;
  s.CurMapScale = 20;
  setShipIconXYs(g);
  EXPECT_EQ(at(3), (std::pair{79, 57}));
}

// A table's places read each owner's picture once: every icon still lands
// where its own lookup puts it, whatever the owners before it.
TEST_F(StackTest, ATablesPlacesMatchEachIconsOwnLookup) {
  s.Players[1].Color = 5;
  s.Players[0].Picks[27] = 1;  // every stack shows
  star(0, 100, 100);
  star(1, 300, 200);
  star(2, 500, 100);
  const std::array owners{0, 1, 8, 10, 1, 0};
  for (std::size_t i = 0; i < owners.size(); ++i)
    ship(static_cast<int>(i), owners[i], i < 3 ? 100 : 300, i < 3 ? 100 : 200).Location =
        i < 3 ? 0 : 1;
  ship(6, 10, 500, 100).Location = 1001;  // a monster departing
  save::Ship& flying = ship(7, 1, 250, 60);
  flying.Status = 1;
  flying.Location = 502;
  for (const int scale : {10, 20}) {
    s.MaxMapScale = static_cast<std::int16_t>(scale);
    s.CurMapScale = static_cast<std::int16_t>(scale);
    // The monsters' icon made wider than the empires' ones.
    auto monster = shipIconPicture(g, 10);
    ASSERT_TRUE(monster && *monster);
    (*monster)->Width = 20;
    buildShipIcons(g);
    setShipIconXYs(g);
    ASSERT_EQ(g.stacks->iconCount, 8);
    for (int i = 0; i < g.stacks->iconCount; ++i) {
      const shipIcon& ic = g.stacks->icon[static_cast<std::size_t>(i)];
      auto own = shipIconCoords(g, i);
      ASSERT_TRUE(own) << own.error().text();
      EXPECT_EQ((std::pair<int, int>{ic.x, ic.y}), *own) << "scale " << scale << " icon " << i;
    }
  }
}

// Two stars on one point: a stack there is placed by the first of them,
// and leaves it unseen when departing from it.
TEST_F(StackTest, StacksGoByTheFirstStarAtTheirPoint) {
  for (int i = 0; i < 5; ++i) star(i, 50 * i, 300);
  star(5, 100, 100).Size = 1;
  star(6, 100, 100).Size = 3;
  ship(0, 0, 100, 100).Location = 6;
  const auto place = [&] {
    buildShipIcons(g);
    setShipIconXYs(g);
    EXPECT_EQ(g.stacks->iconCount, 1);
    return std::pair<int, int>{g.stacks->icon[0].x, g.stacks->icon[0].y};
  };
  const auto shared = place();
  s.Stars[6].X = 400;
  EXPECT_EQ(place(), shared) << "star 5 alone at the point";
  s.Stars[6].X = 100;
  s.Stars[5].X = 400;
  EXPECT_NE(place(), shared) << "star 6 alone at the point";
  s.Stars[5].X = 100;
  for (const auto& [from, icons] : {std::pair{1005, 0}, std::pair{1006, 1}}) {
    s.Ships[0].Location = static_cast<std::int16_t>(from);
    buildShipIcons(g);
    EXPECT_EQ(g.stacks->iconCount, icons) << "departing " << from;
  }
}

TEST_F(StackTest, ACorruptOwnerEndsTheRun) {
  star(0, 100, 100);
  ship(0, 0, 100, 100);
  buildShipIcons(g);
  s.Ships[0].Owner = 20;
  EXPECT_THROW(shipStackOwner(g, 0), Fatal);
}

TEST_F(StackTest, EnemiesBoundForAnOutpostAreWatched) {
  star(0, 100, 100);
  star(1, 300, 100).Planets[0] = 0;
  s.PlanetCount = 1;
  s.Planets[0] = {};
  s.Planets[0].Star = 1;
  s.Planets[0].Colony = 0;
  s.NumColonies = 1;
  s.Colonies[0].Owner = 3;  // a third empire's outpost
  s.Colonies[0].IsOutpost = 1;
  s.Players[0].Picks[27] = 1;
  save::Ship& enemy = ship(0, 1, 200, 100);
  enemy.Status = 1;
  enemy.Location = 501;
  buildShipIcons(g);
  EXPECT_TRUE(enemyHeadingTowardOurColony(g, g.stacks->icon[0].node));
  s.Colonies[0].IsOutpost = 0;
  EXPECT_FALSE(enemyHeadingTowardOurColony(g, g.stacks->icon[0].node));
  s.Stars[1].ColonyOwners = 1;  // the local player settles there
  EXPECT_TRUE(enemyHeadingTowardOurColony(g, g.stacks->icon[0].node));
}

}  // namespace
}  // namespace starmantle::game
