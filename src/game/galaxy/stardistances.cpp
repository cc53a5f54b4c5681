/*
 * Runs a screen on which the player picks an origin star and reads the distance in parsecs to the
 * star under the pointer. The screen function registers the input fields, then loops: input sets
 * the origin, the scan records the field under the pointer, and the draw function turns that field
 * into a target with a line and a label. Origin and target live in the shared screen data, with -1
 * for none. Star fields are matched to stars by position in the button list.
 */
#include "game/galaxy/stardistances.h"

#include <algorithm>
#include <array>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/glass.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/text.h"
#include "game/core/box_draw.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/fleet/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mainscreen_draw.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/services.h"
#include "game/galaxy/stars.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kBlackHoleDiameters = 0x81BFC;
constexpr std::uint32_t kNoOriginPointers = 0x1821CC;
constexpr std::uint32_t kOriginPointers = 0x182208;
constexpr std::uint32_t kLabelColours = 0x8A83B;
constexpr std::uint32_t kLineColours = 0x182135;
constexpr std::int64_t kF9 = -1009;
constexpr int kBlackHole = 6;

std::array<std::uint8_t, 8> colourSet(Game& g, std::uint32_t address) {
  auto c = g.exe->bytes(address, 8);
  std::array<std::uint8_t, 8> out{};
  // Bytes the image cannot supply stay 0.
  std::copy_n(c.begin(), std::min<std::size_t>(c.size(), 8), out.begin());
  return out;
}

std::int16_t& origin(Game& g) { return g.screenData[3]; }
std::int16_t& target(Game& g) { return g.screenData[4]; }

std::int64_t starField(Game& g, int i) {
  const auto& b = g.ms->starButton;
  // The button list can be shorter than the star count; an index past its end gives -1000 instead
  // of reading outside it.
  return static_cast<std::size_t>(i) < b.size() ? b[static_cast<std::size_t>(i)] : -1000;
}

int stardistancesNumStars(const State& s) { return std::clamp<int>(s.NumStars, 0, kMaxStars); }

// A star's point on the map window, in 16 bits as the map view has it.
std::pair<std::int16_t, std::int16_t> mapPoint(const State& s, int star) {
  const Star& st = s.star(star);
  return {static_cast<std::int16_t>(mapScreenX(s, st.X)),
          static_cast<std::int16_t>(mapScreenY(s, st.Y))};
}

}  // namespace

Result<void> addStarFields(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  auto& buttons = g.ms->starButton;
  // One field is pushed per star in star order, so a field's index is its star's index. Skipping a
  // star here would shift those after it.
  buttons.clear();
  const int z = zoomLevel(s);
  for (int i = 0; i < stardistancesNumStars(s); ++i) {
    const Star& st = s.star(i);
    const int d = st.SpectralClass == kBlackHole
                      ? static_cast<std::int16_t>(g.exe->u16(kBlackHoleDiameters + 2 * z))
                      : starDiameter(z + st.Size);
    const auto [x, y] = mapPoint(s, i);
    // The radius stays two pixels inside half the diameter: 33 gives 16 - 2 = 14.
    auto f = engine::AddClippedCircleField(e, x, y, static_cast<std::int16_t>(d / 2 - 2), "", 0);
    if (!f) return fail(f.error());
    buttons.push_back(*f);
  }
  return {};
}

void highlightStar(Game& g, int star) {
  mainScreenState& ms = *g.ms;
  if (g.state->star(star).SpectralClass == kBlackHole) return;
  if (auto r = printHighlightedStarName(g, star); !r) logOnce(g, r.error().text());
  // Each call moves the colour one step, and the step turns round at 3 and -1. The ends are tested
  // by equality, so the step has to land on them exactly.
  ms.selectedStarColorOffset =
      static_cast<std::int8_t>(ms.selectedStarColorOffset + ms.selectedStarColorMod);
  if (ms.selectedStarColorOffset == 3 || ms.selectedStarColorOffset == -1)
    ms.selectedStarColorMod = static_cast<std::int8_t>(-ms.selectedStarColorMod);
}

Result<void> printStarDistance(Game& g, int from, int to) {
  engine::Engine& e = *g.e;
  const State& s = *g.state;
  const int p = parsecsBetweenStars(g, from, to);
  const auto [tx, ty] = mapPoint(s, to);
  if (e.text) {
    font::Printer& pr = e.text->P;
    pr.SetOutlineColor(0, 0);
    pr.SetStyleShadow(2, colourSet(g, kLabelColours), 4);
    const std::string text = cSprintf(cFormat(hMessage(g, 235)), {std::int64_t{p}});
    const int w = pr.Width(text);
    // The label starts 10 pixels right of the target unless it would pass x 522. At x 480 a
    // 40-pixel text would end at 530, so it is set right-aligned at 522 instead.
    if (tx + w + 10 > 522) {
      if (auto r = e.text->PrintRight(522, ty, text); !r) return r;
    } else {
      if (auto r = e.text->Print(tx + 10, ty, text); !r) return r;
    }
  }
  const auto [ox, oy] = mapPoint(s, from);
  engine::DirectionalMultiColoredLine(e.V, ox, oy, tx, ty, g.ms->multiColoredLineStart,
                                      colourSet(g, kLineColours));
  return {};
}

Result<void> drawMainScreenForStarDistances(Game& g) {
  engine::Engine& e = *g.e;
  mainScreenState& ms = *g.ms;
  const int from = origin(g);
  if (auto r = drawMiniMainScreen(g); !r) return r;
  if (auto r = drawMainMainScreen(g); !r) return r;
  {
    clipScope clip(e.V, kMapX1, kMapY1, kMapX2, kMapY2);
    // Keeps the target of the previous draw. The distance is drawn while the target still equals
    // it, so a star newly under the pointer gets its line on the next draw. With no star under the
    // pointer the target stands, and so does its line.
    g.ub->globalVar = static_cast<std::int8_t>(target(g));
    if (from != -1) {
      highlightStar(g, from);
      bool found = false;
      for (int i = 0; i < stardistancesNumStars(*g.state) && !found; ++i) {
        if (i != from && starField(g, i) == ms.scannedField) {
          target(g) = static_cast<std::int16_t>(i);
          found = true;
        }
        // Choosing the current target as the new origin makes both equal; nothing is drawn then
        // until another star is scanned.
        if (target(g) != -1 && target(g) != from && target(g) == g.ub->globalVar) {
          if (auto r = printStarDistance(g, from, target(g)); !r) return r;
        }
      }
    }
    // Moving the start by one of the eight colours per draw makes the line appear to run.
    ms.multiColoredLineStart = static_cast<std::int16_t>((ms.multiColoredLineStart + 1) % 8);
  }
  e.V.ClipOff();
  e.V.ResetWindow();
  return {};
}

Result<void> distanceBetweenStarsScreen(Game& g) {
  engine::Engine& e = *g.e;
  mainScreenState& ms = *g.ms;
  engine::ClearFields(e);
  setMainScreenFieldsToNull(g);
  e.V.SetWindow(kMapX1, kMapY1, kMapX2, kMapY2);
  e.V.ClipOn();
  auto stars = addStarFields(g);
  // Clipping is undone before the result is checked, so a failure does not leave the map window
  // set.
  e.V.ClipOff();
  e.V.ResetWindow();
  if (!stars) return stars;
  auto esc = engine::AddHotKey(e, "\x1b");
  if (!esc) return fail(esc.error());
  auto map = engine::AddHiddenField(e, kMapX1, kMapY1, kMapX2, kMapY2, "", 41);
  if (!map) return fail(map.error());
  auto whole = engine::AddHiddenField(e, 0, 0, 639, 479, "", 0);
  if (!whole) return fail(whole.error());
  e.f.AssignAutoFunction([&g] { return drawMainScreenForStarDistances(g); }, 2);
  // Must come before the first draw, which would otherwise take old screen data for chosen stars.
  origin(g) = target(g) = -1;
  e.V.SetPageOff();
  if (auto r = drawMainScreenFilled(g, false); !r) return r;
  e.V.SetPaletteChanges(0, 255);
  engine::UpdateGlassRemapColors(e);
  // Darkens the four strips around the map, leaving the map itself as drawn. This follows the full
  // drawing and precedes the copy to the back page, so the copy holds the darkened frame.
  darkenFill(e, 0, 0, 21, 479);
  darkenFill(e, 0, 0, 639, 21);
  darkenFill(e, 527, 0, 639, 479);
  darkenFill(e, 21, 421, 527, 479);
  e.V.CopyOffToBack();
  g.ub->globalVar = -1;
  const int n = stardistancesNumStars(*g.state);
  for (bool done = false; !done;) {
    engine::MarkTime(e);
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    auto scanned = engine::ScanInput(e);
    if (!scanned) return fail(scanned.error());
    ms.scannedField = static_cast<std::int16_t>(*scanned);
    // The pointers depend on whether an origin is set. This pass's input is applied further down,
    // so they change on the pass after the choice.
    engine::SetMouseList(e,
                         exeMouseList(g, origin(g) == -1 ? kNoOriginPointers : kOriginPointers, 5));
    engine::checkMouseShape(e);
    const std::int64_t r = *in;
    for (int i = 0; i < n; ++i) {
      const auto h = static_cast<std::int16_t>(starField(g, i));
      // A field's own number picks its star as origin and the negative closes the screen: for
      // field 12, input 12 or -12.
      if (static_cast<std::int16_t>(r) == h) origin(g) = static_cast<std::int16_t>(i);
      if (r == -std::int64_t{h} && r != 0) done = true;
    }
    // The map field closes the screen by its negative alone; its positive number is ignored, while
    // the whole-screen field closes it by either.
    if (r == *whole || r == -*whole || r == -*map || r == kF9 || r == *esc) done = true;
    if (!done) {
      e.V.SetPageOff();
      if (auto d = drawMainScreenForStarDistances(g); !d) return d;
      if (auto t = engine::TogglePages(e); !t) return t;
    }
    if (auto t = engine::ReleaseTime(e, 1); !t) return t;
  }
  engine::SetMouseList(e, engine::defaultPointerList());
  engine::checkMouseShape(e);
  g.currentScreen = kScreenMain;
  return {};
}

}  // namespace starmantle::game
