/*
 * Runs the screen that lists the viewing player's colonies, with scrolling, sorting, moving
 * colonists, buying production and applying stored build lists. The full list is built and sorted
 * once on entry, and a window of it, starting at the kept first index, is copied into the visible
 * rows. Input fields are registered anew whenever those rows are rebuilt, so field numbers and row
 * contents must change together. The main loop polls input, evaluates it, draws a frame and swaps
 * pages. A full-draw flag, raised by whatever changes the rows, makes the next frame repaint the
 * static parts and save them as the back page.
 */
#include "game/colony/colsum.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/field_draw.h"
#include "engine/glass.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/palette.h"
#include "game/colony/buildlist.h"
#include "game/colony/buildq_state.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/colony_input.h"
#include "game/colony/colony_pop.h"
#include "game/colony/colony_screen.h"
#include "game/colony/colony_screen_state.h"
#include "game/colony/colsum_buy.h"
#include "game/colony/colsum_state.h"
#include "game/colony/services.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/poplimits.h"
#include "game/turn/turn_events.h"
#include "game/turn/turn_production.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr int kColsumColonyScreen = 1;
constexpr int kColsumProductionPopup = 25;
constexpr std::uint32_t kColsumArchiveName = 0x182A16;  // "COLSUM.LBX"
constexpr std::uint32_t kStarArchiveName = 0x179DD4;
constexpr std::uint32_t kFirstAtStart = 0x18315A;
constexpr std::uint32_t kSliderAtStart = 0x18315C;
constexpr std::uint32_t kSortAtStart = 0x183104;
constexpr std::uint32_t kColsumHelpList = 0x18329A;
constexpr int kColsumHelpRecords = 22;
constexpr std::uint32_t kBuyX = 0xC221F, kBuyY = 0xC2233;  // ten int16 each
constexpr std::uint32_t kLinkColours = 0xC2253;
constexpr std::uint32_t kGoodEvents = 0x183160;
constexpr std::uint32_t kEventNames = 0x19FA2C;
// Indexed directly by building code, so building 3 starts 57 bytes in; prodToSortType reads the
// int16 at offset 2 of a record.
constexpr std::uint32_t kColsumBuildingTable = 0x17EB43;  // 19-byte records
constexpr std::uint32_t kColsumMinSpace = 0x183684;
// Markup of the formatted texts.
constexpr std::uint32_t kRight = 0x179E00, kLeft = 0x179E03, kBlank = 0x179E0C;
constexpr std::uint32_t kColsumHighlight = 0x179E0E, kColsumSpecial = 0x179E11,
                        kColsumNormal = 0x179E14;
constexpr std::uint32_t kEmpty = 0x179E17, kSpecial2 = 0x179E18;
// The classic string tables of the planet words.
constexpr std::uint32_t kColsumSizeNames = 0x192BE0, kColsumClimateNames = 0x18F990;
constexpr std::uint32_t kColsumGravityNames = 0x192C74, kColsumMineralNames = 0x192BF4;

constexpr std::array<int, 7> kSortX{89, 140, 219, 262, 326, 393, 480};
// Left edges of the three job columns, plus a fourth value that serves only as the right bound of
// the last one. popStuff stops 10 pixels short of the next edge, so job 0 spans 101 to 226.
constexpr std::array<int, 4> kJobX{101, 236, 378, 512};

CArg colsumNum(std::int64_t v) { return CArg{v}; }
std::string markup(Game& g, std::uint32_t at) { return g.exe->cstring(at); }

// Unwraps an engine call that yields a field number. On failure the slot keeps its old value and
// the error is passed on.
Result<void> colsumSet(int& slot, Result<std::int64_t> r) {
  if (!r) return fail(r.error());
  slot = static_cast<int>(*r);
  return {};
}

// Outposts do not count as own colonies here. colsumCount and colsumFillList both use this test,
// which keeps the count equal to the number of filled list entries.
bool own(const State& s, int colony) {
  const Colony& c = s.colony(colony);
  return c.Owner == s.PlayerNum && c.IsOutpost == 0;
}

// Falls back to star 0 when there is no colony or the colony has no planet, so the result can be
// used as an index without a further check.
int colonyStarOf(const State& s, int colony) {
  if (colony < 0) return 0;
  const int planet = s.colony(colony).Planet;
  return planet >= 0 ? s.planet(planet).Star : 0;
}

// Blockaded holds one bit per player: for player 2 the value is shifted right by two and the
// lowest bit tested. A player number outside the range reads as not blockaded, which also keeps
// the shift count valid.
bool blockadedForViewer(const State& s, int colony) {
  const int p = s.PlayerNum;
  if (p < 0 || p >= kMaxPlayers) return false;
  return ((s.star(colonyStarOf(s, colony)).Blockaded >> p) & 1) != 0;
}

void setScannedStar(Game& g, int colony) {
  if (g.ms) g.ms->galaxyMapScannedStar = static_cast<std::int16_t>(colonyStarOf(*g.state, colony));
}

// Forgets the field numbers the galaxy map has stored. It goes together with ClearFields, because
// after a clear those numbers no longer belong to the map's fields.
void resetMapFields(Game& g) {
  if (!g.ms) return;
  galaxyMapState& map = g.ms->galaxyMap;
  map.gridField = kNoMainField;
  std::fill(map.starField.begin(), map.starField.end(), kNoMainField);
}

// Gives the storage of one cell, row k and job j, inside the flat arrays. Each cell owns 42 slots
// of popRef: row 2, job 1 is cell 7 and starts at slot 294. The pointers lead into the screen
// state, so they must not outlive it.
popRowRef rowRef(colonySummaryState& cs, int k, int j) {
  const int r = 3 * k + j;
  return {&cs.popRef[u(42 * r)], &cs.popCount[u(r)], &cs.coord[u(r)], &cs.jobF[u(r)]};
}

// Single entry to the shared colonist routine for registering fields, drawing and hit testing; the
// mode picks which. All modes use the same column bounds and the same cell storage, so what is
// drawn and what is clicked stay in step.
Result<int> popStuff(Game& g, int k, int j, int mode, int y) {
  colonySummaryState& cs = colsumState(g);
  return doColonyInfoPopStuffForPop(g, cs.listCol[u(k)], j, mode, kJobX[u(j)], y,
                                    kJobX[u(j + 1)] - 10, false, rowRef(cs, k, j));
}

Result<void> addFieldsPopFor(Game& g, int k) {
  colonySummaryState& cs = colsumState(g);
  for (int j = 0; j < 3; ++j) {
    // An empty row gets the no-field mark instead of keeping a number from an earlier list, which
    // evaluateColonyPopInput would otherwise match against new input.
    if (cs.listCol[u(k)] == -1) {
      cs.jobF[u(3 * k + j)] = kNoColonyField;
      continue;
    }
    if (auto r = popStuff(g, k, j, kPopField, 34 + 31 * k); !r) return fail(r.error());
  }
  return {};
}

Result<void> drawInfoPopFor(Game& g, int k) {
  for (int j = 0; j < 3; ++j) {
    if (auto r = popStuff(g, k, j, kPopDraw, 38 + 31 * k); !r) return fail(r.error());
  }
  return {};
}

// Finds the colonist under the mouse and, as a side effect, makes this row's colony the current
// one, so the info panel and the star marked on the map follow the pointer.
Result<int> getScannedPop(Game& g, int k, int j) {
  colonySummaryState& cs = colsumState(g);
  auto p = popStuff(g, k, j, kPopAtMouse, 38 + 31 * k);
  g.col->colonyN = cs.listCol[u(k)];
  setScannedStar(g, cs.listCol[u(k)]);
  return p;
}

// Picture slots are fixed by position: 0 is the background, 1 to 3 the return, up and down
// buttons, 4 to 10 the sort buttons and 11 to 20 the buy button of each row.
Result<void> loadColSumAnims(Game& g) {
  colonySummaryState& cs = colsumState(g);
  const std::string name = g.exe->cstring(kColsumArchiveName);
  for (int i = 0; i < 21; ++i) {
    auto pic = picture(g, name, i);
    if (!pic) return fail(pic.error());
    cs.anims[u(i)] = *pic;
  }
  auto pal = cached(g, name, 21);
  if (!pal) return fail(pal.error());
  cs.palAnim = *pal;
  const std::string stars = g.exe->cstring(kStarArchiveName);
  for (int i = 23; i <= 32; ++i) {
    auto star = cached(g, stars, i);
    if (!star) return fail(star.error());
    // Entries 23 to 32 land in slots 1 to 10; slot 0 is not set here.
    if (g.ms) g.ms->galaxyMap.colsumStarSeg[u(i - 22)] = *star;
  }
  return {};
}

void setColonySummaryScreenHelpList(Game& g) {
  g.e->f.DeactivateHelpList();
  g.e->f.SetHelpList(helpListAt(g, kColsumHelpList, kColsumHelpRecords));
}

// Registers every field of the screen for the rows now in listCol. It expects the old fields to be
// cleared and listCol and buyData to be filled already, which updateColList does in that order.
Result<void> colsumAddFields(Game& g) {
  engine::Engine& e = *g.e;
  colonySummaryState& cs = colsumState(g);
  colonySummaryStatics& st = colsumStatics(g);
  State& s = *g.state;
  const std::string none = eStr(g, 12);
  auto button = [&](int& slot, int x, int y, int pic, const std::string& k) {
    return colsumSet(slot, engine::AddButtonField(e, x, y, none, cs.anims[u(pic)].get(), k, 40));
  };
  if (auto r = button(cs.up, 619, 15, 2, eStr(g, 137)); !r) return r;
  if (auto r = button(cs.down, 619, 316, 3, eStr(g, 11)); !r) return r;
  if (auto r = button(cs.ret, 531, 445, 1, none); !r) return r;
  if (auto r = colsumSet(cs.esc, engine::AddHotKey(e, eStr(g, 135))); !r) return r;
  // The order of the keys must match kSortX, pictures 4 to 10 and the cases of switchedCmp, since
  // the button number k is also the sort index.
  const std::array<std::string, 7> keys{eStr(g, 384), "p",          "f",         eStr(g, 327),
                                        "s",          eStr(g, 436), eStr(g, 193)};
  for (int k = 0; k < 7; ++k) {
    if (auto r = colsumSet(cs.sortBtn[u(k)],
                           engine::AddMultiButtonField(
                               e, kSortX[u(k)], 446, none, cs.anims[u(4 + k)].get(), &st.sortIndex,
                               static_cast<std::int16_t>(k), 41, keys[u(k)]));
        !r)
      return r;
  }
  const int n = colsumCount(g);
  // A scroll bar exists only when the list fills the window. With 25 colonies and 10 rows its
  // value runs from 0 to 15, and the field works directly on the kept slider value.
  if (n >= kColsumRows) {
    if (auto r = colsumSet(
            cs.scroll, engine::AddScrollField(e, 621, 40, 0, static_cast<std::int16_t>(n), 0,
                                              static_cast<std::int16_t>(n - kColsumRows), 5, 271,
                                              &st.slider, none, -1));
        !r)
      return r;
  } else {
    cs.scroll = kNoColonyField;
  }
  if (auto r = colsumSet(cs.redraw, engine::AddHotKey(e, eStr(g, 596))); !r) return r;
  if (auto r = addBuildListKeys(g, cs.fList, cs.fListShift); !r) return r;
  for (int k = 0; k < kColsumRows; ++k) {
    const int c = cs.listCol[u(k)];
    if (c == -1) {
      cs.listF[u(k)] = cs.prodF[u(k)] = cs.buyF[u(k)] = kNoColonyField;
      if (auto r = addFieldsPopFor(g, k); !r) return r;
      continue;
    }
    if (auto r = colsumSet(cs.listF[u(k)],
                           engine::AddHiddenField(e, 12, 35 + 31 * k, 101, 65 + 31 * k, none, -1));
        !r)
      return r;
    if (auto r = colsumSet(cs.prodF[u(k)],
                           engine::AddHiddenField(e, 512, 35 + 31 * k, 597, 65 + 31 * k, none, -1));
        !r)
      return r;
    const int x = g.exe->i16(kBuyX + 2 * static_cast<std::uint32_t>(k));
    const int y = g.exe->i16(kBuyY + 2 * static_cast<std::uint32_t>(k));
    gfx::Picture* pic = cs.anims[u(11 + k)].get();
    // A colony that can buy, or already has a purchase pending, gets a visible button tied to its
    // buyData entry. Otherwise a hidden field covers the same rectangle, so pointing there still
    // selects the colony.
    if (colonyCanBuyProduct0(g, c) || s.colony(c).Pending != 0) {
      if (auto r = colsumSet(cs.buyF[u(k)], engine::AddLockedButtonField(
                                                e, x, y, none, pic, &cs.buyData[u(k)], none, 41));
          !r)
        return r;
    } else {
      // Without a picture the hidden field shrinks to a single pixel.
      const int w = pic ? pic->Width : 1, h = pic ? pic->Height : 1;
      if (auto r = colsumSet(cs.buyF[u(k)],
                             engine::AddHiddenField(e, x, y, x + w - 1, y + h - 1, none, -1));
          !r)
        return r;
    }
    if (auto r = addFieldsPopFor(g, k); !r) return r;
  }
  return colsumSet(cs.whole, engine::AddHiddenField(e, 0, 0, 639, 479, g.exe->cstring(kBlank), -1));
}

Result<void> drawEmpireInfo(Game& g) {
  const State& s = *g.state;
  const Player& p = s.player(s.PlayerNum);
  setColonyFontTo(g, 2);
  const std::string L = markup(g, kLeft), R = markup(g, kRight);
  const std::array<std::string, 6> lines{
      fmtE(g, 118, {L, R, colsumNum(p.BC)}),
      fmtE(g, 106,
           {L, R, p.NetIncome < 0 ? markup(g, kSpecial2) : eStr(g, 12), colsumNum(p.NetIncome)}),
      fmtE(g, 114, {L, R, colsumNum(p.Population)}),
      fmtE(g, 103, {L, R, colsumNum(p.FreightersFree)}),
      fmtE(g, 102, {L, R, colsumNum(p.FoodSurplus)}),
      fmtE(g, 117, {L, R, colsumNum(p.ResearchProduced)}),
  };
  std::string text = lines[0];
  // Joins the six lines into one text, passing 13, the carriage return code, between them so that
  // a single print call lays out the whole block.
  for (std::size_t i = 1; i < lines.size(); ++i)
    text = fmtE(g, 71, {text, colsumNum(13), lines[i]});
  if (auto r = g.e->text->PrintFormatted(520, 354, 104, text, 3); !r) return r;
  setColonyFontTo(g, 3);
  return {};
}

Result<void> drawColonyScanInfo(Game& g) {
  const State& s = *g.state;
  const int c = g.col->colonyN;
  // No current colony means the panel stays empty; this also guards the colony lookup below.
  if (c < 0) return {};
  // The four outputs sit 18 pixels apart, at 349, 367, 385 and 403, which puts the morale line
  // next in the same rhythm at 421.
  for (int i = 0; i < 4; ++i) {
    if (auto r = drawColonyProdBoth(g, c, i, 106, 349 + 18 * i, 366, 20, true); !r) return r;
  }
  if (auto r = drawInfoMoraleBoth(g, c, 106, 421, 366, true); !r) return r;
  setColonyFontTo(g, 1);
  const Colony& col = s.colony(c);
  // Growth is the sum over all PopGrowth entries, so gains and losses can cancel. Only a negative
  // total gets the special markup, which is passed twice to the format.
  int growth = 0;
  for (auto v : col.PopGrowth) growth += v;
  const std::string k = growth < 0 ? markup(g, kColsumSpecial) : markup(g, kEmpty);
  const Planet& p = s.planet(col.Planet);
  const std::string text = fmtE(
      g, 74,
      {k, psEString(g, kColsumSizeNames, p.Size), psEString(g, kColsumClimateNames, col.Climate),
       psEString(g, kColsumGravityNames, p.Gravity), psEString(g, kColsumMineralNames, p.Minerals),
       colsumNum(col.PopCount), colsumNum(planetMaxPopulationForPlayer(g, col.Planet, s.PlayerNum)),
       k, colsumNum(growth), markup(g, kColsumNormal)});
  return g.e->text->SqueezePrintFormattedParagraph(13, 354, 80, 88, text, 0, false,
                                                   g.exe->bytes(kColsumMinSpace, 6));
}

// Draws one row, which must hold a colony. Names are repainted every frame because the selected
// colour follows the pointer; the colonists of other rows and the product text are drawn only on a
// full draw and otherwise come from the back page.
Result<void> drawColonySummaryForColony(Game& g, int k) {
  const State& s = *g.state;
  colonySummaryState& cs = colsumState(g);
  const int c = cs.listCol[u(k)];
  const Colony& col = s.colony(c);
  g.e->f.SetFieldOutlineColor(80);
  const bool selected = c == g.col->colonyN;
  if (selected) {
    if (auto r = drawInfoPopFor(g, k); !r) return r;
  }
  const int event = colonyHasEvent(s, c);
  setColonyFontToBlue(g, 2, selected);
  const std::string name = planetNameNoPrime(g, col.Planet);
  std::string line;
  int width = 89;
  // An event takes precedence over a blockade: the blockade mark is shown only when the colony has
  // no event.
  if (event < 0) {
    const bool blockaded = blockadedForViewer(s, c);
    const std::string prefix = blockaded ? fmtE(g, 70, {markup(g, kColsumSpecial)}) : eStr(g, 12);
    line = fmtE(g, 81, {prefix, name, blockaded ? eStr(g, 134) : eStr(g, 12)});
  } else {
    // The event number indexes two tables: one byte per event telling good from bad, which picks
    // the markup, and four-byte entries for the text. Event 3 therefore reads the byte 3 past the
    // first table and the entry 12 past the second.
    const bool good = g.exe->u8(kGoodEvents + static_cast<std::uint32_t>(event)) != 0;
    line = fmtE(g, 85,
                {name, fmtE(g, 70, {markup(g, good ? kColsumHighlight : kColsumSpecial)}),
                 colsumEString(g, kEventNames + 4 * static_cast<std::uint32_t>(event))});
    width = 87;
  }
  auto minSpace = g.exe->bytes(kColsumMinSpace, 6);
  if (auto r = g.e->text->SqueezePrintFormattedParagraph(12, 49 + 31 * k, width, 23, line, 0, true,
                                                         minSpace);
      !r)
    return r;
  if (!g.col->fullDraw) return {};
  setColonyFontTo(g, 0);
  if (auto r = drawInfoPopFor(g, k); !r) return r;
  const int t = calculateCurrentProductionTurnCount(g, c);
  setColonyFontToBlue(g, 1, selected);
  const std::string h = markup(g, kColsumHighlight), o = markup(g, kColsumNormal);
  std::string product;
  const bool autoBuild = col.AutoBuild != 0;
  // An empty queue shows text only when auto build is on; otherwise product stays empty and
  // nothing is printed for the row.
  if (col.Queue[0] == -1) {
    if (autoBuild) product = fmtE(g, 93, {h, o, selectionName(g, -1)});
  } else {
    const std::string what = selectionName(g, col.Queue[0]);
    // The turn count is shown only from 1 to 9999. Outside that range the product is named without
    // a number.
    const bool timed = t >= 1 && t <= 9999;
    if (timed && autoBuild) {
      product = fmtE(g, 92, {h, o, what, colsumNum(t)});
    } else if (timed) {
      product = fmtE(g, 39, {what, colsumNum(t)});
    } else if (autoBuild) {
      product = fmtE(g, 93, {h, o, what});
    } else {
      product = fmtE(g, 70, {what});
    }
    setColonyFontToBlue(g, 2, selected);
  }
  if (!product.empty()) {
    if (auto r = g.e->text->SqueezePrintFormattedParagraph(512, 38 + 31 * k, 85, 22, product, 0,
                                                           false, minSpace);
        !r)
      return r;
  }
  setColonyFontTo(g, 1);
  return {};
}

// Draws the scroll thumb over the track from y 40 to 311. It calls updateFirst beforehand, so the
// thumb reflects the slider as moved since the last frame.
void drawBarIndicator(Game& g) {
  updateFirst(g, kColsumRows);
  const int n = colsumCount(g);
  if (n <= 9) return;
  engine::Video& v = g.e->V;
  const int first = colsumStatics(g).first;
  v.SetWindow(0, 0, 639, 479);
  // Scales the window to the 271 pixel track, where 2710 is ten rows times 271. With 20 colonies
  // and first at 5 the thumb runs from 107 to 243; with first at 10 it ends exactly at 311.
  const int y1 = first * 271 / n + 40, y2 = (first * 271 + 2710) / n + 40;
  v.Fill(621, y1, 626, y2, 229);
  auto line = [&v](int x1, int y1, int x2, int y2, std::uint8_t c) {
    engine::Line(v, static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                 static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2), c);
  };
  line(621, y1, 626, y1, 230);
  line(621, y1, 621, y2, 230);
  line(626, y1, 626, y2, 228);
  line(621, y2, 626, y2, 228);
  for (auto [x, y] : {std::pair{621, 40}, {626, 40}, {621, 311}, {626, 311}})
    engine::Dot(v, x, y, 80);
  v.ClipOff();
}

// Draws a moving coloured line between two stars, using the same map box as drawGalaxyMapBox in
// the main draw. The two boxes must agree, or the ends miss the stars.
void colsumConnectGalaxyMapStars(Game& g, int star, int star2) {
  const auto [x1, y1] = galaxyMapStarXY(g, star, 380, 349, 128, 91, 0, 0, false);
  const auto [x2, y2] = galaxyMapStarXY(g, star2, 380, 349, 128, 91, 0, 0, false);
  std::array<std::uint8_t, 8> colours{};
  auto table = g.exe->bytes(kLinkColours, 6);
  for (std::size_t i = 0; i < 6 && i < table.size(); ++i) colours[i] = table[i];
  // The first two colours are repeated after the sixth, so a run that starts near the end of the
  // cycle continues with its beginning. The frame counter modulo 6 shifts the start and makes the
  // line appear to move.
  colours[6] = colours[0], colours[7] = colours[1];
  engine::DirectionalMultiColoredLine(g.e->V, static_cast<std::int16_t>(x1 + 2),
                                      static_cast<std::int16_t>(y1 + 2),
                                      static_cast<std::int16_t>(x2 + 2),
                                      static_cast<std::int16_t>(y2 + 2), g.col->count % 6, colours);
}

void stopRedraw(Game& g) {
  if (g.e) g.e->f.DeactivateAutoFunction();
}

}  // namespace

colonySummaryState& colsumState(Game& g) {
  if (!g.cs) g.cs = newRecord<colonySummaryState>();
  return *g.cs;
}

// These values are read from the program image once, on first use, and then kept. Scroll position
// and sort order thus survive leaving the screen, while colonySummaryState is made anew on each
// visit.
colonySummaryStatics& colsumStatics(Game& g) {
  if (!g.csStat) {
    g.csStat = newRecord<colonySummaryStatics>();
    g.csStat->first = g.exe->i16(kFirstAtStart);
    g.csStat->slider = g.exe->i16(kSliderAtStart);
    g.csStat->sortIndex = g.exe->i16(kSortAtStart);
  }
  return *g.csStat;
}

int colsumCount(Game& g) {
  const State& s = *g.state;
  int n = 0;
  for (int i = 0; i < std::clamp<int>(s.NumColonies, 0, kMaxColonies); ++i) n += own(s, i) ? 1 : 0;
  return n;
}

// Own colonies are packed at the front in colony order and the rest stays -1. Sorting and
// scrolling both rely on -1 marking the end of the list.
void colsumFillList(Game& g) {
  const State& s = *g.state;
  colonySummaryState& cs = colsumState(g);
  cs.list.fill(-1);
  std::size_t n = 0;
  for (int i = 0; i < std::clamp<int>(s.NumColonies, 0, kMaxColonies); ++i) {
    if (own(s, i)) cs.list[n++] = static_cast<std::int16_t>(i);
  }
}

// Compares without regard to ASCII case. A position past the end reads as 0, so a shorter string
// sorts before a longer one with the same start: "ab" against "ABC" gives 0 minus 99.
int stricmp(std::string_view a, std::string_view b) {
  for (std::size_t i = 0;; ++i) {
    auto at = [i](std::string_view t) -> int {
      int c = i < t.size() ? static_cast<std::uint8_t>(t[i]) : 0;
      return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    };
    const int x = at(a), y = at(b);
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
}

// Turns a queue code into a rank, and cmpProd puts higher ranks first. Codes of -100 and below
// refer to ships, so -103 is ship 3 and ranks 10000 plus its size, ahead of -15 with 9999.
// Buildings take their rank from the table plus 10, and the remaining codes get 0, -1 or -2.
int prodToSortType(Game& g, int code) {
  if (code <= -100) {
    const Ship* sh = g.state->shipAt(-code - 100);
    return 10000 + (sh != nullptr ? sh->Design.Size : 0);
  }
  if (code == -15) return 9999;
  if (code >= 1 && code <= 48)
    return g.exe->i16(kColsumBuildingTable + 2 + 19 * static_cast<std::uint32_t>(code)) + 10;
  if (code == -1 || code == -4 || code == -5 || code == -6 || code == -7) return -1;
  if (code == -2 || code == -3 || code == -10) return -2;
  return 0;
}

int cmpAlpha(Game& g, int a, int b) {
  const State& s = *g.state;
  return stricmp(planetNameNoPrime(g, s.colony(a).Planet),
                 planetNameNoPrime(g, s.colony(b).Planet));
}

int cmpProd(Game& g, int a, int b) {
  const State& s = *g.state;
  const int qa = s.colony(a).Queue[0], qb = s.colony(b).Queue[0];
  // The operands are reversed to put the higher rank first. Equal ranks fall through to the names,
  // also compared in reverse and by raw bytes, and equal names to the turn count, where fewer
  // turns come first.
  if (const int d = prodToSortType(g, qb) - prodToSortType(g, qa); d != 0) return d;
  const std::string na = selectionName(g, qa), nb = selectionName(g, qb);
  for (std::size_t i = 0;; ++i) {
    const int x = i < nb.size() ? static_cast<std::uint8_t>(nb[i]) : 0;
    const int y = i < na.size() ? static_cast<std::uint8_t>(na[i]) : 0;
    if (x != y) return x - y;
    if (x == 0) break;
  }
  return calculateCurrentProductionTurnCount(g, a) - calculateCurrentProductionTurnCount(g, b);
}

int switchedCmp(Game& g, int a, int b) {
  // An empty entry compares equal to everything, so it is never swapped and the -1 tail stays
  // behind the colonies.
  if (a == -1 || b == -1) return 0;
  const State& s = *g.state;
  const Colony& x = s.colony(a);
  const Colony& y = s.colony(b);
  switch (colsumStatics(g).sortIndex) {
    case 0:
      return cmpAlpha(g, a, b);
    case 1:
      // Counts and outputs are subtracted as second minus first, which lists the largest value at
      // the top; only the name order runs upward.
      return y.PopCount - x.PopCount;
    case 2:
      return y.Output[0] - x.Output[0];
    case 3:
      return y.Output[1] - x.Output[1];
    case 4:
      return y.Output[2] - x.Output[2];
    case 5:
      return cmpProd(g, a, b);
    case 6:
      return y.Output[3] - x.Output[3];
    default:
      return 0;
  }
}

// Bubble sort over neighbours. It swaps only on a strictly positive result, so colonies that
// compare equal keep their previous order, and sorting by one column and then another keeps the
// first as tie-breaker.
void sortColList(Game& g) {
  colonySummaryState& cs = colsumState(g);
  if (colsumStatics(g).sortIndex >= 7) return;
  // Passes after one that swapped nothing would swap nothing either.
  for (int pass = 0; pass < 250; ++pass) {
    bool swapped = false;
    for (std::size_t j = 0; j + 1 < cs.list.size(); ++j) {
      if (switchedCmp(g, cs.list[j], cs.list[j + 1]) > 0) {
        std::swap(cs.list[j], cs.list[j + 1]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
}

// Derives the first visible row from the slider, which runs the other way: first is n minus rows
// minus slider. With 25 colonies and 10 rows, slider 15 shows the top and slider 0 starts at row
// 15.
void updateFirst(Game& g, int rows) {
  colonySummaryStatics& st = colsumStatics(g);
  const int n = colsumCount(g);
  if (n < rows) {
    st.first = 0;
    st.slider = -1;
    return;
  }
  // The two screens share the slider with different row counts: kept in
  // the range of this one, so the window never starts before the list.
  st.slider = static_cast<std::int16_t>(std::clamp<int>(st.slider, 0, n - rows));
  // Only a real change of position asks for a full draw. The scanned colonist is dropped with it,
  // since the row under the mouse now holds another colony.
  if (st.slider != n - rows - st.first) {
    g.col->fullDraw = true;
    g.col->scannedPop = -1;
    st.first = static_cast<std::int16_t>(n - rows - st.slider);
  }
}

// Despite the name, this moves the window one row up by lowering first, stopping at 0. The slider
// is recomputed with it; otherwise updateFirst would take the old slider value and undo the step.
void incrementFirst(Game& g, int rows) {
  colonySummaryStatics& st = colsumStatics(g);
  const int n = colsumCount(g);
  if (n < rows) return;
  st.first = static_cast<std::int16_t>(std::max(st.first - 1, 0));
  st.slider = static_cast<std::int16_t>(n - rows - st.first);
  g.col->fullDraw = true;
}

// Moves the window one row down. It has no lower stop of its own: the caller must first check that
// a colony follows the last visible row.
void decrementFirst(Game& g, int rows) {
  colonySummaryStatics& st = colsumStatics(g);
  const int n = colsumCount(g);
  if (n < rows) return;
  ++st.first;
  st.slider = static_cast<std::int16_t>(n - rows - st.first);
  g.col->fullDraw = true;
}

// Copies the window into the rows and then rebuilds all fields. Rows beyond the list become -1.
// The fields come last because their kind and number depend on listCol and buyData.
Result<void> updateColList(Game& g) {
  colonySummaryState& cs = colsumState(g);
  const int first = colsumStatics(g).first;
  for (int k = 0; k < kColsumRows; ++k) {
    const int i = first + k;
    const int c = i >= 0 && i < static_cast<int>(cs.list.size()) ? cs.list[u(i)] : -1;
    cs.listCol[u(k)] = static_cast<std::int16_t>(c);
    cs.buyData[u(k)] = c == -1 ? 0 : g.state->colony(c).Pending;
  }
  // Without an engine only the row data is updated, and no fields are touched.
  if (!g.e) return {};
  resetMapFields(g);
  engine::ClearFields(*g.e);
  return colsumAddFields(g);
}

// Maps a field number to a build list and tells whether it goes to all colonies. That is so when
// the shifted field fired, or when the plain field fired but the last key was the shifted
// character.
colsumListKey colsumBuildListKey(Game& g, std::int64_t field, int lastKey) {
  const colonySummaryState& cs = colsumState(g);
  if (field <= 0) return {};
  for (int i = 0; i < buildlists::kFiles; ++i) {
    const char shifted = buildlists::kShiftedKeys[u(i)];
    if (field == cs.fList[u(i)]) return {i, lastKey == static_cast<std::uint8_t>(shifted)};
    if (field == cs.fListShift[u(i)]) return {i, true};
  }
  return {};
}

Result<void> colsumBuildList(Game& g, std::int64_t field) {
  const State& s = *g.state;
  const colsumListKey key = colsumBuildListKey(g, field, g.e ? g.e->f.LastKey() : 0);
  if (key.index < 0) return {};
  auto list = loadBuildList(g, key.index);
  if (!list) return fail(list.error());
  if (!list->empty()) {
    if (key.all) {
      // The colony numbers are gathered before any queue is changed, so the loop that applies the
      // list does not depend on state it is altering.
      std::vector<int> colonies;
      for (int i = 0; i < std::clamp<int>(s.NumColonies, 0, kMaxColonies); ++i) {
        if (own(s, i)) colonies.push_back(i);
      }
      for (int c : colonies) buildListToColony(g, c, *list);
    } else if (const int c = g.col->colonyN; c >= 0 && s.colony(c).Owner == s.PlayerNum) {
      buildListToColony(g, c, *list);
    }
  }
  stopRedraw(g);
  return restoreControl(g);
}

// Repaints the screen at once and puts its automatic redraw back after something else has drawn or
// changed colonies. The old callback is removed first, and the finished page is copied to the back
// page for later frames to build on.
Result<void> restoreControl(Game& g) {
  g.col->fullDraw = true;
  if (!g.e) return {};
  engine::Engine& e = *g.e;
  e.f.DeactivateAutoFunction();
  e.f.AssignAutoFunction([&g] { return drawColonySummaryScreen(g); }, 1);
  e.V.SetPageOff();
  if (auto r = drawColonySummaryScreen(g); !r) return r;
  e.V.CopyOffToBack();
  e.V.SetRefreshStencil();
  setColonySummaryScreenHelpList(g);
  return {};
}

Result<void> evaluateColonyPopInput(Game& g, std::int64_t input, std::int64_t scanned, int k) {
  colonySummaryState& cs = colsumState(g);
  colonyGlobals& col = *g.col;
  // Row 0 clears the scanned colonist and a later row sets it again if the mouse is there, so the
  // rows have to be evaluated in ascending order.
  if (k == 0) col.scannedPop = -1;
  const int c = cs.listCol[u(k)];
  for (int j = 0; j < 3; ++j) {
    const int f = cs.jobF[u(3 * k + j)];
    if (f == kNoColonyField) continue;
    if (input == f) {
      // With nothing picked up, a click takes the group of the colonist under it. With a group in
      // hand, the same click drops it into job j of this colony, and the screen is rebuilt because
      // rows may have changed.
      if (col.clusterN == -1) {
        auto p = popStuff(g, k, j, kPopAtField, 38 + 31 * k);
        if (!p) return fail(p.error());
        if (*p >= 0) {
          if (auto r = getCluster(g, c, *p); !r) return r;
        }
        col.fullDraw = true;
      } else {
        if (auto r = sendCluster(g, c, j); !r) return r;
        stopRedraw(g);
        if (auto r = restoreControl(g); !r) return r;
      }
    }
    if (scanned == f) {
      auto p = getScannedPop(g, k, j);
      if (!p) return fail(p.error());
      col.scannedPop = static_cast<std::int16_t>(*p);
    }
  }
  if (c != -1 &&
      (scanned == cs.listF[u(k)] || scanned == cs.prodF[u(k)] || scanned == cs.buyF[u(k)])) {
    col.colonyN = static_cast<std::int16_t>(c);
    setScannedStar(g, c);
  }
  return {};
}

Result<bool> evaluateColListInput(Game& g, std::int64_t& input, std::int64_t scanned) {
  State& s = *g.state;
  colonySummaryState& cs = colsumState(g);
  if (cs.drawPlanetSum) {
    // An open planet summary stays up while there is no input. Any input closes it: a positive one
    // is used up by that, while a negative one is kept, so it can open the summary of another
    // colony in the same pass.
    if (input == 0) return true;
    cs.drawPlanetSum = false;
    g.col->fullDraw = true;
    if (input >= 0) input = 0;
  }
  // Passes a colony to the next screen, or to the planet summary, as star and orbit rather than as
  // a colony number.
  auto point = [&](int c) {
    const Planet& p = s.planet(s.colony(c).Planet);
    g.screenData[0] = p.Star;
    g.screenData[1] = p.Orbit;
  };
  for (int k = 0; k < kColsumRows; ++k) {
    const int c = cs.listCol[u(k)];
    if (c == -1) continue;
    if (input == cs.listF[u(k)]) {
      if (g.col->clusterN != -1) {
        // Dropping a held group on the colony name passes -1 as the job, meaning no particular
        // column was chosen.
        if (auto r = sendCluster(g, c, -1); !r) return fail(r.error());
        stopRedraw(g);
        if (auto r = restoreControl(g); !r) return fail(r.error());
      } else {
        point(c);
        g.returnScreen = g.currentScreen;
        g.currentScreen = kColsumColonyScreen;
        // The colony screen is already set as the next one; posing as the return button only makes
        // the main loop end. The return branch of colsumEvaluateInput has been passed by then, so
        // it cannot overwrite that choice.
        input = cs.ret;
      }
    } else if (input == cs.prodF[u(k)]) {
      stopRedraw(g);
      resetMapFields(g);
      if (g.e) engine::ClearFields(*g.e);
      point(c);
      if (g.col->clusterN != -1) clearCluster(g);
      g.returnScreen = g.currentScreen;
      g.currentScreen = kColsumProductionPopup;
      // False tells the main loop to leave without another frame, since the fields are already
      // cleared and the next screen is set. A held group was dropped above so that it does not
      // carry over.
      return false;
    } else if (input == -cs.listF[u(k)]) {
      point(c);
      cs.drawPlanetSum = true;
    } else if (input == cs.buyF[u(k)]) {
      if (auto r = testedColonyBuysOutright(g, c); !r) return fail(r.error());
      stopRedraw(g);
      if (auto r = restoreControl(g); !r) return fail(r.error());
    }
    if (auto r = evaluateColonyPopInput(g, input, scanned, k); !r) return fail(r.error());
  }
  return true;
}

Result<bool> colsumEvaluateInput(Game& g, std::int64_t& input, std::int64_t scanned) {
  colonySummaryState& cs = colsumState(g);
  colonySummaryStatics& st = colsumStatics(g);
  if (input == cs.up) {
    incrementFirst(g, kColsumRows);
  } else if (input == cs.down) {
    // Scrolls down only if the list holds a colony just past the window, which supplies the bound
    // that decrementFirst leaves to its caller.
    const int next = st.first + kColsumRows;
    if (next < static_cast<int>(cs.list.size()) && cs.list[u(next)] != -1 && colsumCount(g) > 9)
      decrementFirst(g, kColsumRows);
  } else if (input == cs.ret || input == cs.esc) {
    // Leaving goes back to savedScreen, except when a ship design is in progress and the screen
    // was re-entered from itself; then the production popup is next. The escape key is turned into
    // the return field because the main loop tests only for that.
    if (g.col->clusterN != -1) clearCluster(g);
    if (g.currentScreen == g.returnScreen && g.bq->fromDesign != 0) {
      g.currentScreen = kColsumProductionPopup;
    } else {
      g.currentScreen = g.returnScreen = st.savedScreen;
    }
    input = cs.ret;
  } else if (input == cs.redraw) {
    g.col->fullDraw = true;
  } else if (input > 0 && colsumBuildListKey(g, input, 0).index >= 0) {
    if (auto r = colsumBuildList(g, input); !r) return fail(r.error());
  } else if (std::find(cs.sortBtn.begin(), cs.sortBtn.end(), input) != cs.sortBtn.end()) {
    sortColList(g);
    cs.listCol.fill(-1);
    // A new order starts at the top. Calling incrementFirst at 0 leaves first alone but brings the
    // slider in line, and updateFirst then sets the slider to -1 when the list is shorter than the
    // window.
    st.first = 0;
    incrementFirst(g, kColsumRows);
    updateFirst(g, kColsumRows);
    if (auto r = updateColList(g); !r) return fail(r.error());
    g.col->fullDraw = true;
  } else if (!g.fullDrawScreen) {
    return evaluateColListInput(g, input, scanned);
  } else {
    stopRedraw(g);
    if (auto r = restoreControl(g); !r) return fail(r.error());
    g.fullDrawScreen = false;
  }
  return true;
}

Result<void> drawColonySummaryScreen(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  colonySummaryState& cs = colsumState(g);
  colonyGlobals& col = *g.col;
  ++col.count;
  e.V.SetPageOff();
  e.V.SetWindow(0, 0, 639, 479);
  e.V.ClipOn();
  // Has to come before the test below, since a moved slider raises the full-draw flag here and
  // should take effect in this same frame.
  updateFirst(g, kColsumRows);
  if (col.fullDraw) {
    setColonyFontTo(g, 1);
    e.V.Fill(0, 0, 639, 479, 0);
    if (cs.anims[0]) {
      if (auto r = engine::Draw(e, 0, 0, *cs.anims[0]); !r) return r;
    }
    cs.listCol.fill(-1);
    if (auto r = updateColList(g); !r) return r;
    if (auto r = drawEmpireInfo(g); !r) return r;
  }
  if (g.ms) {
    if (auto r = drawGalaxyMapBox(g, nullptr, 380, 349, 128, 91, 0, 0, 0, 0, 3, 0); !r) return r;
  }
  e.V.SetWindow(0, 0, 639, 479);
  e.V.ClipOn();
  for (int k = 0; k < kColsumRows; ++k) {
    if (cs.listCol[u(k)] == -1) continue;
    if (auto r = drawColonySummaryForColony(g, k); !r) return r;
  }
  if (col.fullDraw) {
    const bool was = e.f.DrawAllFields();
    // Temporarily forces all fields to be drawn, then restores the previous setting. The page is
    // copied to the back only after the fields are on it, so later partial frames include them.
    e.f.EnableDrawAllFields();
    if (auto r = engine::DrawVisibleFields(e); !r) return r;
    if (!was) e.f.DisableDrawAllFields();
    e.V.CopyOffToBack();
    col.fullDraw = false;
  }
  // From here on everything is painted after the copy to the back page. The panel, link line,
  // summary, thumb and held group change from frame to frame and must not become part of the
  // static picture.
  if (auto r = drawColonyScanInfo(g); !r) return r;
  setColonyFontTo(g, 1);
  if (g.ms) {
    const int star = g.ms->galaxyMapScannedStar;
    if (star != -1) {
      if (auto r = e.text->PrintCentered(444, 431, save::CString(s.star(star).Name)); !r) return r;
    }
    if (col.clusterN != -1 && col.colonyN != -1)
      colsumConnectGalaxyMapStars(g, colonyStarOf(s, col.colonyN), colonyStarOf(s, col.clusterN));
  }
  if (cs.drawPlanetSum) {
    // The orbit is clamped to 0 to 4 to stay within the five planet slots of a star, and a slot
    // without a planet draws nothing.
    const int planet = s.star(g.screenData[0]).Planets[u(std::clamp<int>(g.screenData[1], 0, 4))];
    if (planet >= 0) {
      if (auto r = drawPlanetSummary(g, 229, 135, planet); !r) return r;
    }
  }
  drawBarIndicator(g);
  const engine::Point at = engine::Pointer(e);
  // The held group follows the pointer and is drawn last, so it lies over everything else.
  if (auto r = drawCluster(g, static_cast<int>(at.X), static_cast<int>(at.Y)); !r) return r;
  e.V.ClipOff();
  return {};
}

// Runs the screen until the player leaves; the next screen is then in currentScreen. The state is
// created afresh, so rows, fields and any open summary start empty.
Result<void> colonySummaryScreen(Game& g) {
  engine::Engine& e = *g.e;
  g.cs = newRecord<colonySummaryState>();
  colonySummaryState& cs = *g.cs;
  colonySummaryStatics& st = colsumStatics(g);
  bindColonyBoxes(g);
  // The way back is remembered only when coming from outside. Trips to the colony screen or the
  // production popup set returnScreen to this screen, so the earlier savedScreen is kept and the
  // return button still leads to the original caller.
  if (g.returnScreen != g.currentScreen && g.bq->fromDesign == 0 &&
      g.returnScreen != kColsumProductionPopup)
    st.savedScreen = g.returnScreen;
  if (auto r = loadColSumAnims(g); !r) return r;
  colsumFillList(g);
  sortColList(g);
  if (auto r = updateColList(g); !r) return r;
  // An empty last row can mean that the kept position no longer fits: with 12 colonies and first
  // at 5 only seven rows fill. The window then goes back to the top.
  if (cs.listCol[9] == -1) {
    st.first = 0;
    cs.listCol.fill(-1);
    if (auto r = updateColList(g); !r) return r;
    if (auto r = updateColList(g); !r) return r;
  }
  setColonyFontTo(g, 1);
  engine::SetMouseList(e, {engine::MouseRegion{0, 0, 0, 0, 639, 479}});
  e.f.DeactivateAutoFunction();
  // Coming from the production popup the picture is swapped without fades. Otherwise the palette
  // and first frame are prepared while the display is dark and faded in afterwards.
  const bool quiet = g.previousScreen == kColsumProductionPopup;
  if (!quiet) {
    if (auto r = engine::FastFadeOut(e); !r) return r;
    e.V.SetPageOff();
    e.V.Fill(0, 0, 639, 479, 0);
  }
  if (auto r = engine::LoadPalette(e, 1, 0, 255); !r) return r;
  if (cs.anims[0] && cs.anims[0]->Palette) engine::setAnimationPalette(e, *cs.anims[0]);
  // The glass colours are worked out from the palette, so this follows the load and the background
  // picture's own colours.
  engine::UpdateGlassRemapColors(e);
  if (!quiet) {
    if (auto r = engine::darken(e, 100); !r) return r;
    engine::ClearPaletteChanges(e, 0, 255);
  }
  g.col->colonyN = cs.listCol[0];
  if (g.ms) {
    g.ms->galaxyMap.colonyPalette = true;
    setScannedStar(g, cs.listCol[0]);
  }
  g.col->fullDraw = true;
  setColonySummaryScreenHelpList(g);
  e.f.AssignAutoFunction([&g] { return drawColonySummaryScreen(g); }, 1);
  if (auto r = drawColonySummaryScreen(g); !r) return r;
  e.V.SetRefreshStencil();
  if (auto r = engine::TogglePages(e); !r) return r;
  g.col->fullDraw = false;
  if (!quiet) {
    if (auto r = engine::FastFadeIn(e); !r) return r;
  }
  engine::SetMouseList(e, engine::defaultPointerList());
  if (auto r = updateColList(g); !r) return r;

  // Common way out. The fields must be cleared because buy buttons and the scroll bar point into
  // this screen's state, and the automatic redraw must stop before another screen takes over.
  auto leave = [&] {
    resetMapFields(g);
    engine::ClearFields(e);
    e.f.DeactivateHelpList();
    e.f.DeactivateAutoFunction();
    if (g.ms) g.ms->galaxyMap.colonyPalette = false;
  };
  for (;;) {
    engine::MarkTime(e);
    auto polled = engine::getInput(e);
    if (!polled) return fail(polled.error());
    std::int64_t input = *polled;
    auto scanned = engine::ScanInput(e);
    if (!scanned) return fail(scanned.error());
    auto go = colsumEvaluateInput(g, input, *scanned);
    if (!go) return fail(go.error());
    // Evaluation has already chosen the popup and cleared the fields, so the loop ends here
    // without drawing.
    if (!*go) {
      leave();
      return {};
    }
    e.V.SetPageOff();
    if (auto r = drawColonySummaryScreen(g); !r) return r;
    if (g.col->fullDraw) {
      if (auto r = updateColList(g); !r) return r;
      g.col->fullDraw = false;
    }
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = engine::ReleaseTime(e, 1); !r) return fail(r.error());
    // Tested after drawing, so a normal exit still shows one last frame. This is the only way out
    // besides the popup and errors, which is why other exits set input to the return field.
    if (input == cs.ret) break;
  }
  leave();
  return {};
}

}  // namespace starmantle::game
