// The tactical battle's rules tables and effects archives: to-hit and
// range damage, hit radii, shield diameters, blast radii, the classic beam
// records, and the effects pictures whose sizes and frame counts the rules
// read (CMBTSFX.LBX, SPHERSFX.LBX).
#include <fmt/format.h>

#include "base/files.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

Bytes combatLe32s(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values)
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF));
  return b;
}

// The blast radii: 25 frames for each of the five blast kinds, growing to
// past 85 pixels.
Bytes blastRadii() {
  Bytes b;
  for (int kind = 0; kind < 5; ++kind)
    for (int f = 0; f < 25; ++f) {
      const int r = std::min(8 + (6 + kind) * f, 160);
      b.push_back(static_cast<std::uint8_t>(r));
      b.push_back(static_cast<std::uint8_t>(r >> 8));
    }
  return b;
}

// The 22 classic beam records: core and glow colours, level, bolt type,
// length, speed and the wide flag.
Bytes beamRecords() {
  Bytes b;
  for (int i = 0; i < 22; ++i) {
    Bytes r = combatLe32s(
        {200, 40 + 5 * i, 60, 255, 180, 90 + i, i % 3, i % 4, 30 + 5 * i, 40 + i, i % 2});
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

// A ring of colour c growing over the frames, w pixels wide.
Bytes ringPicture(int w, int frames, std::uint8_t c) {
  std::vector<Bytes> fs;
  for (int f = 0; f < frames; ++f) {
    Bytes px(static_cast<std::size_t>(w * w), 0);
    const int r = 1 + (w / 2 - 1) * (f + 1) / frames;
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < w; ++x) {
        const int dx = x - w / 2, dy = y - w / 2;
        const int d2 = dx * dx + dy * dy;
        if (d2 <= r * r && d2 >= (r - 2) * (r - 2)) px[static_cast<std::size_t>(y * w + x)] = c;
      }
    fs.push_back(std::move(px));
  }
  return testkit::spritePicture(w, w, fs);
}

// A copy of a picture entry with a palette chunk of n colours from start:
// a ramp toward the 6-bit colour (r, g, b).
Bytes withPalette(const Bytes& entry, int start, int n, int r, int g, int b) {
  Bytes out(entry.begin(), entry.begin() + 12);
  const std::uint16_t frames = static_cast<std::uint16_t>(entry[6] | entry[7] << 8);
  out[11] = static_cast<std::uint8_t>(out[11] | 0x10);
  const std::size_t table = 12, chunk = 4 + 4 * static_cast<std::size_t>(n);
  std::size_t extra = chunk + (chunk & 1);
  // The frame offsets move past the chunk.
  for (std::size_t i = 0; i <= frames; ++i) {
    std::uint32_t o = 0;
    for (int k = 0; k < 4; ++k) o |= static_cast<std::uint32_t>(entry[table + 4 * i + k]) << (8 * k);
    o += static_cast<std::uint32_t>(extra);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(o >> (8 * k)));
  }
  out.push_back(static_cast<std::uint8_t>(start));
  out.push_back(static_cast<std::uint8_t>(start >> 8));
  out.push_back(static_cast<std::uint8_t>(n));
  out.push_back(static_cast<std::uint8_t>(n >> 8));
  for (int i = 0; i < n; ++i) {
    const auto k = [&](int v) { return static_cast<std::uint8_t>(v * (i + 4) / (n + 3)); };
    out.insert(out.end(), {0, k(r), k(g), k(b)});
  }
  if (chunk & 1) out.push_back(0);
  out.insert(out.end(), entry.begin() + static_cast<std::ptrdiff_t>(table + 4 * (frames + 1u)),
             entry.end());
  return out;
}

// A bar w x h of colour c with a brighter core, in frames that shift the
// core: the line effects stretch it between two ships.
Bytes barPicture(int w, int h, int frames, std::uint8_t c) {
  std::vector<Bytes> fs;
  for (int f = 0; f < frames; ++f) {
    Bytes px(static_cast<std::size_t>(w * h), c);
    for (int x = f % w; x < w; x += 3)
      px[static_cast<std::size_t>((h / 2) * w + x)] = static_cast<std::uint8_t>(c + 1);
    fs.push_back(std::move(px));
  }
  return testkit::spritePicture(w, h, fs);
}

// CMBTSFX.LBX: the lightning field (0), the stasis beam (1), the tractor
// beam (2), explosions by hull size (3, 4, 5), the sphere blasts (6 and
// 52), the bomb and rocket hit (7), the gyro destabilizer's line (8) and
// its colours (68), the stasis balls (9..13 and 53..67), the plasma web's
// flight (14), webs (16..35) and impacts (36..39), the transporter beam
// (15), the converter (40, 41), the black holes (43..46) and the
// black-hole generator's shot (47), the energy absorber (48..51), the
// retreat's warp flash (42).
Bytes effectsArchive() {
  std::vector<Bytes> e;
  for (int i = 0; i < 69; ++i) {
    switch (i) {
      case 0:
        e.push_back(ringPicture(72, 4, 186));
        break;
      case 1:
        e.push_back(withPalette(barPicture(20, 6, 6, 160), 160, 8, 20, 63, 63));
        break;
      case 3:
        e.push_back(ringPicture(24, 7, 180));
        break;
      case 4:
        e.push_back(ringPicture(46, 8, 181));
        break;
      case 5:
        e.push_back(ringPicture(94, 10, 182));
        break;
      case 6:
        e.push_back(ringPicture(120, 12, 183));
        break;
      case 7:
        e.push_back(ringPicture(24, 6, 187));
        break;
      case 8:
        e.push_back(barPicture(20, 8, 6, 164));
        break;
      case 14:
        e.push_back(ringPicture(40, 3, 188));
        break;
      case 15:  // the transporter beam's colours
        e.push_back(withPalette(barPicture(20, 6, 3, 168), 168, 8, 63, 63, 20));
        break;
      case 47:  // the black-hole generator's shot
        e.push_back(withPalette(barPicture(16, 10, 4, 172), 172, 4, 40, 10, 60));
        break;
      case 52:  // also the pulsar's colours
        e.push_back(withPalette(ringPicture(160, 14, 184), 144, 16, 60, 40, 10));
        break;
      case 40:  // the converter's colours
        e.push_back(withPalette(ringPicture(8, 2, 140), 144, 32, 63, 20, 40));
        break;
      case 46:  // the black hole's colours
        e.push_back(withPalette(ringPicture(8, 2, 146), 144, 16, 30, 10, 50));
        break;
      case 42:  // the retreat's warp flash
        e.push_back(ringPicture(40, 12, 189));
        break;
      case 68:  // the gyro destabilizer's colours
        e.push_back(withPalette(ringPicture(8, 2, 164), 164, 4, 63, 40, 63));
        break;
      default:
        e.push_back(ringPicture(i >= 36 ? 24 : 8, 2, static_cast<std::uint8_t>(100 + i)));
        break;
    }
  }
  return testkit::lbxArchive(e);
}

// The shield pictures' base turns and flip methods by facing, and the
// damage numbers' colour rows (absorbed, damage, biological) by age.
Bytes facingTurns() {
  Bytes b;
  for (int f = 0; f < 16; ++f) {
    const int t = f <= 4 ? f : f <= 8 ? 8 - f : f <= 12 ? f - 8 : 16 - f;
    b.insert(b.end(), {static_cast<std::uint8_t>(t), 0});
  }
  for (int f = 0; f < 16; ++f) {
    const int m = f <= 4 ? 0 : f <= 8 ? 1 : f <= 12 ? 2 : 3;
    b.insert(b.end(), {static_cast<std::uint8_t>(m), 0});
  }
  return b;
}

Bytes damageColours() {
  Bytes b;
  for (const int base : {228, 196, 212})  // damage, absorbed, biological
    for (int age = 0; age < 9; ++age)
      b.insert(b.end(), {static_cast<std::uint8_t>(base + age / 2),
                         static_cast<std::uint8_t>(base + 8 + age / 3), 0});
  return b;
}

// SPHERSFX.LBX: the blasts of exploding ships, 20 frames each.
Bytes sphereArchive() {
  return testkit::lbxArchive(
      {withPalette(ringPicture(140, 20, 190), 144, 16, 20, 50, 63), ringPicture(200, 20, 191)});
}

}  // namespace

// clang-format off
std::vector<ClassicValue> combatValues() {
  return {
      {0x17D853, le16s({0}),                               "the battle's start value for missile strikes (settings byte 13 when kept)"},
      {0x17D855, le16s({30, 25, 20, 15, 10, 5, 0, 0, 0}),   "beam to-hit bonus by range 0..8"},
      {0x17D867, le16s({10, 5, 0, 0, -10, -20, -30, -40, -50}), "beam damage percentage by range 0..8"},
      {0x17D881, le16s({10, 20, 20, 30, 30, 30}),           "missile hit radius in pixels by hull size"},
      {0x182477, Bytes{40, 60, 80, 100, 90, 120, 150, 180}, "shield diameters by shield size 0..7"},
      {0x182485, Bytes{44, 64, 84, 104},                    "reflection-field diameters by shield size 0..3"},
      {0xAB756, blastRadii(),                              "blast radius by kind and frame"},
      {0xA6646, beamRecords(),                             "the classic beam records"},
      {0xA659F, damageColours(),                           "damage numbers: damage, absorbed and biological colours by age"},
      {0xA6606, facingTurns(),                             "shield pictures: base turn and flip method by facing"},
      {0x189124, Bytes{200, 150, 100, 50},                 "the dissolve table's last four bytes"},
      {0x14AA5, Bytes{5},                                  "planetary shield strength of building 28"},
      {0x14AA8, Bytes{10},                                 "planetary shield strength of building 24"},
      {0x14AAB, Bytes{15},                                 "planetary shield strength of building 23"},
  };
}
// clang-format on

Result<void> writeCombatFiles(const std::filesystem::path& dir) {
  for (const auto& [name, bytes] :
       {std::pair{"CMBTSFX.LBX", effectsArchive()}, std::pair{"SPHERSFX.LBX", sphereArchive()}}) {
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r) return r;
  }
  return {};
}

}  // namespace starmantle::fakegame
