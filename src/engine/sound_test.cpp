#include "engine/sound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "base/files.h"
#include "engine/fixture_test.h"
#include "testkit/lbx_writer.h"
#include "testkit/wav_writer.h"

namespace starmantle::engine {
namespace {

namespace fs = std::filesystem;

// A 44,100 Hz mono 8-bit wave of n frames.
Bytes tone(std::size_t n, std::uint8_t level = 200) {
  return testkit::waveFile(1, 44100, 8, Bytes(n, level));
}

// A game directory with a sound archive (entry 1 long, entry 2 short, entry 3
// not a wave) and a music archive of two pieces.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("engine_sound_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    write("sound.lbx", testkit::lbxArchive({tone(1), tone(100000), tone(10), Bytes{1, 2, 3}}));
    write("MUSIC.LBX", testkit::lbxArchive({tone(1), tone(100000), tone(50000)}));
    s.mixer = &mixer;
  }
  void TearDown() override { fs::remove_all(dir); }

  void write(const char* name, const Bytes& b) {
    ASSERT_TRUE(base::writeFileAtomic(dir / name, b));
  }
  void mix(std::size_t frames) {
    std::vector<std::int16_t> out(frames * 2);
    mixer.Mix(out);
  }
  int volume(int slot) {
    int v = -1;
    mixer.Set(s.voice[slot], [&v](audio::Voice& voice) { v = voice.Volume; });
    return v;
  }

  fs::path dir;
  audio::Mixer mixer;
  soundState s;
};

TEST_F(SoundTest, InitFindsTheArchiveWithoutRegardToCase) {
  ASSERT_TRUE(s.InitSound(dir, "SOUND.LBX"));
  EXPECT_TRUE(s.on);
  EXPECT_TRUE(s.streamOn);
  EXPECT_EQ(findCase(dir, "Music.lbx"), dir / "MUSIC.LBX");
  EXPECT_EQ(findCase(dir, "NONE.LBX"), dir / "NONE.LBX");
  EXPECT_EQ(findCase(dir, "../MUSIC.LBX"), fs::path());
}

TEST_F(SoundTest, MissingArchiveLeavesSoundOffButVideoSoundWorks) {
  EXPECT_FALSE(s.InitSound(dir, "NOSOUND.LBX"));
  EXPECT_FALSE(s.on);
  EXPECT_EQ(s.PlaySound(1), 0);
  s.SetStreamFilename("MUSIC.LBX");
  s.PlayStream(1);
  EXPECT_EQ(s.stream, 0);
  int id = s.StartVideoSound(22050, 1, 8);
  ASSERT_NE(id, 0);
  s.VideoSound(id, Bytes{128, 129});
  EXPECT_TRUE(mixer.Playing(id));
  s.StopVideoSound(id);
  EXPECT_FALSE(mixer.Playing(id));
}

TEST_F(SoundTest, PlaySoundTakesTheLowestFreeSlot) {
  ASSERT_TRUE(s.InitSound(dir, "SOUND.LBX"));
  EXPECT_EQ(s.PlaySound(0), 0);
  EXPECT_EQ(s.PlaySound(3), 0);   // not a wave
  EXPECT_EQ(s.PlaySound(99), 0);  // no such entry
  for (int slot = 1; slot <= 15; ++slot) EXPECT_EQ(s.PlaySound(1), slot);
  EXPECT_EQ(s.PlaySound(2), 16);
  EXPECT_EQ(volume(16), 127);
  // Nothing mixes, so nothing ends: every slot stays busy.
  EXPECT_EQ(s.PlaySound(2), 0);
  mix(20);  // the short effect in slot 16 ends
  EXPECT_FALSE(s.playing(16));
  EXPECT_EQ(s.PlaySound(1), 16);
  s.StopSound(3);
  EXPECT_EQ(s.voice[3], 0);
  EXPECT_EQ(s.PlaySound(1), 3);
  s.StopAllSounds();
  for (int slot = 1; slot <= 16; ++slot) EXPECT_FALSE(s.playing(slot)) << slot;
}

TEST_F(SoundTest, EffectVolumeIsTheMaximumInPercent) {
  ASSERT_TRUE(s.InitSound(dir, "SOUND.LBX"));
  s.SetSoundMaxVolume(50);
  EXPECT_EQ(s.maxVolume, 63);
  s.SetSoundMaxVolume(101);  // ignored
  EXPECT_EQ(s.maxVolume, 63);
  int slot = s.PlaySound(1);
  EXPECT_EQ(volume(slot), 63);
  s.LoopSound(slot, -1);
  s.PitchBendSound(slot, -22050);
  // Read inside the mixer's lock, checked outside it: a voice the mixer no
  // longer has fails the test instead of skipping the checks.
  int loops = 0;
  std::uint64_t step = 0;
  ASSERT_TRUE(mixer.Set(s.voice[slot], [&](audio::Voice& v) {
    loops = v.Loops;
    step = v.step;
  }));
  EXPECT_EQ(loops, -1);
  EXPECT_EQ(step, audio::stepFor(22050));
}

TEST_F(SoundTest, FadeOutStopsAtTheThirteenthUpdate) {
  ASSERT_TRUE(s.InitSound(dir, "SOUND.LBX"));
  int slot = s.PlaySound(1);
  s.FadeoutSound(slot, 10);
  for (int i = 0; i < 12; ++i) s.soundUpdate();
  EXPECT_EQ(volume(slot), 7);
  s.soundUpdate();
  EXPECT_FALSE(s.playing(slot));
  EXPECT_EQ(s.voice[slot], 0);
  EXPECT_EQ(s.fade[slot], 0);
}

TEST_F(SoundTest, StreamVolumeIsCappedAndReadBackTruncated) {
  ASSERT_TRUE(s.InitSound(dir, "sound.lbx"));
  s.SetStreamFilename("music.lbx");
  s.PlayStream(1);
  ASSERT_TRUE(s.IsStreamPlaying());
  EXPECT_EQ(volume(s.stream), 127);
  s.SetStreamMaxVolume(60);
  s.SetStreamVolume(80);
  EXPECT_EQ(volume(s.stream), 76);
  EXPECT_EQ(s.StreamVolume(), 59);
}

TEST_F(SoundTest, StreamFadesUpInFourUpdates) {
  ASSERT_TRUE(s.InitSound(dir, "SOUND.LBX"));
  s.SetStreamFilename("MUSIC.LBX");
  s.PlayStream(1);
  s.FadeStreamUp(30);
  EXPECT_EQ(volume(s.stream), 0);
  std::vector<int> percents;
  for (int i = 0; i < 5; ++i) {
    s.soundUpdate();
    percents.push_back(audio::volumeToPercent(volume(s.stream)));
  }
  // 30, 59, 88 percent become 38, 74, 111 on the mixer's scale.
  EXPECT_EQ(percents, (std::vector<int>{29, 58, 87, 100, 100}));
  EXPECT_FALSE(s.streamUp);
}

TEST_F(SoundTest, StreamFadesDownAndEnds) {
  ASSERT_TRUE(s.InitSound(dir, "SOUND.LBX"));
  s.SetStreamFilename("MUSIC.LBX");
  s.PlayStream(1);
  s.FadeStreamDown(64);
  s.soundUpdate();
  EXPECT_NE(s.stream, 0);
  s.soundUpdate();
  EXPECT_EQ(s.stream, 0);
  EXPECT_FALSE(s.IsStreamPlaying());

  // A piece that plays to its end frees the stream at the next update.
  s.PlayStream(2);
  ASSERT_NE(s.stream, 0);
  mix(60000);
  s.soundUpdate();
  EXPECT_EQ(s.stream, 0);
}

TEST_F(SoundTest, OneMusicPieceStaysCached) {
  ASSERT_TRUE(s.InitSound(dir, "SOUND.LBX"));
  s.SetStreamFilename("Music.lbx");
  EXPECT_EQ(s.PlaySound(2), 1);
  s.PlayStream(1);
  int first = s.voice[s.stream];
  s.PlayStream(2);
  EXPECT_FALSE(mixer.Playing(first));  // the old piece is cut at once
  EXPECT_TRUE(s.IsStreamPlaying());
  std::vector<std::string> keys;
  for (const auto& kv : s.cache) keys.push_back(kv.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"#2", "MUSIC.LBX#2"}));
  // The same piece again comes from the cache, even with the file gone.
  fs::remove(dir / "MUSIC.LBX");
  s.StopStream();
  s.PlayStream(2);
  EXPECT_TRUE(s.IsStreamPlaying());
  s.PlayStream(0);  // not in the cache and the file is gone: nothing plays
  EXPECT_FALSE(s.IsStreamPlaying());
  s.StreamOff();
  EXPECT_FALSE(s.streamOn);
}

// The engine plays on the host's mixer, and every engine update runs the
// fades.
TEST_F(SoundTest, EngineUpdateRunsTheFades) {
  testing::Offline o;
  soundState& snd = o.e->snd;
  ASSERT_TRUE(snd.InitSound(dir, "SOUND.LBX"));
  int slot = snd.PlaySound(1);
  ASSERT_EQ(slot, 1);
  EXPECT_TRUE(o.sys.Audio.Playing(snd.voice[slot]));
  snd.FadeoutSound(slot, 100);
  ZelUpdate(*o.e);
  EXPECT_TRUE(snd.playing(slot));
  ZelUpdate(*o.e);
  EXPECT_FALSE(snd.playing(slot));
}

TEST(Sound, WithoutAMixerNothingPlays) {
  soundState s;
  s.on = true;
  EXPECT_EQ(s.PlaySound(1), 0);
  EXPECT_EQ(s.StartVideoSound(22050, 1, 8), 0);
  s.VideoSound(1, Bytes{1});
  s.soundUpdate();
  EXPECT_EQ(s.StreamVolume(), 0);
}

}  // namespace
}  // namespace starmantle::engine
