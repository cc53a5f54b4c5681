// The leaders screen's drawing: the fade-in, the back page with the
// portraits and the frame, and each frame the system display or the ship
// grid, the galaxy map with the stacks, the leaders' panels, the buttons'
// states, the hire cost, the star or ship line and the map highlights.
#include "game/fleet/leaders_draw.h"

#include <algorithm>
#include <string>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/box_text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/design/services.h"
#include "game/fleet/fleet_icons.h"
#include "game/fleet/fleetscreen.h"
#include "game/fleet/leader_popups.h"
#include "game/fleet/leaders.h"
#include "game/fleet/leaders_state.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/poplimits.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/sysdisplay.h"
#include "game/galaxy/system_display.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// Holds the address of the archive's name rather than the name: getOfficerPictures reads a 32-bit
// value here and then the string it points to. The format below is read directly at its address.
constexpr std::uint32_t kLeadersDrawLeaderArchiveName = 0x182278;
constexpr std::uint32_t kLineColours = 0x182284;
constexpr std::uint32_t kLeadersDrawGovernorFormat = 0x179AFB;
constexpr int kLeadersDrawMapX = 306, kLeadersDrawMapY = 235, kLeadersDrawMapW = 318,
              kLeadersDrawMapH = 169;

bool leadersDrawShipView(Game& g) { return g.ms->officerScrnType == 0; }

// Reads eight colour bytes from the game's image; entries of the set past the eighth, if it has
// more, stay zero.
engine::ColorSet lineColours(Game& g) {
  auto b = g.exe->bytes(kLineColours, 8);
  engine::ColorSet c{};
  std::copy_n(b.begin(), 8, c.begin());
  return c;
}

// A picture that is not loaded draws nothing and is no error. The frame is clamped to those the
// picture has, so asking for frame 1 of a single-frame button draws frame 0. The choice stays set
// on the shared picture after the call.
Result<void> drawFrame(Game& g, const offPicture& pic, std::int64_t x, std::int64_t y, int frame) {
  if (!pic) return {};
  pic->CurrentFrame = std::clamp(frame, 0, std::max<int>(pic->Frames, 1) - 1);
  return engine::Draw(*g.e, x, y, *pic);
}

}  // namespace

// A number outside 0 to 66 names no leader, so callers may pass a post's -1 straight in. One turn
// left takes message 146 and more take 147, which keeps singular and plural apart.
std::string postWithLeader(Game& g, const std::string& post, int leader) {
  if (leader < 0 || leader >= 67) return post;
  const save::Leader& l = g.state->leader(leader);
  const std::string name = save::CString(l.Name);
  if (l.ETA <= 0) return cSprintf(g.exe->cstring(kLeadersDrawGovernorFormat), {post, name});
  return cSprintf(hMessage(g, l.ETA == 1 ? 146 : 147), {post, name, static_cast<int>(l.ETA)});
}

// The mask keeps the colour within the eight table entries. A base of 73 gives 74 to 78, while
// base 32 takes its own range, 8 to 22.
std::pair<int, int> highlightColours(Game& g, int owner) {
  if (owner < 0 || owner > 7) return {33, 38};
  const int b = kBannerColorBase[u(g.state->player(owner).Color & 7)];
  if (b == 32) return {8, 22};
  return {b + 1, b + 5};
}

// Needs the list of leaders built first, as it follows officerIDs. Slots 0 to 3 of ldrpict take
// the portraits and slot + 4 the picture shown while that leader is travelling or has status 4. A
// leader whose Picture is 5 gets archive entry 148 there.
Result<void> getOfficerPictures(Game& g) {
  offScreen& o = *g.off;
  const fltScreen& f = *g.flt;
  const std::string archive = g.exe->cstring(g.exe->u32(kLeadersDrawLeaderArchiveName));
  for (int slot = 0; slot < o.nOfficers && slot < kOfficerSlots; ++slot) {
    const int leader = f.officerIDs[u(slot)];
    if (leader < 0) continue;
    auto p = loadOfficerPicture(g, leader, 0);
    if (!p) return fail(p.error());
    o.ldrpict[u(slot)] = *p;
    auto away = picture(g, archive, 143 + g.state->leader(leader).Picture);
    if (!away) return fail(away.error());
    o.ldrpict[u(slot + 4)] = *away;
  }
  return {};
}

// Palette and pages are changed while the screen is black. Setting drawToBack makes the
// drawOfficerScreen call below build the back page anew, and the fields stay off until the new
// page has faded in.
Result<void> fadeIntoLeadersScreen(Game& g) {
  engine::Engine& e = *g.e;
  offScreen& o = *g.off;
  e.f.DisableDrawAllFields();
  e.V.SetRefreshStencil();
  e.V.dump = 0;
  o.drawToBack = 1;
  engine::SetMouseList(e, engine::hiddenPointerList());
  if (auto r = engine::FastFadeOut(e); !r) return r;
  if (auto r = engine::LoadPalette(e, 8, 0, 255); !r) return r;
  engine::SetPaletteChanges(e, 0, 255);
  const fltScreen& f = *g.flt;
  // The stack number is checked before it indexes the stacks, since -1 stands for none. The
  // stack's first ship gives the owner whose ship palette is loaded, over the general one loaded
  // above.
  if (leadersDrawShipView(g) && f.smallPtr >= 0 && f.smallPtr < g.stacks->count) {
    const int owner = shipStackOwner(g, g.stacks->start[u(f.smallPtr)]);
    if (auto r = loadPlayerShipPalette(g, owner); !r) return r;
  }
  if (auto r = engine::DarkenPalette(e, 100); !r) return r;
  e.V.SetPageOff();
  if (auto r = drawOfficerScreen(g); !r) return r;
  engine::ClearPaletteChanges(e, 0, 255);
  if (auto r = engine::TogglePages(e); !r) return r;
  engine::SetMouseList(e, engine::defaultPointerList());
  if (auto r = engine::FastFadeIn(e); !r) return r;
  e.f.EnableDrawAllFields();
  return {};
}

// Paints what stays the same between frames. The portraits go down first and the background over
// them, so the background's frame covers their edges. A change of leaders, their travel or the
// view shows here only after one of the redraw flags is set.
Result<void> drawOfficerScreenToBack(Game& g) {
  engine::Engine& e = *g.e;
  offScreen& o = *g.off;
  const State& s = *g.state;
  const fltScreen& f = *g.flt;
  e.V.SetPageBack();
  e.V.ResetWindow();
  e.V.ClipOff();
  e.V.Fill(0, 0, 639, 479, 0);
  for (int slot = 0; slot < o.nOfficers && slot < kOfficerSlots; ++slot) {
    const int leader = f.officerIDs[u(slot)];
    const offPicture& p = o.ldrpict[u(slot)];
    if (leader < 0 || !p) continue;
    const save::Leader& l = s.leader(leader);
    const offPicture& shown = l.ETA > 0 || l.Status == 4 ? o.ldrpict[u(slot + 4)] : p;
    if (!shown) continue;
    // Centres the portrait in a 75 by 90 window whose slots are 109 pixels apart. A 65 by 80
    // portrait in slot 1 lands at x 5 + 12 = 17 and y 109 + 5 + 37 = 151. The portrait's size also
    // places the picture that replaces it.
    const std::int64_t x = (75 - p->Width) / 2 + 12, y = 109 * slot + (90 - p->Height) / 2 + 37;
    if (auto r = engine::Draw(e, x, y, *shown); !r) return r;
  }
  if (o.background) {
    if (auto r = engine::Draw(e, 0, 0, *o.background); !r) return r;
  }
  const offPicture& title = leadersDrawShipView(g) ? o.fleet : o.colony;
  if (title) {
    if (auto r = engine::Draw(e, 300, 12, *title); !r) return r;
  }
  // Later frames start from this copy, so the two flags are cleared to avoid painting it again.
  // fullDraw is not cleared here and forces a repaint for as long as it stays set.
  e.V.CopyBackToOff();
  o.drawToBack = 0;
  g.fullDrawScreen = false;
  e.V.SetPageOff();
  return {};
}

Result<void> offscrnSystemPopup(Game& g, int star) {
  State& s = *g.state;
  const int me = s.PlayerNum;
  if (star >= 0 && star < s.NumStars && s.star(star).SpectralClass != 6) {
    const save::Player& p = s.player(me);
    // Visited holds one bit per player: player 2 knows the star when bit 2 is set. Either of the
    // other two conditions opens the display without a visit.
    if (((s.star(star).Visited >> me) & 1) != 0 || p.GalacticLore != 0 || p.Picks[27] != 0) {
      if (auto r = initSystemDisplay(g, star); !r) return r;
    }
  }
  if (star < 0) {
    logOnce(g, "Draw_System_Display_Popup_ for no star is not ported");
    return {};
  }
  // The flag holds only for this one call and is cleared before the result is returned, so a
  // failed draw does not leave it set.
  g.sd->offscreen = true;
  auto r = drawSystemDisplayPopup(g, star, false, "", 306, 17, 0, 0);
  g.sd->offscreen = false;
  return r;
}

// scannedBig indexes the big icons, not the ships, so the ship's number is taken from the icon.
// The fitted style has to be set before the line is printed.
Result<void> printScannedShipName(Game& g) {
  engine::Engine& e = *g.e;
  const fltScreen& f = *g.flt;
  if (!e.text || f.scannedBig < 0) return {};
  const int ship = f.big[u(f.scannedBig)].ship;
  const save::Ship& sh = g.state->ship(ship);
  font::Printer& p = e.text->P;
  p.OutlineColor = 0;
  const std::string name = save::CString(sh.Design.Name);
  const std::string text = sh.Officer == -1 ? name : postWithLeader(g, name, sh.Officer);
  setFittedFontStyle(g, text, 3, 4, 1, 204, 2, lineColours(g));
  return e.text->PrintCentered(466, 211, text);
}

// The scanned star is marked at the fixed scale 1591 by 2366; the offsets and divisors passed in
// move only the box of the star shown in the colony view.
Result<void> doOfficerScreenStuff(Game& g, int dx, int dy, int sx, int sy) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  const offScreen& o = *g.off;
  const mainScreenState& ms = *g.ms;
  const int me = s.PlayerNum;
  const int scale = s.MaxMapScale != 0 ? s.MaxMapScale : 1;
  // Both divisions drop their fractions, so their order matters. With a map scale of 10 and a
  // divisor of 1591, X 253 gives 25300, then 253000 / 1591 = 159, and 301 is added for 460.
  const auto point = [&](int star, int ddx, int ddy, int dsx, int dsy) {
    const save::Star& st = s.star(star);
    return std::pair<std::int64_t, std::int64_t>{
        (st.X * 1000 / scale) * 10 / dsx + 301 + ddx, (st.Y * 1000 / scale) * 10 / dsy + 230 + ddy};
  };
  const int scannedStar = ms.galaxyMapScannedStar;
  if (scannedStar >= 0 && scannedStar < s.NumStars && e.text) {
    const save::Star& st = s.star(scannedStar);
    const auto [first, last] = highlightColours(g, st.Owner);
    const engine::ColorSet colours = fontColors2(g, 3, static_cast<std::uint8_t>(first),
                                                 static_cast<std::uint8_t>(last));
    const auto [x, y] = point(scannedStar, 0, 0, 1591, 2366);
    box(g, x, y, 11, 12, 1, 113);
    font::Printer& p = e.text->P;
    p.SetStyleShadow(3, colours, 0);
    const save::Player& pl = s.player(me);
    // A star the player does not know still gets its box, but message 148 stands in for its name
    // and governor.
    const bool known = ((st.Visited >> me) & 1) != 0 || pl.GalacticLore != 0 || pl.Picks[27] != 0;
    const std::string text = known ? starWithGovernor(g, scannedStar) : hMessage(g, 148);
    setFittedFontStyle(g, text, 3, 1, 1, 203, 2, colours);
    if (auto r = e.text->PrintCentered(466, 418, text); !r) return r;
  }
  if (!leadersDrawShipView(g) && o.starShown >= 0) {
    const auto [x, y] = point(o.starShown, dx, dy, sx, sy);
    // The star chosen as a post pulses through the colours from flashValue, which
    // drawOfficerScreen steps; a star merely shown keeps colour 30.
    box(g, x, y, 11, 12, 1,
        static_cast<std::uint8_t>(o.starShown == o.starChosen ? o.flashValue + 110 : 30));
  }
  return {};
}

Result<void> drawOfficerScreen(Game& g) {
  engine::Engine& e = *g.e;
  offScreen& o = *g.off;
  fltScreen& f = *g.flt;
  mainScreenState& ms = *g.ms;
  const State& s = *g.state;
  // The back page must be ready before anything else, because all the later drawing lies on top of
  // it.
  if (o.drawToBack != 0 || g.fullDrawScreen || o.fullDraw != 0) {
    if (auto r = drawOfficerScreenToBack(g); !r) return r;
  }
  e.V.ResetWindow();
  e.V.ClipOff();
  if (!leadersDrawShipView(g)) {
    if (auto r = offscrnSystemPopup(g, o.starShown); !r) return r;
  } else if (o.skipShips != 0) {
    // Leaves out the scroll bar and big icons for one frame only.
    o.skipShips = 0;
  } else {
    auto moved = drawGenericVerticalScrollBar(g, f.bar, [&g] { return fillFltscrnScrollBar(g); });
    if (!moved) return fail(moved.error());
    // After scrolling, the same index may stand for another ship, so the scanned icon is forgotten
    // before its name could be printed.
    if (*moved) f.scannedBig = -1;
    if (f.smallPtr >= 0) {
      if (auto r = drawFltscrnBigShipIcons(g, 29); !r) return r;
    }
  }
  if (auto r = drawGalaxyMapBox(g, nullptr, kLeadersDrawMapX, kLeadersDrawMapY, kLeadersDrawMapW,
                                kLeadersDrawMapH, 0, 0, 0, 0, 1, 0);
      !r)
    return r;
  // Drawn after the map box, which would otherwise cover the highlights; the stacks then go over
  // both.
  if (auto r = doOfficerScreenStuff(g, 0, 0, 1591, 2366); !r) return r;
  drawFltscrnShipDestinationLines(g, 29);
  if (auto r = drawFltscrnSmallShipIcons(g); !r) return r;
  if (f.scannedSmall >= 0) {
    if (auto r = printGalmapScannedShip(g, f.scannedSmall); !r) return r;
  }
  if (leadersDrawShipView(g)) {
    if (f.smallPtr >= 0) {
      if (auto r = drawFlashingSmallShipIcon(g); !r) return r;
    }
    if (f.scannedBig >= 0) {
      if (auto r = printScannedShipName(g); !r) return r;
    }
  }
  for (int slot = 0; slot < o.nOfficers && slot < kOfficerSlots; ++slot) {
    const int leader = f.officerIDs[u(slot)];
    if (leader < 0) continue;
    if (auto r = printOfficerData(g, slot, leader, 92, 38 + 109 * slot, 8, 34 + 109 * slot, 83, 96,
                                  204);
        !r)
      return r;
  }
  // The active mode shows its button pressed. Otherwise a field number of -1000, meaning the field
  // was not added, brings the dull picture.
  if (o.buttonMode == kOfficerDismiss) {
    if (auto r = drawFrame(g, o.dismissPic, 463, 441, 1); !r) return r;
  } else if (o.dismissBtn == -1000 && o.dullDismiss) {
    if (auto r = engine::Draw(e, 463, 441, *o.dullDismiss); !r) return r;
  }
  if (o.buttonMode == kOfficerPool) {
    if (auto r = drawFrame(g, o.poolBtnPic, 388, 441, 1); !r) return r;
  } else if (o.poolBtn == -1000 && o.dullPool) {
    if (auto r = engine::Draw(e, 388, 441, *o.dullPool); !r) return r;
  }
  if (!leaderOffered(g) && o.dullHire) {
    if (auto r = engine::Draw(e, 313, 441, *o.dullHire); !r) return r;
  }
  if (o.buttonMode == kOfficerHire) {
    if (o.hireReplace) {
      if (auto r = engine::Draw(e, 300, 441, *o.hireReplace); !r) return r;
    }
    if (o.scanned >= 0 && e.text) {
      // A leader without upkeep gets message 297, which takes the cost alone; message 289 takes
      // both numbers.
      const officerPrice price = officerCosts(g, o.scanned);
      const std::string text =
          price.upkeep == 0 ? cSprintf(hMessage(g, 297), {price.cost})
                            : cSprintf(hMessage(g, 289), {price.cost, price.upkeep});
      setFittedFontStyle(g, text, 4, 1, 1, 132, 2, lineColours(g));
      if (auto r = e.text->Print(315, 450, text); !r) return r;
    }
  }
  if (!leadersDrawShipView(g) && o.starShown >= 0 && e.text) {
    const std::string name = save::CString(s.star(o.starShown).Name);
    // Each star keeps one governor entry per player, so the local player's number picks the entry;
    // -1 means none.
    const int governor = s.star(o.starShown).Officer[u(s.PlayerNum)];
    const std::string text = governor == -1 ? name : postWithLeader(g, name, governor);
    setFittedFontStyle(g, text, 3, 1, 1, 203, 2, lineColours(g));
    if (auto r = e.text->PrintCentered(466, 210, text); !r) return r;
  }
  if (auto r = drawFrame(g, o.shBtn, 160, 10, leadersDrawShipView(g) ? 1 : 0); !r) return r;
  if (auto r = drawFrame(g, o.colBtn, 7, 10, leadersDrawShipView(g) ? 0 : 1); !r) return r;
  // Every fifth frame moves flashValue by one, and the 25th turns the direction first. From 2 it
  // climbs to 6 by frame 20, falls from frame 25 to 1 at frame 45, and is back at 2 on frame 50.
  o.flashIncr = static_cast<std::uint8_t>(o.flashIncr + 1);
  if (o.flashIncr % 25 == 0) {
    o.flashDir = static_cast<std::int8_t>(-o.flashDir);
    o.flashIncr = 0;
  }
  if (o.flashIncr % 5 == 0) o.flashValue = static_cast<std::uint8_t>(o.flashValue + o.flashDir);
  ms.multiColoredLineStart = static_cast<std::int16_t>((ms.multiColoredLineStart + 1) % 8);
  return {};
}

}  // namespace starmantle::game
