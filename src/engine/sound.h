#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "audio/mixer.h"
#include "base/bytes.h"
#include "base/error.h"
#include "lbx/archive.h"
#include "sound/wav.h"

namespace starmantle::engine {

// The engine's sound: sixteen slots numbered 1 to 16 that play entries of
// the sound archive as effects, a music stream on one of them with its own
// volume in percent, fades run once per engine update, and a video's sound
// track. Everything plays through the host's mixer; without one every
// operation does nothing. Game thread only; the mixer's lock guards each
// voice change against the audio output.
struct soundState {
  static constexpr int kSlots = 16;

  audio::Mixer* mixer = nullptr;  // the host's; none in tests without sound

  bool on = false;        // the sound archive was opened
  bool streamOn = false;  // music is on
  int maxVolume = 127;    // effects start at this volume (mixer scale)
  int pan = 64;
  std::optional<lbx::Archive> file;     // "SOUND.LBX"
  std::filesystem::path dir;            // the game directory, for the music archive
  std::array<int, kSlots + 1> voice{};  // mixer voice id per slot; 0 free
  std::array<int, kSlots + 1> fade{};   // volume step per update; 0 none
  // Parsed waves by "NAME#n"; the sound archive's name is empty, so effects'
  // keys begin with "#".
  std::map<std::string, std::shared_ptr<sound::Wave>, std::less<>> cache;
  std::string streamFile;  // the music archive
  int stream = 0;          // the slot of the music, 0 none
  int streamMax = 100;     // percent
  bool streamUp = false;
  int streamUpStep = 0;  // percent per update

  // Opens the sound archive in the game directory; on failure sound stays
  // off and the error is returned.
  Result<void> InitSound(const std::filesystem::path& gameDir, std::string_view name);
  void SoundOn();
  void StreamOn();
  void SetSoundMaxVolume(int percent);
  void SetStreamMaxVolume(int percent);
  void SetStreamFilename(std::string name);

  // Plays entry n of the sound archive once; the slot, or 0 when nothing
  // plays.
  int PlaySound(int n);
  bool playing(int slot) const;
  void withVoice(int slot, const std::function<void(audio::Voice&)>& change);
  void LoopSound(int slot, int count);
  void PitchBendSound(int slot, int delta);
  void FadeoutSound(int slot, int step);
  void StopSound(int slot);
  void StopAllSounds();

  void PlayStream(int n);
  void SetStreamVolume(int percent);
  int StreamVolume() const;
  bool IsStreamPlaying() const;
  void LoopStream(int count);
  void FadeStreamDown(int step);
  void FadeStreamUp(int step);
  void StopStream();
  void StreamOff();

  // One step of every fade; run by every engine update.
  void soundUpdate();
  void SoundUpdate() { soundUpdate(); }

  // A video's sound track: mixer voice ids, not slots, and playing whether
  // or not the sound archive opened.
  int StartVideoSound(std::uint32_t rate, int channels, int bits);
  void VideoSound(int id, ByteSpan samples);
  void StopVideoSound(int id);

  // Wave n of an archive ("" the sound archive), cached.
  Result<std::shared_ptr<sound::Wave>> wave(std::string_view archive, int n);

 private:
  int freeSlot() const;
};

// The entry of dir named name without regard to case, else dir / name. A
// name that is not bare (a path) names nothing, so data cannot reach
// outside the game directory.
std::filesystem::path findCase(const std::filesystem::path& dir, std::string_view name);

}  // namespace starmantle::engine
