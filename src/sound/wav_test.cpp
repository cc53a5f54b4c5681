/*
 * Checks the WAVE parser on files from the testkit writer, on chunks laid out by hand, on damaged
 * copies of a good file and on one written by Python, which needs python3 on the path. The results
 * are views, so each test keeps its file bytes alive while it reads them.
 */
#include "sound/wav.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/files.h"
#include "testkit/temp_dir.h"
#include "testkit/wav_writer.h"

namespace starmantle::sound {
namespace {

TEST(ParseWAV, ReadsFormatAndViewsTheSamples) {
  Bytes samples = {1, 2, 3, 4, 5, 6};
  Bytes file = testkit::waveFile(2, 22050, 16, samples);
  auto w = ParseWAV(file);
  ASSERT_TRUE(w) << w.error().text();
  EXPECT_EQ(w->Channels, 2);
  EXPECT_EQ(w->Rate, 22050u);
  EXPECT_EQ(w->Bits, 16);
  // The samples start after the 12-byte RIFF header, the fmt chunk of 8 + 16 bytes and the data
  // chunk's 8-byte header: 44.
  EXPECT_EQ(w->Data().data(), file.data() + 44);  // a view, no copy
  // Six bytes at 4 bytes a frame make one frame, with two bytes left over.
  EXPECT_EQ(w->frames(), 1u);                     // whole frames only
}

TEST(ParseWAV, Errors) {
  Bytes good = testkit::waveFile(1, 11025, 8, Bytes{128});
  struct Case {
    const char* name;
    Bytes file;
    const char* error;
  };
  Bytes notRiff = good;
  notRiff[0] = 'X';
  Bytes notWave = good;
  notWave[8] = 'X';
  Bytes shortFmt = good;
  // Offset 16 is the low byte of the fmt chunk's size, which drops from 16 to 15.
  shortFmt[16] = 15;
  Bytes adpcm = testkit::waveFile(1, 11025, 8, Bytes{128}, 2);
  // The tag must be reported as 65534; read as a signed 16-bit number it would be -2.
  Bytes adpcmHigh = testkit::waveFile(1, 11025, 8, Bytes{128}, 0xFFFE);
  Bytes bits24 = testkit::waveFile(1, 11025, 24, Bytes{1, 2, 3});
  // 36 bytes end right after the fmt chunk, before the data chunk begins.
  Bytes noData(good.begin(), good.begin() + 36);
  Bytes noFmt = good;
  // Renaming the chunk at offset 12 makes it an unknown one, which is stepped over and not
  // refused.
  noFmt[12] = 'X';
  std::vector<Case> cases = {
      {"empty", {}, "sound: not a RIFF WAVE file"},
      {"short", Bytes(good.begin(), good.begin() + 11), "sound: not a RIFF WAVE file"},
      {"not riff", notRiff, "sound: not a RIFF WAVE file"},
      {"not wave", notWave, "sound: not a RIFF WAVE file"},
      {"short fmt", shortFmt, "sound: short fmt chunk"},
      {"adpcm", adpcm, "sound: format tag 2, want PCM"},
      {"tag unsigned", adpcmHigh, "sound: format tag 65534, want PCM"},
      {"24-bit", bits24, "sound: 24-bit samples"},
      {"no data", noData, "sound: no fmt or data chunk"},
      {"no fmt", noFmt, "sound: no fmt or data chunk"},
  };
  for (const auto& c : cases) {
    auto w = ParseWAV(c.file);
    ASSERT_FALSE(w) << c.name;
    EXPECT_EQ(w.error().text(), c.error) << c.name;
  }
}

TEST(ParseWAV, ChunkWalk) {
  // Unknown chunks (odd-sized ones with their pad byte) are stepped over; a
  // later data chunk replaces an earlier one; an empty data chunk counts.
  ByteWriter b;
  // The RIFF size is 0 here and parsing still succeeds, since the walk goes by the length of the
  // file.
  b.append("RIFF").u32(0).append("WAVE");
  b.append("LIST").u32(3).append("abc").u8(0);
  b.append("data").u32(2).u8(9).u8(9);
  b.append("fmt ").u32(16).u16(1).u16(1).u32(8000).u32(8000).u16(1).u16(8);
  b.append("data").u32(0);
  auto w = ParseWAV(b.bytes());
  ASSERT_TRUE(w) << w.error().text();
  EXPECT_EQ(w->Rate, 8000u);
  EXPECT_EQ(w->Data().size(), 0u);

  // A data chunk whose size runs past the end is cut at the end of the file.
  Bytes cut = testkit::waveFile(1, 8000, 8, Bytes{1, 2, 3, 4});
  // Offsets 40 to 43 hold the data size, now 0x7FFFFFFF, while four bytes are really there.
  cut[40] = 0xFF;
  cut[41] = 0xFF;
  cut[42] = 0xFF;
  cut[43] = 0x7F;
  w = ParseWAV(cut);
  ASSERT_TRUE(w) << w.error().text();
  EXPECT_EQ(w->Data().size(), 4u);
}

TEST(Wave, AppendDetachesFromTheFileBytes) {
  Bytes file = testkit::waveFile(1, 8000, 8, Bytes{1, 2});
  auto w = ParseWAV(file);
  ASSERT_TRUE(w);
  // The copy still views the same file bytes; its append moves it to a buffer of its own and
  // leaves w a view.
  Wave copy = *w;
  copy.append(Bytes{3});
  // Overwrites the file's bytes, so a copy that still looked at them would read zeros in place of
  // 1 and 2.
  file.assign(file.size(), 0);
  EXPECT_EQ(Bytes(copy.Data().begin(), copy.Data().end()), (Bytes{1, 2, 3}));
}

// A file written by an outside writer (Python's wave module) reads back with
// the samples it was given.
TEST(ParseWAV, ReadsAFileOfAnOutsideWriter) {
  namespace fs = std::filesystem;
  testkit::TempDir dir("sound_outside");
  fs::path out = dir / "tone.wav";
  std::string cmd =
      "python3 -c \"import wave,struct,sys\n"
      "w=wave.open(sys.argv[1],'wb')\n"
      "w.setnchannels(2); w.setsampwidth(2); w.setframerate(22050)\n"
      "w.writeframes(struct.pack('<6h',1,-1,300,-300,32767,-32768))\n"
      "w.close()\" " +
      out.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  auto file = base::readFile(out);
  ASSERT_TRUE(file) << file.error().text();
  auto w = ParseWAV(*file);
  ASSERT_TRUE(w) << w.error().text();
  EXPECT_EQ(w->Channels, 2);
  EXPECT_EQ(w->Rate, 22050u);
  EXPECT_EQ(w->Bits, 16);
  EXPECT_EQ(w->frames(), 3u);
  // Both signs and both ends of the 16-bit range, in three stereo frames.
  std::int16_t want[] = {1, -1, 300, -300, 32767, -32768};
  EXPECT_EQ(Bytes(w->Data().begin(), w->Data().end()), testkit::pcm16(want));
}

}  // namespace
}  // namespace starmantle::sound
