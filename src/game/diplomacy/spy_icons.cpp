// The races screen's rows of spy icons: a group's layout in its box, its
// drawing, the hover highlight that tells how many icons a press takes,
// moving icons between groups and the squeezed centred line the races
// screen and the race report print.
#include <fmt/format.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/line.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/design/services.h"
#include "game/diplomacy/races.h"

namespace starmantle::game {
namespace {

// Lays out a row of icons in a box and turns a pointer position into a number of icons. A group
// starts from coordinates in the executable's data and gets its step, width and height from
// calculateIconGroupData; drawing and the pointer count work from those, so the layout must be
// redone whenever a count changes, as moveIconGroupIcons does for both groups. Icons in transit
// sit in the race screen's mouse group until they are put into a target group, which takes no more
// than kMaxSpies. The squeezed print stands apart and borrows the shared text printer, whose
// settings it puts back.
constexpr std::uint32_t kSpyIconsMinSpace = 0x183684;  // one byte per style 0..5

}  // namespace

// The box is four signed 16-bit numbers in a row: left, top, right, bottom. Step, width and height
// are not filled here, so calculateIconGroupData has to follow before the group is used.
iconGroup iconGroupFromData(Game& g, std::uint32_t address, int count,
                            std::shared_ptr<gfx::Picture> pic) {
  iconGroup group;
  group.x1 = g.exe->i16(address);
  group.y1 = g.exe->i16(address + 2);
  group.x2 = g.exe->i16(address + 4);
  group.y2 = g.exe->i16(address + 6);
  group.count = static_cast<std::uint16_t>(std::max(count, 0));
  // Must come before the move below, which empties pic.
  group.iconW = pic ? static_cast<std::uint16_t>(pic->Width) : 0;
  group.pic = std::move(pic);
  return group;
}

// Icons stand side by side while they fit and overlap when they don't. In a box 100 wide with
// icons 20 wide, 3 icons get step 20 and width 60; 11 icons get step 80 / 10 = 8 and width 100.
void calculateIconGroupData(iconGroup& group) {
  group.h = static_cast<std::uint16_t>(group.y2 - group.y1 + 1);
  // Also keeps the division by count - 1 below from dividing by zero.
  if (group.count < 2) {
    group.step = group.width = group.iconW;
    return;
  }
  const int span = group.x2 - group.x1 + 1;
  // The classic divides in signed 16 bits.
  int step =
      static_cast<std::int16_t>(span - group.iconW) / static_cast<std::int16_t>(group.count - 1);
  // No gaps between icons, and no step to the left when an icon is wider than the box.
  step = std::max(std::min(step, static_cast<int>(group.iconW)), 0);
  group.step = static_cast<std::uint16_t>(step);
  group.width = static_cast<std::uint16_t>(
      std::min(group.iconW + (group.count - 1) * step, std::max(span, 0)));
}

// Draws into the group's bitmap if it has one, else on the screen. Later icons cover the right
// part of earlier ones.
Result<void> drawIconGroup(Game& g, iconGroup& group) {
  if (group.erase && group.bitmap) {
    *group.bitmap =
        gfx::NewBlankBitmap(std::max(group.bitmap->Width, 1), std::max(group.bitmap->Height, 1));
  }
  if (!group.pic) return {};
  for (int i = 0; i < group.count; ++i) {
    const int x = group.x1 + group.step * i;
    if (group.bitmap) {
      if (auto r = group.bitmap->AddPicture(x, group.y1, *group.pic); !r) return r;
    } else if (g.e) {
      if (auto r = engine::Draw(*g.e, x, group.y1, *group.pic); !r) return r;
    }
  }
  return {};
}

// Counts from the icon under the pointer to the right end. With x1 10, step 8 and 5 icons, a
// pointer at 30 is on icon 2 and takes 3; left of the row it takes all 5.
int iconGroupCursorCount(const iconGroup& group, int mouseX) {
  if (group.count == 0) return 0;
  const int x = std::min(std::max(mouseX, static_cast<int>(group.x1)),
                         group.x1 + static_cast<int>(group.width) - 1);
  int k = group.step == 0 ? 0 : (x - group.x1) / group.step;
  // The last icon shows its full width, more than one step when icons overlap, so the division can
  // run past the last index.
  k = std::min(k, group.count - 1);
  return group.count - k;
}

Result<int> drawIconGroupCursor(Game& g, const iconGroup& group, int mouseX, int colour,
                                bool showNumber) {
  if (!g.e) return iconGroupCursorCount(group, mouseX);
  engine::Engine& e = *g.e;
  const auto c = static_cast<std::uint8_t>(colour);
  if (group.count == 0) {
    engine::Box(e.V, group.x1, group.y1, group.iconW, group.h, 1, c);
    return 0;
  }
  const int n = iconGroupCursorCount(group, mouseX);
  const int k = group.count - n;
  const int x = group.x1 + group.step * k;
  engine::Box(e.V, x, group.y1, group.width - group.step * k, group.h, 1, c);
  if (showNumber && n > 1 && e.text) {
    if (auto r = e.text->Print(x + 3, group.y1 + 3, fmt::format("{}", n)); !r)
      return fail(r.error());
  }
  return n;
}

void moveIconGroupIcons(iconGroup& from, iconGroup& to, int n) {
  const int k = std::min<int>(from.count, n);
  if (k <= 0) return;
  from.count = static_cast<std::uint16_t>(from.count - k);
  to.count = static_cast<std::uint16_t>(to.count + k);
  // The target may have been built without a picture, and its layout below depends on the icon
  // width.
  to.iconW = from.iconW;
  to.pic = from.pic;
  calculateIconGroupData(from);
  calculateIconGroupData(to);
}

Result<void> redrawSpyMouse(Game& g) {
  raceScreenState& r = raceRec(g);
  if (auto d = drawIconGroup(g, r.mouse); !d) return d;
  if (r.arrowSeg) {
    if (auto a = r.mouseBitmap.AddPicture(1, 1, *r.arrowSeg); !a) return a;
  }
  if (r.spyXferCount > 1 && g.e && g.e->text) {
    const font::Target t{r.mouseBitmap.MutablePixels(), r.mouseBitmap.Width, r.mouseBitmap.Height};
    if (auto p = g.e->text->P.ToBitmap(t, 8, 4, fmt::format("{}", r.spyXferCount)); !p) return p;
  }
  // The spies are drawn at the pointer by the frame; the cursor shows none.
  if (g.e) {
    engine::ClearMouseImage(*g.e, 1);
    engine::SetMouseList(*g.e, engine::defaultPointerList());
  }
  return {};
}

Result<void> moveSpyGroupFromMouse(Game& g, iconGroup& group) {
  raceScreenState& r = raceRec(g);
  if (r.mouse.count == 0) return {};
  int n = r.mouse.count;
  r.spyXferCount = 0;
  if (r.mouse.count + group.count > kMaxSpies) {
    // Only what the target has room for moves; the rest stays on the pointer and becomes the
    // number drawn there.
    n = std::max(kMaxSpies - group.count, 0);
    r.spyXferCount = static_cast<std::int16_t>(r.mouse.count - n);
  }
  moveIconGroupIcons(r.mouse, group, n);
  if (r.mouse.count > 0) return redrawSpyMouse(g);
  r.spyXferCount = 0;
  if (r.mouseSeg) return voskPictureToMouse(g, *r.mouseSeg);
  return {};
}

// Narrows the spaces first, then the letter spacing, then drops to a smaller style and starts
// over, until the text fits.
Result<void> squeezeCenteredPrint(Game& g, int x, int y, std::string_view text, int width) {
  if (!g.e || !g.e->text) return {};
  // Unsigned tests, as the classic makes them: a negative value is huge.
  if (static_cast<std::uint16_t>(width) < 10 || static_cast<std::uint16_t>(width) > 640) return {};
  font::Printer& p = g.e->text->P;
  p.Height();  // loads the style
  const int savedSpace = p.SpaceWidth();
  const int savedSpacing = p.Spacing;
  const int savedStyle = p.Style;
  const int savedShadow = p.Shadow;
  const font::Colors savedColours = p.Normal;
  auto minSpace = g.exe->bytes(kSpyIconsMinSpace, 6);
  auto fits = [&] { return p.Width(text) <= width; };
  while (!fits()) {
    bool changed = false;
    while (!fits() && p.Style >= 0 && p.Style < 6 &&
           minSpace[static_cast<std::size_t>(p.Style)] < p.SpaceWidth()) {
      p.SetSpaceWidth(p.SpaceWidth() - 1);
      changed = true;
    }
    while (!fits() && p.Spacing >= 2) {
      p.SetSpacing(p.Spacing - 1);
      changed = true;
    }
    if (!fits() && p.Style > 0) {
      const int before = p.Height();
      p.SetStyle(p.Style - 1, p.Current);
      // Keeps the line centred on its old height: going from 16 to 12 high moves it down 2.
      y += (before - p.Height()) / 2;
      changed = true;
    }
    // Nothing is left to shrink, so the text is printed wider than asked.
    if (!changed) break;
  }
  Result<void> printed;
  if (static_cast<std::uint16_t>(x) < 640 && static_cast<std::uint16_t>(y) < 480)
    printed = g.e->text->PrintCentered(x + width / 2, y, text);
  // Runs also when printing failed or was skipped, since the printer is shared. The style goes
  // back before the spacings, so that the saved spacings are the last values written.
  if (p.Style != savedStyle) p.SetStyle(savedStyle, savedColours);
  p.SetSpaceWidth(savedSpace);
  p.SetSpacing(savedSpacing);
  p.Shadow = savedShadow;
  return printed;
}

}  // namespace starmantle::game
