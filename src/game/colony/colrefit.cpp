/*
 * Runs two popups in turn-taking loops: one picks a ship from a scrolling grid, the other a design
 * slot to refit it to. Both go through refitRun, which takes a popup's drawing, field and input
 * functions and repeats them until the input function sets esc. They share one refitState record:
 * input changes its window, hover values and esc, and the next draw reads them. The flag
 * col->fullDraw asks that draw to repaint the backdrop instead of only the changing parts.
 * openPopup sets the current automatic function aside and refitRun puts it back, so an opened
 * popup must go on to refitRun.
 */
#include "game/colony/colrefit.h"

#include <algorithm>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "game/colony/buildq_draw.h"
#include "game/colony/colony_draw.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/colony_pop.h"
#include "game/colony/colony_screen.h"
#include "game/colony/services.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/turn/services.h"
#include "game/turn/turn_buildings.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kArchiveName = 0x179DF0;  // "refitpup.LBX"
constexpr std::uint32_t kColon = 0x179DFD;
constexpr std::uint32_t kColrefitHelpList = 0x183376;
constexpr int kColrefitHelpRecords = 7;
constexpr std::uint32_t kColrefitMinSpace = 0x183684;
constexpr std::uint32_t kDimmed = 0x182C36, kNormal = 0x182C2E, kBlue = 0x182C3E;
constexpr std::uint32_t kHighlight = 0x182C26, kSpecial = 0x182C46;
// Three rows of five. The list in refitState has 515 entries for at most 500 ships, so a window of
// 15 starting at any row with a ship stays inside it and reads -1 past the last ship.
constexpr int kCells = 15;

// Unpacks the result of adding a field: the number goes into the slot, and on failure the slot
// keeps its old value and the error is passed on.
Result<void> colrefitSet(int& slot, Result<std::int64_t> r) {
  if (!r) return fail(r.error());
  slot = static_cast<int>(*r);
  return {};
}

// Left and top edges of grid cell i, counted along the rows. Cell 7 is column 2 of row 1, so it
// starts at x = 161 + 120 = 281, y = 49 + 61 = 110.
int cellX(int i) { return 161 + 60 * (i % 5); }
int cellY(int i) { return 49 + 61 * (i / 5); }

save::Design& playerDesign(Game& g, int slot) {
  return g.state->playerAt(g.state->PlayerNum)->Designs[u(slot)];
}

// Colony font style s in the dimmed (0), normal (1) or blue (2) colours.
void setColonyFontToRegBlue(Game& g, int style, int k) {
  font::Printer& p = g.e->text->P;
  p.SetOutlineColor(0x50, 0x50);
  const std::uint32_t normal = k == 0 ? kDimmed : k == 1 ? kNormal : kBlue;
  p.SetStyleShadow(style, classicColourSet(g, normal), 1);
  p.Highlight = classicColourSet(g, kHighlight);
  // The special sets follow each other at eight bytes, one for each k, so k = 2 reads 0x182C56.
  p.Special = classicColourSet(g, kSpecial + 8 * static_cast<std::uint32_t>(k));
}

// Fills anims in the order its users index it: background, down, up, cancel. The archive holds the
// arrows the other way round, hence 2 before 1. The record's shared pointers also keep the
// pictures alive while the button fields hold raw pointers to them.
Result<void> loadRefitShipAnims(Game& g, int background) {
  refitState& rf = refitRec(g);
  const std::string name = g.exe->cstring(kArchiveName);
  static constexpr std::array<int, 3> kOthers{2, 1, 3};
  for (int k = 0; k < 4; ++k) {
    auto pic = cached(g, name, k == 0 ? background : kOthers[u(k - 1)]);
    if (!pic) return fail(pic.error());
    rf.anims[u(k)] = *pic;
  }
  return {};
}

// Prepares the record for either popup. Pictures load before the automatic function is touched, so
// a failed load returns with the caller's function still active and nothing to restore.
Result<void> openPopup(Game& g, int background) {
  refitState& rf = refitRec(g);
  if (!rf.inited) {
    rf.scanned = -1, rf.scannedD = -1, rf.lscanned = kNoColonyField;
    rf.inited = true;
  }
  setColonyFontTo(g, 3);
  // refitRun loops while esc is false; a value left true by the previous popup would end this one
  // before any input.
  rf.esc = false;
  if (auto r = loadRefitShipAnims(g, background); !r) return r;
  // Must be read before it is deactivated. It serves twice: fullDrawBackdrop runs it to paint what
  // lies behind the popup, and refitRun reinstates it at the end.
  rf.saved = g.e->f.GetAutoFunction();
  g.e->f.DeactivateAutoFunction();
  return {};
}

// Repaints what lies behind the popup by running the saved automatic function, then lays the
// background over it. Everything goes to the off page, which the callers then copy to the back
// page.
Result<void> fullDrawBackdrop(Game& g) {
  engine::Engine& e = *g.e;
  refitState& rf = refitRec(g);
  setColonyFontTo(g, 3);
  e.V.SetPageOff();
  if (rf.saved) {
    if (auto r = rf.saved.Run(); !r) return r;
  }
  // The flag is shared with the other colony screens, and the saved function may have changed it.
  // The callers clear it once their own drawing is done.
  g.col->fullDraw = true;
  return engine::Draw(e, 147, 6, *rf.anims[0]);
}

// Prints a design's description under the list. A ship of -1 means the design comes from a slot
// and not from an existing ship. The font is set first because the text is broken into lines by
// widths measured in the current style.
Result<void> printDesignParagraph(Game& g, const save::Design& d, int ship, int width) {
  setColonyFontTo(g, 1);
  auto text = buildShipDesignInfoFormattedParagraph(
      g, d, ship, [&g](std::string_view s) { return g.e->text->P.Width(s); });
  if (!text) return fail(text.error());
  return g.e->text->SqueezePrintFormattedParagraph(168, 248, width, 169, *text, 0, false,
                                                   g.exe->bytes(kColrefitMinSpace, 6));
}

void drawIndicator(Game& g) {
  // Called for its side effect too: it brings rf.first in line with the slider, even when no thumb
  // is to be drawn.
  const refitThumb t = refitBarIndicator(g);
  if (!t.drawn) return;
  engine::Video& v = g.e->V;
  v.Fill(468, t.top, 478, t.bottom, 229);
  auto line = [&v](int x1, int y1, int x2, int y2, std::uint8_t c) {
    engine::Line(v, static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                 static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2), c);
  };
  line(468, t.top, 478, t.top, 230);
  line(468, t.top, 468, t.bottom, 230);
  line(478, t.top, 478, t.bottom, 228);
  line(468, t.bottom, 478, t.bottom, 228);
  // The four corners of the whole track, rows 69 to 404, not of the thumb.
  for (auto [x, y] : {std::pair{468, 69}, {478, 69}, {468, 404}, {478, 404}})
    engine::Dot(v, x, y, 80);
}

Result<void> drawShip2(Game& g, int ship, int i) {
  const int colony = refitColony(g);
  // The centre is the cell's corner plus (27, 28): cell 0 starts at (161, 49), so its ship is
  // centred on (188, 77). A label starts on that same middle row.
  if (auto r = remapDrawShipCentered(g, 188 + 60 * (i % 5), 77 + 61 * (i / 5), ship); !r) return r;
  const int label = refitShipLabel(g, colony, ship);
  if (label == 0) return {};
  setColonyFontToRed(g, 1, 1);
  return g.e->text->SqueezePrintParagraph(cellX(i), 77 + 61 * (i / 5), 55, 56, eStr(g, label), 2,
                                          false, g.exe->bytes(kColrefitMinSpace, 6));
}

Result<void> drawRefitPopup(Game& g) {
  engine::Engine& e = *g.e;
  refitState& rf = refitRec(g);
  if (g.col->fullDraw) {
    if (auto r = fullDrawBackdrop(g); !r) return r;
    // Comes before the cells are drawn, since it can change rf.first, which selects the ships
    // below.
    drawIndicator(g);
    setColonyFontTo(g, 1);
    for (int i = 0; i < kCells; ++i) {
      const int ship = rf.list[u(rf.first + i)];
      if (ship == -1) continue;
      if (auto r = drawShip2(g, ship, i); !r) return r;
    }
    e.V.CopyOffToBack();
    g.col->fullDraw = false;
  } else {
    // If the slider has moved, this sets fullDraw and the grid is repainted on the next draw, not
    // on this one.
    drawIndicator(g);
  }
  if (rf.scanned == -1) return {};
  const int ship = rf.list[u(rf.scanned)];
  return printDesignParagraph(g, g.state->ship(ship).Design, ship, 283);
}

Result<void> refitAddFields(Game& g) {
  engine::Engine& e = *g.e;
  refitState& rf = refitRec(g);
  const std::string none = eStr(g, 12);
  for (int i = 0; i < kCells; ++i) {
    // Fields are added once, while rf.first is 0, so entry i decides for cell i. Scrolling needs
    // no new fields: it takes 15 ships or more, and then every cell has one. The input function
    // adds rf.first to find the ship.
    if (rf.list[u(i)] == -1) {
      rf.shipF[u(i)] = kNoColonyField;
      continue;
    }
    if (auto r = colrefitSet(
            rf.shipF[u(i)],
            engine::AddHiddenField(e, cellX(i), cellY(i), cellX(i) + 55, cellY(i) + 56, none, 0));
        !r)
      return r;
  }
  if (auto r = colrefitSet(
          rf.fDown, engine::AddButtonField(e, 469, 407, none, rf.anims[1].get(), eStr(g, 137), 40));
      !r)
    return r;
  if (auto r = colrefitSet(
          rf.fUp, engine::AddButtonField(e, 468, 46, none, rf.anims[2].get(), eStr(g, 11), 40));
      !r)
    return r;
  if (auto r = colrefitSet(rf.fCancel,
                           engine::AddButtonField(e, 274, 440, none, rf.anims[3].get(), none, 40));
      !r)
    return r;
  const int range = refitRange(rf.n);
  if (auto r = colrefitSet(
          rf.fScroll, engine::AddScrollField(e, 468, 69, 0, static_cast<std::int16_t>(range), 0,
                                             static_cast<std::int16_t>(range - kCells), 11, 336,
                                             &rf.slider, none, -1));
      !r)
    return r;
  return colrefitSet(rf.fWhole, engine::AddHiddenField(e, 0, 0, 639, 479, none, -1));
}

Result<void> drawShipDList(Game& g) {
  const refitState& rf = refitRec(g);
  const State& s = *g.state;
  const int size = s.ship(rf.ship).Design.Size;
  for (int i = 0; i < 6; ++i) {
    const save::Design& d = s.player(s.PlayerNum).Designs[u(i)];
    const bool same = d.Size == size;
    // Slots of another hull size stay dimmed even under the mouse. An empty slot can match here,
    // as its field and a resting lscanned are both kNoColonyField, but it is skipped below before
    // anything prints.
    const int k = same ? (rf.designF[u(i)] == rf.lscanned ? 2 : 1) : 0;
    setColonyFontToRegBlue(g, 4, k);
    // Design slot i has the code -50 - i, so the six slots are -50 to -55.
    const std::string name = selectionName(g, -50 - i);
    if (name == eStr(g, 12)) continue;
    // Rows are 179/8 = 22.375 pixels apart, and dividing last keeps the rounding from adding up:
    // slot 0 is at 71, slot 1 at 93, slot 5 at 183. The fields use the same formula.
    const int y = 49 + (179 + 179 * i) / 8;
    if (auto r = g.e->text->Print(183, y, name); !r) return r;
    auto hull = hullName(g, d.Size, false);
    if (!hull) return fail(hull.error());
    if (auto r = g.e->text->PrintRight(457, y, *hull); !r) return r;
    if (auto r = g.e->text->PrintCentered(320, y, g.exe->cstring(kColon)); !r) return r;
  }
  setColonyFontToRegBlue(g, 4, rf.fNew == rf.lscanned ? 2 : 1);
  if (auto r = g.e->text->PrintCentered(320, 203, eStr(g, 800)); !r) return r;
  setColonyFontToRegBlue(g, 4, 1);
  const std::string title = fmtE(g, 801, {save::CString(s.ship(rf.ship).Design.Name)});
  if (auto r = g.e->text->PrintCentered(320, 20, title); !r) return r;
  if (rf.scannedD != -1) {
    if (auto r = printDesignParagraph(g, s.player(s.PlayerNum).Designs[u(rf.scannedD)], -1, 305);
        !r)
      return r;
  }
  if (rf.fNew == rf.lscanned) {
    setColonyFontToRegBlue(g, 4, 1);
    return g.e->text->PrintParagraph(168, 332, 305, eStr(g, 802), 0);
  }
  return {};
}

// The backdrop is painted only on request, but the list is printed on every pass so that its
// colours follow the mouse.
Result<void> drawRefit2Popup(Game& g) {
  engine::Engine& e = *g.e;
  if (g.col->fullDraw) {
    if (auto r = fullDrawBackdrop(g); !r) return r;
    e.V.CopyOffToBack();
    g.col->fullDraw = false;
  }
  return drawShipDList(g);
}

Result<void> refitAdd2Fields(Game& g) {
  engine::Engine& e = *g.e;
  refitState& rf = refitRec(g);
  const std::string none = eStr(g, 12);
  if (auto r = colrefitSet(rf.fCancel,
                           engine::AddButtonField(e, 274, 440, none, rf.anims[3].get(), none, 40));
      !r)
    return r;
  for (int i = 0; i < 6; ++i) {
    if (selectionName(g, -50 - i) == none) {
      rf.designF[u(i)] = kNoColonyField;
      continue;
    }
    // A row ends one pixel above the next: slot 0 covers 71 to 92 and slot 1 starts at 93.
    if (auto r = colrefitSet(rf.designF[u(i)],
                             engine::AddHiddenField(e, 161, 49 + (179 + 179 * i) / 8, 478,
                                                    48 + (358 + 179 * i) / 8, none, 41));
        !r)
      return r;
  }
  if (auto r = colrefitSet(rf.fNew, engine::AddHiddenField(e, 161, 203, 478, 224, none, 41)); !r)
    return r;
  return colrefitSet(rf.fWhole, engine::AddHiddenField(e, 0, 0, 639, 479, none, -1));
}

using step = Result<void> (*)(Game&);
using evaluate = Result<int> (*)(Game&, std::int64_t, std::int64_t);

// Runs a popup to its end and returns the last value of eval, the one from the pass that set esc.
// The body is a lambda so that an error in any step still reaches the cleanup below it.
Result<int> refitRun(Game& g, step draw, step addFields, evaluate eval) {
  engine::Engine& e = *g.e;
  refitState& rf = refitRec(g);
  auto run = [&]() -> Result<int> {
    engine::ClearFields(e);
    if (auto r = addFields(g); !r) return fail(r.error());
    e.V.SetWindow(0, 0, 639, 479);
    e.V.ClipOn();
    if (auto r = draw(g); !r) return fail(r.error());
    e.V.SetRefreshStencil();
    // The first pass of the loop, or the automatic function if it runs sooner, repaints in full.
    g.col->fullDraw = true;
    e.f.AssignAutoFunction([&g, draw] { return draw(g); }, 1);
    int result = -1;
    while (!rf.esc) {
      auto c = engine::getInput(e);
      if (!c) return fail(c.error());
      auto h = engine::ScanInput(e);
      if (!h) return fail(h.error());
      // Drawing comes before eval because eval may frame the cell under the mouse; a full repaint
      // after it would cover the frame before the pages are toggled.
      if (auto r = draw(g); !r) return fail(r.error());
      auto r = eval(g, *c, *h);
      if (!r) return r;
      result = *r;
      if (auto t = engine::TogglePages(e); !t) return fail(t.error());
    }
    return result;
  };
  auto result = run();
  engine::ClearFields(e);
  e.f.DeactivateHelpList();
  // The popup's own function is taken off first, then the one openPopup saved goes back in.
  e.f.DeactivateAutoFunction();
  e.f.PutAutoFunction(rf.saved);
  e.V.CopyBackToOff();
  e.V.ClipOff();
  return result;
}

Result<void> tell(Game& g, const std::string& title, int n) {
  return colonyMessage(g, title, eStr(g, n));
}

}  // namespace

// Creates the record on first use. It outlives a popup, so values such as the chosen ship carry
// over from one call to the next.
refitState& refitRec(Game& g) {
  if (!g.rf) g.rf = newRecord<refitState>();
  return *g.rf;
}

// Always above n, so full rows leave an empty one after them: 9 gives 10, but 15 gives 20.
int refitRange(int n) { return (n + 5) / 5 * 5; }

int refitColony(Game& g) {
  const State& s = *g.state;
  // The orbit is clamped to the five planet entries; an orbit without a planet gives -1 as the
  // colony.
  const int planet = s.star(g.screenData[0]).Planets[u(std::clamp<int>(g.screenData[1], 0, 4))];
  return planet >= 0 ? s.planet(planet).Colony : -1;
}

void buildShipList(Game& g) {
  const State& s = *g.state;
  refitState& rf = refitRec(g);
  rf.list.fill(-1);
  rf.n = 0;
  const int star = g.screenData[0];
  for (int i = 0; i < kMaxShips && rf.n < 500; ++i) {
    const Ship& sh = s.Ships[u(i)];
    // Stops at 500 ships; the rest of the list stays -1, which the drawing and input code take as
    // an empty cell.
    if (sh.Owner == s.PlayerNum && sh.Status < 3 && sh.Location == star && sh.Design.Type == 0)
      rf.list[u(rf.n++)] = static_cast<std::int16_t>(i);
  }
}

// The first reason found wins, and the order differs from refitShipRefusal: a ship with picture 44
// that the colony also cannot build is labelled 395 but refused with 575. Ship 2 is asked about as
// product -102.
int refitShipLabel(Game& g, int colony, int ship) {
  const Ship& sh = g.state->ship(ship);
  if (colonyCanBuildProduct(g, colony, -(ship + 100)) == 0) return 395;
  if (sh.Design.Builder != g.state->PlayerNum) return 216;
  if (sh.Design.Picture == 44) return 362;
  return 0;
}

int refitShipRefusal(Game& g, int colony, int ship) {
  const Ship& sh = g.state->ship(ship);
  if (sh.Design.Picture == 44) return 575;
  if (colonyCanBuildProduct(g, colony, -(ship + 100)) == 0) return 574;
  if (sh.Design.Builder != g.state->PlayerNum) return 573;
  return 0;
}

// The slider counts backwards: range - 15 is the top of the list and 0 its end. When it disagrees
// with rf.first it was moved, so the window follows, rounded down to a whole row. With range 25, a
// slider of 3 gives (25 - 3 - 15) / 5 * 5 = 5, and the slider snaps to 5.
refitThumb refitBarIndicator(Game& g) {
  refitState& rf = refitRec(g);
  const int range = refitRange(rf.n);
  if (range < kCells) {
    rf.first = 0;
    rf.slider = -1;
  } else if (rf.slider != range - rf.first - kCells) {
    rf.first = static_cast<std::int16_t>((range - rf.slider - kCells) / 5 * 5);
    g.col->fullDraw = true;
    rf.slider = static_cast<std::int16_t>(range - rf.first - kCells);
  }
  if (rf.n < kCells) return {};
  // The track is 335 rows long and 5025 is 335 x 15, one window. With 17 ships and first 5, top is
  // 69 + 1675 / 17 = 167 and bottom 69 + 6700 / 20 = 404.
  return {true, 69 + rf.first * 335 / rf.n, 69 + (rf.first * 335 + 5025) / range};
}

Result<int> refitEvaluateInput(Game& g, std::int64_t c, std::int64_t h) {
  refitState& rf = refitRec(g);
  State& s = *g.state;
  rf.scanned = -1;
  const int colony = refitColony(g);
  const int range = refitRange(rf.n);
  for (int i = 0; i < kCells; ++i) {
    const int f = rf.shipF[u(i)];
    const int ship = rf.list[u(rf.first + i)];
    if (f == kNoColonyField || c != f || ship == -1) continue;
    if (const int refusal = refitShipRefusal(g, colony, ship); refusal != 0) {
      if (auto r = tell(g, {}, refusal); !r) return fail(r.error());
      // The message was shown over the popup, so it is repainted; esc stays false and the player
      // can choose again.
      g.col->fullDraw = true;
      return -1;
    }
    Ship& sh = *s.shipAt(ship);
    if (sh.Officer != -1) {
      auto yes = colonyAsk(g, fmtE(g, 530, {save::CString(s.leader(sh.Officer).Name)}));
      if (!yes) return fail(yes.error());
      // The answer only decides where the officer goes. With yes or no, the ship is chosen.
      if (*yes) {
        moveOfficerToPool(g, sh.Officer);
        sh.Officer = -1;
      }
    }
    rf.esc = true;
    return ship;
  }
  for (int j = 0; j < kCells; ++j) {
    if (rf.shipF[u(j)] == kNoColonyField || h != rf.shipF[u(j)] || rf.list[u(rf.first + j)] == -1)
      continue;
    // Without an engine only the frame is left out; the hovered ship is still recorded.
    if (g.e) {
      engine::Box(g.e->V, cellX(j), cellY(j), 55, 56, 1, 255);
      engine::CyclePaletteColor(*g.e, 255, 19, 16, 9, 32, 40, 21, 2);
    }
    rf.scanned = static_cast<std::int16_t>(rf.first + j);
  }
  // Writes the slider that matches the new rf.first. Otherwise refitBarIndicator would take the
  // difference for a drag and undo the step.
  auto scrolled = [&] {
    if (range < kCells) {
      rf.first = 0;
      rf.slider = -1;
      return;
    }
    rf.slider = static_cast<std::int16_t>(range - rf.first - kCells);
    g.col->fullDraw = true;
  };
  if (c == rf.fDown) {
    // The arrow moves only if a ship lies below the window, so with 15 ships it stays at 0, though
    // dragging the slider can reach the empty row.
    if (rf.list[u(rf.first + kCells)] != -1) {
      rf.first = static_cast<std::int16_t>(std::min(rf.first + 5, 500));
      scrolled();
    } else if (range < kCells) {
      scrolled();
    }
  } else if (c == rf.fUp) {
    rf.first = static_cast<std::int16_t>(std::max(rf.first - 5, 0));
    scrolled();
  } else if (c == rf.fCancel) {
    rf.esc = true;
  }
  if (g.fullDrawScreen) {
    g.col->fullDraw = true;
    g.fullDrawScreen = false;
  }
  return -1;
}

Result<int> refitEvaluate2Input(Game& g, std::int64_t c, std::int64_t h) {
  refitState& rf = refitRec(g);
  State& s = *g.state;
  rf.scannedD = -1;
  rf.lscanned = kNoColonyField;
  const save::Design& shipDesign = s.ship(rf.ship).Design;
  for (int i = 0; i < 6; ++i) {
    const int b = rf.designF[u(i)];
    if (b == kNoColonyField) continue;
    const save::Design& d = s.player(s.PlayerNum).Designs[u(i)];
    if (h == b) rf.lscanned = b, rf.scannedD = static_cast<std::int16_t>(i);
    if (c == b) {
      if (d.Size != shipDesign.Size) {
        // The popup stays open after a slot of the wrong hull size, and the remaining slots are
        // still checked.
        if (auto r = tell(g, {}, 803); !r) return fail(r.error());
        rf.esc = false;
        continue;
      }
      g.spare.saved = true;
      // Slot 5 is copied to the spare before the chosen design overwrites it, and screenData[4]
      // names slot 5 as the one to use. Swapping the two copies would lose the player's own
      // design.
      g.spare.design = playerDesign(g, 5);
      playerDesign(g, 5) = playerDesign(g, i);
      g.screenData[4] = 5;
      rf.esc = true;
      return -3;
    }
    // A negated field number asks for an explanation instead of choosing; the same holds for the
    // fields below.
    if (c == -b) {
      auto r = colonyMessage(g, eStr(g, 805),
                             fmtE(g, 804, {save::CString(shipDesign.Name), save::CString(d.Name)}));
      if (!r) return fail(r.error());
    }
  }
  if (h == rf.fNew) rf.lscanned = rf.fNew;
  if (c == rf.fNew) {
    rf.esc = true;
    return -2;
  }
  static constexpr std::array<std::array<int, 2>, 3> kHelp{{{806, 807}, {808, 809}, {810, 811}}};
  const std::array<int, 3> fields{rf.fNew, rf.fWhole, rf.fCancel};
  for (std::size_t k = 0; k < fields.size(); ++k) {
    // Without the first test, a field that is absent (-1000) would answer to an input of 1000.
    if (fields[k] != kNoColonyField && c == -fields[k]) {
      if (auto r = colonyMessage(g, eStr(g, kHelp[k][0]), eStr(g, kHelp[k][1])); !r)
        return fail(r.error());
    }
  }
  if (c == rf.fCancel) rf.esc = true;
  if (g.fullDrawScreen) {
    g.col->fullDraw = true;
    g.fullDrawScreen = false;
  }
  return -1;
}

Result<int> colonyRefitPopup(Game& g) {
  refitState& rf = refitRec(g);
  buildShipList(g);
  // The top position, set to agree with first = 0 so that the first draw sees no moved slider. 17
  // ships give 20 - 15 = 5.
  rf.slider = static_cast<std::int16_t>(refitRange(rf.n) - kCells);
  rf.first = 0;
  if (auto r = openPopup(g, 0); !r) return fail(r.error());
  g.e->f.SetHelpList(helpListAt(g, kColrefitHelpList, kColrefitHelpRecords));
  return refitRun(g, &drawRefitPopup, &refitAddFields, &refitEvaluateInput);
}

// Returns -3 for a slot copied to slot 5, -2 for the new-design row and -1 for cancel. The ship is
// stored first because drawing and input read it from the record.
Result<int> colonyRefit2Popup(Game& g, int ship) {
  refitState& rf = refitRec(g);
  const State& s = *g.state;
  rf.ship = static_cast<std::int16_t>(ship);
  const int size = s.ship(ship).Design.Size;
  int same = 0;
  for (int i = 0; i < 6; ++i) same += s.player(s.PlayerNum).Designs[u(i)].Size == size ? 1 : 0;
  // With no slot of this hull size the answer is the same as for the new-design row, given before
  // anything is opened.
  if (same == 0) return -2;
  if (auto r = openPopup(g, 4); !r) return fail(r.error());
  return refitRun(g, &drawRefit2Popup, &refitAdd2Fields, &refitEvaluate2Input);
}

}  // namespace starmantle::game
