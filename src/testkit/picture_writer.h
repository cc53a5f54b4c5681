#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.h"

namespace starmantle::testkit {

// A picture entry assembled from ready frames. Each frame is placed at an
// even offset so that the sprite pad rule is the same from the entry's start
// and from the frame's.
struct PictureSpec {
  int width = 0;
  int height = 0;
  int currentFrame = 0;
  std::uint8_t repeatFrame = 0;
  std::uint8_t fullStore = 0;  // byte 9: whole frames every n frames
  std::uint8_t groups = 0;
  std::uint8_t mask = 0;  // kind in bits 0-1 and the flags; 0x10 is set when palette is given
  struct Palette {
    int start = 0;
    Bytes entries;  // 4 bytes per colour: flag, red, green, blue (6-bit)
  };
  std::optional<Palette> palette;
  std::vector<Bytes> frames;
};

Bytes pictureEntry(const PictureSpec& spec);

// Frame encoders from a w x h grid of colour indexes, row after row.
// Sprite: runs of non-zero pixels (0 is left out as transparent).
Bytes spriteFrame(int w, int h, ByteSpan pixels);
// Background: a 640x480 page; all-zero words are skipped, the rest stored.
Bytes backgroundFrame(ByteSpan page);

// Whole pictures of one kind, one grid per frame.
Bytes spritePicture(int w, int h, const std::vector<Bytes>& frames, std::uint8_t flags = 0);
Bytes bitmapPicture(int w, int h, const std::vector<Bytes>& frames, std::uint8_t flags = 0);

}  // namespace starmantle::testkit
