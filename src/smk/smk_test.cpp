#include "smk/smk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "base/files.h"
#include "testkit/smk.h"

namespace starmantle::smk {
namespace {

using testkit::SmkFrame;
using testkit::SmkTrack;
using testkit::SmkVideo;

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
  std::mt19937 rng(seed);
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
              c = static_cast<std::uint8_t>(rng() % 7 + 3 * x);
              break;
            case 3:
              c = static_cast<std::uint8_t>((x / 2) * 17 + (y / 2) * 5 + a);
              break;
            default:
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
  std::mt19937 rng(seed * 7 + 1);
  Bytes out = prev;
  for (std::uint32_t by = 0; by < h / 4; ++by) {
    for (std::uint32_t bx = 0; bx < w / 4; ++bx) {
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
    if (k == 0 || k == 2) f.palette = rampPalette(k);
    v.frames.push_back(f);
  }
  return v;
}

// Runs the outside decoder on a file; returns what it wrote.
Bytes ffmpeg(const Bytes& file, const std::string& args, const std::string& name) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(testing::TempDir()) / ("smk_" + name);
  fs::create_directories(dir);
  fs::path in = dir / "in.smk", out = dir / "out.raw";
  EXPECT_TRUE(base::writeFileAtomic(in, file));
  std::string cmd =
      "ffmpeg -nostdin -v error -y -i " + in.string() + " " + args + " " + out.string();
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  auto raw = base::readFile(out);
  fs::remove_all(dir);
  return raw ? *raw : Bytes{};
}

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
        c = static_cast<std::uint8_t>((x / 2) % 2 + (y / 2) % 2 * 2 + 20);
      } else if (y < 16) {  // paired
        c = static_cast<std::uint8_t>(x % 4 + (y / 2) % 2 * 4 + 40);
      } else if (y < 20) {  // plain
        c = static_cast<std::uint8_t>((x * 7 + y) % 5 + 60);
      }
      px[y * 640 + x] = c;
    }
  }
  runs.frames.push_back(SmkFrame{.pixels = px, .palette = rampPalette(3)});
  runs.frames.push_back(SmkFrame{.pixels = px});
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
  for (auto& f : sound8.frames) {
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
    const std::size_t frameBytes = std::size_t{sv.width} * sv.height + 1024;
    Bytes pictures =
        ffmpeg(file, "-map 0:v -f rawvideo -pix_fmt pal8 -fps_mode passthrough", c.name);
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
      if (sv.frames[k].palette) pal = *sv.frames[k].palette;
      EXPECT_EQ(v->Palette, pal);
      EXPECT_EQ(v->NewPal, sv.frames[k].palette.has_value());
      const std::uint8_t* ff = pictures.data() + k * frameBytes;
      EXPECT_EQ(Bytes(ff, ff + frameBytes - 1024), v->Pixels);
      for (int i = 0; i < 256; ++i) {
        const std::uint8_t* bgra = ff + frameBytes - 1024 + i * 4;
        ASSERT_EQ(bgra[2] >> 2, v->Palette[i * 3]) << i;
        ASSERT_EQ(bgra[1] >> 2, v->Palette[i * 3 + 1]) << i;
        ASSERT_EQ(bgra[0] >> 2, v->Palette[i * 3 + 2]) << i;
      }
      EXPECT_EQ(v->Audio[0].Samples, sv.frames[k].audio[0]);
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

}  // namespace
}  // namespace starmantle::smk
