// Operations that prepare a picture off-page: copying frames into private
// bitmaps, laying pictures onto them, recolouring, outlining, masking,
// shrinking and mirroring.
#include <algorithm>

#include "base/log.h"
#include "gfx/picture.h"

namespace starmantle::gfx {

namespace {

constexpr std::size_t kHead = 16;  // a bitmap made by NewBitmap keeps its pixels here

// Sizes of zero or less give 0; cast directly, a negative side would become an enormous count.
std::size_t area(int w, int h) {
  if (w <= 0 || h <= 0) return 0;
  return static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
}

// The bytes of frame f from its offset to the end of the data; empty when
// there is no such frame or its offset lies past the end.
ByteSpan tailOf(const Picture& p, int f) {
  if (f < 0 || static_cast<std::size_t>(f) >= p.Offsets.size()) return {};
  const std::uint32_t off = p.Offsets[static_cast<std::size_t>(f)];
  const ByteSpan d = p.data();
  if (off > d.size()) return {};
  return d.subspan(off);
}

// Only the length of t is used once mutableData() is called, since that call may move the bytes
// and leave the old view dangling. Counting back from the end finds the same frame in the writable
// bytes.
std::span<std::uint8_t> mutableTail(Picture& p, int f) {
  const ByteSpan t = tailOf(p, f);
  if (t.empty()) return {};
  return p.mutableData().subspan(p.data().size() - t.size());
}

// The sprite walk of these operations: positions in 16-bit words from the
// frame's start, a pad byte after an odd run. run(row, column, at, n) gets
// the byte position of the run's pixels, which may reach past the frame;
// the walk ends at the row limit or when a pair head no longer fits.
template <class Run>
void spriteWalk(ByteSpan f, std::int64_t limit, Run&& run) {
  if (f.size() < 4) return;
  // The second header word is the row on which the frame's first run lies, so empty rows at the
  // top take no pairs.
  std::int64_t row = base::loadU16(f.data() + 2);
  std::int64_t col = 0;
  std::size_t pos = 4;
  while (row < limit && base::fits(f.size(), pos, 4)) {
    const std::uint16_t n = base::loadU16(f.data() + pos);
    const std::uint16_t s = base::loadU16(f.data() + pos + 2);
    // A pair with a zero count moves down s rows and returns to column 0. Even with s at 0 the
    // position advances by 4, so the walk always ends.
    if (n == 0) {
      row += s;
      col = 0;
      pos += 4;
      continue;
    }
    col += s;
    run(row, col, pos + 4, static_cast<std::size_t>(n));
    col += n;
    // Rounds the run up to a whole word: 3 pixels take 4 bytes, so the next pair starts 8 bytes
    // after this one.
    pos += 4 + 2 * ((static_cast<std::size_t>(n) + 1) / 2);
  }
}

// The run bytes of a background frame, for recolouring: pairs of 32-bit
// words whose low halves are the skip and count, runs of count * 4 bytes
// taken as a signed 16-bit length, five blocks each ended by a zero pair.
template <class Run>
void backgroundWalk(ByteSpan f, Run&& run) {
  std::size_t pos = 0;
  for (int block = 0; block < 5; ++block) {
    for (;;) {
      // Six bytes are enough here, because the low half of the count ends at byte 6 and the upper
      // half is not read.
      if (!base::fits(f.size(), pos, 6)) return;
      const std::uint16_t skip = base::loadU16(f.data() + pos);
      const std::uint16_t count = base::loadU16(f.data() + pos + 4);
      if (skip == 0 && count == 0) {
        pos += 8;
        break;
      }
      // The product is cut to 16 bits and read as signed, so a count of 0x2000 becomes 0x8000,
      // which is -32768.
      const int len = static_cast<std::int16_t>(static_cast<std::uint16_t>(count * 4));
      // Lengths are multiples of 4, so -4 is the one negative length that still moves forward, by
      // 4 bytes. At -8 the step is zero, and below that it goes backwards.
      if (len <= -8) {
        // The classic walk would step back onto the same pairs for ever.
        logOnce("Replace_Color: background run of negative length; rest of frame left alone");
        return;
      }
      if (len > 0) run(pos + 8, static_cast<std::size_t>(len));
      pos += static_cast<std::size_t>(8 + len);
    }
  }
}

// Applies recolour(byte) to every pixel of every frame as the kind lays them out.
template <class Fn>
void recolourFrames(Picture& p, Fn&& recolour) {
  // A tail runs to the end of the data and not to the next frame, so the area, the row limit or
  // the block count is what keeps one frame's pass out of the next. A frame without bytes is
  // skipped and the others are still done.
  for (int f = 0; f < p.Frames; ++f) {
    std::span<std::uint8_t> t = mutableTail(p, f);
    if (t.empty()) continue;
    // Runs may claim more bytes than the frame has, so the bound on t.size() must stay in this
    // loop.
    auto each = [&](std::size_t at, std::size_t n) {
      for (std::size_t i = at; i < at + n && i < t.size(); ++i) recolour(t[i]);
    };
    switch (p.Kind()) {
      case Kind::Bitmap:
        each(0, area(p.Width, p.Height));
        break;
      case Kind::Sprite:
        spriteWalk(t, p.Height,
                   [&](std::int64_t, std::int64_t, std::size_t at, std::size_t n) { each(at, n); });
        break;
      case Kind::Background:
        backgroundWalk(t, each);
        break;
      case Kind::RefreshMask:
        return;
    }
  }
}

// The first n bytes of the current frame (fewer when fewer are there), copied.
Bytes currentCopy(const Picture& p, std::size_t n) {
  // Callers rely on this being a copy: it lets them overwrite or replace a picture that is also
  // their source.
  const ByteSpan f = p.FrameData();
  return Bytes(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(std::min(n, f.size())));
}

// Empty when the data is too short to hold the head, so that loops bounded by the size simply do
// nothing.
std::span<std::uint8_t> pixelArea(Picture& p) {
  if (p.data().size() < kHead) return {};
  return p.mutableData().subspan(kHead);
}

ByteSpan pixelArea(const Picture& p) {
  if (p.data().size() < kHead) return {};
  return p.data().subspan(kHead);
}

}  // namespace

// A bitmap gives up its current frame as it is; other kinds are rebuilt by replaying frames over
// each other. The result grows in a separate picture and is moved in last, so src may be this very
// picture.
void Picture::DrawPictureToBitmap(const Picture& src) {
  Picture out = NewBlankBitmap(src.Width, src.Height);
  std::span<std::uint8_t> px = pixelArea(out);
  if (src.Kind() == Kind::Bitmap) {
    const Bytes b = currentCopy(src, px.size());
    std::copy(b.begin(), b.end(), px.begin());
  } else {
    const ByteSpan d = src.data();
    // Byte 9 of the entry is the spacing of whole frames, with 0 meaning that only frame 0 is
    // whole. For a spacing of 4 and current frame 6 the replay starts at 4 * (6 / 4) = 4 and lays
    // down frames 4, 5 and 6.
    const int k = d.size() > 9 ? d[9] : 0;
    const int cur = src.CurrentFrame;
    const int first = k == 0 ? 0 : k * (cur / k);
    const std::int64_t w = src.Width;
    for (int f = std::max(first, 0); f <= cur && f < src.Frames; ++f) {
      const ByteSpan t = tailOf(src, f);
      if (t.size() <= 3) continue;
      spriteWalk(t, src.Height,
                 [&](std::int64_t row, std::int64_t col, std::size_t at, std::size_t n) {
                   for (std::size_t i = 0; i < n && at + i < t.size(); ++i) {
                     // The target is one flat index, tested against the buffer alone. Zero bytes
                     // inside a run are stored too and so erase what an earlier frame left there.
                     const std::int64_t to = w * row + col + static_cast<std::int64_t>(i);
                     if (to >= 0 && to < static_cast<std::int64_t>(px.size())) {
                       px[static_cast<std::size_t>(to)] = t[at + i];
                     }
                   }
                 });
    }
  }
  *this = std::move(out);
}

// Lays the current frame of src with its top left corner at (x, y), clipping each pixel to this
// bitmap. Lying wholly outside is not an error: nothing is drawn and the call succeeds.
Result<void> Picture::AddPicture(int x, int y, const Picture& src) {
  if (Kind() != Kind::Bitmap) return fail("Add_Picture_To_Bitmap: target must be a bitmap");
  if (x >= Width || y >= Height) return {};
  // x + Width - 1 is the last column covered. A picture 2 high at y = -2 ends on row -1 and is
  // left out, while at y = -1 its second row still shows.
  if (static_cast<std::int16_t>(x + src.Width - 1) < 0 ||
      static_cast<std::int16_t>(y + src.Height - 1) < 0) {
    return {};
  }
  // Writing below may move this picture's bytes: read src from a copy when
  // it is this picture.
  Picture copy;
  if (&src == this) copy = src;
  const Picture& from = &src == this ? copy : src;
  std::span<std::uint8_t> px = pixelArea(*this);
  const std::int64_t w = Width, h = Height;
  // Row and column are tested separately before the flat index is formed; otherwise a pixel past
  // the right edge would appear at the start of the next row.
  auto put = [&](std::int64_t row, std::int64_t col, std::uint8_t v) {
    const std::int64_t r = y + row, c = x + col;
    if (r < 0 || r >= h || c < 0 || c >= w) return;
    const std::int64_t i = r * w + c;
    if (i < static_cast<std::int64_t>(px.size())) px[static_cast<std::size_t>(i)] = v;
  };
  const ByteSpan f = from.FrameData();
  if (from.Kind() == Kind::Bitmap) {
    // A width of zero gives an area of zero, so the divisions by Width in the loop are never
    // reached with it.
    const std::size_t n = std::min(area(from.Width, from.Height), f.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (f[i] != 0) {
        put(static_cast<std::int64_t>(i / static_cast<std::size_t>(from.Width)),
            static_cast<std::int64_t>(i % static_cast<std::size_t>(from.Width)), f[i]);
      }
    }
    return {};
  }
  // Rows from h - y downwards would fall below the target, so the walk can stop there. A negative
  // y raises this figure, and the source height then sets the limit.
  const std::int64_t limit = std::min<std::int64_t>(from.Height, h - y);
  spriteWalk(f, limit, [&](std::int64_t row, std::int64_t col, std::size_t at, std::size_t n) {
    for (std::size_t i = 0; i < n && at + i < f.size(); ++i) {
      put(row, col + static_cast<std::int64_t>(i), f[at + i]);
    }
  });
  return {};
}

// Marks the empty neighbours of the picture's content, first along rows and then along columns, so
// diagonal neighbours stay unmarked. Decisions are read from the copy and marks go to the live
// pixels; a fresh mark therefore never counts as content, and the order of the two passes does not
// matter.
void Picture::Outline(const Picture& src, std::uint8_t colour, bool glassIsEmpty) {
  const int w = std::clamp(src.Width, 0, kPageWidth), h = std::clamp(src.Height, 0, kPageHeight);
  const Bytes pixels = currentCopy(src, area(w, h));
  if (this != &src) {
    *this = NewBitmap(w, h, pixels);
  }
  std::span<std::uint8_t> out = pixelArea(*this);
  auto empty = [&](std::size_t i) {
    if (i >= pixels.size()) return true;
    const std::uint8_t v = pixels[i];
    // Counting the outline colour as empty keeps an outline already present from getting a second
    // ring.
    return v == 0 || v == colour || (glassIsEmpty && v >= kFirstGlassColor);
  };
  auto mark = [&](std::size_t i) {
    if (i < out.size()) out[i] = colour;
  };
  // One line of n pixels starting at index start, step apart: the empty
  // pixels on either side of every non-empty run are marked.
  auto line = [&](std::size_t start, std::size_t step, int n) {
    for (int k = 0; k < n; ++k) {
      const std::size_t i = start + static_cast<std::size_t>(k) * step;
      if (empty(i)) continue;
      // The tests on k keep a mark on its own line: without them the first pixel of a row would
      // mark the last pixel of the row above.
      if (k > 0 && empty(i - step)) mark(i - step);
      if (k + 1 < n && empty(i + step)) mark(i + step);
    }
  };
  // With w = 3 and a lone pixel at index 7, row 2 marks 6 and 8; column 1, stepping by 3, marks 4
  // and 10.
  for (int r = 0; r < h; ++r) line(static_cast<std::size_t>(r) * w, 1, w);
  for (int c = 0; c < w; ++c) line(static_cast<std::size_t>(c), static_cast<std::size_t>(w), h);
}

// Lays the mask at (x, y) over the current frame and clears pixels to 0: those under set mask
// pixels, or with keepSet those under unset ones. Pixels outside the mask's rectangle keep their
// value in both modes.
void Picture::MaskOut(int x, int y, const Picture& mask, bool keepSet) {
  if (x > Width || y > Height) return;
  // The mask is copied before the writable view is taken, so a picture can serve as its own mask.
  const Bytes m = currentCopy(mask, area(mask.Width, mask.Height));
  std::span<std::uint8_t> t = mutableTail(*this, CurrentFrame);
  const std::int64_t c1 = std::max(x, 0), r1 = std::max(y, 0);
  const std::int64_t c2 = std::min<std::int64_t>(static_cast<std::int64_t>(x) + mask.Width, Width);
  const std::int64_t r2 =
      std::min<std::int64_t>(static_cast<std::int64_t>(y) + mask.Height, Height);
  for (std::int64_t r = r1; r < r2; ++r) {
    for (std::int64_t c = c1; c < c2; ++c) {
      // Mask positions count from the unclipped corner. For x = -1, y = 1 and a mask 2 wide,
      // target pixel (row 2, column 0) reads mask index 1 * 2 + 1 = 3.
      const std::size_t mi = static_cast<std::size_t>((r - y) * mask.Width + (c - x));
      const std::size_t ti = static_cast<std::size_t>(r * Width + c);
      if (mi >= m.size() || ti >= t.size()) continue;
      if ((m[mi] != 0) != keepSet) t[ti] = 0;
    }
  }
}

// Works on every frame, not just the current one, and refuses a refresh mask before any byte is
// touched.
Result<void> Picture::ReplaceColor(std::uint8_t from, std::uint8_t to) {
  if (Kind() == Kind::RefreshMask) {
    return fail("Replace_Color: refresh masks cannot be recoloured");
  }
  recolourFrames(*this, [&](std::uint8_t& v) {
    if (v == from) v = to;
  });
  return {};
}

Picture::Box Picture::ActualSize() const {
  const ByteSpan px = pixelArea(*this);
  const std::size_t n = std::min(area(Width, Height), px.size());
  // The classic search starts from these bounds, so a picture with nothing
  // in it reports (1000, 1000, -999, -999).
  int minX = 1000, minY = 1000, maxX = 0, maxY = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (px[i] == 0) continue;
    const int r = static_cast<int>(i / static_cast<std::size_t>(Width));
    const int c = static_cast<int>(i % static_cast<std::size_t>(Width));
    minX = std::min(minX, c);
    minY = std::min(minY, r);
    maxX = std::max(maxX, c);
    maxY = std::max(maxY, r);
  }
  // The bounds are inclusive, hence the + 1: columns 1 to 2 and rows 1 to 3 give a box of 2 by 3.
  return Box{static_cast<std::int16_t>(minX), static_cast<std::int16_t>(minY),
             static_cast<std::int16_t>(maxX - minX + 1),
             static_cast<std::int16_t>(maxY - minY + 1)};
}

namespace {

// x2 and y2 are exclusive. The index is tested against the buffer and not against the row, so
// callers should keep x1 and x2 between 0 and Width.
template <class Fn>
void eachInRect(Picture& p, int x1, int y1, int x2, int y2, Fn&& fn) {
  std::span<std::uint8_t> px = pixelArea(p);
  for (std::int64_t r = y1; r < y2; ++r) {
    for (std::int64_t c = x1; c < x2; ++c) {
      const std::int64_t i = c + r * p.Width;
      if (i >= 0 && i < static_cast<std::int64_t>(px.size())) fn(px[static_cast<std::size_t>(i)]);
    }
  }
}

}  // namespace

// Pairs are tried in order, and the return after the first match keeps a new value from being
// matched again, so two colours can trade places. If from lists 2 twice, the earlier entry wins;
// entries beyond the shorter list are ignored.
void Picture::SwapColors(int x1, int y1, int x2, int y2, ByteSpan from, ByteSpan to) {
  const std::size_t n = std::min(from.size(), to.size());
  eachInRect(*this, x1, y1, x2, y2, [&](std::uint8_t& v) {
    for (std::size_t j = 0; j < n; ++j) {
      if (v == from[j]) {
        v = to[j];
        return;
      }
    }
  });
}

void Picture::TintColors(int x1, int y1, int x2, int y2, bool whole, std::uint8_t add) {
  if (whole) {
    x1 = 0;
    y1 = 0;
    x2 = Width;
    y2 = Height;
  }
  eachInRect(*this, x1, y1, x2, y2, [&](std::uint8_t& v) {
    // Zero stays zero so that empty pixels remain empty. The sum wraps at 256: 7 + 250 gives 1.
    if (v != 0) v = static_cast<std::uint8_t>(v + add);
  });
}

// Takes the current frame only, and copies it before this picture is replaced, so src may be the
// same object.
void Picture::CopyBitmapToBitmap(const Picture& src) {
  const Bytes b = currentCopy(src, area(src.Width, src.Height));
  *this = NewBitmap(src.Width, src.Height, b);
}

Result<void> Picture::ReduceBitmap(const Picture& src, int widthPercent, int heightPercent) {
  const int w = std::min<int>(static_cast<std::int16_t>(src.Width), kPageWidth);
  const int h = std::min<int>(static_cast<std::int16_t>(src.Height), kPageHeight);
  const int nw = widthPercent * w / 100;
  const int nh = heightPercent * h / 100;
  // Has to come before the divisions by the percentages below: a percentage of zero always ends
  // here.
  if (nw < 1 || nh < 1) {
    *this = NewBlankBitmap(1, 1);
    return {};
  }
  if (widthPercent > 100 || heightPercent > 100) return fail("Enlarge_Bitmap_ is not ported");
  const ByteSpan f = src.FrameData();
  const Bytes s(f.begin(), f.end());
  // Source pixels per target pixel in 1/256 units: 50 percent gives 512, exactly two, and 75
  // percent gives 341, or one and 85/256.
  const unsigned xStep = static_cast<std::uint16_t>(25600u / static_cast<unsigned>(widthPercent));
  const unsigned yStep = static_cast<std::uint16_t>(25600u / static_cast<unsigned>(heightPercent));
  Picture out = NewBlankBitmap(nw, nh);
  std::span<std::uint8_t> px = pixelArea(out);
  std::size_t rowIndex = 0;
  unsigned yFrac = 0;
  std::size_t d = 0;
  for (int r = 0; r < nh; ++r) {
    std::size_t i = rowIndex;
    unsigned xFrac = 0;
    for (int c = 0; c < nw; ++c, ++d) {
      if (i < s.size()) px[d] = s[i];
      // The whole part of the sum moves the source index and the remainder is carried on, so
      // fractional steps spread over the row instead of being lost.
      const unsigned t = xFrac + xStep;
      i += t / 256;
      xFrac = t % 256;
    }
    // The classic steps rows by the width's low byte only.
    const unsigned t = yFrac + yStep;
    rowIndex += static_cast<std::size_t>(w % 256) * ((t / 256) % 256);
    yFrac = t % 256;
  }
  *this = std::move(out);
  return {};
}

// Where the noise byte is below the threshold, swaps a pixel with one up to m + 1 places away,
// turning the direction round after each swap. Values are read from src and written to dst, so
// with separate buffers each swap sees the original pixels.
void JumblePixels(ByteSpan src, std::span<std::uint8_t> dst, int w, int h, int m,
                  std::uint8_t threshold, ByteSpan noise, std::uint8_t start,
                  std::uint32_t& toggle) {
  // Leaves m + 1 pixels alone at either end, the furthest a swap can reach. For w * h = 6 and m =
  // 0 the walk covers 1 to 4 and touches at most 0 and 5.
  std::int64_t count = static_cast<std::int64_t>(w) * h - 2 * static_cast<std::int64_t>(m) - 2;
  std::int64_t i = static_cast<std::int64_t>(m) + 1;
  std::uint8_t j = start;
  auto at = [&](std::int64_t k) -> std::uint8_t {
    return k >= 0 && k < static_cast<std::int64_t>(src.size()) ? src[static_cast<std::size_t>(k)]
                                                               : 0;
  };
  auto put = [&](std::int64_t k, std::uint8_t v) {
    if (k >= 0 && k < static_cast<std::int64_t>(dst.size())) dst[static_cast<std::size_t>(k)] = v;
  };
  // j is a byte, so it wraps from 255 to 0 and goes round a 256-entry noise table.
  for (; count > 0; --count, ++i, ++j) {
    const std::uint8_t v = at(i);
    const std::uint8_t l = j < noise.size() ? noise[j] : 0;
    if (l < threshold) {
      std::int64_t k = static_cast<std::uint8_t>(l & m) + 1;
      if (toggle != 0) k = -k;
      put(i, at(i + k));
      put(i + k, v);
      // The complement alternates between 0 and all ones, so callers should start with one of
      // those. The value lives with the caller, and the next call goes on from it.
      toggle = ~toggle;
    }
  }
}

void Picture::MaskOutColors(std::uint8_t low, std::uint8_t high) {
  const std::int64_t wh = static_cast<std::int64_t>(static_cast<std::int16_t>(Width)) *
                          static_cast<std::int16_t>(Height);
  if (wh <= 0) return;
  std::span<std::uint8_t> t = mutableTail(*this, CurrentFrame);
  // Only whole groups of four pixels are handled: a 5 x 3 picture has 15, so the last 3 keep their
  // colour.
  const std::size_t n = std::min(static_cast<std::size_t>(wh / 4 * 4), t.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (t[i] >= low && t[i] <= high) t[i] = 0;
  }
}

// Fills the empty pixels as well, in every frame. Other kinds are left alone because their frames
// mix pair heads with pixels.
void Picture::ReplaceColorAll(std::uint8_t colour) {
  if (Kind() != Kind::Bitmap) return;
  for (int f = 0; f < Frames; ++f) {
    std::span<std::uint8_t> t = mutableTail(*this, f);
    std::fill_n(t.begin(), std::min(area(Width, Height), t.size()), colour);
  }
}

// Colour first + i becomes table[i] for i below n. Zero is kept even if the range includes it, and
// so is a colour for which the table is too short.
void Picture::ReplaceColorRange(ByteSpan table, int first, int n) {
  recolourFrames(*this, [&](std::uint8_t& v) {
    const int i = v - first;
    if (v != 0 && i >= 0 && i < n && static_cast<std::size_t>(i) < table.size()) {
      v = table[static_cast<std::size_t>(i)];
    }
  });
}

// A mode above 1 turns the picture upside down, and any other mode mirrors it left to right. In a
// 3 x 2 picture the first pixel goes to index 3 in the one case and to index 2 in the other.
void Picture::FlipBitmap(const Picture& src, int mode) {
  const int w = std::min<int>(static_cast<std::int16_t>(src.Width), kPageWidth);
  const int h = std::min<int>(static_cast<std::int16_t>(src.Height), kPageHeight);
  const std::size_t n = area(w, h);
  const Bytes aside = currentCopy(src, n);
  if (this != &src) *this = NewBlankBitmap(w, h);
  std::span<std::uint8_t> px = pixelArea(*this);
  // With too few bytes on either side nothing is moved: a separate target stays blank, and a
  // picture flipped onto itself stays as it was.
  if (aside.size() < n || px.size() < n) return;
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      const std::size_t to = mode > 1 ? static_cast<std::size_t>(h - 1 - i) * w + j
                                      : static_cast<std::size_t>(i) * w + (w - 1 - j);
      px[to] = aside[static_cast<std::size_t>(i) * w + j];
    }
  }
}

}  // namespace starmantle::gfx
