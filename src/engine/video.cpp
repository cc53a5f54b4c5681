#include "engine/video.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace starmantle::engine {

namespace {

int64_t clampTo(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

// Copies the bytes of one row from column c1 through column c2 of src to dst;
// a span whose end lies left of its start copies the 4 bytes at its start.
void copySpan(const uint8_t* src, uint8_t* dst, int64_t y, const Span& s) {
  int64_t from = y * kPageWidth + 4 * int64_t{s.start};
  int64_t n = s.end < s.start ? 4 : 4 * (int64_t{s.end} - s.start + 1);
  int64_t lo = std::max<int64_t>(from, 0);
  int64_t hi = std::min<int64_t>(from + n, kPageSize);
  if (hi > lo) std::memcpy(dst + lo, src + lo, static_cast<size_t>(hi - lo));
}

}  // namespace

Video::Video()
    : Off(std::vector<uint8_t>(kPageSize)),
      Back(std::vector<uint8_t>(kPageSize)),
      Screen(std::vector<uint8_t>(kPageSize)) {}

uint8_t* Video::unshare(host::Pixels& page, bool keep) {
  host::Pixels held = std::move(page);
  page = host::Pixels(nullptr);
  for (host::Pixels& s : spare_) {
    if (s.size() == static_cast<size_t>(kPageSize) && s.unique()) {
      page = std::move(s);
      s = host::Pixels(nullptr);
      break;
    }
  }
  if (page.empty()) page = host::Pixels(std::vector<uint8_t>(kPageSize));
  uint8_t* own = page.owned();
  if (keep && held.size() == static_cast<size_t>(kPageSize)) {
    std::memcpy(own, held.data(), kPageSize);
  }
  release(std::move(held));
  return own;
}

void Video::release(host::Pixels old) {
  if (old.size() != static_cast<size_t>(kPageSize)) return;
  if (old.sameBuffer(Off) || old.sameBuffer(Back) || old.sameBuffer(Screen)) return;
  for (host::Pixels& s : spare_) {
    if (s.empty()) {
      s = std::move(old);
      return;
    }
  }
  // Every place is taken: a spare someone still holds gives way (a free
  // one is worth more); with none, old is dropped.
  for (host::Pixels& s : spare_) {
    if (!s.unique()) {
      s = std::move(old);
      return;
    }
  }
}

Video::Repaint Video::RepaintCurrent() {
  host::Pixels& page = onBack_ ? Back : Off;
  if (uint8_t* own = page.owned()) return {own, host::Pixels(nullptr)};
  Repaint r;
  r.under = page;
  r.page = unshare(page, false);
  return r;
}

void Video::CopyOffToBack() {
  if (!Back.sameBuffer(Off)) release(std::exchange(Back, Off));
}

void Video::CopyBackToOff() {
  if (!Off.sameBuffer(Back)) release(std::exchange(Off, Back));
}

void Video::SetWindow(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  WinX1 = std::max<int64_t>(x1, 0);
  WinY1 = std::max<int64_t>(y1, 0);
  WinX2 = std::min<int64_t>(x2, kPageWidth - 1);
  WinY2 = std::min<int64_t>(y2, kPageHeight - 1);
}

void Video::clearScan() {
  for (auto& s : scan) s.clear();
}

void Video::clearStencil() {
  for (auto& s : stencil) s.clear();
}

void Video::AddSquare(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  auto s = static_cast<int16_t>(clampTo(x1, 0, kPageWidth - 1) / 4);
  auto e = static_cast<int16_t>(clampTo(x2, 0, kPageWidth - 1) / 4);
  int64_t ya = clampTo(y1, 0, kPageHeight - 1);
  int64_t yb = clampTo(y2, 0, kPageHeight - 1);
  bool both = refresh != kRefreshDifferential;
  for (int64_t y = ya; y <= yb; ++y) {
    scan[y].merge(s, e);
    if (both) stencil[y].merge(s, e);
  }
}

void Video::AddDot(int64_t x, int64_t y) {
  if (y < 0 || y >= kPageHeight) return;
  // The column is kept on the page, as AddSquare does: a group below 0
  // would read as a clean row and lose what the row had marked.
  auto g = static_cast<int16_t>(clampTo(x, 0, kPageWidth - 1) >> 2);
  scan[y].merge(g, g);
  if (refresh != kRefreshDifferential) stencil[y].merge(g, g);
}

void Video::Fill(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t colour) {
  int64_t xa = std::min(x1, x2), xb = std::max(x1, x2);
  int64_t ya = std::min(y1, y2), yb = std::max(y1, y2);
  if (Clipping) {
    // A rectangle that only touches the window's far edge is skipped.
    if (xa >= WinX2 || xb <= WinX1 || ya >= WinY2 || yb <= WinY1) return;
    xa = std::max(xa, WinX1);
    ya = std::max(ya, WinY1);
    xb = std::min(xb, WinX2);
    yb = std::min(yb, WinY2);
  }
  if (marking()) AddSquare(xa, ya, xb, yb);
  uint8_t* page = Current();
  // Without clipping a row may run on into the next one; only offsets off
  // the page are dropped. Rows that cannot reach the page are not walked.
  int64_t firstRow = std::max(ya, (-xb) / kPageWidth - 1);
  int64_t lastRow = std::min(yb, (kPageSize - 1 - xa) / kPageWidth + 1);
  for (int64_t y = firstRow; y <= lastRow; ++y) {
    int64_t lo = std::max<int64_t>(y * kPageWidth + xa, 0);
    int64_t hi = std::min<int64_t>(y * kPageWidth + xb, kPageSize - 1);
    if (hi >= lo) std::memset(page + lo, colour, static_cast<size_t>(hi - lo + 1));
  }
}

bool Video::clipRect(int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2) const {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (!Clipping) return true;
  x1 = std::max(x1, WinX1);
  y1 = std::max(y1, WinY1);
  x2 = std::min(x2, WinX2);
  y2 = std::min(y2, WinY2);
  return x1 <= x2 && y1 <= y2;
}

void Video::flip(int64_t mx, int64_t my) {
  if (dump != 0) {
    // The cursor's 27 x 25 area at its old and its new place.
    AddSquare(lastMouseX, lastMouseY, lastMouseX + 26, lastMouseY + 24);
    lastMouseX = mx;
    lastMouseY = my;
    AddSquare(mx, my, mx + 26, my + 24);
    partialDump();
  } else {
    // The off page becomes the visible page as it is: the next change of
    // either copies it first, and a next frame drawn over the whole page
    // copies nothing.
    if (!Screen.sameBuffer(Off)) release(std::exchange(Screen, Off));
    if (refresh == kRefreshDifferential || refresh == kRefreshStencil) dump = 2;
    lastMouseX = mx;
    lastMouseY = my;
  }
  refreshPalette();
  if (refresh == kRefreshStencil) {
    stencilOutBackground();
    scan = stencil;
    clearStencil();
  } else {
    clearScan();
  }
  onBack_ = false;
}

void Video::partialDump() {
  // The visible page is the off page itself: every row already shows it.
  if (Screen.sameBuffer(Off)) return;
  uint8_t* screen = nullptr;
  for (int64_t y = 0; y < kPageHeight; ++y) {
    const Span& s = scan[y];
    if (s.clean()) continue;
    if (screen == nullptr) screen = edit(Screen);
    if (y == 102 || y == 204 || y == 307 || y == 409) {
      std::memcpy(screen + y * kPageWidth, Off.data() + y * kPageWidth, kPageWidth);
      continue;
    }
    copySpan(Off.data(), screen, y, s);
  }
}

void Video::stencilOutBackground() {
  if (Off.sameBuffer(Back)) return;
  uint8_t* off = nullptr;
  for (int64_t y = 0; y < kPageHeight; ++y) {
    if (stencil[y].clean()) continue;
    if (off == nullptr) off = edit(Off);
    copySpan(Back.data(), off, y, stencil[y]);
  }
}

void Video::refreshPalette() {
  for (int i = 0; i < 256; ++i) {
    Color& c = Palette[i];
    if (c.Changed == 0) continue;
    DAC[3 * i] = c.R;
    DAC[3 * i + 1] = c.G;
    DAC[3 * i + 2] = c.B;
    c.Changed = 0;
  }
}

void Video::DarkenPalette(int64_t p) {
  auto f = static_cast<uint8_t>(100 - p);
  for (int i = 0; i < 256; ++i) {
    Color& c = Palette[i];
    DAC[3 * i] = static_cast<uint8_t>(c.R * f / 100);
    DAC[3 * i + 1] = static_cast<uint8_t>(c.G * f / 100);
    DAC[3 * i + 2] = static_cast<uint8_t>(c.B * f / 100);
    c.Changed = 1;
  }
}

void Video::SetPaletteChanges(int first, int last) {
  for (int i = std::max(first, 0); i <= std::min(last, 255); ++i) Palette[i].Changed = 1;
}

void Video::ClearPaletteChanges(int first, int last) {
  for (int i = std::max(first, 0); i <= std::min(last, 255); ++i) Palette[i].Changed = 0;
}

}  // namespace starmantle::engine
