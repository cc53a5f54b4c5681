#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "game/core/cformat.h"
#include "base/index.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/fleet/fleet_icons.h"
#include "game/fleet/fleetscreen.h"
#include "game/fleet/leader_popups.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/services.h"
#include "random/draw_log.h"
#include "save/file.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

struct Shown {
  std::string text;
  int kind = 0;
  bool operator==(const Shown&) const = default;
};

// SAVE1.GAM: the human's twelve ships at its home star 0 (ships 0, 1 and
// 4..13; ship 8 commanded by leader 55, ship 9 captured from the other
// empire with weapon 4, application 9); the boxes recorded and answered
// from a queue (yes when it runs dry).
class Orders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rg.ok()) << rg.error();
    buildShipIcons(g());
    g().flt->boxHook = [this](const std::string& text, int kind) -> Result<std::int16_t> {
      shown.push_back({text, kind});
      if (answers.empty()) return std::int16_t{1};
      const int a = answers.front();
      answers.pop_front();
      return static_cast<std::int16_t>(a);
    };
  }
  Game& g() { return rg.game(); }
  State& s() { return *g().state; }
  std::string h(int n, std::initializer_list<CArg> args = {}) {
    return cSprintf(cFormat(hMessage(g(), n)), args);
  }
  // The ships as the fleet screen's selected big icons.
  std::vector<std::int16_t> select(std::vector<std::int16_t> ships) {
    fltScreen& f = *g().flt;
    f.nBig = static_cast<std::int16_t>(ships.size());
    for (std::size_t i = 0; i < ships.size(); ++i) f.big[i] = fltBigIcon{1, 0, 0, 0, ships[i]};
    return ships;
  }
  std::string name(int ship) { return save::CString(s().ship(ship).Design.Name); }

  testkit::RulesGame rg;
  std::vector<Shown> shown;
  std::deque<int> answers;
};

TEST_F(Orders, ScrapAtHomePaysAQuarterOfTheCost) {
  const int bc = s().Players[0].BC;
  auto ships = select({6});
  auto r = scrapShips(g(), 0, ships, true);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 1);
  const int credit = s().ship(6).Design.Cost / 4;
  EXPECT_EQ(shown, (std::vector<Shown>{{h(128, {std::int64_t{credit}}), 1}}));
  EXPECT_EQ(s().Players[0].BC, bc + credit);
  EXPECT_EQ(s().ship(6).Status, 5);
}

TEST_F(Orders, TheCreditIsA32BitSum) {
  // Five ships of 32,000 BC: 40,000 back, past what 16 bits hold.
  const int bc = s().Players[0].BC;
  for (int i : {4, 5, 6, 7, 10}) s().Ships[u(i)].Design.Cost = 32000;
  auto ships = select({4, 5, 6, 7, 10});
  EXPECT_EQ(scrapShipValue(g()), 40000);
  ASSERT_TRUE(scrapShips(g(), 0, ships, true));
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], (Shown{h(129, {std::int64_t{40000}}), 1}));
  EXPECT_EQ(s().Players[0].BC, bc + 40000);
}

TEST_F(Orders, ConfirmationsAndRefusals) {
  Leader& captain = s().Leaders[55];
  ASSERT_EQ(s().ship(8).Officer, 55);
  // Two more captains, of ships 10 and 11.
  for (auto [l, ship] : {std::pair{50, 10}, std::pair{51, 11}}) {
    Leader& x = s().Leaders[u(l)];
    x.Type = 0, x.Owner = 0, x.Status = 1, x.Location = static_cast<std::int16_t>(ship);
    s().Ships[u(ship)].Officer = static_cast<std::int16_t>(l);
  }
  const int bc = s().Players[0].BC;
  // Declining the second of three captains scraps nothing.
  auto ships = select({8, 10, 11});
  answers = {1, 0};
  auto r = scrapShips(g(), 0, ships, true);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 0);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], (Shown{h(126, {name(8), leaderName(g(), 55, true)}), 1}));
  EXPECT_EQ(shown[2], (Shown{h(127), 3}));
  for (int i : {8, 10, 11}) EXPECT_EQ(s().ship(i).Status, 0);
  EXPECT_EQ(captain.Status, 1);
  EXPECT_EQ(s().Players[0].BC, bc);

  // Without messages nothing is asked or paid; the captains go to the pool.
  shown.clear();
  r = scrapShips(g(), 0, ships, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 1);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(s().Players[0].BC, bc);
  EXPECT_EQ(captain.Status, 0);
  EXPECT_EQ(captain.Location, -1);
  EXPECT_EQ(s().ship(8).Officer, -1);
  EXPECT_EQ(s().ship(8).Status, 5);
  // No ships: nothing.
  EXPECT_EQ(*scrapShips(g(), 0, {}, true), 0);
}

TEST_F(Orders, ScrappingAwayFromHomeNamesTheRace) {
  struct Case {
    std::string race;
    std::vector<std::int16_t> ships;
    int text;
  };
  const Case cases[] = {
      {"Velari", {6}, 122}, {"Urdan", {6}, 123}, {"Velari", {6, 7}, 124}, {"echo", {6, 7}, 125}};
  const Star& far = s().star(2);
  for (const Case& c : cases) {
    shown.clear();
    std::ranges::fill(s().Players[0].RaceName, 0);
    std::ranges::copy(c.race, s().Players[0].RaceName.begin());
    for (int i : c.ships) {
      Ship& sh = s().Ships[u(i)];
      sh.Status = 0, sh.Location = 2, sh.X = far.X, sh.Y = far.Y;
    }
    const int bc = s().Players[0].BC;
    answers = {0};  // no: nothing is scrapped
    EXPECT_EQ(*scrapShips(g(), 0, select(c.ships), true), 0);
    EXPECT_EQ(shown, (std::vector<Shown>{{h(c.text, {c.race}), 1}, {h(127), 3}})) << c.race;
    // Yes: scrapped, and without a colony there the credit is none and
    // not asked for.
    shown.clear();
    EXPECT_EQ(*scrapShips(g(), 0, select(c.ships), true), 1);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(s().Players[0].BC, bc);
    for (int i : c.ships) EXPECT_EQ(s().ship(i).Status, 5);
  }
}

TEST_F(Orders, TechnologyFromACapturedShipDrawsInOrder) {
  // Fuel record 0 and armour 0 stand for application 0, which the human
  // lacks; drive 1 and computer 1 it knows; weapon 4 is application 9.
  EXPECT_EQ(scrapTechCandidates(g(), 9, 0), (std::vector<int>{0, 0, 9}));
  s().Random.Set(777);
  random::Source replay = s().Random;
  random::DrawLog log;
  auto r = plunderShipsForTech(g(), {6, 9}, true);  // ship 6 is its own build
  ASSERT_TRUE(r);
  EXPECT_EQ(log.ranges(), (std::vector<std::uint32_t>{3, 100, 100}));
  // The first pick, then 25 % for the second gain, 20 % for the third.
  const std::size_t first = replay.Random(3) - 1;
  std::vector<bool> gained(3, false);
  gained[first] = true;
  int gains = 1;
  for (std::size_t i = 0; i < 3; ++i) {
    if (i == first) continue;
    if (static_cast<int>(replay.Random(100)) <= 30 - 5 * gains) gained[i] = true, ++gains;
  }
  EXPECT_EQ(s().Players[0].AppStatus[9] == 3, gained[2]);
  EXPECT_NE(s().Players[0].AppStatus[0], 3);  // application 0 is never granted
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, 2);
  EXPECT_TRUE(shown[0].text.starts_with(h(116, {name(9)})));
  EXPECT_EQ(g().ub->tempString, name(9));
}

TEST_F(Orders, TechnologyEdgeCases) {
  Player& me = s().Players[0];
  me.AppStatus[0] = 3;
  // A single candidate is always the gain: one draw.
  {
    random::DrawLog log;
    ASSERT_TRUE(getTechnologyFromScrappedShip(g(), 9, 0, false));
    EXPECT_EQ(log.ranges(), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(me.AppStatus[9], 3);
    EXPECT_TRUE(shown.empty());
  }
  // Everything known: no draw and no message.
  {
    random::DrawLog log;
    ASSERT_TRUE(getTechnologyFromScrappedShip(g(), 9, 0, true));
    EXPECT_TRUE(log.draws().empty());
    EXPECT_TRUE(shown.empty());
  }
  // Many candidates (specials 1..38 but the two the human knows): at
  // most six gains, whatever the draws.
  Ship& rich = s().Ships[9];
  rich.Design.Specials = {0xFE, 0xFF, 0xFF, 0xFF, 0x7F};
  const std::vector<int> candidates = scrapTechCandidates(g(), 9, 0);
  ASSERT_EQ(candidates.size(), 36u);
  const auto before = me.AppStatus;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    me.AppStatus = before;
    s().Random.Set(seed);
    random::DrawLog log;
    ASSERT_TRUE(getTechnologyFromScrappedShip(g(), 9, 0, false));
    EXPECT_EQ(log.draws().size(), 36u);
    int gained = 0;
    for (int a : candidates) gained += me.AppStatus[u(a)] == 3;
    EXPECT_GE(gained, 1);
    EXPECT_LE(gained, 6) << seed;
  }
}

TEST_F(Orders, RelocationRefusals) {
  for (int i = 0; i < s().NumStars; ++i) s().Stars[u(i)].Visited = 1;
  s().Stars[4].SpectralClass = 6;
  s().Stars[5].Visited = 0;
  // A monster at star 3.
  Ship& m = s().Ships[u(s().NumShips)];
  m = s().ship(2);
  m.Owner = 9, m.Status = 0, m.Location = 3, m.X = s().star(3).X, m.Y = s().star(3).Y;
  ++s().NumShips;
  buildShipIcons(g());
  const std::string star3 = save::CString(s().star(3).Name);
  struct Case {
    int star;
    bool destination;
    int answer;
    bool ok;
    std::vector<Shown> boxes;
  };
  const Case cases[] = {
      {4, true, 1, false, {{h(131), 3}}},
      {4, false, 1, false, {{h(132), 3}}},
      {5, true, 1, false, {{h(133), 3}}},
      {5, false, 1, false, {{h(134), 3}}},
      {3, true, 1, true, {{h(135, {star3, raceName(g(), 9)}), 1}}},
      {3, true, 0, false, {{h(135, {star3, raceName(g(), 9)}), 1}}},
      {3, false, 1, false, {}},
      {2, true, 1, true, {}},
      {2, false, 1, false, {{h(136, {save::CString(s().star(2).Name)}), 3}}},
      {0, false, 1, true, {}},
  };
  for (const Case& c : cases) {
    shown.clear();
    answers = {c.answer};
    auto ok = okayToSetRelocateStar(g(), c.star, c.destination);
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, c.ok) << c.star << c.destination;
    EXPECT_EQ(shown, c.boxes) << c.star << c.destination;
  }
}

TEST_F(Orders, RelocationPairsMergeAndClear) {
  for (int i = 0; i < s().NumStars; ++i) s().Stars[u(i)].Visited = 1;
  for (auto& st : s().Stars) st.Relocation.fill(-1);
  const auto point = [&](int star) { return s().star(star).Relocation[0]; };
  std::int16_t source = -1, destination = -1;
  ASSERT_TRUE(starRelocation(g(), source, destination, 0));
  EXPECT_EQ(source, 0);
  ASSERT_TRUE(starRelocation(g(), source, destination, 2));
  EXPECT_EQ(point(0), 2);
  EXPECT_EQ(source, -1);
  EXPECT_EQ(destination, -1);
  EXPECT_TRUE(shown.empty());
  // The same star twice clears its point.
  ASSERT_TRUE(starRelocation(g(), source, destination, 0));
  ASSERT_TRUE(starRelocation(g(), source, destination, 0));
  EXPECT_EQ(point(0), -1);
  EXPECT_EQ(shown, (std::vector<Shown>{{h(137, {save::CString(s().star(0).Name)}), 3}}));
  // A black hole across the way refuses the pair and keeps the source.
  shown.clear();
  s().Stars[0].BlackHoleBlocked[0] = 1 << 2;
  ASSERT_TRUE(starRelocation(g(), source, destination, 0));
  ASSERT_TRUE(starRelocation(g(), source, destination, 2));
  EXPECT_EQ(point(0), -1);
  EXPECT_EQ(source, 0);
  EXPECT_EQ(shown,
            (std::vector<Shown>{
                {h(130, {save::CString(s().star(0).Name), save::CString(s().star(2).Name)}), 3}}));
  // Merging moves only the points that are set.
  s().Stars[1].Relocation[0] = 2;
  s().Stars[3].Relocation[0] = 0;
  s().Stars[3].Relocation[1] = 4;
  setAllStarRelocations(g(), 5);
  EXPECT_EQ(point(1), 5);
  EXPECT_EQ(point(3), 5);
  EXPECT_EQ(point(2), -1);
  EXPECT_EQ(s().star(3).Relocation[1], 4);
  clearAllStarRelocations(g());
  for (int i = 0; i < s().NumStars; ++i) EXPECT_EQ(point(i), -1);
  EXPECT_EQ(s().star(3).Relocation[1], 4);
}

TEST_F(Orders, TheMonsterGuard) {
  int owner = 0;
  EXPECT_FALSE(starGuardedByMonster(g(), 0, owner));
  Ship& m = s().Ships[u(s().NumShips)];
  m = s().ship(2);
  m.Owner = 10, m.Status = 0, m.Location = 0, m.X = 40, m.Y = 40;
  ++s().NumShips;
  buildShipIcons(g());
  EXPECT_TRUE(starGuardedByMonster(g(), 0, owner));
  EXPECT_EQ(owner, 10);
}

}  // namespace
}  // namespace starmantle::game
