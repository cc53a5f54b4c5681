// Decoding of the three frame kinds and the drawing calls built on them.
#include <algorithm>
#include <cstring>

#include "gfx/picture.h"

namespace starmantle::gfx {

namespace {

// The page counted in 32-bit words, the unit in which background frames give their skips and
// counts.
constexpr std::int64_t kPageWords = kPageWidth * kPageHeight / 4;  // 76,800

// Walks a sprite frame and calls run(row, column, pixels, n) for every run.
// offset is the frame's offset in the entry: pad bytes keep pair heads even
// from the entry's start.
template <class RunFn>
Result<void> decodeSprite(ByteSpan f, std::uint32_t offset, int height, RunFn&& run) {
  // Runs go to the callback as they are decoded, so an error found later leaves the earlier ones
  // drawn.
  if (f.size() < 4) return fail("sprite frame too short");
  std::int64_t row = base::loadU16(f.data() + 2);
  std::int64_t remaining = height - row;
  std::int64_t col = 0;
  std::size_t pos = 4;
  // The walk is over once the row steps have used up the height; data that ends sooner is an
  // error, not a short picture.
  while (remaining > 0) {
    if (!base::fits(f.size(), pos, 4)) return failf("sprite frame runs out at row {}", row);
    const std::uint16_t n = base::loadU16(f.data() + pos);
    const std::uint16_t s = base::loadU16(f.data() + pos + 2);
    // A zero count means a move down s rows, with columns counted from the left edge again.
    if (n == 0) {
      row += s;
      remaining -= s;
      col = 0;
      pos += 4;
      continue;
    }
    // The whole run is checked before it is handed on, because the callback gets a bare pointer
    // and reads all n bytes.
    if (!base::fits(f.size(), pos + 4, n)) return failf("sprite run of {} overruns the frame", n);
    col += s;
    run(row, col, f.data() + pos + 4, static_cast<std::size_t>(n));
    col += n;
    const std::size_t before = pos;
    pos += 4 + n;
    // With an even head, an odd run needs one pad byte: a run of 3 at position 4 of a frame at
    // offset 0 ends at 11, and the next pair starts at 12.
    if ((offset + before + n) & 1) ++pos;
  }
  return {};
}

// Has to pass before the pixels are used: the drawing code then reads w * h bytes without further
// checks.
Result<void> checkBitmap(ByteSpan f, int frame, int w, int h) {
  const std::size_t need = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  if (f.size() < need) return failf("bitmap frame {}: {} bytes for {}x{}", frame, f.size(), w, h);
  return {};
}

// Walks a background frame and calls run(pixel, bytes, n) for every stretch
// of pixels that lies on the page (pixel p at row p / 640, column p % 640).
template <class RunFn>
Result<void> decodeBackground(ByteSpan f, RunFn&& run) {
  std::size_t pos = 0;
  for (std::int64_t block = 0; block < 5; ++block) {
    // Each block starts at its own multiple of 16384 words, or 65,536 pixels, wherever the
    // previous one stopped. Five blocks span 81,920 words and the page has 76,800, so the last can
    // run past the page and is cut below.
    std::int64_t word = block * 16384;
    for (;;) {
      if (!base::fits(f.size(), pos, 8)) return fail("background frame runs out");
      const std::uint32_t skip = base::loadU32(f.data() + pos);
      const std::uint32_t count = base::loadU32(f.data() + pos + 4);
      pos += 8;
      if (skip == 0 && count == 0) break;
      word += skip;
      const std::size_t avail = (f.size() - pos) / 4;
      // A run cut short by the end of the data still shows the words that are there; the error
      // follows after they have been passed on.
      const std::size_t words = std::min<std::size_t>(count, avail);
      if (word < kPageWords && words > 0) {
        const std::int64_t shown =
            std::min<std::int64_t>(static_cast<std::int64_t>(words), kPageWords - word);
        run(word * 4, f.data() + pos, static_cast<std::size_t>(shown) * 4);
      }
      if (words < count) return fail("background frame runs out");
      pos += 4 * words;
      // Advances by the full count, including words that were off the page, so that later skips
      // stay in step.
      word += count;
    }
  }
  return {};
}

// Stores n bytes at index at of buf, dropping those outside it.
void storeRun(Pixels8 buf, std::int64_t at, const std::uint8_t* px, std::int64_t n) {
  // Cuts the run at both ends. At index -3 a run of 5 drops its first 3 bytes and stores the other
  // 2 at 0 and 1. A run entirely outside leaves from >= to and must return before the memcpy.
  const std::int64_t size = static_cast<std::int64_t>(buf.size());
  std::int64_t from = 0;
  if (at < 0) from = -at;
  std::int64_t to = n;
  if (at + to > size) to = size - at;
  if (from >= to) return;
  std::memcpy(buf.data() + at + from, px + from, static_cast<std::size_t>(to - from));
}

bool inside(Pixels8 buf, std::int64_t i) {
  return i >= 0 && i < static_cast<std::int64_t>(buf.size());
}

// Decodes frame f of p by its kind: sprite(row, column, pixels, n) for each
// sprite run, bitmap(pixels) once with the checked W x H bytes, and
// background(pixel, bytes, n) for each stretch on the page.
template <class SpriteFn, class BitmapFn, class BackgroundFn>
Result<void> decodeFrame(const Picture& p, int frame, SpriteFn&& sprite, BitmapFn&& bitmap,
                         BackgroundFn&& background) {
  // Frame() has to succeed before Offsets is indexed with the same number. The offset goes along
  // because sprite padding is counted from the start of the entry.
  auto f = p.Frame(frame);
  if (!f) return fail(f.error());
  switch (p.Kind()) {
    case Kind::Sprite:
      return decodeSprite(*f, p.Offsets[static_cast<std::size_t>(frame)], p.Height, sprite);
    case Kind::Bitmap:
      if (auto r = checkBitmap(*f, frame, p.Width, p.Height); !r) return r;
      bitmap(f->data());
      return {};
    case Kind::Background:
      return decodeBackground(*f, background);
    case Kind::RefreshMask:
      break;
  }
  return failf("kind {} cannot be drawn", static_cast<int>(p.Kind()));
}

}  // namespace

// Calls plot once per pixel without clipping, which is left to the caller. Zeros inside sprite and
// background runs are reported like other colours; in a bitmap a zero marks an empty pixel and is
// passed over.
Result<void> Picture::Render(int frame,
                             const std::function<void(int, int, std::uint8_t)>& plot) const {
  return decodeFrame(
      *this, frame,
      [&](std::int64_t row, std::int64_t col, const std::uint8_t* px, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
          plot(static_cast<int>(row), static_cast<int>(col + static_cast<std::int64_t>(i)), px[i]);
        }
      },
      [&](const std::uint8_t* px) {
        const std::size_t n = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height);
        for (std::size_t i = 0; i < n; ++i) {
          if (px[i] != 0) plot(static_cast<int>(i / Width), static_cast<int>(i % Width), px[i]);
        }
      },
      [&](std::int64_t p, const std::uint8_t* px, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
          // A run can cross the end of a page row, so row and column are worked out for each
          // pixel: 645 is row 1, column 5.
          const std::int64_t q = p + static_cast<std::int64_t>(i);
          plot(static_cast<int>(q / kPageWidth), static_cast<int>(q % kPageWidth), px[i]);
        }
      });
}

Canvas Picture::NewCanvas() const {
  Canvas c;
  // Width and Height are plain fields: the page bounds the canvas whatever
  // a caller put there.
  c.Width = Kind() == Kind::Background ? kPageWidth : std::clamp(Width, 0, kPageWidth);
  c.Height = Kind() == Kind::Background ? kPageHeight : std::clamp(Height, 0, kPageHeight);
  const std::size_t n = static_cast<std::size_t>(c.Width) * static_cast<std::size_t>(c.Height);
  c.Pix.assign(n, 0);
  c.Set.assign(n, false);
  return c;
}

Result<void> Picture::Draw(Canvas& canvas, int frame) const {
  return Render(frame, [&](int row, int col, std::uint8_t v) {
    // Only the far edges need a test, as decoded rows and columns start at 0 and only grow.
    // Without the column test an overlong run would continue on the next row.
    if (col < canvas.Width && row < canvas.Height) {
      canvas.store(static_cast<std::int64_t>(col) + static_cast<std::int64_t>(row) * canvas.Width,
                   v);
    }
  });
}

// Clips to the ends of the buffer but not to the sides of a row: a picture that crosses the right
// edge goes on in the next row. Callers that need a window use DrawClipped.
Result<void> Picture::DrawAt(Pixels8 buf, int stride, int x, int y, int frame) const {
  return decodeFrame(
      *this, frame,
      [&](std::int64_t row, std::int64_t col, const std::uint8_t* px, std::size_t n) {
        storeRun(buf, (y + row) * stride + x + col, px, static_cast<std::int64_t>(n));
      },
      [&](const std::uint8_t* src) {
        for (std::int64_t row = 0; row < Height; ++row) {
          const std::int64_t at = (y + row) * stride + x;
          // src moves on with every column, drawn or not, so that it stays matched to the target
          // position.
          for (std::int64_t col = 0; col < Width; ++col, ++src) {
            if (*src != 0 && inside(buf, at + col)) buf[static_cast<std::size_t>(at + col)] = *src;
          }
        }
      },
      // A background covers the page from the buffer's origin, whatever x and y say.
      [&](std::int64_t p, const std::uint8_t* px, std::size_t n) {
        // With rows of page width, page index and buffer index agree, and the run can be copied in
        // one piece. For other strides each pixel is placed anew: 645 in a buffer with stride 800
        // goes to 805.
        if (stride == kPageWidth) {
          storeRun(buf, p, px, static_cast<std::int64_t>(n));
          return;
        }
        for (std::size_t i = 0; i < n; ++i) {
          const std::int64_t q = p + static_cast<std::int64_t>(i);
          const std::int64_t at = q / kPageWidth * stride + q % kPageWidth;
          if (inside(buf, at)) buf[static_cast<std::size_t>(at)] = px[i];
        }
      });
}

// Draws the background and fills the gaps between its runs from under in a single pass. under must
// hold a full page of 307,200 bytes and must not overlap page, since both are joined by memcpy.
Result<void> Picture::DrawBackgroundOver(Pixels8 page, const std::uint8_t* under, int frame) const {
  const auto size = static_cast<std::int64_t>(kPageWidth) * kPageHeight;
  if (static_cast<std::int64_t>(page.size()) < size) return fail("background page too small");
  // Everything below done holds its final pixels so far: under where no
  // run came before the walk passed it, the frame's bytes elsewhere. A run
  // over pixels already done overwrites them, as it would over a copy.
  std::int64_t done = 0;
  const auto keepTo = [&](std::int64_t to) {
    if (to <= done) return;
    std::memcpy(page.data() + done, under + done, static_cast<std::size_t>(to - done));
    done = to;
  };
  // Wrapped in a lambda so that an error returns only this far: the keepTo(size) after it still
  // runs, and a damaged frame leaves the rest of the page showing under.
  Result<void> r = [&]() -> Result<void> {
    if (Kind() != Kind::Background) {
      return failf("kind {} is not a background", static_cast<int>(Kind()));
    }
    auto f = Frame(frame);
    if (!f) return fail(f.error());
    return decodeBackground(*f, [&](std::int64_t p, const std::uint8_t* px, std::size_t n) {
      const auto end = p + static_cast<std::int64_t>(n);
      // The gap is filled first. A run that starts before done makes this do nothing, and the max
      // below keeps done from moving back.
      keepTo(p);
      std::memcpy(page.data() + p, px, n);
      done = std::max(done, end);
    });
  }();
  keepTo(size);
  return r;
}

// Plain colours replace the target pixel. Colours from kFirstGlassColor up choose a table, and the
// pixel already in the buffer is looked up in it, so whatever lies behind must be drawn first.
// With noGlass those pixels are left untouched.
Result<void> Picture::DrawGlassAt(Pixels8 buf, int stride, int x, int y, int frame,
                                  const GlassTables& tables, bool noGlass) const {
  if (Kind() == Kind::Background || Kind() == Kind::RefreshMask) {
    return failf("glassed kind {} is not ported", static_cast<int>(Kind()));
  }
  return Render(frame, [&](int row, int col, std::uint8_t v) {
    const std::int64_t at = (static_cast<std::int64_t>(y) + row) * stride + x + col;
    if (!inside(buf, at)) return;
    std::uint8_t& dst = buf[static_cast<std::size_t>(at)];
    if (v < kFirstGlassColor) {
      dst = v;
    } else if (!noGlass) {
      dst = tables[v - kFirstGlassColor][dst];
    }
  });
}

namespace {

// A clipped sprite walk shared by the plain and glass forms: put(index, v)
// is called for every visible non-zero pixel whose index lies inside buf.
template <class Put>
Result<void> clippedSprite(ByteSpan f, std::uint32_t offset, Pixels8 buf, int stride, int x, int y,
                           int w, int h, int x1, int y1, int x2, int y2, Put&& put) {
  if (f.size() < 4) return fail("sprite frame too short");
  // The window's edges are inclusive, and left and top are the tighter of picture and window. If
  // the window reaches past the picture on the right, the limit is the page's last column, 639.
  const std::int64_t left = std::max(x, x1);
  const std::int64_t top = std::max(y, y1);
  const std::int64_t right = x2 < static_cast<std::int64_t>(x) + w ? x2 : kPageWidth - 1;
  const std::int64_t bottom =
      y2 < static_cast<std::int64_t>(y) + h
          ? y2
          : std::min<std::int64_t>(kPageHeight - 1, static_cast<std::int64_t>(y) + h);
  std::int64_t row = static_cast<std::int64_t>(y) + base::loadU16(f.data() + 2);
  std::int64_t col = x;
  std::size_t pos = 4;
  while (row <= bottom) {
    if (!base::fits(f.size(), pos, 4)) return failf("sprite frame runs out at row {}", row);
    const std::uint16_t n = base::loadU16(f.data() + pos);
    const std::uint16_t s = base::loadU16(f.data() + pos + 2);
    pos += 4;
    if (n == 0) {
      row += s;
      col = x;
    } else {
      const std::int64_t start = col + s;
      if (row >= top && col < right) {
        std::int64_t first = start;
        std::size_t at = pos;
        // Dropped columns must also be dropped from the data: with the limit at 10 and a run
        // starting at 7, both move on by 3.
        if (first < left) {
          at += static_cast<std::size_t>(left - first);
          first = left;
        }
        const std::int64_t last = std::min(start + n - 1, right);
        const std::int64_t rowBase = row * stride;
        for (std::int64_t c = first; first < right && c <= last; ++c, ++at) {
          // Unlike decodeSprite, this walk does not check the run's length beforehand, so each
          // read is checked here.
          if (at >= f.size()) break;
          const std::uint8_t v = f[at];
          const std::int64_t i = rowBase + c;
          if (v != 0 && inside(buf, i)) put(static_cast<std::size_t>(i), v);
        }
      }
      // Column and position advance for hidden rows and runs too; otherwise the next pair would be
      // read from the middle of pixel data.
      col = start + n;
      pos += n;
    }
    if ((offset + pos) & 1) ++pos;
  }
  return {};
}

// The bounds are inclusive and must already lie within the picture: the index into f is not
// checked, so callers clip first and run checkBitmap before this.
template <class Put>
void clippedBitmap(ByteSpan f, Pixels8 buf, int stride, int x, int y, int w, std::int64_t c1,
                   std::int64_t r1, std::int64_t c2, std::int64_t r2, Put&& put) {
  for (std::int64_t row = r1; row <= r2; ++row) {
    for (std::int64_t col = c1; col <= c2; ++col) {
      const std::uint8_t v = f[static_cast<std::size_t>((row - y) * w + (col - x))];
      const std::int64_t i = row * stride + col;
      if (v != 0 && inside(buf, i)) put(static_cast<std::size_t>(i), v);
    }
  }
}

}  // namespace

Result<void> Picture::DrawClipped(Pixels8 buf, int stride, int x, int y, int frame, int x1, int y1,
                                  int x2, int y2) const {
  auto f = Frame(frame);
  if (!f) return fail(f.error());
  // Stores without a bounds check, as both walks test the index against buf before calling it.
  auto put = [&](std::size_t i, std::uint8_t v) { buf[i] = v; };
  switch (Kind()) {
    case Kind::Sprite:
      return clippedSprite(*f, Offsets[static_cast<std::size_t>(frame)], buf, stride, x, y, Width,
                           Height, x1, y1, x2, y2, put);
    case Kind::Bitmap:
      if (auto r = checkBitmap(*f, frame, Width, Height); !r) return r;
      clippedBitmap(*f, buf, stride, x, y, Width, std::max(x, x1), std::max(y, y1),
                    std::min<std::int64_t>(static_cast<std::int64_t>(x) + Width - 1, x2),
                    std::min<std::int64_t>(static_cast<std::int64_t>(y) + Height - 1, y2), put);
      return {};
    default:
      return failf("kind {} cannot be drawn clipped", static_cast<int>(Kind()));
  }
}

Result<void> Picture::DrawClippedGlass(Pixels8 buf, int stride, int x, int y, int frame,
                                       const GlassTables& tables, int x1, int y1, int x2,
                                       int y2) const {
  auto f = Frame(frame);
  if (!f) return fail(f.error());
  // Plain colours overwrite, and glass colours remap the pixel already there through their table.
  // There is no switch to leave glass out in this form.
  auto put = [&](std::size_t i, std::uint8_t v) {
    buf[i] = v < kFirstGlassColor ? v : tables[v - kFirstGlassColor][buf[i]];
  };
  switch (Kind()) {
    case Kind::Sprite:
      return clippedSprite(*f, Offsets[static_cast<std::size_t>(frame)], buf, stride, x, y, Width,
                           Height, x1, y1, x2, y2, put);
    case Kind::Bitmap:
      if (auto r = checkBitmap(*f, frame, Width, Height); !r) return r;
      // The glass form stops short of the window's right and bottom edges.
      clippedBitmap(*f, buf, stride, x, y, Width, std::max(x, x1), std::max(y, y1),
                    std::min<std::int64_t>(static_cast<std::int64_t>(x) + Width, x2) - 1,
                    std::min<std::int64_t>(static_cast<std::int64_t>(y) + Height, y2) - 1, put);
      return {};
    default:
      return failf("glassed kind {} cannot be drawn clipped", static_cast<int>(Kind()));
  }
}

}  // namespace starmantle::gfx
