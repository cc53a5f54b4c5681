#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::sound {

// Sound samples: interleaved frames of Channels samples each, 8-bit unsigned
// (128 is silence) or 16-bit signed little-endian. A parsed wave views the
// file's bytes, which must outlive it; appending (a stream's samples) moves
// the samples into a buffer the wave owns.
class Wave {
 public:
  int Channels = 0;
  std::uint32_t Rate = 0;  // frames per second
  int Bits = 0;            // 8 or 16

  Wave() = default;
  Wave(int channels, std::uint32_t rate, int bits) : Channels(channels), Rate(rate), Bits(bits) {}

  ByteSpan Data() const { return owned_ ? ByteSpan(own_) : view_; }
  void setData(ByteSpan view) {
    view_ = view;
    own_.clear();
    owned_ = false;
  }
  // Copies the viewed samples into the wave, so it no longer depends on the
  // file's bytes.
  void detach();
  void append(ByteSpan samples);

  // Bytes per frame; 0 for a wave without channels or bits.
  std::size_t frameSize() const;
  // Whole frames only; 0 when the frame size is 0.
  std::size_t frames() const;

 private:
  ByteSpan view_;
  Bytes own_;
  bool owned_ = false;
};

Result<Wave> ParseWAV(ByteSpan file);

}  // namespace starmantle::sound
