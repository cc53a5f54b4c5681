/*
 * Lets the player rename a star and limits the entry field to the room its name has on the map.
 * doChangeStarName does the work for both entry points: it asks maxPixelWidthStarNameCanBe for the
 * room, which places each star's name through starNameInfo, then opens the input box and stores
 * the text. Measuring changes shared state on the way, namely the map scale, which is put back,
 * and the printer's style, which is not. changeHomeStarName also rebuilds the main screen's fields
 * and redraws it.
 */
#include "game/galaxy/homestarname.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/input_box.h"
#include "game/core/main_keys.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/mainscreen_draw.h"
#include "game/galaxy/mainscreen_loop.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/services.h"
#include "game/galaxy/stars.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kMeasuringText = 0x179AC3;
constexpr int kMaxFieldWidth = 205;

// A text that fills all 15 bytes gets no terminator; storeStarName supplies one.
void writeName(std::array<std::uint8_t, 15>& name, const std::string& text) {
  const std::size_t n = std::min<std::size_t>(text.size(), name.size());
  std::copy_n(text.begin(), n, name.begin());
  if (n < name.size()) name[n] = 0;
}

}  // namespace

// The flags and the old name are read before anything is written, because a long text runs over
// both bytes 13 and 14. Entering ABCDEFGHIJKLMNO puts N and O there; the flags then replace O and
// the terminator replaces N, leaving 13 letters.
void storeStarName(std::array<std::uint8_t, 15>& name, const std::string& text) {
  const std::uint8_t flags = name[14];
  const std::string old = save::CString(name);
  auto store = [&](const std::string& t) {
    writeName(name, t);
    name[14] = flags;
    name[13] = 0;
  };
  store(text);
  if (name[0] == 0) store(old);
}

// The scale is swapped for the largest one because zoomLevel reads it from the state. It must be
// put back on every way out, so an early return added in between would leave the map zoomed out.
starNamePlace starNameInfo(Game& g, int star) {
  State& s = *g.state;
  const std::int16_t kept = s.CurMapScale;
  s.CurMapScale = s.MaxMapScale;
  const Star& st = s.star(star);
  // Guards the divisions below against a scale of zero or less.
  const int scale = s.CurMapScale < 1 ? 10 : s.CurMapScale;
  const int d = starDiameter(zoomLevel(s) + st.Size);
  int w = 0;
  if (g.e && g.e->text) {
    setPlayerFontStyle(g, 0, false);
    g.e->text->P.SetSpacing(1);
    w = g.e->text->P.Width(starName(g, star, false).text);
  }
  // At scale 20 a star 100 right of the map's corner lands at 50, at scale 10 at 100. The name is
  // then centred on that spot, so x moves left by half its width.
  const auto e = static_cast<std::int16_t>((st.X - s.CurMapX) * 10 / scale);
  const auto f = static_cast<std::int16_t>((st.Y - s.CurMapY) * 10 / scale);
  s.CurMapScale = kept;
  return {e + 22 - w / 2, f + 21 + d / 2 - st.Size, w};
}

// Looks for the nearest name on either side on the same line and falls back to the map's edges. A
// centred name grows equally both ways, so the tighter side counts twice.
std::int16_t maxPixelWidthStarNameCanBe(Game& g, int star) {
  const starNamePlace me = starNameInfo(g, star);
  const auto x0 = static_cast<std::int16_t>(me.x), y0 = static_cast<std::int16_t>(me.y),
             w0 = static_cast<std::int16_t>(me.w);
  const int h = (g.e && g.e->text ? g.e->text->P.Height() : 0) + 2;
  int leftGap = 999, leftW = 0, rightGap = 999;
  bool left = false, right = false;
  const int n = std::clamp<int>(g.state->NumStars, 0, kMaxStars);
  for (int i = 0; i < n; ++i) {
    if (i != star) {
      const starNamePlace o = starNameInfo(g, i);
      const auto xi = static_cast<std::int16_t>(o.x), yi = static_cast<std::int16_t>(o.y);
      // Names closer than the text height plus two pixels vertically count as sharing a line.
      if (std::abs(yi - y0) < h) {
        // Nearest is judged by left ends. The neighbour's width is kept, as the free space starts
        // only where its name stops.
        if (xi < x0 && x0 - xi < leftGap) {
          leftGap = x0 - xi;
          leftW = o.w;
          left = true;
        }
        if (xi >= x0 && xi - x0 < rightGap) {
          rightGap = xi - x0;
          right = true;
        }
      }
    }
    // Runs after each star, so once the first has been examined a neighbour must also be closer
    // than the map's edge to be taken.
    if (!left) {
      leftGap = std::abs(x0 - 21);
      leftW = 0;
    }
    if (!right) rightGap = std::max<int>(std::abs(x0 - 527), w0);
  }
  // With w0 = 40, a left neighbour 40 away and 25 wide leaves 15, and a right one 90 away leaves
  // 50: room is 15 and the result 70. Were the left name 60 wide, room would be -20 and the result
  // 0, so the name gets its own width plus five, 45.
  const auto room =
      static_cast<std::int16_t>(std::min(leftGap - leftW, std::max<int>(rightGap, w0) - w0));
  const auto result = static_cast<std::int16_t>(w0 + 2 * room);
  return result < w0 ? static_cast<std::int16_t>(w0 + 5) : result;
}

Result<std::int16_t> doChangeStarName(Game& g, int x, int y, int star, const std::string& prompt,
                                      bool flag) {
  engine::Engine& e = *g.e;
  Star* st = g.state->starAt(star);
  if (st == nullptr) return failf("Do_Change_Star_Name_: no star {}", star);
  font::Printer& p = e.text->P;
  p.SetStyleShadow(3, p.Current, 0);
  const std::string current = save::CString(st->Name);
  // Both widths are taken before the room is worked out, since starNameInfo restyles the printer.
  const int nameW = p.Width(current);
  const int measureW = p.Width(g.exe->cstring(kMeasuringText));
  const int m = maxPixelWidthStarNameCanBe(g, star);
  // A name already wider than its room still fits the field, up to the two caps: room 70 and name
  // 90 give 90, unless the measuring text or 205 is smaller.
  const int width = std::min({std::max(m, nameW), measureW, kMaxFieldWidth});
  std::string text = current;
  auto r = inputBoxPopup(g, text, 15, static_cast<std::int16_t>(width), prompt,
                         static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), flag);
  if (!r) return r;
  storeStarName(st->Name, text);
  return *r;
}

Result<std::int16_t> changeStarNamePopup(Game& g, int x, int y, int star, bool flag) {
  return doChangeStarName(g, x, y, star, hMessage(g, 256), flag);
}

Result<void> changeHomeStarName(Game& g) {
  engine::Engine& e = *g.e;
  const State& s = *g.state;
  const int home = s.planet(s.player(s.PlayerNum).HomePlanet).Star;
  // Only an error matters here; accepted or cancelled, the screen is rebuilt.
  if (auto r = doChangeStarName(g, 131, 146, home, hMessage(g, 257), false); !r)
    return fail(r.error());
  // The stored handles refer to fields that are now gone, so they are reset before the new ones
  // are added.
  engine::ClearFields(e);
  setMainScreenFieldsToNull(g);
  if (auto r = addCheats(g); !r) return r;
  if (auto r = addMapFields(g); !r) return r;
  // Draws on the hidden page and flips, so the new name shows at once; the regular draw takes over
  // afterwards.
  e.V.SetPageOff();
  if (auto r = drawMiniMainScreen(g); !r) return r;
  if (auto r = engine::TogglePages(e); !r) return r;
  e.f.AssignAutoFunction([&g] { return drawMainScreen(g); }, 1);
  return {};
}

}  // namespace starmantle::game
