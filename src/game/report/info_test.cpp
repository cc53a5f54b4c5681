// Screen 9, the information screen, and the rules of its pages.
#include "game/report/info.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "game/core/exe_image.h"
#include "game/core/fixture_test.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/state.h"
#include "game/report/services.h"

namespace starmantle::game {
namespace {

// Checks the information screen from its arithmetic up to whole visits. The first tests call the
// chart and history functions with fixed numbers and need no game. The InfoGame tests start a
// game, write the State fields a function reads, and compare the lists, labels or log lines that
// result. The InfoScreen tests play keys and clicks through infoScreen, then look at
// currentScreen, InfoButtons or the log.
TEST(InfoChart, ValuesInPercentOfTheLargestAndTheBarsRightToLeft) {
  struct Case {
    std::int32_t income;
    std::array<std::int16_t, 6> parts;
    std::array<std::int32_t, 7> maint;
    std::array<int, 7> x;  // 0: no bar drawn
  };
  // The largest amount in the first row is 200, so 50 becomes 25, and 25 becomes 12.5, expected as
  // 13. In the debt row the largest is 80, and -40 is exactly -50 percent but expected as -49: the
  // rounding moves upward on both sides of zero.
  const Case cases[] = {
      {200, {50, 0, 0, 0, 0, 25}, {100, 25, 0, 0, 0, 0, 13}, {30, 99, 0, 0, 0, 0, 117}},
      {0, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {30, 0, 0, 0, 0, 0, 0}},
      // A debt's income stays below the bars' base; the upkeep is the top.
      {-40, {0, 80, 0, 0, 0, 0}, {-49, 0, 100, 0, 0, 0, 0}, {30, 0, 108, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto maint = maintenanceValues(c.income, c.parts);
    EXPECT_EQ(maint, c.maint) << c.income;
    // The count takes in a nonzero income, so one is subtracted to leave the upkeep bars. The row
    // of zeros passes -1, and the income bar must still stand at x 30.
    const int count = static_cast<int>(
        std::count_if(maint.begin(), maint.end(), [](std::int32_t v) { return v != 0; }));
    // Upkeep bars stand 18 apart around x 108: a single one is at 108, two are at 99 and 117, with
    // the last part rightmost.
    EXPECT_EQ(maintenanceBarX(maint, count - 1), c.x) << c.income;
  }
}

// The scale lies strictly above the top value in each row, so a value equal to a limit moves on to
// the next one: 249 still fits 250, while 250 needs 500.
TEST(InfoHistory, ScaleOfValuesAndTime) {
  for (const auto& [top, scale] : {std::pair{0u, 25u},
                                   {24u, 25u},
                                   {25u, 50u},
                                   {249u, 250u},
                                   {250u, 500u},
                                   {1999u, 2000u},
                                   {2000u, 4000u},
                                   {4000u, 6000u}})
    EXPECT_EQ(historyValueScale(top), scale) << top;
  struct Case {
    std::uint32_t stardate;
    int pixels, step, first;
  };
  // The rows fit a chart 350 pixels wide: 35 dates at 10 pixels fill it, and a 36th forces 5
  // pixels. Step times pixels is 50 in each row. At 35400 even 1 pixel a date is too wide, so the
  // first date moves to 35400 - 350 = 35050.
  for (const Case c :
       {Case{35030, 10, 5, 35000}, Case{35035, 10, 5, 35000}, Case{35036, 5, 10, 35000},
        Case{35071, 2, 25, 35000}, Case{35176, 1, 50, 35000}, Case{35400, 1, 50, 35050}}) {
    const historyScale s = historyTimeScale(c.stardate);
    EXPECT_EQ(s.pixels, c.pixels) << c.stardate;
    EXPECT_EQ(s.step, c.step) << c.stardate;
    EXPECT_EQ(s.first, c.first) << c.stardate;
  }
}

TEST(InfoHistory, SmoothingRunsInPlaceAndKeepsTheFirstPoint) {
  std::vector<std::uint32_t> t = {0, 30, 0};
  // One pass by hand: t1 = (0 + 30 + 0) / 3 = 10, t2 = (10 + 0 + 10) / 3 = 6
  // (the last point takes its left neighbour twice); ten passes settle it.
  smoothHistory(t);
  EXPECT_EQ(t.front(), 0u);
  EXPECT_LE(t[1], 10u);
  std::vector<std::uint32_t> one = {7};
  smoothHistory(one);
  EXPECT_EQ(one, std::vector<std::uint32_t>{7});
  // The sums wrap in 32 bits as the classic game's did.
  std::vector<std::uint32_t> big = {0xC0000000u, 0xC0000000u};
  // The last point adds itself to its left neighbour twice: 3 * 0xC0000000 keeps 0x40000000 in 32
  // bits, and a third of that is 0x15555555. A wider sum would give 0xC0000000 again, so a smaller
  // result proves the wrap.
  smoothHistory(big);
  EXPECT_LT(big[1], 0xC0000000u);
}

class InfoGame : public GameTest {
 protected:
  // Five empires: the human 0 in contact with 2 and 3, contact lost with 1,
  // empire 4 eliminated.
  void fiveEmpires() {
    State& s = *g->state;
    s.NumPlayers = 5;
    s.PlayerNum = 0;
    Player& me = s.Players[0];
    me.Contact = {0, 0, 1, 1, 1, 0, 0, 0};
    me.LostContactCount = {0, 3, 0, 0, 0, 0, 0, 0};
    s.Players[4].Eliminated = 1;
  }
  std::vector<int> listedPlayers() const {
    return std::vector<int>(activePlayers(*g).player.begin(),
                            activePlayers(*g).player.begin() + activePlayers(*g).count);
  }
};

TEST_F(InfoGame, PlayerLists) {
  start();
  fiveEmpires();
  struct Case {
    void (*list)(Game&, int, bool);
    int pos;
    bool withLost, lore;
    std::vector<int> want;
  };
  // With pos 1 the human already in slot 0 stays ahead of the list; with 0 the list overwrites
  // that slot. Living contacts come first, then the lost empire 1 if withLost or Galactic Lore
  // lets it in, then the eliminated empire 4 where the list takes the dead.
  const Case cases[] = {
      {&getActivePlayers, 0, false, false, {2, 3}},
      {&getActivePlayers, 1, true, false, {0, 2, 3, 1}},
      {&getPlayersDeadOrAliveOrOmniscient, 1, true, false, {0, 2, 3, 1, 4}},
      {&getPlayersDeadOrAliveOrOmniscient, 1, false, false, {0, 2, 3, 4}},
      {&getPlayersDeadOrAliveOrOmniscient, 0, false, true, {2, 3, 1, 4}},
      {&getPlayersAliveOrOmniscient, 1, false, false, {0, 2, 3}},
      {&getPlayersAliveOrOmniscient, 1, false, true, {0, 2, 3, 1}},
  };
  for (const Case& c : cases) {
    g->state->Players[0].GalacticLore = c.lore ? 1 : 0;
    activePlayers(*g).player.fill(9);
    activePlayers(*g).player[0] = 0;
    c.list(*g, c.pos, c.withLost);
    EXPECT_EQ(listedPlayers(), c.want) << c.pos << c.withLost << c.lore;
  }
  // The omniscience pick serves as Galactic Lore.
  g->state->Players[0].GalacticLore = 0;
  g->state->Players[0].Picks[27] = 1;
  getPlayersAliveOrOmniscient(*g, 1, false);
  EXPECT_EQ(listedPlayers(), (std::vector<int>{0, 2, 3, 1}));
}

TEST_F(InfoGame, StardateAndHistoryLabelsByLanguage) {
  start();
  // A stardate is held in tenths, so 35001 reads 3500.1. The history label drops a zero tenth, as
  // 35010 shows.
  g->state->Stardate = 35001;
  EXPECT_EQ(stardateString(*g), "3500.1");
  EXPECT_EQ(historyLabel(*g, 35005), "3500.5");
  EXPECT_EQ(historyLabel(*g, 35010), "3501");
  EXPECT_EQ(historyLabel(*g, 35025), "3502.5");
  EXPECT_EQ(historyLabel(*g, 35050), "3505");
  g->settings.Data[210] = 1;
  EXPECT_EQ(stardateString(*g), "3500,1");
  EXPECT_EQ(historyLabel(*g, 35005), "3500,5");
}

TEST_F(InfoGame, HistoryTotalsFromTheOldestRingSlotWithTheSeriesScales) {
  start();
  State& s = *g->state;
  s.NumPlayers = 1;
  // Population (bit 0) at scale 2, technology (bit 3) at scale 10.
  s.VoskSavegame[2] = 348 & 0xFF;
  s.VoskSavegame[3] = 348 >> 8;
  s.VoskSavegame[4] = 2;
  s.VoskSavegame[10] = 10;
  auto& h = s.Players[0].History;
  // Three points from slot 348 run through 348, 349 and 0, so the ring wraps after 350 slots. Row
  // 2 of the history belongs to bit 0 and row 1 to bit 3: the rows are not in bit order.
  h[2][348] = 5, h[2][349] = 6, h[2][0] = 7;
  h[1][348] = 1;
  const std::uint8_t players[] = {0};
  auto t = historyTotals(*g, players, 3, 348, 0b1001);
  ASSERT_EQ(t.size(), 1u);
  ASSERT_EQ(t[0].size(), 3u);
  EXPECT_EQ(t[0][0], 5u * 2 + 10);  // the first point is never smoothed
  // Only the chosen series count: fleet strength alone gives nothing.
  t = historyTotals(*g, players, 3, 348, 0b0100);
  EXPECT_EQ(t[0], (std::vector<std::uint32_t>{0, 0, 0}));
}

TEST_F(InfoGame, PickLinesAndTheirHelp) {
  start();
  State& s = *g->state;
  s.NumPlayers = 1;
  auto& p = s.Players[0].Picks;
  p.fill(0);
  // Picks 2 and 5 count in halves, so -1 reads -0.5 and 2 reads +1; pick 4 counts in whole steps.
  // The help number is 442 plus the pick, but a negative pick 15 takes 458 instead of 457, and
  // pick 20 has 443 + 20 = 463.
  p[0] = 3, p[2] = -1, p[4] = -1, p[5] = 2, p[15] = -1, p[20] = 1;
  auto lines = playerPickLines(*g, 0);
  ASSERT_TRUE(lines) << lines.error().text();
  std::vector<std::pair<std::string, int>> got;
  for (const pickLine& l : *lines) got.emplace_back(l.text, l.help);
  const std::vector<std::pair<std::string, int>> want = {
      {"^ Dominion", 475},    {"^ Attr1 -0.5", 444},     {"^ Attr3 -1", 446},
      {"^ Attr4 +1 BC", 447}, {"^ Power5 lacking", 458}, {"^ Power10", 463},
  };
  EXPECT_EQ(got, want);
  p = {};
  p[2] = 2, p[5] = 1, p[15] = 1;
  lines = playerPickLines(*g, 0);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 4u);
  EXPECT_EQ((*lines)[0].text, "^ Fiefdom");
  EXPECT_EQ((*lines)[1].text, "^ Attr1 +1");
  EXPECT_EQ((*lines)[2].text, "^ Attr4 +0.5 BC");
  EXPECT_EQ((*lines)[3].help, 457);
  // Past the last name the ability is unnamed; an unknown player has none.
  auto past = specialAbilityName(*g, 40);
  ASSERT_TRUE(past);
  EXPECT_EQ(*past, "");
  EXPECT_TRUE(playerPickLines(*g, 3)->empty());
}

TEST_F(InfoGame, ReviewListsLeaveOutHeadingsWithoutKnownApplications) {
  start();
  State& s = *g->state;
  s.NumPlayers = 1;
  auto& apps = s.Players[0].AppStatus;
  apps.fill(0);
  // Tab 0 of the fake lists: heading 0 with 0..2, heading 1 with 3..6,
  // heading 2 with 7..8, heading 3 with 101..103, ...
  apps[1] = 3, apps[101] = 3, apps[103] = 3, apps[7] = 2;
  listHeader h;
  ASSERT_TRUE(initTechReviewList(*g, h, 0, 0));
  // Heading 2 has an application at status 2, which is not enough; status 3 is what counts as
  // known here. Entry 1 carries id 3, so an entry's place in the list is not its heading number.
  ASSERT_EQ(h.entries.size(), 2u);
  EXPECT_EQ(h.entries[0].text, "Heading 0");
  EXPECT_EQ(h.entries[0].n, 1);
  EXPECT_EQ(h.entries[0].ids[0], 1);
  EXPECT_EQ(h.entries[1].id, 3);
  EXPECT_EQ(h.entries[1].n, 2);
  EXPECT_EQ(h.entries[1].ids[1], 103);
  EXPECT_EQ(h.entries[1].states[1], 3);
  // A tab without a known application is empty.
  ASSERT_TRUE(initTechReviewList(*g, h, 2, 0));
  EXPECT_TRUE(h.entries.empty());
}

TEST_F(InfoGame, AReviewListWithoutEndMarkEndsAtItsDataAndAHeadingKeepsSixteen) {
  start();
  State& s = *g->state;
  s.NumPlayers = 1;
  auto& apps = s.Players[0].AppStatus;
  apps.fill(3);
  apps[0] = 0;  // the zero pairs after the list name application 0
  // Tab 3's list rewritten in place: one heading over 20 applications and
  // no end mark, at the end of the fake data.
  exeImage& x = *g->exe;
  const std::uint32_t at = 0x19AF00;
  auto b = x.bytes(at, 0x100);
  std::fill(b.begin(), b.end(), std::uint8_t{0});
  b[0] = 5, b[1] = 4;
  for (int k = 0; k < 20; ++k)
    b[2 + 2 * static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(20 + k);
  // The tab's list is found through a table of four-byte pointers, low byte first, so the pointer
  // of tab 3 lies at offset 12.
  auto ptr = x.bytes(0x183B0E + 12, 4);
  ptr[0] = at & 0xFF, ptr[1] = (at >> 8) & 0xFF, ptr[2] = (at >> 16) & 0xFF, ptr[3] = at >> 24;
  listHeader h;
  ASSERT_TRUE(initTechReviewList(*g, h, 3, 0));
  ASSERT_EQ(h.entries.size(), 1u);
  // Of applications 20 to 39 the first sixteen stay, so the last one kept is 35. The four left
  // over cause one log line together.
  EXPECT_EQ(h.entries[0].n, 16);
  EXPECT_EQ(h.entries[0].ids[15], 35);
  const auto l = logged();
  EXPECT_EQ(std::count_if(l.begin(), l.end(),
                          [](const std::string& s) { return s.find("more than 16") != s.npos; }),
            1);
  EXPECT_EQ(std::count_if(l.begin(), l.end(),
                          [](const std::string& s) { return s.find("no end mark") != s.npos; }),
            1);
}

class InfoScreen : public testing::PopupTest {
 protected:
  // The human with two contacts and a few turn messages.
  static void game(Game& g, std::uint8_t infoButtons) {
    State& s = *g.state;
    s.NumPlayers = 3;
    s.PlayerNum = 0;
    s.Stardate = 35030;
    for (int i = 0; i < 3; ++i) {
      Player& p = s.Players[static_cast<std::size_t>(i)];
      p.Color = static_cast<std::uint8_t>(i);
      p.Picks.fill(0);
      p.Picks[0] = 2;
    }
    s.Players[0].Contact = {0, 1, 1, 0, 0, 0, 0, 0};
    // The high four bits of InfoButtons hold the page, and the low four survive a change of page:
    // 0x0F becomes 0x2F when page 2 is chosen.
    s.Players[0].InfoButtons = infoButtons;
    s.Players[0].GrossIncome = 200;
    s.Players[0].MaintenanceParts = {50, 0, 0, 0, 0, 25};
    s.Players[0].Maintenance = 75;
    s.FirstMsg[0] = 0;
    // With NMsgs at 0 the turn summary page runs its branch without a list.
    s.NMsgs[0] = 0;
    g.currentScreen = 9;
    g.returnScreen = 0;
  }
};

TEST_F(InfoScreen, EscapeKeepsThePageInInfoButtonsAndGoesToTheMap) {
  ASSERT_TRUE(run(
      {testing::key("esc")}, [](Game& g) { game(g, 0x25); }, [](Game& g) { return infoScreen(g); },
      [](Game& g) {
        EXPECT_EQ(g.currentScreen, 0);
        EXPECT_EQ(g.state->Players[0].InfoButtons, 0x25);
      }));
}

TEST_F(InfoScreen, APageButtonChangesThePageThatEscapeKeeps) {
  // The race statistics button, the third of the five at (21, 102).
  ASSERT_TRUE(run(
      {testing::click(30, 108), testing::pause(), testing::key("esc")},
      [](Game& g) { game(g, 0x0F); }, [](Game& g) { return infoScreen(g); },
      [](Game& g) {
        EXPECT_EQ(g.currentScreen, 0);
        EXPECT_EQ(g.state->Players[0].InfoButtons, 0x2F);
      }));
}

TEST_F(InfoScreen, ADamagedPageIsLoggedOnceAndTheHistoryOpens) {
  std::vector<std::uint8_t> kept;
  ASSERT_TRUE(run(
      {testing::key("esc"), testing::key("esc")}, [](Game& g) { game(g, 0x6F); },
      [&kept](Game& g) -> Result<void> {
        // Each visit sets the bad page 6 again, because the one before replaced it with page 0,
        // and uses up one escape key. Both visits together may log one line.
        for (int visit = 0; visit < 2; ++visit) {
          g.state->Players[0].InfoButtons = 0x6F;
          g.currentScreen = 9;
          if (auto r = infoScreen(g); !r) return r;
          kept.push_back(g.state->Players[0].InfoButtons);
        }
        return {};
      }));
  EXPECT_EQ(kept, (std::vector<std::uint8_t>{0x0F, 0x0F}));
  EXPECT_EQ(std::count_if(
                lines.begin(), lines.end(),
                [](const std::string& l) { return l.find("info page 6") != std::string::npos; }),
            1);
}

TEST_F(InfoScreen, EveryPageOpensAndCloses) {
  for (std::uint8_t page = 0; page < 5; ++page) {
    ASSERT_TRUE(run(
        {testing::pause(), testing::key("esc")},
        [page](Game& g) { game(g, static_cast<std::uint8_t>(page << 4)); },
        [](Game& g) { return infoScreen(g); },
        [page](Game& g) {
          EXPECT_EQ(g.currentScreen, 0);
          EXPECT_EQ(g.state->Players[0].InfoButtons >> 4, page);
        }))
        << int{page};
  }
}

}  // namespace
}  // namespace starmantle::game
