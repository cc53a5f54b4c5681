#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::smk {

// The largest picture a video may have: the game's 640x480 page.
constexpr std::uint32_t kMaxWidth = 640;
constexpr std::uint32_t kMaxHeight = 480;
// The most bytes one audio chunk may unpack to (far above the few kilobytes
// a frame of sound takes), so a damaged size cannot ask for gigabytes.
constexpr std::uint32_t kMaxUnpacked = 1u << 20;
// The most nodes a tree may have. A well-formed tree has one leaf per
// distinct value, so at most 511 nodes for bytes and 131,077 for 16-bit
// values with their three escapes.
constexpr std::size_t kMaxNodes8 = 1024;
constexpr std::size_t kMaxNodes16 = std::size_t{1} << 18;

// Reads bits lowest first from each byte, bytes in order. Past the end it
// yields 0 bits while the position still moves on.
class BitReader {
 public:
  explicit BitReader(ByteSpan data) : data_(data) {}
  unsigned bit() {
    std::uint64_t byte = pos_ >> 3;
    unsigned b = byte < data_.size() ? (data_[byte] >> (pos_ & 7)) & 1 : 0;
    ++pos_;
    return b;
  }
  // n bits (n <= 32), the first read being the lowest.
  std::uint32_t bits(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(bit()) << i;
    return v;
  }

 private:
  ByteSpan data_;
  std::uint64_t pos_ = 0;
};

struct node8 {
  bool leaf = false;
  std::uint8_t value = 0;
  std::uint32_t left = 0, right = 0;
};

// A tree of byte values.
struct huff8 {
  std::vector<node8> nodes;  // nodes[0] is the root

  Result<void> build(BitReader& r);
  std::uint8_t get(BitReader& r) const;

 private:
  Result<std::uint32_t> rec(BitReader& r, int depth);
};

struct node16 {
  bool leaf = false;
  std::uint16_t value = 0;
  std::uint8_t esc = 0;  // 0, or escape number + 1
  std::uint32_t left = 0, right = 0;
};

// A tree of 16-bit values with three escape leaves that stand for the three
// most recent values decoded.
struct huff16 {
  bool empty = true;
  std::vector<node16> nodes;
  std::array<std::uint16_t, 3> escape{};
  std::array<std::uint16_t, 3> cache{};

  Result<void> build(BitReader& r);
  std::uint16_t get(BitReader& r);

 private:
  Result<std::uint32_t> rec(BitReader& r, const huff8& lo, const huff8& hi, int depth);
};

// One audio track of a video.
struct Track {
  bool Present = false, Compressed = false, Bits16 = false, Stereo = false;
  std::uint32_t Rate = 0;
  // The current frame's samples: 8-bit unsigned or 16-bit signed
  // little-endian, interleaved when stereo; empty when the frame had none.
  Bytes Samples;

  Result<void> decode(ByteSpan data);
};

// One open video. It refers to the file's bytes, which must outlive it, and
// goes forward only: Open, then Next once per frame.
class Video {
 public:
  std::uint32_t Width = 0, Height = 0;
  std::uint32_t Frames = 0;  // from the header, without the ring frame
  std::uint32_t Flags = 0;
  std::chrono::nanoseconds Period{0};
  std::array<Track, 7> Audio;
  Bytes Pixels;                             // Width x Height colour indexes
  std::array<std::uint8_t, 768> Palette{};  // red, green, blue; 6-bit values
  bool NewPal = false;                      // the last frame carried a palette
  std::uint32_t Frame = 0;                  // frames decoded so far

  // Frames stored: Frames, plus the ring frame when flag bit 0 is set.
  std::size_t stored() const { return sizes.size(); }

  Result<void> Next();
  // Applies a palette chunk (the bytes after its length byte).
  void palette(ByteSpan chunk);
  // Decodes the picture of one frame.
  Result<void> video(ByteSpan data);

 private:
  friend Result<Video> Open(ByteSpan file);

  bool v4 = false;
  std::vector<std::uint32_t> sizes;
  std::vector<std::uint8_t> types;
  std::array<huff16, 4> trees;  // mono-block map, mono-block colour, full block, block type
  ByteSpan data;
  std::vector<std::size_t> offsets;
};

Result<Video> Open(ByteSpan file);

}  // namespace starmantle::smk
