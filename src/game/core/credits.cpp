/*
 * Reads credits lines from a record table, prints them one at a time into a small bitmap and draws
 * those bitmaps clipped to a window while they scroll upwards. Reading sets the scroll position,
 * and one drawing call per pass then either counts down the pause or moves that position by two
 * pixels and redraws the lines. Screen positions and the choice of colour set follow from that
 * single value. The printing helper relies on the printer style and spacing that drawing sets just
 * before calling it.
 */
#include "game/core/credits.h"

#include <cstdlib>

#include "engine/engine.h"
#include "gfx/picture.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace {

// The text of record k of a table, up to its first zero; empty past the
// table's count.
std::string record(const lbx::Table& t, int k) {
  if (k < 0 || k >= t.Count || t.Size <= 0) return {};
  ByteSpan r = t.Data.subspan(static_cast<std::size_t>(k) * static_cast<std::size_t>(t.Size),
                              static_cast<std::size_t>(t.Size));
  std::string s(r.begin(), r.end());
  if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
  return s;
}

// Adds d to bytes 1..7 of a set; the sums wrap within a byte.
engine::ColorSet shifted(engine::ColorSet set, int d) {
  for (std::size_t k = 1; k < set.size(); ++k) set[k] = static_cast<std::uint8_t>(set[k] + d);
  return set;
}

}  // namespace

creditsLayout creditsFor(int language) {
  static constexpr std::array<creditsLayout, 5> kLayouts{{
      {0x1796C8, 124, 3, 1},
      {0x1796D4, 154, 2, 2},
      {0x1796E1, 164, 2, 1},
      {0x1796EE, 146, 2, 1},
      {0x1796FB, 146, 2, 1},
  }};
  // Negative values fall back to the first layout too, which keeps the index within the table.
  if (language < 0 || language > 4) language = 0;
  return kLayouts[static_cast<std::size_t>(language)];
}

std::int32_t atoi(std::string_view text) {
  std::size_t i = 0;
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < text.size() && blank(text[i])) ++i;
  bool negative = false;
  // Digits must follow the sign directly, so "- 5" gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Unsigned arithmetic wraps as the classic 32-bit one did on overflow.
  std::uint32_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + static_cast<std::uint32_t>(text[i] - '0');
  }
  return static_cast<std::int32_t>(negative ? 0u - v : v);
}

Result<void> readCredits(credits& c, const lbx::Archive& archive,
                         const std::function<void()>& update) {
  auto table = archive.Table(0);
  if (!table) return failWrap("credits", table.error());
  // The count is narrowed to 16 bits: "40000" becomes -25536, so the loop does not run and no
  // lines are read.
  const auto n = static_cast<std::int16_t>(atoi(record(*table, 0)));
  c.lines.clear();
  for (int i = 0; i < n; ++i) {
    if (update) update();
    c.lines.emplace_back(record(*table, 2 * i + 1), record(*table, 2 * i + 2));
  }
  c.enabled = true;
  c.delay = 0;
  c.y = kCreditsY2;
  c.bitmap = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(kCreditsWidth, kCreditsLine));
  if (update) update();
  return {};
}

void resetCredits(credits& c) {
  c.delay = kCreditsPause;
  c.y = kCreditsY2;
}

Result<void> copyCreditStringToBitmap(engine::Engine& e, const credits& c, std::size_t i,
                                      gfx::Picture& bitmap, std::string_view leader) {
  if (!e.text) return fail("credits: no font");
  auto pixels = bitmap.MutablePixels();
  if (bitmap.Kind() != gfx::Kind::Bitmap || bitmap.Frames < 1 || pixels.empty()) return {};
  if (i >= c.lines.size()) return {};
  const auto& [left, right] = c.lines[i];
  if (left.empty() && right.empty()) return {};
  font::Printer& p = e.text->P;
  const font::Target t{pixels, bitmap.Width, bitmap.Height};
  if (auto r = p.ToBitmap(t, 0, 0, left); !r) return r;
  // The leader starts 4 pixels after the left text: a width of 16 puts the first dot at 20.
  int a = left.empty() ? 0 : p.Width(left) + 4;
  if (!left.empty() && !right.empty()) {
    const int step = p.Width(leader);
    // The body runs before the test, so a left text already past the column still gets one leader.
    do {
      if (auto r = p.ToBitmap(t, a, 0, leader); !r) return r;
      a += step;
      // A leader without width would never reach the column.
    } while (a < c.column && step > 0);
  }
  return p.ToBitmap(t, c.column + 4, 0, right);
}

Result<void> drawCredits(engine::Engine& e, credits& c, const creditsLook& look) {
  if (c.delay > 0) {
    --c.delay;
  } else {
    if (!e.text) return fail("credits: no font");
    const std::int32_t o = c.y;
    c.y -= 2;
    const std::int32_t top = c.y >= kCreditsY1 + 1 ? -1 : (kCreditsY1 + 2 - o) / kCreditsLine;
    const std::int32_t bottom = (kCreditsY2 + 2 - o) / kCreditsLine;
    font::Printer& p = e.text->P;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const auto line = static_cast<std::int32_t>(i);
      engine::ColorSet set = look.middle;
      if (line == top) {
        // The shift runs from 0 down to -8: at y 172, -7 / 3 * 2 is -4, so a colour of 200 becomes
        // 196.
        set = shifted(look.leaving, (c.y - kCreditsY1) % kCreditsLine / 3 * 2);
      } else if (line == bottom) {
        set = shifted(look.entering, (kCreditsY2 - c.y) % kCreditsLine / 4 * 2);
      }
      p.SetOutlineColor(0xFD, 0xFD);
      p.SetStyleShadow(c.style, set, 4);
      p.SetSpacing(c.spacing);
      // A fresh bitmap for each line keeps the previous line's pixels out of it.
      c.bitmap = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(kCreditsWidth, kCreditsLine));
      if (auto r = copyCreditStringToBitmap(e, c, i, *c.bitmap, look.leader); !r) return r;
      e.V.SetWindow(kCreditsX1, kCreditsY1, kCreditsX2, kCreditsY2);
      e.V.ClipOn();
      auto drawn = engine::Draw(e, kCreditsX1, c.y + kCreditsLine * line, *c.bitmap);
      // Clipping ends before the error check, so a failed draw does not leave it on.
      e.V.ClipOff();
      if (!drawn) return drawn;
    }
  }
  // The scroll starts again once the last line has passed the window's top.
  // Measured from the top alone, so credits shorter than the window scroll
  // through it too instead of restarting at the bottom on every pass.
  const auto height = static_cast<std::int64_t>(c.lines.size()) * kCreditsLine;
  // Three lines are 42 high, so the restart comes at y 136, after 143 steps from 422.
  if (kCreditsY1 - static_cast<std::int64_t>(c.y) > height) resetCredits(c);
  return {};
}

}  // namespace starmantle::game
