/*
 * Draws the small galaxy map and turns its input into a centred main map. A star's class or owner
 * picks its dot picture, and scaled() turns galaxy coordinates into an offset on the map. Mode 0
 * needs the pictures from loadGalaxyMapPictures; the other modes use sets kept in the same state,
 * and a missing picture leaves its star out. The scan stores the hovered star in
 * galaxyMapScannedStar, which the drawing and the name line read later.
 */
#include "game/galaxy/galaxymap.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/text.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/fleet/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/stars.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// The dot colour of a star: its owner's banner colour, 8 for unowned and
// class 5 stars, 9 or 10 for black holes.
int dotColour(Game& g, const Star& st) {
  // The class is tested before the owner, so an owned black hole still gets its own picture. An
  // owner outside -2 to 7 gives -1, which the drawing logs and skips.
  if (st.SpectralClass == 6) return g.ms->galaxyMap.colonyPalette ? 9 : 10;
  if (st.SpectralClass == 5) return 8;
  if (st.Owner >= 0 && st.Owner < 8) return g.state->player(st.Owner).Color;
  if (st.Owner == -1 || st.Owner == -2) return 8;
  return -1;
}

// A star's offset on a small map of the given size; factor adds one to both
// divisors, as the marker placement does.
std::pair<int, int> scaled(const State& s, const Star& st, int width, int height, int factor) {
  if (width <= 0 || height <= 0 || s.MaxMapScale <= 0) return {0, 0};
  // With width 253 and factor 0, kx is 2000. At a MaxMapScale of 10 a star at X 253 gives 253 *
  // 1000 / 10 = 25300, times 10 and divided by 2000 makes 126. Each division drops its remainder,
  // so another order of steps can shift a dot by a pixel.
  const std::int32_t kx = 506000 / width + factor, ky = 400000 / height + factor;
  return {st.X * 1000 / s.MaxMapScale * 10 / kx, st.Y * 1000 / s.MaxMapScale * 10 / ky};
}

}  // namespace

Result<void> loadGalaxyMapPictures(Game& g) {
  galaxyMapState& m = g.ms->galaxyMap;
  for (int i = 0; i < 11; ++i) {
    // Slot i holds entry 1 + i; the 11 slots match the colours 0 to 10 that dotColour returns. A
    // failure stops the loading and leaves the earlier slots filled.
    auto pic = picture(g, "GSTAR.LBX", 1 + i);
    if (!pic) return fail(pic.error());
    m.starSeg[static_cast<std::size_t>(i)] = std::move(*pic);
  }
  return {};
}

Result<void> drawGalaxyMapBox(Game& g, const std::shared_ptr<gfx::Picture>& boxPicture, int x,
                              int y, int width, int height, int offsetX, int offsetY, int dragDX,
                              int dragDY, int mode, std::int16_t frameFlag) {
  if (frameFlag == 1) return {};
  State& s = *g.state;
  galaxyMapState& m = g.ms->galaxyMap;
  engine::Engine& e = *g.e;
  // scaled() would answer 0, 0 for each star here and pile them all up in one corner.
  if (width <= 0 || height <= 0 || s.MaxMapScale <= 0) {
    logOnce(g, "Draw_Galaxy_Map_Box_ with no size or map scale draws nothing");
    return {};
  }
  if (frameFlag >= 0 && mode != 4) {
    const int o = x + dragDX, r = y + dragDY;
    const MoveableBox& box = s.MoveableBoxes[1];
    const int w = m.colonyPalette ? width : box.Width, h = m.colonyPalette ? height : box.Height;
    if (!boxPicture || m.colonyPalette) {
      if (g.currentScreen != 6 && !m.colonyPalette) {
        // A dragged box may lie partly off the screen, so the fill is clipped to 640 by 480.
        clipScope clip(e.V, std::max(o, 0), std::max(r, 0), std::min(o + w, 639),
                       std::min(r + h, 479));
        e.V.Fill(o, r, o + w, r + h, 0);
      }
      e.V.ResetWindow();
    } else if (g.currentScreen == 0) {
      font::Printer& p = e.text->P;
      p.SetStyleShadow(3, {98, 101, 102, 103, 104, 105, 106, 107}, 1);
      setOutlineColour16(g, 25954);
      if (auto res = e.text->PrintCentered(o + 87, r + 13, hMessage(g, 243)); !res) return res;
      p.SetStyle(3, p.Current);
    }
  }
  {
    // Keeps the dots inside the map area, which moves along with the drag, and on the screen.
    clipScope clip(e.V, std::max(x + dragDX + offsetX, 0), std::max(y + dragDY + offsetY, 0),
                   std::min(x + width + offsetX + dragDX, 639),
                   std::min(y + height + offsetY + dragDY, 479));
    for (int i = 0; i < s.NumStars; ++i) {
      const Star& st = s.Stars[static_cast<std::size_t>(i)];
      const int c = dotColour(g, st);
      if (c < 0 || c > 10) {
        logOnce(g, "Draw_Galaxy_Map_Box_ star picture out of range");
        continue;
      }
      std::shared_ptr<gfx::Picture> pic;
      int inset = 1;
      int frame = 0;
      switch (mode) {
        case 0:
          pic = m.starSeg[static_cast<std::size_t>(c)];
          break;
        case 2:
          pic = m.summaryStarSeg[static_cast<std::size_t>(c)];
          inset = 2;
          // Field numbers i and i + 1000 both mean star i. The counter moves on once per draw of
          // the scanned star: with 4 frames it runs 0, 1, 2, 3, 0. At least one frame is assumed,
          // which keeps the remainder from dividing by 0.
          if (pic && (g.ms->scannedField == i || g.ms->scannedField == i + 1000)) {
            const int frames = std::max(pic->Frames, 1);
            frame = std::min<int>(m.starAnimCount, frames - 1);
            m.starAnimCount = static_cast<std::uint8_t>((m.starAnimCount + 1) % frames);
          }
          break;
        case 3:
          pic = m.colsumStarSeg[static_cast<std::size_t>(c)];
          if (pic && i == g.ms->galaxyMapScannedStar) frame = pic->CurrentFrame;
          break;
        case 1:
        case 4:
          // The star pictures the fleet screens or an audience loaded.
          pic = m.fleetStarSeg[static_cast<std::size_t>(c)];
          if (pic && i == g.ms->galaxyMapScannedStar) frame = pic->CurrentFrame;
          break;
        default:
          logOnce(g, fmt::format("Draw_Galaxy_Map_Box_ mode {} is not ported", mode));
          return {};
      }
      if (!pic) continue;
      const auto [px, py] = scaled(s, st, width, height, 0);
      // Stars of one colour share a picture, so the frame has to be set again for each star before
      // it is drawn.
      pic->CurrentFrame = frame;
      if (auto r = engine::Draw(e, x + dragDX + offsetX + px - inset,
                                y + dragDY + offsetY + py - inset, *pic);
          !r)
        return r;
    }
  }
  e.V.ResetWindow();
  e.V.ClipOff();
  if (g.currentScreen == 4 && g.ms->galaxyMapScannedStar >= 0) doFleetScreenStuff(g);
  return {};
}

Result<void> drawGalaxyMapBox1(Game& g) {
  const MoveableBox& box = g.state->MoveableBoxes[1];
  const galaxyMapState& m = g.ms->galaxyMap;
  return drawGalaxyMapBox(g, m.boxPict, box.X, box.Y, m.width, m.height, 8, 38, box.DragDX,
                          box.DragDY, 0, 0);
}

std::pair<int, int> galaxyMapStarXY(Game& g, int star, int x, int y, int width, int height,
                                    int offsetX, int offsetY, bool large) {
  const State& s = *g.state;
  // Uses factor 1 where the dots use 0, so a marker can lie slightly left of or above its dot's
  // offset. Dragging is not included; x and y must already contain it.
  const auto [px, py] = scaled(s, s.star(star), width, height, 1);
  const int m = large ? 3 : 2;
  return {x + offsetX + px - m, y + offsetY + py - m};
}

galaxyMapInput scanGalaxyMapFields(Game& g, std::int64_t scanned, std::int64_t input) {
  const State& s = *g.state;
  const galaxyMapState& m = g.ms->galaxyMap;
  const auto field = [&m](int i) {
    // A star without an entry in the field list gets kNoMainField instead of a read past the end.
    return static_cast<std::size_t>(i) < m.starField.size()
               ? m.starField[static_cast<std::size_t>(i)]
               : kNoMainField;
  };
  galaxyMapInput out;
  // Clicks are looked for among all stars before hovering, so a click wins and leaves hovered at
  // -1. A black hole can be clicked but not hovered.
  for (int i = 0; i < s.NumStars; ++i) {
    if (field(i) == input) {
      out.kind = 0;
      out.clicked = i;
      return out;
    }
  }
  for (int i = 0; i < s.NumStars; ++i) {
    if (field(i) == scanned && s.Stars[static_cast<std::size_t>(i)].SpectralClass != 6) {
      out.kind = 4;
      out.hovered = i;
      break;
    }
  }
  // A grid press counts only when no star is hovered.
  if (out.kind == -1 && input == m.gridField) out.kind = 2;
  return out;
}

void scanGalaxyMapBox(Game& g, std::int64_t scanned, std::int64_t input) {
  const State& s = *g.state;
  const galaxyMapInput in = scanGalaxyMapFields(g, scanned, input);
  // Stored before the zoom test, so stars are still named at MaxZoomCount, where centring is
  // skipped.
  g.ms->galaxyMapScannedStar = static_cast<std::int16_t>(in.hovered);
  if (zoomLevel(s) == s.MaxZoomCount) return;
  const galaxyMapState& m = g.ms->galaxyMap;
  if (in.kind == 0) {
    const Star& st = s.star(in.clicked);
    centerMap(g, st.X, st.Y);
  } else if (in.kind == 2 && m.width > 0 && m.height > 0) {
    // The reverse of scaled(): with width 253 and MaxMapScale 10, gridX 126 gives 20 * 126 / 10 =
    // 252, close to the 253 that was drawn at 126.
    centerMap(g, static_cast<std::int16_t>(5060 / m.width * (m.gridX * s.MaxMapScale / 10) / 10),
              static_cast<std::int16_t>(4000 / m.height * (s.MaxMapScale * m.gridY / 10) / 10));
  }
}

Result<void> printGalaxyMapScannedStar(Game& g) {
  const State& s = *g.state;
  // The scan leaves -1 when no star is hovered, and that is not tested here, so the caller has to.
  const Star& st = s.star(g.ms->galaxyMapScannedStar);
  const std::string name = save::CString(st.Name);
  font::Printer& p = g.e->text->P;
  std::string text;
  // Owners 0 to 7 add the race name in the empire's colours, -1 gives the bare name and -2 marks
  // the star as contested.
  if (st.Owner >= 0 && st.Owner < 8) {
    const auto colours = setPlayerFontStyle(g, st.Owner, false);
    p.SetStyle(2, colours);
    text = fmt::format("{} ({})", name, save::CString(s.player(st.Owner).RaceName));
  } else if (st.Owner == -1) {
    p.SetStyle(2, {8, 8, 12, 12, 12, 12, 12, 12});
    text = name;
  } else if (st.Owner == -2) {
    p.SetStyle(2, {20, 20, 31, 31, 31, 31, 31, 31});
    text = name + " (contested)";
  } else {
    logOnce(g, "Print_Galaxy_Map_Scanned_Star_ with an odd owner prints garbage");
    return {};
  }
  const MoveableBox& box = s.MoveableBoxes[1];
  // The line hangs 25 above the lower edge of the box and follows it while it is dragged.
  return g.e->text->display(box.X + box.DragDX + 15, box.Y + box.DragDY + box.Height - 25, text, 0);
}

}  // namespace starmantle::game
