#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "gfx/picture.h"

namespace starmantle::host {

inline constexpr int ScreenWidth = 640;
inline constexpr int ScreenHeight = 480;
inline constexpr std::size_t ScreenPixels = 640 * 480;
inline constexpr int CursorSide = 24;
inline constexpr std::size_t CursorPixels = 24 * 24;

// The frame's palette is the pictures' palette: 256 colours of 8-bit R, G,
// B and A; the host never reads A.
using Rgba = gfx::Color;
using Palette = gfx::Palette;

// A frame's palette indexes, row by row, held by reference: the game's
// visible page, the frame waiting for the host, the host's shown frame and
// the remote control's picture are one buffer, passed on without a copy.
// What others may hold is never written: edit() first takes a buffer of its
// own.
class Pixels {
 public:
  // 640x480 zeros.
  Pixels() : buf_(std::make_shared<std::vector<std::uint8_t>>(ScreenPixels)) {}
  explicit Pixels(std::vector<std::uint8_t> px)
      : buf_(std::make_shared<std::vector<std::uint8_t>>(std::move(px))) {}
  // No buffer at all (empty).
  explicit Pixels(std::nullptr_t) {}

  std::size_t size() const { return buf_ ? buf_->size() : 0; }
  bool empty() const { return size() == 0; }
  const std::uint8_t* data() const { return buf_ ? buf_->data() : nullptr; }
  std::uint8_t operator[](std::size_t i) const { return (*buf_)[i]; }
  std::vector<std::uint8_t>::const_iterator begin() const { return bytes().begin(); }
  std::vector<std::uint8_t>::const_iterator end() const { return bytes().end(); }
  const std::vector<std::uint8_t>& bytes() const;
  // Drops this holder's reference; the pixels become empty.
  void reset() { buf_.reset(); }
  // The same buffer (not only the same pixels) as other.
  bool sameBuffer(const Pixels& other) const { return buf_ == other.buf_; }
  // No other holder shares the buffer.
  bool unique() const {
    if (!buf_ || buf_.use_count() != 1) return false;
    // The other holders' last reads happen before their release of the
    // buffer; this makes them happen before what we write next.
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
  }
  // The pixels to write when no other holder shares them, else nullptr.
  std::uint8_t* owned() { return unique() ? buf_->data() : nullptr; }

  // The pixels to change, copied first when another holder shares them.
  std::vector<std::uint8_t>& edit();

 private:
  std::shared_ptr<std::vector<std::uint8_t>> buf_;
};

// One frame: 640x480 palette indexes row by row, its palette and the
// software pointer (24x24 indexes, 0 transparent; empty draws no pointer).
struct Screen {
  Pixels Pix;
  host::Palette Palette{};
  std::vector<std::uint8_t> Cursor;

  // Writes the frame as a 640x480 PNG, whole or not at all.
  Result<void> SavePNG(const std::filesystem::path& path) const;
};

// The frame through its palette as 640x480x4 bytes of R, G, B, 255. out must
// hold 1,228,800 bytes.
void toRGBA(const Screen& screen, std::span<std::uint8_t> out);

// Draws the screen's pointer with its top-left corner at (x, y) into a
// 640x480 RGBA picture; index 0 leaves a pixel alone, and a cursor of fewer
// than 576 entries draws nothing.
void overlayCursor(std::span<std::uint8_t> rgba, const Screen& screen, int x, int y);

// A PNG of an RGBA picture (4 bytes a pixel, row by row).
Result<base::Bytes> encodePNG(std::span<const std::uint8_t> rgba, int width, int height);

// The RGBA pixels of a PNG made by encodePNG (8-bit RGBA only); for tests
// and tools that check pictures.
struct DecodedPNG {
  int width = 0;
  int height = 0;
  base::Bytes rgba;
};
Result<DecodedPNG> decodePNG(base::ByteSpan png);

}  // namespace starmantle::host
