// The fleet screen, screen 4: its entry, its input loop with the field
// table of each pass, its exit, the click on a star of its small map and
// the move order it gives.
#include "game/fleet/fleetscreen.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/main_keys.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/diplomacy/races.h"
#include "game/fleet/fleet_icons.h"
#include "game/fleet/services.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/system_display.h"
#include "gfx/picture.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

// Runs one visit to a screen with ship stacks on a small map and the chosen stack's ships as big
// icons. The entry loads the pictures, resets the shared record g.flt and draws the first page
// behind a fade. Each pass of the loop then rebuilds the input fields, reads a press and a hover,
// offers them to the big icons, the map and the stack icons in turn, and redraws. Field numbers
// hold for one pass only, so fields are added before input is read. The pictures must be loaded
// before that, because the fields take their sizes from them.
constexpr const char* kFleetArchive = "FLEET.LBX";
constexpr std::uint32_t kHelpList = 0x181B3C;
constexpr std::uint32_t kSourcePointers = 0x181FE8;
constexpr std::uint32_t kBlockedFormat = 0x179303;
// One rectangle serves both the placement of the stack icons and the map's click fields, so the
// two stay aligned.
constexpr int kMapX = 15, kMapY = 52, kMapW = 305, kMapH = 182;
// Keys without a field arrive as negative codes, so they cannot collide with field numbers, which
// the loop accepts only above zero.
constexpr std::int64_t kF1 = -1001, kF2 = -1002, kF5 = -1005, kAltF5 = -1105;
constexpr int kBlackHole = 6;

std::size_t fleetscreenAt(int i) { return static_cast<std::size_t>(i); }

bool fleetscreenFleetBoxOpen(Game& g) {
  return g.state->MoveableBoxes[2].Content > g.ms->boxOffFlag[2];
}

std::string starName(Game& g, int star) { return save::CString(g.state->star(star).Name); }

// hStrings n filled with the arguments, as the classic texts are formats.
std::string formatted(Game& g, int n, std::initializer_list<CArg> args) {
  return cSprintf(cFormat(hMessage(g, n)), args);
}

// Drops the answer of the user box and passes on only its error, so it suits messages but not
// questions.
Result<void> box(Game& g, const std::string& text, int kind) {
  auto r = fltUserBox(g, text, kind);
  if (!r) return fail(r.error());
  return {};
}

// The 234 is the same figure that addFleetScreenFields passes for the scroll field; change both
// together.
void resetBar(Game& g) { initialize(g.flt->bar, 5, 234, 0); }

void placeStackIcons(Game& g) { setFltscrnSmallShipIconXYs(g, kMapX, kMapY, kMapW, kMapH); }

// The map scale the icons' placement changes, put back on every way out.
struct mapScaleGuard {
  State& s;
  // Taken when the guard is built, so the guard must exist before the first placeStackIcons of the
  // visit.
  std::int16_t saved;
  ~mapScaleGuard() { s.CurMapScale = saved; }
};

}  // namespace

// Turns status 2 into status 0 and clears the waiting time, for leaders of any owner. The loop
// calls it when the return button is pressed, not on the way to the officers' screen.
void moveFromLimboToPool(Game& g) {
  for (Leader& l : g.state->Leaders) {
    if (l.Status != 2) continue;
    l.Status = 0;
    l.ETA = 0;
  }
}

// Counts a leader of any type, as long as the player owns it and its status is not negative. The
// result decides whether the officers' area is a real button or a hidden field that only brings up
// a message.
bool atLeastOneOfficer(Game& g) {
  const State& s = *g.state;
  return std::ranges::any_of(
      s.Leaders, [&](const Leader& l) { return l.Owner == s.PlayerNum && l.Status >= 0; });
}

void clearFleetBoxSelectedShipStatus(Game& g) { g.fb->selection.fill(0); }

Result<void> reloadFleetScreen(Game& g) {
  fltScreen& f = *g.flt;
  const State& s = *g.state;
  // The position in this array is the entry number in the archive: background is 0, scannedBox is
  // 18. A pointer inserted in the middle would shift every picture after it.
  fltPicture* first[] = {&f.background, &f.scrollThumb, &f.upBtn,       &f.prevBtn,
                         &f.nextBtn,    &f.downBtn,     &f.allBtn,      &f.relocateBtn,
                         &f.scrapBtn,   &f.supportPic,  &f.combatPic,   &f.officersBtn,
                         &f.returnBtn,  &f.dimAll,      &f.dimRelocate, &f.dimScrap,
                         &f.dimOff,     &f.selectedBox, &f.scannedBox};
  for (int i = 0; i < 19; ++i) {
    auto pic = cached(g, kFleetArchive, i);
    if (!pic) return fail(pic.error());
    *first[i] = *pic;
  }
  allocateFltscrnNextScreenSeg(g);
  // officerPics and officerIDs are parallel lists, so both are emptied before either is filled
  // again.
  f.officerPics.clear();
  f.officerIDs.fill(0);
  for (int i = 0; i < kMaxLeaders; ++i) {
    const Leader& l = s.Leaders[fleetscreenAt(i)];
    if (l.Owner != s.PlayerNum || l.Status != 1 || l.Type != 0) continue;
    // Leader pictures start at entry 45, so a leader whose Picture is 3 uses entry 48.
    auto pic = cached(g, kFleetArchive, 45 + l.Picture);
    if (!pic) return fail(pic.error());
    // The id is stored at the list's size before the push, which gives both the same index. If
    // leaders 3 and 9 qualify, slots 0 and 1 hold 3 and 9.
    f.officerIDs[f.officerPics.size()] = static_cast<std::int16_t>(i);
    f.officerPics.push_back(*pic);
  }
  if (auto r = reloadSmallShipIcons(g, kFleetArchive, 19); !r) return r;
  for (int i = 0; i < 11; ++i) {
    auto pic = cached(g, kFleetArchive, 34 + i);
    if (!pic) return fail(pic.error());
    f.galaxyStars[fleetscreenAt(i)] = *pic;
  }
  // The small map draws its dots from the galaxy map state's fleet set.
  g.ms->galaxyMap.fleetStarSeg = f.galaxyStars;
  return {};
}

// Adds the fields that fit the present selection, stack owner and mode, and records their numbers.
// Callers clear the engine's fields first. Resetting f.fields at the start keeps a number from an
// earlier pass from matching a new press.
Result<void> addFleetScreenFields(Game& g) {
  fltScreen& f = *g.flt;
  engine::Engine& e = *g.e;
  const State& s = *g.state;
  f.fields = fltFields{};
  const bool mine = f.stackOwner == s.PlayerNum;
  // The buttons of rows 1 to 7 stop at the first failure, which is told
  // after the scroll arrows are handed to the bar.
  Result<void> buttons;
  const auto button = [&](std::int64_t& field, bool want, int x, int y, const fltPicture& pic,
                          const char* key) {
    // After one failure the later calls do nothing, so the first error is the one returned. A
    // button that is not wanted leaves its field at the reset value.
    if (!buttons || !want) return;
    auto r = engine::AddButtonField(e, x, y, "", pic.get(), key, 40);
    if (!r) {
      buttons = fail(r.error());
      return;
    }
    field = *r;
  };
  // Scrapping needs a selection in the player's own stack, and it is withheld while relocation
  // stars are being picked.
  f.addScrap = f.nSelected > 0 && mine && f.relocateMode != 1;
  button(f.fields.scrap, f.addScrap, 549, 380, f.scrapBtn, "S");
  f.addAll = f.nBig > 0 && mine && f.relocateMode != 1;
  button(f.fields.all, f.addAll, 348, 380, f.allBtn, "A");
  button(f.fields.ret, true, 556, 430, f.returnBtn, "\x1b");
  // Twenty icons fill the grid of 4 columns and 5 rows, so the arrows appear from the 21st ship
  // on.
  const bool arrows = f.nPlayerShips > 0 && f.nBig > 20;
  button(f.fields.up, arrows, 606, 59, f.upBtn, "-");
  button(f.fields.down, arrows, 605, 325, f.downBtn, "+");
  button(f.fields.prev, f.nPlayerShips > 0, 19, 249, f.prevBtn, ",");
  button(f.fields.next, f.nPlayerShips > 0, 283, 249, f.nextBtn, ".");
  f.bar.upField = f.fields.up;
  f.bar.downField = f.fields.down;
  if (!buttons) return buttons;

  // Mode 2 means a merge is waiting for its star; without this field neither a click nor R can
  // switch to picking pairs meanwhile.
  if (f.relocateMode == 2) {
    f.fields.relocate = 0;
  } else {
    // The corners are inclusive, hence the minus one: a picture 60 wide covers x 441 to 500. A
    // missing picture counts as size zero instead of being dereferenced.
    const int w = f.relocateBtn ? f.relocateBtn->Width : 0,
              h = f.relocateBtn ? f.relocateBtn->Height : 0;
    auto r = engine::AddHiddenField(e, 441, 380, 441 + w - 1, 380 + h - 1, "R", 40);
    if (!r) return fail(r.error());
    f.fields.relocate = *r;
  }
  f.addOfficers = atLeastOneOfficer(g);
  if (f.addOfficers) {
    auto r = engine::AddButtonField(e, 342, 430, "", f.officersBtn.get(), "L", 40);
    if (!r) return fail(r.error());
    f.fields.officers = *r;
  } else {
    // The same area stays clickable without officers, so that the loop can answer the click with
    // message 121.
    const int w = f.officersBtn ? f.officersBtn->Width : 0,
              h = f.officersBtn ? f.officersBtn->Height : 0;
    auto r = engine::AddHiddenField(e, 342, 430, 342 + w - 1, 430 + h - 1, "", 41);
    if (!r) return fail(r.error());
    f.fields.officers = *r;
  }
  if (auto r = addFltscrnSmallIconFields(g); !r) return r;
  // Without a chosen stack there are no big icons to click and no row count to give the bar.
  if (f.smallPtr >= 0) {
    auto r = fleetScreenBigIconFields(g, 605, 86, 14, 234);
    if (!r) return fail(r.error());
    f.fields.scroll = *r;
    f.bar.rows = f.nRows;
  }
  if (auto r = addGalaxyMapFields2(g, kMapX, kMapY, kMapW, kMapH, 0, 0, true); !r) return r;
  // These two numbers are kept outside f.fields, so the reset at the top does not cover them.
  f.supportBtn = f.combatBtn = kNoFltField;
  if (f.nPlayerShips > 0) {
    auto sup =
        engine::AddRadioButtonField(e, 425, 435, "", f.supportPic.get(), &f.supportStatus, "U", 41);
    if (!sup) return fail(sup.error());
    f.supportBtn = *sup;
    auto com =
        engine::AddRadioButtonField(e, 487, 435, "", f.combatPic.get(), &f.combatStatus, "C", 41);
    if (!com) return fail(com.error());
    f.combatBtn = *com;
  }
  // Covers all 640 by 480 pixels. Its number is not kept, so none of the loop's button tests can
  // match it.
  auto whole = engine::AddHiddenField(e, 0, 0, 639, 479, "", 0);
  if (!whole) return fail(whole.error());
  return {};
}

// Keeps the fixed help entries and adds areas for the part of the icon grid that is empty, all
// leading to help entry 360. With no icons one large area covers the grid; with 20 or more nothing
// is added.
void setFleetScreenHelpList(Game& g, int added) {
  auto list = helpListAt(g, kHelpList, 32);
  // The min stops resize from padding a shorter list with blank entries.
  list.resize(std::min<std::size_t>(list.size(), 12));
  if (added > 0) {
    for (int p = added; p < 20; ++p) {
      // With 5 icons the first empty slot is p = 5: column 1, row 1, so its corner is 406, 116.
      const std::int64_t x1 = 342 + 64 * (p % 4), y1 = 52 + 64 * (p / 4);
      list.push_back({360, x1, y1, x1 + 64, y1 + 62});
    }
  } else {
    list.push_back({360, 344, 53, 591, 353});
  }
  g.e->f.SetHelpList(std::move(list));
}

// Orders the chosen ships to the star, or tells the player why they cannot go. The move check is
// kept in the fleet box's record in either case. A list that is not usable ends the call without a
// message.
Result<void> fltscrnMoveShips(Game& g, int star) {
  fltScreen& f = *g.flt;
  State& s = *g.state;
  auto list = buildFltscrnShipList(g);
  if (!list) return fail(list.error());
  if (!list->usable) return {};
  const std::span<const std::int16_t> ships(f.shipList.data(), f.shipList.size());
  const shipMoveInfo info = shipsTryToMoveTo(g, ships, star);
  g.fb->moveInfo = info;
  if (info.canMove) {
    makeShipsMoveTo(g, ships, star, info);
    // A move can change which ships form a stack, so the icons are rebuilt and then placed again.
    // Only after that is the selection cleared and a full redraw requested.
    buildShipIcons(g);
    placeStackIcons(g);
    f.oldSmallPtr = -1;
    g.fullDrawScreen = true;
    setFltscrnBigIcons(g, 0);
    return {};
  }
  // The reasons are tried in a fixed order: blocked, then flux if the star is within range, then
  // range itself. Any other refusal within range stays silent.
  if (info.blocked) {
    const std::string text =
        cSprintf(cFormat(g.exe->cstring(kBlockedFormat)), {hMessage(g, 33), starName(g, star)});
    return box(g, text, 3);
  }
  if (!info.outOfRange) {
    if (info.flux) return box(g, hMessage(g, 36), 3);
    return {};
  }
  // The range message names the star, so a player who has neither visited it nor is omniscient
  // gets text 145, which takes no name.
  if (!playerHasVisited(s, s.PlayerNum, star) && !playerIsOmniscient(g, s.PlayerNum))
    return box(g, hMessage(g, 145), 3);
  return box(g, formatted(g, 144, {starName(g, star)}), 3);
}

// The modes are tried before the ordinary move: a merge takes the click first, then the picking of
// relocation pairs. source and destination belong to the caller, so that a half-chosen pair
// survives from one pass to the next.
Result<void> fleetScreenStarClicked(Game& g, int star, std::int16_t& source,
                                    std::int16_t& destination) {
  fltScreen& f = *g.flt;
  const State& s = *g.state;
  if (f.merging) {
    // A merge lasts for one click: mode and pointer are put back before the message is shown.
    f.merging = 0;
    f.relocateMode = 0;
    setRelocationPointer(g, false);
    setAllStarRelocations(g, star);
    source = destination = -1;
    return box(g, formatted(g, 119, {starName(g, star)}), 0);
  }
  if (f.relocateMode == 1) return starRelocation(g, source, destination, star);
  // This follows the relocation branch because that branch has its own black hole messages.
  if (s.star(star).SpectralClass == kBlackHole) return box(g, hMessage(g, 120), 3);
  const int ship = firstSelectedShip(g);
  if (ship < 0) return {};
  // Only the first selected ship is tested here, and a refusal names its design.
  if (s.ship(ship).Owner == s.PlayerNum && canOrderShip(s, ship)) return fltscrnMoveShips(g, star);
  return box(g, formatted(g, 117, {save::CString(s.ship(ship).Design.Name)}), 0);
}

// Owns the whole visit. Errors return at once, while a normal exit sets leaving, finishes the
// current pass without drawing, and then runs the clean-up below the loop.
Result<void> fleetScreen(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  fltScreen& f = *g.flt;
  mainScreenState& ms = *g.ms;
  const mapScaleGuard scale{s, s.CurMapScale};

  if (g.sd->hasLoaded) g.sd->loaded.clear();
  g.fb->curBar = nullptr;
  // The grid's origin and shape; maxIcons is cols times rows and must agree with the 20 used for
  // the arrows and the help areas.
  f.xOff = 347;
  f.yOff = 53;
  f.cols = 4;
  f.rows = 5;
  f.maxIcons = 20;
  // relocateMode is 0 for none, 1 while a source and destination are picked and 2 while a merge
  // waits for its star. merging is set together with mode 2.
  f.relocateMode = 0;
  f.merging = 0;
  if (auto r = reloadFleetScreen(g); !r) return r;
  // The lambda holds g by reference, so g must outlive the registration.
  e.f.AssignAutoFunction([&g] { return drawFleetScreen(g); }, 1);
  e.f.ActivateAutoFunction();
  ms.drawingOfficerPopup = false;
  g.fb->overlayX = g.fb->overlayY = -1;
  ms.galaxyMap.colonyPalette = false;
  ms.galaxyMap.starAnimCount = 0;
  f.nBig = f.nAdded = f.nSelected = 0;
  f.nRows = 0;
  f.scannedSmall = f.scannedBig = -1;
  f.nPlayerShips = static_cast<std::int16_t>(nPlayerShips(g, s.PlayerNum));
  placeStackIcons(g);
  setInitialStackPointer(g);
  g.ub->globalVar = 0;
  f.skipDrawShips = 1;
  engine::ClearFields(e);
  std::int16_t source = -1, destination = -1;
  if (auto r = addFleetScreenFields(g); !r) return r;
  resetBar(g);
  setFleetScreenHelpList(g, f.nAdded);
  // Field drawing stays off until the fade-in is done, which is why the two filter pictures are
  // drawn by hand below.
  e.f.DisableDrawAllFields();
  e.V.SetRefreshStencil();
  ms.drawFleetScreenToBack = true;

  engine::SetMouseList(e, engine::hiddenPointerList());
  // The palette is swapped only after the fade-out, so the change of colours is not seen.
  if (auto r = engine::FastFadeOut(e); !r) return r;
  if (auto r = engine::LoadPalette(e, 8, 0, 255); !r) return r;
  engine::SetPaletteChanges(e, 0, 255);
  // f.big[0] holds a ship only when nBig is above zero; its owner picks the ship palette.
  if (f.nPlayerShips > 0 && f.nBig > 0)
    if (auto r = loadPlayerShipPalette(g, shipOwner(s, f.big[0].ship)); !r) return r;
  if (auto r = engine::darken(e, 100); !r) return r;
  e.V.SetPageOff();
  if (auto r = drawFleetScreen(g); !r) return r;
  if (f.nPlayerShips > 0) {
    for (auto [pic, x] : {std::pair{f.supportPic, 425}, std::pair{f.combatPic, 487}}) {
      if (!pic) continue;
      // Picks frame 1 when there are at least two frames and frame 0 otherwise; the max keeps a
      // picture with no frames from giving -1.
      pic->CurrentFrame = std::max(std::min(pic->Frames, 2) - 1, 0);
      if (auto r = engine::Draw(e, x, 435, *pic); !r) return r;
    }
  }
  engine::ClearPaletteChanges(e, 0, 255);
  if (auto r = engine::TogglePages(e); !r) return r;
  engine::SetMouseList(e, engine::defaultPointerList());
  if (auto r = engine::FastFadeIn(e); !r) return r;
  e.f.EnableDrawAllFields();

  for (bool leaving = false; !leaving;) {
    f.selPaint = -1;
    engine::ClearFields(e);
    if (auto r = addFleetScreenFields(g); !r) return r;
    // Pairs with ReleaseTime at the end of the pass to pace the loop.
    engine::MarkTime(e);
    auto pressed = engine::getInput(e);
    if (!pressed) return fail(pressed.error());
    auto hovered = engine::ScanInput(e);
    if (!hovered) return fail(hovered.error());
    const std::int64_t in = *pressed, scan = *hovered;
    bool filtered = false, reset = false;

    if (in < 0) {
      // While pairs are being picked, any negative code drops the pair and ends the mode, before
      // Alt+F5 or F5 is looked at. F1 and F2 still step the stack further down.
      if (f.relocateMode == 1) {
        source = destination = -1;
        f.relocateMode = 0;
        engine::SetMouseList(e, engine::defaultPointerList());
      } else if (in == kAltF5) {
        clearAllStarRelocations(g);
        if (auto r = box(g, hMessage(g, 118), 0); !r) return r;
      } else if (in == kF5) {
        f.merging = f.merging ? 0 : 1;
        f.relocateMode = f.merging ? 2 : 0;
        setRelocationPointer(g, f.merging != 0);
      }
    }

    // Big icons react only in the player's own stack. Kind 4 is a hover and kind 1 opens the
    // ship's detailed view, which has the help list switched off around it.
    if (f.stackOwner == s.PlayerNum) {
      const bigIconScan big = scanFltscrnBigIcons(g, scan, in);
      if (big.kind == 4) {
        ms.galaxyMapScannedStar = -1;
        f.scannedSmall = -1;
        f.scannedBig = static_cast<std::int16_t>(big.icon);
      } else if (big.kind == 1) {
        e.f.DeactivateHelpList();
        if (auto r = detailedViewShipRec(g, f.big[fleetscreenAt(big.icon)].ship); !r) return r;
        setFleetScreenHelpList(g, f.nAdded);
        g.fullDrawScreen = true;
      }
    }

    const galaxyMapInput star = scanGalaxyMapFields(g, scan, in);
    if (star.kind == 4) {
      f.scannedSmall = -1;
      ms.galaxyMapScannedStar = static_cast<std::int16_t>(star.hovered);
    } else if (star.kind == 0) {
      if (auto r = fleetScreenStarClicked(g, star.clicked, source, destination); !r) return r;
    }

    // Remembered so that a click on the stack already shown does not count as a change of stack.
    const std::int16_t before = f.smallPtr;
    const smallIconScan icon = scanSmallShipIcons(g, scan, in);
    if (icon.kind == 0) {
      g.fullDrawScreen = true;
      f.bar.pos = f.bar.track;
      if (f.smallPtr != before) {
        f.skipDrawShips = 1;
        f.scannedBig = -1;
      }
    } else if (icon.kind == 4) {
      ms.galaxyMapScannedStar = -1;
      f.scannedSmall = static_cast<std::int16_t>(icon.icon);
    }

    // A field that was not added is not positive, and the test above zero keeps it from matching
    // an input of 0.
    const auto is = [in](std::int64_t field) { return field > 0 && in == field; };
    // Works as a toggle: with 3 of 5 ships selected it selects all, with 5 of 5 it clears them.
    if (is(f.fields.all) && f.nBig > 0 && shipOwner(s, f.big[0].ship) == s.PlayerNum)
      setFltscrnBigIcons(g, f.nSelected != f.nBig ? 1 : 0);

    if (is(f.fields.ret)) {
      g.currentScreen = kScreenMain;
      engine::ClearFields(e);
      e.f.DeactivateAutoFunction();
      ms.galaxyMapScannedStar = -1;
      moveFromLimboToPool(g);
      leaving = true;
    }

    if (is(f.fields.scrap)) {
      const auto ships = buildScrapList(g);
      auto scrapped = scrapShips(g, s.PlayerNum, ships, true);
      if (!scrapped) return fail(scrapped.error());
      f.oldSmallPtr = -1;
      g.fullDrawScreen = true;
      // The answer is 0 when the player declined, so both tests are needed before the stack is
      // treated as gone and the icons are rebuilt.
      if (nFltscrnShipsSelected(g) == f.nBig && *scrapped == 1) {
        f.nBig = 0;
        ms.galaxyMapScannedStar = -1;
        buildShipIcons(g);
        placeStackIcons(g);
        setSmallShipStackPointer(g, false);
      }
      f.scannedBig = -1;
      // Refreshed after scrapping because this count decides which buttons the next pass adds.
      f.nPlayerShips = static_cast<std::int16_t>(nPlayerShips(g, s.PlayerNum));
    }

    if (is(f.fields.officers)) {
      if (f.addOfficers) {
        g.currentScreen = 29;
        g.returnScreen = 4;
        g.screenData[4] = g.sd->starID;
        leaving = true;
      } else if (auto r = box(g, hMessage(g, 121), 0); !r) {
        return r;
      }
    }

    if (is(f.fields.down)) scrollBarDown(f.bar);
    if (is(f.fields.up)) scrollBarUp(f.bar);

    if (is(f.fields.relocate)) {
      if (f.relocateMode == 0) {
        engine::SetMouseList(e, exeMouseList(g, kSourcePointers, 4));
        f.relocateMode = 1;
      } else if (f.relocateMode == 1) {
        engine::SetMouseList(e, engine::defaultPointerList());
        f.relocateMode = 0;
        // Leaving the mode halfway forgets the source, so the next pair starts afresh.
        source = destination = -1;
      }
    }

    const bool next = is(f.fields.next) || in == kF2, prev = is(f.fields.prev) || in == kF1;
    if ((next || prev) && f.smallPtr >= 0) {
      const std::int16_t was = f.smallPtr;
      if (next)
        nextShipIcon(g);
      else
        previousShipIcon(g);
      // The step may land on the same stack; then there is nothing to redraw or reset.
      if (f.smallPtr != was) {
        f.skipDrawShips = 1;
        f.scannedBig = -1;
        g.fullDrawScreen = true;
        reset = true;
      }
    }

    const bool support = is(f.supportBtn), combat = is(f.combatBtn);
    if (support || combat) {
      // At least one filter stays on: if only support was on and it is switched off, combat is
      // switched on.
      if (support && !f.supportStatus && !f.combatStatus) f.combatStatus = 1;
      if (combat && !f.supportStatus && !f.combatStatus) f.supportStatus = 1;
      // If the chosen stack has no ship left to show under the new filter, the choice moves one
      // icon on. The range test guards the index into the stacks.
      if (f.smallPtr >= 0 && f.smallPtr < g.stacks->count &&
          fltscrnShipsToBeDisplayed(g, g.stacks->start[fleetscreenAt(f.smallPtr)]) == 0)
        stepShipIcon(g, 1);
      f.bar.pos = f.bar.track;
      f.skipDrawShips = 1;
      g.fullDrawScreen = true;
      f.bar.first = -1;
      filtered = true;
    }

    setFleetScreenHelpList(g, f.nAdded);
    if (!leaving) {
      // Counted after all handlers have run, since the next pass offers the scrap button by this
      // number.
      if (f.smallPtr >= 0) f.nSelected = static_cast<std::int16_t>(updateSelectionFlags(g));
      if (!filtered) {
        e.V.SetPageOff();
        if (auto r = drawFleetScreen(g); !r) return r;
        if (auto r = engine::TogglePages(e); !r) return r;
      }
    }
    if (reset) resetBar(g);
    if (auto r = engine::ReleaseTime(e, 1); !r) return r;
  }

  // The fleet box of the main map must follow the stack chosen here; with none chosen its
  // selection is cleared and it is closed.
  if (fleetscreenFleetBoxOpen(g)) {
    g.fb->stack = f.smallPtr;
    if (f.smallPtr < 0) {
      clearFleetBoxSelectedShipStatus(g);
      vanishFleetMovementBox(g);
    }
  }
  // The player may leave in the middle of picking stars, with another pointer still set.
  engine::SetMouseList(e, engine::defaultPointerList());
  ms.reloadedShipPalette = false;
  return {};
}

}  // namespace starmantle::game
