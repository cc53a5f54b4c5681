/*
 * Draws the popup's page and builds the texts of its product panel. drawBuildQueuePopup paints the
 * colony surface and frame only when fullDraw is set, then draws both lists, the queue, the panel
 * and the outline of the picked slot on each call. What is lit up follows from scanned, active and
 * lastScan, which the input code sets in the shared buildQueueState. For the panel, bqPanelCode
 * picks a product, bqPanelFor turns its code into a layout, and drawCurrentSelection carries that
 * out. Font style and spacing are shared text state, so the helpers set them before they measure
 * or print.
 */
#include "game/colony/buildq_draw.h"

#include <algorithm>
#include <cctype>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/glass.h"
#include "engine/line.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/colony/buildq.h"
#include "game/colony/buildq_queue.h"
#include "game/colony/buildq_state.h"
#include "game/colony/colony_bldg.h"
#include "game/colony/colony_draw.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/colony_pop.h"
#include "game/colony/colony_screen.h"
#include "game/colony/colony_screen_state.h"
#include "game/core/box_draw.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/help_box.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/design/services.h"
#include "game/fleet/services.h"
#include "game/report/services.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_production.h"
#include "gfx/picture.h"
#include "host/system.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kBuildqDrawColoursA = 0x1827AD;
constexpr std::uint32_t kColoursB = 0x1827B5;
constexpr std::uint32_t kSelectPointer = 0x182765;
constexpr std::uint32_t kMinSpace = 0x183684;
constexpr std::uint32_t kStyle0 = 0x179D8D;
constexpr std::uint32_t kStyle1 = 0x179D8A;
constexpr std::uint32_t kTab = 0x179D90;
constexpr std::uint32_t kTabStops = 0xAF742;
constexpr int kQueueRows = 7;

buildQueueState& buildqDrawBq(Game& g) { return *g.bq; }

CArg num(std::int64_t v) { return CArg{v}; }

// Looks in the working copy, so a product lights up as soon as it is queued, before the colony's
// own queue is stored.
bool inWork(Game& g, int code) { return firstProdQueueSlot(buildqDrawBq(g).cur, code) >= 0; }

// lastScan is the field the pointer was over at the last input pass. This tells a product seen in
// the queue from the same product seen in a list.
bool overQueue(Game& g) {
  for (std::int64_t f : buildqDrawBq(g).qF) {
    if (f == buildqDrawBq(g).lastScan) return true;
  }
  return false;
}

Result<std::string> tech(Game& g, int n) { return techName(g, n); }

// For texts where a missing name should not stop the drawing: the error is logged once and an
// empty string is used.
std::string techOrEmpty(Game& g, int n) {
  auto t = techName(g, n);
  if (t) return *t;
  logOnce(g, t.error().text());
  return {};
}

// A list's font: the style step rises while names do not fit.
Result<int> getFontOff(Game& g, const std::vector<std::int16_t>& codes, int w,
                       const std::function<std::uint32_t(int)>& colour, int k) {
  // A name that is too wide raises k and is measured again at the new style. At step 3 there is
  // nothing further to try, so the name is accepted at whatever width it has. The step reached
  // holds for the whole list, which keeps its rows in one style.
  for (std::size_t i = 0; i < codes.size();) {
    bqFont(g, 4 - k, colour(codes[i]));
    auto width = g.e->text->ParagraphMaxWidth(640, selectionName(g, codes[i]), engine::JustifyLeft);
    if (!width) return fail(width.error());
    const bool fits = *width <= w;
    if (!fits && k < 3) ++k;
    if (k < 3 && !fits) continue;
    ++i;
  }
  return k;
}

Result<void> drawList(Game& g, const std::vector<std::int16_t>& codes, int bottom, int w, int x,
                      const std::function<std::uint32_t(int)>& fitColour,
                      const std::function<std::uint32_t(int)>& colour) {
  // Adding 19 gives the same bottoms that bqAddFields uses (450 becomes 469, 289 becomes 308), so
  // the printed rows and the clickable ones share a height.
  const bqRows rows = bqListRows(bottom + 19, static_cast<int>(codes.size()));
  g.col->stepSquish = static_cast<std::int16_t>(rows.squeeze);
  // Lower rows need a smaller font from the start: a squeeze of 1 to 4 begins at step 2, above 4
  // at step 3. Style 4 - k is then used, so step 3 means style 1.
  int k = rows.squeeze == 0 ? 0 : rows.squeeze > 4 ? 3 : 2;
  auto fitted = getFontOff(g, codes, w, fitColour, k);
  if (!fitted) return fail(fitted.error());
  k = *fitted;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    bqFont(g, 4 - k, colour(codes[i]));
    if (auto r =
            g.e->text->Print(x, 20 + static_cast<int>(i) * rows.height, selectionName(g, codes[i]));
        !r)
      return r;
  }
  return {};
}

Result<void> drawBuildingsList(Game& g) {
  auto colour = [&g](int c) { return inWork(g, c) ? kBuildqDrawColoursA : kColoursB; };
  return drawList(g, buildqDrawBq(g).bldg, 450, 171, 13, colour, colour);
}

Result<void> drawMilitarysList(Game& g) {
  const buildQueueState& q = buildqDrawBq(g);
  const Colony& c = g.state->colony(g.colonyHandle);
  const bool bases = c.Buildings[40] != 0 || c.Buildings[41] != 0 || c.Buildings[8] != 0;
  // Switches over every 300,000,000 counts of Elapsed: at 400,000,000 the quotient is 1 and blink
  // is on, at 700,000,000 it is 2 and off. Without g.sys nothing blinks.
  const bool blink = g.sys && (g.sys->Elapsed().count() / 300000000) % 2 == 1;
  // Outside mode 1, designs that cannot be built take the second colour set. In mode 1 the design
  // slots are there to be edited, so that test is skipped and the row under the pointer blinks
  // instead.
  auto colour = [&](int code) -> std::uint32_t {
    if (q.mode != 1) {
      if (code <= -50 && code >= -55) {
        const save::Design& d =
            g.state->player(g.state->PlayerNum).Designs[u(std::clamp(-50 - code, 0, 5))];
        // A design with Size above 1 needs one of the buildings 40, 41 or 8 in the colony.
        if (d.Size > 1 && !bases) return kColoursB;
        if (colonyCanBuildProduct(g, g.colonyHandle, code) == 0) return kColoursB;
      }
    } else if (code == q.scanned && blink) {
      return kColoursB;
    }
    // Product -16 is tested as design code -55, the same design that bqPanelFor shows for it.
    if (code == -16 && colonyCanBuildProduct(g, g.colonyHandle, -55) == 0) return kColoursB;
    return kBuildqDrawColoursA;
  };
  return drawList(
      g, q.mil, 289, 138, 485, [](int) { return kBuildqDrawColoursA; }, colour);
}

Result<void> drawBuildQueue(Game& g) {
  const buildQueueState& q = buildqDrawBq(g);
  const bool over = overQueue(g);
  for (int i = 0; i < kQueueRows; ++i) {
    bqFont(g, 3, kBuildqDrawColoursA);
    std::string name = selectionName(g, q.cur[u(i)]);
    // Only a filled slot that belongs to the picked entry is put through text 257, and only while
    // the pointer is over the queue.
    if (q.cur[u(i)] != -1 && over && bqRowMarked(g, i)) name = fmtE(g, 257, {name});
    auto w = g.e->text->ParagraphMaxWidth(640, name, engine::JustifyLeft);
    if (!w) return fail(w.error());
    // Centres the name in the 251 wide slot: a name 101 wide starts at 207 + 75 = 282.
    if (auto r = g.e->text->Print(207 + (251 - *w) / 2, 335 + 20 * i, name); !r) return r;
  }
  return {};
}

// Outlines the picked slot and sets the pointer to match what a click would do. Nothing is drawn
// when active is below 49, which includes -1 for no pick.
void drawActiveProd(Game& g) {
  buildQueueState& q = buildqDrawBq(g);
  if (q.active < 49) return;
  const int a = q.active - 49;
  const int b = q.cur[u(a)], v = q.scanned;
  // The pointer counts as over the entry on its product or on the repeat marker tied to it.
  // Product codes are compared here, so the next line also asks that the pointer is in the queue
  // and the slot is not empty.
  bool over = v == b || (a != 0 && b == -10 && v == q.cur[u(a - 1)]) ||
              (a < 6 && q.cur[u(a + 1)] == -10 && v == -10);
  if (!overQueue(g) || b == -1) over = false;
  const std::uint8_t colour = over ? 239 : 100;
  engine::Video& v8 = g.e->V;
  auto box = [&](int slot) {
    // The box for slot 2 runs from y 372 to 387.
    const int y = 332 + 20 * slot;
    engine::Line(v8, 207, static_cast<std::int16_t>(y), 458, static_cast<std::int16_t>(y), colour);
    engine::Line(v8, 207, static_cast<std::int16_t>(y + 15), 458, static_cast<std::int16_t>(y + 15),
                 colour);
    engine::Line(v8, 207, static_cast<std::int16_t>(y), 207, static_cast<std::int16_t>(y + 15),
                 colour);
    engine::Line(v8, 458, static_cast<std::int16_t>(y), 458, static_cast<std::int16_t>(y + 15),
                 colour);
  };
  box(a);
  // A repeat marker and the product before it are handled as one entry by bqQueueRow, so both
  // slots get an outline.
  if (a != 0 && q.cur[u(a)] == -10) box(a - 1);
  if (a < 6 && q.cur[u(a + 1)] == -10) box(a + 1);
  // Over the picked entry a click deletes, so the normal pointer is shown; elsewhere the select
  // pointer stands for a move.
  if (over) {
    if (q.hooks.normalPointer) q.hooks.normalPointer(g);
  } else {
    engine::SetMouseList(*g.e, exeMouseList(g, kSelectPointer, 4));
  }
}

Result<void> printAppDescription(Game& g, int x, int y, int w, int app) {
  auto rec = helpRecordAt(g, app);
  if (!rec) return fail(rec.error());
  bqFont(g, 3, kBuildqDrawColoursA);
  g.e->text->P.SetSpacing(1);
  g.e->text->P.SetSpaceWidth(2);
  const std::string& t = rec->text;
  // The text is cut at its first NUL. If there is none, find gives npos and substr keeps the whole
  // string.
  auto r = g.e->text->PrintParagraph(x, y, w, t.substr(0, t.find('\0')), engine::JustifyLeft);
  bqFont(g, 3, kBuildqDrawColoursA);
  return r;
}

// Prints an entry of the archive named by text 368, for products that have no help record. The
// name is put in upper case before the lookup.
Result<void> printSettingDescription(Game& g, int x, int y, int w, int entry) {
  std::string name = eStr(g, 368);
  for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  auto arc = archive(g, name);
  if (!arc) return fail(arc.error());
  auto bytes = (*arc)->Entry(entry);
  if (!bytes) return fail(bytes.error());
  std::string t(bytes->begin(), bytes->end());
  bqFont(g, 3, kBuildqDrawColoursA);
  g.e->text->P.SetSpacing(1);
  g.e->text->P.SetSpaceWidth(2);
  auto r = g.e->text->PrintParagraph(x, y, w, t.substr(0, t.find('\0')), engine::JustifyLeft);
  bqFont(g, 3, kBuildqDrawColoursA);
  return r;
}

// Prints at row n of the panel and moves n on, so callers just go on calling. Row 2 lies at y 21 +
// 26 = 47. A fitted line is squeezed into a box 156 by 13, while the others are printed at their
// natural width.
Result<void> line(Game& g, int& n, const std::string& text, bool fitted) {
  const int y = 21 + 13 * n;
  ++n;
  if (fitted) {
    auto minSpace = g.exe->bytes(kMinSpace, 6);
    return g.e->text->SqueezePrintParagraph(306, y, 156, 13, text, engine::JustifyLeft, false,
                                            minSpace);
  }
  return g.e->text->Print(306, y, text);
}

// Adds the cost, the upkeep for buildings, the turns from a fresh start and at most one further
// line. n is advanced past what was printed.
Result<void> drawCostAndTimeInfo(Game& g, int colony, int code, int& n) {
  const Colony& c = g.state->colony(colony);
  const auto cost = static_cast<std::int16_t>(colonyProductCost(g, c, code));
  if (auto r = line(g, n, fmtE(g, 242, {num(cost)}), false); !r) return r;
  if (code >= 1 && code <= 48) {
    const std::int16_t upkeep =
        g.exe->i16(kBuildingTable + 19 * static_cast<std::uint32_t>(code) + 6);
    if (auto r = line(g, n, fmtE(g, 367, {num(upkeep)}), false); !r) return r;
  }
  if (auto r =
          line(g, n, fmtE(g, 211, {num(calculateColonyTurnCountFromScrapForProd(g, colony, code))}),
               true);
      !r)
    return r;
  // Compares with the colony's stored queue and not the working copy, because only the product
  // really in progress has a current turn count.
  if (code == c.Queue[0]) {
    return line(g, n, fmtE(g, 544, {num(calculateCurrentProductionTurnCount(g, colony))}), true);
  }
  if (code == 25) {
    // The clamp keeps the text number within 687 to 689.
    const int gravity = g.state->planet(c.Planet).Gravity;
    return line(g, n, fmtE(g, 314, {eStr(g, 687 + std::clamp(gravity, 0, 2))}), true);
  }
  return {};
}

Result<void> name(Game& g, int code, int& n, bool fitted) {
  bqFont(g, 4, kBuildqDrawColoursA);
  return line(g, n, selectionName(g, code), fitted);
}

Result<void> costAndTime(Game& g, int code, int& n) {
  // Leaves a blank row under the name. Codes -2, -3 and -7 go on in the font already set.
  ++n;
  if (code != -2 && code != -3 && code != -7) bqFont(g, 3, kBuildqDrawColoursA);
  return drawCostAndTimeInfo(g, g.colonyHandle, code, n);
}

Result<void> drawBuildingInfo(Game& g, int code) {
  if (buildingKind(g, code) == 7) {
    // Pairs a building code with its satelliteAnims number. A kind 7 building that is not in the
    // table gets its text but no picture.
    static constexpr std::array<std::pair<int, int>, 5> kSat{
        {{3, 7}, {8, 1}, {14, 3}, {40, 2}, {41, 0}}};
    for (auto [b, n] : kSat) {
      if (b != code) continue;
      auto pic = satelliteAnims(g, n);
      if (!pic) return fail(pic.error());
      if (auto r = drawCentered(g, 244, 56, **pic); !r) return r;
    }
  } else {
    engine::Video& v = g.e->V;
    v.SetWindow(203, 9, 285, 103);
    v.ClipOn();
    auto r = drawBuildingWithBottomCentered(g, 244, 93, code, 5, 5);
    // Clipping is switched off before the result is tested, so a failed draw cannot leave later
    // drawing confined to this window.
    v.ClipOff();
    if (!r) return r;
  }
  int n = 0;
  bqFont(g, 4, kBuildqDrawColoursA);
  auto t = tech(g, 295 + code);
  if (!t) return fail(t.error());
  if (auto r = line(g, n, *t, true); !r) return r;
  // Skips row 1, so the name stands at y 21 and the cost at y 47.
  n = 2;
  bqFont(g, 3, kBuildqDrawColoursA);
  if (auto r = drawCostAndTimeInfo(g, g.colonyHandle, code, n); !r) return r;
  // The first two bytes of the building's record give the number of its help text.
  return printAppDescription(g, 209, 119, 248,
                             g.exe->i16(kBuildingTable + 19 * static_cast<std::uint32_t>(code)));
}

// The font is set first because the width callback measures with the current one, and those widths
// decide which weapons and specials share a line.
Result<void> drawShipDesignInfo2(Game& g, const save::Design& d, int ship) {
  bqFont(g, 1, kBuildqDrawColoursA);
  auto text = buildShipDesignInfoFormattedParagraph(
      g, d, ship, [&g](std::string_view s) { return g.e->text->P.Width(s); });
  if (!text) return fail(text.error());
  auto minSpace = g.exe->bytes(kMinSpace, 6);
  return g.e->text->SqueezePrintFormattedParagraph(212, 114, 248, 186, *text, engine::JustifyLeft,
                                                   false, minSpace);
}

// Shared by designs and existing ships. A ship of -1 means a bare design: the text has no crew
// line and the picture comes from the design's own number.
Result<void> designOrShip(Game& g, const save::Design& d, int code, int ship) {
  bqFont(g, 4, kBuildqDrawColoursA);
  if (auto r = g.e->text->Print(306, 21, save::CString(d.Name)); !r) return r;
  bqFont(g, 3, kBuildqDrawColoursA);
  g.e->text->P.SetSpacing(1);
  g.e->text->P.SetSpaceWidth(2);
  int n = 2;
  if (auto r = drawCostAndTimeInfo(g, g.colonyHandle, code, n); !r) return r;
  if (auto r = drawShipDesignInfo2(g, d, ship); !r) return r;
  if (ship >= 0) return remapDrawShipCentered(g, 244, 56, ship);
  return remapDrawShipSegNCentered(g, 244, 56, d.Picture);
}

Result<void> drawShipDesignInfo(Game& g, int code) {
  // Code -52 gives slot 2. The clamp takes codes below -55, which bqPanelFor also sends here, to
  // slot 5.
  const save::Design& d =
      g.state->player(g.state->PlayerNum).Designs[u(std::clamp(-50 - code, 0, 5))];
  return designOrShip(g, d, code, -1);
}

Result<void> drawShipInfo(Game& g, int code) {
  // Ships are coded from -100 downwards: -100 is ship 0 and -137 is ship 37.
  const int ship = -code - 100;
  return designOrShip(g, g.state->ship(ship).Design, code, ship);
}

Result<void> shipPicture(Game& g, int n) { return remapDrawShipSegNCentered(g, 244, 56, n); }

}  // namespace

void bqFont(Game& g, int style, std::uint32_t colours) {
  g.e->text->P.SetStyleShadow(style, classicColourSet(g, colours), 1);
}

// Shows the product under the pointer, or the first in the working queue when scanned is -1.
int bqPanelCode(Game& g) {
  return buildqDrawBq(g).scanned != -1 ? buildqDrawBq(g).scanned : buildqDrawBq(g).cur[0];
}

// Tells whether row i belongs to the picked entry while the pointer is on that entry. With product
// 5 in slot 2, a marker in slot 3 and slot 2 picked, scanning 5 marks row 2 by the first test and
// row 3 by the fourth. With nothing picked s is -1 and no test can succeed.
bool bqRowMarked(Game& g, int i) {
  const buildQueueState& q = buildqDrawBq(g);
  const int s = q.active >= 49 ? q.active - 49 : -1, v = q.scanned;
  const auto& c = q.cur;
  if (i == s && c[u(s)] == v) return true;
  if (i == s && s < 6 && c[u(s + 1)] == v && v == -10) return true;
  if (i == s && i != 0 && c[u(s - 1)] == v && c[u(i)] == -10) return true;
  if (i != 0 && c[u(i)] == -10 && (v == -10 || v == c[u(i - 1)]) && (s == i || s == i - 1))
    return true;
  return i < 6 && c[u(i + 1)] == -10 && (v == c[u(i)] || v == -10) && (s == i || s == i + 1);
}

// Estimates the turns with no earlier work counted. Output 30 and cost 100 give 100 / 30 + 1 = 4.
// Output that covers the cost is tested first, so a free product takes 1 turn even at zero output.
// The second test then prevents a division by zero and gives 10000 instead.
std::int16_t calculateColonyTurnCountFromScrapForProd(Game& g, int colony, int code) {
  const Colony& c = g.state->colony(colony);
  const auto cost = static_cast<std::int16_t>(colonyProductCost(g, c, code));
  const int p = c.Output[1];
  if (p >= cost) return 1;
  if (p <= 0) return 10000;
  return static_cast<std::int16_t>(cost / p + 1);
}

Result<std::string> buildWeaponString(Game& g, const save::WeaponSlot& slot) {
  // Text numbers differ for one and for several: they start at 397 for a count up to 1 and at 496
  // above that.
  auto name = tech(g, slot.Count <= 1 ? 397 + slot.Weapon : 496 + slot.Weapon);
  if (!name) return fail(name.error());
  std::string mods;
  // Bits 1 and 2 of Mods name texts 482 and 483. With both set the two names come one after the
  // other, each followed by a space, ahead of the weapon's name.
  for (int bit : {1, 2}) {
    if ((slot.Mods & (1u << bit)) == 0) continue;
    auto m = tech(g, 481 + bit);
    if (!m) return fail(m.error());
    mods += *m + " ";
  }
  return fmtE(g, 81, {mods, *name, eStr(g, 12)});
}

// Builds one formatted paragraph for a design, or for an existing ship when ship is not -1. The
// width callback must measure in the font that will print the text, as the two-column layout
// depends on it.
Result<std::string> buildShipDesignInfoFormattedParagraph(Game& g, const save::Design& d, int ship,
                                                          const textWidth& width) {
  const std::string S0 = g.exe->cstring(kStyle0), S1 = g.exe->cstring(kStyle1),
                    T = g.exe->cstring(kTab);
  // The tab stops are a fixed 13 byte field, cut at the first NUL before they go into the text.
  auto stops = g.exe->bytes(kTabStops, 13);
  std::string stopText(stops.begin(), stops.end());
  stopText = stopText.substr(0, stopText.find('\0'));
  const std::string designName = save::CString(d.Name);
  std::string out = fmtE(g, 70, {stopText});
  if (ship != -1) {
    const Ship& sh = g.state->ship(ship);
    const std::string crew = hMessage(g, 138 + sh.CrewLevel);
    // A ship with an officer uses the text that also takes the leader's name; a negative Officer
    // picks the shorter one.
    if (sh.Officer >= 0) {
      out += fmtE(g, 78, {S0, designName, save::CString(g.state->leader(sh.Officer).Name), crew});
    } else {
      out += fmtE(g, 79, {S0, designName, crew, S1});
    }
  }
  out += fmtE(g, 99, {S0, T, num(d.Cost)});
  out += fmtE(g, 119, {S0, T, techOrEmpty(g, 391 + d.Shield)});
  out += fmtE(g, 98, {S0, T, techOrEmpty(g, 443 + d.Computer)});
  out += fmtE(g, 91, {S0, T, techOrEmpty(g, 384 + d.Armor)});
  out += fmtE(g, 104, {S0, T, techOrEmpty(g, 449 + d.Drive)});
  out += fmtE(g, 130, {S0});
  int shortWeapons = 0;
  std::vector<std::pair<int, std::string>> waiting;
  for (const save::WeaponSlot& w : d.Weapons) {
    if (w.Weapon == 0) continue;
    auto n = buildWeaponString(g, w);
    if (!n) return fail(n.error());
    // Names under 111 wide fill two columns, switching between texts 87 and 88. Wider ones wait
    // until the short ones are done, so they do not break up the pairs.
    if (width(*n) < 111) {
      out += fmtE(g, shortWeapons % 2 == 0 ? 87 : 88, {S0, num(w.Count), *n});
      ++shortWeapons;
    } else {
      waiting.emplace_back(w.Count, *n);
    }
  }
  if (!waiting.empty()) {
    if (shortWeapons % 2 != 0) out += eStr(g, 127);
    for (const auto& [count, n] : waiting) out += fmtE(g, 88, {S0, num(count), n});
  }
  if (shortWeapons % 2 != 0) out += eStr(g, 127);
  int shortSpecials = 0;
  bool headed = false;
  std::vector<std::string> waitingSpecials;
  for (int m = 0; m <= 38; ++m) {
    // Specials is a bit field: number 19 is bit 3 of byte 2.
    if ((d.Specials[u(m / 8)] & (1u << (m % 8))) == 0) continue;
    // The heading is written with the first special found, so a design without any has no empty
    // section.
    if (!headed) out += fmtE(g, 129, {S0}), headed = true;
    const std::string n = techOrEmpty(g, 344 + m);
    if (width(n) < 116) {
      out += fmtE(g, shortSpecials % 2 == 0 ? 89 : 90, {S0, n});
      ++shortSpecials;
    } else {
      waitingSpecials.push_back(n);
    }
  }
  if (!waitingSpecials.empty()) {
    if (shortSpecials % 2 != 0) out += eStr(g, 127);
    for (const std::string& n : waitingSpecials) out += fmtE(g, 90, {S0, n});
  }
  return out;
}

// Turns a product code into a plain description of its panel and draws nothing itself. Fixed codes
// are handled before the ranges for designs (-50 to -99) and ships (-100 and below). Codes 0 and
// -1 give the default panel, and whatever is left, such as 60, is unknown.
bqPanel bqPanelFor(int code) {
  using K = bqPanel::Kind;
  using P = bqPanel::Pic;
  bqPanel p;
  if (code >= 1 && code <= 48) return {.kind = K::building};
  // A name of 1 prints it plainly and 2 squeezes it to fit. The at value places the picture in the
  // order of drawing: 0 before the cost, 1 after it and 2 after the description. An app of -1
  // means that the description comes from the setting entry.
  auto product = [](int name, P pic, int picN, int at, int app, int setting) {
    return bqPanel{.kind = K::product,
                   .name = name,
                   .pic = pic,
                   .picN = picN,
                   .picAt = at,
                   .app = app,
                   .setting = setting};
  };
  switch (code) {
    case -2:
      return product(2, P::prod, 0, 0, -1, 12);
    case -3:
      return product(2, P::housing, 14, 1, -1, 13);
    case -4:
      return product(2, P::people, 0, 1, 6, -1);
    case -5:
      return product(2, P::people, 0, 1, 8, -1);
    case -6:
      return product(2, P::people, 0, 1, 7, -1);
    case -7:
      return product(1, P::raceIcon, 11, 2, 166, -1);
    case -8:
      return {.kind = K::refit};
    case -10:
      return {.kind = K::repeat, .name = 2};
    case -11:
      return product(1, P::ship, 47, 2, 189, -1);
    case -12:
      return product(2, P::ship, 45, 2, 41, -1);
    case -13:
      return {.kind = K::design, .design = -54};
    case -15:
      return product(1, P::ship, 48, 2, 69, -1);
    case -16:
      // The only design panel here with a name of its own, printed before the details of design
      // -55 are drawn.
      return {.kind = K::design, .name = 2, .design = -55};
    case -17:
      return product(2, P::ship, 46, 2, 109, -1);
    case 0:
    case -1:
      return p;
    default:
      break;
  }
  if (code <= -50 && code >= -99) return {.kind = K::design, .design = code};
  if (code <= -100) return {.kind = K::ship};
  return {.kind = K::unknown};
}

Result<void> drawCurrentSelection(Game& g) {
  using K = bqPanel::Kind;
  using P = bqPanel::Pic;
  const int code = bqPanelCode(g);
  const int race = g.state->player(g.state->PlayerNum).Race;
  const bqPanel p = bqPanelFor(code);
  int n = 0;
  if (p.name != 0) {
    if (auto r = name(g, code, n, p.name == 2); !r) return r;
  }
  // Kept as a lambda because the product case calls it at one of three points, depending on picAt.
  auto picture = [&]() -> Result<void> {
    switch (p.pic) {
      case P::prod: {
        auto pic = prodAnims(g, 3, true, false);
        if (!pic) return fail(pic.error());
        return engine::Draw(*g.e, 235, 54, **pic);
      }
      case P::housing: {
        engine::Video& v = g.e->V;
        v.SetWindow(203, 9, 285, 103);
        v.ClipOn();
        auto r = drawBuildingWithBottomCentered(g, 244, 93, p.picN, 5, 5);
        v.ClipOff();
        return r;
      }
      case P::people: {
        auto pic = peopleAnim(g, 0, 4, race);
        if (!pic) return fail(pic.error());
        // The call can succeed without a picture; the panel then goes on without one.
        if (!*pic) return {};
        return drawCentered(g, 244, 56, **pic);
      }
      case P::raceIcon: {
        // Each race has 13 entries in the archive, so race 2 with picture 11 is entry 37.
        auto pic = cached(g, "RACEICON.LBX", 13 * race + p.picN);
        if (!pic) return fail(pic.error());
        return drawCentered(g, 244, 56, **pic);
      }
      case P::ship:
        return shipPicture(g, p.picN);
      case P::none:
        return {};
    }
    return {};
  };
  switch (p.kind) {
    case K::building:
      return drawBuildingInfo(g, code);
    case K::product: {
      if (p.picAt == 0) {
        if (auto r = picture(); !r) return r;
      }
      if (auto r = costAndTime(g, code, n); !r) return r;
      if (p.picAt == 1) {
        if (auto r = picture(); !r) return r;
      }
      auto desc = p.app >= 0 ? printAppDescription(g, 209, 119, 248, p.app)
                             : printSettingDescription(g, 209, 119, 248, p.setting);
      if (!desc) return desc;
      return p.picAt == 2 ? picture() : Result<void>{};
    }
    case K::refit: {
      bqFont(g, 4, kBuildqDrawColoursA);
      if (auto r = line(g, n, eStr(g, 445), false); !r) return r;
      bqFont(g, 3, kBuildqDrawColoursA);
      if (auto r = line(g, n, selectionName(g, -8), false); !r) return r;
      bqFont(g, 5, kBuildqDrawColoursA);
      return g.e->text->PrintCentered(244, 56, eStr(g, 125));
    }
    case K::repeat: {
      bqFont(g, 3, kBuildqDrawColoursA);
      // With the name already printed n is 1, which puts this text at y 47, level with the cost
      // row of other panels.
      if (auto r = g.e->text->PrintParagraph(306, 34 + 13 * n, 156,
                                             fmtE(g, 84, {eStr(g, 243), eStr(g, 490)}),
                                             engine::JustifyLeft);
          !r)
        return r;
      return g.e->text->PrintCentered(244, 56, selectionName(g, -10));
    }
    case K::design:
      return drawShipDesignInfo(g, p.design);
    case K::ship:
      return drawShipInfo(g, code);
    case K::unknown:
      // An unknown code is logged once and counts as success, so the rest of the page is still
      // drawn.
      logOnce(g, "Draw_Current_Selection_: no case for item " + std::to_string(code));
      return {};
    case K::none:
      return {};
  }
  return {};
}

// Draws one frame on the off page. The popup's loop calls it directly, and it is also set as the
// engine's auto function, so it must be able to run repeatedly without changing the queue.
Result<void> drawBuildQueuePopup(Game& g) {
  engine::Engine& e = *g.e;
  e.V.SetPageOff();
  if (g.col->fullDraw) {
    e.V.Fill(0, 0, 639, 479, 0);
    auto bg = cAnimsColony(g, 0);
    if (!bg) return fail(bg.error());
    if (*bg) {
      if (auto r = engine::Draw(e, 0, 0, **bg); !r) return r;
    }
    if (auto r = drawRoadList(g); !r) return r;
    if (auto r = drawColonyBldgs(g); !r) return r;
    engine::InterlacedGrayScaleOffPage(e, 246, 9, 244, 10, 0);
    auto frame = cached(g, "COLBLDG.LBX", 0);
    if (!frame) return fail(frame.error());
    if ((*frame)->Palette) engine::setAnimationPalette(e, **frame);
    e.V.SetPaletteChanges(0, 255);
    // The glass colours depend on the palette, so they are worked out after the frame's colours
    // are set and before darkenFill shades the queue area.
    engine::UpdateGlassRemapColors(e);
    darkenFill(e, 202, 304, 463, 470);
    if (auto r = engine::Draw(e, 0, 0, **frame); !r) return r;
    bqFont(g, 3, kBuildqDrawColoursA);
    const Colony& c = g.state->colony(g.colonyHandle);
    auto minSpace = g.exe->bytes(kMinSpace, 6);
    if (auto r = g.e->text->SqueezePrintParagraph(235, 317 - 8, 194, 17,
                                                  fmtE(g, 210, {planetName(g, c.Planet)}),
                                                  engine::JustifyCentre, false, minSpace);
        !r)
      return r;
    // When the player came from screen 20, its palette is laid on last, after the glass colours
    // have been taken from the frame's. savedScr covers a visit to the design screen in between,
    // when previousScreen is no longer 20.
    if (g.previousScreen == 20 || buildqDrawBq(g).savedScr == 20) {
      if ((*frame)->Palette) engine::setAnimationPalette(e, **frame);
      engine::UpdateGlassRemapColors(e);
      if (auto pal = cached(g, "COLSUM.LBX", 21); pal && (*pal)->Palette)
        engine::setAnimationPalette(e, **pal);
    } else {
      engine::UpdateGlassRemapColors(e);
    }
    // The finished background is copied to the back page and only then is the flag cleared. An
    // error return before this leaves fullDraw set, so the next call paints it all again.
    e.V.CopyOffToBack();
    g.col->fullDraw = false;
  }
  bqFont(g, 4, kBuildqDrawColoursA);
  e.text->P.SetSpacing(1);
  if (auto r = drawBuildingsList(g); !r) return r;
  if (auto r = drawMilitarysList(g); !r) return r;
  if (auto r = drawBuildQueue(g); !r) return r;
  if (auto r = drawCurrentSelection(g); !r) return r;
  // Comes last so that the outline lies over the queue's names.
  drawActiveProd(g);
  return {};
}

}  // namespace starmantle::game
