// The fleet screen drawn each frame, and the pieces the leaders screen
// reuses: the stack icons and the flashing chosen stack, the big icons of
// the chosen stack with their scroll bar, the relocation and destination
// lines, the line about the star under the mouse, the scanned ship's data
// panel with its captain, and the line about the scanned stack.
#include <algorithm>
#include <array>
#include <cctype>

#include "engine/engine.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/text.h"
#include "game/core/box_draw.h"
#include "game/core/box_text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/help_box.h"
#include "game/core/log.h"
#include "game/core/main_keys.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/design/services.h"
#include "game/design/ship_bonuses.h"
#include "game/diplomacy/races.h"
#include "game/fleet/fleet_icons.h"
#include "game/fleet/fleetscreen.h"
#include "game/fleet/leader_popups.h"
#include "game/fleet/services.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/poplimits.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/stars.h"
#include "gfx/picture.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

using colours8 = std::array<std::uint8_t, 8>;

// Addresses in the executable image, not colours. exeColours reads eight bytes at each, so
// kNormal, kDamaged and kDim lie back to back, eight apart.
constexpr std::uint32_t kNormal = 0x182078, kDamaged = 0x182080, kDim = 0x182088;
constexpr std::uint32_t kPatternA = 0x182135, kPatternB = 0x18213D;
// Each address holds the four bytes that drawCaptainsPicture hands to drawHighlightBox as the
// frame's colours.
constexpr std::uint32_t kFrameHere = 0x0753D6, kFrameComing = 0x0753DA;
constexpr std::uint32_t kGovernorFormat = 0x17930C, kCrewFormat = 0x179314, kPlusSign = 0x17931F,
                        kBonusFormat = 0x179321, kWeaponFormat = 0x179326, kHullFormat = 0x179B03;
// Eight entries, matching the modulo 8 by which drawFleetScreen advances the line phase; a
// different length would need both changed.
constexpr colours8 kRelocationPattern{6, 7, 7, 8, 8, 9, 9, 10};
constexpr int kFleetscreenDrawBlackHole = 6;

struct mapRect {
  int x, y, w, h;
};
// Where the galaxy map sits on each screen: mapPoint takes kLeadersMap for screen 29 and kFleetMap
// for every other number. drawFleetScreen passes kFleetMap to drawGalaxyMapBox too, so the lines
// and the map stay aligned.
constexpr mapRect kFleetMap{15, 52, 305, 182}, kLeadersMap{306, 235, 318, 169};

// Only a cast, with no range check: a negative index turns into a huge one, so callers have to
// test or clamp first.
std::size_t fleetscreenDrawAt(int i) { return static_cast<std::size_t>(i); }

// Reads up to eight bytes of colours from the executable image; if fewer come back, the remaining
// entries stay 0.
colours8 exeColours(Game& g, std::uint32_t address) {
  colours8 c{};
  auto b = g.exe->bytes(address, 8);
  std::copy_n(b.begin(), std::min<std::size_t>(b.size(), 8), c.begin());
  return c;
}

std::string fleetscreenDrawStarName(Game& g, int star) {
  return save::CString(g.state->star(star).Name);
}

std::string fleetscreenDrawFormatted(Game& g, int n, std::initializer_list<CArg> args) {
  return cSprintf(cFormat(hMessage(g, n)), args);
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The first colour of an empire's text ramp; a colour without a ramp of
// its own takes 15.
int rampBase(Game& g, int player) {
  const int colour = g.state->player(player).Color;
  const int b = colour < 8 ? kBannerColorBase[fleetscreenDrawAt(colour)] : 73;
  return b == 32 ? 15 : b;
}

std::pair<int, int> mapPoint(Game& g, int star, int screen) {
  const mapRect m = screen == 29 ? kLeadersMap : kFleetMap;
  return galaxyMapStarXY(g, star, m.x, m.y, m.w, m.h, 0, 0, true);
}

// Bounded by the array size as well as by NumStars, so a star that passes can index Stars. A
// destination equal to NumStars fails here, which is why printScannedShipData tests for that value
// separately.
bool validStar(const State& s, int star) {
  return star >= 0 && star < std::min<int>(s.NumStars, kMaxStars);
}

// The star known to the local player: explored, seen all over or seen
// through a contacted empire's colony there.
bool knownStar(Game& g, int star) {
  const State& s = *g.state;
  return playerHasVisited(s, s.PlayerNum, star) || playerIsOmniscient(g, s.PlayerNum) ||
         contactWithOneColony(s, star);
}

// Measures a line of another style by switching the printer to it and back. The current colours
// are passed both times, so the caller's style and colours survive the call.
int styleHeight(font::Printer& p, int style) {
  const colours8 keep = p.Current;
  const int was = p.Style;
  p.SetStyle(style, keep);
  const int h = p.Height();
  p.SetStyle(was, keep);
  return h;
}

// A null picture draws nothing and counts as success, so optional pictures need no test at the
// call. A frame of 0 or more is clamped to the last one and stays set in the shared picture; the
// default of -1 uses whatever frame the picture already stands at.
Result<void> drawAt(Game& g, const fltPicture& pic, int x, int y, int frame = -1) {
  if (!pic) return {};
  if (frame >= 0) pic->CurrentFrame = std::min(frame, std::max(pic->Frames - 1, 0));
  return engine::Draw(*g.e, x, y, *pic);
}

// Linear search for the map icon that stands for a stack's head node. It gives -1 when the stack
// has no icon, and callers must check that before indexing.
int iconOfNode(Game& g, int node) {
  const shipStacks& k = *g.stacks;
  for (int i = 0; i < std::clamp<int>(k.iconCount, 0, kMaxIcons); ++i)
    if (k.icon[fleetscreenDrawAt(i)].node == node) return i;
  return -1;
}

}  // namespace

Result<void> drawFltscrnSmallShipIcons(Game& g) {
  const shipStacks& k = *g.stacks;
  // Runs from the last icon to the first, so where icons overlap the lower index ends up on top.
  for (int i = std::clamp<int>(k.iconCount, 0, kMaxIcons) - 1; i >= 0; --i) {
    const fltPicture pic = smallIconPicture(g, i, false);
    if (auto r = drawAt(g, pic, k.icon[fleetscreenDrawAt(i)].x, k.icon[fleetscreenDrawAt(i)].y, 0);
        !r)
      return r;
  }
  return {};
}

// Draws the chosen stack's icon again over the still one. No frame is passed to drawAt, so the
// picture shows its own current frame. An empire whose colour is 8 or more leaves the picture
// null, and nothing is drawn.
Result<void> drawFlashingSmallShipIcon(Game& g) {
  const fltScreen& f = *g.flt;
  const shipStacks& k = *g.stacks;
  if (f.smallPtr < 0 || f.smallPtr >= std::min<int>(k.count, 500)) return {};
  const int node = k.start[fleetscreenDrawAt(f.smallPtr)];
  const int owner = shipStackOwner(g, node);
  fltPicture pic;
  if (owner < 8) {
    const int colour = g.state->player(owner).Color;
    if (colour < 8) pic = f.flashIcon[fleetscreenDrawAt(colour)];
  } else {
    // Owners from 8 up pick one of seven pictures: 8 gives 0, 10 gives 2, 14 gives 6, and 15 wraps
    // to 0 again.
    pic = f.flashMonster[fleetscreenDrawAt(owner % 8 % 7)];
  }
  const int icon = iconOfNode(g, node);
  if (icon < 0) return {};
  return drawAt(g, pic, k.icon[fleetscreenDrawAt(icon)].x, k.icon[fleetscreenDrawAt(icon)].y);
}

// Uses the position stored in the big icon, not one worked out from the scroll bar, so the stored
// x and y must match the page being shown.
Result<void> drawBoxAroundScannedShip(Game& g, int icon) {
  const fltScreen& f = *g.flt;
  const fltBigIcon& b = f.big[fleetscreenDrawAt(icon)];
  if (g.currentScreen == 4) return drawAt(g, f.scannedBox, b.x - 3, b.y - 1);
  return drawAt(g, f.scannedBox, b.x - 2, b.y - 2);
}

Result<void> drawFltscrnBigShipIcons(Game& g, int screen) {
  fltScreen& f = *g.flt;
  const State& s = *g.state;
  const int cols = std::max<int>(f.cols, 1);
  // The bar scrolls by whole rows: i walks the list of ships while j counts places on the visible
  // page. With 4 columns and first at 2, drawing starts at ship index 8; the ship at j = 5 lands
  // in column 1, row 1, at xOff + 62 and yOff + 60.
  for (int i = std::max(f.bar.first * cols, 0), j = 0; i < f.nBig && j < cols * f.rows; ++i, ++j) {
    const int ship = f.big[fleetscreenDrawAt(i)].ship;
    auto pic = shipPicture(g, ship);
    if (!pic) return fail(pic.error());
    shipOwner(s, ship);
    const int cx = f.xOff + j % cols * 62, cy = f.yOff + j / cols * 60;
    // The boxes go down before the ship's picture and the damage bars, so the ship stays visible
    // on top of them.
    if (screen == 4 && i == f.scannedBig)
      if (auto r = drawBoxAroundScannedShip(g, i); !r) return r;
    if (f.big[fleetscreenDrawAt(i)].sel) {
      const auto r = screen == 4 ? drawAt(g, f.selectedBox, cx - 2, cy + 1)
                                 : drawAt(g, f.selectedBox, cx - 1, cy - 1);
      if (!r) return r;
    }
    if (*pic) {
      gfx::Picture& p = **pic;
      // Centres the picture in a 57 by 57 area set in by (1, 2): one 41 wide starts 1 + 8 = 9
      // pixels right of cx.
      if (auto r = engine::Draw(*g.e, cx + 1 + (57 - p.Width) / 2, cy + 2 + (57 - p.Height) / 2, p);
          !r)
        return r;
    }
    if (s.ship(ship).Design.Type == 0)
      drawDamageBars(g, cx, cy, screen == 4 ? 56 : 57, 57, screen == 4 ? 1 : 3, ship);
  }
  return {};
}

// Paints the thumb's shaded body, then its picture. drawFleetScreen passes it to
// drawGenericVerticalScrollBar as a callback. The screen number picks the position, width and
// first colour.
Result<void> fillFltscrnScrollBar(Game& g) {
  const fltScreen& f = *g.flt;
  engine::Engine& e = *g.e;
  const bool fleet = g.currentScreen == 4;
  const int x = fleet ? 606 : 613, y = fleet ? 86 : 45, columns = fleet ? 12 : 10,
            start = fleet ? 166 : 175;
  // Clips to the track, and to the last screen row 479, so a thumb near either end does not spill
  // out. The window is reset before the thumb picture is drawn, which is therefore not clipped.
  e.V.SetWindow(x, y, x + columns, std::min(y + f.bar.track, 479));
  e.V.ClipOn();
  // bar.pos counts upwards from the bottom of the track, so a larger pos gives a smaller y. The
  // thumb's half height is taken off to centre it on that point.
  const int top = y + f.bar.track - f.bar.h / 2 - f.bar.pos;
  for (int c = 0; c < columns; ++c)
    engine::Line(e.V, static_cast<std::int16_t>(x + c), static_cast<std::int16_t>(top + 1),
                 static_cast<std::int16_t>(x + c), static_cast<std::int16_t>(top + f.bar.h),
                 static_cast<std::uint8_t>(start - (c + 1) / 2));
  e.V.ResetWindow();
  e.V.ClipOff();
  return drawAt(g, f.scrollThumb, x - 1, y);
}

// One line for each star with a relocation point set by the local player; -1 means none. The phase
// comes from multiColoredLineStart, which drawFleetScreen moves on once per frame, and that makes
// the pattern run along the line.
void drawFltscrnRelocationLines(Game& g, int screen) {
  if (screen != 4) return;
  const State& s = *g.state;
  for (int i = 0; i < std::clamp<int>(s.NumStars, 0, kMaxStars); ++i) {
    const int r = s.Stars[fleetscreenDrawAt(i)].Relocation[fleetscreenDrawAt(s.PlayerNum)];
    if (r == -1) continue;
    const auto [rx, ry] = mapPoint(g, r, screen);
    const auto [sx, sy] = mapPoint(g, i, screen);
    engine::DirectionalMultiColoredLine(g.e->V, rx + 3, ry + 3, sx, sy, g.ms->multiColoredLineStart,
                                        kRelocationPattern);
  }
}

// Draws the trial line from the chosen stack to the star under the mouse, then a line for each
// stack under way. The trial line reads fb->moveInfo as scannedStarCase left it, so
// printFltscrnScannedStarName has to run earlier in the frame, or the colours would belong to
// another star.
void drawFltscrnShipDestinationLines(Game& g, int screen) {
  const fltScreen& f = *g.flt;
  const State& s = *g.state;
  const shipStacks& k = *g.stacks;
  const colours8 a = exeColours(g, kPatternA), b = exeColours(g, kPatternB);
  const int scanned = g.ms->galaxyMapScannedStar;
  if (screen == 4 && f.smallPtr >= 0 && f.smallPtr < std::min<int>(k.count, 500) &&
      firstSelectedShip(g) >= 0 && validStar(s, scanned)) {
    const int icon = iconOfNode(g, k.start[fleetscreenDrawAt(f.smallPtr)]);
    if (icon >= 0) {
      const auto [sx, sy] = mapPoint(g, scanned, screen);
      // A black hole takes the refusal pattern even if the move itself is allowed, in agreement
      // with starLineFromMove, which reports it as blocked.
      const bool can =
          g.fb->moveInfo.canMove && s.star(scanned).SpectralClass != kFleetscreenDrawBlackHole;
      drawShipDestinationLine(g, sx + 3, sy + 3, k.icon[fleetscreenDrawAt(icon)].x,
                              k.icon[fleetscreenDrawAt(icon)].y, can ? a : b);
    }
  }
  for (int i = 0; i < std::clamp<int>(k.iconCount, 0, kMaxIcons); ++i) {
    const shipIcon& ic = k.icon[fleetscreenDrawAt(i)];
    const int ship = ic.node >= 0 && ic.node < 500 ? k.node[fleetscreenDrawAt(ic.node)].ship : 0;
    const Ship& sh = s.ship(ship);
    const int owner = shipOwner(s, ship);
    const int loc = sh.Location;
    // A ship under way holds its destination in Location, offset by 500 or by 1000: 507 and 1007
    // both mean star 7. Below 500 there is no destination and no line.
    const int star = loc >= 1000 ? loc - 1000 : loc >= 500 ? loc - 500 : -1;
    // Other owners' stacks get a line only when they head for one of the local player's colonies,
    // in the same pattern as a refused move.
    if (owner != s.PlayerNum) {
      if (!enemyHeadingTowardOurColony(g, ic.node) || !validStar(s, star)) continue;
      const auto [sx, sy] = mapPoint(g, star, screen);
      drawShipDestinationLine(g, sx + 3, sy + 3, ic.x, ic.y, b);
      continue;
    }
    if (star < 0 || star == s.NumStars || !validStar(s, star)) continue;
    const auto [sx, sy] = mapPoint(g, star, screen);
    drawShipDestinationLine(g, sx + 3, sy + 3, ic.x, ic.y, a);
  }
}

void doFleetScreenStuff(Game& g) {
  const State& s = *g.state;
  const fltScreen& f = *g.flt;
  const shipStacks& k = *g.stacks;
  const int star = g.ms->galaxyMapScannedStar;
  // The scale is a divisor below, so a zero would fault. Worked through: X = 253 with a scale of
  // 10 gives 25300, then 253000 / 1659 = 152, and the box starts at x = 162. Both divisions
  // truncate, so their order matters to the pixel.
  if (validStar(s, star) && s.MaxMapScale > 0) {
    const Star& st = s.Stars[fleetscreenDrawAt(star)];
    const int x = st.X * 1000 / s.MaxMapScale, y = st.Y * 1000 / s.MaxMapScale;
    box(g, x * 10 / 1659 + 10, y * 10 / 2197 + 47, 11, 12, 1, 113);
  }
  // Marks the stack under the mouse, except when it is the chosen one, which already has its
  // flashing icon.
  if (f.scannedSmall >= 0 && f.scannedSmall < kMaxIcons) {
    const shipIcon& ic = k.icon[fleetscreenDrawAt(f.scannedSmall)];
    const int stack = shipStackFromShipIcon(g, f.scannedSmall);
    if (stack >= 0 && stack != f.smallPtr) box(g, ic.x + 4, ic.y + 2, 11, 11, 1, 141);
  }
}

// The governor is added only where the local player has a colony with an officer assigned. The
// wording then depends on the ETA: above 1 takes message 147, exactly 1 takes 146, and anything
// lower uses a format without a time.
std::string starWithGovernor(Game& g, int star) {
  const State& s = *g.state;
  const std::string name = fleetscreenDrawStarName(g, star);
  if (!playerHasColony(s, s.PlayerNum, star)) return name;
  const int l = s.star(star).Officer[fleetscreenDrawAt(s.PlayerNum)];
  if (l == -1) return name;
  const Leader& leader = s.leader(l);
  const std::string who = save::CString(leader.Name);
  if (leader.ETA > 1)
    return fleetscreenDrawFormatted(g, 147, {name, who, std::int64_t{leader.ETA}});
  if (leader.ETA == 1)
    return fleetscreenDrawFormatted(g, 146, {name, who, std::int64_t{leader.ETA}});
  return cSprintf(cFormat(g.exe->cstring(kGovernorFormat)), {name, who});
}

// Works out what to say about a star and, as a side effect, stores the move result in fb->moveInfo
// for the destination line. With no ships chosen the result is reset, so an answer for an earlier
// selection cannot linger.
Result<starLineCase> scannedStarCase(Game& g, int star) {
  auto list = buildFltscrnShipList(g);
  if (!list) return fail(list.error());
  if (list->count > 0) {
    g.fb->moveInfo = shipsTryToMoveTo(g, std::span<const std::int16_t>(g.flt->shipList), star);
  } else {
    g.fb->moveInfo = shipMoveInfo{};
  }
  return starLineFromMove(g, star, list->count > 0, g.fb->moveInfo);
}

// The tests run by priority: a blocked path hides a missing drive, which hides a lack of range,
// and so on. The value carries the turns or the parsecs short. A 4-turn move to a visited star
// gives {1, 4}, which is printed with message 106.
starLineCase starLineFromMove(Game& g, int star, bool chosen, const shipMoveInfo& m) {
  const State& s = *g.state;
  const bool known = playerHasVisited(s, s.PlayerNum, star);
  starLineCase fallback;
  // This test is wider than `known` above. A star seen only through a contact's colony is named
  // while no ships are chosen, but with ships chosen it gets the wording for an unvisited star.
  if (!chosen) fallback = knownStar(g, star) ? starLineCase{7, star} : starLineCase{8, 0};
  if (m.blocked) return starLineCase{3, 0};
  if (m.noFTL) return starLineCase{4, 0};
  if (m.outOfRange) return starLineCase{known ? 5 : 6, m.parsecsShort};
  if (m.flux) return starLineCase{9, 0};
  if (m.canMove) {
    if (s.star(star).SpectralClass == kFleetscreenDrawBlackHole) return starLineCase{3, 0};
    if (m.turns == 0) return starLineCase{0, 0};
    return starLineCase{known ? 1 : 2, m.turns};
  }
  return fallback;
}

Result<void> printFltscrnScannedStarName(Game& g) {
  const State& s = *g.state;
  const int star = g.ms->galaxyMapScannedStar;
  if (!validStar(s, star)) return {};
  auto c = scannedStarCase(g, star);
  if (!c) return fail(c.error());
  const std::int64_t v = c->value;
  const colours8 n = exeColours(g, kNormal), d = exeColours(g, kDim);
  std::string text;
  colours8 colours = d;
  int owner = -1;
  // Kinds 0 to 2 are possible moves and switch to the normal colours; the others keep the dim
  // ones. Where two message numbers stand together, the first is for a value of exactly 1.
  switch (c->kind) {
    case 0:
      text = fleetscreenDrawFormatted(g, 103, {fleetscreenDrawStarName(g, star)});
      colours = n;
      break;
    case 1:
      text = fleetscreenDrawFormatted(g, v == 1 ? 105 : 106, {v, fleetscreenDrawStarName(g, star)});
      colours = n;
      break;
    case 2:
      text = fleetscreenDrawFormatted(g, v == 1 ? 107 : 108, {v});
      colours = n;
      break;
    case 3:
      text = hMessage(g, 33);
      break;
    case 4:
      text = hMessage(g, 110);
      break;
    case 5:
      text = fleetscreenDrawFormatted(g, v == 1 ? 111 : 112, {v, fleetscreenDrawStarName(g, star)});
      break;
    case 6:
      text = fleetscreenDrawFormatted(g, 235, {v});
      break;
    case 7:
      text = starWithGovernor(g, star);
      owner = s.star(star).Owner;
      break;
    case 8:
      text = hMessage(g, 148);
      break;
    case 9:
      text = hMessage(g, 115);
      break;
    default:
      // The classic printed a buffer it never filled here.
      logOnce(g, "Print_Fltscrn_Scanned_Star_Name_ prints an uninitialised buffer");
      return {};
  }
  setFittedFontStyle(g, text, 3, 2, -1, 189, 1, colours);
  font::Printer& p = g.e->text->P;
  // Only kind 7 sets owner, so only a plain star name takes its owner's colours. This must follow
  // the fitting above, because the colours are built for the style that was chosen there.
  if (owner >= 0 && owner <= 7) {
    const int first = rampBase(g, owner);
    p.SetStyleShadow(
        p.Style,
        fontColors2(g, static_cast<std::int16_t>(p.Style), static_cast<std::uint8_t>(first),
                    static_cast<std::uint8_t>(first + 6)),
        p.Shadow);
  }
  // Centred on x = 169 and within 23 rows from y = 248; width and height are measured only now,
  // after the style is final.
  return g.e->text->Print(169 - p.Width(text) / 2, 248 + (23 - p.Height()) / 2, text);
}

// Returns whether the ship has a captain of the local player, which printScannedShipData needs for
// its layout. The answer stays true when the picture is not there. The printer's style is changed
// on the way, so the caller must set its own afterwards.
Result<bool> drawCaptainsPicture(Game& g, int ship) {
  const State& s = *g.state;
  const fltScreen& f = *g.flt;
  int captain = -1, before = 0;
  for (int i = 0; i < kMaxLeaders; ++i) {
    const Leader& l = s.Leaders[fleetscreenDrawAt(i)];
    if (l.Type != 0 || l.Status != 1 || l.Owner != s.PlayerNum) continue;
    if (l.Location == ship) {
      captain = i;
      break;
    }
    // officerPics holds the player's captains in leader order, so the picture's index is the
    // number of captains passed on the way. If leaders 50, 51 and 55 are the captains, 55 uses
    // picture 2. The list has to be loaded with this same filter and order.
    ++before;
  }
  if (captain < 0) return false;
  if (before >= static_cast<int>(f.officerPics.size()) ||
      !f.officerPics[fleetscreenDrawAt(before)]) {
    logOnce(g, "Draw_Captains_Picture_ reads past the officer pictures");
    return true;
  }
  gfx::Picture& pic = *f.officerPics[fleetscreenDrawAt(before)];
  font::Printer& p = g.e->text->P;
  p.SetStyleShadow(0, exeColours(g, kNormal), 0);
  if (auto r = printParagraphCenteredVertically(g, 173, 287, 66, pic.Height,
                                                leaderName(g, captain, true), 2);
      !r)
    return fail(r.error());
  if (auto r = engine::Draw(*g.e, 242, 284, pic); !r) return fail(r.error());
  std::uint32_t frame = kFrameHere;
  if (s.Leaders[fleetscreenDrawAt(captain)].ETA >= 1) {
    if (auto r = printETAOnOfficerPicture(g, captain, 242, 284, pic.Width); !r)
      return fail(r.error());
    frame = kFrameComing;
  }
  auto c = g.exe->bytes(frame, 4);
  // The frame starts two pixels up and left of the picture, which was drawn at 242, 284.
  drawHighlightBox(g.e->V, 240, 282, pic.Width + 2, pic.Height + 2, c[0], c[1], c[2], c[3]);
  return true;
}

// Levels 0 to 4 take messages 138 to 142; the experience is printed whatever the level.
std::string crewLine(Game& g, int ship) {
  const Ship& sh = g.state->ship(ship);
  // A crew level past the table has no name; the classic printed whatever
  // text the box toolkit last kept.
  const std::string crew = sh.CrewLevel <= 4 ? hMessage(g, 138 + sh.CrewLevel) : std::string();
  return cSprintf(cFormat(g.exe->cstring(kCrewFormat)), {crew, std::int64_t{sh.Experience}});
}

Result<void> printScannedShipData(Game& g, int ship) {
  const State& s = *g.state;
  engine::Engine& e = *g.e;
  font::Printer& p = e.text->P;
  const Ship& sh = s.ship(ship);
  const save::Design& d = sh.Design;
  // These three types have no data panel: a help text fills the area, and the captain, weapons and
  // specials are skipped.
  if (d.Type == 1 || d.Type == 2 || d.Type == 4) {
    auto help = helpRecordAt(g, d.Type == 1 ? 41 : d.Type == 2 ? 189 : 109);
    if (!help) return fail(help.error());
    g.zelFontColorsOffset = 114;
    p.SetStyleShadow(3, fontColors2(g, 3, 111, 116), 0);
    return printParagraphCenteredVertically(g, 18, 282, 299, 183, help->text, 0);
  }
  auto captain = drawCaptainsPicture(g, ship);
  if (!captain) return fail(captain.error());
  const combatBonuses bonus = getShipCombatBonuses(g, ship);
  const colours8 n = exeColours(g, kNormal);
  // Line heights are taken once, before any printing, and every row below is spaced by them.
  const int h2 = styleHeight(p, 2), h1 = styleHeight(p, 1);
  const auto print = [&](int x, int y, const std::string& t) { return e.text->Print(x, y, t); };

  p.SetStyleShadow(3, n, 0);
  if (auto r = print(18, 287, save::CString(d.Name)); !r) return r;
  p.SetStyleShadow(2, n, 0);
  p.SetSpacing(1);
  // off gathers the line heights while the constants 287, 289, 291 and 293 add a two-pixel gap per
  // row. With h2 = 10 the crew line is at 299, the shield at 311 and the attack bonus at 323.
  int off = h2;
  if (auto r = print(18, 289 + off, crewLine(g, ship)); !r) return r;
  auto shield = techName(g, 391 + d.Shield);
  if (!shield) return fail(shield.error());
  if (auto r = print(18, 291 + off + h2, *shield); !r) return r;
  off = 3 * h2;
  const auto bonusText = [&](int v) {
    return cSprintf(cFormat(g.exe->cstring(kBonusFormat)),
                    {v >= 0 ? g.exe->cstring(kPlusSign) : std::string(), std::int64_t{v}});
  };
  if (auto r = print(18, 293 + off, hMessage(g, 153)); !r) return r;
  if (auto r = e.text->PrintRight(133, 293 + off, bonusText(bonus.attack)); !r) return r;
  const int w = std::max(p.Width(hMessage(g, 154)), 115);
  // The captain's name and picture take the space from x = 173 on, so the defence bonus moves to a
  // row of its own. Without a captain it stands to the right of the attack bonus, and off grows by
  // one line less.
  if (*captain) {
    off += h2;
    if (auto r = print(18, 295 + off, hMessage(g, 154)); !r) return r;
    if (auto r = print(18 + w, 295 + off, bonusText(bonus.defense)); !r) return r;
    off += 8;
  } else {
    if (auto r = print(173, 293 + off, hMessage(g, 154)); !r) return r;
    if (auto r = print(173 + w, 293 + off, bonusText(bonus.defense)); !r) return r;
    off += 6;
  }
  off += h2;
  // Same offsets as in drawFltscrnShipDestinationLines. A destination equal to NumStars is no star
  // on the map and has its own message: with 36 stars, 1036 gives 36 and message 104. A star the
  // player does not know is left unnamed.
  if (sh.Location >= 500 && sh.Location <= s.NumStars + 1000) {
    const int dest = sh.Location >= 1000 ? sh.Location - 1000 : sh.Location - 500;
    std::string text;
    if (dest == s.NumStars) {
      text = hMessage(g, 104);
    } else if (validStar(s, dest) && knownStar(g, dest)) {
      text = fleetscreenDrawFormatted(g, 155, {fleetscreenDrawStarName(g, dest)});
    } else {
      text = hMessage(g, 156);
    }
    colours8 brighter = n;
    for (auto& c : brighter) c = static_cast<std::uint8_t>(c + 3);
    p.SetStyleShadow(2, brighter, 0);
    if (auto r = print(18, 289 + off, text); !r) return r;
    p.SetStyleShadow(2, n, 0);
  }
  // Added whether or not a destination was printed, so the two lists below do not jump when a ship
  // sets off.
  off += h2;
  if (auto r = print(18, 291 + off, hMessage(g, 157)); !r) return r;
  if (auto r = print(173, 291 + off, hMessage(g, 158)); !r) return r;
  p.SetStyleShadow(1, n, 0);
  p.SetSpacing(1);
  off += h2 + 5;
  int y = 287 + off;
  // Stops at the first empty slot, so the filled slots must come first; a weapon after a gap would
  // not be listed.
  for (const save::WeaponSlot& slot : d.Weapons) {
    if (slot.Weapon < 0 || slot.Count == 0) break;
    // Singular and plural names are separate runs of the table: weapon 4 is entry 401 for one and
    // 500 for several.
    auto name = techName(g, (slot.Count == 1 ? 397 : 496) + slot.Weapon);
    if (!name) return fail(name.error());
    auto arc = weaponArcString(g, slot.Arc);
    if (!arc) return fail(arc.error());
    if (auto r = print(23, y,
                       cSprintf(cFormat(g.exe->cstring(kWeaponFormat)),
                                {std::int64_t{slot.Count}, *name, *arc}));
        !r)
      return r;
    y += h1 + 1;
  }
  if (d.Weapons[0].Weapon < 0 || d.Weapons[0].Count == 0)
    if (auto r = print(23, 287 + off, hMessage(g, 159)); !r) return r;
  const colours8 damaged = exeColours(g, kDamaged);
  // Back to the first row, since the specials form a second column beside the weapons.
  y = 287 + off;
  bool any = false;
  // One bit per special, lowest bit first: special 10 is bit 2 of byte 1 and its name is entry
  // 354. The same bit in DamagedSpecials chooses the damaged colours.
  for (int k = 0; k < 39; ++k) {
    if (!(d.Specials[fleetscreenDrawAt(k / 8)] >> (k % 8) & 1)) continue;
    any = true;
    auto name = techName(g, 344 + k);
    if (!name) return fail(name.error());
    p.SetStyleShadow(1, (sh.DamagedSpecials[fleetscreenDrawAt(k / 8)] >> (k % 8) & 1) ? damaged : n,
                     0);
    p.SetSpacing(1);
    if (auto r = print(188, y, *name); !r) return r;
    y += h1 + 1;
  }
  if (!any) {
    p.SetStyleShadow(1, n, 0);
    p.SetSpacing(1);
    if (auto r = print(188, 287 + off, hMessage(g, 159)); !r) return r;
  }
  return {};
}

Result<std::string> galmapScannedShipText(Game& g, int icon) {
  const State& s = *g.state;
  const int ship = g.stacks
                       ->node[fleetscreenDrawAt(
                           std::clamp<int>(g.stacks->icon[fleetscreenDrawAt(icon)].node, 0, 499))]
                       .ship;
  const Ship& sh = s.ship(ship);
  const int o = shipOwner(s, ship);
  // Counts every ship of this owner at the same coordinates, so the line can cover more ships than
  // the icon's own stack.
  const auto n = nShipsByTypeAtLocation(s, sh.X, sh.Y, o);
  std::string text = upper(fleetscreenDrawFormatted(g, 305, {raceName(g, o)}));
  // Each message number is followed by its plural: one ship counted in n[3] uses 260, two use 261.
  for (auto [count, one] : {std::pair{n[2], 258}, std::pair{n[3], 260}, std::pair{n[1], 262}})
    if (count > 0)
      text += fleetscreenDrawFormatted(g, count == 1 ? one : one + 1, {std::int64_t{count}});
  for (int hull = 0; hull < 6; ++hull) {
    const int count = n[fleetscreenDrawAt(4 + hull)];
    if (count <= 0) continue;
    auto name = hullName(g, hull, count != 1);
    if (!name) return fail(name.error());
    text += cSprintf(cFormat(g.exe->cstring(kHullFormat)), {std::int64_t{count}, *name});
  }
  // Cuts two characters off whatever was added last, so each piece has to end in a two-character
  // separator; a format ending otherwise would lose text.
  if (text.size() > 2) text.resize(text.size() - 2);
  return text;
}

Result<void> printGalmapScannedShip(Game& g, int icon) {
  const State& s = *g.state;
  engine::Engine& e = *g.e;
  font::Printer& p = e.text->P;
  if (icon < 0 || icon >= kMaxIcons) return {};
  const bool leaders = g.currentScreen == 29;
  const int sideX = leaders ? 466 : 169, sideY = leaders ? 417 : 253;
  const int bx = leaders ? 364 : 67, by = leaders ? 412 : 248, bw = leaders ? 203 : 199;
  const int node = g.stacks->icon[fleetscreenDrawAt(icon)].node;
  const int ship = g.stacks->node[fleetscreenDrawAt(std::clamp(node, 0, 499))].ship;
  const int o = shipOwner(s, ship);
  p.SetOutlineColor(0, p.AliasOutlineColor);
  // Owners above 8 are shown by name alone. If the name is empty, the code goes on to the list of
  // ships as it does for an empire.
  if (o > 8) {
    const std::string name = raceName(g, shipStackOwner(g, node));
    if (!name.empty()) {
      p.SetStyleShadow(4, fontColors2(g, 4, 76, 79), 4);
      return e.text->PrintCentered(sideX, sideY, upper(name));
    }
  }
  auto text = galmapScannedShipText(g, icon);
  if (!text) return fail(text.error());
  const int b = o <= 7 ? rampBase(g, o) : 73;
  colours8 c = fontColors2(g, 1, static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b + 5));
  colours8 special{};
  // Both sets start from the same ramp, so special must be filled before c is raised; it ends up
  // two steps above c. Entry 0 is left alone.
  for (std::size_t k = 1; k < 8; ++k) {
    special[k] = static_cast<std::uint8_t>(c[k] + 4);
    c[k] = static_cast<std::uint8_t>(c[k] + 2);
  }
  p.Special = special;
  p.SetStyleShadow(1, c, 4);
  p.Current = c;
  p.SetSpacing(1);
  auto h = e.text->FormattedMaxHeight(bw, *text);
  if (!h) return fail(h.error());
  // The area is 22 rows high, so text that wraps past 21 in style 1 drops to the smaller style 0.
  if (*h > 21) {
    p.SetStyleShadow(0, c, 4);
    p.Current = c;
  }
  return printParagraphCenteredVertically(g, bx, by, bw, 22, *text, 2);
}

// Draws one frame in a fixed order: the star line comes before the destination lines because it
// fills moveInfo, and the scroll bar before the big icons because it can clear the scanned one.
// The first error ends the frame.
Result<void> drawFleetScreen(Game& g) {
  engine::Engine& e = *g.e;
  fltScreen& f = *g.flt;
  mainScreenState& ms = *g.ms;
  // Background and still icons are rebuilt only on request, then copied to the back page. The
  // flags are cleared last, so a failed draw leaves them set and the next frame tries again.
  if (ms.drawFleetScreenToBack || g.fullDrawScreen) {
    e.V.ResetWindow();
    e.V.Fill(0, 0, 639, 479, 0);
    if (auto r = drawAt(g, f.background, 0, 0); !r) return r;
    if (auto r = drawFltscrnSmallShipIcons(g); !r) return r;
    e.V.CopyOffToBack();
    ms.drawFleetScreenToBack = false;
    g.fullDrawScreen = false;
  }
  if (ms.galaxyMapScannedStar >= 0)
    if (auto r = printFltscrnScannedStarName(g); !r) return r;
  if (f.scannedBig >= 0 && f.scannedBig < kBigIcons && g.currentScreen == 4) {
    e.V.SetWindow(15, 282, 320, 465);
    e.V.ClipOn();
    // The result is held until the window and clipping are reset; returning at once on an error
    // would leave later drawing clipped to this panel.
    auto r = printScannedShipData(g, f.big[fleetscreenDrawAt(f.scannedBig)].ship);
    e.V.ResetWindow();
    e.V.ClipOff();
    if (!r) return r;
  }
  drawFltscrnRelocationLines(g, 4);
  drawFltscrnShipDestinationLines(g, 4);
  if (auto r = drawGalaxyMapBox(g, nullptr, kFleetMap.x, kFleetMap.y, kFleetMap.w, kFleetMap.h, 0,
                                0, 0, 0, 1, -1);
      !r)
    return r;
  // Holding the left button alone paints the selection across icons; relocation mode 1 turns this
  // off.
  if (f.relocateMode != 1 && (engine::MouseButton(e) & 3) == 1) {
    const int cols = std::max<int>(f.cols, 1);
    for (int i = std::max(f.bar.first * cols, 0), j = 0; i < f.nBig && j < f.rows * cols;
         ++i, ++j) {
      fltBigIcon& b = f.big[fleetscreenDrawAt(i)];
      if (b.field != e.f.AutoInput()) continue;
      // -1 means the stroke has not begun. The first icon touched decides it: a selected one makes
      // the whole stroke deselect, an unselected one makes it select. Without this, an icon would
      // flip on every frame the mouse rests on it.
      if (f.selPaint == -1) f.selPaint = static_cast<std::int8_t>(b.sel ? 0 : 1);
      b.sel = static_cast<std::uint8_t>(f.selPaint);
      if (f.selPaint == 0) ms.drawToBack = true;
      if (auto r = drawBoxAroundScannedShip(g, i); !r) return r;
    }
  }
  if (f.scannedSmall >= 0)
    if (auto r = printGalmapScannedShip(g, f.scannedSmall); !r) return r;
  if (f.smallPtr >= 0)
    if (auto r = drawFlashingSmallShipIcon(g); !r) return r;
  if (f.nBig > 0) {
    auto changed = drawGenericVerticalScrollBar(g, f.bar, [&g] { return fillFltscrnScrollBar(g); });
    if (!changed) return fail(changed.error());
    // After scrolling, the index no longer matches the icon under the mouse, so the scan is
    // dropped before the big icons are drawn.
    if (*changed) f.scannedBig = -1;
  }
  // skipDrawShips holds the big icons back for a single frame, as it is cleared here once it has
  // been obeyed.
  if (f.stackOwner < 0 || f.skipDrawShips || f.smallPtr < 0) {
    f.skipDrawShips = 0;
  } else if (auto r = drawFltscrnBigShipIcons(g, 4); !r) {
    return r;
  }
  // Modes 0 and 1 are also the button's frame numbers; higher modes show the dimmed picture.
  if (f.relocateMode <= 1) {
    if (auto r = drawAt(g, f.relocateBtn, 441, 380, f.relocateMode); !r) return r;
  } else if (auto r = drawAt(g, f.dimRelocate, 441, 380); !r) {
    return r;
  }
  if (!f.addScrap)
    if (auto r = drawAt(g, f.dimScrap, 549, 380); !r) return r;
  if (!f.addAll)
    if (auto r = drawAt(g, f.dimAll, 348, 380); !r) return r;
  if (!f.addOfficers)
    if (auto r = drawAt(g, f.dimOff, 342, 430); !r) return r;
  // Moved on only at the end, so all relocation lines in a frame share one phase.
  ms.multiColoredLineStart = static_cast<std::int16_t>((ms.multiColoredLineStart + 1) % 8);
  return {};
}

}  // namespace starmantle::game
