#include <gtest/gtest.h>

#include <bit>

#include "game/ai/analysis.h"
#include "game/ai/fleets_fixture_test.h"
#include "game/galaxy/moveorders.h"
#include "testkit/game/busy_galaxy.h"

namespace starmantle::game {
namespace {

TEST(CompareRatios, EdgesAndLargeValues) {
  const struct {
    std::uint32_t a, b, c, d;
    int want;
  } cases[] = {
      {0, 7, 0, 3, 0},  // 0/b against 0/d
      {5, 7, 0, 3, 1},  // c = 0
      {0, 7, 1, 3, -1},
      {1, 3, 1, 2, -1},  // both below 1
      {2, 4, 1, 2, 0},
      {7, 2, 10, 3, 1},  // both above 1
      {0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFD, -1},
      {0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFE, 1},
      {5, 0, 7, 0, 0},           // x/0 against x/0
      {5, 0, 0xFFFFFFFF, 1, 1},  // x/0 above any ratio
      {0, 0, 0, 5, 0},           // 0/0 is 0
      {0, 0, 1, 5, -1},
      {0, 0, 3, 0, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(compareRatios(c.a, c.b, c.c, c.d), c.want)
        << c.a << "/" << c.b << " " << c.c << "/" << c.d;
}

TEST(CompareRatios, AgreesWithCrossMultiplication) {
  for (std::uint32_t a = 0; a < 13; ++a)
    for (std::uint32_t b = 1; b < 13; ++b)
      for (std::uint32_t c = 0; c < 13; ++c)
        for (std::uint32_t d = 1; d < 13; ++d) {
          const std::uint64_t l = a * d, r = c * b;
          ASSERT_EQ(compareRatios(a, b, c, d), l < r   ? -1
                                               : l > r ? 1
                                                       : 0)
              << a << "/" << b << " " << c << "/" << d;
        }
}

// The turns of a ship under way to the star through the best stop-over,
// searched over the whole of its row of table 8, made first.
int turnsViaAnyStar(Game& g, int ship, int target, int& hop) {
  const State& s = *g.state;
  const aiArena& ai = arena(g);
  const Ship& sh = s.ship(ship);
  const int o = sh.Owner, dest = sh.Location - 500;
  int best = 255, via = 72;
  for (int i = nStars(s) - 1; i >= 0 && best >= 2; --i) {
    if (!(ai.inRange(i, o) || (ai.inExtendedRange(i, o) && hasExtraRange(sh)))) continue;
    const Star& st = s.Stars[static_cast<std::size_t>(i)];
    if (i != target && i != dest &&
        (st.SpectralClass == 6 || st.Special == 9 ||
         (st.ColonyOwners != 0 && (st.ColonyOwners >> o & 1) == 0)))
      continue;
    const int cost =
        starTurnsFor(ai, i, target, o) + ai.u8(aiArena::at(shipStarTurns) + ship * 72 + i);
    if (cost >= best || blackHoleBlocksPoints(s, sh.X, sh.Y, st.X, st.Y)) continue;
    best = cost, via = i;
  }
  hop = via > 71 ? -1 : via;
  return best;
}

// From under way, the search makes and reads the table's entries only for
// the stars that could decide it; it answers as the search over them all,
// in galaxies with black holes, gates and varied speeds and ranges. So does
// one search kept for every ship of every owner, half with the extra range.
TEST(StopOverFromUnderWay, AnswersAsTheSearchOverEveryStar) {
  int asked = 0, elsewhere = 0;
  for (const std::uint32_t variant : {0u, 1u, 2u}) {
    const auto a = testkit::busyGalaxy(variant), b = testkit::busyGalaxy(variant),
               c = testkit::busyGalaxy(variant);
    ASSERT_TRUE(a->ok() && b->ok() && c->ok()) << a->error();
    for (Game* g : {&a->game(), &b->game(), &c->game()}) {
      // Ships under way take orders with this device: their rows are made
      // when first read.
      for (Player& p : g->state->Players) p.AppStatus[91] = 3;
      for (int i = 1; i < nShips(*g->state); i += 2) g->state->Ships[i].Design.Specials[1] |= 8;
      computeAIData(*g);
    }
    stopOverSearch kept;
    makeShipStarTurnsRows(b->game());
    const State& s = *a->game().state;
    for (int i = 0; i < nShips(s); ++i) {
      const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
      if (sh.Status != 1 || sh.Owner < 0 || sh.Owner >= s.NumPlayers || sh.Location < 500)
        continue;
      for (int target = i % 3; target < nStars(s); target += 3) {
        int hop = -2, plainHop = -2;
        const int turns = shipNTurnsToStarWithIntermediate(a->game(), i, target, &hop);
        ASSERT_EQ(turns, turnsViaAnyStar(b->game(), i, target, plainHop))
            << "variant " << variant << " ship " << i << " to " << target;
        ASSERT_EQ(hop, plainHop) << "variant " << variant << " ship " << i << " to " << target;
        int keptHop = -2;
        ASSERT_EQ(kept.turns(c->game(), i, target, &keptHop), turns)
            << "variant " << variant << " ship " << i << " to " << target;
        ASSERT_EQ(keptHop, hop) << "variant " << variant << " ship " << i << " to " << target;
        ++asked;
        if (hop >= 0 && hop != sh.Location - 500) ++elsewhere;
      }
    }
  }
  ASSERT_GT(asked, 0);
  // Stop-overs other than the ship's destination are found too.
  EXPECT_GT(elsewhere, 0);
}

class InterceptTest : public FleetTest {
 protected:
  // Empire 1 is seen arriving at the star from turn `from`, strength 1.
  void threat(int from, std::uint32_t possible, int star = 0) {
    aiArena& a = ai();
    for (int u = from; u < 10; ++u) {
      a.setU8(aiArena::at(arrivingFlags) + star * 80 + 1 * 10 + u, 1);
      a.setU32(strengthByTurnAt(arrivingStrengths, star, 1, 0, u), 1);
    }
    for (int u = 0; u < 10; ++u)
      a.setU32(strengthByTurnAt(possibleStrengths, star, 0, 1, u), possible);
    a.setU8(aiArena::at(visibleShips) + star * 8 + 1, 1);
  }
};

TEST_F(InterceptTest, AHopelessThreatMakesItsStarUnsafeUnlessItIsTheOnlyOneOfFewColonies) {
  for (const int colonyStars : {1, 4}) {
    analyse();
    threat(0, 0);
    ai().setU16(playerInfoAt(0) + 6, static_cast<std::uint32_t>(colonyStars));
    arena(g).interceptStack.fill(7);
    aiMoveState m = move(0);
    interceptInvaders(g, m);
    EXPECT_EQ(m.isUnsafe(0, 0), colonyStars == 4) << colonyStars;
    EXPECT_EQ(m.isUnsafe(0, 9), colonyStars == 4) << colonyStars;
    EXPECT_EQ(arena(g).interceptStack[0], 7) << "dropped, or kept by the few flag: unchanged";
  }
}

TEST_F(InterceptTest, AnInterceptorGoesWhenItWouldNotComeEarly) {
  // From star 3 the warship takes 2 turns to star 0.
  for (const int arrival : {2, 4}) {
    s.Ships[0] = Ship{};
    warship(0, 0, 3, 10, 4);
    analyse();
    threat(arrival, 1000);
    aiMoveState m = move(0);
    interceptInvaders(g, m);
    EXPECT_EQ(s.Ships[0].AIMission, 5) << arrival;
    EXPECT_EQ(arena(g).interceptStack[0], arrival);
    EXPECT_EQ(dest(0), arrival == 2 ? 0 : 3) << "too early: it stays";
  }
}

// One warship at star 0 against threats at star 3 (made first) and star 0
// (made last). It can reach only one of them in time: star 0's threat is
// given up and the ship assigned again, to star 3. With colonies at fewer
// than four stars nothing is given up and it stays at star 0.
TEST_F(InterceptTest, AnUncoveredThreatIsGivenUpAndTheShipAssignedAgain) {
  colonyAt(2, 0, 3, 0);
  const struct {
    int colonyStars, dest;
    std::uint8_t stack0, stack3;
  } cases[] = {{4, 3, 0, 2}, {1, 0, 0, 7}};
  for (const auto& c : cases) {
    s.Ships[0] = Ship{};
    warship(0, 0, 0, 10, 4);
    analyse();
    threat(0, 1000, 0);
    threat(0, 1000, 3);
    ai().setU16(playerInfoAt(0) + 6, static_cast<std::uint32_t>(c.colonyStars));
    arena(g).interceptStack.fill(7);
    aiMoveState m = move(0);
    interceptInvaders(g, m);
    EXPECT_EQ(dest(0), c.dest) << c.colonyStars;
    EXPECT_EQ(s.Ships[0].AIMission, 5) << c.colonyStars;
    EXPECT_EQ(arena(g).interceptStack[0], c.stack0) << c.colonyStars;
    EXPECT_EQ(arena(g).interceptStack[3], c.stack3) << c.colonyStars;
    EXPECT_FALSE(m.isUnsafe(0, 0)) << "given up, not hopeless";
  }
}

TEST_F(InterceptTest, MissionsOnAttackOrEscortAreNeverInterceptors) {
  for (const int mission : {1, 2, 4, 6}) {
    s.Ships[0] = Ship{};
    warship(0, 0, 3, 10, 4).AIMission = static_cast<std::uint8_t>(mission);
    analyse();
    threat(2, 1000);
    aiMoveState m = move(0);
    interceptInvaders(g, m);
    EXPECT_EQ(s.Ships[0].AIMission, mission);
    EXPECT_EQ(dest(0), 3);
  }
}

}  // namespace
}  // namespace starmantle::game
