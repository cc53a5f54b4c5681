/*
 * Lays sample bytes out as a WAVE file in memory; pcm16 makes such bytes from 16-bit samples.
 */
#include "testkit/wav_writer.h"

namespace starmantle::testkit {

Bytes waveFile(int channels, std::uint32_t rate, int bits, ByteSpan samples,
               std::uint16_t formatTag) {
  auto frameSize = static_cast<std::uint16_t>(channels * bits / 8);
  ByteWriter w;
  // 36 is 4 for WAVE, 24 for the format chunk and 8 for the data header. An odd length's pad byte
  // counts here but not in the data size.
  w.append("RIFF").u32(static_cast<std::uint32_t>(36 + samples.size() + (samples.size() & 1)));
  w.append("WAVE");
  w.append("fmt ").u32(16);
  w.u16(formatTag).u16(static_cast<std::uint16_t>(channels)).u32(rate);
  w.u32(rate * frameSize).u16(frameSize).u16(static_cast<std::uint16_t>(bits));
  w.append("data").u32(static_cast<std::uint32_t>(samples.size())).append(samples);
  if (samples.size() & 1) w.u8(0);
  return w.take();
}

Bytes pcm16(std::span<const std::int16_t> samples) {
  ByteWriter w;
  for (std::int16_t s : samples) w.i16(s);
  return w.take();
}

}  // namespace starmantle::testkit
