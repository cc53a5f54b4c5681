#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "game/ai/analysis.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "testkit/game/busy_galaxy.h"

namespace starmantle::game {
namespace {

// The summaries' arrival marks, dominant players and conquered counts on a
// busy galaxy, against a reading of the tables entry by entry: with one
// human and one eliminated empire, and ships marked as arriving on a
// pattern of stars and players.
TEST(SummaryTables, MatchTheTablesReadEntryByEntry) {
  const auto rg = testkit::busyGalaxy(2);
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  computeAIData(g);
  aiArena& ai = arena(g);
  s.Players[1].Objective = 100;
  s.Players[2].Eliminated = 1;
  const auto arrives = [&](int star, int k) {
    return ai.u8(aiArena::at(arrivingFlags) + star * 80 + k * 10 + 9) != 0;
  };
  for (int i = 0; i < nStars(s); ++i) {
    for (int k = 0; k < kMaxPlayers; ++k)
      ai.setU8(aiArena::at(arrivingFlags) + i * 80 + k * 10 + 9, (i * 7 + k * 3) % 11 == 0);
  }
  // Mixed peoples: conquered colonists, other empires' races and slots
  // beyond the empires'.
  for (int c = 0; c < nColonies(s); ++c) {
    Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    for (int i = 0; i < std::min<int>(col.PopCount, 42); ++i) {
      save::Colonist& w = col.Colonists[static_cast<std::size_t>(i)];
      if ((c + i) % 3 == 0) w.SetConquered(true);
      if (c % 4 == 1 && i % 2 == 0) w.SetRaceSlot((c / 4 + i) % 8);
    }
    // Four of another empire, three of the owner's and one beyond the
    // empires: the other empire's only while the last is not counted.
    if (c % 4 == 2 && col.Owner >= 0 && col.Owner < kMaxPlayers) {
      col.PopCount = 8;
      for (int i = 0; i < 8; ++i)
        col.Colonists[static_cast<std::size_t>(i)].SetRaceSlot(i < 4 ? (col.Owner + 1) % kMaxPlayers
                                                               : i < 7 ? col.Owner
                                                                       : 8);
    }
  }
  aiColonyInfo(g);
  aiStarInfo(g);
  const int np = nPlayers(s);
  int marked = 0;
  for (int i = 0; i < nStars(s); ++i) {
    for (int j = 0; j < np; ++j) {
      const Player& pj = s.Players[static_cast<std::size_t>(j)];
      bool want = false;
      if (!isHuman(pj) && !pj.Eliminated && ai.inExtendedRange(i, j)) {
        for (int k = 0; k < np; ++k) want = want || (k != j && arrives(i, k));
      }
      marked += want;
      ASSERT_EQ(ai.u8(aiArena::at(starInfo) + i * 49 + 1 + 6 * j + 5), want ? 1 : 0)
          << "star " << i << " player " << j;
    }
  }
  EXPECT_GT(marked, 0);
  int conquered = 0;
  for (int c = 0; c < nColonies(s); ++c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner == -1) continue;
    const int star = s.planet(col.Planet).Star;
    bool want = false;
    for (int k = 0; k < np; ++k) want = want || (k != col.Owner && arrives(star, k));
    const auto at = aiArena::at(colonyInfo) + c * 7;
    ASSERT_EQ(ai.u8(at + 5), want ? 1 : 0) << "colony " << c;
    ASSERT_EQ(ai.u8(at), colonyDominantPlayer(s, c)) << "colony " << c;
    const int n = static_cast<int>(std::count_if(
        col.Colonists.begin(), col.Colonists.begin() + std::min<int>(col.PopCount, 42),
        [](const save::Colonist& w) { return w.Conquered(); }));
    ASSERT_EQ(ai.u8(at + 6), n) << "colony " << c;
    conquered += n;
  }
  EXPECT_GT(conquered, 0);
}

// An analysis takes a colony's dominant player and conquered count from
// the last one while all they rest on stays: each thing changed between
// two analyses must show in the next one's table.
TEST(SummaryTables, KeptColonyPeopleFollowAllTheyRestOn) {
  const auto rg = testkit::busyGalaxy(2);
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  computeAIData(g);
  aiArena& ai = arena(g);
  const int np = nPlayers(s);
  ASSERT_GE(np, 3);
  int c = 0;
  while (c < nColonies(s) && s.Colonies[static_cast<std::size_t>(c)].Owner < 0) ++c;
  ASSERT_LT(c, nColonies(s));
  Colony& col = s.Colonies[static_cast<std::size_t>(c)];
  // Three of each of the two last empires' races and one of a third, which
  // owns the colony: the last empire's dominates.
  const int a = np - 2, b = np - 1, x = np - 3;
  const auto model = [&] {
    col.Owner = static_cast<std::int8_t>(x);
    col.PopCount = 7;
    for (int i = 0; i < 7; ++i) {
      save::Colonist& w = col.Colonists[static_cast<std::size_t>(i)];
      w.SetRaceSlot(i < 3 ? a : i < 6 ? b : x);
      w.SetConquered(i == 4);
    }
  };
  const auto plain = [&] {
    int n = 0;
    for (int i = 0; i < std::min<int>(col.PopCount, 42); ++i)
      n += col.Colonists[static_cast<std::size_t>(i)].Conquered() ? 1 : 0;
    return std::pair{colonyDominantPlayer(s, c), n};
  };
  const auto analysed = [&] {
    const auto at = aiArena::at(colonyInfo) + c * 7;
    return std::pair{static_cast<int>(ai.u8(at)), static_cast<int>(ai.u8(at + 6))};
  };
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"nothing", [] {}},
      {"a colonist's race", [&] { col.Colonists[3].SetRaceSlot(a); }},
      {"a colonist's conquest", [&] { col.Colonists[0].SetConquered(true); }},
      {"the colonists counted", [&] { col.PopCount = 3; }},
      {"the owner", [&] { col.Owner = static_cast<std::int8_t>(a); }},
      {"the players", [&] { s.NumPlayers = static_cast<std::int16_t>(np - 1); }},
  };
  const auto before = [&] {
    model();
    return plain();
  }();
  EXPECT_EQ(before.first, b);
  for (const auto& [name, change] : changes) {
    model();
    s.NumPlayers = static_cast<std::int16_t>(np);
    aiColonyInfo(g);
    ASSERT_EQ(analysed(), before) << name;
    change();
    if (std::string_view(name) != "nothing") EXPECT_NE(plain(), before) << name << " counts";
    aiColonyInfo(g);
    EXPECT_EQ(analysed(), plain()) << name;
  }
}

}  // namespace
}  // namespace starmantle::game
