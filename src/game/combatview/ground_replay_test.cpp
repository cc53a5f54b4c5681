/*
 * Drives the ground replay through its public functions on a game without a screen and checks
 * where figures land, how they fire, die and move, and that the outcome matches the plain battle.
 * The fixture fills the shared replay state with pictures and points it at its own two forces, so
 * a test steers the replay by changing those forces. No figure exists until a test lands them with
 * spatterDownStartingTroops or writes a slot by hand. Several tests seed the random state first so
 * that the draws repeat.
 */
#include "game/combatview/ground_replay.h"

#include <gtest/gtest.h>

#include "game/colony/colony_screen_state.h"
#include "game/combatview/colony_popup.h"
#include "game/turn/turn_fixture_test.h"
#include "game/turn/turn_rebellion.h"
#include "gfx/picture.h"
#include "testkit/picture_writer.h"

namespace starmantle::game {
namespace {

// Every pixel gets the same value, since the tests need a strip's size and frame count and not its
// look. A strip that does not parse fails the test and comes back as null.
std::shared_ptr<gfx::Picture> spriteStrip(int w, int h, int frames) {
  std::vector<Bytes> grids(static_cast<std::size_t>(frames), Bytes(static_cast<std::size_t>(w * h), 7));
  auto p = gfx::ParseOwned(testkit::spritePicture(w, h, grids));
  EXPECT_TRUE(p);
  return p ? std::make_shared<gfx::Picture>(*p) : nullptr;
}

// The replay's rules on a game without a screen: every figure picture a
// 24 x 30 strip of 5 frames, the explosion 6 frames.
class GroundReplay : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    groundCombatScreen& gs = gcsOf(g);
    for (int side = 0; side < 2; ++side)
      for (int cls = 0; cls < 4; ++cls)
        for (int m = 0; m < 5; ++m)
          gs.anims[u(side)][u(cls)][u(m)] = spriteStrip(24, 30, 5);
    gs.explosion = spriteStrip(30, 30, 6);
    a = force(0, {0, 15, 0, 0});
    b = force(1, {2, 3, 6, 0});
    // The replay keeps pointers to the forces, so a later change to a or b inside a test is seen
    // by it at once.
    gs.A = &a;
    gs.B = &b;
    gs.topLine = 3;
  }
  static std::size_t u(int i) { return static_cast<std::size_t>(i); }
  static groundForce force(int player, std::array<int, 4> counts) {
    groundForce f;
    f.player = static_cast<std::int16_t>(player);
    for (int k = 0; k < 4; ++k) f.count[u(k)] = static_cast<std::int16_t>(counts[u(k)]);
    groundBonus none;
    computeGroundCombatInfo(f, none, &none);
    return f;
  }
  // A class of -1 counts all classes. Dying figures count too, because their slot is not free yet.
  int inUse(int side, int cls = -1) {
    int n = 0;
    for (const gcUnit& unit : gcsOf(g).units[u(side)])
      if (unit.state != kUnitFree && (cls < 0 || unit.typ == cls)) ++n;
    return n;
  }
  groundForce a, b;
};

TEST_F(GroundReplay, TheReplayEndsWithTheBattlesSurvivorsAtAnyFrameCount) {
  // The real battle, round after round from the seed.
  const std::uint32_t seed = 777;
  // The reference battle is fought on copies, since the replays below must start from the full
  // forces.
  groundForce ra = a, rb = b;
  s.Random.Set(seed);
  while (ra.cls < kNoClass && rb.cls < kNoClass) groundCombatRound(g, ra, rb);
  const std::uint32_t after = s.Random.Get();

  // Replays that click after different numbers of frames (0: never).
  for (int clickAt : {0, 1, 13, 200}) {
    SCOPED_TRACE(clickAt);
    groundForce pa = a, pb = b;
    groundCombatScreen& gs = gcsOf(g);
    gs.A = &pa;
    gs.B = &pb;
    gs.started = gs.fast = false;
    gs.ctr = 3;
    ccpOf(g).queue.clear();
    spatterDownStartingTroops(g);
    ASSERT_TRUE(drawColonyCombatScreen(g));  // the first frame starts the battle
    // Seeding comes after the landing and the first frame, so the rounds begin from the same
    // random state as the reference battle, whatever was drawn before.
    s.Random.Set(seed);
    for (int frame = 1; frame < 5000 && pa.cls < kNoClass && pb.cls < kNoClass; ++frame) {
      if (frame == clickAt) gs.fast = true;
      ASSERT_TRUE(drawColonyCombatScreen(g));
      if (gs.fast) {
        EXPECT_TRUE(pa.cls >= kNoClass || pb.cls >= kNoClass) << "the click finishes the battle";
      }
    }
    EXPECT_EQ(pa.count, ra.count);
    EXPECT_EQ(pb.count, rb.count);
    // Equal survivors are not enough: the random state must also end equal, so the replay may take
    // neither more nor fewer draws than the battle.
    EXPECT_EQ(s.Random.Get(), after);
  }
}

TEST_F(GroundReplay, FifteenMarinesLandAsTenFiguresAndFiveMoreAtTheEdge) {
  s.Random.Set(5);
  spatterDownStartingTroops(g);
  EXPECT_EQ(inUse(0, kMarines), 10);
  for (const gcUnit& unit : gcsOf(g).units[0]) {
    if (unit.state == kUnitFree) continue;
    EXPECT_GE(unit.x, 50 - 19);
    EXPECT_LE(unit.x, 50 + 30);
  }
  EXPECT_EQ(inUse(1, kArmour), 2);
  EXPECT_EQ(inUse(1, kMarines), 3);
  // Side 1 has 2 + 3 + 6 = 11 troops, so of ten places the militia gets 10 - 2 - 3 = 5. The
  // missing one comes in with drawTroops below.
  EXPECT_EQ(inUse(1, kMilitia), 5) << "ten figures at most a side";

  ASSERT_TRUE(drawTroops(g));
  EXPECT_EQ(inUse(0, kMarines), 15);
  int atEdge = 0;
  for (const gcUnit& unit : gcsOf(g).units[0])
    if (unit.state != kUnitFree && unit.x <= -9) ++atEdge;
  EXPECT_EQ(atEdge, 5);
  EXPECT_EQ(inUse(1), 11);
}

TEST_F(GroundReplay, ALossKillsTheFirstFigureOfTheClassAndAHitShowsOnOne) {
  s.Random.Set(9);
  spatterDownStartingTroops(g);
  auto& units = gcsOf(g).units[0];
  int first = -1;
  for (int k = 0; k < kUnitsPerSide && first < 0; ++k)
    if (units[u(k)].typ == kMarines) first = k;
  ASSERT_GE(first, 0);
  a.lost = kMarines;
  // The turn uses up the loss and sets lost back to -1, so one loss does not kill a second figure.
  ASSERT_TRUE(doUnitTurn(g, units[u(first)]));
  EXPECT_EQ(units[u(first)].state, kUnitDying);
  EXPECT_EQ(a.lost, -1);
  EXPECT_EQ(a.hurt, -1);

  // A hit: exactly one of the standing marines shows it.
  a.hurt = kMarines;
  // Any standing marine may take the hit, so all of them get a turn and the hits are counted
  // instead of naming a slot.
  for (gcUnit& unit : units)
    if (unit.state == kUnitStanding) ASSERT_TRUE(doUnitTurn(g, unit));
  int hit = 0;
  for (const gcUnit& unit : units) hit += unit.state == kUnitHit;
  EXPECT_EQ(hit, 1);
  EXPECT_EQ(a.hurt, -1);
}

TEST_F(GroundReplay, FiguresOfAClassWithoutTroopsDieAtOnce) {
  s.Random.Set(11);
  spatterDownStartingTroops(g);
  b.count[kArmour] = 0;
  b.cls = kMarines;
  ASSERT_TRUE(drawTroops(g));
  for (const gcUnit& unit : gcsOf(g).units[1]) {
    if (unit.typ == kArmour && unit.state != kUnitFree) {
      EXPECT_EQ(unit.state, kUnitDying);
    }
  }
}

TEST_F(GroundReplay, ADyingFigureWithoutAShooterGetsTwoExplosionsAFrame) {
  groundCombatScreen& gs = gcsOf(g);
  for (auto& side : gs.units)
    for (gcUnit& unit : side) unit = gcUnit{};
  // With no troops on side 0 there is nobody to bring in and so nobody to shoot at the victim.
  a.count = {0, 0, 0, 0, 0};
  gcUnit& victim = gs.units[1][0];
  victim.state = kUnitDying;
  victim.typ = kMarines;
  victim.side = 1;
  victim.x = 400;
  victim.y = 420;
  b.count = {0, 1, 0, 0, 0};
  ccpOf(g).queue.clear();
  ASSERT_TRUE(drawTroops(g));
  ASSERT_EQ(ccpOf(g).queue.size(), 2u);
  // The explosion lies 15 right of and 15 below the figure's position: 400 + 15 and 420 + 15.
  EXPECT_EQ(ccpOf(g).queue[0].x, 415);
  EXPECT_EQ(ccpOf(g).queue[0].y, 435);
  EXPECT_EQ(ccpOf(g).queue[0].clip, 1);

  // A standing figure of the other side fires at it instead.
  ccpOf(g).queue.clear();
  victim.state = kUnitDying;
  victim.frame = 0;
  victim.shot = 0;
  gcUnit& shooter = gs.units[0][3];
  shooter.state = kUnitStanding;
  shooter.typ = kMarines;
  shooter.side = 0;
  shooter.y = 420;
  forceFiringPairs(g);
  EXPECT_TRUE(ccpOf(g).queue.empty());
  EXPECT_EQ(shooter.state, kUnitFiring);
  EXPECT_EQ(shooter.target, 1 + kUnitsPerSide);
  EXPECT_EQ(victim.shot, 1);
}

TEST_F(GroundReplay, TheTopLineFollowsTheFirstRowsOfBuildings) {
  struct Case {
    std::vector<int> cells;
    int line;
  };
  const Case cases[] = {
      {{0}, 1}, {{1}, 1}, {{7}, 1}, {{2}, 2}, {{12}, 2}, {{14}, 2}, {{3, 18}, 3}, {{}, 3},
  };
  for (const Case& c : cases) {
    g.cscr->surf.bldgs.fill(0);
    for (int cell : c.cells) g.cscr->surf.bldgs[u(cell)] = 5;
    calcTopLine(g);
    EXPECT_EQ(gcsOf(g).topLine, c.line) << (c.cells.empty() ? -1 : c.cells[0]);
  }
  g.cscr->surf.bldgs.fill(0);
  g.cscr->surf.bldgs[0] = 5;
  calcTopLine(g);
  EXPECT_EQ(g.cscr->surf.bldgs[0], 0) << "the corner building is cleared";
  EXPECT_EQ(topLineY(g), 430);
}

TEST_F(GroundReplay, AFigureStopsAtItsAdvanceLimitAndNotInTheMiddle) {
  gcUnit unit;
  unit.side = 0;
  unit.typ = kMarines;
  unit.state = kUnitMoving;
  unit.y = 420;
  unit.dy = 0;
  // The pictures are 24 wide, so x = 218 puts the front at 218 + 24 = 242.
  unit.x = 242 - 24;  // its front at the limit
  s.Random.Set(3);
  doLegalMoveCheck(g, unit);
  EXPECT_EQ(unit.state, kUnitStanding);

  unit.state = kUnitMoving;
  unit.x = 100;
  doLegalMoveCheck(g, unit);
  EXPECT_EQ(unit.state, kUnitMoving);

  // Moving figures step toward the enemy, but not between x 310 and 330.
  for (int x : {100, 320}) {
    unit.x = static_cast<std::int16_t>(x);
    unit.frame = 1;
    unit.state = kUnitMoving;
    gcsOf(g).units[0][0] = unit;
    ASSERT_TRUE(doUnitTurn(g, gcsOf(g).units[0][0]));
    EXPECT_EQ(gcsOf(g).units[0][0].x, x == 320 ? 320 : 101) << x;
  }
}

}  // namespace
}  // namespace starmantle::game
