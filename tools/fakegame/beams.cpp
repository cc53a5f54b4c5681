// The weapon-fire effects' pictures and tables: BEAMS.LBX (the weapons'
// colour rows in entry 0's palette, muzzle bursts, hit explosions, shield
// pictures, the mauler head), the firing points of FIREPTS.LBX, and the
// classic values of the beams' colours and the wide bolts.
#include <cmath>
#include <numbers>
#include <optional>

#include "base/files.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

Bytes le32s(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values)
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF));
  return b;
}

void put16(Bytes& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// A disc of colour c growing over the frames, w pixels wide, with an
// optional palette chunk.
Bytes discPicture(int w, int frames, std::uint8_t c,
                  std::optional<testkit::PictureSpec::Palette> palette = std::nullopt) {
  testkit::PictureSpec spec;
  spec.width = spec.height = w;
  spec.palette = std::move(palette);
  for (int f = 0; f < frames; ++f) {
    Bytes px(static_cast<std::size_t>(w * w), 0);
    const int r = 1 + (w / 2 - 1) * (f + 1) / frames;
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < w; ++x) {
        const int dx = x - w / 2, dy = y - w / 2;
        if (dx * dx + dy * dy <= r * r) px[static_cast<std::size_t>(y * w + x)] = c;
      }
    spec.frames.push_back(testkit::spriteFrame(w, w, px));
  }
  return testkit::pictureEntry(spec);
}

// count colours from start: a ramp toward the 6-bit colour (r, g, b).
testkit::PictureSpec::Palette ramp(int start, int count, int r, int g, int b) {
  testkit::PictureSpec::Palette p;
  p.start = start;
  for (int i = 0; i < count; ++i) {
    const auto k = [&](int v) { return static_cast<std::uint8_t>(v * (i + 4) / (count + 3)); };
    p.entries.insert(p.entries.end(), {0, k(r), k(g), k(b)});
  }
  return p;
}

// The nine weapons' colour rows: each row a ramp from dark to light of its
// own hue (6-bit).
testkit::PictureSpec::Palette weaponRows() {
  static constexpr int kHues[9][3] = {{63, 20, 10}, {20, 63, 20}, {20, 30, 63},
                                      {63, 63, 10}, {63, 10, 63}, {10, 63, 63},
                                      {63, 40, 10}, {40, 20, 63}, {63, 63, 63}};
  testkit::PictureSpec::Palette p;
  p.start = 0;
  for (int row = 0; row < 9; ++row)
    for (int i = 0; i < 16; ++i) {
      const auto k = [&](int v) { return static_cast<std::uint8_t>(v * (i + 2) / 17); };
      p.entries.insert(p.entries.end(), {0, k(kHues[row][0]), k(kHues[row][1]), k(kHues[row][2])});
    }
  return p;
}

// BEAMS.LBX: 0 the colour rows, 1..64 the muzzle bursts (three frames),
// 65 and 66 the hit explosions (five frames), 67..152 the shield,
// reflection-field and planet-shield pictures (five frames), 88 the
// mauler; 89 also carries the beam palette of the combat screen.
Bytes beamsArchive() {
  std::vector<Bytes> e;
  for (int i = 0; i < 153; ++i) {
    if (i == 0) {
      e.push_back(discPicture(2, 1, 1, weaponRows()));
    } else if (i == 89) {
      e.push_back(discPicture(16, 5, 249, ramp(144, 32, 50, 63, 30)));
    } else if (i <= 64) {
      e.push_back(discPicture(10, 3, static_cast<std::uint8_t>(100 + (i - 1) / 16)));
    } else if (i <= 66) {
      e.push_back(discPicture(16, 5, static_cast<std::uint8_t>(110 + i - 65)));
    } else if (i == 88) {
      e.push_back(discPicture(8, 1, 120));
    } else {
      e.push_back(discPicture(16, 5, static_cast<std::uint8_t>(240 + i % 16)));
    }
  }
  return testkit::lbxArchive(e);
}

// FIREPTS.LBX entry 0: per banner colour, four points around the centre
// (26, 24) of each of 48 ship pictures, spreading with the picture number.
Bytes firePoints() {
  constexpr int kPictures = 48, kSize = 16 * kPictures;
  Bytes records;
  for (int c = 0; c < 8; ++c) {
    Bytes r(kSize, 0);
    for (int p = 0; p < kPictures; ++p) {
      const int s = 4 + p % 6 + c % 2;
      const int pts[4][2] = {{26 + s, 24}, {26, 24 - s}, {26 - s, 24}, {26, 24 + s}};
      for (int k = 0; k < 4; ++k) {
        put16(r, static_cast<std::size_t>(16 * p + 4 * k), pts[k][0]);
        put16(r, static_cast<std::size_t>(16 * p + 4 * k + 2), pts[k][1]);
      }
    }
    records.insert(records.end(), r.begin(), r.end());
  }
  return testkit::lbxArchive({testkit::lbxTable(8, kSize, records)});
}

// The wide bolt's line offsets by direction: pairs 0..3 the inner lines one
// and two pixels to either side, pairs 4 and 5 the outer lines three pixels
// out; the ends close in by a pixel.
Bytes wideOffsets(bool ends) {
  Bytes b(16 * 24, 0);
  for (int d = 0; d < 16; ++d) {
    const double a = d * std::numbers::pi / 8;
    const double px = std::sin(a), py = std::cos(a);
    const int dist[6] = {-1, 1, -2, 2, -3, 3};
    for (int k = 0; k < 6; ++k) {
      const double m = dist[k] * (ends && std::abs(dist[k]) > 1 ? 0.7 : 1.0);
      put16(b, static_cast<std::size_t>(24 * d + 4 * k), static_cast<int>(std::lround(px * m)));
      put16(b, static_cast<std::size_t>(24 * d + 4 * k + 2), static_cast<int>(std::lround(py * m)));
    }
  }
  return b;
}

}  // namespace

// clang-format off
std::vector<ClassicValue> beamValues() {
  return {
      {0x182A3B, text("firepts.lbx"),               "the firing points' archive name"},
      {0x182475, le16s({16}),                       "the bolt colour span"},
      {0x182490, le32s({15, 25, 35, 50, 65, 80, 90}), "the ramp percentages of a classic beam's colours"},
      {0x1824E0, le32s({80, 60, 40, 20}),           "classic beam blend weights, level 0"},
      {0x1825D0, le32s({90, 70, 50, 30}),           "classic beam blend weights, level 1"},
      {0x1826C0, le32s({100, 80, 60, 40}),          "classic beam blend weights, level 2"},
      {0x182530, le32s({80, 60, 40}),               "classic beam glow scales, level 0"},
      {0x182620, le32s({90, 70, 50}),               "classic beam glow scales, level 1"},
      {0x182710, le32s({100, 85, 70}),              "classic beam glow scales, level 2"},
      {0x1847F0, wideOffsets(false),                "the wide bolt's start offsets by direction"},
      {0x184670, wideOffsets(true),                 "the wide bolt's end offsets by direction"},
  };
}
// clang-format on

Result<void> writeBeamFiles(const std::filesystem::path& dir) {
  for (const auto& [name, bytes] :
       {std::pair{"BEAMS.LBX", beamsArchive()}, std::pair{"FIREPTS.LBX", firePoints()}}) {
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r) return r;
  }
  return {};
}

}  // namespace starmantle::fakegame
