/*
 * Turns the bytes of a picture entry into a Picture and hands out bounded views of its frames.
 * Parse checks the header, the offset table and an optional palette chunk but leaves the pixels
 * where they lie, while NewBitmap builds an entry in memory the Picture owns. A borrowed entry is
 * copied at the first write, which goes through mutableData. The accessors check the offsets again
 * on each call, since fields can change after parsing.
 */
#include "gfx/picture.h"

#include <algorithm>

namespace starmantle::gfx {

namespace {

// Spreads a six-bit level over eight bits by repeating its top two bits at the bottom: 63 gives
// 252 + 3 = 255, and 32 gives 128 + 2 = 130. Higher bits are dropped.
std::uint8_t widen6(std::uint8_t v) {
  v &= 63;
  return static_cast<std::uint8_t>(v * 4 + v / 16);
}

}  // namespace

std::span<std::uint8_t> Picture::mutableData() {
  if (!owned_) {
    // Copy before letting go of the owner, which may hold the last reference to the viewed bytes.
    own_.assign(view_.begin(), view_.end());
    owned_ = true;
    view_ = {};
    owner_.reset();
  }
  return own_;
}

Result<ByteSpan> Picture::Frame(int i) const {
  // Frames is a plain field that callers may change; the offsets bound the view.
  if (i < 0 || i >= Frames || static_cast<std::size_t>(i) + 1 >= Offsets.size()) {
    return failf("frame {} out of range [0,{})", i, Frames);
  }
  const std::uint32_t start = Offsets[static_cast<std::size_t>(i)];
  const std::uint32_t end = Offsets[static_cast<std::size_t>(i) + 1];
  // Equal offsets are fine and give an empty frame; Parse does not check their order.
  if (end < start) return failf("frame {} ends before it starts", i);
  // Parse checked the offsets against the entry, but they are plain fields.
  if (end > data().size()) return failf("frame {} offset 0x{:x} past the end", i + 1, end);
  return data().subspan(start, end - start);
}

// Runs from the current frame's start to the end of the entry, not just to the next frame. A bad
// index or offset gives an empty span.
ByteSpan Picture::FrameData() const {
  if (CurrentFrame < 0 || static_cast<std::size_t>(CurrentFrame) >= Offsets.size()) return {};
  const std::uint32_t off = Offsets[static_cast<std::size_t>(CurrentFrame)];
  const ByteSpan d = data();
  if (off > d.size()) return {};
  return d.subspan(off);
}

ByteSpan Picture::Pixels() const {
  if (Kind() != Kind::Bitmap || Offsets.size() < 2) return {};
  const std::size_t n = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height);
  const ByteSpan d = data();
  if (!base::fits(d.size(), Offsets[0], n)) return {};
  return d.subspan(Offsets[0], n);
}

std::span<std::uint8_t> Picture::MutablePixels() {
  const ByteSpan p = Pixels();
  if (p.empty()) return {};
  // Only the size of p is used here, because mutableData may have just moved the bytes to a new
  // buffer.
  return mutableData().subspan(Offsets[0], p.size());
}

void Picture::SetGlassed() {
  Mask |= kGlass;
  // Header byte 11 holds the mask, so it is kept in step with the field.
  if (data().size() > 11) mutableData()[11] |= kGlass;
}

void Picture::ShiftPaletteRange(int start) {
  if (Palette) Palette->Start = start;
}

Result<Picture> Parse(ByteSpan entry, std::shared_ptr<const void> owner) {
  if (entry.size() < 16) return fail("picture too short");
  const std::uint8_t* b = entry.data();
  Picture p;
  // Sizes are read as signed, so 0xFFFF becomes -1 and fails the range check below.
  p.Width = static_cast<std::int16_t>(base::loadU16(b));
  p.Height = static_cast<std::int16_t>(base::loadU16(b + 2));
  p.CurrentFrame = static_cast<std::int16_t>(base::loadU16(b + 4));
  p.Frames = static_cast<std::int16_t>(base::loadU16(b + 6));
  p.RepeatFrame = b[8];
  p.FullStore = b[9] != 0;
  p.Groups = b[10];
  p.Mask = b[11];
  // A picture is at most a page: a larger header is damage, and would make
  // every bitmap and canvas of it a huge allocation.
  if (p.Width < 0 || p.Height < 0 || p.Width > kPageWidth || p.Height > kPageHeight ||
      p.Frames < 1 || p.Frames > kMaxFrames) {
    return failf("implausible header: {}x{}, {} frames", p.Width, p.Height, p.Frames);
  }
  if (p.Kind() == Kind::RefreshMask) return fail("refresh masks cannot be drawn");
  // One extra offset marks the end of the last frame.
  const std::size_t count = static_cast<std::size_t>(p.Frames) + 1;
  if (entry.size() < 12 + 4 * count) return fail("frame table truncated");
  p.Offsets.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t off = base::loadU32(b + 12 + 4 * i);
    if (off > entry.size()) return failf("frame {} offset 0x{:x} past the end", i, off);
    p.Offsets[i] = off;
  }
  if (p.Mask & kHasPalette) {
    const std::size_t at = 12 + 4 * count;
    if (entry.size() < at + 4) return fail("palette chunk truncated");
    const int start = static_cast<std::int16_t>(base::loadU16(b + at));
    const int n = static_cast<std::int16_t>(base::loadU16(b + at + 2));
    // Start 250 with 6 colours just fits the 256 entries; 7 would not.
    if (start < 0 || n < 0 || start + n > 256 ||
        !base::fits(entry.size(), at + 4, 4 * static_cast<std::size_t>(n))) {
      return failf("bad palette chunk: {} colours from {}", n, start);
    }
    PaletteChunk chunk;
    chunk.Start = start;
    chunk.Raw = entry.subspan(at + 4, 4 * static_cast<std::size_t>(n));
    chunk.Colors.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const std::uint8_t* c = chunk.Raw.data() + 4 * i;
      chunk.Colors.push_back(Color{widen6(c[1]), widen6(c[2]), widen6(c[3]), 255});
    }
    p.Palette = std::move(chunk);
  }
  p.view_ = entry;
  p.owner_ = std::move(owner);
  return p;
}

Result<Picture> ParseOwned(Bytes entry) {
  auto held = std::make_shared<const Bytes>(std::move(entry));
  // Take the view before held is moved away; the bytes themselves stay put on the heap.
  const ByteSpan view(*held);
  return Parse(view, std::move(held));
}

Picture NewBitmap(int w, int h, ByteSpan pixels) {
  w = std::clamp(w, 0, kPageWidth);
  h = std::clamp(h, 0, kPageHeight);
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  Picture p;
  p.Width = w;
  p.Height = h;
  p.Frames = 1;
  p.Mask = static_cast<std::uint8_t>(Kind::Bitmap);
  // Pixels follow twelve header bytes and one offset, so a 4x3 bitmap has offsets 16 and 28.
  p.Offsets = {16, static_cast<std::uint32_t>(16 + n)};
  p.own_.assign(16 + n, 0);
  p.owned_ = true;
  ByteWriter head;
  head.u16(static_cast<std::uint16_t>(w)).u16(static_cast<std::uint16_t>(h)).u16(0).u16(1);
  head.u8(0).u8(0).u8(0).u8(p.Mask).u32(16);
  std::copy(head.bytes().begin(), head.bytes().end(), p.own_.begin());
  // Missing pixels stay zero and surplus ones are ignored.
  std::copy_n(pixels.begin(), std::min(n, pixels.size()), p.own_.begin() + 16);
  return p;
}

Picture NewBlankBitmap(int w, int h) { return NewBitmap(w, h, {}); }

// With 5 frames and RepeatFrame 2, the plain mode plays 0 1 2 3 4 2 3 4. Under kAdvanceMode, 0 1 2
// loops, while a picture already at 3 goes on to 4 and stays there.
int nextFrame(const Picture& p, int c) {
  if (!(p.Mask & kAdvanceMode)) {
    return c + 1 >= p.Frames ? p.RepeatFrame : c + 1;
  }
  if (c + 1 <= p.RepeatFrame) return c + 1;
  if (c == p.RepeatFrame) return 0;
  return std::min(c + 1, p.Frames - 1);
}

void advanceFrame(Picture& p) { p.CurrentFrame = nextFrame(p, p.CurrentFrame); }

}  // namespace starmantle::gfx
