#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>

#include "base/bytes.h"
#include "sound/wav.h"

namespace starmantle::audio {

// The output format: signed 16-bit stereo, interleaved left then right.
constexpr int kRate = 44100;
constexpr int kChannels = 2;

// Percent (settings and the music stream) to the mixer's 0..127 and back,
// both truncated, as the classic volume controls did.
constexpr int percentToVolume(int percent) { return percent * 127 / 100; }
constexpr int volumeToPercent(int volume) { return volume * 100 / 127; }

// The 32.32 fixed-point advance per output frame for a wave of this rate.
std::uint64_t stepFor(std::uint64_t rate);

// One playing sound.
struct Voice {
  std::shared_ptr<sound::Wave> wave;  // shared, not copied
  std::uint64_t pos = 0;              // 32.32 fixed point frame position
  std::uint64_t step = 0;             // 32.32 fixed point advance per output frame
  int Volume = 127;                   // 0..127
  int Pan = 64;                       // 0 hard left, 64 centre, 127 hard right
  int Loops = 0;                      // passes after this one; negative: for ever
  bool stream = false;                // samples are appended while it plays
  bool done = false;

  // Changes the playback rate by delta frames per second (never below 0; a
  // rate of 0 holds the voice on one frame).
  void Bend(int delta);
};

// The one mixer of a run. The game thread starts, changes and stops voices;
// the audio output pulls mixed frames with Mix on the main thread. Every
// operation holds the one lock for its whole run.
class Mixer {
 public:
  Mixer() = default;
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // A new voice at position 0; returns its id (ids count from 1 and are
  // never reused). A null wave plays nothing and ends at the next Mix.
  int Start(std::shared_ptr<sound::Wave> wave, int volume, int pan, int loops);
  // A voice whose wave grows with Append and that waits at its end for more
  // samples until it is stopped.
  int StartStream(std::shared_ptr<sound::Wave> wave, int volume, int pan);
  // Appends samples to the voice's wave; false when the voice is gone.
  bool Append(int id, ByteSpan samples);
  // Runs change on the voice under the lock; false when the voice is gone.
  // The change must not call the mixer.
  bool Set(int id, const std::function<void(Voice&)>& change);
  void Stop(int id);
  bool Playing(int id) const;
  // Fills out with interleaved stereo frames, advancing every voice; a
  // trailing odd value is set to 0.
  void Mix(std::span<std::int16_t> out);

 private:
  int add(Voice v);

  mutable std::mutex mu;
  std::unordered_map<int, Voice> voices;
  int next = 1;
};

}  // namespace starmantle::audio
