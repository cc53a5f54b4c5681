// The Veydran raids on a loaded game: when the step draws, the resource
// schedule, the classes built, the attack decision, the victim and the
// placing of raiders.
#include "game/turn/turn_veydrans.h"

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

// The cast to int16_t makes the read signed: stored bytes FF FF come back as -1, not 65535.
int get16(const State& s, int at) {
  return static_cast<std::int16_t>(base::loadU16(s.Veydrans.data() + at));
}
// Keeps only the low 16 bits of v, low byte first: 1000 is stored as 232 and then 3.
void set16(State& s, int at, int v) {
  s.Veydrans[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v);
  s.Veydrans[static_cast<std::size_t>(at + 1)] = static_cast<std::uint8_t>(v >> 8);
}

// The first pass has the setting at 0 and the second has it at 1 with the bar raised, so each
// reason for staying idle is met on its own. The date and the 1000 resources give the step
// something to act on, which makes unchanged bytes and an unchanged seed meaningful.
TEST(Veydrans, OffOrBarredDrawsNothing) {
  for (bool barred : {false, true}) {
    testkit::RulesGame rg;
    ASSERT_TRUE(rg.ok()) << rg.error();
    Game& g = rg.game();
    State& s = *g.state;
    g.settings.Data[211] = barred ? 1 : 0;
    s.Veydrans[kVeydranBar] = barred ? 1 : 0;
    s.Stardate = 35000 + 200 + 50;
    set16(s, kVeydranOffResources, 1000);
    const auto before = s.Veydrans;
    const auto seed = s.Random.Seed;
    veydranInvasionStep(g);
    EXPECT_EQ(s.Veydrans, before);
    EXPECT_EQ(s.Random.Seed, seed);
  }
}

TEST(Veydrans, ResourcesEveryTwentyFiveTurns) {
  struct Case {
    int difficulty, level, elapsed, off, def;
  };
  // In the rows that pay out, the sum is elapsed / 25 times 50 x difficulty, and the 99 rounds the
  // division up: 150 gives 2, not 1. The last row matters because -25 is itself a multiple of 25,
  // so a divisibility test alone would let it through.
  const Case cases[] = {
      {4, 0, 50, 4, 4},   // (2 x 200 + 99) div 100
      {2, 0, 50, 2, 2},   // (2 x 100 + 99) div 100
      {3, 1, 25, 2, 2},   // (150 + 99) div 100
      {2, 2, 24, 0, 0},   // not a multiple of 25
      {2, 0, -25, 0, 0},  // before the Veydrans begin
  };
  for (const Case& c : cases) {
    testkit::RulesGame rg;
    ASSERT_TRUE(rg.ok()) << rg.error();
    Game& g = rg.game();
    State& s = *g.state;
    g.settings.Data[212] = static_cast<std::uint8_t>(c.difficulty);
    g.settings.Data[217] = static_cast<std::uint8_t>(c.level);
    // Turns before the Veydrans begin, by starting level; elapsed is counted from the end of this
    // delay.
    const int delay = c.level == 0 ? 200 : c.level == 1 ? 100 : 0;
    s.Stardate = static_cast<std::uint32_t>(35000 + delay + c.elapsed);
    incrementVeydranResourceLevel(g);
    EXPECT_EQ(get16(s, kVeydranOffResources), c.off) << c.difficulty << " " << c.elapsed;
    EXPECT_EQ(get16(s, kVeydranDefResources), c.def) << c.difficulty << " " << c.elapsed;
  }
}

TEST(Veydrans, StartingLevelTwoNeverBuildsClassZero) {
  for (int level : {0, 2}) {
    testkit::RulesGame rg;
    ASSERT_TRUE(rg.ok()) << rg.error();
    Game& g = rg.game();
    State& s = *g.state;
    g.settings.Data[217] = static_cast<std::uint8_t>(level);
    // Both dates lie 10 turns past the delay of their level, so only the starting level differs
    // between the passes.
    s.Stardate = level == 2 ? 35010 : 35210;
    set16(s, kVeydranDefResources, 40);
    buildVeydranShips(g, kVeydranDefResources, kVeydranDefShips, veydran(g).maxDef);
    // The first 16-bit slot at kVeydranDefShips counts class 0; class i sits 2 * i bytes further
    // on.
    EXPECT_EQ(get16(s, kVeydranDefShips) > 0, level == 0) << "level " << level;
  }
}

TEST(Veydrans, PressureThreeAttacksOnDrawsZeroToThree) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  State& s = *g.state;
  int attacks = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    // Clearing the block on each pass keeps the pressure raised by the previous seed from adding
    // up; the call must take it from 2 to exactly 3.
    s.Veydrans.fill(0);
    set16(s, kVeydranPressure, 2);
    set16(s, kVeydranOffShips + 2 * 1, 3);  // three offensive ships, none out
    s.Random.Seed = seed;
    // A copy of the generator foretells the draw without moving the game's own. Equal seeds
    // afterwards prove that the call drew once and with the same bound.
    random::Source copy = s.Random;
    const int draw = static_cast<int>(copy.Random(100)) - 1;
    const bool attack = veydransShouldAttack(g);
    EXPECT_EQ(get16(s, kVeydranPressure), 3);
    EXPECT_EQ(attack, draw <= 3) << "seed " << seed;
    EXPECT_EQ(s.Random.Seed, copy.Seed) << "one draw";
    attacks += attack ? 1 : 0;
  }
  // Without this the loop would also pass if no seed ever led to an attack.
  EXPECT_GT(attacks, 0);
}

// A weight is the square of the lead over the smallest population: (40 - 10)^2 = 900 and (20 -
// 10)^2 = 100, while player 0 has no lead and cannot be chosen. The halved weights add up to 500,
// the bound of the draw, and draws 0 to 449 fall to player 1.
TEST(Veydrans, TheVictimIsWeightedByPopulation) {
  Game g;
  State& s = *g.state;
  g.settings.Data[212] = 2;
  s.NumPlayers = 3;
  s.Players[0].Population = 10;
  s.Players[1].Population = 40;
  s.Players[2].Population = 20;
  // Weights 900 and 100, halved once: 450 and 50.
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    s.Random.Seed = seed;
    random::Source copy = s.Random;
    const std::uint32_t draw = copy.Random(500) - 1;
    EXPECT_EQ(getVeydranVictim(g), draw < 450 ? 1 : 2) << "seed " << seed;
    EXPECT_EQ(s.Random.Seed, copy.Seed);
  }
  // Two empires of equal population: the later one, after one draw.
  s.NumPlayers = 2;
  s.Players[0].Population = s.Players[1].Population = 30;
  s.Random.Seed = 7;
  EXPECT_EQ(getVeydranVictim(g), 1);
  EXPECT_EQ(s.Random.Seed, 7u) << "a weight of 0 draws nothing";
  // A lead of one gives player 1 a weight of 1. The victim stays the same, but the choice now goes
  // through the generator, so the seed has to move.
  s.Players[1].Population = 31;
  EXPECT_EQ(getVeydranVictim(g), 1);
  EXPECT_NE(s.Random.Seed, 7u);
}

// With a map scale of 10 the ship must land at 38 or more on both axes. The far margins differ: 16
// on the right but 33 at the bottom.
TEST(Veydrans, ScatteredRaidersStayInsideTheMap) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  State& s = *g.state;
  s.CurMapScale = 10;
  for (int i = s.NumShips; i < s.NumShips + 40; ++i) s.Ships[static_cast<std::size_t>(i)].Owner = 8;
  for (int star : {0, 5}) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      s.Random.Seed = seed;
      const int ship = setNonplayerShipXY(g, star, 8, nullptr, true);
      // A negative result means no ship was placed, so the test has to stop before using it as an
      // index.
      ASSERT_GE(ship, 0);
      const Ship& sh = s.Ships[static_cast<std::size_t>(ship)];
      EXPECT_GE(sh.X, 16 + 22);
      EXPECT_LE(sh.X, s.MapMaxX - 16);
      EXPECT_GE(sh.Y, 16 + 22);
      EXPECT_LE(sh.Y, s.MapMaxY - 33);
      EXPECT_EQ(sh.Owner, 8);
      EXPECT_EQ(sh.Officer, -1);
      EXPECT_EQ(sh.Design.BuildDate, static_cast<std::uint16_t>(s.Stardate));
      s.Ships[static_cast<std::size_t>(ship)].Status = 5;  // free again
    }
  }
}

}  // namespace
}  // namespace starmantle::game
