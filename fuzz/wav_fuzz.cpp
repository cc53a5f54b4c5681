// Parses arbitrary bytes as a WAVE file; a wave that parses is played
// through the mixer for a few output frames, looping, so every frame index
// the mixer reads is checked against the parsed samples.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/mixer.h"
#include "sound/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace starmantle;
  auto w = sound::ParseWAV(ByteSpan(data, size));
  if (!w) {
    if (w.error().message().rfind("sound: ", 0) != 0) std::abort();
    return 0;
  }
  if (w->Data().data() < data || w->Data().data() + w->Data().size() > data + size) std::abort();
  audio::Mixer m;
  auto wave = std::make_shared<sound::Wave>(*w);
  m.Start(wave, 127, size % 128, -1);
  m.Start(wave, 100, 64, 1);
  std::vector<std::int16_t> out(257);
  m.Mix(out);
  return 0;
}
