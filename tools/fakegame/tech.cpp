// The classic technology and equipment tables with invented values: tech
// fields in eight chains that end in the hyper fields, the applications
// spread over the fields, and the equipment that names them.
#include "fakegame/classic.h"

namespace starmantle::fakegame {
namespace {

void put16(Bytes& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Fields 0..82, 23 bytes: +0 the next field, +2 four empty application
// slots, +10 the research cost. Chain c runs c+1, c+9, ... up to 73 and
// then to hyper field 75+c, which ends it.
Bytes techFields() {
  Bytes b(83 * 23);
  for (int f = 1; f <= 73; ++f) {
    const int next = f + 8 <= 73 ? f + 8 : 75 + (f - 1) % 8;
    put16(b, 23 * static_cast<std::size_t>(f), next);
    put16(b, 23 * static_cast<std::size_t>(f) + 10, 40 * f);
  }
  for (int f = 75; f <= 82; ++f) put16(b, 23 * static_cast<std::size_t>(f) + 10, 5000);
  return b;
}

// Applications 0..211, 13 bytes: +0 the field (1..203 over fields 1..73,
// at most three a field; the rest none), +3 a flag (1 for every 17th, 3
// for every 19th), +5 present under strategic combat (all but every
// seventh).
Bytes techApps() {
  Bytes b(212 * 13);
  for (int a = 0; a < 212; ++a) {
    const auto at = 13 * static_cast<std::size_t>(a);
    put16(b, at, a >= 1 && a <= 203 ? 1 + (a - 1) % 73 : -1);
    b[at + 3] = a % 17 == 0 ? 1 : a % 19 == 0 ? 3 : 0;
    b[at + 5] = a % 7 == 0 ? 0 : 1;
  }
  return b;
}

// Six costs by hull size from base, growing with the hull.
void costsBySize(Bytes& b, std::size_t at, int base) {
  for (int s = 0; s < 6; ++s) put16(b, at + 2 * static_cast<std::size_t>(s), base * (s + 1));
}

Bytes specials() {
  Bytes b(40 * 47);
  for (std::size_t r = 1; r < 40; ++r) {
    put16(b, 47 * r, 150 + static_cast<int>(r));
    costsBySize(b, 47 * r + 14, 2 + static_cast<int>(r) % 5);
  }
  return b;
}

// Shields: +14 costs by size, +26 the damage each hit loses.
Bytes shields() {
  Bytes b(6 * 59);
  const int app[] = {0, 11, 31, 61, 91, 131};
  for (std::size_t r = 1; r < 6; ++r) {
    put16(b, 59 * r, app[r]);
    costsBySize(b, 59 * r + 14, 3 * static_cast<int>(r));
    put16(b, 59 * r + 26, 2 * static_cast<int>(r));
  }
  return b;
}

// Weapons: +2 kind (every fifth a missile, kind 1), +6 base cost, +12 the greatest damage (growing
// with the number), +16 the allowed modifications (every third beam point defence).
Bytes weapons() {
  Bytes b(46 * 28);
  for (std::size_t r = 1; r < 46; ++r) {
    put16(b, 28 * r, 2 * static_cast<int>(r) + 1);
    put16(b, 28 * r + 2, r % 5 == 0 ? 1 : 0);
    put16(b, 28 * r + 6, 5 + static_cast<int>(r));
    put16(b, 28 * r + 12, 10 * static_cast<int>(r));
    put16(b, 28 * r + 16, r % 3 == 0 ? 0x0004 | 0x0002 : 0x0002);
  }
  return b;
}

Bytes computers() {
  Bytes b(6 * 22);
  const int app[] = {0, 12, 36, 66, 96, 136};
  for (std::size_t r = 1; r < 6; ++r) {
    put16(b, 22 * r, app[r]);
    costsBySize(b, 22 * r + 2, 2 * static_cast<int>(r));
    put16(b, 22 * r + 14, 10 * static_cast<int>(r));  // attack bonus
  }
  return b;
}

// Drives: +14 costs by size, +26 combat speed by size, +38 travel speed.
Bytes drives() {
  Bytes b(7 * 46);
  const int app[] = {0, 4, 20, 50, 80, 110, 150};
  for (std::size_t r = 0; r < 7; ++r) {
    put16(b, 46 * r, app[r]);
    costsBySize(b, 46 * r + 14, 1 + static_cast<int>(r));
    for (std::size_t s = 0; s < 6; ++s) b[46 * r + 26 + s] = static_cast<std::uint8_t>(r + 6 - s);
    put16(b, 46 * r + 38, 1 + static_cast<int>(r));
  }
  return b;
}

// Fuel cells: +2 the range in parsecs.
Bytes fuelCells() {
  Bytes b(6 * 10);
  const int app[] = {0, 6, 26, 56, 86, 126};
  const int range[] = {0, 3, 4, 6, 8, 10};
  for (std::size_t r = 0; r < 6; ++r) put16(b, 10 * r, app[r]), put16(b, 10 * r + 2, range[r]);
  return b;
}

// Weapon modifications by bit: +10 cost percentage, +12 space percentage.
Bytes modifications() {
  Bytes b(15 * 15);
  for (std::size_t n = 0; n < 15; ++n) {
    put16(b, 15 * n + 10, 5 * static_cast<int>(n + 1));
    put16(b, 15 * n + 12, 10 + static_cast<int>(n));
  }
  b[39] = 1;  // 0x17FD32: the least miniaturisation of a point-defence beam
  return b;
}

Bytes planetaryShields() {
  Bytes b(8);
  for (std::size_t j = 0; j < 4; ++j) put16(b, 2 * j, 5 * static_cast<int>(j));
  return b;
}

}  // namespace

std::vector<ClassicValue> techValues() {
  // clang-format off
  return {
      {0x17D90C, techFields(),    "tech fields: next field, application slots, research cost"},
      {0x17E07F, techApps(),      "technology applications: field, flag, present under strategic combat"},
      {0x17EEE6, specials(),      "specials: application, cost by hull size"},
      {0x17F6A7, shields(),       "shields: application, cost by hull size"},
      {0x17F80D, weapons(),       "weapons: application, kind, base cost, rating"},
      {0x17FDF2, computers(),     "computers: application, cost by hull size"},
      {0x17FE76, drives(),        "drives: application, cost and combat speed by hull size, travel speed"},
      {0x17FFE8, fuelCells(),     "fuel cells: application, range"},
      {0x17FD0B, modifications(), "weapon modifications: cost and space percentages, point-defence level"},
      {0x5EAE1,  planetaryShields(), "planetary shields 0..3: the damage each hit loses"},
      {0xCF38A,  Bytes{1, 1, 2, 3, 4, 1, 2, 3, 5, 8, 13}, "computer players' human weight by difficulty, warship weight by hull size"},
  };
  // clang-format on
}

}  // namespace starmantle::fakegame
