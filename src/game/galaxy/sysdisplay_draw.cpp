// The system display's drawing: frame and title, the sun, the planets on
// their pierced orbit rings, flags, the highlight and info box of what lies
// under the mouse, ship and gate icons, and the unexplored forms.
#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/remap.h"
#include "engine/text.h"
#include "game/core/box_draw.h"
#include "game/core/box_text.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/services.h"
#include "game/galaxy/stars.h"
#include "game/galaxy/sysdisplay.h"
#include "game/galaxy/system_display.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

const std::string kSysdisplayDrawBuffer0 = "BUFFER0.LBX";
// While currentScreen has this value, the sun and the covering hatch take fixed screen coordinates
// and ignore the position handed in.
constexpr int kLeadersScreen = 29;

// The banner colours by a player's Color.
constexpr std::uint8_t kBanner[8] = {73, 98, 110, 32, 62, 148, 45, 85};

// Distance from the display's corner to its orbit map. Drawing adds (159, 88) to it to reach the
// point that planet offsets count from, so on the main screen that point lies at 13 + 159 = 172
// and 47 + 88 = 135 from the corner.
std::pair<int, int> sysdisplayDrawInteriorOffset(const systemDisplay& sd) {
  return sd.offscreen ? std::pair{3, 3} : std::pair{13, 47};
}

// Tests the current player's bit in a mask of players. The range check comes first, so a player
// number outside 0..7 answers false and is never used as a shift count. Mask 3 holds for players 0
// and 1.
bool playerBit(const State& s, std::uint8_t mask) {
  return s.PlayerNum >= 0 && s.PlayerNum < 8 && ((mask >> s.PlayerNum) & 1) != 0;
}

std::string sysdisplayDrawStarName(const State& s, int star) {
  return save::CString(s.star(star).Name);
}

// The frame is written into the picture itself, so whoever draws the same picture next has to set
// its own. The inner max keeps the upper bound at 0 for a picture without frames, since std::clamp
// needs its bounds in order.
void lastFrameAtMost(gfx::Picture& pic, int frame) {
  pic.CurrentFrame = std::clamp(frame, 0, std::max(pic.Frames - 1, 0));
}

Result<void> sysdisplayDrawDrawEntry(Game& g, int entry, int x, int y, int frame = 0) {
  auto pic = cached(g, kSysdisplayDrawBuffer0, entry);
  if (!pic) return fail(pic.error());
  lastFrameAtMost(**pic, frame);
  return engine::Draw(*g.e, x, y, **pic);
}

}  // namespace

// Loading comes before drawing because the popup reads the planets, ships and description from
// g.sd and does not load them itself. The drag offset is passed apart from the box position so
// that the popup can record the position without it.
Result<void> drawSystemDisplayBox(Game& g) {
  const State& s = *g.state;
  const MoveableBox& box = s.MoveableBoxes[0];
  const std::string title = cSprintf(hMessage(g, 362), {sysdisplayDrawStarName(s, box.Content)});
  if (auto r = initSystemDisplay(g, box.Content); !r) return r;
  return drawSystemDisplayPopup(g, box.Content, true, title, box.X, box.Y, box.DragDX, box.DragDY);
}

Result<void> drawSystemDisplayBorder(Game& g, int x, int y) {
  return sysdisplayDrawDrawEntry(g, 73, x, y);
}

// Paints from back to front: border, wormhole note, sun and planets, flags, highlight and planet
// info, ships, gates, title. The star must already be loaded into g.sd. A star out of range is
// logged and counts as success, so the rest of the screen still draws.
Result<void> drawSystemDisplayPopup(Game& g, int star, bool frame, const std::string& title, int x,
                                    int y, int dx, int dy) {
  engine::Engine& e = *g.e;
  const State& s = *g.state;
  systemDisplay& sd = *g.sd;
  if (star < 0 || star >= s.NumStars) {
    logOnce(g, "Draw_System_Display_Popup_: star out of range");
    return {};
  }
  // Advances once per drawing and goes from 31999 back to 0, which stays inside 16 bits. Planets
  // and the ship icon under the mouse take it modulo their frame count as their animation frame.
  sd.shipFrame = static_cast<std::int16_t>((sd.shipFrame + 1) % 32000);
  // On screen 0 the display can be dragged, so drawing is confined to the map rectangle.
  if (g.currentScreen == 0) {
    e.V.SetWindow(kMapX1, kMapY1, kMapX2, kMapY2);
    e.V.ClipOn();
  }
  // The stored base leaves out the drag offset; the drawing below uses X and Y, which include it.
  sd.baseX = static_cast<std::int16_t>(x);
  sd.baseY = static_cast<std::int16_t>(y);
  const int X = x + dx, Y = y + dy;
  const auto [ox, oy] = sysdisplayDrawInteriorOffset(sd);
  const Star& st = s.star(star);
  const bool visited = playerBit(s, st.Visited);

  // Class 6 stars, and stars the player has neither visited nor may see, end here without planets.
  // A visited star with special 9 shows its monster instead, even at class 6. The rest get the
  // border, a title that gives the star's name only if contactWithOneColony holds, and the loaded
  // description; without a frame nothing is drawn.
  if (st.SpectralClass == 6 || !(visited || seesAll(s))) {
    if (st.Special == 9 && visited) return drawSightedMonster(g, star, frame, x, y, dx, dy);
    if (!frame) return {};
    if (auto r = drawSystemDisplayBorder(g, X, Y); !r) return r;
    const std::string t = contactWithOneColony(s, star)
                              ? cSprintf(hMessage(g, 362), {sysdisplayDrawStarName(s, star)})
                              : hMessage(g, 363);
    if (auto r = printSystemDisplayBoxTitle(g, x, y, dx, dy, t); !r) return r;
    return printEmptySystemData(g, star, X, Y);
  }

  if (frame) {
    if (auto r = drawSystemDisplayBorder(g, X, Y); !r) return r;
  }
  // Set on the full drawing alone, so a star that left through the branch above does not change
  // it.
  sd.autoSelectStar = static_cast<std::int16_t>(star);

  // A negative WormholeTo means no wormhole. The far star is named only if the player has visited
  // it, and its index is checked before its record is read. The text ends at X + 329, with its
  // lower edge at Y + 228.
  if (st.WormholeTo >= 0) {
    font::Printer& p = e.text->P;
    p.SetStyle(1, fontColors2(g, 1, 110, 115));
    const int other = st.WormholeTo;
    const std::string text = other < s.NumStars && playerBit(s, s.star(other).Visited)
                                 ? cSprintf(hMessage(g, 364), {sysdisplayDrawStarName(s, other)})
                                 : hMessage(g, 365);
    if (!text.empty()) {
      if (auto r = e.text->PrintRight(X + 329, Y + 228 - p.Height(), text); !r) return r;
    }
  }

  // The sun is painted before or after the whole group of planets, as decided when the star was
  // loaded, so it lies either behind or in front of them.
  if (sd.sunBeforePlanet) {
    if (auto r = drawSunSeg(g, star, X, Y); !r) return r;
  }
  // Loading sets this flag and the first full drawing uses it up: that drawing leaves the planets
  // out, the next one shows them. ClipOn then applies to what follows, whatever state the planet
  // drawing left.
  if (sd.skipPlanets) {
    sd.skipPlanets = false;
  } else {
    if (auto r = drawSystemDisplayPlanets(g, X, Y); !r) return r;
    e.V.ClipOn();
  }
  if (!sd.sunBeforePlanet) {
    if (auto r = drawSunSeg(g, star, X, Y); !r) return r;
  }

  // Flags get their own pass after the planets and the sun, so neither can cover them. A belt's
  // flag is moved right and down by half the belt's display size.
  for (const sysDispRec& r : sd.disp) {
    if (r.planet < 0 || r.planet >= kMaxPlanets) continue;
    const Planet& p = s.planet(r.planet);
    if (p.Colony < 0) continue;
    const Colony& c = s.colony(p.Colony);
    int fx = X + r.x + ox + 159, fy = Y + r.y + oy + 88;
    if (p.Type == kAsteroidBelt) {
      const int half = planetDisplaySize(p.Type, p.Size) / 2;
      fx += half;
      fy += half;
    }
    // The double modulo brings a negative owner into 0..7: -1 gives -1 + 8 = 7. Colony flags are
    // entries 35..42 and outpost flags 43..50, in order of colour.
    const int colour = s.player(((c.Owner % 8) + 8) % 8).Color % 8;
    auto flag = cached(g, kSysdisplayDrawBuffer0, (c.IsOutpost ? 43 : 35) + colour);
    if (!flag) return fail(flag.error());
    (*flag)->CurrentFrame = 0;
    // The flag's right edge meets the planet's left side, with two pixels of overlap for a colony.
    // A flag 12 wide at fx 200 starts at 188 for an outpost and at 190 for a colony.
    const int fxAt = fx - (*flag)->Width + (c.IsOutpost ? 0 : 2);
    if (auto d = engine::Draw(e, fxAt, fy, **flag); !d) return d;
  }

  // The match is on r.slot, the star's own planet slot, and not on the position in sd.disp,
  // because loading reorders the records by height on the screen. A belt gets its info box but no
  // highlight.
  for (const sysDispRec& r : sd.disp) {
    if (r.planet < 0 || r.planet >= kMaxPlanets || r.slot != sd.iconScanned) continue;
    const Planet& p = s.planet(r.planet);
    if (p.Type != kAsteroidBelt) {
      const int size = planetDisplaySize(p.Type, p.Size);
      if (auto d =
              drawSystemHighlight(g, r.planet, size, size, X + r.x + ox + 159, Y + r.y + oy + 88);
          !d)
        return d;
    }
    if (auto d = drawPlanetInfoBox(g, X, Y, r.planet); !d) return d;
  }

  if (auto r = drawSystemShipIcons(g, X, Y); !r) return r;
  if (auto r = drawGateIcons(g, star, X, Y); !r) return r;
  // iconScanned holds one code for whatever lies under the mouse: a planet slot, 1000 plus a
  // ship's stack node, or 2000 plus a gate kind 0..3.
  if (sd.iconScanned >= 2000 && sd.iconScanned <= 2003) {
    if (auto r = printGateInfo(g, star, sd.iconScanned - 2000, X, Y); !r) return r;
  }
  return printSystemDisplayBoxTitle(g, x, y, dx, dy, title);
}

// Centres the sun in box 0, whose size is used even when the display is embedded elsewhere. With a
// box 346 wide and a sun 40 wide it starts at x + 153.
Result<void> drawSunSeg(Game& g, int star, int x, int y) {
  const State& s = *g.state;
  auto sun = cached(g, kSysdisplayDrawBuffer0, 83 + s.star(star).SpectralClass);
  if (!sun) return fail(sun.error());
  gfx::Picture& p = **sun;
  p.CurrentFrame = 0;
  if (g.currentScreen == kLeadersScreen) return engine::Draw(*g.e, 448, 92, p);
  const MoveableBox& box = s.MoveableBoxes[0];
  return engine::Draw(*g.e, x + (box.Width - p.Width) / 2, y + (box.Height - p.Height) / 2, p);
}

// Goes through the records in loaded order, from the top of the screen down, so a lower planet
// covers a higher one. The ring drawing receives the position k, not r.slot, because it looks the
// record up in sd.disp again. A belt is a single picture with one frame per slot.
Result<void> drawSystemDisplayPlanets(Game& g, int x, int y) {
  const State& s = *g.state;
  const systemDisplay& sd = *g.sd;
  const auto [ox, oy] = sysdisplayDrawInteriorOffset(sd);
  for (std::size_t k = 0; k < sd.disp.size(); ++k) {
    const sysDispRec& r = sd.disp[k];
    if (r.planet < 0 || r.planet >= kMaxPlanets) continue;
    const Planet& p = s.planet(r.planet);
    if (p.Type == kAsteroidBelt) {
      if (auto d = sysdisplayDrawDrawEntry(g, 91, x + ox + 16, y + oy + 12, r.slot); !d) return d;
    } else if (p.Type == kGasGiant || p.Type == kRockyPlanet) {
      if (auto d = drawPlanetWithPiercedRing(g, r.planet, static_cast<int>(k), x, y); !d) return d;
    }
  }
  return {};
}

// Cuts the planet's shape out of a copy of its orbit ring, draws the ring, then draws the planet
// through a shading mask. Here slot is an index into sd.disp; one outside 0..4 draws nothing.
Result<void> drawPlanetWithPiercedRing(Game& g, int planet, int slot, int x, int y) {
  engine::Engine& e = *g.e;
  const State& s = *g.state;
  systemDisplay& sd = *g.sd;
  if (slot < 0 || slot > 4) return {};
  sysDispRec& r = sd.disp[static_cast<std::size_t>(slot)];
  const Planet& p = s.planet(planet);
  const auto [ox, oy] = sysdisplayDrawInteriorOffset(sd);
  // A rocky planet of size 0..4 uses mask entries 143..147 and a gas giant uses 147. The record's
  // pos picks the mask's frame.
  auto mask = cached(g, kSysdisplayDrawBuffer0,
                     p.Type == kRockyPlanet ? 143 + std::min<int>(p.Size, 4) : 147);
  if (!mask) return fail(mask.error());
  lastFrameAtMost(**mask, r.pos);
  auto ring = cached(g, kSysdisplayDrawBuffer0, 77 + std::min<int>(r.slot, 4));
  if (!ring) return fail(ring.error());
  (*ring)->CurrentFrame = 0;
  // The hole is cut into a bitmap of its own, so the cached ring stays whole for the next drawing.
  gfx::Picture pierced;
  pierced.DrawPictureToBitmap(**ring);
  auto pict = rotatingPlanet(g, planet);
  if (!pict) return fail(pict.error());
  r.pict = *pict;
  gfx::Picture& planetPic = **pict;
  if (auto c = engine::CalculatePictureRemapColors(e, planetPic); !c) return c;
  // The planet's silhouette grown by two pixels cuts the ring, so that the
  // ring passes behind the planet.
  gfx::Picture silhouette = gfx::NewBitmap(35, 35, Bytes(35 * 35, 0));
  // Placing the planet at (2, 2) leaves room for the two outlines, each of which grows the shape
  // by one pixel. A planet up to 31 pixels wide keeps its full margin, as 2 + 31 + 2 = 35.
  if (auto a = silhouette.AddPicture(2, 2, planetPic); !a) return a;
  silhouette.Outline(silhouette, 31, false);
  silhouette.Outline(silhouette, 30, false);
  const int rx = x + ox + 16, ry = y + oy + 12;
  const int px = x + r.x + ox + 159, py = y + r.y + oy + 88;
  // The mask's place is given relative to the ring, less the two pixels of margin. For r.x = 0
  // that is 159 - 16 - 2 = 141 across, and for r.y = 0 it is 88 - 12 - 2 = 74 down.
  pierced.MaskOut(px - rx - 2, py - ry - 2, silhouette, false);
  if (auto d = engine::Draw(e, rx, ry, pierced); !d) return d;
  planetPic.CurrentFrame = sd.shipFrame % std::max(planetPic.Frames, 1);
  return engine::RemapDrawWithMask(e, px, py, planetPic, mask->get());
}

Result<void> drawSystemHighlight(Game& g, int planet, int w, int h, int x, int y) {
  const State& s = *g.state;
  auto pic = cached(g, kSysdisplayDrawBuffer0, 75);
  if (!pic) return fail(pic.error());
  const Planet& p = s.planet(planet);
  int base = 6;
  if (p.Colony >= 0) {
    const int c = s.player(((s.colony(p.Colony).Owner % 8) + 8) % 8).Color % 8;
    base = c == 0 ? -1 : kBanner[c];
  }
  // A copy takes the owner's colours, so the kept picture stays as read.
  gfx::Picture highlight = **pic;
  highlight.CurrentFrame = 0;
  // Shifts the nine colours 73..81 to the range starting at base: 6..14 for a free planet, 98..106
  // for owner colour 1. Colour 0 already is 73..81 and is skipped through -1. No target range
  // overlaps 73..81, so a colour replaced in one step is not replaced again in a later one. A new
  // banner colour has to keep this.
  if (base >= 0) {
    for (int j = 0; j <= 8; ++j) {
      if (auto r = highlight.ReplaceColor(static_cast<std::uint8_t>(73 + j),
                                          static_cast<std::uint8_t>(base + j));
          !r)
        return r;
    }
  }
  // Centres the highlight on the w x h planet: one 40 wide around a planet 20 wide starts 10
  // pixels to its left.
  return engine::Draw(*g.e, x - (highlight.Width - w) / 2, y - (highlight.Height - h) / 2,
                      highlight);
}

// One icon per owner, with a negative node meaning no fleet here. A picture that can't be had is
// passed over instead of ending the drawing. The info box is painted before its own icon, so that
// icon and those of later owners lie on top of it.
Result<void> drawSystemShipIcons(Game& g, int x, int y) {
  systemDisplay& sd = *g.sd;
  for (int o = 0; o < 15; ++o) {
    const sysDisplayShip& ship = sd.ships[static_cast<std::size_t>(o)];
    if (ship.node < 0) continue;
    auto pic = systemShipPicture(g, o);
    if (!pic || !*pic) continue;
    gfx::Picture& p = **pic;
    if (sd.iconScanned == ship.node + 1000) {
      if (auto r = drawShipInfoBox(g, x, y, ship.node); !r) return r;
      p.CurrentFrame = sd.shipFrame % std::max(p.Frames, 1);
    } else {
      p.CurrentFrame = 0;
    }
    if (auto r = engine::Draw(*g.e, x + ship.x, y + ship.y, p); !r) return r;
  }
  return {};
}

// The portal stands at x + 221 when alone. With the net present the net takes that place and the
// portal moves to x + 209.
Result<void> drawGateIcons(Game& g, int star, int x, int y) {
  const State& s = *g.state;
  const Star& st = s.star(star);
  int portal = x + 233;
  if (playerBit(s, st.ArtemisNet)) {
    if (auto r = sysdisplayDrawDrawEntry(g, 33, x + 221, y + 243); !r) return r;
    portal = x + 221;
  }
  if (playerBit(s, st.DimensionalPortal))
    return sysdisplayDrawDrawEntry(g, 21, portal - 12, y + 244);
  return {};
}

// Tries font 4, falls back to 3 for a title wider than 265, then lets setFittedFontStyle choose
// the final style and spacing. Titles narrower than 60 get the wider spacing of 4. The height f is
// read before the fitting, so the vertical place follows the font tried and not the one chosen.
Result<void> printSystemDisplayBoxTitle(Game& g, int x, int y, int dx, int dy,
                                        const std::string& title) {
  font::Printer& p = g.e->text->P;
  const auto k = fontColors2(g, 4, 60, 65);
  p.SetStyle(4, k);
  const int w = p.Width(title);
  if (w > 265) p.SetStyle(3, k);
  const int spacing = w >= 60 ? 2 : 4;
  const int f = p.Height();
  setFittedFontStyle(g, title, p.Style, spacing, 0, 305, 1, k);
  const int style = p.Style, fitted = p.Spacing;
  // The colours were made for font 4 and are made again for the fitted style. The fitted spacing
  // was saved beforehand and is set again after SetStyle.
  p.SetStyle(style, fontColors2(g, static_cast<std::int16_t>(style), 60, 65));
  p.SetSpacing(fitted);
  auto frame = cached(g, kSysdisplayDrawBuffer0, 73);
  if (!frame) return fail(frame.error());
  const int cx = x + dx + (*frame)->Width / 2;
  const int yy = y + dy + (19 - f) / 2;
  // Small fonts sit lower: with yy = 102, style 3 prints at 119, style 2 at 120 and style 1 at
  // 121.
  const int ty = style < 3 ? yy - style + 20 : yy + 17;
  return printCenteredShadowDown(g, cx, ty, 61, title);
}

Result<void> printEmptySystemData(Game& g, int, int x, int y) {
  engine::Engine& e = *g.e;
  const systemDisplay& sd = *g.sd;
  const MoveableBox& box = g.state->MoveableBoxes[0];
  const auto [ox, oy] = sysdisplayDrawInteriorOffset(sd);
  clipScope clip(e.V, kMapX1, kMapY1, kMapX2, kMapY2);
  changeFontStyle(g, 3);
  auto n = e.text->ParagraphMaxWidth(box.Width - 51, sd.description, engine::JustifyFull);
  if (!n) return fail(n.error());
  // Centres the block by its widest line. In a box 346 wide the column is 295: lines that fill it
  // start at (346 - 295 - 26) / 2 = 12 from the interior, and lines at most 195 wide start at 62.
  return printParagraphCenteredVertically(g, (box.Width - *n - 26) / 2 + x + ox, y + oy,
                                          box.Width - 51, box.Height - 91, sd.description,
                                          engine::JustifyFull);
}

// Covers the orbit map with a diagonal hatch whose lower edge stops at the window's. It leaves
// font 4 set for text that follows; with draw false neither the screen nor the font changes.
void hideSystemDisplay(Game& g, int x, int y, int dx, int dy, int ox, int oy, bool draw) {
  engine::Engine& e = *g.e;
  int x1 = x + dx + ox - 1, y1 = y + dy + oy - 1, x2 = x + dx + ox + 319, y2 = y + dy + oy + 182;
  if (g.currentScreen == kLeadersScreen) x1 = 306, y1 = 17, x2 = 624, y2 = 197;
  if (!draw) return;
  diagonalLineFill(e.V, x1, y1, x2 - 5, std::min<std::int64_t>(y2, e.V.WinY2), 16, 61, 59);
  e.text->P.SetStyle(4, fontColors2(g, 4, 110, 115));
}

Result<void> drawSightedMonster(Game& g, int star, bool frame, int x, int y, int dx, int dy) {
  engine::Engine& e = *g.e;
  const int X = x + dx, Y = y + dy;
  // The hatch comes before the border, so the border is painted over its edges.
  hideSystemDisplay(g, x, y, dx, dy, 13, 47, true);
  if (frame) {
    if (auto r = drawSystemDisplayBorder(g, X, Y); !r) return r;
  }
  if (g.currentScreen == kLeadersScreen) {
    // The popup needs the whole screen here, so the window is saved, reset and put back. The
    // result is held in r until then, so a failure restores the window too. The old limits are
    // clamped to 640 x 480, and clipping is left off.
    const std::int64_t x1 = e.V.WinX1, y1 = e.V.WinY1, x2 = e.V.WinX2, y2 = e.V.WinY2;
    e.V.ResetWindow();
    e.V.ClipOn();
    auto r = drawSystemSpecialPopup(g, X - 5, Y + 87, 9, star);
    e.V.SetWindow(std::max<std::int64_t>(x1, 0), std::max<std::int64_t>(y1, 0),
                  std::min<std::int64_t>(x2, 639), std::min<std::int64_t>(y2, 479));
    e.V.ClipOff();
    return r;
  }
  if (auto r = drawSystemSpecialPopup(g, X + 5, Y + 47, 9, star); !r) return r;
  const std::string title = cSprintf(hMessage(g, 362), {sysdisplayDrawStarName(*g.state, star)});
  return printSystemDisplayBoxTitle(g, x, y, dx, dy, title);
}

}  // namespace starmantle::game
