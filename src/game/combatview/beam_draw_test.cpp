#include "game/combatview/beam_draw.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/combat/battle_fixture_test.h"
#include "game/combatview/view_fixture_test.h"
#include "game/combatview/volley.h"

namespace starmantle::game {
namespace {

class BeamFrames : public BattleTest {};

TEST_F(BeamFrames, FramesFollowTheDistanceLengthAndSpeed) {
  beamFX slow = *beamFXFor(27);
  slow[fxSpeed] = 0;
  beamFX negative = *beamFXFor(6);
  negative[fxLength] = -1;
  struct Case {
    const char* what;
    beamFX fx;
    int dist, attackerSize, frames;
  };
  for (const Case& c : {
           // 360 / 45 = 8 frames, above 6: speed 90, 4 frames.
           Case{"weapon 6 over 300 pixels", *beamFXFor(6), 300, 1, 4},
           // At most 20 long, 5 a frame: 2·40 / 5 = 16, doubled 8.
           Case{"a fighter's beam", *beamFXFor(6), 40, -1, 8},
           // A speed of 0 counts as 1: 20 / 1, doubled 10.
           Case{"speed 0", slow, 10, 1, 10},
           // A negative length compares as a long one: 2·100 / 45.
           Case{"a negative length", negative, 100, 1, 4},
       }) {
    drawGenericBeam(g, 0, 0, c.dist, 0, 0, 144, c.fx, 1, 1, 0, 0, false, 0, c.attackerSize,
                    nullptr);
    EXPECT_EQ(beamOf(g).maxFrames, c.frames) << c.what;
  }
  drawGenericBeam(g, 0, 0, 300, 0, 0, 144, *beamFXFor(6), 1, 1, 0, 0, false, 0, 1, nullptr);
  EXPECT_FALSE(beamOf(g).shipHitNow[0]);
  drawGenericBeam(g, 0, 0, 300, 0, 0, 160, *beamFXFor(6), 2, 1, 0, 0, false, 0, 1, nullptr);
  EXPECT_TRUE(beamOf(g).shipHitNow[1]) << "the last two frames reach the target";
  EXPECT_FALSE(beamFXFor(14));
}

TEST(QuonInterpolateLine, MovesAlongTheMajorAxis) {
  struct Case {
    int x, y, x2, y2, n, ex, ey;
  };
  for (const Case c : {Case{0, 0, 100, 0, 30, 30, 0}, Case{0, 0, 0, -50, 10, 0, -10},
                       Case{0, 0, 100, 50, 200, 100, 50}, Case{0, 0, 100, 50, 50, 50, 25},
                       Case{0, 0, 100, 40, 0, 0, 0}}) {
    int x = c.x, y = c.y;
    quonInterpolateLine(x, y, c.x2, c.y2, c.n);
    EXPECT_EQ(x, c.ex) << c.x2 << "," << c.y2 << " by " << c.n;
    EXPECT_EQ(y, c.ey) << c.x2 << "," << c.y2 << " by " << c.n;
  }
}

class BeamDrawing : public CombatViewTest {
 protected:
  // A plain one-line beam: no sides, stars, flicker or head picture, a
  // tail that stays at the ship.
  static beamFX line() {
    beamFX fx = *beamFXFor(27);
    fx[fxLineStyle] = 0;
    fx[fxNoSides] = 1;
    fx[fxStars] = 0;
    fx[fxJitterChance] = 0;
    fx[fxHeadPicture] = 0;
    fx[fxLength] = 640;
    return fx;
  }
  void clearOff() {
    e().V.SetPageOff();
    std::fill_n(e().V.EditOff(), engine::kPageSize, 0);
  }
  bool beamColour(int x, int y, int base = 144) const {
    const int c = off(x, y);
    return c >= base && c < base + 16;
  }
  // One frame of the plain beam from (100, 100) to (300, 100) onto a clean
  // page: travel 400, speed 80 after doubling, 5 frames.
  void fire(int frame, int result, int pierced, int reflState = 0) {
    clearOff();
    drawGenericBeam(*g, 100, 100, 300, 100, 0, 144, line(), frame, 1, result, pierced, false,
                    reflState, 1, nullptr);
  }
};

TEST_F(BeamDrawing, TheHeadStopsAtTheShieldUntilABeamPassesThrough) {
  onScreen(nullptr, [&] {
    beamState& bs = beamOf(*g);
    fire(0, 0, 0);
    for (int x = 101; x < 300; ++x) ASSERT_FALSE(beamColour(x, 100)) << "frame 0: no line, x " << x;
    fire(1, 0, 0);
    EXPECT_TRUE(beamColour(150, 100));
    EXPECT_TRUE(beamColour(180, 100));
    EXPECT_EQ(off(181, 100), 0) << "80 pixels in frame 1";
    EXPECT_TRUE(bs.pierced) << "a beam that no shield stops";
    // Absorbed by a shield of 60 pixels: the head stops 20 short.
    bs.pierced = false;
    fire(3, 1, 0);
    EXPECT_TRUE(beamColour(280, 100));
    EXPECT_EQ(off(281, 100), 0);
    EXPECT_FALSE(bs.pierced);
    fire(3, 0, 1);
    EXPECT_TRUE(beamColour(289, 100)) << "pierced: on to the centre";
    EXPECT_TRUE(bs.pierced);
    fire(3, 1, 0);
    EXPECT_TRUE(beamColour(289, 100)) << "once a beam passed, the others follow";
    // A reflected beam leaves the reflecting ship's field: 64 / 3 out.
    fire(1, 0, 0, 2);
    EXPECT_EQ(off(115, 100), 0);
    EXPECT_TRUE(beamColour(125, 100));
  });
}

TEST_F(BeamDrawing, AClassicBoltType2SpansTheDistanceAndFlickers) {
  onScreen(nullptr, [&] {
    // Weapon 1 takes classic record 6: bolt type 2.
    const brellRecord r = brellStruct(*g, 1, 0);
    ASSERT_EQ(r[brBoltType], 2);
    auto brightest = [&](int x1, int x2) {
      int c = 0;
      for (int x = x1; x <= x2; ++x)
        for (int y = 94; y <= 106; ++y) c = std::max<int>(c, off(x, y));
      return c;
    };
    int core[2] = {};
    for (int frame : {1, 2}) {
      clearOff();
      drawGenericBeam(*g, 100, 100, 300, 100, 0, 144, *beamFXFor(1), frame, 1, 0, 0, false, 0, 1,
                      &r);
      EXPECT_GE(brightest(280, 280), 144) << "frame " << frame << " reaches the target";
      core[frame - 1] = brightest(150, 250);
    }
    // Flat cores of 4..6 on odd frames (149, jitter 4 on top) and of 8..12
    // on even ones (155, the bolt's top).
    EXPECT_GE(core[0], 149);
    EXPECT_LE(core[0], 153);
    EXPECT_EQ(core[1], 155);
  });
}

TEST_F(BeamDrawing, ClassicBeamColoursComeFromTheCoreAndGlow) {
  onScreen(nullptr, [&] {
    engine::Video& v = e().V;
    setBeamColors(*g, 160, 200, 100, 40, 255, 180, 90, 1);
    auto at = [&](int i) {
      const engine::Color& c = v.Palette[static_cast<std::size_t>(160 + i)];
      return std::array<int, 4>{c.Changed, c.R, c.G, c.B};
    };
    // The fakegame's ramp 15, 25, ... 90 percent; level 1 blends 90, 70,
    // 50, 30 and glow scales 90, 70, 50.
    EXPECT_EQ(at(0), (std::array<int, 4>{1, 30 / 4, 15 / 4, 6 / 4}));
    EXPECT_EQ(at(7), (std::array<int, 4>{1, 50, 25, 10}));
    EXPECT_EQ(at(8), (std::array<int, 4>{1, 232 / 4, 121 / 4, 50 / 4}));
    EXPECT_EQ(at(12), (std::array<int, 4>{1, 63, 45, 22}));
    EXPECT_EQ(at(13), (std::array<int, 4>{1, 229 / 4, 162 / 4, 81 / 4}));
    // Past level 2 the blended and scaled colours stay as they were.
    setBeamColors(*g, 160, 0, 0, 0, 0, 0, 0, 3);
    EXPECT_EQ(at(7), (std::array<int, 4>{1, 0, 0, 0}));
    EXPECT_EQ(at(8), (std::array<int, 4>{1, 232 / 4, 121 / 4, 50 / 4}));
  });
}

TEST_F(BeamDrawing, AWeaponsRowGoesStraightIntoTheLivePalette) {
  onScreen(nullptr, [&] {
    engine::Video& v = e().V;
    addWeaponPaletteFragment(*g, 1, 144, 16);
    // The fakegame's row 1 runs toward (20, 63, 20).
    EXPECT_EQ((std::array<int, 3>{v.DAC[3 * 144], v.DAC[3 * 144 + 1], v.DAC[3 * 144 + 2]}),
              (std::array<int, 3>{2, 7, 2}));
    EXPECT_EQ((std::array<int, 3>{v.DAC[3 * 159], v.DAC[3 * 159 + 1], v.DAC[3 * 159 + 2]}),
              (std::array<int, 3>{20, 63, 20}));
    // Row 9 lies past the chunk: nothing changes.
    const auto before = v.DAC;
    addWeaponPaletteFragment(*g, 9, 160, 16);
    EXPECT_EQ(v.DAC, before);
  });
}

}  // namespace
}  // namespace starmantle::game
