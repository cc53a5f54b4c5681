/*
 * Checks the mixer's arithmetic and the life of its voices by mixing tiny waves and comparing
 * exact samples. wave8 and wave16 build the input; mix pulls output frames, with frame k at
 * out[2k] (left) and out[2k + 1] (right). Repeated mix calls on one Mixer carry on from where its
 * voices stood, which the stream and bend tests rely on. Expected values follow from sample *
 * volume * pan share / 8128, truncated toward zero, then clamped to 16 bits.
 */
#include "audio/mixer.h"

#include <gtest/gtest.h>

#include <vector>

namespace starmantle::audio {
namespace {

std::shared_ptr<sound::Wave> wave8(std::uint32_t rate, std::vector<std::uint8_t> samples,
                                   int channels = 1) {
  auto w = std::make_shared<sound::Wave>(channels, rate, 8);
  w->append(samples);
  return w;
}

// Samples pass through ByteWriter so the wave holds little-endian bytes, as the mixer reads them;
// with two channels the values alternate left, right.
std::shared_ptr<sound::Wave> wave16(std::uint32_t rate, std::vector<std::int16_t> samples,
                                    int channels = 1) {
  auto w = std::make_shared<sound::Wave>(channels, rate, 16);
  ByteWriter b;
  for (auto s : samples) b.i16(s);
  w->append(b.bytes());
  return w;
}

std::vector<std::int16_t> mix(Mixer& m, std::size_t frames) {
  // The non-zero fill exposes any value Mix fails to write.
  std::vector<std::int16_t> out(frames * 2, 0x5555);
  m.Mix(out);
  return out;
}

TEST(Mixer, HalfRateWaveRepeatsEveryFrameOnBothChannels) {
  Mixer m;
  // 8-bit samples 128 + 1, 128 + 2, 128 + 3 become 256, 512, 768.
  m.Start(wave8(22050, {129, 130, 131}), 127, 64, 0);
  // The step is 22050 / 44100, half a frame, so 3 wave frames fill 6 output frames and the last 2
  // are silent.
  auto out = mix(m, 8);
  // Centre pan: the right side at full size, the left at 63/64 of it.
  std::vector<std::int16_t> want = {252, 256, 252, 256, 504, 512, 504, 512,
                                    756, 768, 756, 768, 0,   0,   0,   0};
  EXPECT_EQ(out, want);
}

TEST(Mixer, StereoWaveTakesEachChannelAndFullRateAdvancesOneFrame) {
  Mixer m;
  m.Start(wave16(44100, {1000, -2000, 3000, -4000}, 2), 127, 64, 0);
  auto out = mix(m, 3);
  // Left is scaled by 63/64: 1000 gives 984.4 and 3000 gives 2953.1, both truncated.
  std::vector<std::int16_t> want = {984, -2000, 2953, -4000, 0, 0};
  EXPECT_EQ(out, want);
}

TEST(Mixer, LoopCounts) {
  struct Case {
    int loops;
    std::size_t playedFrames;  // output frames that carry the sample
    bool playingAfter;
  };
  // The wave has 2 frames: 0 loops is one pass (2 frames), 2 loops is three passes (6), and -1
  // fills all 40.
  for (auto c : std::vector<Case>{{0, 2, false}, {2, 6, false}, {-1, 40, true}}) {
    SCOPED_TRACE(c.loops);
    Mixer m;
    int id = m.Start(wave16(44100, {100, 100}), 127, 127, c.loops);
    auto out = mix(m, 40);
    std::size_t played = 0;
    // Pan 127 silences the left side, so the right one is counted.
    for (std::size_t k = 0; k < 40; ++k) played += out[2 * k + 1] != 0;
    EXPECT_EQ(played, c.playedFrames);
    EXPECT_EQ(m.Playing(id), c.playingAfter);
  }
}

TEST(Mixer, LoopPointsRestartAtTheFirstFrame) {
  Mixer m;
  m.Start(wave16(44100, {10, 20, 30}), 127, 127, 1);
  auto out = mix(m, 7);
  std::vector<std::int16_t> right;
  for (std::size_t k = 0; k < 7; ++k) right.push_back(out[2 * k + 1]);
  // Pan 127 gives 127/64 of each sample (truncated).
  EXPECT_EQ(right, (std::vector<std::int16_t>{19, 39, 59, 19, 39, 59, 0}));
}

TEST(Mixer, FastLoopingWaveWrapsManyPassesInOneStep) {
  Mixer m;
  auto w = wave16(44100 * 5, {7, 8});  // 5 frames per output frame, 2-frame wave
  int id = m.Start(w, 127, 127, 3);
  auto out = mix(m, 4);
  // Positions 0, 5 (2 passes: frame 1), then 10 would need 5 passes > 1 left.
  EXPECT_EQ(out[1], 13);
  // Frame 1 holds 8, and 8 * 127 / 64 = 15.9 becomes 15. Those 2 passes leave 1 of the 3 loops.
  EXPECT_EQ(out[3], 15);
  // The wrap put the position back to 1, so the next is 1 + 5 = 6, or 3 passes with 1 loop left:
  // the voice ends.
  EXPECT_EQ(out[5], 0);
  EXPECT_FALSE(m.Playing(id));
}

TEST(Mixer, ClipsAtTheSixteenBitLimits) {
  Mixer m;
  m.Start(wave16(44100, {30000, -30000}), 127, 64, 0);
  m.Start(wave16(44100, {30000, -30000}), 127, 64, 0);
  auto out = mix(m, 2);
  // Each voice alone fits (29531 and 30000); their sums, 59062 and 60000, do not. Clamping happens
  // after the summing.
  EXPECT_EQ(out, (std::vector<std::int16_t>{32767, 32767, -32768, -32768}));
}

TEST(Mixer, PanExtremes) {
  struct Case {
    int pan;
    std::int16_t sample, left, right;
  };
  // At a hard pan the open side gets 127/64 of the sample, so 20000 becomes 39687 and is clipped.
  for (auto c : std::vector<Case>{{0, 1000, 1984, 0},
                                  {127, 1000, 0, 1984},
                                  {0, 20000, 32767, 0},
                                  {127, -20000, 0, -32768},
                                  {64, 1000, 984, 1000}}) {
    SCOPED_TRACE(c.pan);
    Mixer m;
    m.Start(wave16(44100, {c.sample}), 127, c.pan, 0);
    auto out = mix(m, 1);
    EXPECT_EQ(out[0], c.left);
    EXPECT_EQ(out[1], c.right);
  }
}

TEST(Mixer, VolumeScalesAndTruncatesTowardZero) {
  Mixer m;
  m.Start(wave16(44100, {-1000}), 64, 64, 0);
  auto out = mix(m, 1);
  // -1000 * 64 * 63 / 8128 = -496.06; -1000 * 64 * 64 / 8128 = -503.9
  EXPECT_EQ(out[0], -496);
  // Rounding down instead would give -497 and -504.
  EXPECT_EQ(out[1], -503);
}

TEST(Mixer, VolumeConversionTruncatesBothWays) {
  struct Case {
    int percent, volume, back;
  };
  // A round trip can lose one percent: 30 * 127 / 100 = 38, then 38 * 100 / 127 = 29.
  for (auto c : std::vector<Case>{
           {0, 0, 0}, {1, 1, 0}, {30, 38, 29}, {50, 63, 49}, {60, 76, 59}, {100, 127, 100}}) {
    EXPECT_EQ(percentToVolume(c.percent), c.volume) << c.percent;
    EXPECT_EQ(volumeToPercent(c.volume), c.back) << c.volume;
  }
}

TEST(Mixer, StreamWaitsForMoreSamplesAndResumesInPlace) {
  Mixer m;
  auto w = std::make_shared<sound::Wave>(1, 44100, 16);
  int id = m.StartStream(w, 127, 127);
  // An empty stream stays alive and silent, where an ordinary voice without frames would end.
  auto out = mix(m, 2);
  EXPECT_EQ(out, (std::vector<std::int16_t>{0, 0, 0, 0}));
  ASSERT_TRUE(m.Append(id, ByteWriter().i16(64).i16(128).bytes()));
  out = mix(m, 3);
  EXPECT_EQ(out, (std::vector<std::int16_t>{0, 127, 0, 254, 0, 0}));
  ASSERT_TRUE(m.Append(id, ByteWriter().i16(192).bytes()));
  // The silent third frame did not advance the position, so 192 is the first sample heard now.
  out = mix(m, 2);
  EXPECT_EQ(out, (std::vector<std::int16_t>{0, 381, 0, 0}));
  EXPECT_TRUE(m.Playing(id));
}

TEST(Mixer, EndedAndStoppedVoicesAreGone) {
  Mixer m;
  int ended = m.Start(wave16(44100, {1}), 127, 64, 0);
  int stopped = m.Start(wave16(44100, {1}), 127, 64, -1);
  // A wave without frames ends at the next Mix even with endless loops, since there is nothing to
  // repeat.
  int empty = m.Start(wave16(44100, {}), 127, 64, -1);
  EXPECT_TRUE(m.Playing(ended));
  m.Stop(stopped);
  m.Stop(999);  // unknown ids are ignored
  // Mix is what removes the ended and the empty voice; Stop removed its voice at once.
  mix(m, 4);
  for (int id : {ended, stopped, empty}) {
    EXPECT_FALSE(m.Playing(id)) << id;
    EXPECT_FALSE(m.Set(id, [](Voice& v) { v.Volume = 0; })) << id;
    EXPECT_FALSE(m.Append(id, ByteWriter().i16(1).bytes())) << id;
  }
  EXPECT_GT(m.Start(wave16(44100, {1}), 127, 64, 0), empty);
}

TEST(Mixer, BendChangesTheRateAndZeroHoldsOneFrame) {
  Mixer m;
  int id = m.Start(wave16(22050, {10, 20, 30, 40}), 127, 127, 0);
  // 22050 + 22050 = 44100, so the voice now advances one wave frame per output frame.
  ASSERT_TRUE(m.Set(id, [](Voice& v) { v.Bend(22050); }));
  auto out = mix(m, 2);
  EXPECT_EQ(out[1], 19);
  EXPECT_EQ(out[3], 39);
  ASSERT_TRUE(m.Set(id, [](Voice& v) {
    v.Bend(-100000);
    EXPECT_EQ(v.step, 0u);
  }));
  // Two frames were played, so the voice holds the third: 30 * 127 / 64 = 59.5, truncated to 59
  // each time.
  out = mix(m, 3);
  EXPECT_EQ(out, (std::vector<std::int16_t>{0, 59, 0, 59, 0, 59}));
}

TEST(Mixer, TrailingOddValueIsSilent) {
  Mixer m;
  m.Start(wave16(44100, {500}), 127, 64, 0);
  // Three values make one whole frame and a spare.
  std::vector<std::int16_t> out(3, 0x5555);
  m.Mix(out);
  EXPECT_EQ(out, (std::vector<std::int16_t>{492, 500, 0}));
}

}  // namespace
}  // namespace starmantle::audio
