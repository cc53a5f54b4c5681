/*
 * Drives the interlude on a game made by the popup fixture and checks the message it picks and the
 * state it leaves behind. The message tests call the draw directly and compare it with a second
 * generator given the same seed. The room tests send a script of pauses, clicks and keys through a
 * shared helper, which installs a counting redraw before the room opens and checks afterwards that
 * it is back in place. What the helper hands back lets a test judge the random state, the turn
 * exit and the animation frame.
 */
#include "game/galaxy/veydran_room.h"

#include <gtest/gtest.h>

#include <string>

#include "base/files.h"
#include "engine/engine.h"
#include "engine/fileanim.h"
#include "game/core/popup_fixture_test.h"
#include "game/galaxy/main_screen_state.h"
#include "random/source.h"
#include "testkit/lbx_writer.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::key;
using testing::pause;
using testing::PopupTest;
using testing::Step;

class VeydranRoom : public PopupTest {};

TEST_F(VeydranRoom, OneDrawChoosesAmongTheKindsFourMessagesOfTheLanguage) {
  auto made = newRulesGame(dir);
  ASSERT_TRUE(made) << made.error().text();
  Game& g = **made;
  struct Case {
    int language, kind, first;
  };
  // The first message number is language times 8 plus kind times 4, so language 2 with kind 1
  // gives 20 and the draw picks one of 20 to 23.
  for (const Case& c : {Case{0, 0, 0}, Case{0, 1, 4}, Case{1, 0, 8}, Case{2, 1, 20}}) {
    g.settings.Data[210] = static_cast<std::uint8_t>(c.language);
    for (std::uint32_t seed : {1u, 77u, 123456u, 0xDEADBEEFu}) {
      g.state->Random.Set(seed);
      // A second generator with the same seed makes the draw on its own; equal states afterwards
      // prove that the call used one draw and no more.
      random::Source copy{seed};
      const int n = static_cast<int>(copy.Random(4));
      ASSERT_TRUE(getVeydranRoomMessage(g, c.kind));
      EXPECT_EQ(g.state->Random.Get(), copy.Get()) << "exactly one draw";
      const std::string want = "Veydran message " + std::to_string(c.first + n - 1) + ":";
      EXPECT_TRUE(g.ar->message.starts_with(want)) << g.ar->message << " / " << want;
    }
  }
}

TEST_F(VeydranRoom, AMessageIsCutAt200BytesThenAtItsZero) {
  Bytes longer(300, 'x'), zeroed(300, 'y');
  zeroed[50] = 0;
  std::vector<Bytes> entries;
  // Entries 0 to 3 hold the long text and 4 to 7 the one with a zero at byte 50, so the outcome is
  // the same whichever of a kind's four is drawn.
  for (int i = 0; i < 8; ++i) {
    const Bytes& rec = i < 4 ? longer : zeroed;
    entries.push_back(testkit::lbxTable(1, static_cast<std::uint16_t>(rec.size()), rec));
  }
  ASSERT_TRUE(base::writeFileAtomic(dir / "VEYDRMSG.LBX", testkit::lbxArchive(entries)));
  auto made = newRulesGame(dir);
  ASSERT_TRUE(made) << made.error().text();
  Game& g = **made;
  ASSERT_TRUE(getVeydranRoomMessage(g, 0));
  EXPECT_EQ(g.ar->message, std::string(200, 'x'));
  ASSERT_TRUE(getVeydranRoomMessage(g, 1));
  EXPECT_EQ(g.ar->message, std::string(50, 'y'));
  // An entry the archive lacks is an error.
  EXPECT_FALSE(getVeydranRoomMessage(g, 3));
}

class Room : public VeydranRoom {
 protected:
  struct Outcome {
    int frame = -1;  // the room animation's frame at the end
    std::uint32_t random = 0;
    bool turnExit = false;
  };
  Outcome show(std::uint8_t animate, const std::vector<Step>& script) {
    Outcome o;
    int redraws = 0;
    bool wasOn = false;
    auto r = run(
        script,
        [&](Game& g) {
          g.settings.Data[6] = animate;
          g.state->Random.Set(42);
          // The counter stands for the redraw function that was installed before the room opened.
          g.e->f.AssignAutoFunction(
              [&redraws]() -> Result<void> {
                ++redraws;
                return {};
              },
              2);
          wasOn = g.e->f.autoActive;
        },
        [](Game& g) { return mainVeydranRoomScreen(g, 0); },
        [&](Game& g) {
          EXPECT_FALSE(g.ar->showing);
          EXPECT_EQ(g.e->f.autoActive, wasOn);
          const int before = redraws;
          // Running whatever is installed now must raise the counter by exactly one, which shows
          // that the room put the earlier function back.
          ASSERT_TRUE(g.e->f.GetAutoFunction().Run());
          EXPECT_EQ(redraws, before + 1);
          o.frame = g.ar->room ? g.ar->room->CurrentFrame : -1;
          o.random = g.state->Random.Get();
          o.turnExit = g.ms->autoTurnExit;
          random::Source seed{42};
          // Flag 0 means kind 1, whose messages are 4 to 7: the draw gives 1 to 4 and 3 is added.
          const std::string kindOne = "Veydran message " + std::to_string(3 + seed.Random(4)) + ":";
          EXPECT_TRUE(g.ar->message.starts_with(kindOne)) << g.ar->message;
        });
    EXPECT_TRUE(r) << r.error().text();
    return o;
  }
};

TEST_F(Room, AClickOrAKeyEndsIt) {
  // One draw from seed 42 is all the interlude may use, so the room's loop itself must not touch
  // the game's generator.
  random::Source once{42};
  once.Random(4);
  for (const Step& end : {click(300, 200), key("x"), key("esc")}) {
    const Outcome o = show(1, {pause(), end});
    EXPECT_EQ(o.random, once.Get());
    EXPECT_TRUE(o.turnExit);
  }
}

TEST_F(Room, TheRoomMovesOnlyWhenAnimationsAreOn) {
  const std::vector<Step> wait{pause(), pause(), pause(), pause(), click(10, 10)};
  // The first frame is drawn once (the animation then points at frame 1);
  // moving on, the room stops on its last frame.
  EXPECT_EQ(show(0, wait).frame, 1);
  EXPECT_EQ(show(1, wait).frame, 3);
}

}  // namespace
}  // namespace starmantle::game
