#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.h"

namespace starmantle::testkit {

// The format of one audio track of a synthetic video.
struct SmkTrack {
  bool compressed = true;
  bool bits16 = false;
  bool stereo = false;
  std::uint32_t rate = 22050;
};

// One frame of a synthetic video. The picture is encoded with every block
// type the format has; the overrides put hand-made bytes in a chunk's place.
struct SmkFrame {
  Bytes pixels;                                          // width x height colour indexes
  std::optional<std::array<std::uint8_t, 768>> palette;  // 6-bit colours
  std::array<Bytes, 7> audio;  // samples per track as the decoder gives them back

  std::optional<Bytes> paletteChunk;              // the bytes after the length byte
  std::array<std::optional<Bytes>, 7> audioData;  // a track's data, as it stands
  std::optional<Bytes> video;                     // the frame's video data
};

struct SmkVideo {
  bool v4 = true;
  std::uint32_t width = 16, height = 16;
  std::int32_t rate = 66;
  std::uint32_t flags = 0;  // bit 0: the last frame is the ring frame
  std::array<std::optional<SmkTrack>, 7> tracks;
  std::vector<SmkFrame> frames;  // with the ring frame when flags bit 0 is set
  bool escapes = true;           // code repeated values through the escape leaves
};

// A Smacker file of the video: balanced trees over the values it uses,
// runs of mono, full (every form the version has), void and solid blocks,
// palette chunks of skip, copy and colour commands, and compressed or plain
// audio chunks.
Bytes smkFile(const SmkVideo& video);

// Writes bits lowest first into bytes, as the format reads them.
class BitWriter {
 public:
  BitWriter& bit(unsigned b);
  BitWriter& bits(std::uint64_t v, int n);  // n <= 64
  const Bytes& bytes() const { return buf_; }
  std::uint64_t size() const { return pos_; }

 private:
  Bytes buf_;
  std::uint64_t pos_ = 0;
};

}  // namespace starmantle::testkit
