// The fleet box drawn over the map each frame: frame, title, the grid of
// ships with selection frames and damage bars, the status line, the scroll
// bar and the added buttons.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "engine/engine.h"
#include "engine/line.h"
#include "engine/text.h"
#include "game/core/box_text.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/fleetbox_parts.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/shipstats.h"
#include "game/galaxy/stars.h"
#include "gfx/picture.h"
#include "save/file.h"

namespace starmantle::game {

using namespace fleetparts;

namespace {

// Base of a table of 4-byte pointers that raceName indexes by owner, so owner 8 reads the entry at
// 0x192664.
constexpr std::uint32_t kSideNames = 0x192644;  // string pointers by owner
constexpr int kSelectionFrame = 11, kTrackFrame = 57;

Result<void> drawEntry(Game& g, int entry, int x, int y) {
  auto pic = cached(g, kFleetPictures, entry);
  if (!pic) return fail(pic.error());
  (*pic)->CurrentFrame = 0;
  return engine::Draw(*g.e, x, y, **pic);
}

// Counts a stack by following next links until one leaves 0 to 499. A negative start gives 0, and
// the cap on n ends the walk if the links ever form a loop.
int stackLength(Game& g, int node) {
  int n = 0;
  for (; node >= 0 && node < 500 && n < 500;
       node = g.stacks->node[static_cast<std::size_t>(node)].next)
    ++n;
  return n;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Owners 9 and above have no race name, so their title is the lead ship's design name in capitals.
// Lower owners get text 102 filled in with raceName.
Result<void> printTitle(Game& g, int owner, int lead, int x, int y) {
  font::Printer& p = g.e->text->P;
  const State& s = *g.state;
  std::string text;
  if (owner >= 9) {
    text = upper(save::CString(s.ship(lead).Design.Name));
    p.SetStyleShadow(4, fontColors2(g, 4, 75, 78), 4);
  } else {
    text = cSprintf(hMessage(g, 102), {raceName(g, owner)});
    g.zelFontColorsOffset = 113;
    p.SetStyleShadow(4, fontColors2(g, 4, 111, 115), 4);
    p.SetSpacing(1);
  }
  setOutlineColour16(g, 258);
  return g.e->text->PrintCentered(x, y, text);
}

// Visited is a bit mask by player: for player 3 the test is bit 3. The range checks come first
// because a destination may equal NumStars, which has no entry in Stars.
bool visited(const State& s, int star) {
  return star >= 0 && star < s.NumStars && s.PlayerNum >= 0 && s.PlayerNum < 8 &&
         (s.Stars[static_cast<std::size_t>(star)].Visited >> s.PlayerNum & 1) != 0;
}

std::string starName(const State& s, int star) { return save::CString(s.star(star).Name); }

// Text 105 or 106 (visited: with the turns and the name) or 107 or 108.
std::string etaText(Game& g, int turns, int star) {
  const State& s = *g.state;
  if (visited(s, star))
    return cSprintf(hMessage(g, turns == 1 ? 105 : 106), {std::int64_t{turns}, starName(s, star)});
  return cSprintf(hMessage(g, turns == 1 ? 107 : 108), {std::int64_t{turns}});
}

}  // namespace

// Draws the box and, when the stack has changed, first rebuilds the scroll bar and icon list for
// it. The icon positions and the lead node stored here are what addFleetMovementBoxFields relies
// on, so a new stack must be drawn before its fields can be added.
Result<void> drawFleetMovementBox(Game& g) {
  State& s = *g.state;
  fleetBox& fb = *g.fb;
  mainScreenState& ms = *g.ms;
  const MoveableBox& box = s.MoveableBoxes[2];
  const int node = nodePtrFromShipStack(g, fb.stack);
  // A lead node other than the one drawn last means a new stack. The order code stores -1 in
  // firstNodePtrInStack to force this rebuild.
  const bool fresh = node != ms.firstNodePtrInStack;
  if (fresh) {
    const int c = stackLength(g, node);
    fleetBoxData(g, c);
    scrollBar& bar = fb.bar;
    bar.visible = 3;
    bar.track = 102;
    // Rows of three, rounded up and at least one: 7 ships give 3 rows, 10 give 4.
    bar.rows = static_cast<std::int16_t>(std::max((c + 2) / 3, 1));
    bar.first = 0;
    bar.saved = bar.pos;
    scrollBarThumb(bar);
    bar.last = -1;
    bar.step = 1;
    // With this value the offset in drawFltpopScrollBar comes to zero, which puts the thumb at the
    // top of the track. It reads bar.h, so it follows scrollBarThumb.
    bar.pos = static_cast<std::int16_t>(102 - bar.h / 2);
    fb.curBar = &fb.bar;
    fb.selection.fill(0);
  }
  // Without a stack there is no lead ship, and the owner and title lookups below need one.
  if (node < 0) return {};
  const int owner = shipStackOwner(g, node);
  ms.shipIconPlayerID = static_cast<std::int16_t>(owner);
  const int x = fb.x + box.DragDX, y = fb.y + box.DragDY;
  // While expanding is set, this pass only prepares the data. The call at the end of the function
  // does the drawing.
  if (!fb.expanding) {
    if (auto r = drawFleetBoxFrame(g, x, y); !r) return r;
    if (auto r = fleetButtonLayout(
            g, x, y, [&g](int, int entry, int bx, int by) { return drawEntry(g, entry, bx, by); });
        !r)
      return r;
    if (auto r = printTitle(g, owner, nodeShip(g, node), x + fb.width / 2, y + 14); !r) return r;
  }
  if (fresh) {
    fb.icon.fill(fleetBoxIcon{});
    fb.added = 0;
  }
  // The bar counts rows and the icons count ships, so row 2 starts at icon 6.
  fb.first = static_cast<std::int16_t>(fb.bar.first * 3);
  if (fresh) {
    int at = node;
    for (int i = 0; at >= 0 && at < 500 && i < kFleetBoxIcons; ++i) {
      // The -1000 means no input field yet; addFleetMovementBoxFields fills it in for the visible
      // icons.
      fb.icon[static_cast<std::size_t>(i)] = {0, 0, -1000, static_cast<std::int16_t>(at)};
      // Capped at 9, the cells of the 3 by 3 grid, however long the stack is.
      fb.added = static_cast<std::int16_t>(std::min(fb.added + 1, 9));
      at = g.stacks->node[static_cast<std::size_t>(at)].next;
    }
  }
  // Needs the icon list built just above, since the selection walks it. Passing true for
  // respectJustMoved keeps a stack that was just sent off from being selected again.
  if (fb.firstTime && g.settings.Data[5] != 0 && owner == s.PlayerNum)
    setFleetMovementIconSelections(g, true, true);
  // Remembers the ships by number, so that the stack can be found again through shipIDs after the
  // nodes are rebuilt.
  if (fresh && g.stacks->count > 0) {
    fb.shipIDs.fill(0);
    for (int i = 0; i < std::min<int>(fb.n, kFleetBoxIcons); ++i)
      setBit(fb.shipIDs, nodeShip(g, fb.icon[static_cast<std::size_t>(i)].node), true);
  }
  if (!fb.expanding) {
    // The last page may be short: with 11 ships and first at 3, icons 3 to 10 are drawn, eight
    // cells.
    const int end = std::min<int>(fb.n, fb.first + fb.added);
    for (int i = fb.first, k = 0; i < end && i < kFleetBoxIcons; ++i, ++k) {
      fleetBoxIcon& ic = fb.icon[static_cast<std::size_t>(i)];
      fb.ptr[static_cast<std::size_t>(k % 9)] = static_cast<std::int16_t>(i);
      // Cells are 58 by 56 pixels, filled row by row: k = 5 is column 2, row 1, so it lies 116
      // right and 56 down.
      const int cx = x + (k % 3) * 58, cy = y + (k / 3) * 56;
      // Kept for addFleetMovementBoxFields, which lays the click area of the icon at the same
      // spot.
      ic.x = static_cast<std::int16_t>(cx + 14);
      ic.y = static_cast<std::int16_t>(cy + 38);
      if (ic.node >= 0 && ic.node < 500 &&
          g.stacks->node[static_cast<std::size_t>(ic.node)].selected != 0) {
        // Drawn before the ship's picture, so the ship lies over the frame.
        if (auto r = drawEntry(g, kSelectionFrame, cx + 14, cy + 38); !r) return r;
      }
      const int ship = nodeShip(g, ic.node);
      auto pic = shipPicture(g, ship);
      if (!pic) return fail(pic.error());
      (*pic)->CurrentFrame = 0;
      const Ship& sh = s.ship(ship);
      if (auto r = engine::Draw(*g.e, cx + 16, cy + (sh.Design.Size == 5 ? 38 : 40), **pic); !r)
        return r;
      if (owner == s.PlayerNum && sh.Design.Type == 0)
        drawDamageBars(g, cx + 13, cy + 38, 53, 53, 4, ship);
    }
  }
  if (auto r = loadPlayerShipPalette(g, shipOf(g, node).Owner); !r) return r;
  // From here on the stack counts as set up: the next draw keeps its scroll position and icons,
  // and addFleetMovementBoxFields accepts it.
  ms.firstNodePtrInStack = static_cast<std::int16_t>(node);
  if (!fb.expanding) {
    if (auto r = printFleetBoxInfo(g); !r) return r;
    if (fb.n > 9) {
      auto r = drawGenericVerticalScrollBar(g, fb.bar, [&g] { return drawFltpopScrollBar(g); });
      if (!r) return fail(r.error());
    }
  }
  fb.firstTime = false;
  // The flag is cleared before the call, so this recurses once. The second pass finds the same
  // lead node, skips the rebuild and draws everything.
  if (fb.expanding) {
    fb.expanding = false;
    logOnce(g, "Draw_Exploding_Plasma_Box_ is not ported");
    return drawFleetMovementBox(g);
  }
  if (fb.addHelp == 0) {
    fb.addHelp = 255;
    setMainScreenHelpList(g);
  }
  return {};
}

// Stacks three pictures: top, grid and bottom. The small box cuts its grid picture to the rows in
// use and puts the bottom right under them; the large one uses its grid picture at full height.
Result<void> drawFleetBoxFrame(Game& g, int x, int y) {
  const fleetBox& fb = *g.fb;
  engine::Engine& e = *g.e;
  {
    // Limits the fill to the box and to the map area, which ends at 639 and 421. The fill itself
    // reaches 29 pixels below baseH and depends on this clip.
    clipScope clip(e.V, std::max(x, 0), std::max(y, 0), std::min(x + fb.width, 639),
                   std::min(y + fb.baseH, 421));
    e.V.Fill(x + 6, y + 41, x + fb.width - 6, y + fb.baseH + 29, 0);
  }
  const int top = fb.small ? 52 : 51;
  if (auto r = drawEntry(g, top, x, y); !r) return r;
  const int gy = y + size(g, top).second;
  if (fb.small) {
    // Rows shown, from 1 to 3: 4 ships need 2, while 11 would need 4 and are held at 3.
    const int gh = fleetGridHeight(g, std::min((fb.n - 1) / 3 + 1, 3));
    {
      clipScope clip(e.V, std::max(x, 0), std::max(gy, 0), std::min(x + fb.width, 639),
                     std::min(gy + gh, 421));
      if (auto r = drawEntry(g, 54, x, gy); !r) return r;
    }
    return drawEntry(g, 56, x, gy + gh);
  }
  if (auto r = drawEntry(g, 53, x, gy); !r) return r;
  return drawEntry(g, 55, x, gy + size(g, 53).second);
}

// Draws two bars side by side at the foot of the icon, the hits left and then the hits lost. An
// undamaged ship, or one with no hits at all, gets none. With w = 53 and 50 of 100 hits left, len
// is 50 * 49 / 100 = 24 and lost is 25.
void drawDamageBars(Game& g, int x, int y, int w, int hgt, int inset, int ship) {
  const int full = maxShipHits(g, ship), left = currentShipHits(g, ship);
  if (full == 0 || left == full) return;
  int len = left * (w - 4) / full;
  // A nearly destroyed ship still shows a stub of the first bar.
  if (len < 3) len = 2;
  int lost = w - len - 4;
  // A lost part of one pixel is too narrow for its own outline, so it takes a pixel from the first
  // bar: at w = 53, 98 of 100 hits give len 48 and lost 1, which become 47 and 2.
  if (lost == 1) {
    len = w - 6;
    lost = 2;
  }
  engine::Video& v = g.e->V;
  const auto line = [&v](int x1, int y1, int x2, int y2, std::uint8_t c) {
    engine::Line(v, static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                 static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2), c);
  };
  const int bx = x + inset, ex = bx + len, b = y + hgt;
  // The bar is five rows high. Its top and left edges use 112, its bottom and right edges 114 and
  // its inside 113, for a raised look.
  if (len > 0) {
    line(bx, b - 5, ex, b - 5, 112);
    line(bx, b - 5, bx, b - 1, 112);
    line(ex, b - 4, ex, b - 1, 114);
    line(ex, b - 1, bx + 1, b - 1, 114);
    v.Fill(bx + 1, b - 4, ex - 1, b - 2, 113);
  }
  if (lost >= 2) {
    const int ex2 = ex + lost + 1;
    line(ex + 1, b - 5, ex2, b - 5, 75);
    line(ex + 1, b - 5, ex + 1, b - 1, 75);
    line(ex2, b - 4, ex2, b - 1, 78);
    line(ex2, b - 1, ex + 2, b - 1, 78);
    v.Fill(ex + 2, b - 4, ex + lost, b - 2, 77);
  }
}

// Owners 0 to 7 take the name from their player record, others from the string table. If the table
// can't be read, the error is logged and a fixed name keeps the title drawable.
std::string raceName(Game& g, int owner) {
  if (owner >= 0 && owner <= 7) return save::CString(g.state->player(owner).RaceName);
  auto name = eStringAt(g, kSideNames + 4 * static_cast<std::uint32_t>(std::max(owner, 0)));
  if (!name) {
    logOnce(g, "race name: " + name.error().text());
    return "Human";
  }
  return *name;
}

Result<void> drawFltpopScrollBar(Game& g) {
  const fleetBox& fb = *g.fb;
  const MoveableBox& box = g.state->MoveableBoxes[2];
  const int x = fb.x + box.DragDX, y = fb.y + box.DragDY;
  // A larger pos means a higher thumb: with h = 20, pos 92 puts its top at y + 67 and pos 42 puts
  // it at y + 117.
  const int top = y + 67 + (fb.bar.track - fb.bar.h / 2 - fb.bar.pos);
  static constexpr std::array<std::uint8_t, 9> kThumb{116, 115, 115, 114, 114, 113, 113, 112, 112};
  for (int i = 0; i < 9; ++i) {
    engine::Line(g.e->V, static_cast<std::int16_t>(x + 192 + i), static_cast<std::int16_t>(top),
                 static_cast<std::int16_t>(x + 192 + i), static_cast<std::int16_t>(top + fb.bar.h),
                 kThumb[static_cast<std::size_t>(i)]);
  }
  // The track frame goes on last, over the thumb.
  return drawEntry(g, kTrackFrame, x + 189, y + 66);
}

// Chooses the one line of text under the grid. With no star in etaStarID it describes the ship
// pointed at or the stack's whereabouts; otherwise it gives the outcome of moving the selection to
// that star. The second value marks refusals, which are printed in other colours, and an empty
// text prints nothing.
fleetBoxStatus fleetBoxStatusLine(Game& g) {
  const State& s = *g.state;
  fleetBox& fb = *g.fb;
  mainScreenState& ms = *g.ms;
  const Ship& lead = s.ship(nodeShip(g, fb.icon[0].node));
  const bool selected = someIconSelected(g);
  if (ms.etaStarID < 0) {
    if (ms.fleetShipScanned >= 0) return {fleetpopScannedShipInfo(g), false};
    // Stores the icon under the chosen cell and leaves the line empty for now; the next call finds
    // fleetShipScanned set and names that ship.
    if (!selected && fb.iconChosen != -1) {
      ms.fleetShipScanned = static_cast<std::int16_t>(fb.first + fb.iconChosen);
      return {};
    }
    if (lead.Status == 0) return {cSprintf(hMessage(g, 103), {starName(s, lead.Location)}), false};
    // Location carries the star number plus 500 or 1000 for some ships under way, so 512 and 1012
    // both mean star 12.
    int dest = lead.Location;
    if (dest >= 1000) {
      dest -= 1000;
    } else if (dest >= 500) {
      dest -= 500;
    }
    // One past the last star is the destination deployShipsToAttackVeydres uses. It has no star
    // record, so it gets its own text.
    if (dest == s.NumStars) return {hMessage(g, 104), false};
    return {etaText(g, lead.ETA, dest), false};
  }
  if (!selected) return {};
  const shipMoveInfo& mi = fb.moveInfo;
  const int star = ms.etaStarID;
  if (mi.canMove != 0 && mi.turns != 0) return {etaText(g, mi.turns, star), false};
  if (mi.canMove != 0) return {cSprintf(hMessage(g, 103), {starName(s, star)}), false};
  // Several reasons can hold at once; the first one tested here is the one shown.
  if (mi.blocked != 0) return {hMessage(g, 109), true};
  if (mi.noFTL != 0) return {hMessage(g, 110), true};
  if (mi.outOfRange != 0) {
    const std::int64_t shortBy = mi.parsecsShort;
    // The name is given just for a star the player has visited. Otherwise the text holds the
    // shortfall alone, or no number if that is zero.
    if (visited(s, star))
      return {cSprintf(hMessage(g, shortBy == 1 ? 111 : 112), {shortBy, starName(s, star)}), true};
    if (shortBy != 0) return {cSprintf(hMessage(g, 235), {shortBy}), true};
    return {hMessage(g, 113), true};
  }
  if (mi.flux != 0) return {hMessage(g, 115), true};
  return {};
}

Result<void> printFleetBoxInfo(Game& g) {
  const fleetBox& fb = *g.fb;
  const MoveableBox& box = g.state->MoveableBoxes[2];
  const fleetBoxStatus status = fleetBoxStatusLine(g);
  if (status.text.empty()) return {};
  const bool large = !fb.small;
  const int limit = large ? 132 : 112;
  const int row = large ? 214 : size(g, 52).second + fb.gridH + 10;
  font::Printer& p = g.e->text->P;
  // The fitting leaves its chosen style and spacing in the printer. Both are read back so that the
  // colours can be set without losing them.
  setFittedFontStyle(g, status.text, 3, 2, -1, limit, 1, p.Current);
  const int style = p.Style, spacing = p.Spacing;
  if (!status.alarm) g.zelFontColorsOffset = 113;
  p.SetStyleShadow(style,
                   fontColors2(g, static_cast<std::int16_t>(style), status.alarm ? 75 : 112,
                               status.alarm ? 80 : 115),
                   0);
  p.SetSpacing(spacing);
  const int cx = fb.x + box.DragDX + 56 + (large ? 10 : 0) + 72;
  const int y = row + box.Y + box.DragDY + (style == 1 ? 2 : 0);
  // A line that is still too wide after fitting is wrapped in a column of the same width around
  // the same centre, starting 6 pixels higher.
  if (p.Width(status.text) <= limit) return g.e->text->PrintCentered(cx, y, status.text);
  return g.e->text->PrintParagraph(cx - limit / 2, y - 6, limit, status.text, 2);
}

// Gives the design name for the player's own ships, for owners above 8 and for design types other
// than 0. Another owner's type 0 ship shows just its hull name, so its design stays hidden.
std::string fleetpopScannedShipInfo(Game& g) {
  const State& s = *g.state;
  const int i = g.ms->fleetShipScanned;
  if (i < 0) return {};
  const Ship& sh = s.ship(nodeShip(g, g.fb->icon[static_cast<std::size_t>(std::min(i, 499))].node));
  if (sh.Owner == s.PlayerNum || sh.Owner > 8 || sh.Design.Type != 0)
    return save::CString(sh.Design.Name);
  auto hull = hullName(g, sh.Design.Size, false);
  if (!hull) {
    Logf(g, "hull name: {}", hull.error().text());
    return {};
  }
  return *hull;
}

// The pictures come in sets of 50 by colour: colour 2 with picture 7 is entry 107. Builders above
// 7 have no player record and use set 8, starting at entry 400.
Result<std::shared_ptr<gfx::Picture>> shipPicture(Game& g, int ship) {
  const State& s = *g.state;
  const save::Design& d = s.ship(ship).Design;
  const int colour = d.Builder > 7 ? 8 : s.player(d.Builder).Color;
  return cached(g, kShipPictures, 50 * colour + d.Picture);
}

}  // namespace starmantle::game
