// The battle as the player watches it move: the view following the record
// that acts or burns, a frame after each of the computer's shots and each
// step of missile flight, the retreat's warp-out and the launch sounds.
// Each is checked against the same records without a screen.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "audio/mixer.h"
#include "engine/engine.h"
#include "game/combat/missiles.h"
#include "game/combat/services.h"
#include "game/combat/ship_ai.h"
#include "game/combat/upkeep.h"
#include "game/combatview/draw.h"
#include "game/combatview/special_fx.h"
#include "game/combatview/view_fixture_test.h"

namespace starmantle::game {
namespace {

constexpr std::uint8_t kFlashColour = 189;  // the fakegame's warp flash

// The onScreen of the base fixture takes a step that sets up the records, a body and, last,
// whether a screen is loaded. Three of the tests below run one battle both ways and compare
// tc->mem byte for byte, so drawing that altered a record would fail them.
class Motion : public CombatViewTest {
 protected:
  // Record i of the side at (x, y), able to move.
  tship mobile(int i, int side, int x, int y) {
    tship t = ship(i, side, 0, x, y);
    t.set8(tsDrive, 1);
    t.set8(tsCombatSpeed, 5);
    t.set16(systemMax(sysDrive), 10);
    t.set16(systemHits(sysDrive), 10);
    t.set16(tsOfficer, -1);
    return t;
  }
  // Counts the frames that combatFrame shows.
  void countFrames(int& frames) {
    // Other phases are reported through the same hook, so the name is checked. The counter is held
    // by reference and has to outlive the battle's use of the hook.
    g->tc->phaseMark = [&frames](std::string_view phase) {
      if (phase == "frame shown") ++frames;
    };
  }
  // The rates (frames per second) of the playing voices of a sound entry.
  std::vector<std::int64_t> rates(int entry) {
    engine::soundState& snd = e().snd;
    auto wave = snd.wave("", entry);
    EXPECT_TRUE(wave);
    std::vector<std::int64_t> out;
    for (int slot = 1; slot <= engine::soundState::kSlots && wave; ++slot) {
      // Slots count from 1, and a voice of 0 means the slot is free.
      if (snd.voice[static_cast<std::size_t>(slot)] == 0) continue;
      // A voice's step is a fixed-point number with 32 fraction bits, so step * kRate >> 32 is its
      // rate: a step of 2^30, a quarter, gives a quarter of kRate. The product is taken in 128
      // bits because it could overflow 64.
      snd.mixer->Set(snd.voice[static_cast<std::size_t>(slot)], [&](audio::Voice& v) {
        if (v.wave == *wave)
          out.push_back(static_cast<std::int64_t>(
              (static_cast<unsigned __int128>(v.step) * audio::kRate) >> 32));
      });
    }
    return out;
  }
  void soundOn() {
    g->settings.Data[17] = 1;
    ASSERT_TRUE(e().snd.on) << "the fakegame's SOUND.LBX opened";
    // Silences whatever is already playing, so that rates finds only the sounds the test sets off.
    e().snd.StopAllSounds();
  }
};

TEST_F(Motion, TheViewCentresOnARecordOutOfViewThatActsRetreatsOrBurns) {
  struct Case {
    const char* name;
    void (*prepare)(tship);
    void (*act)(Game&);
  };
  const Case cases[] = {
      {"the computer's turn", [](tship) {}, [](Game& g) { doAutoShipTurn(g); }},
      {"a retreat", [](tship t) { t.set8(tsRetreat, 1); }, [](Game& g) { retreatShip(g, 2); }},
      {"a plasma web", [](tship t) { t.set16(tsWebDamage, 12); },
       [](Game& g) { plasmaWebDamage(g, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    onScreen(
        [&] {
          mobile(1, 0, 64, 40);
          c.prepare(mobile(2, 1, 60, 40));
          // doAutoShipTurn takes no record and plays the current one, so record 2 has to be
          // current for that case.
          g->tc->cur = 2;
        },
        [&] {
          // Without this the test would prove nothing, since a record already in view needs no
          // centring.
          ASSERT_FALSE(shipCompletelyOnScreen(*g, 2));
          c.act(*g);
          EXPECT_TRUE(shipCompletelyOnScreen(*g, 2));
        });
  }
}

TEST_F(Motion, TheComputersShotsEachEndOnAFrameAndChangeNothingOfTheBattle) {
  struct Outcome {
    int frames = 0, shots = 0;  // shots: the mounts that fired
    std::vector<std::uint8_t> mem;
    std::uint32_t random = 0;
  };
  const auto turn = [&](bool screen) {
    Outcome o;
    onScreen(
        [&] {
          // Two mounts of one beam: each fires its volley once.
          tship t = mobile(2, 1, 10, 5);
          setWeaponMount(t, 0, 1, 0, 1, 1, 15);
          setWeaponMount(t, 1, 1, 0, 1, 1, 15);
          // A structure of 500 keeps the target alive through the first volley, so the second
          // mount still has something to fire at.
          mobile(1, 0, 13, 5).set16(tsStructure, 500);
          g->tc->cur = 2;
          // Both runs start from the same random state; any difference at the end then comes from
          // the screen.
          g->state->Random.Set(77);
        },
        [&] {
          countFrames(o.frames);
          const auto shots = [&](int k) { return tsp(*g, 2).u8(tw(k) + mountShots); };
          const int before[2] = {shots(0), shots(1)};
          doAutoShipTurn(*g);
          // A mount has fired if it has fewer shots left than before, so each mount counts once,
          // however many shots its volley took.
          for (int k = 0; k < 2; ++k) o.shots += shots(k) < before[k] ? 1 : 0;
          o.mem = g->tc->mem;
          o.random = g->state->Random.Get();
        },
        screen);
    return o;
  };
  const Outcome shown = turn(true), plain = turn(false);
  ASSERT_EQ(shown.shots, 2);
  EXPECT_EQ(shown.frames, 2) << "one after each volley";
  EXPECT_EQ(plain.frames, 0);
  EXPECT_EQ(shown.shots, plain.shots);
  // Equal random states show that drawing the shots took no numbers from the battle's generator,
  // which would change every later roll.
  EXPECT_EQ(shown.random, plain.random);
  EXPECT_TRUE(shown.mem == plain.mem) << "the same records";
}

TEST_F(Motion, MissilesShowAFrameForEachLaunchStepAndSeekingPassInView) {
  struct Outcome {
    int launch = 0, seeking = 0;
    std::vector<std::uint8_t> mem;
  };
  const auto fly = [&](bool screen) {
    Outcome o;
    onScreen(
        [&] {
          mobile(1, 0, 5, 5);
          mobile(2, 1, 20, 5).set16(tsStructure, 500);
        },
        [&] {
          tmissile m = msl(*g, 0);
          m.set16(tmWeapon, 5);
          m.set16(tmShooter, 1);
          m.set8(tmOwner, 0);
          m.set16(tmTarget, 2);
          m.set16(tmCount, 1);
          m.set8(tmActive, 1);
          // Pixel 110 is the middle of cell 5 (5 * 20 + 10), so the salvo starts on its shooter.
          // The 300 pixels of movement below span the way to 410, the middle of the target's cell
          // 20.
          m.set16(tmX, 110);
          m.set16(tmY, 110);
          m.set8(tmSpeed, 40);
          m.set16(tmMovePixels, 300);
          const auto [px, py] = missileTargetXY(*g, 0);
          int frames = 0;
          countFrames(frames);
          missileLaunchFX(*g, 0, px, py, false);
          o.launch = frames;
          // The counter is set back between the two calls, so the frames of the launch and of the
          // flight are told apart.
          frames = 0;
          seekingMissiles(*g, 1);
          o.seeking = frames;
          o.mem = g->tc->mem;
        },
        screen);
    return o;
  };
  const Outcome shown = fly(true), plain = fly(false);
  EXPECT_EQ(shown.launch, 3) << "8 pixels in steps of 3: three steps of 12";
  EXPECT_GT(shown.seeking, 0);
  EXPECT_EQ(plain.launch + plain.seeking, 0);
  EXPECT_TRUE(shown.mem == plain.mem) << "the same records";
}

TEST_F(Motion, TheWarpOutFlashesBesideTheShipWhichSlidesIntoIt) {
  // The attacker's records leave to the left, the defender's to the right.
  for (const int side : {0, 1}) {
    SCOPED_TRACE(side);
    std::vector<std::uint8_t> shownMem, plainMem;
    for (const bool screen : {true, false}) {
      onScreen(
          [&] {
            mobile(1, side, 16, 8).set8(tsRetreat, 1);
            mobile(2, 1 - side, 5, 14);
          },
          [&] {
            if (screen) soundOn();
            int flashFrames = 0, wrongSide = 0;
            // Runs each time the screen is flipped and searches the picture for the flash colour.
            // The ship's centre is asked for anew every time, as the picture changes while the
            // ship leaves.
            e().OnToggle = [&] {
              const int cx = shipCenterDrawXY(*g, 1).first;
              bool flash = false;
              for (int y = 0; y < 350; ++y)
                for (int x = 0; x < 640; ++x) {
                  if (e().V.Screen[static_cast<std::size_t>(y * 640 + x)] != kFlashColour) continue;
                  flash = true;
                  // Side 0 leaves to the left, so a flash pixel at or right of the centre is on
                  // the wrong side; for side 1 it is the reverse.
                  if (side == 0 ? x >= cx : x <= cx) ++wrongSide;
                }
              // A frame counts once, however many of its pixels have the flash colour.
              flashFrames += flash ? 1 : 0;
            };
            retreatShip(*g, 1);
            // The hook refers to the local counters, so it is removed before they go out of scope.
            e().OnToggle = nullptr;
            const tship t = tsp(*g, 1);
            EXPECT_EQ(t.u8(tsState), 5);
            EXPECT_EQ(t.u8(tsRetreat), 2);
            if (screen) {
              EXPECT_EQ(flashFrames, 12) << "every frame of the flash";
              EXPECT_EQ(wrongSide, 0);
              EXPECT_EQ(scr().dontDrawShip, -1) << "drawn again afterwards";
              // Hull size 1 bends the sound up by 5000 - 2500.
              const auto bent = rates(52);
              ASSERT_EQ(bent.size(), 1u);
              // The expected rate is 13525; the margin of 2 allows for rounding in the fixed-point
              // step.
              EXPECT_NEAR(bent[0], 11025 + 2500, 2);
              shownMem = g->tc->mem;
            } else {
              EXPECT_EQ(flashFrames, 0);
              plainMem = g->tc->mem;
            }
          },
          screen);
    }
    EXPECT_TRUE(shownMem == plainMem) << "the same records";
  }
}

TEST_F(Motion, LaunchSoundsAndTheirPitchBends) {
  struct Case {
    int weapon, sound, bend;
  };
  // Weapons 14 to 17 share sound 32 and differ only in the bend: weapon 16 plays at 11025 - 1500 =
  // 9525. The other three have a sound each and no bend.
  const Case cases[] = {{14, 32, 500}, {15, 32, 0}, {16, 32, -1500}, {17, 32, -2500},
                        {18, 61, 0},   {19, 60, 0}, {20, 59, 0}};
  onScreen(nullptr, [&] {
    soundOn();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.weapon);
      // Needed because four cases share one sound: a voice left over from the case before would
      // give two rates where one is expected.
      e().snd.StopAllSounds();
      missileLaunchSound(*g, c.weapon);
      const auto r = rates(c.sound);
      ASSERT_EQ(r.size(), 1u);
      EXPECT_NEAR(r[0], 11025 + c.bend, 2);
    }
  });
}

}  // namespace
}  // namespace starmantle::game
