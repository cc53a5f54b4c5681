#include "game/turn/turn_events.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/galaxy/poplimits.h"
#include "game/turn/turn_fixture_test.h"

namespace starmantle::game {
namespace {

// Turn 300 of a two-empire game, random events on at difficulty 1, the
// roll long due and the council met (no news item). Every slot is taken,
// so a test frees the kinds it wants. Empires 0 and 1 hold equal
// populations: every victim choice falls on empire 1 without a draw.
class Events : public TurnTest {
 public:
  using RulesTest::g;
  using RulesTest::s;
  using TurnTest::at;
  using TurnTest::colonyAt;
  void SetUp() override {
    TurnTest::SetUp();
    s.Stardate = 35300;
    s.LastEventYear = 34000;  // a chance of 866: always due
    s.EventDelayCount = 5;
    s.CouncilFlag = 1;
    g.settings.Data[2] = 1;
    g.settings.Data[212] = 1;
    for (auto& e : s.EventData) e = {255, 3, 255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int p = 0; p < 2; ++p) s.Players[static_cast<std::size_t>(p)].Population = 10;
    star(0, 10, 10);
    star(1, 50, 10);
  }
  void freeSlot(int kind) { s.EventData[static_cast<std::size_t>(kind)][1] = 0; }
  void setStatus(int kind, int status, int target) {
    s.EventData[static_cast<std::size_t>(kind)][1] = static_cast<std::uint8_t>(status);
    setEvWord(s, kind, kEventTarget, target);
  }
  std::uint8_t status(int kind) const { return s.EventData[static_cast<std::size_t>(kind)][1]; }
  std::uint8_t byte(int kind, int at) const {
    return s.EventData[static_cast<std::size_t>(kind)][static_cast<std::size_t>(at)];
  }
  // A colony of empire 1 at star 0, its planet's climate and minerals.
  Colony& colony1(int c, int slot, int climate, int minerals) {
    Colony& col = colonyAt(c, 1, 0, slot);
    Planet& pl = s.Planets[static_cast<std::size_t>(col.Planet)];
    pl.Climate = static_cast<std::uint8_t>(climate);
    pl.Minerals = static_cast<std::uint8_t>(minerals);
    pl.Size = 3;
    s.Stars[0].Owner = 1;
    return col;
  }
  // Seeds the roll so that its first try draws the kind; the others draw
  // taken kinds only. Whether the try reached the start.
  bool tryKind(int kind) {
    freeSlot(kind);
    for (std::uint32_t seed = 1;; ++seed) {
      random::Source probe{seed};
      probe.Random(512);
      if (probe.Random(29) == static_cast<std::uint32_t>(kind + 1)) {
        s.Random.Set(seed);
        break;
      }
    }
    s.LastEventYear = 34000;
    determineEvent(g);
    return s.LastEventYear == s.Stardate;
  }
};

// The roll: what it draws and whether an event was due, seen by the
// draws a due event's five tries take (29 each, all slots taken) and the
// news draw of 40.
TEST_F(Events, TheRoll) {
  struct Case {
    const char* name;
    std::uint32_t stardate;
    std::uint32_t last;
    int delay, difficulty, setting, luckyCounter;
    std::vector<std::uint32_t> draws;
    int delayAfter, luckyAfter;
  };
  const std::vector<std::uint32_t> due = {512, 29, 29, 29, 29, 29, 40};
  const Case cases[] = {
      {"turn 49: no chance", 35049, 35000, 5, 1, 1, 0, {512}, 5, 0},
      {"turn 50: long due", 35050, 34000, 5, 4, 1, 0, due, 5, 0},
      {"delay counted up", 35300, 35000, 3, 1, 1, 0, {512}, 4, 0},
      {"events off", 35300, 35000, 5, 1, 0, 0, {}, 5, 0},
      // 12001 / 10 is above any draw of 1..1000.
      {"lucky at turn 50, events off",
       35050,
       35050,
       5,
       1,
       0,
       12000,
       {1000, 29, 29, 29, 29, 29, 40},
       5,
       0},
      {"lucky before turn 50: counter cleared, no event",
       35049,
       35000,
       5,
       1,
       0,
       12000,
       {1000},
       5,
       0},
      {"luck not yet", 35300, 35300, 5, 1, 0, 5, {1000}, 5, 6},
  };
  for (const Case& c : cases) {
    SetUp();
    s.Stardate = c.stardate;
    s.LastEventYear = c.last;
    s.EventDelayCount = static_cast<std::int16_t>(c.delay);
    g.settings.Data[212] = static_cast<std::uint8_t>(c.difficulty);
    g.settings.Data[2] = static_cast<std::uint8_t>(c.setting);
    s.Players[1].Picks[26] = c.luckyCounter != 0 ? 1 : 0;
    s.Players[1].LuckyCounter = static_cast<std::int16_t>(c.luckyCounter);
    s.Random.Set(99);
    random::Source want{99};
    for (std::uint32_t n : c.draws) want.Random(n);
    determineEvent(g);
    EXPECT_EQ(s.Random.Get(), want.Get()) << c.name;
    EXPECT_EQ(s.EventDelayCount, c.delayAfter) << c.name;
    EXPECT_EQ(s.Players[1].LuckyCounter, c.luckyAfter) << c.name;
  }
}

// The chance, scaled by difficulty, against the roll's draw: exactly the
// draw is due, one less is not.
TEST_F(Events, DifficultyScalesTheChance) {
  const std::uint32_t draw = random::Source{5}.Random(512);
  struct Case {
    int difficulty, num, den;
  };
  for (const Case& c :
       {Case{0, 1, 2}, Case{1, 2, 3}, Case{2, 3, 4}, Case{3, 4, 5}, Case{4, 5, 6}, Case{7, 1, 1}}) {
    for (std::uint32_t scaled : {draw, draw - 1}) {
      // The smallest chance that scales to `scaled`.
      const std::uint32_t raw = (scaled * c.den + c.num - 1) / c.num;
      SetUp();
      g.settings.Data[212] = static_cast<std::uint8_t>(c.difficulty);
      s.Stardate = 35100 + raw;
      s.LastEventYear = 35100;
      s.Random.Set(5);
      random::Source want{5};
      want.Random(512);
      determineEvent(g);
      EXPECT_EQ(s.Random.Get() != want.Get(), scaled == draw) << c.difficulty << " " << scaled;
    }
  }
}

TEST_F(Events, FiveFailedTriesKeepTheClocks) {
  s.EventDelayCount = 5;
  s.Random.Set(3);
  determineEvent(g);
  EXPECT_EQ(s.LastEventYear, 34000u);
  EXPECT_EQ(s.EventDelayCount, 5);
}

TEST_F(Events, DifficultyZeroSkipsBadKindsAtOnce) {
  g.settings.Data[212] = 0;
  s.Players[1].BC = 500;  // treasury loss would pass its check
  EXPECT_FALSE(tryKind(15));
  EXPECT_EQ(status(15), 0);
}

TEST_F(Events, TheNewsItem) {
  s.CouncilFlag = 0;
  for (std::uint32_t seed = 1;; ++seed) {
    random::Source probe{seed};
    for (std::uint32_t n : {512, 29, 29, 29, 29, 29}) probe.Random(n);
    if (probe.Random(40) == 1) {
      s.Random.Set(seed);
      const auto value = static_cast<int>(probe.Random(4)) - 1;
      s.EventData[31] = {7, 0, 8, 9, 9, 9, 9, 10, 10};
      determineEvent(g);
      EXPECT_EQ(status(31), 6);
      EXPECT_EQ(evWord(s, 31, kEventValue), value);
      // Its other bytes stay.
      EXPECT_EQ(byte(31, 0), 7);
      EXPECT_EQ(byte(31, 2), 8);
      EXPECT_EQ(evWord(s, 31, kEventTarget), 0x0909);
      EXPECT_EQ(evWord(s, 31, kEventStartValue), 0x0A0A);
      return;
    }
  }
}

struct CheckCase {
  const char* name;
  int kind;
  std::function<void(Events&)> setup;
  bool starts;
};

class EventChecks : public Events {
 public:
  using Events::TearDown;
  void TestBody() override {}
};

const CheckCase kChecks[] = {
    {"a comet before turn 200", 2,
     [](Events& t) {
       t.s.Stardate = 35199;
       t.setStatus(9, 2, -1);
     },
     false},
    {"b a comet without the flux", 2, [](Events& t) { t.colony1(0, 0, 5, 2); }, false},
    {"a comet in the flux", 2, [](Events& t) { t.setStatus(9, 2, -1); }, true},
    {"a stellar collapse before turn 200", 24, [](Events& t) { t.s.Stardate = 35199; }, false},
    {"c the amoeba before turn 100", 19, [](Events& t) { t.s.Stardate = 35099; }, false},
    {"the amoeba early in the flux", 19,
     [](Events& t) {
       t.s.Stardate = 35099;
       t.setStatus(9, 2, -1);
     },
     true},
    {"the dragon before turn 300", 21, [](Events& t) { t.s.Stardate = 35299; }, false},
    {"the eel at turn 150", 22, [](Events& t) { t.s.Stardate = 35150; }, true},
    {"d a derelict with nothing to give", 0, [](Events& t) { t.s.Players[1].AppStatus.fill(3); },
     false},
    {"a derelict", 0, [](Events&) {}, true},
    {"e a treasury loss below 100 BC", 15, [](Events& t) { t.s.Players[1].BC = 99; }, false},
    {"a treasury loss", 15, [](Events& t) { t.s.Players[1].BC = 100; }, true},
    {"f a climate shift on climate 8", 1, [](Events& t) { t.colony1(0, 0, 8, 2); }, false},
    {"a climate shift", 1, [](Events& t) { t.colony1(0, 0, 7, 2); }, true},
    {"g relations without contact", 4, [](Events&) {}, false},
    {"relations under a treaty 4", 5,
     [](Events& t) {
       t.s.Players[1].Contact[0] = 1;
       t.s.Players[1].TreatyStatus[0] = 4;
     },
     false},
    {"relations", 4,
     [](Events& t) {
       t.s.Players[1].Contact[0] = 1;
       t.s.Players[1].TreatyStatus[0] = 3;
     },
     true},
    {"h a ship loss without ships", 8, [](Events&) {}, false},
    {"a ship loss", 8, [](Events& t) { t.at(0, 1, 0, 1); }, true},
    {"i an accident to an exempt race", 10,
     [](Events& t) {
       t.colony1(0, 0, 5, 2);
       t.s.Players[1].Picks[23] = 1;
     },
     false},
    {"an accident on climate 1", 10, [](Events& t) { t.colony1(0, 0, 1, 2); }, false},
    {"an accident", 10, [](Events& t) { t.colony1(0, 0, 2, 2); }, true},
    {"j a depletion of minerals 3", 11, [](Events& t) { t.colony1(0, 0, 5, 3); }, false},
    {"a depletion", 11, [](Events& t) { t.colony1(0, 0, 5, 4); }, true},
    {"k a discovery on minerals 4", 12, [](Events& t) { t.colony1(0, 0, 5, 4); }, false},
    {"a discovery", 12, [](Events& t) { t.colony1(0, 0, 5, 3); }, true},
    {"l pirates with 3 freighters", 14, [](Events& t) { t.s.Players[1].FreightersTotal = 3; },
     false},
    {"pirates", 14, [](Events& t) { t.s.Players[1].FreightersTotal = 4; }, true},
    {"m kind 13", 13, [](Events&) {}, false},
    {"n a plague where the boom runs", 16,
     [](Events& t) {
       t.colony1(0, 0, 5, 2);
       t.setStatus(17, 2, 0);
     },
     false},
    {"a plague on a colony with another event", 16,
     [](Events& t) {
       t.colony1(0, 0, 5, 2);
       t.setStatus(25, 6, 0);
     },
     false},
    {"a plague passes over building 9", 16,
     [](Events& t) { t.colony1(0, 0, 5, 2).Buildings[9] = 1; }, false},
    {"a plague", 16, [](Events& t) { t.colony1(0, 0, 5, 2); }, true},
    {"o a boom where the plague runs", 17,
     [](Events& t) {
       t.colony1(0, 0, 5, 2);
       t.setStatus(16, 2, 0);
     },
     false},
    {"a boom on a full colony", 17,
     [](Events& t) {
       Colony& c = t.colony1(0, 0, 5, 2);
       c.PopCount = 1;
       c.PopCount = static_cast<std::uint8_t>(planetMaxPopulationForPlayer(t.g, c.Planet, 1));
     },
     false},
    {"a boom", 17, [](Events& t) { t.colony1(0, 0, 5, 2).PopCount = 1; }, true},
    {"p a wormhole without a fleet in flight", 28, [](Events& t) { t.at(0, 1, 0, 0); }, false},
    {"a wormhole", 28,
     [](Events& t) {
       Ship& sh = t.at(0, 1, 0, 1);
       sh.Location = 501;
       sh.ETA = 3;
     },
     true},
    {"q a beast without ships", 26, [](Events&) {}, false},
    {"a mishap", 27, [](Events& t) { t.at(0, 1, 0, 0); }, true},
};

TEST(EventChecksTable, EachCheckFailsAndPasses) {
  for (const CheckCase& c : kChecks) {
    EventChecks t;
    t.SetUp();
    c.setup(t);
    EXPECT_EQ(t.tryKind(c.kind), c.starts) << c.name;
    t.TearDown();
  }
}

// Draws replayed: the k-th candidate draws 1..k.
int replayPick(random::Source& r, const std::vector<int>& candidates) {
  int pick = -1;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    if (r.Random(static_cast<std::uint32_t>(k + 1)) == 1) pick = candidates[k];
  }
  return pick;
}

TEST_F(Events, UniformPicksCostOneDrawPerCandidate) {
  at(0, 1, 0, 0);
  at(1, 0, 0, 0);
  at(2, 1, 0, 1);
  at(3, 1, 0, 4);  // refitting: not a candidate
  at(4, 1, 1, 0);
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    s.Random.Set(seed);
    random::Source want{seed};
    EXPECT_EQ(pickRandomShip(g, 1), replayPick(want, {0, 2, 4})) << seed;
    EXPECT_EQ(s.Random.Get(), want.Get());
  }
  // A star counts once per colony of the empire there; outposts do not.
  colony1(0, 0, 5, 2);
  colony1(1, 1, 5, 2);
  colonyAt(2, 1, 0, 2).IsOutpost = 1;
  colonyAt(3, 1, 1, 0);
  s.Stars[1].Owner = 1;
  s.Random.Set(8);
  random::Source want{8};
  EXPECT_EQ(pickRandomStar(g, 1), replayPick(want, {0, 0, 1}));
  EXPECT_EQ(s.Random.Get(), want.Get());
  // Nothing to pick: no draw.
  s.Random.Set(8);
  EXPECT_EQ(pickRandomColony(g, 0, false), -1);
  EXPECT_EQ(pickRandomPlayerInContact(g, 0), -1);
  EXPECT_EQ(s.Random.Get(), 8u);
}

TEST_F(Events, ACompletelyRandomStarGivesUpAfter990Rounds) {
  s.Random.Set(11);
  random::Source want{11};
  for (int k = 0; k < 1001; ++k) want.Random(2);
  EXPECT_EQ(pickCompletelyRandomStar(g), -1);
  EXPECT_EQ(s.Random.Get(), want.Get());
  colonyAt(0, 0, 1, 0);
  s.Random.Set(11);
  want.Set(11);
  int star = static_cast<int>(want.Random(2)) - 1;
  while (star != 1) star = static_cast<int>(want.Random(2)) - 1;
  EXPECT_EQ(pickCompletelyRandomStar(g), 1);
  EXPECT_EQ(s.Random.Get(), want.Get());
}

TEST_F(Events, Victims) {
  s.NumPlayers = 3;
  // One candidate: chosen even though it is the richest.
  s.Players[0].Eliminated = 1;
  s.Players[2].Eliminated = 1;
  s.Random.Set(4);
  EXPECT_EQ(getEventVictim(g, true), 1);
  EXPECT_EQ(getEventVictim(g, false), 1);
  EXPECT_EQ(s.Random.Get(), 4u);
  // A running bad event takes the empire out of the bad kinds' list.
  s.EventData[7][0] = 1;
  s.EventData[7][1] = 2;
  EXPECT_EQ(getEventVictim(g, false), -1);
  EXPECT_EQ(getEventVictim(g, true), 1);
  s.EventData[7][1] = 3;

  // Equal populations: the first remaining, without a draw.
  s.Players[0].Eliminated = 0;
  s.Players[2].Eliminated = 0;
  s.Players[2].Population = 10;
  EXPECT_EQ(getEventVictim(g, true), 1);
  EXPECT_EQ(getEventVictim(g, false), 1);
  EXPECT_EQ(s.Random.Get(), 4u);

  // The squares wrap at 16 bits: 256 squared weighs 0, so the empire one
  // below the richest is sure, after one draw of 1..1.
  s.Players[0].Population = 300;
  s.Players[1].Population = 44;
  s.Players[2].Population = 299;
  random::Source want{4};
  want.Random(1);
  EXPECT_EQ(getEventVictim(g, true), 2);
  EXPECT_EQ(s.Random.Get(), want.Get());

  // The luck pick keeps bad events away.
  s.Players[0].Population = 10;
  s.Players[1].Population = 10;
  s.Players[2].Population = 10;
  s.Players[1].Picks[26] = 1;
  EXPECT_EQ(getEventVictim(g, false), -1);
}

TEST_F(Events, StartsByKind) {
  s.EventData[3] = {};
  // Common to every start: status 1, counter 255, words -1, the clocks.
  s.EventDelayCount = 4;
  startEvent(g, 30, 2, {}, -1, -1, -1, 0, -1);
  EXPECT_EQ(byte(30, 0), 2);
  EXPECT_EQ(status(30), 1);
  EXPECT_EQ(byte(30, 2), 255);
  for (int w = 0; w < 3; ++w) EXPECT_EQ(evWord(s, 30, w), -1);
  EXPECT_EQ(s.LastEventYear, 35300u);
  EXPECT_EQ(s.EventDelayCount, 0);

  // A cancelled start frees the slot and keeps the clocks it set.
  s.LastEventYear = 35000;
  s.EventDelayCount = 4;
  s.Players[1].ResearchPoints = 9;
  startEvent(g, 3, 1, {}, -1, -1, -1, 0, -1);
  EXPECT_EQ(status(3), 0);
  EXPECT_EQ(byte(3, 0), 255);
  EXPECT_EQ(s.LastEventYear, 35300u);
  EXPECT_EQ(s.EventDelayCount, 0);
  s.Players[1].ResearchPoints = 10;
  startEvent(g, 3, 1, {}, -1, -1, -1, 0, -1);
  EXPECT_EQ(status(3), 1);

  startEvent(g, 0, 1, {40}, -1, -1, -1, 0, -1);
  EXPECT_EQ(evWord(s, 0, kEventTarget), 40);
  EXPECT_EQ(evWord(s, 0, kEventValue), 0);
  startEvent(g, 6, 1, {}, -1, -1, -1, 0, -1);
  EXPECT_EQ(evWord(s, 6, kEventTarget), 1600);
  startEvent(g, 27, 1, {}, -1, 12, -1, 0, -1);
  EXPECT_EQ(status(27), 3);
  EXPECT_EQ(byte(27, 2), 0);
  EXPECT_EQ(evWord(s, 27, kEventTarget), 12);
  startEvent(g, 28, 1, {}, -1, -1, -1, 3, 5);
  EXPECT_EQ(evWord(s, 28, kEventTarget), 3);
  EXPECT_EQ(evWord(s, 28, kEventValue), 5);

  // A monster's slot names no empire; without a star of the empire it
  // does not start.
  startEvent(g, 21, 1, {}, -1, -1, -1, 0, -1);
  EXPECT_EQ(byte(21, 0), 255);
  EXPECT_EQ(status(21), 0);
  colony1(0, 0, 5, 2);
  startEvent(g, 21, 1, {}, -1, -1, -1, 0, -1);
  EXPECT_EQ(byte(21, 0), 255);
  EXPECT_EQ(status(21), 1);
  EXPECT_EQ(evWord(s, 21, kEventTarget), 0);
}

TEST_F(Events, StartsThatDraw) {
  g.settings.Data[212] = 2;
  colony1(0, 0, 5, 2).Output[2] = 7;
  colony1(1, 1, 5, 2).Output[2] = 5;
  s.Players[1].BC = 1000;
  s.Random.Set(21);
  random::Source want{21};

  startEvent(g, 2, 1, {}, -1, -1, -1, 0, -1);
  const int colony = replayPick(want, {0, 1});
  EXPECT_EQ(evWord(s, 2, kEventTarget), colony);
  const int strength = (static_cast<int>(want.Random(5)) - 1 + 2) * 10 + 110;
  EXPECT_EQ(evWord(s, 2, kEventValue), strength);
  EXPECT_EQ(evWord(s, 2, kEventStartValue), strength);
  EXPECT_EQ(byte(2, 2), static_cast<int>(want.Random(5)) - 1 - 2 + 11);

  startEvent(g, 15, 1, {}, -1, -1, -1, 0, -1);
  EXPECT_EQ(evWord(s, 15, kEventTarget), replayPick(want, {0, 0}));
  EXPECT_EQ(evWord(s, 15, kEventValue), 1000 * (static_cast<int>(want.Random(21)) - 1 + 30) / 100);

  startEvent(g, 16, 1, {}, -1, -1, 1, 0, -1);
  EXPECT_EQ(evWord(s, 16, kEventValue), (static_cast<int>(want.Random(8)) - 1 + 5) * 5);

  // The collapse: a star with colonies, its research times the turns.
  startEvent(g, 24, 1, {}, -1, -1, -1, 0, -1);
  int star = static_cast<int>(want.Random(2)) - 1;
  while (star != 0) star = static_cast<int>(want.Random(2)) - 1;
  const int turns = static_cast<int>(want.Random(5)) - 1 - 2 + 11;
  EXPECT_EQ(evWord(s, 24, kEventTarget), 0);
  EXPECT_EQ(byte(24, 2), turns);
  EXPECT_EQ(evWord(s, 24, kEventValue), 12 * turns);
  EXPECT_EQ(s.Random.Get(), want.Get());

  // A comet whose only colony already has an event is cancelled.
  setStatus(2, 0, -1);
  setStatus(16, 2, 0);
  colonyAt(1, 0, 1, 0);
  startEvent(g, 2, 1, {}, -1, -1, -1, 0, -1);
  EXPECT_EQ(status(2), 0);
}

TEST_F(Events, SlotsAtColoniesAndStars) {
  colony1(0, 0, 5, 2);
  colonyAt(1, 0, 1, 0);
  EXPECT_EQ(colonyHasEvent(s, 0), -1);
  setStatus(25, 2, 1);
  setStatus(17, 5, 0);  // ended: no longer touches the colony
  EXPECT_EQ(colonyHasEvent(s, 0), -1);
  EXPECT_EQ(colonyHasEvent(s, 1), 25);
  EXPECT_EQ(starHasEvent(s, 1), 25);
  setStatus(16, 6, 1);
  EXPECT_EQ(colonyHasEvent(s, 1), 16);
  EXPECT_EQ(starHasEvent(s, 1), 16);
  EXPECT_EQ(starHasEvent(s, 0), -1);
}

TEST_F(Events, TheWormholeMovesOneFleetAtOnce) {
  auto flying = [&](int i, int x, int loc, int eta) -> Ship& {
    Ship& sh = ship(i, 1, x, 10);
    sh.Status = 1;
    sh.Location = static_cast<std::int16_t>(loc);
    sh.ETA = static_cast<std::uint8_t>(eta);
    sh.Speed = 2;
    return sh;
  };
  flying(0, 20, 501, 3);
  flying(1, 20, 501, 3);
  flying(2, 30, 501, 3);  // elsewhere on the way
  flying(3, 20, 501, 1);  // arriving anyway: not a candidate, but in the fleet
  s.Random.Set(6);
  random::Source want{6};
  const int picked = replayPick(want, {2, 1, 0});
  const wormholeResult r = doWormholeEvent(g, 1);
  EXPECT_TRUE(r.done);
  EXPECT_EQ(r.star, 1);
  EXPECT_EQ(r.moved, picked == 2 ? 1 : 3);
  EXPECT_EQ(s.Ships[static_cast<std::size_t>(picked)].Status, 0);
  EXPECT_EQ(s.Ships[static_cast<std::size_t>(picked)].Location, 1);
  EXPECT_FALSE(doWormholeEvent(g, 0).done);
}

TEST_F(Events, PlanetWarning) {
  struct Case {
    int warnings, council, stars, held;
    bool warned;
  };
  // 24 stars: h = 12; the bar is h * (w + 2) / 4.
  const Case cases[] = {
      {-1, 1, 24, 3, true},   // 12 / 4
      {-1, 1, 24, 2, false},  //
      {1, 1, 24, 8, false},   // 36 / 4 = 9
      {1, 1, 24, 9, true},    //
      {2, 0, 24, 10, true},   // near half, no council yet
      {2, 1, 24, 10, false},  //
      {3, 0, 24, 20, false},  // three warnings given
  };
  for (const Case& c : cases) {
    SetUp();
    s.CouncilFlag = static_cast<std::int16_t>(c.council);
    for (auto& st : s.Stars) st.ColonyOwners = 0;
    for (int i = 0; i < c.stars; ++i) star(i, 10 * i, 10);
    for (int i = 0; i < c.held; ++i) colonyAt(i, 1, i, 0);
    colonyAt(c.held, 0, c.held, 0);
    colonyAt(c.held + 1, 2, c.held, 1);  // shared: counts for nobody
    setStatus(30, 0, -1);
    setEvWord(s, 30, kEventValue, c.warnings);
    eventCheckPlanetWarning(g);
    EXPECT_EQ(status(30) == 6, c.warned) << c.warnings << " " << c.held;
    if (c.warned) {
      EXPECT_EQ(byte(30, 0), 1);
      EXPECT_EQ(evWord(s, 30, kEventValue), c.warnings + 1);
      EXPECT_EQ(evWord(s, 30, kEventTarget), c.held);
    }
  }
}

TEST_F(Events, PirateStrengthByDifficulty) {
  colonyAt(0, 0, 0, 0);
  colonyAt(1, 1, 0, 1);
  s.Players[0].CommandUsed = 20;
  s.Players[1].CommandUsed = 10;
  s.Players[2].CommandUsed = 99;  // no colony there
  const int want[] = {6, 12, 18, 30, 24, 30};
  for (int d = 0; d < 6; ++d) {
    g.settings.Data[212] = static_cast<std::uint8_t>(d);
    EXPECT_EQ(eventPirateActivityStrength(g, 0), want[d]) << d;
  }
  s.Players[0].CommandUsed = 12;
  s.Players[1].CommandUsed = 12;
  g.settings.Data[212] = 0;
  EXPECT_EQ(eventPirateActivityStrength(g, 0), 0);  // 24 / 5 is below 5
}

// The fake weapons: weapon w has application 2w + 1, rating 10w, and every
// fifth is of another kind; shield 2 has application 31. The reference
// weapon is the best of every empire, else weapon 3; the pick lies up to
// 50 above it, nearest first, and the reference itself counts as 1.
TEST_F(Events, DerelictApplications) {
  struct Case {
    const char* name;
    std::vector<int> known0, known1;
    int player;
    std::vector<std::int16_t> want;
  };
  const Case cases[] = {
      {"nothing known: weapon 3 and shield 0", {}, {}, 1, {7, 0}},
      {"weapon 3 known: the next weapon", {}, {7, 0}, 1, {9}},
      {"another empire's best weapon and shield", {13, 31}, {}, 1, {13, 31}},
      {"its own best: the next one", {13, 31}, {}, 0, {15}},
      {"all known", {}, {}, -1, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    for (int app : c.known0) s.Players[0].AppStatus[static_cast<std::size_t>(app)] = 3;
    for (int app : c.known1) s.Players[1].AppStatus[static_cast<std::size_t>(app)] = 3;
    int player = c.player;
    if (player < 0) {
      s.Players[1].AppStatus.fill(3);
      player = 1;
    }
    EXPECT_EQ(getDerelictApplications(g, player), c.want) << c.name;
  }
}

// A busy galaxy: every kind free, colonies, ships and treaties. The same
// seed gives the same save.
TEST_F(Events, TheSameSeedGivesTheSameResult) {
  auto run = [&](std::uint32_t seed) {
    SetUp();
    for (int k = 0; k < 29; ++k) freeSlot(k);
    colony1(0, 0, 5, 2).Output[2] = 9;
    colony1(1, 1, 1, 5).PopCount = 2;
    colonyAt(2, 0, 1, 0).Output[2] = 4;
    s.Stars[1].Owner = 0;
    at(0, 1, 0, 0);
    at(1, 0, 1, 0);
    s.Players[0].Population = 30;
    s.Players[1].Contact[0] = 1;
    s.Players[0].Contact[1] = 1;
    s.Players[1].BC = 400;
    s.Players[0].FreightersTotal = 6;
    s.Random.Set(seed);
    determineEvent(g);
    return encodeSave(s, 2, 0, g.settings);
  };
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) EXPECT_EQ(run(seed), run(seed)) << seed;
}

}  // namespace
}  // namespace starmantle::game
