// The battle view's drawing.
#include "game/combatview/draw.h"

#include <algorithm>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/input_scan.h"
#include "game/combat/move.h"
#include "game/combat/record.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/combatview/anim.h"
#include "game/combatview/explode.h"
#include "game/combatview/fields.h"
#include "game/combatview/panels.h"
#include "game/combatview/special_fx.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/design/services.h"

namespace starmantle::game {
namespace {

// The last pixel row of the battle view. The panel picture starts one row below it, so clipping to
// this row keeps ships and missiles off the panel.
constexpr int kDrawViewBottom = 350;
constexpr int kPanelTop = 351;
constexpr std::uint32_t kPanelColours = 0x17D879;
// Offsets into the executable's data. Each facing has eight points of two 16-bit values, 32 bytes,
// so 16 facings take 512 (0x200) bytes and the four-point table follows directly: 0x3B83D + 0x200
// = 0x3BA3D.
constexpr std::uint32_t kEightPoints = 0x3B83D, kFourPoints = 0x3BA3D;
constexpr int kWeaponClass = 12;
constexpr int kFighterClass = 4;
constexpr std::uint8_t kStripeA = 0, kStripeB = 199;
constexpr std::uint8_t kGridColour = 4, kLegalColour = 129, kTargetFrameColour = 177;
constexpr std::uint8_t kCloakOutline = 5;
constexpr int kHotSeat = 1;
constexpr int kFastMove = 33, kTeleporter = 22;  // specials that move without moves left

combatScreen& drawScrOf(Game& g) { return *tacticalOf(g).scr; }

// Grid squares, not pixels. The window starts at the scroll position and its far edges are
// exclusive. The grid's own limits are not checked here, so callers that index the grid test those
// themselves.
bool inWindow(Game& g, int col, int row) {
  const tactical& tc = tacticalOf(g);
  return col >= tc.curX && col < tc.curX + kViewColumns && row >= tc.curY &&
         row < tc.curY + kViewRows;
}

int hullSize(Game& g, int r) { return tsp(g, r).u8(tsSize); }

// The side of a record's legal-move box and move-target frame.
int boxSide(int size) {
  // One square is 20 pixels, so the hull classes cover one, two or three squares a side. A result
  // of 0 means no box, and callers must test for it.
  if (size == 0) return 20;
  if (size <= 2) return 40;
  if (size <= 5) return 60;
  return 0;
}

int planetSize(Game& g) {
  const tactical& tc = tacticalOf(g);
  // Without a colony there is no planet to look up, so this test has to come before the colony
  // index is used. Size 2 stands in for it.
  if (tc.def == kVeydranSide || tc.colony < 0) return 2;
  return g.state->planet(g.state->colony(tc.colony).Planet).Size;
}

bool humanEmpire(Game& g, int side) {
  // The range test comes first because an owner outside 0 to 7 has no player entry to read.
  return side >= 0 && side < 8 && g.state->player(side).Objective == 100;
}

// Whether the current record is this machine's to command (or any, at one
// machine).
bool localCurrent(Game& g) {
  return tsp(g, tacticalOf(g).cur).u8(tsOwner) == g.state->PlayerNum ||
         g.state->GameType == kHotSeat;
}

void greyStripes(Game& g, int x1, int y1, int x2, int y2) {
  interlacedFill(g, x1, y1, x2, y2, kStripeA, kStripeB);
}
void greyRightName(Game& g) { greyStripes(g, 401, 362, 489, 374); }
void greyRightBody(Game& g) { greyStripes(g, 401, 379, 488, 467); }

// The printer is shared by the whole screen, so its style and colours are set again before a panel
// prints. The colours come from the executable's data, as many bytes as font::Colors holds.
void panelFont(Game& g, int style) {
  font::Printer& p = g.e->text->P;
  font::Colors c{};
  const auto b = g.exe->bytes(kPanelColours, c.size());
  std::copy(b.begin(), b.end(), c.begin());
  p.SetStyleShadow(style, c, 1);
  p.SetOutlineColor(0, p.AliasOutlineColor);
}

Result<void> drawLeftPanel(Game& g) {
  return drawScrOf(g).statusDisplay == 1 ? drawSpecialStatusDisplay(g)
                                         : drawWeaponStatusDisplay(g, -1, -1);
}

// Draws a picture at a frame (at most its last).
Result<void> drawFrame(Game& g, std::int64_t x, std::int64_t y, gfx::Picture& pic, int frame) {
  // The upper limit is kept at 0 or more because std::clamp needs its low bound not to exceed its
  // high one, even for a picture without frames. The chosen frame stays set in the picture
  // afterwards.
  pic.CurrentFrame = std::clamp(frame, 0, std::max(pic.Frames - 1, 0));
  return engine::Draw(*g.e, x, y, pic);
}

// Must be paired with clipOff on each way out, including the error returns, or later panel drawing
// would be cut off at the view's edge.
void clipToView(Game& g) {
  g.e->V.SetWindow(0, 0, 639, kDrawViewBottom);
  g.e->V.ClipOn();
}
void clipOff(Game& g) {
  g.e->V.ClipOff();
  g.e->V.ResetWindow();
}

// A star layer drawn four times so that a layer wrapped to 640 x 480
// covers the view.
Result<void> drawLayer(Game& g, int n, int x, int y) {
  // A layer at (100, 50) is drawn at (100, 50), (-540, 50), (-540, -430) and (100, -430). The four
  // copies meet without a gap as long as the position stays within 0 to 640 and 0 to 480.
  for (const auto& [dx, dy] : {std::pair{0, 0}, {-640, 0}, {-640, -480}, {0, -480}})
    if (auto r = drawCached(g, x + dx, y + dy, n); !r) return r;
  return {};
}

}  // namespace

Result<picturePtr> combatCached(Game& g, int n) {
  auto name = cmbtLBX(g, kCombatLBX);
  if (!name) return fail(name.error());
  return cached(g, *name, n);
}

Result<void> drawCached(Game& g, std::int64_t x, std::int64_t y, int n) {
  auto p = combatCached(g, n);
  if (!p) return fail(p.error());
  return engine::Draw(*g.e, x, y, **p);
}

bool shipControlledByComputer(Game& g, int record) {
  // An empire that is not human counts as computer-run, and so does a human one while autoCombat
  // is 1.
  return !(humanEmpire(g, tsp(g, record).u8(tsOwner)) && tacticalOf(g).autoCombat != 1);
}

// The distance in squares from the top-left square to the far one, so a hull of extent 1 spans two
// squares, matching the 40 pixels of boxSide. Record 0 is the planet, which has its own table by
// planet size.
int shipExtent(Game& g, int record) {
  if (record == 0) {
    static constexpr int kPlanetExtent[] = {2, 3, 5, 6, 7};
    return kPlanetExtent[std::clamp(planetSize(g), 0, 4)];
  }
  const int size = hullSize(g, record);
  if (size == 0 || size > 5) return 0;
  return size <= 2 ? 1 : 2;
}

bool shipOnScreen(Game& g, int record) {
  const tship t = tsp(g, record);
  const int x = t.u8(tsGridX), y = t.u8(tsGridY), e = shipExtent(g, record);
  return inWindow(g, x, y) || inWindow(g, x + e, y + e);
}

bool shipCompletelyOnScreen(Game& g, int record) {
  const tship t = tsp(g, record);
  const int x = t.u8(tsGridX), y = t.u8(tsGridY);
  // The window is a rectangle, so once the top-left and the far corner squares both lie inside,
  // the squares between them do too.
  if (!inWindow(g, x, y)) return false;
  bool a = true;
  if (record == 0) {
    const int e = shipExtent(g, 0);
    a = inWindow(g, x + e, y + e);
  }
  const int size = hullSize(g, record);
  if (size == 0 || size > 5) return a;
  if (size <= 2) return a && inWindow(g, x + 1, y + 1);
  return inWindow(g, x + 2, y + 2);
}

bool missileInView(Game& g, int slot) {
  const tmissile m = msl(g, slot);
  // Missiles are placed in pixels of the whole battlefield and ships in squares, so the position
  // is divided by 20: x 259 lies in column 12.
  return inWindow(g, m.i16(tmX) / 20, m.i16(tmY) / 20);
}

std::pair<int, int> getDrawShipOffsets(Game& g, int record) {
  if (record == 0) {
    const tactical& tc = tacticalOf(g);
    const bool shifted = tc.colony < 0 || tc.def == kVeydranSide || planetSize(g) == 2;
    return shifted ? std::pair{9, 7} : std::pair{0, 0};
  }
  const tship t = tsp(g, record);
  const int half = (t.u8(tsSize) + 1) / 2;
  const int c = half == 0 ? -16 : half == 1 ? -6 : half <= 3 ? 4 : 0;
  // Facings 1 to 4, 5 to 8, 9 to 12 and 13 up fall into four quarters, with facing 0 joining the
  // first. A size 3 hull at facing 6 has a base of 4 and quarter 1, which gives (4 - 4, 4 - 3) =
  // (0, 1).
  const int q = std::max((t.u8(tsFacing) - 1) / 4, 0);
  static constexpr std::pair<int, int> kByQuarter[] = {{-2, -3}, {-4, -3}, {-4, -4}, {-2, -4}};
  const auto [dx, dy] = kByQuarter[std::min(q, 3)];
  return {c + dx, c + dy};
}

// Ships are drawn in five directions, and the other facings come from flipping those. Facings 6,
// 10 and 14 all use direction 2, with flip codes 1, 2 and 3. The code 2 means both flips, as
// shipFrameBitmaps carries it out.
facingFrame facingToFrame(int facing) {
  if (facing <= 4) return {facing, 0};
  if (facing <= 8) return {8 - facing, 1};
  if (facing <= 12) return {facing - 8, 2};
  return {16 - facing, 3};
}

// Leaves the finished ship in drawShipBitmap and uses shipBitmap as scratch, so both lose what
// they held. Each direction has its run of frames in the picture: facing 6 with 4 steps and step 3
// takes frame 4 * 2 + 3 = 11, or 8 when still.
Result<void> shipFrameBitmaps(Game& g, gfx::Picture& pic, int facing, int steps, int step,
                              bool still) {
  combatScreen& sc = drawScrOf(g);
  const facingFrame f = facingToFrame(std::clamp(facing, 0, 15));
  pic.CurrentFrame =
      std::clamp(steps * f.direction + (still ? 0 : step), 0, std::max(pic.Frames - 1, 0));
  switch (f.flip) {
    case 0:
      sc.drawShipBitmap.DrawPictureToBitmap(pic);
      break;
    case 1:
      sc.shipBitmap.DrawPictureToBitmap(pic);
      sc.drawShipBitmap.FlipBitmap(sc.shipBitmap, 1);
      break;
    case 2:
      // FlipBitmap writes one bitmap from another, so two flips go from drawShipBitmap through the
      // scratch bitmap and back, ending in the one that callers read.
      sc.drawShipBitmap.DrawPictureToBitmap(pic);
      sc.shipBitmap.FlipBitmap(sc.drawShipBitmap, 1);
      sc.drawShipBitmap.FlipBitmap(sc.shipBitmap, 2);
      break;
    default:
      sc.shipBitmap.DrawPictureToBitmap(pic);
      sc.drawShipBitmap.FlipBitmap(sc.shipBitmap, 2);
      break;
  }
  return {};
}

// Ships that have finished their turn or were captured stand still at step 0. Halving the frame
// counter makes a step last two frames, and adding the record puts neighbouring ships out of
// phase: frame 10 and record 3 give (5 + 3) % 4 = 0, so step 1.
int shipAnimationStep(Game& g, int record) {
  const tship t = tsp(g, record);
  if ((t.u8(tsTurnFlags) & kTurnOver) != 0 || t.u8(tsCaptured) != 0) return 0;
  const int half = drawScrOf(g).shipFrame / 2;
  if (t.u8(tsBuilder) > 9) return half % 4;
  static constexpr int kSteps[] = {1, 2, 3, 2};
  return kSteps[(half + record) % 4];
}

Result<void> drawShip(Game& g, int record, std::int64_t x, std::int64_t y) {
  combatScreen& sc = drawScrOf(g);
  const tactical& tc = tacticalOf(g);
  const auto [ox, oy] = getDrawShipOffsets(g, record);
  const tship t = tsp(g, record);
  // The planet has one picture and no facing. It is placed from its own grid square, so the x and
  // y passed in have no effect on it.
  if (record == 0) {
    if (!sc.planet) return {};
    return engine::Draw(*g.e, 20 * (t.u8(tsGridX) - tc.curX) + ox,
                        20 * (t.u8(tsGridY) - tc.curY) + oy, *sc.planet);
  }
  auto pic = combatShipPicture(g, record);
  if (!pic) return fail(pic.error());
  // No picture is not an error: the ship is skipped and the rest of the screen is still drawn.
  if (!*pic) return {};
  if (auto r = shipFrameBitmaps(g, **pic, t.u8(tsFacing), 4, shipAnimationStep(g, record), false);
      !r)
    return r;
  switch (t.u8(tsDeviceState)) {
    case 1:
    case 5:
      // The darkening level cycles through 16 values, shifted by two for each record: frame 20 and
      // record 3 give 26 % 16 = 10.
      plasmaDarken(g, sc.drawShipBitmap, (sc.shipFrame + 2 * record) % 16, 3);
      break;
    case 4:
      // In this state the ship is drawn only if the current ship is commanded from this machine.
      // It then appears as an outline, because the body is masked out again, and the return skips
      // the effects below.
      if (!localCurrent(g)) return {};
      sc.shipBitmap.Outline(sc.drawShipBitmap, kCloakOutline, false);
      sc.shipBitmap.MaskOut(0, 0, sc.drawShipBitmap, false);
      return engine::Draw(*g.e, x + ox, y + oy, sc.shipBitmap);
    default:
      break;
  }
  const bool stasis = shipInStasis(g, record), blackHole = shipInBlackHole(g, record);
  const int web = t.i16(tsWebDamage);
  // Drawn before the ship so that it lies beneath it, while the effects after the ship lie on top.
  // Stasis, a black hole or a web suppresses it.
  if (t.i16(tsAbsorberCharge) > 0 && !stasis && !blackHole && web == 0)
    drawEnergyAbsorber(g, record, static_cast<int>(x), static_cast<int>(y));
  if (auto r = engine::Draw(*g.e, x + ox, y + oy, sc.drawShipBitmap); !r) return r;
  // At most one of these effects is drawn, with stasis ahead of the web and the web ahead of the
  // black hole.
  if (stasis)
    drawStasisBall(g, record, 100, 0, 0);
  else if (web > 0)
    drawPlasmaWeb(g, record, static_cast<int>(x), static_cast<int>(y));
  else if (blackHole)
    drawBHG(g, record, 0, 0);
  return {};
}

// Puts a still ship into drawShipBitmap without touching the screen. The caller has to use it
// before the next ship is drawn, and if there is no picture the bitmap keeps its former content.
// Kind 0 leaves the ship undarkened.
Result<void> drawShipToBitmap(Game& g, int record, int kind, int level) {
  auto pic = combatShipPicture(g, record);
  if (!pic) return fail(pic.error());
  if (!*pic) return {};
  if (auto r = shipFrameBitmaps(g, **pic, tsp(g, record).u8(tsFacing), 4, 0, true); !r) return r;
  if (kind != 0) plasmaDarken(g, drawScrOf(g).drawShipBitmap, level, kind);
  return {};
}

void drawLegalBoxes(Game& g) {
  const tactical& tc = tacticalOf(g);
  if (tc.cur == 0) return;
  const tship t = tsp(g, tc.cur);
  // A ship with no moves left still gets boxes if it has one of the two specials and has not
  // jumped yet this turn.
  if (t.i16(tsMovesLeft) <= 0 && !((combatShipHasSpecial(g, tc.cur, kFastMove) ||
                                    combatShipHasSpecial(g, tc.cur, kTeleporter)) &&
                                   (t.u8(tsTurnFlags) & kJumped) == 0))
    return;
  // A hull above size 5 has no box (a side of 0 would fill one pixel).
  const int b = boxSide(t.u8(tsSize));
  if (b == 0) return;
  const std::uint8_t colour = tc.nebula == 1 ? 0 : kLegalColour;
  for (int j = 0; j < kViewColumns; ++j)
    for (int k = 0; k < kViewRows; ++k) {
      const int col = tc.curX + j, row = tc.curY + k;
      // The window can reach past the grid, so squares outside it are skipped before the grid is
      // indexed.
      if (col < 0 || col >= kGridColumns || row < 0 || row >= kGridRows) continue;
      if (tc.grid[u(col)][u(row)] != kGridMove) continue;
      g.e->V.Fill(20 * j, 20 * k, 20 * j + b, 20 * k + b, colour);
    }
}

// Paints the slow-changing part of the screen on whichever page is current. The drawing order
// decides what covers what: the far star layer, then the legal-move boxes, then the two nearer
// layers, so stars show across the boxes. The grid lines come last in the view.
Result<void> fullDrawCombatScreen(Game& g) {
  engine::Engine& e = *g.e;
  tactical& tc = tacticalOf(g);
  combatScreen& sc = drawScrOf(g);
  if (tc.nebula != 1) e.V.Fill(0, 0, 639, 479, 0);
  greyStripes(g, 15, 362, 102, 374);
  greyRightName(g);
  greyRightBody(g);
  if (tc.cur >= 0)
    if (auto r = drawInternalsDisplay(g, 401, 379); !r) return r;
  if (auto r = drawCached(g, 0, kPanelTop, 0); !r) return r;
  // The lit auto button follows the side this machine's player is on, the attacker's flag or the
  // defender's.
  const std::int16_t localAuto = g.state->PlayerNum == tc.att ? tc.autoAtt : tc.autoDef;
  if (localAuto != 0 && sc.autoBtn)
    if (auto r = drawFrame(g, 273, 364, *sc.autoBtn, 1); !r) return r;

  clipToView(g);
  if (auto r = drawLayer(g, tc.nebula == 1 ? 35 : 46, sc.farX, sc.farY); !r) return r;
  if (sc.legalBoxes == 1 && tc.cur >= 0 && humanEmpire(g, tsp(g, tc.cur).u8(tsOwner)))
    drawLegalBoxes(g);
  if (auto r = drawLayer(g, 47, sc.midX, sc.midY); !r) return r;
  if (auto r = drawLayer(g, 48, sc.nearX, sc.nearY); !r) return r;
  clipOff(g);

  drawContinuingTractors(g);
  if (tc.cur != -1) {
    panelFont(g, 2);
    if (auto r = e.text->PrintCentered(15 + 44, 362, combatShipName(g, tc.cur)); !r) return r;
    if (auto r = drawShipStatus(g, 14, 376, tc.cur); !r) return r;
    if (auto r = drawGreyDamageBars(g, 14, 376, tc.cur); !r) return r;
    if (auto r = drawCrewLevelStars(g, tc.cur, 15, 379); !r) return r;
  }
  if (sc.gridFlag == 1) {
    for (int x = 0; x <= 620; x += 20) e.V.Fill(x, 0, x, kDrawViewBottom, kGridColour);
    for (int y = 0; y <= 340; y += 20) e.V.Fill(0, y, 639, y, kGridColour);
  }
  drawReducedCombatMap(g);
  // Notes what the right panel now shows. The hover code compares against it to decide whether the
  // panel needs drawing again.
  sc.lastShipStatus = kStatusFullDraw;
  return {};
}

Result<void> refreshCombatScreenFull(Game& g) {
  engine::Engine& e = *g.e;
  tactical& tc = tacticalOf(g);
  if (auto r = addTacticalCombatFields(g); !r) return r;
  // The fields and the move grid are renewed even in superFast, which skips only the drawing. The
  // grid has to be ready first because drawLegalBoxes reads it.
  assignCombatGrids(g, tc.cur);
  if (tc.superFast != 0) return {};
  combatScreen& sc = drawScrOf(g);
  e.V.SetPageBack();
  if (auto r = fullDrawCombatScreen(g); !r) return r;
  if (auto r = drawLeftPanel(g); !r) return r;
  greyRightName(g);
  greyRightBody(g);
  if (auto r = drawInternalsDisplay(g, 401, 379); !r) return r;
  sc.lastShipStatus = kStatusInternals;
  // The fixed picture is finished on the back page and copied, and then ships and missiles are
  // drawn on the copy. The back page stays free of moving things, and the toggle shows the
  // completed frame.
  e.V.CopyBackToOff();
  e.V.SetPageOff();
  if (auto r = drawMainCombatScreen(g); !r) return r;
  return engine::TogglePages(e);
}

Result<void> drawMainCombatScreen(Game& g) {
  engine::Engine& e = *g.e;
  tactical& tc = tacticalOf(g);
  if (!tc.scr) return {};
  combatScreen& sc = drawScrOf(g);
  // Counts up to 18 and then repeats 15 to 18. This runs before the return below, so the clock
  // also advances while nothing is drawn.
  sc.clockFrame = static_cast<std::int16_t>(sc.clockFrame >= 18 ? 15 : sc.clockFrame + 1);
  sc.autoBtnValue = tc.autoCombat;
  if (tc.onScreen != 1 || tc.superFast != 0) return {};

  const engine::Point pointer = engine::Pointer(e);
  const int px = static_cast<int>(pointer.X), py = static_cast<int>(pointer.Y);
  const std::int64_t image = engine::checkMouseShape(e);
  const std::int64_t hotSpot = engine::pointerOffset(e.f);
  auto field = engine::ScanInput(e);
  if (!field) return fail(field.error());
  // Lies outside the missile slots, so drawHoverStatus takes it as no missile under the pointer.
  int hovered = -1000;
  if (*field >= 1 && *field <= sc.missileCount) {
    // The field number counts the missiles in view in slot order. With slots 0, 3 and 7 in view,
    // field 2 leads to slot 3. The fields must have been added in this order and with the same
    // view test for the count to fit.
    std::int64_t k = *field;
    for (int m = 0; m < kTmissiles; ++m) {
      const tmissile ms = msl(g, m);
      if (ms.i16(tmWeapon) <= 0 || !inWindow(g, (ms.i16(tmX) - 8) / 20, (ms.i16(tmY) - 8) / 20))
        continue;
      if (--k == 0) {
        hovered = m;
        break;
      }
    }
  }

  if (tc.cur >= 0) {
    if (px / 20 < kViewColumns && py / 20 < kViewRows) {
      const int size = hullSize(g, tc.cur);
      // Shifts the pointer by part of the hull so that the frame surrounds it. For a size 3 hull
      // and px 205, (205 - 20 + 12) / 20 = 9, so the frame runs from 180 to 240.
      const int edge = size == 0 ? 0 : size <= 2 ? 10 : 20;
      const int cx = (px - edge + 12) / 20, cy = (py - edge + 12) / 20;
      const int col = tc.curX + cx, row = tc.curY + cy;
      const int side = boxSide(size);
      if (side > 0 && col >= 0 && col < kGridColumns && row >= 0 && row < kGridRows &&
          tc.grid[u(col)][u(row)] == kGridMove && tc.skan == 0 && localCurrent(g) &&
          tc.orderInfo == 1) {
        clipToView(g);
        box(g, 20 * cx, 20 * cy, side, side, 1, kTargetFrameColour);
        clipOff(g);
      }
      // The hover square is the one under the cursor's hot spot, without the hull shift used for
      // the frame above. Off the grid the value is -1, which counts as nothing there.
      const int hc = static_cast<int>((px + hotSpot) / 20) + tc.curX;
      const int hr = static_cast<int>((py + hotSpot) / 20) + tc.curY;
      const int value =
          hc >= 0 && hc < kGridColumns && hr >= 0 && hr < kGridRows ? tc.grid[u(hc)][u(hr)] : -1;
      if (auto r = drawHoverStatus(g, hovered, value, image, true); !r) return r;
    } else if (sc.lastShipStatus != kStatusInternals) {
      // The pointer has left the view, so the panel returns to the current ship's internals. The
      // status then equals kStatusInternals and later frames skip this.
      if (auto r = clearHoverStatus(g, true); !r) return r;
    }
    if (tc.shieldsFlag == 1) {
      clipToView(g);
      // The result is kept until clipping is off, so an error return does not leave the clip
      // window set.
      auto r = drawShieldArcs(g);
      clipOff(g);
      if (!r) return r;
    }
  }

  clipToView(g);
  for (int i = 0; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    if (t.u8(tsState) != 0 || i == sc.dontDrawShip || !shipOnScreen(g, i)) continue;
    if (auto r = drawShip(g, i, 20 * (t.u8(tsGridX) - tc.curX), 20 * (t.u8(tsGridY) - tc.curY));
        !r) {
      clipOff(g);
      return r;
    }
  }
  if (tc.cur != 0 && tc.cur != sc.dontDrawShip) {
    const tship t = tsp(g, tc.cur);
    const int size = t.u8(tsSize);
    if (t.u8(tsState) == 0 && !shipControlledByComputer(g, tc.cur) && localCurrent(g) &&
        size <= 5) {
      const int which = size == 0 ? 0 : size <= 2 ? 1 : 2;
      // Larger hulls need the marker moved further up and left. Its four frames change on every
      // second screen frame, and a missing marker picture is simply not drawn.
      static constexpr std::pair<int, int> kMarkerOffset[] = {{-3, -3}, {-5, -4}, {-8, -8}};
      if (picturePtr& marker = sc.shipCursor[u(which)]) {
        const auto [mx, my] = kMarkerOffset[which];
        if (auto r =
                drawFrame(g, 20 * (t.u8(tsGridX) - tc.curX) + mx,
                          20 * (t.u8(tsGridY) - tc.curY) + my, *marker, (sc.shipFrame / 2) % 4);
            !r) {
          clipOff(g);
          return r;
        }
      }
    }
  }
  auto missiles = drawMissiles(g);
  clipOff(g);
  if (!missiles) return missiles;

  panelFont(g, 2);
  const bool human = tc.cur >= 0 && humanEmpire(g, tsp(g, tc.cur).u8(tsOwner));
  if (tc.mslWarning == 1 && human) {
    if (sc.mslWarningOn) {
      gfx::Picture& w = *sc.mslWarningOn;
      // Read before the loop because drawFrame changes CurrentFrame. The frames from 0 up to it
      // are drawn over one another, and the last pass leaves CurrentFrame where it was.
      const int upTo = std::clamp(w.CurrentFrame, 0, std::max(w.Frames - 1, 0));
      for (int f = 0; f <= upTo; ++f)
        if (auto r = drawFrame(g, 500, 363, w, f); !r) return r;
    }
    if (sc.warningMissile)
      if (auto r = drawFrame(g, 529, 407, *sc.warningMissile, 0); !r) return r;
  }
  // With no warning, or no human in command, the map area shows the radar and the view box. A
  // warning of 1 leaves it to the pictures above, and from 2 on the small map is redrawn with its
  // box.
  if (tc.mslWarning <= 0 || !human) {
    if (auto r = drawRadarCurrentShip(g); !r) return r;
    drawReducedMapBox(g);
  } else if (tc.mslWarning >= 2) {
    drawReducedCombatMap(g);
    drawReducedMapBox(g);
  }
  // Wraps well before the 16-bit limit. As 32000 divides by 16, the cycles of 4 and 16 steps taken
  // from this counter run on without a jump.
  sc.shipFrame = static_cast<std::int16_t>(sc.shipFrame >= 31999 ? 0 : sc.shipFrame + 1);
  if (tc.orderInfo == 0) {
    if (auto r = drawFakeCombatButtons(g); !r) return r;
    if (auto r = drawCached(g, 248, 298, 9); !r) return r;
    if (auto r = drawOptionPanelLights(g); !r) return r;
  }
  if (tc.autoCombat == 1)
    if (auto r = drawFakeCombatButtons(g); !r) return r;
  return {};
}

// Chooses by priority what the side panels show: the special status display, then a missile under
// the pointer, then a ship, and otherwise the current ship's internals. With offPage set, the
// paths that switch to the back page for the right panel return to the off page when they finish.
Result<void> drawHoverStatus(Game& g, int missile, int gridValue, std::int64_t cursorImage,
                             bool offPage) {
  engine::Engine& e = *g.e;
  tactical& tc = tacticalOf(g);
  combatScreen& sc = drawScrOf(g);
  if (sc.statusDisplay != 0) return drawSpecialStatusDisplay(g);
  if (missile >= 0 && missile < kTmissiles) {
    if (auto r = drawWeaponStatusDisplay(g, -1, static_cast<std::int16_t>(missile)); !r) return r;
    greyRightName(g);
    auto name = weaponName(g, msl(g, missile).i16(tmWeapon), false);
    if (!name) return fail(name.error());
    panelFont(g, 1);
    if (auto r = e.text->PrintCentered(401 + 44, 365, *name); !r) return r;
    if (auto r = drawMissileStatus(g, 401, 379, missile); !r) return r;
    sc.lastShipStatus = kStatusMissile;
    return {};
  }
  // A grid value names a ship only from 0 up to the record count, and then only with cursor image
  // 1 or 12. A legal-move square or anything else returns the panel to the internals, unless they
  // are there already.
  if (gridValue < 0 || gridValue == kGridMove || gridValue >= tc.n ||
      (cursorImage != 1 && cursorImage != 12)) {
    if (sc.lastShipStatus == kStatusInternals) return {};
    return clearHoverStatus(g, offPage);
  }
  const int r = gridValue;
  if (auto d = drawWeaponStatusDisplay(g, static_cast<std::int16_t>(r), -1); !d) return d;
  // The right panel already shows this ship, so it is not drawn again while the pointer rests
  // there. The weapon display above is still renewed on each call.
  if (r == sc.lastShipStatus) return {};
  e.V.SetPageBack();
  // A record whose state is not 0 is not drawn in the view either, so its panel shows the
  // internals instead.
  if (tsp(g, r).u8(tsState) != 0) return clearHoverPanel(g, offPage);
  greyRightName(g);
  panelFont(g, 2);
  if (auto d = e.text->PrintCentered(401 + 44, 362, combatShipName(g, r)); !d) return d;
  if (auto d = drawShipStatus(g, 400, 376, r); !d) return d;
  if (auto d = drawGreyDamageBars(g, 400, 376, r); !d) return d;
  if (auto d = drawCrewLevelStars(g, r, 401, 379); !d) return d;
  if (offPage) e.V.SetPageOff();
  sc.lastShipStatus = static_cast<std::int16_t>(r);
  return {};
}

// Restores both panels, the left one first, while clearHoverPanel on its own restores just the
// right one.
Result<void> clearHoverStatus(Game& g, bool offPage) {
  g.e->V.SetPageBack();
  if (auto r = drawLeftPanel(g); !r) return r;
  return clearHoverPanel(g, offPage);
}

Result<void> clearHoverPanel(Game& g, bool offPage) {
  engine::Engine& e = *g.e;
  e.V.SetPageBack();
  greyRightName(g);
  greyRightBody(g);
  if (auto r = drawInternalsDisplay(g, 401, 379); !r) return r;
  if (offPage) e.V.SetPageOff();
  drawScrOf(g).lastShipStatus = kStatusInternals;
  return {};
}

// The name sits at the start of the record and ends at the first zero byte. Without one, the whole
// record would be taken.
std::string combatShipName(Game& g, int record) {
  const auto b = tsp(g, record).bytes();
  const auto end = std::find(b.begin(), b.end(), std::uint8_t{0});
  return {b.begin(), end};
}

Result<void> drawMissiles(Game& g) {
  const tactical& tc = tacticalOf(g);
  // Runs from the last slot to the first, so where missiles overlap the lower slot is on top.
  for (int m = kTmissiles - 1; m >= 0; --m) {
    const tmissile ms = msl(g, m);
    if (auto r = drawMissile(g, m, ms.i16(tmX) - 20 * tc.curX, ms.i16(tmY) - 20 * tc.curY, false);
        !r)
      return r;
  }
  return {};
}

// Gives the row of sc.msl for a weapon, with 16 facings to a row: weapon 20 at facing 3 uses
// picture 16 * 6 + 3 = 99. Weapons not listed share row 0.
int missileKind(int weapon) {
  switch (weapon) {
    case 15:
    case 29:
      return 1;
    case 16:
    case 30:
      return 2;
    case 17:
    case 28:
      return 3;
    case 18:
      return 4;
    case 19:
      return 5;
    case 20:
    case 40:
      return 6;
    default:
      return 0;
  }
}

// Draws one slot as a group of pictures around x and y. Setting anywhere skips the view test and
// lets the group reach down over the panel to row 479. An empty slot draws nothing.
Result<void> drawMissile(Game& g, int slot, std::int64_t x, std::int64_t y, bool anywhere) {
  engine::Engine& e = *g.e;
  const tactical& tc = tacticalOf(g);
  combatScreen& sc = drawScrOf(g);
  const tmissile m = msl(g, slot);
  const int weapon = m.i16(tmWeapon);
  if (weapon <= 0 || !(anywhere || missileInView(g, slot))) return {};
  const int facing = m.u8(tmFacing) % 16;
  picturePtr& pic = sc.msl[u(16 * missileKind(weapon) + facing)];
  const int cls = combatWeaponU8(g, weapon, kWeaponClass);
  const bool atCurrent = m.i16(tmTarget) == tc.cur;
  // Only missiles aimed at the current ship, and those of weapon 19, run through three frames.
  // Adding the slot keeps them out of step with one another.
  const int frame =
      cls != kFighterClass && (atCurrent || weapon == 19) ? (sc.shipFrame + slot) % 3 : 0;
  // Missiles aimed at the current ship stay hidden unless activeMissiles is 1.
  if (atCurrent && sc.activeMissiles != 1) return {};
  // Fighters have their own drawing, so they branch off before the test for a missile picture.
  if (cls == kFighterClass) {
    drawFighter(g, slot, static_cast<int>(x), static_cast<int>(y), anywhere);
    return {};
  }
  if (!pic) return {};
  const int count = pictureCount(g, slot);
  // Used twice: it selects the eight-point table and moves the group by 11 pixels, so a picture at
  // offset 0 starts at x + 11 - 23 = x - 12.
  const int eight = weapon == 18 || cls == 1 ? 1 : 0;
  const missileOffsets at = missileCoords(g, slot, count, eight != 0);
  e.V.SetWindow(0, 0, 639, anywhere ? 479 : kDrawViewBottom);
  e.V.ClipOn();
  for (int i = 0; i < count; ++i) {
    if (auto r = drawFrame(g, x + 11 * eight + at.x[u(i)] - 23, y + 11 * eight + at.y[u(i)] - 23,
                           *pic, frame);
        !r) {
      clipOff(g);
      return r;
    }
  }
  clipOff(g);
  return {};
}

// One picture stands for about five missiles: a count of 12 gives 12 / 5 + 1 = 3. Class 1 stops at
// 9 pictures and class 2 at 4, the largest groups that missileCoords lays out for the two tables.
int pictureCount(Game& g, int slot) {
  const tmissile m = msl(g, slot);
  const int c = m.i16(tmCount) / 5 + 1;
  switch (combatWeaponU8(g, m.i16(tmWeapon), kWeaponClass)) {
    case 1:
      return std::clamp(c, 1, 9);
    case 2:
      return std::clamp(c, 1, 4);
    default:
      return 1;
  }
}

missileOffsets missileCoords(Game& g, int slot, int count, bool eightPoint) {
  missileOffsets out;
  const int f = msl(g, slot).u8(tmFacing) % 16;
  // The smaller groups swap between two sets of points by the stardate, so a group keeps its
  // layout while the stardate stays the same.
  const bool odd = (g.state->Stardate & 1) != 0;
  const auto point = [&](int p) {
    // Each point is a pair of 16-bit values, x and then y. In the eight-point table, facing 2 and
    // point 5 lie at 32 * 2 + 4 * 5 = 84 bytes from the start.
    const std::uint32_t at =
        eightPoint ? kEightPoints + 32 * f + 4 * p : kFourPoints + 16 * f + 4 * p;
    return std::pair<int, int>{g.exe->i16(at), g.exe->i16(at + 2)};
  };
  // Fills the slots from first on. When first is 1, slot 0 keeps the value that missileOffsets
  // starts with, as do all slots for a count that no case lists.
  const auto place = [&](std::initializer_list<int> points, int first) {
    int i = first;
    for (const int p : points) {
      const auto [x, y] = point(p);
      out.x[u(i)] = x;
      out.y[u(i)] = y;
      ++i;
    }
  };
  if (eightPoint) {
    switch (count) {
      case 2:
        place({1, 5}, 0);
        // Two pictures are pulled in to half the distance of the table's points, so that the pair
        // stands closer together.
        for (int i = 0; i < 2; ++i) {
          out.x[u(i)] /= 2;
          out.y[u(i)] /= 2;
        }
        break;
      case 3:
        place(odd ? std::initializer_list<int>{3, 7} : std::initializer_list<int>{1, 5}, 1);
        break;
      case 4:
      case 5:
        // Four pictures fill slots 0 to 3. With five, the start moves to 1 and slot 0 is the extra
        // one. The larger groups use the same subtraction.
        place({1, 3, 5, 7}, count - 4);
        break;
      case 6:
      case 7:
        place({1, 2, 3, 5, 6, 7}, count - 6);
        break;
      case 8:
      case 9:
        place({0, 1, 2, 3, 4, 5, 6, 7}, count - 8);
        break;
      default:
        break;
    }
    return out;
  }
  const int p = odd ? 0 : 1;
  switch (count) {
    case 2:
    case 3:
      // Takes two opposite entries, points 0 and 2 on an odd stardate and 1 and 3 on an even one.
      // A count of 3 starts at slot 1 and leaves slot 0 for the third picture.
      place({p, p + 2}, count - 2);
      break;
    case 4:
      place({0, 1, 2, 3}, 0);
      break;
    default:
      break;
  }
  return out;
}

}  // namespace starmantle::game
