#include "audio/mixer.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace starmantle::audio {

std::uint64_t stepFor(std::uint64_t rate) {
  // rate / 44100 in 32.32 fixed point; rates are capped so the product fits.
  rate = std::min<std::uint64_t>(rate, std::numeric_limits<std::uint32_t>::max());
  return (rate << 31) / 22050;
}

void Voice::Bend(int delta) {
  auto rate = static_cast<std::int64_t>((static_cast<unsigned __int128>(step) * kRate) >> 32);
  std::int64_t bent = std::max<std::int64_t>(rate + delta, 0);
  step = stepFor(static_cast<std::uint64_t>(bent));
}

int Mixer::add(Voice v) {
  std::lock_guard lock(mu);
  int id = next++;
  voices.emplace(id, std::move(v));
  return id;
}

namespace {

Voice newVoice(std::shared_ptr<sound::Wave> wave, int volume, int pan) {
  Voice v;
  v.step = wave ? stepFor(wave->Rate) : 0;
  v.wave = std::move(wave);
  v.Volume = volume;
  v.Pan = pan;
  return v;
}

}  // namespace

int Mixer::Start(std::shared_ptr<sound::Wave> wave, int volume, int pan, int loops) {
  Voice v = newVoice(std::move(wave), volume, pan);
  v.Loops = loops;
  return add(std::move(v));
}

int Mixer::StartStream(std::shared_ptr<sound::Wave> wave, int volume, int pan) {
  Voice v = newVoice(std::move(wave), volume, pan);
  v.stream = true;
  return add(std::move(v));
}

bool Mixer::Append(int id, ByteSpan samples) {
  std::lock_guard lock(mu);
  auto it = voices.find(id);
  if (it == voices.end() || it->second.done || !it->second.wave) return false;
  it->second.wave->append(samples);
  return true;
}

bool Mixer::Set(int id, const std::function<void(Voice&)>& change) {
  std::lock_guard lock(mu);
  auto it = voices.find(id);
  if (it == voices.end() || it->second.done) return false;
  change(it->second);
  return true;
}

void Mixer::Stop(int id) {
  std::lock_guard lock(mu);
  voices.erase(id);
}

bool Mixer::Playing(int id) const {
  std::lock_guard lock(mu);
  auto it = voices.find(id);
  return it != voices.end() && !it->second.done;
}

namespace {

// Brings the voice's position back inside the wave at its end: a stream
// waits (false), a voice without loops left ends (false), a looping voice
// wraps once per whole pass it overran, spending one loop per pass.
bool wrap(Voice& v, std::uint64_t frames) {
  if (v.stream) return false;
  std::uint64_t passes = (v.pos >> 32) / frames;
  if (v.Loops >= 0 && static_cast<std::uint64_t>(v.Loops) < passes) {
    v.done = true;
    return false;
  }
  if (v.Loops > 0) v.Loops -= static_cast<int>(passes);
  v.pos -= (passes * frames) << 32;
  return true;
}

// Mixes one voice into acc (interleaved stereo) until it ends or, for a
// stream, runs out of samples.
void mixVoice(Voice& v, std::span<std::int64_t> acc) {
  const sound::Wave* w = v.wave.get();
  std::uint64_t frames = w ? w->frames() : 0;
  if (frames == 0 && !v.stream) {
    v.done = true;
    return;
  }
  if (frames == 0) return;
  const std::uint8_t* data = w->Data().data();
  std::size_t frameSize = w->frameSize();
  std::size_t rightOff = w->Channels >= 2 ? static_cast<std::size_t>(w->Bits / 8) : 0;
  bool bits16 = w->Bits == 16;
  // Values beyond 0..127 act as the nearest end, so no product overflows.
  std::int64_t volume = std::clamp(v.Volume, 0, 127), pan = std::clamp(v.Pan, 0, 127);
  std::int64_t leftGain = volume * (127 - pan), rightGain = volume * pan;
  std::size_t outFrames = acc.size() / 2;
  for (std::size_t k = 0; k < outFrames && !v.done; ++k) {
    if ((v.pos >> 32) >= frames && !wrap(v, frames)) break;
    const std::uint8_t* f = data + (v.pos >> 32) * frameSize;
    std::int64_t l, r;
    if (bits16) {
      l = static_cast<std::int16_t>(base::loadU16(f));
      r = static_cast<std::int16_t>(base::loadU16(f + rightOff));
    } else {
      l = (static_cast<std::int64_t>(f[0]) - 128) * 256;
      r = (static_cast<std::int64_t>(f[rightOff]) - 128) * 256;
    }
    acc[2 * k] += l * leftGain / 8128;
    acc[2 * k + 1] += r * rightGain / 8128;
    v.pos += v.step;
  }
}

}  // namespace

void Mixer::Mix(std::span<std::int16_t> out) {
  // 64-bit sums: any number of voices at any volume sums without overflow
  // before the clamp.
  std::vector<std::int64_t> acc(out.size() & ~std::size_t{1}, 0);
  {
    std::lock_guard lock(mu);
    for (auto it = voices.begin(); it != voices.end();) {
      mixVoice(it->second, acc);
      if (it->second.done) {
        it = voices.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::int64_t s = i < acc.size() ? acc[i] : 0;
    out[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(s, -32768, 32767));
  }
}

}  // namespace starmantle::audio
