/*
 * Builds picture entries in memory: a 12-byte header, a table of frame offsets, an optional
 * palette, then the frames. spriteFrame and backgroundFrame each code one grid of pixels as a
 * frame. spritePicture codes its grids that way, while bitmapPicture passes its frames on as they
 * stand; both end in pictureEntry, which lays the parts out and fills in the offsets.
 */
#include "testkit/picture_writer.h"

#include <algorithm>

namespace starmantle::testkit {

Bytes pictureEntry(const PictureSpec& spec) {
  const std::size_t n = spec.frames.size();
  std::uint8_t mask = spec.mask;
  if (spec.palette) mask |= 0x10;
  ByteWriter w;
  w.u16(static_cast<std::uint16_t>(spec.width)).u16(static_cast<std::uint16_t>(spec.height));
  w.u16(static_cast<std::uint16_t>(spec.currentFrame)).u16(static_cast<std::uint16_t>(n));
  w.u8(spec.repeatFrame).u8(spec.fullStore).u8(spec.groups).u8(mask);
  const std::size_t table = w.size();
  // Room for n + 1 offsets, filled in once each place is known; the extra one holds the end of the
  // last frame.
  w.zeros(4 * (n + 1));
  if (spec.palette) {
    w.u16(static_cast<std::uint16_t>(spec.palette->start));
    w.u16(static_cast<std::uint16_t>(spec.palette->entries.size() / 4));
    w.append(spec.palette->entries);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (w.size() & 1) w.u8(0);
    w.putU32At(table + 4 * i, static_cast<std::uint32_t>(w.size()));
    w.append(spec.frames[i]);
  }
  w.putU32At(table + 4 * n, static_cast<std::uint32_t>(w.size()));
  return w.take();
}

Bytes spriteFrame(int width, int height, ByteSpan px) {
  ByteWriter w;
  w.u16(0).u16(0);  // the first row is 0: empty rows are moved over by pairs
  int row = 0;
  for (int y = 0; y < height; ++y) {
    int col = 0;
    bool any = false;
    for (int x = 0; x < width;) {
      auto at = [&](int c) { return px[static_cast<std::size_t>(y * width + c)]; };
      if (at(x) == 0) {
        ++x;
        continue;
      }
      int end = x;
      while (end < width && at(end) != 0) ++end;
      // Rows are skipped only when a later run needs it. With runs on rows 0 and 3 alone, the pair
      // before the second is (0, 3).
      if (!any && y > row) {
        w.u16(0).u16(static_cast<std::uint16_t>(y - row));
        row = y;
      }
      any = true;
      // Length, then the gap since the last run on this row: pixels at 2-4 and 6 give (3, 2) and
      // (1, 1).
      w.u16(static_cast<std::uint16_t>(end - x)).u16(static_cast<std::uint16_t>(x - col));
      for (int c = x; c < end; ++c) w.u8(at(c));
      if (w.size() & 1) w.u8(0);
      col = end;
      x = end;
    }
  }
  // Frames end as the game's own do: one move far past the last row, so a
  // clipped draw whose bottom is one row below the picture stops cleanly.
  w.u16(0).u16(1000);
  return w.take();
}

Bytes backgroundFrame(ByteSpan page) {
  constexpr std::size_t kWords = 640 * 480 / 4;
  auto word = [&](std::size_t i) {
    return i < kWords ? base::loadU32(page.data() + 4 * i) : std::uint32_t{0};
  };
  ByteWriter w;
  // The 76,800 words fall into four blocks of 16,384 and a last one of 11,264. Gaps count from the
  // block's own start, and a (0, 0) pair closes each block, even an empty one.
  for (std::size_t block = 0; block < 5; ++block) {
    const std::size_t begin = block * 16384;
    const std::size_t end = std::min(begin + 16384, kWords);
    std::size_t cur = begin;
    for (std::size_t i = begin; i < end;) {
      if (word(i) == 0) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < end && word(j) != 0) ++j;
      w.u32(static_cast<std::uint32_t>(i - cur)).u32(static_cast<std::uint32_t>(j - i));
      for (std::size_t k = i; k < j; ++k) w.u32(word(k));
      cur = j;
      i = j;
    }
    w.u32(0).u32(0);
  }
  return w.take();
}

Bytes spritePicture(int w, int h, const std::vector<Bytes>& frames, std::uint8_t flags) {
  PictureSpec s{.width = w, .height = h, .mask = flags};
  for (const Bytes& f : frames) s.frames.push_back(spriteFrame(w, h, f));
  return pictureEntry(s);
}

Bytes bitmapPicture(int w, int h, const std::vector<Bytes>& frames, std::uint8_t flags) {
  PictureSpec s{.width = w, .height = h, .mask = static_cast<std::uint8_t>(flags | 1)};
  s.frames = frames;
  return pictureEntry(s);
}

}  // namespace starmantle::testkit
