/*
 * Checks the helpers behind the colony screen: the picture rows for production and morale, texts
 * looked up by address, turn counts, picture codes and planet descriptions. Each test sets the few
 * colony, player or planet fields its helper depends on, calls it and compares the returned plan
 * or text, so nothing has to be drawn. Expected texts such as E620 are the fixture's numbered
 * strings and pin which entry is chosen and in what order.
 */
#include "game/colony/colony_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "game/colony/colony_fixture_test.h"

namespace starmantle::game {
namespace {

using Helpers = ColonyRulesTest;

// A row as text: per slot P, I or S (product, import, shortage), the
// resource, T for tens or u for units; "_" for an empty slot.
std::string row(const prodRowPlan& p) {
  std::string s;
  int next = 0;
  // next is the slot the text has reached, so items must come in rising slot order. An item in
  // slot 7 after six written ones gets one underscore first, while empty slots behind the last
  // item leave no trace.
  for (const prodRowItem& it : p.items) {
    for (; next < it.slot; ++next) s += "_ ";
    s += it.kind == prodRowItem::Product ? 'P' : it.kind == prodRowItem::Import ? 'I' : 'S';
    s += static_cast<char>('0' + it.resource);
    s += it.tens ? "T " : "u ";
    ++next;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

TEST_F(Helpers, ProductionRows) {
  struct Case {
    int resource, transfer, output, upkeep, second;
    std::string want;
  };
  // In the first case 15 kept food is one ten and five units, 23 imported is two tens and three
  // units, and the shortage is 40 - 15 - 23 = 2 units. In the third, industry keeps 14 - 3 = 11.
  const Case cases[] = {
      // Food coming in short of the upkeep: kept, a gap, the import, the shortage.
      {0, 23, 15, 40, 0, "P0T P0u P0u P0u P0u P0u _ I0T I0T I0u I0u I0u S0u S0u"},
      // Food given away: what is kept, a gap, what goes.
      {0, -12, 30, 0, 0, "P0T P0u P0u P0u P0u P0u P0u P0u P0u _ P0T P0u P0u"},
      // Industry keeps its net output and shows its pollution as imports.
      {1, 0, 14, 3, 12, "P1T P1u I1T I1u I1u"},
      // Food paying for industry shows industry pictures.
      {0, 0, 4, 0, 3, "P0u P0u P0u P0u P1u P1u P1u"},
  };
  for (const Case& c : cases) {
    save::Colony& k = col();
    const auto r = static_cast<std::size_t>(c.resource);
    // The cases share one colony, so transfers left by the case before must be cleared first.
    k.FoodImport = k.IndustryPaid = k.Unknown0F7 = k.BCDeficit = 0;
    k.Output[r] = static_cast<std::int16_t>(c.output);
    k.Upkeep[r] = static_cast<std::uint8_t>(c.upkeep);
    (c.resource == 0 ? k.FoodImport : k.IndustryPaid) = static_cast<std::int16_t>(c.transfer);
    // second has two meanings: for food it is the IndustryPaid amount, for industry the pollution
    // set on the next line.
    if (c.resource == 0 && c.second) k.IndustryPaid = static_cast<std::int16_t>(c.second);
    k.Pollution = static_cast<std::int16_t>(c.resource == 1 ? c.second : 0);
    const prodRowPlan p = colonyProdRow(g, 0, c.resource, 128, 32, 301, 20);
    EXPECT_EQ(row(p), c.want) << c.resource << " " << c.transfer;
    EXPECT_FALSE(p.clipped);
  }
}

TEST_F(Helpers, AnOverfullRowIsSqueezedToTwoPixelsAndClipped) {
  // 999 makes 99 tens and 9 units, 108 pictures. Even at 20 - 18 = 2 pixels apart they overrun the
  // 301 - 128 = 173 pixels, hence the clipping.
  col().Output[2] = 999;
  const prodRowPlan p = colonyProdRow(g, 0, 2, 128, 32, 301, 20);
  EXPECT_EQ(p.stepSquish, 18);
  EXPECT_TRUE(p.clipped);
  EXPECT_EQ(std::tie(p.clipX1, p.clipY1, p.clipX2, p.clipY2), std::make_tuple(128, 12, 301, 52));
  // The clip box reaches 20 pixels above and below y but stays on the screen: -5 becomes 0 and 465
  // + 20 becomes 479.
  const prodRowPlan low = colonyProdRow(g, 0, 2, -5, 465, 150, 20);
  EXPECT_EQ(std::tie(low.clipX1, low.clipY1, low.clipX2, low.clipY2),
            std::make_tuple(0, 445, 150, 479));
}

TEST_F(Helpers, MoraleRows) {
  struct Case {
    int government, morale;
    bool small;
    int pictures, code;
  };
  // A picture stands for two points of morale, so 8 gives four, -6 gives three and 1 or -1 gives
  // none. Morale 60 is worth thirty but yields twenty, and government 6 shows none even at 10.
  for (const Case& c :
       {Case{6, 10, false, 0, 5}, Case{2, 1, false, 0, 6}, Case{2, -1, false, 0, 6},
        Case{2, 8, false, 4, 5}, Case{2, -6, true, 3, 9}, Case{0, 60, false, 20, 5}}) {
    s.Players[0].Picks[0] = static_cast<std::int8_t>(c.government);
    col().Morale = static_cast<std::int8_t>(c.morale);
    const moraleRowPlan p = colonyMoraleRow(g, 0, 310, 33, 510, c.small);
    EXPECT_EQ(static_cast<int>(p.xs.size()), c.pictures) << c.government << " " << c.morale;
    EXPECT_EQ(p.code, c.code);
    EXPECT_EQ(p.drawsGovernment, !c.small);
    EXPECT_EQ(p.y, c.small ? 34 : 35);
    if (!p.xs.empty()) EXPECT_EQ(p.xs[0], c.small ? 310 : 340);
  }
  // Thirty pictures' worth in 160 pixels: 5 pixels apart.
  const moraleRowPlan p = colonyMoraleRow(g, 0, 310, 33, 510, false);
  // This relies on the loop's last case, government 0 with morale 60, still being set; a case
  // added after it would change the spacing.
  EXPECT_EQ(p.xs[1] - p.xs[0], (510 - 340 - 10) / 30);
}

TEST_F(Helpers, TextsKeptInCodeAndTables) {
  EXPECT_EQ(colsumEString(g, 0x19FA2C), "E620");
  // Entries are four bytes apart, so the 35th after E620 is E655. An address inside an entry, as
  // on the next line, yields empty text and one log line.
  EXPECT_EQ(colsumEString(g, 0x19FA2C + 4 * 35), "E655");
  EXPECT_EQ(colsumEString(g, 0x19FA2E), "");
  EXPECT_EQ(count("no colony summary string at 0x19fa2e"), 1);
  EXPECT_EQ(psEString(g, 0x192BE0, 3), "Large");
  EXPECT_EQ(psEString(g, 0x18F990, 7), "Dry");
}

TEST_F(Helpers, TurnsLeftOnTheProduct) {
  col().Queue[0] = 4;
  col().Output[1] = 3, col().Upkeep[1] = 3;
  EXPECT_EQ(calculateCurrentProductionTurnCount(g, 0), 10000) << "no net industry";
  // Net industry is still 3 - 3 = 0 here, so the answer 1 shows that Pending is considered before
  // the lack of industry.
  col().Pending = 20;
  EXPECT_EQ(calculateCurrentProductionTurnCount(g, 0), 1) << "bought this turn";
}

TEST_F(Helpers, PictureCodes) {
  auto frame = cAnims(g, 14);
  ASSERT_TRUE(frame) << frame.error().text();
  EXPECT_EQ(frame->get(), colony2Pic(g, 51)->get());
  auto bad = cAnims(g, 2);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "C_Anims_(2) is not ported");
}

TEST_F(Helpers, AnUninhabitablePlanetIsDescribedInTwoPieces) {
  // Copying planet 0 and dropping its colony leaves type and special as the parts described.
  // Special 3 reads E307 here but E80 at the end of the colony's text.
  s.Planets[1] = s.Planets[0];
  s.Planets[1].Colony = -1;
  s.Planets[1].Type = 1;
  s.Planets[1].Special = 3;
  EXPECT_EQ(planetDescription(g, 1), "E86E307");
  // A colony's description ends with its special.
  s.Planets[0].Special = 3;
  const std::string d = planetDescription(g, 0);
  EXPECT_TRUE(d.starts_with("E73E77E111E83E94E95E96E112E113")) << d;
  EXPECT_TRUE(d.ends_with("E80")) << d;
}

}  // namespace
}  // namespace starmantle::game
