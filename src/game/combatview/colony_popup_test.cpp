/*
 * Tests the colony popup in two settings. ColonyPopupRules calls its functions on a game without a
 * screen, with pictures built in memory, and checks how bomb hits, the explosion queue and the
 * display data change. ColonyPopupScreen runs the popup through play on a headless screen, where
 * scripted clicks and the fields' positions show what the player is offered and which answer comes
 * back. Both start from beatenColony, which resets colony 0, and hand the popup the troops built
 * by forces. Where random numbers matter, the test sets the seed first.
 */
#include "game/combatview/colony_popup.h"

#include <gtest/gtest.h>

#include <map>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/combat/services.h"
#include "game/core/box_fixture_test.h"
#include "game/core/state.h"
#include "game/galaxy/popup_frame.h"
#include "game/turn/turn_bombing.h"
#include "game/turn/turn_fixture_test.h"
#include "game/turn/turn_rebellion.h"
#include "gfx/picture.h"
#include "testkit/picture_writer.h"

namespace starmantle::game {
namespace {

// Builds a picture in memory with the given number of frames, each w x h pixels of colour 7, so
// that no picture file is needed. If the bytes do not parse, the test is marked as failed and the
// result is null.
std::shared_ptr<gfx::Picture> strip(int w, int h, int frames) {
  std::vector<Bytes> grids(u(frames), Bytes(u(w * h), 7));
  auto p = gfx::ParseOwned(testkit::spritePicture(w, h, grids));
  EXPECT_TRUE(p);
  return p ? std::make_shared<gfx::Picture>(*p) : nullptr;
}

// A colony of empire 1 at star 0 (planet 0) with the given population,
// armour and buildings; empire 0 attacks with marines.
void beatenColony(State& s, int pop, int armour, std::initializer_list<int> buildings = {}) {
  s.NumPlayers = 2;
  // The counts are raised but not lowered, so a fixture with more stars, planets or colonies keeps
  // them while index 0 is sure to be in range.
  s.NumStars = std::max<std::int16_t>(s.NumStars, 1);
  s.Stars[0].Planets.fill(-1);
  s.Stars[0].Planets[0] = 0;
  s.PlanetCount = std::max<std::int16_t>(s.PlanetCount, 1);
  s.Planets[0].Star = 0;
  s.Planets[0].Colony = 0;
  s.Planets[0].Size = 2;
  s.Planets[0].Climate = 3;
  s.NumColonies = std::max<std::int16_t>(s.NumColonies, 1);
  Colony& c = s.Colonies[0];
  // The colony starts again from its default, which removes the buildings, armour and colonists of
  // an earlier case. Tests rely on this when they call the function in a loop.
  c = Colony{};
  c.Owner = 1;
  c.Planet = 0;
  c.PopCount = static_cast<std::uint8_t>(pop);
  for (int k = 0; k < pop; ++k) c.Colonists[u(k)].SetRaceSlot(1);
  c.Armor = static_cast<std::int16_t>(armour);
  for (int b : buildings) c.Buildings[u(b)] = 1;
}

// Index 0 is the attacker, empire 0 with marines, and index 1 the defender, empire 1 with armour.
// The other counts stay zero.
std::array<groundForce, 2> forces(int marines, int defArmour) {
  std::array<groundForce, 2> f{};
  f[0].player = 0;
  f[0].count[kMarines] = static_cast<std::int16_t>(marines);
  f[1].player = 1;
  f[1].count[kArmour] = static_cast<std::int16_t>(defArmour);
  return f;
}

// The rules of the popup on a game without a screen.
class ColonyPopupRules : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    colonyCombatPopup& c = ccpOf(g);
    // The popup measures from its background and the size of its explosion picture, so these sizes
    // and the corner at (150, 100) fix the numbers that the explosion test expects.
    c.bg = strip(340, 280, 1);
    c.planet = strip(60, 60, 1);
    c.explode = strip(24, 24, 6);
    c.bio = strip(20, 20, 5);
    g.mp->x = 150;
    g.mp->y = 100;
  }
  // A bombing popup's data for the colony, with its bomb record.
  ccpData& bombing(int hits, int bio) {
    bomb = bombHits{};
    bomb.Attacker = 0;
    bomb.Hits = static_cast<std::int16_t>(hits);
    bomb.BioHits = static_cast<std::int16_t>(bio);
    colonyCombatPopup& c = ccpOf(g);
    // The display data is made anew from the colony as it stands, so beatenColony has to run
    // before this. The hits and bio hits together become the estimate: bombing(5, 0) starts with
    // est at 5.
    c.d = std::make_unique<ccpData>();
    updateCCPDisplayData(g, *c.d, inv, 0, 0, hits + bio, false);
    c.d->bomb = &bomb;
    c.queue.clear();
    c.ctr = 0;
    return *c.d;
  }
  // The popup's data holds a plain pointer to this record, so it is a member of the fixture and
  // outlives the call to bombing.
  bombHits bomb;
  std::array<groundForce, 2> inv = forces(2, 3);
};

TEST_F(ColonyPopupRules, TheShieldAndTheBuildingsShown) {
  struct Case {
    std::vector<int> buildings;
    int shield;
  };
  // The first three cases set the precedence: 23 and 24 are both shown ahead of 28, and 28 appears
  // when it stands alone. With none of them the shield is -1. The building count includes the
  // shield, so {23, 28} counts 2.
  const Case cases[] = {
      {{23, 28}, 23}, {{24, 28}, 24}, {{28, 5}, 28}, {{5, 48}, -1}, {{}, -1},
  };
  for (const Case& k : cases) {
    beatenColony(s, 3, 0);
    for (int b : k.buildings) s.Colonies[0].Buildings[u(b)] = 1;
    s.Colonies[0].Buildings[0] = 1;  // entry 0 is not a building
    ccpData d;
    updateCCPDisplayData(g, d, inv, 5, 0, 4, true);
    EXPECT_EQ(d.shield, k.shield);
    EXPECT_EQ(d.bldgs, static_cast<int>(k.buildings.size()));
    EXPECT_EQ(d.pop, 3);
    EXPECT_EQ(d.attCount[kMarines], 2);
    EXPECT_EQ(d.defCount[kArmour], 3);
    EXPECT_EQ(d.conv, 1);
  }
}

// Armour is the only target: each hit costs 2 of the bomb's hits.
TEST_F(ColonyPopupRules, EachFifthFrameDropsAHitWithOneExplosionPerHitUsedUpToFive) {
  beatenColony(s, 1, 3);
  s.Random.Set(42);
  ccpData& d = bombing(5, 0);
  colonyCombatPopup& c = ccpOf(g);
  std::int16_t mode = kBombDrop;
  int hits = 5, bio = 0;

  // Counter 4 is no multiple of five and 5 is, so the first call tests the timing alone. The
  // second has the right frame but the halted mode, so that only the mode can hold the hit back.
  c.ctr = 4;
  applyNextBombHit(g, mode, hits, bio);
  EXPECT_EQ(hits, 5) << "no hit between fifth frames";
  c.ctr = 5;
  mode = kBombHalted;
  applyNextBombHit(g, mode, hits, bio);
  EXPECT_EQ(hits, 5) << "halted";

  mode = kBombDrop;
  applyNextBombHit(g, mode, hits, bio);
  EXPECT_EQ(hits, 3);
  EXPECT_EQ(d.est, 3);
  EXPECT_EQ(bomb.ArmorKilled, 1);
  EXPECT_EQ(d.defCount[kArmour], 2) << "the shown armour less the killed";
  ASSERT_EQ(c.queue.size(), 2u) << "two hits used, two explosions";
  for (const flicEntry& f : c.queue) {
    // Around the popup's centre: h = 305, g = 225, t = |30 - 24| = 6.
    EXPECT_GE(f.x, 305 + 1 - 6);
    EXPECT_LE(f.x, 305 + 12 - 6);
    EXPECT_GE(f.y, 225 + 1 - 6);
    EXPECT_LE(f.y, 225 + 12 - 6);
  }

  // A hit that uses all the hits left shows a single explosion.
  c.queue.clear();
  // The local hit count and the shown estimate are set together, because both are expected to fall
  // by the same 2 and reach 0.
  hits = 2;
  d.est = 2;
  applyNextBombHit(g, mode, hits, bio);
  EXPECT_EQ(hits, 0);
  EXPECT_EQ(d.est, 0);
  EXPECT_EQ(c.queue.size(), 1u);
  // With no hits of either sort left, a further call has nothing to drop and must turn the mode to
  // done.
  applyNextBombHit(g, mode, hits, bio);
  EXPECT_EQ(mode, kBombDone);
}

TEST_F(ColonyPopupRules, AllDropsEveryHitInOneFrameAndTheSameSeedGivesTheSameColony) {
  // Each run rebuilds the colony, the seed and the bomb record, then returns copies of the colony
  // and the random state. The copies matter because the second run overwrites the same colony.
  auto run = [&](std::uint32_t seed) {
    beatenColony(s, 4, 2, {5, 9});
    s.Random.Set(seed);
    ccpData& d = bombing(9, 2);
    std::int16_t mode = kBombAll;
    int hits = 9, bio = 2;
    applyNextBombHit(g, mode, hits, bio);
    EXPECT_EQ(mode, kBombDone);
    EXPECT_EQ(hits + bio, 0);
    EXPECT_EQ(d.est, 0);
    return std::pair{s.Colonies[0], s.Random.Get()};
  };
  const auto first = run(99);
  const auto second = run(99);
  EXPECT_TRUE(first.first == second.first);
  EXPECT_EQ(first.second, second.second);
  // The random state must have moved from its seed. Otherwise the two equal runs would prove
  // nothing about the draws.
  EXPECT_NE(first.second, 99u);
}

TEST_F(ColonyPopupRules, TheQueueDropsFinishedEntriesAndLoopsTheOthers) {
  colonyCombatPopup& c = ccpOf(g);
  c.queue.clear();
  // The first flag tells whether an entry ends after its last frame (true) or loops (false). Two
  // draws use up both frames of the first two entries: one is dropped, the other returns to frame
  // 0, and the third, with three frames, stands at frame 2.
  queueFlic(g, 0, 0, strip(4, 4, 2), true, false);
  queueFlic(g, 1, 1, strip(4, 4, 2), false, false);
  queueFlic(g, 2, 2, strip(4, 4, 3), true, false);
  ASSERT_TRUE(drawFlicQueue(g));
  ASSERT_TRUE(drawFlicQueue(g));
  ASSERT_EQ(c.queue.size(), 2u) << "the first ended after its last frame";
  EXPECT_EQ(c.queue[0].x, 1);
  EXPECT_EQ(c.queue[0].frame, 0) << "a looping entry starts again";
  EXPECT_EQ(c.queue[1].frame, 2) << "the entry after the dropped one went on";
  // Adding 200 more entries must stop at the limit without an error, whatever was already queued.
  for (int k = 0; k < 200; ++k) queueFlic(g, 0, 0, strip(4, 4, 1), true, false);
  EXPECT_EQ(c.queue.size(), kMaxFlics);
}

TEST_F(ColonyPopupRules, TroopPicturesAndNames) {
  // The two lookups treat a bad class differently: the picture lookup fails with a message that
  // carries the number, while the name lookup gives an empty string.
  auto bad = playerTroopAnim(g, 0, 4, 0);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "Player_Troop_Anim_: class 4");
  EXPECT_EQ(playerTroopName(g, 0, 5), "");
}

// The popup on a headless screen over the fake game.
class ColonyPopupScreen : public testing::BoxTest {
 protected:
  static void setUp(Game& g) {
    beatenColony(*g.state, 3, 1);
    // An Objective of 100 is the value that marks a human player, as humanEmpire in draw.cpp tests
    // it.
    g.state->Players[0].Objective = 100;
  }
  // The fields of the buttons present, by label, as y of their top edge.
  static std::map<std::string, std::int64_t> buttons(Game& g) {
    // The map is ordered by label, so a comparison does not depend on the order in which the
    // fields were added.
    std::map<std::string, std::int64_t> out;
    for (const auto& [label, f] : colonyCombatOptions(g)) out[label] = g.e->f.slot(f)->Y1;
    return out;
  }
};

TEST_F(ColonyPopupScreen, ButtonsStandInSlotsUpFromTheBottom) {
  struct Case {
    const char* what;
    int state, mode, est, pop, marines;
    bool conv;
    std::map<std::string, int> slots;  // label: slot
  };
  // Buttons that do not apply leave no gap, so the others move down. INVADE takes slot 2 in the
  // choice but slot 3 while bombs drop, above HALT and ALL. An empty colony leaves just CANCEL,
  // even with marines and conversion at hand.
  const Case cases[] = {
      {"choice", 0, 0, 5, 3, 2, true, {{"CANCEL", 0}, {"BOMBARD", 1}, {"INVADE", 2}, {"CONVERT", 3}}},
      {"nothing to bomb, no marines", 0, 0, -1, 3, 0, false, {{"CANCEL", 0}}},
      {"no population left", 0, 0, 5, 0, 2, true, {{"CANCEL", 0}}},
      {"dropping", 1, 0, 4, 2, 1, false, {{"CANCEL", 0}, {"HALT", 1}, {"ALL", 2}, {"INVADE", 3}}},
      {"halted", 1, 1, 4, 2, 0, false, {{"CANCEL", 0}, {"RESUME", 1}, {"ALL", 2}}},
      {"halted with no bombs left", 1, 1, 0, 2, 0, false, {{"CANCEL", 0}, {"RESUME", 1}}},
      {"all at once", 1, 2, 4, 2, 0, false, {{"CANCEL", 0}}},
      {"bombed empty", 1, 1, 4, 0, 3, true, {{"CANCEL", 0}}},
  };
  ASSERT_TRUE(play({}, [&](Game& g) -> Result<void> {
    setUp(g);
    colonyCombatPopup& c = ccpOf(g);
    c.d = std::make_unique<ccpData>();
    if (auto r = loadColonyCombatPopup(g); !r) return r;
    g.mp->x = 150;
    g.mp->y = 100;
    c.showing = true;
    // With a background 280 high this is 100 + 280 - 39 = 341, and each slot lies 25 higher, so
    // slot 2 starts at 341 - 50 = 291.
    const std::int64_t bottom = 100 + c.bg->Height - 39;
    for (const Case& k : cases) {
      ccpData& d = *c.d;
      d = ccpData{};
      d.colony = 0;
      d.att = 0;
      d.def = 1;
      d.est = static_cast<std::int16_t>(k.est);
      d.pop = static_cast<std::int16_t>(k.pop);
      d.attCount[kMarines] = static_cast<std::int16_t>(k.marines);
      d.conv = k.conv ? 1 : 0;
      // The fields of the case before are removed first, or their buttons would still be
      // registered beside the new ones.
      engine::ClearFields(*g.e);
      if (auto r = addColonyCombatFields(g, k.state, k.mode); !r) return r;
      std::map<std::string, std::int64_t> want;
      for (const auto& [label, slot] : k.slots) want[label] = bottom - 25 * slot;
      EXPECT_EQ(buttons(g), want) << k.what;
    }
    return {};
  }));
}

// Language 4 prints the defenders' troop lines name first ("%s: %d"); the
// attacker's line keeps E string 14 ("2 Marines").
TEST_F(ColonyPopupScreen, LanguageFourNamesTheDefendersTroopsFirst) {
  ASSERT_TRUE(play({}, [&](Game& g) -> Result<void> {
    setUp(g);
    colonyCombatPopup& c = ccpOf(g);
    c.d = std::make_unique<ccpData>();
    if (auto r = loadColonyCombatPopup(g); !r) return r;
    engine::Engine& e = *g.e;
    const int x = 150, y = 100, right = x + c.bg->Width - 45;
    g.mp->x = x;
    g.mp->y = y;
    ccpData& d = *c.d;
    d.def = 1;
    d.defCount[kMarines] = 3;
    d.attCount[kMarines] = 2;
    // The first row of either column, text only.
    const auto rows = [&] {
      // Copies ten pixel rows from the 640-wide page, 101 pixels from each column, so both the
      // left-aligned and the right-aligned line are compared.
      std::vector<std::uint8_t> out;
      for (int ty = y + 50; ty < y + 60; ++ty)
        for (const int x1 : {x + 55, right - 100})
          for (int tx = x1; tx <= x1 + 100; ++tx)
            out.push_back(e.V.CurrentPage()[static_cast<std::size_t>(ty * 640 + tx)]);
      return out;
    };
    for (const int language : {0, 4}) {
      g.settings.Data[210] = static_cast<std::uint8_t>(language);
      e.V.Fill(0, 0, 639, 479, 0);
      g.mp->fullDraw = false;
      g.fullDrawScreen = false;
      if (auto r = drawColonyCombatPopup(g); !r) return r;
      const auto drawn = rows();
      // The same lines in the printer's style as the popup left it.
      e.V.Fill(0, 0, 639, 479, 0);
      // The expected lines are printed after the popup was drawn because they borrow the font
      // style it left in the printer. Printing them first would compare two different styles.
      if (auto r = e.text->Print(x + 55, y + 50, language == 4 ? "Marines: 3" : "3 Marines"); !r)
        return r;
      if (auto r = e.text->PrintRight(right, y + 50, "2 Marines"); !r) return r;
      EXPECT_TRUE(drawn == rows()) << "language " << language;
    }
    return {};
  }));
}

TEST_F(ColonyPopupScreen, InvadeEndsTheChoiceAndRestartsRandomFromTheSeed) {
  // The background is 340 x 280, centred: Invade is in slot 2 (after Cancel
  // and Bombard), at (371, 291).
  testing::Script script;
  script.clicks = {testing::clickAt(400, 300, 40)};
  std::vector<std::string> offered;
  ASSERT_TRUE(play(script, [&](Game& g) -> Result<void> {
    setUp(g);
    g.e->InputHook = [&g, &offered]() -> Result<void> {
      // The hook runs on each input pass. It keeps trying until buttons exist and then stops, so
      // the list holds the first set offered.
      if (offered.empty())
        for (const auto& [label, f] : colonyCombatOptions(g)) offered.push_back(label);
      return {};
    };
    // The random state starts at 1, unlike the seed 12345 passed below, so finding 12345
    // afterwards shows that the popup set it.
    g.state->Random.Set(1);
    const auto inv = forces(2, 1);
    auto answer = colonySelectionPopup(g, inv, 12345, 0, 4, false);
    if (!answer) return fail(answer.error());
    EXPECT_EQ(*answer, 3);
    EXPECT_EQ(g.state->Random.Get(), 12345u) << "the choice draws nothing";
    EXPECT_FALSE(ccpOf(g).showing);
    return {};
  }));
  EXPECT_EQ(offered, (std::vector<std::string>{"CANCEL", "BOMBARD", "INVADE"}));
}

TEST_F(ColonyPopupScreen, ABlockedMindControlExplainsItselfAndTheChoiceGoesOn) {
  // Empire 0 has the pick but no ship at the star: E string 588, then
  // Cancel.
  testing::Script script;
  // The clicks follow the slots: y 275 lies in CONVERT, which starts at 341 - 75 = 266, and y 350
  // in CANCEL, which starts at 341. The click between them closes the message box, which would
  // otherwise keep the last one from reaching the popup.
  script.clicks = {testing::clickAt(400, 275, 40), testing::clickAt(320, 240, 90),
                   testing::clickAt(400, 350, 150)};
  std::vector<nlohmann::ordered_json> boxes;
  ASSERT_TRUE(play(script, [&](Game& g) -> Result<void> {
    setUp(g);
    g.state->Players[0].Picks[25] = 1;
    watchBox(g, boxes);
    const auto inv = forces(2, 1);
    auto answer = colonySelectionPopup(g, inv, 1, 0, 4, false);
    if (!answer) return fail(answer.error());
    // Cancel answers -1, which also shows that the refused conversion did not end the choice by
    // itself.
    EXPECT_EQ(*answer, -1);
    return {};
  }));
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.front().dump().find("No large ship of yours orbits the colony."), std::string::npos)
      << boxes.front().dump();
}

}  // namespace
}  // namespace starmantle::game
