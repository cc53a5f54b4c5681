// The combat screen's view moves and inputs: centring, edge scrolling and
// its frame, the fields of both modes, the missiles' fields, the help
// regions and the cursor regions of the view's cells.
#include "game/combatview/fields.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "game/combat/geometry.h"
#include "game/combat/move.h"
#include "game/combat/tactical.h"
#include "game/combatview/draw.h"
#include "game/combatview/panels.h"
#include "game/combatview/screen.h"
#include "game/combatview/special_fx.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/galaxy/services.h"

namespace starmantle::game {
namespace {

// The hot-key texts of the fields and their empty label.
constexpr std::uint32_t kEmptyLabel = 0x178E18, kKeyAuto = 0x178E1B, kKeyScan = 0x178E1D,
                        kKeyBoard = 0x178E1F, kKeyRetreat = 0x178E21, kKeyWait = 0x178E23,
                        kKeyDone = 0x178E25, kKeyEndTurn = 0x178E27, kKeySuperFast = 0x178E29,
                        kKeyInfo = 0x178E2B, kKeyEscape = 0x178E2D, kKeyCentre = 0x178E2F;
constexpr std::uint32_t kSpecialHelpRows = 0x17EEE6;  // 47-byte rows, the help record first
constexpr std::int64_t kFieldsAbsent = -100;
constexpr std::int64_t kNone = kNoCombatField;
constexpr int kMaxColumn = kGridColumns - kViewColumns;  // 49
constexpr int kMaxRow = kGridRows - kViewRows;           // 50

std::int16_t i16(int v) { return static_cast<std::int16_t>(v); }

// An offset kept in 0..size-1: one size added while negative, then the
// remainder.
std::int16_t wrapAll(int v, int size) {
  while (v < 0) v += size;
  return i16(v % size);
}
std::int16_t wrapOnce(int v, int size) {
  // One addition is enough for scrolledView, which moves an offset by at most 80 a pass: -50
  // becomes 590 at size 640. centredView can move one by thousands and needs wrapAll.
  if (v < 0) v += size;
  return i16(v % size);
}

viewPlace placeOf(const tactical& tc, const combatScreen& cs) {
  return {tc.curX, tc.curY, cs.farX, cs.farY, cs.midX, cs.midY, cs.nearX, cs.nearY};
}
void store(tactical& tc, combatScreen& cs, const viewPlace& p) {
  tc.curX = p.curX;
  tc.curY = p.curY;
  cs.farX = p.farX;
  cs.farY = p.farY;
  cs.midX = p.midX;
  cs.midY = p.midY;
  cs.nearX = p.nearX;
  cs.nearY = p.nearY;
}

bool hotSeat(Game& g) { return g.gameType == 1; }

// Whether the current record's side is handed to the computer, or (outside
// hot-seat games) belongs to the other machine or player.
bool noHumanFields(Game& g) {
  const tactical& tc = tacticalOf(g);
  const int owner = tsp(g, tc.cur).u8(tsOwner);
  // The side that owns the current record is the defender unless it equals att, and its own auto
  // flag decides.
  const std::int16_t flag = owner != tc.att ? tc.autoDef : tc.autoAtt;
  return flag == 1 || (!hotSeat(g) && owner != g.state->PlayerNum);
}

bool fieldsHumanEmpire(Game& g, int side) {
  return side >= 0 && side < 8 && g.state->player(side).Objective == 100;
}

// Collects the first error of a run of adds and hands each id on.
struct adder {
  Game& g;
  std::optional<Error> first;
  // A failed add yields kNone and the run goes on, so the caller can test once at the end and
  // still report the error that came first.
  std::int64_t take(Result<std::int64_t> r) {
    if (r) return *r;
    if (!first) first = r.error();
    return kNone;
  }
};

void setAll(combatScreen& cs, std::int64_t v, std::initializer_list<std::int64_t combatScreen::*> ids) {
  for (auto id : ids) cs.*id = v;
}

// The clip window of the battle view, and back to the whole screen.
void viewClip(Game& g) {
  g.e->V.SetWindow(0, 0, 639, 350);
  g.e->V.ClipOn();
}
void unclipped(Game& g) {
  g.e->V.ClipOff();
  g.e->V.ResetWindow();
}

}  // namespace

// The scroll gathers speed: passes 1 and 2 move one cell, 3 and 4 two cells, later ones three.
int scrollStep(int i) { return i <= 2 ? 1 : i <= 4 ? 2 : 3; }

viewPlace centredView(const viewPlace& from, int column, int row) {
  viewPlace p = from;
  // The cell goes to the middle of the view unless the grid's edge is too near; then the clamp
  // stops the view at the edge and the cell lies off centre.
  p.curX = i16(std::clamp(column - kViewColumns / 2, 0, kMaxColumn));
  p.curY = i16(std::clamp(row - kViewRows / 2, 0, kMaxRow));
  // The background layers follow by 160, 80 and 20 pixels a cell, which gives depth. The
  // difference is taken from the clamped corner, so a view held at the edge keeps its background.
  // From column 0 to 10 with nearX 0, near becomes 1600 and wraps to 320.
  const int dx = from.curX - p.curX, dy = from.curY - p.curY;
  p.nearX = wrapAll(i16(p.nearX - 160 * dx), 640);
  p.midX = wrapAll(i16(p.midX - 80 * dx), 640);
  p.farX = wrapAll(i16(p.farX - 20 * dx), 640);
  p.nearY = wrapAll(i16(p.nearY - 160 * dy), 480);
  p.midY = wrapAll(i16(p.midY - 80 * dy), 480);
  p.farY = wrapAll(i16(p.farY - 20 * dy), 480);
  return p;
}

viewPlace scrolledView(const viewPlace& from, int i, int x, int y) {
  viewPlace p = from;
  const int step = scrollStep(i);
  int column = from.curX, row = from.curY;
  if (x > 635) column += step;
  if (x < 5) column -= step;
  if (y > 475) row += step;
  if (y < 5) row -= step;
  p.curX = i16(std::clamp(column, 0, kMaxColumn));
  p.curY = i16(std::clamp(row, 0, kMaxRow));
  // The layers move only if the clamped corner did, so the background stands still at the grid's
  // edge. The shift is the same for a step of one, two or three cells: 80, 40 and 10 pixels.
  if (p.curX != from.curX) {
    const int s = p.curX > from.curX ? 1 : -1;
    p.nearX = i16(p.nearX - 80 * s);
    p.midX = i16(p.midX - 40 * s);
    p.farX = i16(p.farX - 10 * s);
  }
  if (p.curY != from.curY) {
    const int s = p.curY > from.curY ? 1 : -1;
    p.nearY = i16(p.nearY - 80 * s);
    p.midY = i16(p.midY - 40 * s);
    p.farY = i16(p.farY - 10 * s);
  }
  for (std::int16_t* v : {&p.nearX, &p.midX, &p.farX}) *v = wrapOnce(*v, 640);
  for (std::int16_t* v : {&p.nearY, &p.midY, &p.farY}) *v = wrapOnce(*v, 480);
  return p;
}

Result<void> snapCenterCombatScreen(Game& g, int column, int row) {
  combatScreen* cs = combatScreenOf(g);
  if (cs == nullptr || !g.e) return {};
  tactical& tc = tacticalOf(g);
  // The new corner is stored first, since the missile fields are placed by it and the redraw shows
  // it.
  store(tc, *cs, centredView(placeOf(tc, *cs), column, row));
  if (auto r = addTacticalCombatFields(g); !r) return r;
  assignCombatGrids(g, tc.cur);
  return refreshCombatScreenFull(g);
}

Result<void> scrollCombatScreen(Game& g) {
  combatScreen* cs = combatScreenOf(g);
  if (cs == nullptr || !g.e) return {};
  tactical& tc = tacticalOf(g);
  engine::Engine& e = *g.e;
  for (int i = 0;;) {
    const std::int64_t t = engine::Ticks(e);
    const engine::Point m = engine::Pointer(e);
    // The exact opposite of the edge tests in scrolledView: a pointer that passes here would not
    // move the view. The fields and grids were left alone during the scroll and are brought up to
    // the final corner once, on leaving.
    if (m.X >= 5 && m.X <= 635 && m.Y >= 5 && m.Y <= 475) {
      assignCombatGrids(g, tc.cur);
      if (auto r = addTacticalCombatFields(g); !r) return r;
      if (auto r = refreshCombatScreenFull(g); !r) return r;
      cs->lastShipStatus = kStatusMissile;
      return {};
    }
    ++i;
    const viewPlace from = placeOf(tc, *cs);
    const viewPlace to = scrolledView(from, i, static_cast<int>(m.X), static_cast<int>(m.Y));
    // A pointer resting at an edge the view has reached would hold the
    // game here for good (a still pointer under the remote control or in
    // a headless run): the scroll ends as if the mouse had left the edge.
    if (to.curX == from.curX && to.curY == from.curY) {
      assignCombatGrids(g, tc.cur);
      if (auto r = addTacticalCombatFields(g); !r) return r;
      if (auto r = refreshCombatScreenFull(g); !r) return r;
      cs->lastShipStatus = kStatusMissile;
      return {};
    }
    store(tc, *cs, to);
    e.V.SetPageOff();
    if (auto r = scrollDrawCombatScreen(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = paceTicks(g, t, 1); !r) return r;
  }
}

Result<void> scrollDrawCombatScreen(Game& g) {
  combatScreen* cs = combatScreenOf(g);
  if (cs == nullptr || !g.e) return {};
  tactical& tc = tacticalOf(g);
  engine::Video& v = g.e->V;
  viewClip(g);
  if (tc.nebula != 1) v.Fill(0, 0, 639, 350, 0);
  const std::pair<int, std::pair<int, int>> layers[] = {
      {tc.nebula == 1 ? 35 : 46, {cs->farX, cs->farY}},
      {47, {cs->midX, cs->midY}},
      {48, {cs->nearX, cs->nearY}},
  };
  for (const auto& [n, at] : layers) {
    // Each layer is drawn four times to fill the view. Its offsets lie in 0..639 and 0..479, so
    // the copies one picture size left and up close the gap: farX 100 puts copies at 100 and -540.
    // An offset outside that range would leave a bare strip.
    for (const auto& [dx, dy] : {std::pair{0, 0}, {-640, 0}, {-640, -480}, {0, -480}}) {
      if (auto r = drawCached(g, at.first + dx, at.second + dy, n); !r) {
        // Clipping is engine state, so it is switched off before an error leaves too.
        unclipped(g);
        return r;
      }
    }
  }
  unclipped(g);
  if (cs->gridFlag == 1) {
    for (int x = 0; x <= 620; x += 20) engine::Line(v, i16(x), 0, i16(x), 350, 4);
    for (int y = 0; y <= 340; y += 20) engine::Line(v, 0, i16(y), 640, i16(y), 4);
  }
  drawContinuingTractors(g);
  viewClip(g);
  // Only records in state 0 are drawn; a destroyed one, in state 5, is passed over. Positions are
  // not tested against the view, so a ship at or beyond its edge is left to the clip window.
  for (int i = 0; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    if (t.u8(tsState) != 0) continue;
    if (auto r = drawShip(g, i, 20 * (t.u8(tsGridX) - tc.curX), 20 * (t.u8(tsGridY) - tc.curY));
        !r) {
      unclipped(g);
      return r;
    }
  }
  auto missiles = drawMissiles(g);
  unclipped(g);
  if (!missiles) return missiles;
  if (tc.mslWarning == 1) {
    if (auto r = drawCached(g, 500, 363, 4); !r) return r;
    if (auto r = drawCached(g, 529, 407, 37); !r) return r;
  } else {
    drawReducedCombatMap(g);
    drawReducedMapBox(g);
  }
  if (cs->lastShipStatus != kStatusInternals) {
    auto left = cs->statusDisplay == 1 ? drawSpecialStatusDisplay(g)
                                       : drawWeaponStatusDisplay(g, -1, -1);
    if (!left) return left;
    interlacedFill(g, 401, 362, 489, 374, 0, 199);
    interlacedFill(g, 401, 379, 488, 467, 0, 199);
    if (auto r = drawInternalsDisplay(g, 401, 379); !r) return r;
  }
  // The option panel goes over the fake buttons and its lights over the panel, so the order
  // counts.
  if (tc.orderInfo == 0) {
    if (auto r = drawFakeCombatButtons(g); !r) return r;
    if (auto r = drawCached(g, 248, 298, 9); !r) return r;
    if (auto r = drawOptionPanelLights(g); !r) return r;
  }
  return {};
}

Result<void> addTacticalCombatFields(Game& g) {
  combatScreen* csp = combatScreenOf(g);
  if (csp == nullptr || !g.e) return {};
  combatScreen& cs = *csp;
  tactical& tc = tacticalOf(g);
  engine::Engine& e = *g.e;
  setCombatHelpFields(g);
  // With the computer or the other player to move, the ids listed here are marked and the function
  // returns before it adds a field. The help regions above are set in either case.
  if (noHumanFields(g)) {
    cs.missileField.fill(kNone);
    setAll(cs, kNone,
           {&combatScreen::spaceField, &combatScreen::mapField, &combatScreen::mslWarningBtn,
            &combatScreen::centerBtn, &combatScreen::weaponsField, &combatScreen::specialsField,
            &combatScreen::infoField, &combatScreen::superFastBtn});
    cs.weaponBtn.fill(kNone);
    setAll(cs, kFieldsAbsent,
           {&combatScreen::speedx2Btn, &combatScreen::legalBoxesBtn, &combatScreen::mslImpactBtn,
            &combatScreen::selfDestBtn, &combatScreen::shieldsBtn, &combatScreen::gridBtn,
            &combatScreen::scanField, &combatScreen::boardField, &combatScreen::fleeField,
            &combatScreen::waitField, &combatScreen::doneField, &combatScreen::endOfTurnBtn,
            &combatScreen::allWaitKey});
    return {};
  }
  // Fields from the last call go first; the ids handed out before no longer count, which is why
  // the branches below write the slots again, with a mark where no field was added.
  engine::ClearFields(e);
  const std::string label = g.exe->cstring(kEmptyLabel);
  const auto key = [&g](std::uint32_t a) { return g.exe->cstring(a); };
  adder add{g, std::nullopt};
  const auto mapGrid = [&] {
    return add.take(engine::AddGridField(e, 500, 364, 1, 1, 121, 102, &cs.mapX, &cs.mapY, 0));
  };
  const auto weaponLines = [&] {
    for (int k = 0; k < 8; ++k)
      cs.weaponBtn[u(k)] =
          add.take(engine::AddHiddenField(e, 120, 379 + 11 * k, 255, 389 + 11 * k, "", 41));
  };
  if (tc.orderInfo == 1) {
    // The missile squares lie inside the space grid and are added before it. The grid's cells are
    // 10 pixels wide, half a battle cell.
    if (auto r = addMissileFields(g); !r && !add.first) add.first = r.error();
    cs.spaceField =
        add.take(engine::AddGridField(e, 0, 0, 10, 10, 64, 36, &cs.xpos, &cs.ypos, 0));
    // Warning and map share one place on the screen, so one of them gets a field and the other
    // slot is marked.
    if (tc.mslWarning == 1) {
      cs.mslWarningBtn = add.take(engine::AddHiddenField(e, 505, 370, 622, 464, "", 0));
      cs.mapField = kNone;
    } else {
      cs.mapField = mapGrid();
      cs.mslWarningBtn = kNone;
    }
    // The weapons and specials buttons share statusDisplay: 0 picks the weapon list, 1 the
    // specials, as scrollDrawCombatScreen and setCombatHelpFields read it.
    cs.weaponsField = add.take(engine::AddMultiButtonField(e, 114, 361, label, cs.weaponsBtn.get(),
                                                           &cs.statusDisplay, 0, 41, ""));
    cs.specialsField = add.take(engine::AddMultiButtonField(
        e, 187, 361, label, cs.specialsBtn.get(), &cs.statusDisplay, 1, 41, ""));
    cs.autoField = add.take(engine::AddRadioButtonField(e, 273, 364, label, cs.autoBtn.get(),
                                                        &cs.autoBtnValue, key(kKeyAuto), 40));
    cs.scanField = add.take(engine::AddRadioButtonField(e, 337, 364, label, cs.scanBtn.get(),
                                                        &tc.skan, key(kKeyScan), 40));
    cs.boardField = add.take(engine::AddRadioButtonField(e, 273, 392, label, cs.boardBtn.get(),
                                                         &tc.board, key(kKeyBoard), 40));
    cs.fleeField = add.take(
        engine::AddButtonField(e, 337, 392, label, cs.fleeBtn.get(), key(kKeyRetreat), 40));
    cs.waitField =
        add.take(engine::AddButtonField(e, 273, 420, label, cs.waitBtn.get(), key(kKeyWait), 40));
    cs.doneField =
        add.take(engine::AddButtonField(e, 337, 420, label, cs.doneBtn.get(), key(kKeyDone), 40));
    cs.endOfTurnBtn = add.take(engine::AddHotKey(e, key(kKeyEndTurn)));
    cs.allWaitKey = add.take(engine::AddHotKey(e, "H"));
    cs.superFastBtn = fieldsHumanEmpire(g, tc.att) && fieldsHumanEmpire(g, tc.def)
                          ? kNone
                          : add.take(engine::AddHotKey(e, key(kKeySuperFast)));
    cs.infoField =
        add.take(engine::AddButtonField(e, 298, 448, label, cs.infoBtn.get(), key(kKeyInfo), 40));
    weaponLines();
    setAll(cs, kFieldsAbsent,
           {&combatScreen::legalBoxesBtn, &combatScreen::mslImpactBtn, &combatScreen::speedx2Btn,
            &combatScreen::shieldsBtn, &combatScreen::gridBtn, &combatScreen::selfDestBtn});
  } else {
    cs.mapField = mapGrid();
    // The order here is the order of the rows on the panel, 16 pixels apart: k 2 is legalBoxesBtn
    // at 415 to 428. setCombatHelpFields uses the same rectangles for records 696 to 700, so a
    // change here must be made there.
    std::int64_t* options[] = {&cs.mslImpactBtn, &cs.speedx2Btn, &cs.legalBoxesBtn,
                               &cs.shieldsBtn, &cs.gridBtn};
    for (int k = 0; k < 5; ++k)
      *options[k] =
          add.take(engine::AddHiddenField(e, 264, 383 + 16 * k, 407, 396 + 16 * k, "", 41));
    cs.selfDestBtn =
        add.take(engine::AddButtonField(e, 283, 348, label, cs.selfDestruct.get(), "", 40));
    cs.infoField = add.take(
        engine::AddButtonField(e, 298, 301, label, cs.infoBtn.get(), key(kKeyEscape), 40));
    weaponLines();
    cs.missileField.fill(kNone);
    cs.superFastBtn = kNone;
    setAll(cs, kFieldsAbsent,
           {&combatScreen::spaceField, &combatScreen::mslWarningBtn, &combatScreen::weaponsField,
            &combatScreen::specialsField, &combatScreen::autoField, &combatScreen::scanField,
            &combatScreen::boardField, &combatScreen::fleeField, &combatScreen::waitField,
            &combatScreen::doneField, &combatScreen::endOfTurnBtn, &combatScreen::allWaitKey});
  }
  const std::int64_t centre = add.take(engine::AddHiddenField(e, 15, 379, 100, 460, key(kKeyCentre), 41));
  if (add.first) return fail(*add.first);
  cs.centerBtn = centre;
  return {};
}

Result<void> addMissileFields(Game& g) {
  combatScreen* cs = combatScreenOf(g);
  if (cs == nullptr || !g.e) return {};
  const tactical& tc = tacticalOf(g);
  // The clip window must be on here: AddClippedHiddenField cuts the missile squares to it.
  viewClip(g);
  cs->missileCount = 0;
  if (cs->mouseGrid.size() < u(kMouseRegions)) cs->mouseGrid.resize(u(kMouseRegions));
  for (int i = 0; i < kTmissiles; ++i) {
    const tmissile m = msl(g, i);
    const int x = m.i16(tmX), y = m.i16(tmY);
    // Cells are taken from the position less 8 pixels, then counted from the view's corner: x 248
    // with curX 5 gives 240 / 20 - 5 = 7.
    const int cx = (x - 8) / 20 - tc.curX, cy = (y - 8) / 20 - tc.curY;
    engine::MouseRegion& region = cs->mouseGrid[u(kMissileRegion0 + i)];
    // A slot without a weapon or outside the view has its pointer region emptied too, or the place
    // of an earlier missile would keep its pointer.
    if (m.i16(tmWeapon) <= 0 || cx < 0 || cx >= kViewColumns || cy < 0 || cy >= kViewRows) {
      cs->missileField[u(i)] = kNone;
      region = {};
      continue;
    }
    const int sx = x - 20 * tc.curX, sy = y - 20 * tc.curY;
    // For x 248 and curX 5, sx is 148 and the square runs from 132 to 140. The pointer region gets
    // the same corners so that field and pointer agree.
    auto id = engine::AddClippedHiddenField(*g.e, sx - 16, sy - 16, sx - 8, sy - 8, "", 0);
    if (!id) {
      unclipped(g);
      return fail(id.error());
    }
    cs->missileField[u(i)] = *id;
    region = {12, 0, sx - 16, sy - 16, sx - 8, sy - 8};
    ++cs->missileCount;
  }
  unclipped(g);
  return {};
}

void setCombatHelpFields(Game& g) {
  combatScreen* cs = combatScreenOf(g);
  if (cs == nullptr || !g.e) return;
  const tactical& tc = tacticalOf(g);
  std::vector<engine::HelpEntry> help;
  const auto put = [&help](std::int64_t id, int x1, int y1, int x2, int y2) {
    help.push_back({id, x1, y1, x2, y2});
  };
  if (tc.orderInfo == 1) {
    put(617, 292, 446, 374, 472);
    put(623, 271, 362, 330, 386);
    put(624, 332, 362, 394, 386);
    put(625, 271, 389, 330, 414);
    put(626, 333, 389, 394, 414);
    put(627, 271, 418, 330, 441);
    put(628, 333, 418, 394, 441);
  } else {
    put(695, 282, 350, 384, 371);
    for (int k = 0; k < 5; ++k) put(696 + k, 264, 383 + 16 * k, 407, 396 + 16 * k);
  }
  put(618, 10, 360, 106, 471);
  put(tc.mslWarning == 1 ? 621 : 620, 502, 360, 626, 471);
  put(622, 399, 360, 495, 471);
  const tship t = tsp(g, tc.cur);
  std::vector<int> fitted;
  for (int j = 0; j < 39 && fitted.size() < 8; ++j)
    if (t.testBit(tsSpecials, j)) fitted.push_back(j);
  for (int k = 0; k < 8; ++k) {
    std::int64_t id = -1;
    if (cs->statusDisplay == 0) {
      const int v = wpnI16(g, t.i16(tw(k) + mountWeapon), 10);
      id = v == 0 ? -1 : v;
    } else if (u(k) < fitted.size()) {
      id = g.exe->i16(kSpecialHelpRows + 47u * static_cast<std::uint32_t>(fitted[u(k)]));
    }
    put(id, 114, 379 + 11 * k, 264, k == 7 ? 467 : 389 + 11 * k);
  }
  put(629, 113, 360, 265, 471);
  g.e->f.SetHelpList(std::move(help));
}

void assignMouseImages(Game& g) {
  combatScreen* csp = combatScreenOf(g);
  if (csp == nullptr || !g.e) return;
  combatScreen& cs = *csp;
  const tactical& tc = tacticalOf(g);
  engine::Engine& e = *g.e;
  const tship cur = tsp(g, tc.cur);
  if (!hotSeat(g) && cur.u8(tsOwner) != g.state->PlayerNum) {
    engine::SetMouseList(e, {{cs.clockFrame, 0, 0, 0, 639, 479}});
    engine::checkMouseShape(e);
    return;
  }
  if (tc.orderInfo != 1) {
    engine::SetMouseList(e, engine::defaultPointerList());
    engine::checkMouseShape(e);
    return;
  }
  if (cs.mouseGrid.size() < u(kMouseRegions)) cs.mouseGrid.resize(u(kMouseRegions));
  const auto region = [&cs](int j, int k) -> engine::MouseRegion& {
    // Cell regions run down the columns, kViewRows to a column, in the same array that
    // addMissileFields fills for the missiles; the offsets keep the two apart.
    return cs.mouseGrid[u(kCellRegion0 + kViewRows * j + k)];
  };
  for (int j = 0; j < kViewColumns; ++j)
    for (int k = 0; k < kViewRows; ++k) {
      engine::MouseRegion& r = region(j, k);
      // Rectangles are laid out anew on each pass because the arrows of a larger hull, further
      // down, move some and empty others.
      r.X1 = 20 * j;
      r.Y1 = 20 * k;
      r.X2 = 20 * j + 19;
      r.Y2 = 20 * k + (k == kViewRows - 1 ? 22 : 19);
    }
  const int owner = cur.u8(tsOwner);
  const int cx = cur.u8(tsGridX), cy = cur.u8(tsGridY);
  for (int j = kViewColumns - 1; j >= 0; --j)
    for (int k = kViewRows - 1; k >= 0; --k) {
      const int col = tc.curX + j, row = tc.curY + k;
      const int v = col < kGridColumns && row < kGridRows ? tc.grid[u(col)][u(row)] : kGridFree;
      const bool record = v >= 0 && v < tc.n;
      engine::MouseRegion& r = region(j, k);
      const auto set = [&r](int image, int offset) {
        r.Image = image;
        r.Center = offset;
      };
      // The modes outrank what the cell holds: scan comes first, then boarding, and only after
      // them the ordinary pointers for free cells, records and moves.
      if (tc.skan == 1) {
        set(record ? 13 : 14, 12);
      } else if (tc.board == 1) {
        set(!record || tsp(g, v).u8(tsOwner) == owner ? 2 : 3, 12);
      } else if (v < 0) {
        set(2, 12);
      } else if (record) {
        // The current ship itself shows 2, an enemy out of stasis 12. Another ship of the same
        // side and an enemy in stasis both show 1, whose offset is 0 and not 12.
        if (v == tc.cur)
          set(2, 12);
        else if (tsp(g, v).u8(tsOwner) != owner && !shipInStasis(g, v))
          set(12, 12);
        else
          set(1, 0);
      } else if (v == kGridMove) {
        set(4 + getFacing(g, cx, cy, col, row) / 2, 12);
      }
    }
  const int size = cur.u8(tsSize);
  if (size > 0) {
    // The pointer for a move of a larger hull is shown at the hull's middle, not at its corner
    // cell: 10 pixels further in for sizes 1 and 2, a whole cell for bigger ones.
    const int m = size <= 2 ? 10 : 20;
    const auto arrow = [](const engine::MouseRegion& r) { return r.Image >= 4 && r.Image <= 11; };
    // From the bottom right upwards, so that the cells right and below are done before their image
    // is changed here. In the other order a copied arrow would be met again and spread on.
    for (int j = kViewColumns - 1; j >= 0; --j)
      for (int k = kViewRows - 1; k >= 0; --k) {
        engine::MouseRegion& r = region(j, k);
        if (!arrow(r)) continue;
        if (m == 20) {
          // Moved by 20, the region lies exactly on the next diagonal cell, so that cell takes the
          // same image and it does not matter which of the two answers.
          if (j < kViewColumns - 1 && k < kViewRows - 1) region(j + 1, k + 1).Image = r.Image;
        } else {
          // Moved by 10, the region overlaps three neighbours in part. Those without an arrow are
          // emptied so that they do not answer in its place; those with one keep their own moved
          // rectangle.
          for (const auto& [dj, dk] : {std::pair{1, 1}, {0, 1}, {1, 0}}) {
            if (j + dj >= kViewColumns || k + dk >= kViewRows) continue;
            engine::MouseRegion& o = region(j + dj, k + dk);
            if (arrow(o)) continue;
            o.X1 = o.Y1 = o.X2 = o.Y2 = 0;
          }
        }
        r.X1 = 20 * j + m;
        r.Y1 = 20 * k + m;
        r.X2 = 20 * j + m + 19;
        r.Y2 = 20 * k + m + 19;
      }
  }
  engine::SetMouseList(e, cs.mouseGrid);
  engine::checkMouseShape(e);
}

}  // namespace starmantle::game
