#include "game/turn/turn_eventtwiddle.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/bytes.h"
#include "game/turn/turn_events.h"
#include "game/turn/turn_fixture_test.h"

namespace starmantle::game {
namespace {

// Two empires, every event slot free. Empire 0 has a colony at star 0.
class Twiddle : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    s.Random.Set(11);
    for (auto& e : s.EventData) e = {255, 0, 255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    star(0, 100, 100);
    star(1, 400, 100);
    colonyAt(0, 0, 0, 0);
    for (int i = 0; i < 2; ++i) {
      s.FirstMsg[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(50 * i);
      s.MaxMsgs[static_cast<std::size_t>(i)] = 50;
    }
  }
  void set(int kind, int player, int status, int counter, int target, int value, int start) {
    auto& e = s.EventData[static_cast<std::size_t>(kind)];
    e[0] = static_cast<std::uint8_t>(player);
    e[1] = static_cast<std::uint8_t>(status);
    e[2] = static_cast<std::uint8_t>(counter);
    setEvWord(s, kind, kEventTarget, target);
    setEvWord(s, kind, kEventValue, value);
    setEvWord(s, kind, kEventStartValue, start);
  }
  int status(int kind) const { return s.EventData[static_cast<std::size_t>(kind)][1]; }
  int counter(int kind) const {
    return static_cast<std::int8_t>(s.EventData[static_cast<std::size_t>(kind)][2]);
  }
  Player& p(int i) { return s.Players[static_cast<std::size_t>(i)]; }
};

// The statuses: report marks turn back, new events get their first
// advance as status 6, running ones advance, others rest.
TEST_F(Twiddle, StatusesBeforeTheAdvance) {
  struct Case {
    const char* name;
    int kind, before, after;
  } const cases[] = {
      {"started: first advance, marked new", 13, 1, 6},
      {"marked changed: running again", 13, 4, 2},
      {"marked new: running again", 13, 6, 2},
      {"ended: over", 13, 5, 3},
      {"free", 13, 0, 0},
      {"a kind that acts once ends in its first advance", 6, 1, 5},
      {"the amoeba's change ends it without an advance", 19, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(c.kind, 0, c.before, 0, 10, -1, 0);
    eventTwiddle(g);
    EXPECT_EQ(status(c.kind), c.after);
    set(c.kind, 255, 0, 0, 0, 0, 0);
  }
}

// Kinds whose first advance only marks them new, then their wear.
TEST_F(Twiddle, WearingEvents) {
  // Two warships of hull size 1 and one of size 0 at star 0: 5 points.
  for (int i = 0; i < 3; ++i) at(i, 1, 0).Design.Size = static_cast<std::uint8_t>(i == 2 ? 0 : 1);
  at(3, 1, 0, 1).Design.Size = 5;  // in flight: not counted
  ASSERT_EQ(shipSizePointsAtStar(s, 0), 5);
  struct Case {
    const char* name;
    int kind, counter, target, value;
    int status, valueAfter, counterAfter;  // after a later advance
  } const cases[] = {
      {"comet worn out", 2, 3, 0, 5, 5, 0, 3},
      {"comet wearing", 2, 3, 0, 50, -1, 45, 2},
      {"pirates worn out", 14, 0, 0, 4, 5, -1, 0},
      {"stellar collapse without research: stopped", 24, 3, 0, 0, 5, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(c.kind, 0, 1, c.counter, c.target, c.value, 100);
    const std::uint32_t seed = s.Random.Seed;
    eventTwiddle(g);
    EXPECT_EQ(status(c.kind), 6);
    EXPECT_EQ(evWord(s, c.kind, kEventValue), c.value);
    EXPECT_EQ(s.Random.Seed, seed);
    eventTwiddle(g);
    if (c.status != -1) EXPECT_EQ(status(c.kind), c.status);
    if (c.status == -1) EXPECT_TRUE(status(c.kind) == 2 || status(c.kind) == 4);
    if (c.valueAfter != -1) EXPECT_EQ(evWord(s, c.kind, kEventValue), c.valueAfter);
    EXPECT_EQ(counter(c.kind), c.counterAfter);
    set(c.kind, 255, 0, 0, 0, 0, 0);
  }
}

// A countdown that runs out: the comet strikes its colony once, the
// stellar collapse turns the star's planets to climate 1 and destroys their
// colonies; both end even if the last draw would mark them changed.
TEST_F(Twiddle, CountdownsRunOut) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    s.Random.Set(seed);
    colonyAt(0, 0, 0, 0).PopCount = 4;
    set(2, 0, 2, 1, 0, 50, 100);
    twiddleEvent(g, 2);
    EXPECT_EQ(status(2), 5);
    EXPECT_EQ(counter(2), 0);
    EXPECT_EQ(evWord(s, 2, kEventValue), 50);
    set(24, 0, 2, 1, 0, 1000, 1000);
    twiddleEvent(g, 24);
    EXPECT_EQ(status(24), 5);
    EXPECT_EQ(s.Planets[0].Climate, 1);
    EXPECT_EQ(s.Colonies[0].Owner, -1);
    EXPECT_EQ(s.Planets[0].Colony, -1);
  }
}

// The timer kinds: counter 255 counts as -1; past 4 one draw of 20 a turn
// may end it, past 20 it ends.
TEST_F(Twiddle, Timers) {
  struct Case {
    const char* name;
    int counter;
    int draws;  // of 1..20
    bool mayEnd, ends;
  } const cases[] = {
      {"255 is -1: no draw", 255, 0, false, false},
      {"4: no draw", 4, 0, false, false},
      {"5: a draw", 5, 1, true, false},
      {"21: ends", 21, 1, true, true},
  };
  for (const int kind : {9, 17, 25, 27}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << kind << " " << c.name);
      set(kind, 0, 2, c.counter, kind == 17 ? 0 : 1, 0, 0);
      random::Source probe = s.Random;
      const bool drawEnds = c.draws > 0 && probe.Random(20) == 1;
      twiddleEvent(g, kind);
      EXPECT_EQ(s.Random.Seed, probe.Seed);
      EXPECT_EQ(status(kind) == 5, c.ends || drawEnds);
      EXPECT_EQ(counter(kind), static_cast<std::int8_t>(c.counter) + 1);
      set(kind, 255, 0, 0, 0, 0, 0);
    }
  }
}

// Kinds that act once.
TEST_F(Twiddle, OneTimeEvents) {
  p(0).BC = 100;
  set(6, 0, 1, 0, 40, 0, 0);
  set(15, 1, 1, 0, 0, 70, 0);
  p(1).BC = 50;
  s.Planets[0].Minerals = 3;
  set(12, 0, 1, 0, 0, 0, 0);
  eventTwiddle(g);
  EXPECT_EQ(p(0).BC, 140);
  EXPECT_EQ(p(1).BC, 0);
  EXPECT_EQ(s.Planets[0].Minerals, 4);
  for (const int kind : {6, 12, 15}) EXPECT_EQ(status(kind), 5);
}

// The plague wears by the colony's research as it stood; its counter runs
// from 255, and past 4 a draw of 20 may mark it changed.
TEST_F(Twiddle, Plague) {
  struct Case {
    const char* name;
    int counter, value;
    int valueAfter, draws;
    bool ended;
  } const cases[] = {
      {"counter 255 is -1", 255, 20, 13, 0, false},
      {"worn out", 3, 5, -2, 0, true},
      {"past 4: a draw", 5, 20, 13, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.Colonies[0].Output[2] = 7;
    set(16, 0, 2, c.counter, 0, c.value, 20);
    random::Source probe = s.Random;
    const bool marked = c.draws > 0 && probe.Random(20) == 1;
    twiddleEvent(g, 16);
    EXPECT_EQ(s.Random.Seed, probe.Seed);
    EXPECT_EQ(evWord(s, 16, kEventValue), c.valueAfter);
    EXPECT_EQ(counter(16), static_cast<std::int8_t>(c.counter) + 1);
    EXPECT_EQ(status(16), c.ended ? 5 : marked ? 4 : 2);
  }
}

// The beast: one strike per turn while it runs. Every empire gets message
// type 9; the ship taken leaves the map.
TEST_F(Twiddle, BeastStrikes) {
  struct Case {
    const char* name;
    int ships;       // of empire 1 in flight
    bool officer;    // on ship 4
    bool rescueApp;  // empire 1 knows application 179
    int fate;
  } const cases[] = {
      {"no ship in flight", 0, false, false, -1},
      {"a ship without officer", 1, false, false, -1},
      {"an officer dies", 1, true, false, 0},
      {"an officer moves to a stack mate", 2, true, true, 2},
      {"an officer without a stack goes to the pool", 1, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.NMsgs = {};
    g.stale.clear();
    for (auto& sh : s.Ships) sh.Status = 5;
    for (auto& l : s.Leaders) l.Owner = -1;
    p(1).AppStatus[179] = c.rescueApp ? 3 : 0;
    if (c.ships >= 1) {
      Ship& sh = at(4, 1, 0, 1);
      sh.Location = 501;
      sh.Speed = 3;
      if (c.officer) {
        sh.Officer = 9;
        leader(9, 0, 1, 4, 1);
      }
    }
    if (c.ships >= 2) {
      Ship& mate = at(2, 1, 0, 1);
      mate.Location = 501;
      mate.Speed = 3;
      mate.Design.Size = 2;
    }
    doHyperspaceBeast(g, 1);
    for (int e = 0; e < 2; ++e) {
      ASSERT_EQ(s.NMsgs[static_cast<std::size_t>(e)], 1);
      const auto& m = s.Msgs[static_cast<std::size_t>(50 * e)];
      EXPECT_EQ(m[0], 9);
      EXPECT_EQ(m[7], e == 1 ? 1 : 0);
      const int taken = static_cast<std::int16_t>(base::loadU16(&m[2]));
      if (c.ships == 0) {
        EXPECT_EQ(taken, -1);
        continue;
      }
      // With two in flight the pick draws; either may be taken.
      EXPECT_TRUE(taken == 4 || taken == 2);
      EXPECT_EQ(m[4], 1);  // destination star
      EXPECT_EQ(s.Ships[static_cast<std::size_t>(taken)].Status, 8);
    }
    const auto& m = s.Msgs[50];
    const int taken = static_cast<std::int16_t>(base::loadU16(&m[2]));
    if (c.officer && taken == 4) {
      EXPECT_EQ(m[5], 9);
      EXPECT_EQ(m[6], c.fate);
      if (c.fate == 0) EXPECT_EQ(s.Leaders[9].Status, -2);
      if (c.fate == 2) {
        EXPECT_EQ(s.Ships[2].Officer, 9);
        EXPECT_EQ(s.Leaders[9].Location, 2);
        EXPECT_EQ(s.Leaders[9].Status, 1);
      }
    }
    // What is not reproducible is marked stale in both messages.
    const int stale = c.ships == 0 ? 2 : (c.officer && taken == 4) ? 2 : 3;
    EXPECT_EQ(g.stale.size(), static_cast<std::size_t>(2 * stale));
  }
}

// The beast's turn: it strikes its victim, picks the next one (never the
// same, as the running slot names it as a bad event's victim) and counts.
TEST_F(Twiddle, BeastTurn) {
  for (int i = 0; i < 2; ++i) p(i).Population = 10;
  set(26, 1, 2, 0, 0, 0, 0);
  eventTwiddle(g);
  EXPECT_EQ(status(26), 2);
  EXPECT_EQ(counter(26), 1);
  EXPECT_EQ(s.NMsgs[0], 1);
  EXPECT_EQ(s.EventData[26][0], 0);
}

// The officer's fate alone: still on its way, back to the pool; without
// application 179 it dies; with it a stack mate without officer of the
// largest hull takes it, else the pool when the stack has ships.
TEST_F(Twiddle, BeastOfficerFate) {
  struct Case {
    const char* name;
    int eta;
    bool app;
    std::vector<int> mates;  // hull sizes of type-0 mates without officer; -1 a mate with one
    int fate, takenBy;
  } const cases[] = {
      {"on its way", 2, false, {}, 1, -1},
      {"no application", 0, false, {3}, 0, -1},
      {"alone", 0, true, {}, 0, -1},
      {"largest mate, highest index on ties", 0, true, {1, 3, 3}, 2, 3},
      {"only mates with officers", 0, true, {-1}, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& sh : s.Ships) sh.Status = 5;
    at(0, 1, 0, 1).Location = 501;
    leader(9, 0, 1, 0, 1, c.eta);
    p(1).AppStatus[179] = c.app ? 3 : 0;
    for (std::size_t k = 0; k < c.mates.size(); ++k) {
      Ship& m = at(static_cast<int>(k) + 1, 1, 0, 1);
      m.Location = 501;
      m.Design.Size = static_cast<std::uint8_t>(std::max(0, c.mates[k]));
      if (c.mates[k] < 0) m.Officer = 20;
    }
    EXPECT_EQ(beastOfficerFate(g, 0, 9), c.fate);
    if (c.takenBy >= 0) EXPECT_EQ(s.Ships[static_cast<std::size_t>(c.takenBy)].Officer, 9);
  }
}

}  // namespace
}  // namespace starmantle::game
