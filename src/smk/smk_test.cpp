/*
 * Tests the Smacker decoder on videos built by the testkit writer from known pictures, palettes
 * and samples. The helpers at the top make repeatable data from fixed seeds, crossCases gathers it
 * into whole videos, and the main comparison runs every video through both Open and Next and the
 * ffmpeg program, so ffmpeg must be on the path. The later tests break or hand-build file bytes at
 * fixed header offsets and compare the exact error text, so rewording a message in the decoder
 * fails them.
 */
#include "smk/smk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "base/files.h"
#include "testkit/smk_writer.h"
#include "testkit/temp_dir.h"

namespace starmantle::smk {
namespace {

using testkit::SmkFrame;
using testkit::SmkTrack;
using testkit::SmkVideo;

// Every component is masked to 0..63, since the format keeps six bits per colour. With shift 3,
// entry 70 becomes (73 & 63, 70 / 4, 185 & 63) = (9, 17, 57).
std::array<std::uint8_t, 768> rampPalette(int shift) {
  std::array<std::uint8_t, 768> p{};
  for (int i = 0; i < 256; ++i) {
    p[i * 3] = static_cast<std::uint8_t>((i + shift) & 63);
    p[i * 3 + 1] = static_cast<std::uint8_t>((i / 4) & 63);
    p[i * 3 + 2] = static_cast<std::uint8_t>((255 - i) & 63);
  }
  return p;
}

// A picture whose blocks take every block type: solid fills, two-colour
// patterns, rows of four colours, doubled and paired rows.
Bytes picture(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
  // The standard fixes the output of mt19937 for a given seed, so a picture is the same on every
  // platform. Adding or reordering draws changes all blocks that follow.
  std::mt19937 rng(seed);
  // The block loop covers whole 4x4 blocks, so columns and rows beyond a multiple of four stay 0.
  Bytes px(std::size_t{w} * h);
  for (std::uint32_t by = 0; by < h / 4; ++by) {
    for (std::uint32_t bx = 0; bx < w / 4; ++bx) {
      int kind = static_cast<int>(rng() % 5);
      std::uint8_t a = static_cast<std::uint8_t>(rng()), b = static_cast<std::uint8_t>(rng());
      for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
          std::uint8_t c;
          switch (kind) {
            case 0:
              c = a;
              break;
            case 1:
              c = (rng() & 1) ? a : b;
              break;
            case 2:
              // Columns draw from shifted ranges, 0..6 for x = 0 up to 9..15 for x = 3, so rows
              // tend to hold more than two colours.
              c = static_cast<std::uint8_t>(rng() % 7 + 3 * x);
              break;
            case 3:
              // The value is constant over each 2x2 square: a, a + 17, a + 5 and a + 22, wrapping
              // at 256.
              c = static_cast<std::uint8_t>((x / 2) * 17 + (y / 2) * 5 + a);
              break;
            default:
              // Rows 0 and 1 are equal, as are rows 2 and 3, while the four columns differ: b, b +
              // 3, b + 6, b + 9, then the same plus 11.
              c = static_cast<std::uint8_t>(x * 3 + (y / 2) * 11 + b);
              break;
          }
          px[(by * 4 + y) * w + bx * 4 + x] = c;
        }
      }
    }
  }
  return px;
}

// The next picture: some blocks changed, the rest as they were.
Bytes changed(const Bytes& prev, std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
  Bytes next = picture(w, h, seed);
  // A second generator picks the blocks, with a seed of its own so that the choice does not follow
  // the draws that coloured them.
  std::mt19937 rng(seed * 7 + 1);
  Bytes out = prev;
  for (std::uint32_t by = 0; by < h / 4; ++by) {
    for (std::uint32_t bx = 0; bx < w / 4; ++bx) {
      // About one block in three is replaced; the others keep the bytes of prev exactly, which
      // leaves unchanged blocks for the encoder.
      if (rng() % 3 != 0) continue;
      for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
          std::size_t at = (by * 4 + y) * w + bx * 4 + x;
          out[at] = next[at];
        }
      }
    }
  }
  return out;
}

// Each picture is derived from the one before it, not from the first, so an error in decoding one
// frame carries on into the later ones.
SmkVideo sampleVideo(bool v4, std::uint32_t w, std::uint32_t h, int frames, std::uint32_t seed) {
  SmkVideo v;
  v.v4 = v4;
  v.width = w;
  v.height = h;
  Bytes px = picture(w, h, seed);
  for (int k = 0; k < frames; ++k) {
    SmkFrame f;
    if (k > 0) px = changed(px, w, h, seed + k);
    f.pixels = px;
    // Frames 1 and 3 onward carry no palette, so the decoder has to keep the last one it was
    // given.
    if (k == 0 || k == 2) f.palette = rampPalette(k);
    v.frames.push_back(f);
  }
  return v;
}

// Runs the outside decoder on a file; returns what it wrote.
Bytes ffmpeg(const Bytes& file, const std::string& args, const std::string& name) {
  namespace fs = std::filesystem;
  testkit::TempDir dir("smk_" + name);
  fs::path in = dir / "in.smk", out = dir / "out.raw";
  EXPECT_TRUE(base::writeFileAtomic(in, file));
  std::string cmd =
      "ffmpeg -nostdin -v error -y -i " + in.string() + " " + args + " " + out.string();
  // The fatal ASSERT forms need a void function, so a failed run is recorded here and the function
  // goes on. Missing output then comes back as empty bytes, which the caller's size or content
  // check catches.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  auto raw = base::readFile(out);
  return raw ? *raw : Bytes{};
}

// The name labels the failure trace and also becomes part of the temporary directory's name, so it
// must be usable in a path.
struct CrossCase {
  const char* name;
  SmkVideo video;
};

std::vector<CrossCase> crossCases() {
  std::vector<CrossCase> cases;
  cases.push_back({"v4", sampleVideo(true, 32, 16, 4, 5)});
  cases.push_back({"v2", sampleVideo(false, 24, 20, 3, 9)});
  SmkVideo plain = sampleVideo(true, 40, 12, 3, 13);
  plain.escapes = false;
  cases.push_back({"no_escapes", plain});
  // Long runs of each full-block form, of solid blocks and of void blocks.
  SmkVideo runs;
  runs.width = 640;
  runs.height = 480;
  Bytes px(640 * 480);
  for (std::size_t y = 0; y < 480; ++y) {
    for (std::size_t x = 0; x < 640; ++x) {
      std::uint8_t c = 7;
      if (y < 8) {  // doubled
        // Squares of 2x2 pixels in the colours 20..23: at x = 2, y = 2 the value is 1 + 2 + 20 =
        // 23. Eight rows give two block rows, 320 blocks of this form.
        c = static_cast<std::uint8_t>((x / 2) % 2 + (y / 2) % 2 * 2 + 20);
      } else if (y < 16) {  // paired
        // Four colours across, with each row given twice: 40..43 for the first pair of rows and
        // 44..47 for the second.
        c = static_cast<std::uint8_t>(x % 4 + (y / 2) % 2 * 4 + 40);
      } else if (y < 20) {  // plain
        // Neither neighbours nor successive rows match, so nothing can be doubled or paired: row
        // 16 begins 61, 63, 60, 62.
        c = static_cast<std::uint8_t>((x * 7 + y) % 5 + 60);
      }
      px[y * 640 + x] = c;
    }
  }
  runs.frames.push_back(SmkFrame{.pixels = px, .palette = rampPalette(3)});
  // The same picture again without a palette: every block equals the frame before.
  runs.frames.push_back(SmkFrame{.pixels = px});
  // Changing the very last pixel leaves 19,199 unchanged blocks before the one that differs, so a
  // run that miscounts ends in the wrong place.
  px[479 * 640 + 639] = 1;
  runs.frames.push_back(SmkFrame{.pixels = px, .palette = rampPalette(40)});
  cases.push_back({"runs", runs});
  // Sound: compressed 16-bit stereo and plain 8-bit mono tracks, and a ring frame.
  SmkVideo sound = sampleVideo(true, 16, 8, 4, 21);
  sound.flags = 1;
  sound.tracks[0] = SmkTrack{.compressed = true, .bits16 = true, .stereo = true, .rate = 22050};
  std::mt19937 rng(3);
  for (auto& f : sound.frames) {
    std::vector<std::int16_t> s;
    std::int16_t l = 0, r = 0;
    for (int i = 0; i < 100; ++i) {
      // The left channel moves by up to 1000 a step and the right by up to 8, so one has wide
      // differences between samples and the other narrow ones. Both start again from 0 in each
      // frame.
      l = static_cast<std::int16_t>(l + static_cast<int>(rng() % 2001) - 1000);
      r = static_cast<std::int16_t>(r + static_cast<int>(rng() % 17) - 8);
      s.push_back(l);
      s.push_back(r);
    }
    ByteWriter b;
    for (auto v : s) b.i16(v);
    f.audio[0] = b.take();
  }
  cases.push_back({"sound16", sound});
  SmkVideo sound8 = sampleVideo(false, 8, 8, 3, 22);
  sound8.tracks[0] = SmkTrack{.compressed = true, .bits16 = false, .stereo = false, .rate = 11025};
  // The generator goes on from the sound16 case, so changing that loop changes these samples too.
  for (auto& f : sound8.frames) {
    // The product is taken modulo 50 before 128 is added, so samples stay within 128..177 and fit
    // a byte.
    for (int i = 0; i < 77; ++i)
      f.audio[0].push_back(static_cast<std::uint8_t>(128 + (rng() % 9) * i % 50));
  }
  cases.push_back({"sound8", sound8});
  return cases;
}

// Synthetic videos decode to the pictures, palettes and samples they were
// made of, here and in the outside decoder alike.
TEST(Video, MatchesTheOutsideDecoder) {
  for (const auto& c : crossCases()) {
    SCOPED_TRACE(c.name);
    const SmkVideo& sv = c.video;
    Bytes file = testkit::smkFile(sv);
    // In pal8 output ffmpeg puts the palette after the pixels of every frame: 256 entries of four
    // bytes, 1024 in all.
    const std::size_t frameBytes = std::size_t{sv.width} * sv.height + 1024;
    Bytes pictures =
        ffmpeg(file, "-map 0:v -f rawvideo -pix_fmt pal8 -fps_mode passthrough", c.name);
    // Later offsets into pictures rely on this size, so a mismatch must stop the test here.
    ASSERT_EQ(pictures.size(), frameBytes * sv.frames.size());
    auto v = Open(file);
    ASSERT_TRUE(v) << v.error().text();
    EXPECT_EQ(v->stored(), sv.frames.size());
    Bytes samples;
    std::array<std::uint8_t, 768> pal{};
    for (std::size_t k = 0; k < sv.frames.size(); ++k) {
      SCOPED_TRACE(k);
      ASSERT_TRUE(v->Next());
      EXPECT_EQ(v->Pixels, sv.frames[k].pixels);
      // The expected palette is carried over from earlier frames when this one has none, just as
      // the decoder must do.
      if (sv.frames[k].palette) pal = *sv.frames[k].palette;
      EXPECT_EQ(v->Palette, pal);
      EXPECT_EQ(v->NewPal, sv.frames[k].palette.has_value());
      const std::uint8_t* ff = pictures.data() + k * frameBytes;
      EXPECT_EQ(Bytes(ff, ff + frameBytes - 1024), v->Pixels);
      for (int i = 0; i < 256; ++i) {
        const std::uint8_t* bgra = ff + frameBytes - 1024 + i * 4;
        // The palette entries are stored blue, green, red, alpha. ffmpeg widens six-bit components
        // to eight bits, and shifting right by two gives the six bits back whatever filled the low
        // ones.
        ASSERT_EQ(bgra[2] >> 2, v->Palette[i * 3]) << i;
        ASSERT_EQ(bgra[1] >> 2, v->Palette[i * 3 + 1]) << i;
        ASSERT_EQ(bgra[0] >> 2, v->Palette[i * 3 + 2]) << i;
      }
      EXPECT_EQ(v->Audio[0].Samples, sv.frames[k].audio[0]);
      // ffmpeg writes one stream for the whole track, so the samples of all frames are joined
      // before the comparison.
      samples.insert(samples.end(), v->Audio[0].Samples.begin(), v->Audio[0].Samples.end());
    }
    auto end = v->Next();
    ASSERT_FALSE(end);
    EXPECT_EQ(end.error().text(), "smk: no more frames");
    if (sv.tracks[0]) {
      std::string codec = sv.tracks[0]->bits16 ? "-c:a pcm_s16le -f s16le" : "-c:a pcm_u8 -f u8";
      EXPECT_EQ(ffmpeg(file, "-map 0:a:0 " + codec, c.name), samples);
    }
  }
}

// A video without frames whose tree data is the given bits.
Bytes withTrees(const testkit::BitWriter& trees) {
  ByteWriter w;
  w.append("SMK4").u32(8).u32(8).u32(0).i32(100).u32(0).zeros(28);
  // The tree size sits at offset 52 and the zeros after it fill the header to 104 bytes. With no
  // frames there are no size or flag tables, so the tree data follows at once.
  w.u32(static_cast<std::uint32_t>(trees.bytes().size())).zeros(16 + 28 + 4);
  w.append(trees.bytes());
  return w.take();
}

// An empty 16-bit tree for each of the trees after the first.
void restEmpty(testkit::BitWriter& w) { w.bit(0).bit(0).bit(0); }

// Writes the nodes in preorder: a 1 bit for an inner node followed by its two subtrees, a 0 bit
// and an 8-bit value for a leaf. A depth of d gives 2^d leaves, so 10 gives 1024, far more than
// the 256 values of a byte.
void completeTree8(testkit::BitWriter& w, int depth) {
  if (depth == 0) {
    w.bit(0).bits(0, 8);
    return;
  }
  w.bit(1);
  completeTree8(w, depth - 1);
  completeTree8(w, depth - 1);
}

TEST(Open, Errors) {
  SmkVideo one = sampleVideo(true, 8, 8, 2, 1);
  Bytes good = testkit::smkFile(one);
  // Overwrites four bytes of the good file with a little-endian value. Offsets 4, 8 and 12 hold
  // the width, height and frame count, 52 the tree size and 104 the first frame's size.
  auto patched = [&](std::size_t off, std::uint32_t v) {
    Bytes b = good;
    ByteWriter w;
    w.u32(v);
    std::copy(w.bytes().begin(), w.bytes().end(), b.begin() + static_cast<std::ptrdiff_t>(off));
    return b;
  };
  Bytes badSig = good;
  // Copies four bytes without the literal's closing zero; the newline makes the error text show
  // its escaping.
  std::memcpy(badSig.data(), "SMK\n", 4);
  testkit::BitWriter open;  // a tree whose node list ends without its 0 bit
  // The tree is present, its two byte trees are empty, 48 bits hold the three 16-bit escape
  // values, and the node list is one leaf. The last 1 stands where the closing 0 belongs.
  open.bit(1).bit(0).bit(0).bits(0, 48).bit(0).bit(1);
  restEmpty(open);
  testkit::BitWriter deep16;
  deep16.bit(1).bit(0).bit(0).bits(0, 48);
  // Each 1 opens another inner node and no leaf ever comes, so the descent has to be stopped by
  // the depth limit.
  for (int i = 0; i < 70; ++i) deep16.bit(1);
  testkit::BitWriter deep8;
  // The second 1 makes the low byte's own tree present, so the run of inner nodes falls in an
  // 8-bit tree, not in the 16-bit one.
  deep8.bit(1).bit(1);
  for (int i = 0; i < 40; ++i) deep8.bit(1);
  testkit::BitWriter large8;
  large8.bit(1).bit(1);
  completeTree8(large8, 10);
  large8.bit(0);
  struct Case {
    const char* name;
    Bytes file;
    const char* error;
  };
  // The first case is one byte short of the 104-byte header. The eight-byte case shows that length
  // is checked before the signature. Sizes close to 2^32 must be refused without wrapping round in
  // a sum.
  std::vector<Case> cases = {
      {"short header", Bytes(good.begin(), good.begin() + 103), "smk: short header"},
      {"signature", Bytes{'A', 'B', 'C', 'D', 0, 0, 0, 0}, "smk: short header"},
      {"signature", patched(0, 0x44434241), "smk: signature \"ABCD\""},
      {"signature quoted", badSig, "smk: signature \"SMK\\n\""},
      {"too wide", patched(4, 641), "smk: a video of 641x8 is larger than the 640x480 page"},
      {"too high", patched(8, 481), "smk: a video of 8x481 is larger than the 640x480 page"},
      {"huge height", patched(8, 0xFFFFFFFF),
       "smk: a video of 8x4294967295 is larger than the 640x480 page"},
      {"frame count", patched(12, 0xFFFFFFFF), "smk: short tables"},
      {"tree size", patched(52, 0xFFFFFFFF), "smk: short tables"},
      {"cut", Bytes(good.begin(), good.end() - 1), "smk: frames past the end"},
      {"frame size", patched(104, 0xFFFFFFFC), "smk: frames past the end"},
      {"not terminated", withTrees(open), "smk: tree not terminated"},
      {"deep 16-bit", withTrees(deep16), "smk: tree too deep"},
      {"deep 8-bit", withTrees(deep8), "smk: tree too deep"},
      {"large 8-bit", withTrees(large8), "smk: tree too large"},
  };
  for (const auto& c : cases) {
    auto v = Open(c.file);
    ASSERT_FALSE(v) << c.name;
    EXPECT_EQ(v.error().text(), c.error) << c.name;
  }
  // The page size itself is allowed.
  Bytes wide = patched(4, 640);
  Bytes page = patched(8, 480);
  // One patch sets the width and the other the height; copying bytes 4 to 7 joins them into
  // 640x480.
  std::copy(wide.begin() + 4, wide.begin() + 8, page.begin() + 4);
  auto v = Open(page);
  ASSERT_TRUE(v) << v.error().text();
  EXPECT_EQ(v->Pixels.size(), 640u * 480);
}

TEST(Open, FramePeriod) {
  struct Case {
    std::int32_t rate;
    std::chrono::nanoseconds period;
  };
  // A positive rate is in milliseconds and a negative one in units of 10 microseconds, so -10000
  // gives 100 ms; 0 also means 100 ms.
  for (auto c : std::vector<Case>{{66, std::chrono::milliseconds(66)},
                                  {-10000, std::chrono::milliseconds(100)},
                                  {-1, std::chrono::microseconds(10)},
                                  {0, std::chrono::milliseconds(100)}}) {
    SmkVideo sv = sampleVideo(true, 4, 4, 1, 1);
    sv.rate = c.rate;
    Bytes file = testkit::smkFile(sv);
    auto v = Open(file);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Period, c.period) << c.rate;
  }
}

TEST(Video, RingFrameIsOneMoreFrame) {
  SmkVideo sv = sampleVideo(false, 8, 4, 11, 2);
  sv.flags = 1;
  Bytes file = testkit::smkFile(sv);
  auto v = Open(file);
  ASSERT_TRUE(v);
  // The file stores 11 frames, but with flag 1 the last is the ring frame and is left out of this
  // count. Next still returns it.
  EXPECT_EQ(v->Frames, 10u);
  for (int k = 0; k < 11; ++k) ASSERT_TRUE(v->Next()) << k;
  auto end = v->Next();
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error().text(), "smk: no more frames");
}

TEST(Video, PaletteCommands) {
  Bytes file = testkit::smkFile(sampleVideo(true, 4, 4, 1, 1));
  auto v = Open(file);
  ASSERT_TRUE(v);
  for (int i = 0; i < 768; ++i) v->Palette[i] = static_cast<std::uint8_t>(i % 61);
  const auto old = v->Palette;
  // Skip six, copy three from 250, one colour (bits above 6 dropped), then
  // a copy from 254 that wraps to 0, and a colour cut off by the end.
  Bytes chunk = {0x85, 0x42, 250, 0xC1 & 0x3F, 0xFF, 0x7F, 0x41, 254, 0x05};
  v->palette(chunk);
  auto entry = [](const std::array<std::uint8_t, 768>& p, int i) {
    return std::array<std::uint8_t, 3>{p[i * 3], p[i * 3 + 1], p[i * 3 + 2]};
  };
  for (int i = 0; i < 6; ++i) EXPECT_EQ(entry(v->Palette, i), entry(old, i)) << i;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(entry(v->Palette, 6 + i), entry(old, 250 + i)) << i;
  EXPECT_EQ(entry(v->Palette, 9), (std::array<std::uint8_t, 3>{1, 63, 63}));
  EXPECT_EQ(entry(v->Palette, 10), entry(old, 254));
  EXPECT_EQ(entry(v->Palette, 11), entry(old, 255));
  // The missing components count as 0.
  EXPECT_EQ(entry(v->Palette, 12), (std::array<std::uint8_t, 3>{5, 0, 0}));
  EXPECT_EQ(entry(v->Palette, 13), entry(old, 13));
}

TEST(Video, PictureRemaindersAreNeverWritten) {
  SmkVideo sv;
  sv.width = 10;
  sv.height = 6;
  Bytes px(60, 0);
  for (int y = 0; y < 4; ++y) {
    // The values run from 1 to 11, never 0, so the one row of two whole blocks stands out from the
    // zero margin of two columns and two rows.
    for (int x = 0; x < 8; ++x) px[y * 10 + x] = static_cast<std::uint8_t>(x + y + 1);
  }
  sv.frames.push_back(SmkFrame{.pixels = px});
  Bytes file = testkit::smkFile(sv);
  auto v = Open(file);
  ASSERT_TRUE(v);
  ASSERT_TRUE(v->Next());
  EXPECT_EQ(v->Pixels, px);
}

TEST(Video, FrameErrors) {
  SmkVideo base = sampleVideo(true, 4, 4, 1, 1);
  base.tracks[0] = SmkTrack{.compressed = true, .bits16 = true, .stereo = true};
  auto withAudio = [&](Bytes data) {
    SmkVideo sv = base;
    // audioData is taken as the chunk's raw contents, which lets a test write chunks the encoder
    // would not make.
    sv.frames[0].audioData[0] = std::move(data);
    return testkit::smkFile(sv);
  };
  auto patched = [](Bytes file, std::size_t off, std::uint8_t v) {
    file[off] = v;
    return file;
  };
  auto noFrameBytes = [](Bytes file) {
    // Clears the frame's size at offset 104 but leaves its flag byte at 108, so the frame still
    // announces chunks that have no bytes.
    std::fill(file.begin() + 104, file.begin() + 108, 0);
    return file;
  };
  Bytes plain = testkit::smkFile(base);  // one frame: a palette chunk, then the picture
  // After the header come one 4-byte size and one flag byte, then the trees, then the single
  // frame, so the sum comes to the file size less the frame size. The local named base does not
  // get in the way: a name before :: is looked up among namespaces and types.
  const std::size_t frameAt = 104 + 5 + (plain.size() - 104 - 5 - base::loadU32(&plain[104]));
  testkit::BitWriter mono;
  // Data present, not stereo, 16-bit: this disagrees with the stereo track in the header.
  mono.bit(1).bit(0).bit(1);
  struct Case {
    const char* name;
    Bytes file;
    const char* error;
  };
  // The palette's first byte is its length in units of four bytes, so 0 is empty and 255 means
  // 1020 bytes, past the frame's end. Flag byte 2 announces audio for track 0 and no palette, so
  // the palette bytes are read as an audio size. The last case unpacks to 0x00100001 = 1048577
  // bytes, with format bits 7 that agree with the header.
  std::vector<Case> cases = {
      {"empty palette", noFrameBytes(plain), "smk: empty palette chunk"},
      {"palette length 0", patched(plain, frameAt, 0), "smk: bad palette chunk"},
      {"palette too long", patched(plain, frameAt, 255), "smk: bad palette chunk"},
      {"short audio", patched(noFrameBytes(plain), 108, 2), "smk: short audio chunk"},
      {"bad audio", patched(plain, 108, 2), "smk: bad audio chunk"},
      {"short compressed", withAudio({1, 2}), "smk: frame 0 track 0: short compressed chunk"},
      {"format", withAudio(Bytes{8, 0, 0, 0, mono.bytes()[0]}),
       "smk: frame 0 track 0: format differs from the header"},
      {"unpacked size", withAudio({0x01, 0x00, 0x10, 0x00, 0x07}),
       "smk: frame 0 track 0: unpacked size 1048577 is over the limit"},
  };
  for (const auto& c : cases) {
    auto v = Open(c.file);
    // Open has to accept all of these files; the damage lies in the frame and shows when Next
    // reads it.
    ASSERT_TRUE(v) << c.name << ": " << v.error().text();
    auto r = v->Next();
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().text(), c.error) << c.name;
  }

  // A compressed chunk whose first bit is 0 holds no samples.
  Bytes silent = withAudio({0x40, 0, 0, 0, 0});
  auto v = Open(silent);
  ASSERT_TRUE(v);
  ASSERT_TRUE(v->Next());
  EXPECT_TRUE(v->Audio[0].Samples.empty());
}

}  // namespace
}  // namespace starmantle::smk
