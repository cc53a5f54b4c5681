#include "game/combatview/ground_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/text.h"
#include "game/colony/colony_draw.h"
#include "game/combatview/ground_replay.h"
#include "game/core/box_fixture_test.h"
#include "game/core/state.h"
#include "game/turn/turn_rebellion.h"

namespace starmantle::game {
namespace {

// The replay's troop totals on a headless screen over the fake game: the
// attacker is empire 0, the force shown empire 1's.
class GroundTotals : public testing::BoxTest {
 protected:
  static constexpr int kTextTop = 158;  // the name line; the hit and strength lines below
  static constexpr int kTextBottom = 200;

  static groundForce force(std::array<int, 4> counts) {
    groundForce f;
    f.player = 1;
    for (int k = 0; k < 4; ++k) f.count[u(k)] = static_cast<std::int16_t>(counts[u(k)]);
    groundBonus none;
    computeGroundCombatInfo(f, none, &none);
    return f;
  }
  static void setUp(Game& g, groundForce& attacker) {
    State& s = *g.state;
    s.NumPlayers = 2;
    s.Players[1].Race = 1;
    s.Players[1].Color = 1;
    attacker.player = 0;
    gcsOf(g).A = &attacker;
  }
  static void clear(Game& g) { g.e->V.Fill(0, 0, 639, 479, 0); }
  static std::uint8_t pixel(Game& g, int x, int y) {
    return g.e->V.CurrentPage()[static_cast<std::size_t>(y * 640 + x)];
  }
  // The middles of the groups of inked columns in the text rows; a gap of
  // fewer than 8 columns (a space) stays within a group.
  static std::vector<int> textMiddles(Game& g) {
    std::vector<int> out;
    int first = -1, last = -1;
    for (int x = 0; x < 640; ++x) {
      bool inked = false;
      for (int y = kTextTop; y < kTextBottom && !inked; ++y) inked = pixel(g, x, y) != 0;
      if (!inked) continue;
      if (first >= 0 && x - last > 8) {
        out.push_back((first + last) / 2);
        first = -1;
      }
      if (first < 0) first = x;
      last = x;
    }
    if (first >= 0) out.push_back((first + last) / 2);
    return out;
  }
  // The rows of the name line alone (above the hit line at y 167).
  static std::vector<std::uint8_t> nameLine(Game& g, int x1, int x2) {
    std::vector<std::uint8_t> out;
    for (int y = kTextTop; y < 167; ++y)
      for (int x = x1; x <= x2; ++x) out.push_back(pixel(g, x, y));
    return out;
  }
};

// The classes with troops share the box's 261 pixels in equal steps.
TEST_F(GroundTotals, TheClassesWithTroopsStandAtEqualStepsAcrossTheBox) {
  struct Case {
    std::array<int, 4> counts;
    std::vector<int> steps;  // from the box's left edge
  };
  const Case cases[] = {
      {{0, 3, 0, 0}, {130}},
      {{0, 3, 2, 0}, {87, 174}},
      {{0, 4, 0, 2}, {87, 174}},
      {{0, 3, 2, 5}, {65, 130, 195}},
  };
  ASSERT_TRUE(play({}, [&](Game& g) -> Result<void> {
    groundForce attacker;
    setUp(g, attacker);
    for (const int x0 : {1, 378}) {
      for (const Case& c : cases) {
        clear(g);
        const groundForce f = force(c.counts);
        if (auto r = gcTroopTotals(g, x0, f); !r) return r;
        const std::vector<int> got = textMiddles(g);
        EXPECT_EQ(got.size(), c.steps.size()) << x0 << " " << c.steps.size();
        for (std::size_t i = 0; i < std::min(got.size(), c.steps.size()); ++i)
          EXPECT_NEAR(got[i], x0 + c.steps[i], 2) << x0 << " " << c.steps.size() << " " << i;
      }
    }
    return {};
  }));
}

// Language 4 prints the name before the count ("Marines: 3"); the others
// E string 14 ("3 Marines").
TEST_F(GroundTotals, LanguageFourPrintsTheNameThenTheCount) {
  ASSERT_TRUE(play({}, [&](Game& g) -> Result<void> {
    groundForce attacker;
    setUp(g, attacker);
    const groundForce f = force({0, 3, 2, 0});
    const int x0 = 378;
    const auto line = [&](int c, const std::string& text) -> Result<std::vector<std::uint8_t>> {
      clear(g);
      setColonyFontToPlayer(g, 1, attacker.player);
      if (auto r = g.e->text->PrintCentered(c, kTextTop, text); !r) return fail(r.error());
      return nameLine(g, c - 43, c + 43);
    };
    for (const int language : {0, 4}) {
      g.settings.Data[210] = static_cast<std::uint8_t>(language);
      clear(g);
      if (auto r = gcTroopTotals(g, x0, f); !r) return r;
      const auto marines = nameLine(g, x0 + 87 - 43, x0 + 87 + 43);
      const auto militia = nameLine(g, x0 + 174 - 43, x0 + 174 + 43);
      auto wantMarines = line(x0 + 87, language == 4 ? "Marines: 3" : "3 Marines");
      auto wantMilitia = line(x0 + 174, language == 4 ? "Militia: 2" : "2 Militia");
      if (!wantMarines) return fail(wantMarines.error());
      if (!wantMilitia) return fail(wantMilitia.error());
      EXPECT_TRUE(marines == *wantMarines) << "the marines' line in language " << language;
      EXPECT_TRUE(militia == *wantMilitia) << "the militia's line in language " << language;
    }
    return {};
  }));
}

}  // namespace
}  // namespace starmantle::game
