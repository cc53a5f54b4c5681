/*
 * Works out and draws the column of figures on the main screen: stardate, event banner, treasury
 * and income, command points, food, freighters and research. All drawing goes through one shared
 * printer, so order matters: a figure is first fitted, which settles style and spacing, then
 * coloured with these kept, then printed. The research functions draw nothing; they derive cost,
 * chance and turns from the player's state and a table in the executable image, and the drawing
 * routine picks its research layout from their results.
 */
#include "game/galaxy/panel.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/engine.h"
#include "engine/line.h"
#include "engine/text.h"
#include "game/core/box_text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/stars.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kTechFields = 0x17D90C;  // 83 records of 23 bytes, cost at byte 10
constexpr int kPanelWidth = 67;
using colours = std::array<std::uint8_t, 8>;

colours normalSet(Game& g, int style) {
  return fontColors2(g, static_cast<std::int16_t>(style), 14, 23);
}
colours warningSet(Game& g, int style) {
  return fontColors2(g, static_cast<std::int16_t>(style), 75, 77);
}
// Entry 0 is left as it is and the others are raised, stopping at 255 so that a bright entry
// cannot wrap round to a dark one: 250 raised by 10 gives 255.
colours pulsed(colours c, int amount) {
  for (std::size_t i = 1; i < 8; ++i)
    c[i] = static_cast<std::uint8_t>(std::min(255, c[i] + amount));
  return c;
}

font::Printer& printer(Game& g) { return g.e->text->P; }

void fit(Game& g, const std::string& text, int shadow, const colours& set, int lastFont = 1) {
  setFittedFontStyle(g, text, 2, 2, shadow, kPanelWidth, lastFont, set);
}

// The fitted printer coloured as a warning figure: the warning set pulsed,
// outline 18761.
void warn(Game& g) {
  font::Printer& p = setPostFittedFontStyle(g, 75, 77);
  // Builds on the set the call above has just left in the printer. The outline must come after
  // that call, which sets it to 258.
  const colours c = pulsed(p.Current, g.ms->redPulseValue * 4 / 7);
  p.Normal = p.Current = c;
  setOutlineColour16(g, 18761);
}

// The printer's fitted style and spacing kept, in the warning set pulsed
// with outline 18761 for a negative figure, else the normal set with 258.
void figureColours(Game& g, bool warning) {
  font::Printer& p = printer(g);
  // Read before the style call and spacing put back after it, so the text keeps the measurements
  // it was fitted to.
  const int style = p.Style, spacing = p.Spacing;
  if (warning) {
    p.SetStyleShadow(style, pulsed(warningSet(g, style), g.ms->redPulseValue * 4 / 7), 4);
    setOutlineColour16(g, 18761);
  } else {
    p.SetStyleShadow(style, normalSet(g, style), 4);
    setOutlineColour16(g, 258);
  }
  p.SetSpacing(spacing);
}

Result<void> centred(Game& g, int y, const std::string& text, int x = 579) {
  return g.e->text->PrintCentered(x, y, text);
}

std::string signedText(int v, bool commas) {
  // Zero counts as positive and shows as "+0"; a negative number brings its own minus sign.
  return (v >= 0 ? "+" : "") + (commas ? commaString(v) : std::to_string(v));
}

// A figure fitted and coloured in the normal range.
Result<void> plainFigure(Game& g, int y, const std::string& text) {
  fit(g, text, 4, normalSet(g, 2));
  setPostFittedFontStyle(g, 14, 23);
  return centred(g, y, text);
}

}  // namespace

// Recolours without refitting, so it relies on the style and spacing left by the latest fit. The
// reference returned is the shared printer, not a copy.
font::Printer& setPostFittedFontStyle(Game& g, int first, int last) {
  font::Printer& p = printer(g);
  const int style = p.Style, spacing = p.Spacing;
  const colours set =
      fontColors2(g, static_cast<std::int16_t>(style), static_cast<std::uint8_t>(first),
                  static_cast<std::uint8_t>(last));
  setOutlineColour16(g, 258);
  p.SetStyleShadow(style, set, 4);
  p.SetSpacing(spacing);
  return p;
}

std::int32_t researchCost(Game& g, int player, int field) {
  if (field < 1) return 0;
  if (field > 82) {
    logOnce(g, "Research_Cost_: field past the table costs 0");
    return 0;
  }
  // Fields 75 to 82 can be researched repeatedly, each level held adding 10000: field 77 at level
  // 3 reads HyperLevels[2] and adds 30000. The checks above keep that index within 0 to 7.
  std::int32_t cost = g.exe->i32(kTechFields + static_cast<std::uint32_t>(field) * 23 + 10);
  if (field >= 75)
    cost += 10000 * g.state->player(player).HyperLevels[static_cast<std::size_t>(field - 75)];
  return cost;
}

// The chance is the percentage by which stored points plus this turn's production exceed the cost.
// With cost 400 and total 500 it is 100 * 100 / 400 = 25. A total equal to the cost gives 0, while
// the slightest excess gives at least 1.
int chanceForResearchBreakthrough(Game& g, int player) {
  const Player& p = g.state->player(player);
  const std::int32_t cost = researchCost(g, player, p.ResearchField);
  const std::int64_t total = std::int64_t{p.ResearchProduced} + p.ResearchPoints;
  if (cost < 1 || cost >= total) return 0;
  return static_cast<int>(std::clamp<std::int64_t>((total - cost) * 100 / cost, 1, 100));
}

// Returns 0 for a field with status 3, -1 when the end is never reached, else the turns until the
// summed chances reach 100. With cost 100, points 50 and production 30, two turns bring 110; the
// next two add chances of 40 and 70, so the result is 4.
int turnsUntilResearchComplete(Game& g, int player) {
  const Player& pl = g.state->player(player);
  if (pl.FieldStatus[static_cast<std::size_t>(std::min<int>(pl.ResearchField, 82))] == 3) return 0;
  const std::int64_t p = pl.ResearchProduced;
  const std::int64_t cost = researchCost(g, player, pl.ResearchField);
  std::int64_t pts = pl.ResearchPoints;
  if (p == 0 && cost >= pts) return -1;
  // The classic loops never end for a negative production short of the
  // cost, or for a cost below 1.
  if ((p < 0 && cost >= pts) || cost < 1) return -1;
  int n = 0;
  while (cost >= pts) {
    pts += p;
    ++n;
  }
  int sum = 0;
  while (sum < 100) {
    pts += p;
    const int c =
        cost < pts ? static_cast<int>(std::clamp<std::int64_t>((pts - cost) * 100 / cost, 1, 100))
                   : 0;
    // With negative production the points only fall, so a chance of 0 would stay 0 and the loop
    // would never end. Otherwise each pass adds at least 1.
    if (c == 0 && p <= 0) return -1;
    sum += c;
    ++n;
  }
  return n;
}

// Stops at the first print that fails and returns its error, leaving the later figures undrawn.
Result<void> printMainScreenData(Game& g) {
  State& s = *g.state;
  const Player& me = s.player(s.PlayerNum);
  engine::Engine& e = *g.e;
  engine::Text& t = *e.text;
  font::Printer& p = t.P;
  const int red = g.ms->redPulseValue;
  p.SetStyle(0, colours{});

  // Stardate.
  const std::string date = cSprintf(
      "%d%c%d", {std::int64_t{s.Stardate / 10}, std::int64_t{'.'}, std::int64_t{s.Stardate % 10}});
  // Stardate is held in tenths, so 35001 shows as 3500.1.
  fit(g, date, -1, normalSet(g, 2));
  {
    const int style = p.Style;
    setOutlineColour16(g, 258);
    p.SetStyleShadow(style, normalSet(g, style), 4);
    if (auto r = centred(g, 29, date, 580); !r) return r;
  }

  // The banner while the galaxy-wide event lasts.
  const std::uint8_t status = s.EventData[9][1];
  if (status == 2 || status == 4 || status == 6) {
    // The unpulsed set is kept because its first two entries colour the rules above and below the
    // text, which do not pulse.
    const colours banner = fontColors2(g, 3, 73, 76);
    p.SetStyle(3, pulsed(banner, red * 5 / 9));
    const std::string text = hMessage(g, 224);
    if (auto r = t.PrintRight(526, 24, text); !r) return r;
    const int w = p.Width(text), h = p.Height();
    for (auto [y, c] : {std::pair{21, banner[0]}, std::pair{22, banner[1]},
                        std::pair{h + 25, banner[1]}, std::pair{h + 26, banner[0]}}) {
      engine::Line(e.V, static_cast<std::int16_t>(526 - w), static_cast<std::int16_t>(y), 526,
                   static_cast<std::int16_t>(y), c);
    }
  }

  // Treasury and income.
  const std::string income = signedText(me.NetIncome, true) + " BC";
  // Fitted here only to learn the income's style, from which the treasury's colours are taken.
  // Fitting the treasury then changes the printer, so income is fitted again before it is drawn.
  fit(g, income, 4, normalSet(g, 2));
  const int incomeStyle = p.Style;
  const std::string treasury = commaString(me.BC) + " BC";
  if (me.BC < 0) {
    fit(g, treasury, 4, warningSet(g, incomeStyle));
    warn(g);
  } else {
    fit(g, treasury, 4, normalSet(g, incomeStyle));
    setOutlineColour16(g, 258);
  }
  if (auto r = centred(g, 96, treasury); !r) return r;
  fit(g, income, 4, normalSet(g, 2));
  figureColours(g, me.NetIncome < 0);
  if (auto r = centred(g, 96 + p.Height(), income); !r) return r;

  // Command points.
  const int spare = me.CommandTotal - me.CommandUsed;
  const std::string partOne = signedText(spare, false);
  const std::string partTwo = "(" + std::to_string(me.CommandTotal) + ")";
  // Both parts are fitted as one string so that they share a style, though only the first can take
  // warning colours.
  fit(g, partOne + " " + partTwo, 4, normalSet(g, 2), 0);
  int hc = 0;
  {
    const int style = p.Style, spacing = p.Spacing;
    const int w1 = p.Width(partOne), w2 = p.Width(partTwo);
    // Centres the pair with a gap of 4: widths 20 and 26 give half 25, so the first part spans 556
    // to 576 and the second starts at 580.
    const int half = (w1 + w2 + 4) / 2;
    figureColours(g, spare < 0);
    if (auto r = t.Print(581 - half, 181, partOne); !r) return r;
    p.SetStyle(style, normalSet(g, style));
    p.SetSpacing(spacing);
    if (auto r = t.Print(w1 - half + 585, 181, partTwo); !r) return r;
    // Kept for the research block, which spaces its two rows by this height.
    hc = p.Height();
  }

  // Food.
  const std::string food = signedText(me.FoodSurplus, true);
  if (me.FoodSurplus < 0) {
    fit(g, food, 4, warningSet(g, 2));
    warn(g);
  } else {
    fit(g, food, 4, normalSet(g, 2));
    setPostFittedFontStyle(g, 14, 23);
  }
  if (auto r = centred(g, 255, food); !r) return r;

  // Freighters.
  const int freeF = me.FreightersFree;
  const std::string fOne = signedText(freeF, false);
  const std::string fTwo = "(" + std::to_string(me.FreightersTotal) + ")";
  fit(g, fOne + " " + fTwo, 4, normalSet(g, 2));
  // Declared outside the block because the breakthrough message below takes its colours from this
  // style.
  int freighterStyle = p.Style;
  {
    const int spacing = p.Spacing;
    const int half = (p.Width(fOne + " " + fTwo) + 4) / 2;
    const int w1 = p.Width(fOne);
    figureColours(g, freeF < 0);
    if (auto r = t.Print(581 - half, 330, fOne); !r) return r;
    p.SetStyleShadow(freighterStyle, normalSet(g, freighterStyle), 4);
    setOutlineColour16(g, 258);
    p.SetSpacing(spacing);
    if (auto r = t.Print(w1 - half + 583, 330, fTwo); !r) return r;
  }

  // Research.
  if (me.BreakthroughPending != 0) {
    p.SetStyleShadow(0, normalSet(g, freighterStyle), 4);
    setOutlineColour16(g, 258);
    return centred(g, 403, hMessage(g, 387));
  }
  if (me.ResearchField == 0) return plainFigure(g, 403, hMessage(g, 392));
  const int n = turnsUntilResearchComplete(g, s.PlayerNum);
  // A negative count means the research never completes at the present rate.
  if (n < 0) return plainFigure(g, 403, cSprintf("0 %s", {std::string("RP")}));
  const int chance = chanceForResearchBreakthrough(g, s.PlayerNum);
  if (n > 0) {
    if (chance > 0) {
      const std::string c = cSprintf("%d%%", {std::int64_t{chance}});
      fit(g, c, 4, normalSet(g, 2));
      setPostFittedFontStyle(g, 14, 23);
      if (auto r = centred(g, 403 - 2 * p.Height(), c); !r) return r;
    }
    const std::string u = cSprintf(hMessage(g, n == 1 ? 225 : 226), {std::int64_t{n}});
    // Fitted with the "@" in front so there is room for both, although they are printed
    // separately, the "@" 3 lower than the text.
    fit(g, "@" + u, 4, normalSet(g, 2));
    setPostFittedFontStyle(g, 14, 23);
    const int h = p.Height();
    const int x0 = 548 + (62 - p.Width(u)) / 2;
    if (auto r = t.Print(x0, 406 - h, "@"); !r) return r;
    if (auto r = t.Print(x0 + p.Width("@"), 403 - h, u); !r) return r;
    return plainFigure(g, 403, commaString(me.ResearchProduced) + " RP");
  }
  // Reached only when the count is 0, that is, for a field with status 3.
  if (auto r = plainFigure(g, 391, cSprintf("%d%%", {std::int64_t{chance}})); !r) return r;
  return plainFigure(g, 391 + hc, std::to_string(me.ResearchProduced) + " RP");
}

}  // namespace starmantle::game
