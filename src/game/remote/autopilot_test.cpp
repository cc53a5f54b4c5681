#include "base/log.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/remote/player_view.h"
#include "game/remote/player_view_fixture_test.h"
#include "game/remote/services.h"
#include "random/draw_log.h"
#include "testkit/game/autopilot_game.h"

namespace starmantle::game {
namespace {

std::uint32_t lcg(std::uint32_t v) { return v * 1103515245u + 12345u; }

// The seed whose next value has all 32 bits set.
std::uint32_t seedBeforeAllOnes() {
  std::uint32_t inverse = 1103515245u;  // Newton's steps toward the inverse mod 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2u - 1103515245u * inverse;
  return (0xFFFFFFFFu - 12345u) * inverse;
}

TEST_F(PlayerViewTest, TheComputerTakesTheEmpireWithADrawnObjective) {
  State& s = *g1.state;
  ASSERT_EQ(lcg(seedBeforeAllOnes()), 0xFFFFFFFFu);
  const struct {
    const char* name;
    std::uint32_t seed, value;
  } cases[] = {
      {"one step", 777, lcg(777)},
      {"all bits set: one more step", seedBeforeAllOnes(), lcg(0xFFFFFFFFu)},
  };
  for (const auto& c : cases) {
    SetUp();
    s.Random.Set(c.seed);
    random::DrawLog log;
    makePlayerIntoAI(g1, 0);
    ASSERT_FALSE(log.draws().empty()) << c.name;
    const std::uint32_t want = c.value / 858993459u + 1;
    EXPECT_EQ(log.draws()[0], (random::Draw{5, want})) << c.name;
    EXPECT_EQ(s.player(0).Objective, want) << c.name;
  }

  // Twice: a new objective each time, the second drawn after the first.
  SetUp();
  s.Random.Set(777);
  random::DrawLog log;
  makePlayerIntoAI(g1, 0);
  const std::size_t first = log.draws().size();
  makePlayerIntoAI(g1, 0);
  ASSERT_GT(log.draws().size(), first);
  EXPECT_EQ(log.draws()[first].n, 5u);
  EXPECT_EQ(s.player(0).Objective, log.draws()[first].value);
}

TEST_F(PlayerViewTest, TheHandOverEmptiesTheQueuesAndItsShips) {
  State& s = *g1.state;
  auto& q = s.Colonies[0].Queue;
  const int ship = queueEntry(g1, 0, -1000);
  ASSERT_LE(ship, -100);
  q = {2, static_cast<std::int16_t>(ship), -2, -1, -1, -1, -1};
  const std::array<std::int16_t, 7> other = s.Colonies[1].Queue;
  makePlayerIntoAI(g1, 0);
  EXPECT_TRUE(q == (std::array<std::int16_t, 7>{-1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(s.ship(-100 - ship).Status, 5) << "the ship being built dies with its entry";
  EXPECT_TRUE(s.Colonies[1].Queue == other) << "the other empire's colony";
  EXPECT_NE(s.player(0).Objective, 100);
}

TEST_F(PlayerViewTest, TheAutopilotHandsOverOnlyAHumanOfASinglePlayerGame) {
  State& s = *g1.state;
  const struct {
    bool autopilot;
    int gameType, objective;
    bool handed;
  } cases[] = {
      {true, 0, 100, true}, {true, 1, 100, false},  {true, 2, 100, false},
      {true, 0, 3, false},  {false, 0, 100, false},
  };
  for (const auto& c : cases) {
    SetUp();
    g1.autopilot = c.autopilot;
    g1.gameType = c.gameType;
    s.Players[0].Objective = static_cast<std::uint8_t>(c.objective);
    random::DrawLog log;
    autopilotOnMainScreen(g1);
    EXPECT_EQ(!log.draws().empty(), c.handed) << c.gameType << " " << c.objective;
    EXPECT_EQ(s.player(0).Objective != c.objective, c.handed);
  }
  g1.autopilot = false;
  g1.gameType = 0;
}

// A human's empire handed to the computer on the first main screen plays
// its first turns as the computer empires play theirs: its research is
// chosen, its home colony builds, and its starting colony ship sets out on
// the first turn, as computer empires' do (a computer empire may wait a
// turn), and founds its colony by the turn they found theirs.
TEST(HandedOverEmpire, PlaysItsFirstTurnsAsTheComputerEmpiresDo) {
  base::setLogWriter([](std::string_view) {});
  struct restore {
    ~restore() { base::setLogWriter(nullptr); }
  } restoreLog;
  testkit::AutopilotGame game(42, 0);
  ASSERT_TRUE(game.ok()) << game.error();
  const State& s = *game.game().state;
  ASSERT_EQ(s.player(0).Objective, 100);
  ASSERT_TRUE(game.turn());
  EXPECT_NE(s.player(0).Objective, 100);
  EXPECT_NE(s.player(0).ResearchApp, 0);
  const Colony& home = s.colony(0);
  ASSERT_EQ(home.Owner, 0);
  EXPECT_NE(home.Queue[0], -1);
  int colonyShips = 0, underWay = 0;
  bool handedOverUnderWay = false;
  for (int i = 0; i < s.NumShips; ++i) {
    const Ship& sh = s.ship(i);
    if (sh.Design.Type != 1 || sh.Status == 5) continue;
    ++colonyShips;
    if (sh.Status != 1) continue;
    if (sh.Owner == 0) handedOverUnderWay = true;
    else ++underWay;
  }
  EXPECT_EQ(colonyShips, s.NumPlayers);
  EXPECT_TRUE(handedOverUnderWay) << "the handed-over empire's colony ship stays home";
  EXPECT_GT(underWay, 0);
  while (game.turns() < 5) ASSERT_TRUE(game.turn()) << game.error();
  std::array<int, kMaxPlayers> colonies{};
  for (int c = 0; c < s.NumColonies; ++c) {
    const int owner = s.colony(c).Owner;
    if (owner >= 0 && owner < kMaxPlayers) ++colonies[static_cast<std::size_t>(owner)];
  }
  for (int p = 0; p < s.NumPlayers; ++p) EXPECT_EQ(colonies[static_cast<std::size_t>(p)], 2) << p;
}

}  // namespace
}  // namespace starmantle::game
