#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/screen.h"

namespace starmantle::engine {

inline constexpr int kPageWidth = 640;
inline constexpr int kPageHeight = 480;
inline constexpr int kPageSize = kPageWidth * kPageHeight;  // 307,200 bytes

// Refresh modes. The numbers are the classic ones; 1 is never used.
inline constexpr int64_t kRefreshFull = 0;
inline constexpr int64_t kRefreshDifferential = 2;
inline constexpr int64_t kRefreshStencil = 3;

// The dirty part of one page row, in groups of 4 pixels: columns 4 × start
// up to 4 × end + 3. start = -1 marks a clean row.
struct Span {
  int16_t start = -1;
  int16_t end = -1;

  bool clean() const { return start == -1; }
  // Widens the span to cover groups s..e (a clean span becomes exactly s..e).
  void merge(int16_t s, int16_t e) {
    if (start == -1) {
      start = s;
      end = e;
      return;
    }
    if (s < start) start = s;
    if (e > end) end = e;
  }
  void clear() { start = end = -1; }
};

// One palette entry: a change flag and 6-bit red, green and blue.
struct Color {
  uint8_t Changed = 0;
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
};
static_assert(sizeof(Color) == 4);

using PaletteColors = std::array<Color, 256>;

// The video memory: three 640x480 pages of colour indexes, the page that
// drawing goes to, the clip window, the dirty spans of the refresh modes,
// the wanted palette and the colour registers the shown frame uses.
class Video {
 public:
  Video();  // the classic NewVideo
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // The three pages. A page may share its buffer with another page or with
  // the host (the visible page is handed over as it is): a shared buffer is
  // never written, and a page takes a buffer of its own before its next
  // change. Read them freely; write only through Current, EditOff and
  // EditBack, which return the page's own pixels.
  host::Pixels Off;
  host::Pixels Back;
  host::Pixels Screen;  // the visible page

  int64_t refresh = kRefreshFull;
  int64_t dump = 0;  // non-zero: the screen page holds an earlier frame
  std::array<Span, kPageHeight> scan{};
  std::array<Span, kPageHeight> stencil{};

  PaletteColors Palette{};
  std::array<uint8_t, 768> DAC{};

  bool Clipping = false;
  int64_t WinX1 = 0;
  int64_t WinY1 = 0;
  int64_t WinX2 = kPageWidth - 1;
  int64_t WinY2 = kPageHeight - 1;

  int64_t lastMouseX = 0;
  int64_t lastMouseY = 0;

  void SetPageOff() { onBack_ = false; }
  void SetPageBack() { onBack_ = true; }
  bool OnBackPage() const { return onBack_; }
  // The page that drawing goes to (Off or Back), its own pixels to write.
  // The pointer holds until the next flip or page copy.
  uint8_t* Current() { return edit(onBack_ ? Back : Off); }
  const host::Pixels& CurrentPage() const { return onBack_ ? Back : Off; }
  uint8_t* EditOff() { return edit(Off); }
  uint8_t* EditBack() { return edit(Back); }
  // The page copies share the buffer; either page is copied before its
  // next change.
  void CopyOffToBack();
  void CopyBackToOff();

  // The current page for a draw that starts over it whole: page is the
  // buffer to write and, when not empty, under holds the pixels the page
  // had, which the draw must leave wherever it does not reach. A shared
  // page is so not copied first only to be overwritten.
  struct Repaint {
    uint8_t* page = nullptr;
    host::Pixels under{nullptr};
  };
  Repaint RepaintCurrent();

  void SetRefreshFull() { setRefresh(kRefreshFull); }
  void SetRefreshDifferential() { setRefresh(kRefreshDifferential); }
  void SetRefreshStencil() { setRefresh(kRefreshStencil); }
  int64_t RefreshMode() const { return refresh; }
  // True in the modes in which drawing marks what it changed (2 and 3).
  bool marking() const { return refresh >= kRefreshDifferential; }

  void SetWindow(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
  void ResetWindow() { SetWindow(0, 0, kPageWidth - 1, kPageHeight - 1); }
  void ClipOn() { Clipping = true; }
  void ClipOff() { Clipping = false; }

  void clearScan();
  void clearStencil();

  // Marks a rectangle dirty (scan spans; also stencil spans unless the mode
  // is differential). Coordinates are clamped to the page, not reordered.
  void AddSquare(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
  // Marks one pixel dirty; y outside the page marks nothing.
  void AddDot(int64_t x, int64_t y);

  // Fills a rectangle of the current page, keeping to the clip window when
  // clipping is on.
  void Fill(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t colour);

  // Puts a rectangle's corners in order and, when clipping is on, keeps it
  // to the clip window; false when nothing of it remains.
  bool clipRect(int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2) const;

  // Stores colour at a page offset when the offset lies on the page.
  void put(int64_t offset, uint8_t colour) {
    if (offset >= 0 && offset < kPageSize) Current()[offset] = colour;
  }

  // Shows the off page (the whole page as the visible one, or its dirty
  // rows copied onto it) and takes the flagged palette colours into the
  // colour registers.
  void flip(int64_t mx, int64_t my);
  void partialDump();
  void stencilOutBackground();

  // Copies every flagged palette colour into the colour registers.
  void refreshPalette();
  // Writes the palette darkened by p percent into the colour registers and
  // flags every colour, so the next refresh undoes the darkening.
  void DarkenPalette(int64_t p);

  void SetPaletteChanges(int first, int last);
  void ClearPaletteChanges(int first, int last);

 private:
  // The page's own pixels, copied from a shared buffer first.
  uint8_t* edit(host::Pixels& page) {
    if (uint8_t* own = page.owned()) return own;
    return unshare(page, true);
  }
  // Gives page a buffer of its own (a spare nobody holds any more, or a new
  // one), with its pixels when keep.
  uint8_t* unshare(host::Pixels& page, bool keep);
  // A buffer a page let go of: kept as a spare unless another page still
  // uses it.
  void release(host::Pixels old);

  bool onBack_ = false;
  // Buffers the pages had while someone else held them, reused once nobody
  // holds them any more.
  std::array<host::Pixels, 4> spare_{host::Pixels(nullptr), host::Pixels(nullptr),
                                     host::Pixels(nullptr), host::Pixels(nullptr)};

  void setRefresh(int64_t mode) {
    refresh = mode;
    dump = 0;
  }
};

}  // namespace starmantle::engine
