/*
 * Plays scripted key presses against the hot seat questions, the list menus and the star chooser,
 * and checks the answers together with the game state they leave. A shared setup builds a small
 * galaxy of two human empires, and the fixture opens an audience with B's ambassador in it. Most
 * scripts pause until a screen waits, may record its message and rows, and then press a key. The
 * recorded rows show what the player saw, while the test bodies check results, responses and
 * applications. The table of money sums and the system scan need no key presses.
 */
#include "game/diplomacy/hotseat.h"
#include "game/diplomacy/menus.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/ai/services.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/text_tables.h"
#include "game/diplomacy/audience.h"
#include "game/diplomacy/audience_record.h"
#include "game/diplomacy/system_chooser.h"
#include "game/galaxy/main_screen_state.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::key;
using testing::pause;
using testing::PopupTest;
using testing::Step;

constexpr int P = 0, B = 1;

// Two humans at one machine (hot seat) who know each other, each with a
// colony at its own star: star 0 holds P's capital, star 1 B's colony and
// star 2 B's capital. List rows answer the keys 1, 2, ...
void hotSeat(Game& g) {
  State& s = *g.state;
  g.gameType = 1;
  g.listKey = true;
  g.settings.Data[6] = 0;
  s.NumPlayers = 2;
  s.PlayerNum = P;
  s.MaxMapScale = 30;
  s.NumStars = 3;
  s.NumColonies = 3;
  s.PlanetCount = 15;
  for (int p = 0; p < 2; ++p) {
    save::Player& pl = s.Players[static_cast<std::size_t>(p)];
    pl.Objective = 100;
    pl.Race = static_cast<std::uint8_t>(p);
    pl.SurrenderTo = -1;
    pl.Contact[static_cast<std::size_t>(1 - p)] = 1;
    pl.FuelRange = 100;
    // Planets are numbered five to a star, so planet 10 is the first planet of star 2. This must
    // agree with the planet setup below, or B's capital would lie elsewhere.
    pl.HomePlanet = static_cast<std::int16_t>(p == 0 ? 0 : 10);
    const std::string name = p == 0 ? "Ama" : "Bren";
    std::memcpy(pl.EmperorName.data(), name.data(), name.size());
  }
  for (int st = 0; st < 3; ++st) {
    Star& star = s.Stars[static_cast<std::size_t>(st)];
    star.X = static_cast<std::int16_t>(100 + 300 * st);
    star.Y = 200;
    star.Planets.fill(-1);
    star.SurrenderTo.fill(-1);
    star.Planets[0] = static_cast<std::int16_t>(5 * st);
    const int owner = st == 0 ? P : B;
    star.Owner = static_cast<std::int8_t>(owner);
    // One bit for each empire with a colony here: P gives 1 and B gives 2.
    star.ColonyOwners = static_cast<std::uint8_t>(1 << owner);
    star.SpectralClass = 1;
    const std::string name = "Star" + std::to_string(st);
    std::memcpy(star.Name.data(), name.data(), name.size());
    Planet& pl = s.Planets[static_cast<std::size_t>(5 * st)];
    pl.Star = static_cast<std::uint8_t>(st);
    pl.Colony = static_cast<std::int16_t>(st);
    Colony& c = s.Colonies[static_cast<std::size_t>(st)];
    c.Owner = static_cast<std::int8_t>(owner);
    c.Planet = static_cast<std::int16_t>(5 * st);
    c.PopCount = static_cast<std::uint8_t>(3 + st);
    // Set at stars 0 and 2, the two capitals, and left clear at star 1, the colony that B is able
    // to give away.
    c.Buildings[9] = st != 1 ? 1 : 0;
  }
}

class HotSeat : public PopupTest {
 protected:
  // The setup argument runs after the common galaxy is built, so a test can override parts of it.
  // The ambassador and option are set last and hold whatever the setup did to them.
  Result<void> talk(const std::vector<Step>& script, const std::function<Result<void>(Game&)>& body,
                    const std::function<void(Game&)>& setup = nullptr) {
    return run(
        script,
        [&](Game& g) {
          game = &g;
          hotSeat(g);
          if (setup) setup(g);
          dipScreen(g).ambassador = B;
          dipScreen(g).option = 1;
        },
        body);
  }
  // The snapshot is taken when the script reaches this step, not when the script is written, so it
  // must stand after a pause and before the key that closes the list.
  Step note() {
    return [this](host::System&) {
      seen.push_back(game->dip->message);
      lists.push_back(game->dip->listLines);
    };
  }
  Game* game = nullptr;
  // Both records grow over all runs within one test, which is why a test that calls talk twice
  // looks at the last entry.
  std::vector<std::string> seen;
  std::vector<std::vector<std::string>> lists;
};

// Key 1 takes the accepting row, which returns 3 and sets statement 135. Peace has no outcome
// text, so getHumanFormTreatyMessage must leave the message alone, and the recorded text carries
// 66, the number of the peace proposal.
TEST_F(HotSeat, AnAgreedPeaceSetsItsStatementAndKeepsTheMessage) {
  int answer = -1;
  std::string message;
  auto r = talk({pause(), note(), key("1")}, [&](Game& g) -> Result<void> {
    auto a = checkHumanTreatyProposal(g, P, B, 3);
    if (!a) return fail(a.error());
    answer = *a;
    message = g.dip->message;
    if (auto f = getHumanFormTreatyMessage(g, 3, true); !f) return f;
    EXPECT_EQ(g.dip->message, message);
    EXPECT_EQ(g.dip->response, 135);
    EXPECT_EQ(g.dip->ambassador, B);
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(answer, 3);
  // B, at the machine, faced P's ambassador with the proposal.
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0][0], "Accept");
  EXPECT_EQ(seen[0], "Y 66");
}

TEST_F(HotSeat, AStarDemandIsGivenInOnTheFirstLineOnly) {
  for (const auto& c : {std::tuple{"1", 1, 169}, std::tuple{"2", 0, 168}}) {
    const auto& [answerKey, gaveIn, statement] = c;
    const int want = statement;
    int given = -1;
    auto r = talk({pause(), note(), key(answerKey)}, [&](Game& g) -> Result<void> {
      if (auto d = getHumanDemandResponse(g, P, B, 7, 1, given); !d) return d;
      EXPECT_EQ(g.dip->response, want);
      return {};
    });
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(given, gaveIn) << answerKey;
  }
  // The system list is built with an empty third line, which the recorded rows do not include.
  EXPECT_EQ(lists.back(), (std::vector<std::string>{"Accept", "Refuse"}));
}

TEST_F(HotSeat, TheExchangeGivesBothApplications) {
  // P asks B for application 40; B picks the first of what P knows in
  // return; P agrees.
  auto r = talk(
      {pause(), note(), key("1"), pause(), key("1")},
      [&](Game& g) -> Result<void> {
        if (auto h = humanTechExchange(g, P, B, 40); !h) return h;
        EXPECT_EQ(g.state->Players[P].AppStatus[40], 3);
        if (!lists.empty() && !lists[0].empty()) {
          // The row holds only a name behind two spaces, so the application number is found by
          // comparing it with the names of all 212. The test thus does not depend on which
          // application comes first.
          int Y = -1;
          for (int a = 0; a < 212 && Y < 0; ++a)
            if (lists[0][0] == "  " + techAppName(g, a).value_or("")) Y = a;
          EXPECT_GE(Y, 0) << lists[0][0];
          if (Y >= 0) EXPECT_EQ(g.state->Players[B].AppStatus[static_cast<std::size_t>(Y)], 3);
        }
        EXPECT_EQ(g.dip->ambassador, B);
        return {};
      },
      [](Game& g) {
        g.state->Players[B].AppStatus[40] = 3;
        g.state->Players[P].AppStatus[30] = 3;
      });
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_FALSE(lists[0].empty());
}

// From 100 up there are five sums: 1000 gives steps of 200. The last sum need not follow the step,
// as 130 goes from 80 to 120. Below 100 only the twenties that fit remain, so 99 stops at 80 and
// 19 gives none, like a debt. The sums stop at 32000 however large the treasury.
TEST(MoneySums, FiveSharesOrTwentiesBelowAHundred) {
  const struct {
    std::int32_t bc;
    std::vector<int> sums;
  } cases[] = {
      {1000, {200, 400, 600, 800, 1000}},
      {119, {20, 40, 60, 80, 100}},
      {110, {20, 40, 60, 80, 100}},
      {99, {20, 40, 60, 80}},
      {19, {}},
      {-50, {}},
      {50000, {6400, 12800, 19200, 25600, 32000}},
      {130, {20, 40, 60, 80, 120}},
  };
  for (const auto& c : cases) EXPECT_EQ(moneySums(c.bc), c.sums) << c.bc;
}

TEST_F(HotSeat, ListsShowEightLinesAndTechPagesOfEleven) {
  // The generic list of nine lines shows eight; twelve applications make a
  // page of eleven with a row to the next, whose page turns back.
  std::vector<std::uint8_t> apps;
  for (int a = 1; a <= 12; ++a) apps.push_back(static_cast<std::uint8_t>(a));
  int chosen = -2, app = -2;
  auto r = talk({pause(), note(), key("9"), pause(), note(), key("W"), pause(), note(), key("2")},
                [&](Game& g) -> Result<void> {
                  std::vector<std::string> nine;
                  for (int i = 0; i < 9; ++i) nine.push_back("L" + std::to_string(i));
                  auto c = diplomacyGenericList(g, nine, true, "T");
                  if (!c) return fail(c.error());
                  chosen = *c;
                  auto a = diplomacyGenericExchangeTechList(g, P, "T", apps, false);
                  if (!a) return fail(a.error());
                  app = *a;
                  return {};
                });
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[0].size(), 9u);  // eight and the closing line
  EXPECT_EQ(lists[0].back(), "Never mind");
  EXPECT_EQ(chosen, -1);  // the closing line
  // Eleven applications, the row to the next page and the closing line make thirteen.
  ASSERT_EQ(lists[1].size(), 13u);
  EXPECT_EQ(lists[1][11], "Next page");
  EXPECT_EQ(lists[2],
            (std::vector<std::string>{"Previous page", "  Ymbral Drill", "Never mind"}));
  // The result counts through the whole list and not the page: the second row of page two is index
  // 11, which holds application 12.
  EXPECT_EQ(app, 11);
}

TEST_F(HotSeat, TheChooserTakesOnlyASystemTheGiverMaySurrender) {
  // B gives P a system: its capital's star (2) and P's star (0) are
  // refused; star 1 is taken. The stars answer the letters A, B, C.
  int star = -2;
  auto r = talk({pause(), key("C"), pause(), key("A"), pause(), note(), key("B")},
                [&](Game& g) -> Result<void> {
                  g.diploKeys = true;
                  const int screen = g.currentScreen;
                  auto c = diplomacySystemDisplay(g, B, P, false);
                  if (!c) return fail(c.error());
                  star = *c;
                  // The chooser has to put back the screen number it found.
                  EXPECT_EQ(g.currentScreen, screen);
                  return {};
                });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(star, 1);
}

// Here the chooser runs in its demanding form, and key 0 must give -1 instead of a star number.
TEST_F(HotSeat, TheChooserCancelsOnItsLine) {
  int star = -2;
  auto r = talk({pause(), key("0")}, [&](Game& g) -> Result<void> {
    g.diploKeys = true;
    auto c = diplomacySystemDisplay(g, B, P, true);
    if (!c) return fail(c.error());
    star = *c;
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(star, -1);
}

TEST_F(HotSeat, TheScanListsTheGiversPlanetsAndItsCapital) {
  auto r = talk({}, [&](Game& g) -> Result<void> {
    // This refers to the shared record, so each scan below overwrites what the one before it
    // found. Star 2 reports planet 10 as homeworld, and star 1 must reset that to -1.
    const diplomacySystem& sys = dipScreen(g).sys;
    EXPECT_EQ(diplomacySystemScan(g, 2, B), B);
    EXPECT_EQ(sys.planetN, 1);
    EXPECT_EQ(sys.homeworld, 10);
    EXPECT_EQ(diplomacySystemScan(g, 1, B), B);
    EXPECT_EQ(sys.homeworld, -1);
    EXPECT_TRUE(maySurrenderStar(*g.state, 1, B, P));
    // Not the player's: the star's owner, no planets.
    EXPECT_EQ(diplomacySystemScan(g, 0, B), P);
    EXPECT_EQ(sys.planetN, 0);
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
}

}  // namespace
}  // namespace starmantle::game
