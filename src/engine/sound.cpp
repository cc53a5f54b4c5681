/*
 * Maps slot numbers to mixer voices and lets the mixer decide whether a slot is busy, so a sound
 * that ends by itself frees its slot with no bookkeeping. Waves reach the mixer through one cache,
 * filled from the open sound archive or from a music archive read by name. The music is just a
 * remembered slot number, so its operations reuse those for effects. Fades only record a step;
 * soundUpdate carries them out and has to be run regularly. InitSound comes first for all but the
 * video track.
 */
#include "engine/sound.h"

#include <algorithm>
#include <cctype>

#include "base/files.h"

namespace starmantle::engine {

namespace fs = std::filesystem;

fs::path findCase(const fs::path& dir, std::string_view name) {
  if (!base::isBareName(name)) return {};
  if (auto found = base::findCaseInsensitive(dir, name)) return *found;
  // A missing file still gets a path, so the later open reports the error; only a refused name
  // gives an empty one.
  return dir / name;
}

Result<void> soundState::InitSound(const fs::path& gameDir, std::string_view name) {
  dir = gameDir;
  // Effect keys such as "#2" do not name their archive, so waves kept from an earlier one would be
  // played in place of the new one's.
  cache.clear();
  fs::path path = findCase(dir, name);
  if (path.empty()) return failf("sound: {} is not a bare file name", name);
  auto archive = lbx::Open(path);
  if (!archive) return tl::unexpected(archive.error());
  file = std::move(*archive);
  on = true;
  streamOn = true;
  maxVolume = 127;
  pan = 64;
  streamMax = 100;
  return {};
}

void soundState::SoundOn() {
  if (file) on = true;
}

void soundState::StreamOn() {
  if (file) streamOn = true;
}

void soundState::SetSoundMaxVolume(int percent) {
  // Above 100 the call is ignored, not clamped. The value is converted at once, 50 percent to 63,
  // and affects only effects started afterwards.
  if (percent <= 100) maxVolume = audio::percentToVolume(percent);
}

void soundState::SetStreamMaxVolume(int percent) {
  if (percent <= 100) streamMax = percent;
}

void soundState::SetStreamFilename(std::string name) { streamFile = std::move(name); }

// The archive name is upper-cased so that different spellings share an entry: "music.lbx" and 2
// give "MUSIC.LBX#2". A failed load is not cached, so the next call tries again.
Result<std::shared_ptr<sound::Wave>> soundState::wave(std::string_view archive, int n) {
  std::string key;
  for (char c : archive) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  key += "#" + std::to_string(n);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // Owns the bytes that entry views for a music piece, so it must live until the parsed wave has
  // been detached.
  Bytes read;
  ByteSpan entry;
  if (!archive.empty()) {
    // One music piece at a time stays cached besides the effects.
    std::erase_if(cache, [](const auto& kv) { return kv.first.empty() || kv.first[0] != '#'; });
    fs::path path = findCase(dir, archive);
    if (path.empty()) return failf("sound: {} is not a bare file name", archive);
    auto bytes = lbx::ReadEntry(path, n);
    if (!bytes) return tl::unexpected(bytes.error());
    read = std::move(*bytes);
    entry = read;
  } else {
    if (!file) return fail("sound: no sound archive");
    auto e = file->Entry(n);
    if (!e) return tl::unexpected(e.error());
    entry = *e;
  }
  auto parsed = sound::ParseWAV(entry);
  if (!parsed) return tl::unexpected(parsed.error());
  // The wave keeps its own samples: a voice may outlive the archive.
  parsed->detach();
  auto w = std::make_shared<sound::Wave>(std::move(*parsed));
  cache.emplace(std::move(key), w);
  return w;
}

// The voice id stays in the slot after its wave has ended, so a nonzero id alone does not mean
// busy. Any slot number may be asked about, including 0.
bool soundState::playing(int slot) const {
  return slot >= 1 && slot <= kSlots && voice[slot] != 0 && mixer && mixer->Playing(voice[slot]);
}

int soundState::freeSlot() const {
  for (int slot = 1; slot <= kSlots; ++slot) {
    if (!playing(slot)) return slot;
  }
  return 0;
}

int soundState::PlaySound(int n) {
  if (!on || n == 0 || !file || !mixer) return 0;
  int slot = freeSlot();
  if (slot == 0) return 0;
  auto w = wave("", n);
  if (!w) return 0;
  // An effect that ended in the middle of a fade leaves its step behind, which would otherwise
  // fade the new sound too.
  fade[slot] = 0;
  voice[slot] = mixer->Start(*w, maxVolume, pan, 0);
  return slot;
}

// The change runs inside the mixer's Set. An id whose voice has already ended is harmless here, as
// the result is not needed.
void soundState::withVoice(int slot, const std::function<void(audio::Voice&)>& change) {
  if (slot >= 1 && slot <= kSlots && on && voice[slot] != 0 && mixer) {
    mixer->Set(voice[slot], change);
  }
}

void soundState::LoopSound(int slot, int count) {
  if (count != 0) withVoice(slot, [count](audio::Voice& v) { v.Loops = count; });
}

void soundState::PitchBendSound(int slot, int delta) {
  withVoice(slot, [delta](audio::Voice& v) { v.Bend(delta); });
}

void soundState::FadeoutSound(int slot, int step) {
  if (slot >= 1 && slot <= kSlots && on) fade[slot] = step;
}

void soundState::StopSound(int slot) {
  if (slot >= 1 && slot <= kSlots && voice[slot] != 0 && mixer) {
    mixer->Stop(voice[slot]);
    voice[slot] = 0;
    fade[slot] = 0;
  }
}

void soundState::StopAllSounds() {
  for (int slot = 1; slot <= kSlots; ++slot) StopSound(slot);
}

void soundState::PlayStream(int n) {
  if (!on || !streamOn || !mixer) return;
  // Stopping first frees the old piece's slot, so new music finds room even when all sixteen were
  // busy. If the new piece then fails to load, the old one is already silent.
  if (IsStreamPlaying()) StopStream();
  int slot = freeSlot();
  if (slot == 0) return;
  auto w = wave(streamFile, n);
  if (!w) return;
  fade[slot] = 0;
  voice[slot] = mixer->Start(*w, audio::percentToVolume(streamMax), 64, 0);
  stream = slot;
}

void soundState::SetStreamVolume(int percent) {
  if (!on) return;
  // With a cap of 60, a request for 80 becomes 60 percent, 76 on the mixer's scale. StreamVolume
  // reads that back as 59, because both conversions truncate.
  int volume = audio::percentToVolume(std::min(percent, streamMax));
  withVoice(stream, [volume](audio::Voice& v) { v.Volume = volume; });
}

int soundState::StreamVolume() const {
  if (!on || stream < 1 || stream > kSlots || voice[stream] == 0 || !mixer) return 0;
  int volume = 0;
  if (!mixer->Set(voice[stream], [&volume](audio::Voice& v) { volume = v.Volume; })) return 0;
  return audio::volumeToPercent(volume);
}

bool soundState::IsStreamPlaying() const { return stream != 0 && playing(stream); }

void soundState::LoopStream(int count) { LoopSound(stream, count); }

void soundState::FadeStreamDown(int step) {
  if (on && stream > 0) {
    // The two fades would work against each other. This step is on the mixer's scale, while the
    // step of FadeStreamUp is in percent.
    streamUp = false;
    FadeoutSound(stream, step);
  }
}

void soundState::FadeStreamUp(int step) {
  SetStreamVolume(0);
  // Cancels a running fade down, which would stop the music as soon as it found the volume at 0.
  if (stream > 0 && stream <= kSlots) fade[stream] = 0;
  streamUpStep = step;
  streamUp = true;
}

void soundState::StopStream() {
  if (stream != 0) {
    StopSound(stream);
    stream = 0;
    streamUp = false;
  }
}

void soundState::StreamOff() {
  StopStream();
  streamOn = false;
}

void soundState::soundUpdate() {
  if (!on) return;
  for (int slot = 1; slot <= kSlots; ++slot) {
    int step = fade[slot];
    if (step == 0 || !playing(slot)) continue;
    bool gone = false;
    mixer->Set(voice[slot], [step, &gone](audio::Voice& v) {
      // Compared before subtracting: from 127 with step 10, twelve updates leave 7, and the
      // thirteenth stops the voice.
      gone = v.Volume <= step;
      v.Volume = std::max(v.Volume - step, 0);
    });
    if (gone) {
      StopSound(slot);
      if (slot == stream) stream = 0;
    }
  }
  if (stream != 0 && streamUp) {
    // Continues from the truncated read-back: step 30 sets 30, 59 and 88 percent, then reaches 100
    // and ends.
    int next = StreamVolume() + streamUpStep;
    if (next >= streamMax) {
      next = streamMax;
      streamUp = false;
    }
    SetStreamVolume(next);
  }
  // Forgets music that played to its end, so that an effect which later takes the slot is not
  // treated as the stream.
  if (stream != 0 && !playing(stream)) stream = 0;
}

int soundState::StartVideoSound(std::uint32_t rate, int channels, int bits) {
  if (!mixer) return 0;
  // The wave starts without samples; VideoSound appends them as the video supplies them.
  return mixer->StartStream(std::make_shared<sound::Wave>(channels, rate, bits), 127, 64);
}

void soundState::VideoSound(int id, ByteSpan samples) {
  if (mixer && id != 0) mixer->Append(id, samples);
}

void soundState::StopVideoSound(int id) {
  if (mixer && id != 0) mixer->Stop(id);
}

}  // namespace starmantle::engine
