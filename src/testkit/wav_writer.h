#pragma once

#include <cstdint>
#include <span>

#include "base/bytes.h"

namespace starmantle::testkit {

// A RIFF WAVE file: a 16-byte "fmt " chunk (format tag 1 unless given) and
// one "data" chunk of the samples as they are.
Bytes waveFile(int channels, std::uint32_t rate, int bits, ByteSpan samples,
               std::uint16_t formatTag = 1);

// 16-bit samples as little-endian bytes.
Bytes pcm16(std::span<const std::int16_t> samples);

}  // namespace starmantle::testkit
