// The classic technology and equipment tables with invented values: tech
// fields in eight chains that end in the hyper fields, the applications
// spread over the fields, and the equipment that names them.
#include "fakegame/classic.h"

namespace starmantle::fakegame {
namespace {

void techPut16(Bytes& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Fields 0..82, 23 bytes: +0 the next field, +2 four empty application
// slots, +10 the research cost, +14 the rank (the step along the chain). Chain c runs c+1, c+9, ...
// up to 73 and then to hyper field 75+c, which ends it.
Bytes techFields() {
  Bytes b(83 * 23);
  // No field opens one of the six basic fields that every empire researches
  // first: reopened, one would send the research choice to the hyper fields.
  auto basic = [](int f) { return f == 22 || f == 23 || f == 28 || f == 29 || f == 55 || f == 57; };
  for (int f = 1; f <= 73; ++f) {
    const int next = f + 8 <= 73 && !basic(f + 8) ? f + 8 : 75 + (f - 1) % 8;
    techPut16(b, 23 * static_cast<std::size_t>(f), next);
    techPut16(b, 23 * static_cast<std::size_t>(f) + 10, 40 * f);
    b[23 * static_cast<std::size_t>(f) + 14] = static_cast<std::uint8_t>(1 + (f - 1) / 8);
  }
  // Field 8, at the front of research group 8 in SAVE1.GAM, costs 10.
  techPut16(b, 23 * 8 + 10, 10);
  for (int f = 75; f <= 82; ++f) {
    techPut16(b, 23 * static_cast<std::size_t>(f) + 10, 5000);
    b[23 * static_cast<std::size_t>(f) + 14] = 11;
  }
  return b;
}

// Technology categories 0..41: +0 the base worth, +1 0 when the worth is
// relative to the rank already known (every third category).
Bytes categoryValues() {
  Bytes b(42 * 2);
  for (std::size_t c = 0; c < 42; ++c) {
    b[2 * c] = static_cast<std::uint8_t>(10 + (7 * c) % 50);
    b[2 * c + 1] = c % 3 == 0 ? 0 : 1;
  }
  return b;
}

// The worth factor of research-field ranks 0..22.
Bytes worthByRank() {
  Bytes b(23 * 4);
  for (std::size_t r = 0; r < 23; ++r) techPut16(b, 4 * r, 10 + 5 * static_cast<int>(r));
  return b;
}

// Applications 0..211, 13 bytes: +0 the field (1..203 over fields 1..73,
// at most three a field, but for the starting ones in field 0; 204..211
// the hyper fields 75..82; the rest none),
// +3 the category (1 for every 17th, 3 for every 19th, the others spread
// over 0..41 but 1 and 3, a designer's category for a few), +5 present
// under strategic combat (all but every seventh).
Bytes techApps() {
  Bytes b(212 * 13);
  for (int a = 0; a < 212; ++a) {
    const auto at = 13 * static_cast<std::size_t>(a);
    techPut16(b, at, a >= 1 && a <= 203 ? 1 + (a - 1) % 73 : a >= 204 ? 75 + a - 204 : -1);
    const int spread = a % 42 == 1 || a % 42 == 3 ? 2 : a % 42;
    b[at + 3] = static_cast<std::uint8_t>(a % 17 == 0 ? 1 : a % 19 == 0 ? 3 : spread);
    b[at + 5] = a % 7 == 0 ? 0 : 1;
  }
  // Known to every empire from the start: the first beam weapon and drive,
  // so that the starting warships move and fight, the first fuel cells, and
  // the outpost and colony ships, so that computer empires settle new
  // worlds.
  for (int a : {3, 4, 5, 40, 41}) techPut16(b, 13 * static_cast<std::size_t>(a), 0);
  // The categories that the ship designer weighs its rivals by.
  for (auto [a, category] : {std::pair{73, 10},
                             {75, 10},
                             {41, 18},
                             {43, 18},
                             {22, 21},
                             {24, 21},
                             {27, 26},
                             {29, 26},
                             {33, 28},
                             {35, 28},
                             {47, 33},
                             {49, 33}})
    b[13 * static_cast<std::size_t>(a) + 3] = static_cast<std::uint8_t>(category);
  return b;
}

// Six costs by hull size from base, growing with the hull.
void costsBySize(Bytes& b, std::size_t at, int base) {
  for (int s = 0; s < 6; ++s) techPut16(b, at + 2 * static_cast<std::size_t>(s), base * (s + 1));
}

// Specials: +0 the application, +2 space by size (device 4 gives room),
// +14 costs by size, +26 the six devices that may not join it (itself;
// devices 1 and 2 also each other).
Bytes specials() {
  Bytes b(40 * 47);
  for (std::size_t r = 1; r < 40; ++r) {
    const int n = static_cast<int>(r);
    techPut16(b, 47 * r, 150 + n);
    for (int s = 0; s < 6; ++s)
      techPut16(b, 47 * r + 2 + 2 * static_cast<std::size_t>(s),
                n == 4 ? -5 * (s + 1) : (2 + n % 4) * (s + 1));
    costsBySize(b, 47 * r + 14, 2 + n % 5);
    techPut16(b, 47 * r + 26, n);
    for (std::size_t k = 1; k < 6; ++k) techPut16(b, 47 * r + 26 + 2 * k, -1);
    // Devices 1 and 2 exclude each other.
    if (n == 1 || n == 2) techPut16(b, 47 * r + 28, 3 - n);
    // +38 the kind of strategic bonus (1 attack, 2 beams, 3 defence, 4
    // missile defence, 5 missiles, 6 both defences, 7 both weapons), +39 its
    // value.
    b[47 * r + 38] = static_cast<std::uint8_t>(n % 8);
    techPut16(b, 47 * r + 39, 5 + n);
  }
  return b;
}

// Shields: +2 space by size (none on the smallest hull), +14 costs by
// size, +26 the damage each hit loses.
Bytes shields() {
  Bytes b(6 * 59);
  const int app[] = {0, 11, 31, 61, 91, 131};
  for (std::size_t r = 1; r < 6; ++r) {
    techPut16(b, 59 * r, app[r]);
    for (std::size_t size = 0; size < 6; ++size)
      techPut16(b, 59 * r + 2 + 2 * size, static_cast<int>(r) * static_cast<int>(size));
    costsBySize(b, 59 * r + 14, 3 * static_cast<int>(r));
    techPut16(b, 59 * r + 26, 2 * static_cast<int>(r));
  }
  return b;
}

// Weapons: +2 kind (every fifth a missile, kind 1; 28..31 fighter bays,
// 33 a special weapon, 36 and 37 bombs, 39 a torpedo of kind 2), +4 space,
// +6 base cost, +8 and +9 flags, +12 the greatest damage (growing with the
// number), +16 the allowed modifications (every third beam point defence;
// the level modifications on beams and missiles).
Bytes weapons() {
  Bytes b(46 * 28);
  for (std::size_t r = 1; r < 46; ++r) {
    const int n = static_cast<int>(r);
    const int kind = n >= 28 && n <= 31   ? 4
                     : n == 33            ? 5
                     : n == 36 || n == 37 ? 3
                     : n == 39            ? 2
                     : r % 5 == 0         ? 1
                                          : 0;
    techPut16(b, 28 * r, 2 * n + 1);
    techPut16(b, 28 * r + 2, kind);
    // Byte 13: what a mount keeps as its ammunition (bombs' loads, a
    // torpedo's recharge turns, weapon 33's shots per weapon).
    b[28 * r + 3] = static_cast<std::uint8_t>(n == 33     ? 3
                                              : kind == 3 ? 4
                                              : kind == 2 ? 2
                                              : kind == 1 ? 0
                                                          : 1);
    techPut16(b, 28 * r + 4, kind == 0 ? 10 + 2 * n : kind == 4 ? 30 : kind == 3 ? 20 : 8 + n);
    techPut16(b, 28 * r + 6, 5 + n);
    b[28 * r + 8] = n == 7 ? 0x20 : n == 16 ? 0x04 : 0;
    b[28 * r + 9] = n == 13 ? 0x01 : n == 22 ? 0x02 : 0;
    techPut16(b, 28 * r + 12, 10 * n);
    int allowed = r % 3 == 0 ? 0x0004 | 0x0002 : 0x0002;
    if (kind == 0) allowed |= 0x01F8;
    if (kind == 1 || kind == 2) allowed = 0x7F20;
    techPut16(b, 28 * r + 16, allowed);
  }
  return b;
}

Bytes computers() {
  Bytes b(6 * 22);
  const int app[] = {0, 12, 36, 66, 96, 136};
  for (std::size_t r = 1; r < 6; ++r) {
    techPut16(b, 22 * r, app[r]);
    costsBySize(b, 22 * r + 2, 2 * static_cast<int>(r));
    techPut16(b, 22 * r + 14, 10 * static_cast<int>(r));  // attack bonus
  }
  return b;
}

// Drives: +14 costs by size, +26 combat speed by size, +38 travel speed.
Bytes drives() {
  Bytes b(7 * 46);
  const int app[] = {0, 4, 20, 50, 80, 110, 150};
  for (std::size_t r = 0; r < 7; ++r) {
    techPut16(b, 46 * r, app[r]);
    costsBySize(b, 46 * r + 14, 1 + static_cast<int>(r));
    // +2 space by size; +26 the combat speed of a full hull, +32 of an
    // empty one.
    for (std::size_t s = 0; s < 6; ++s)
      techPut16(b, 46 * r + 2 + 2 * s, static_cast<int>(3 * (s + 1) + r));
    for (std::size_t s = 0; s < 6; ++s) b[46 * r + 26 + s] = static_cast<std::uint8_t>(r + 6 - s);
    for (std::size_t s = 0; s < 6; ++s) b[46 * r + 32 + s] = static_cast<std::uint8_t>(r + 12 - s);
    techPut16(b, 46 * r + 38, 1 + static_cast<int>(r));
  }
  return b;
}

// Fuel cells: +2 the range in parsecs.
Bytes fuelCells() {
  Bytes b(6 * 10);
  const int app[] = {0, 5, 26, 56, 86, 126};
  const int range[] = {0, 3, 4, 6, 8, 10};
  for (std::size_t r = 0; r < 6; ++r)
    techPut16(b, 10 * r, app[r]), techPut16(b, 10 * r + 2, range[r]);
  return b;
}

// Weapon modifications by bit: +10 cost percentage, +12 space percentage.
Bytes modifications() {
  Bytes b(15 * 15);
  for (std::size_t n = 0; n < 15; ++n) {
    techPut16(b, 15 * n + 10, 5 * static_cast<int>(n + 1));
    techPut16(b, 15 * n + 12, 10 + static_cast<int>(n));
  }
  // +9: the miniaturisation a modification needs (record 2, 0x17FD32, the
  // point defence).
  const int level[15] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 0, 0, 0, 0, 0, 0};
  for (std::size_t n = 0; n < 15; ++n) b[15 * n + 9] = static_cast<std::uint8_t>(level[n]);
  return b;
}

// A table written from +2 of each record (as the builders above lay it
// out) moved to start at record 0, whose first field is the record's own
// number.
Bytes fromRecordZero(const Bytes& fromTwo, std::size_t size) {
  Bytes b(fromTwo.size());
  std::copy(fromTwo.begin(), fromTwo.end() - 2, b.begin() + 2);
  for (std::size_t r = 0; r * size < b.size(); ++r) techPut16(b, r * size, static_cast<int>(r));
  return b;
}

Bytes planetaryShields() {
  Bytes b(8);
  for (std::size_t j = 0; j < 4; ++j) techPut16(b, 2 * j, 5 * static_cast<int>(j));
  return b;
}

}  // namespace

std::vector<ClassicValue> techValues() {
  // clang-format off
  return {
      {0x17D90C, techFields(),    "tech fields: next field, application slots, research cost"},
      {0x17E07D, fromRecordZero(techApps(), 13), "technology applications: number, field, category, present under strategic combat"},
      {0x17D196, categoryValues(), "technology categories: base worth, relative flag"},
      {0x18360C, worthByRank(),   "research worth by field rank"},
      {0x17EEE4, fromRecordZero(specials(), 47),  "specials: number, application, space and cost by hull size, exclusions"},
      {0x17F6A5, fromRecordZero(shields(), 59),   "shields: number, application, space and cost by hull size"},
      {0x17F80B, fromRecordZero(weapons(), 28),   "weapons: number, application, kind, space, base cost, flags, rating, allowed modifications"},
      {0x17FDF0, fromRecordZero(computers(), 22), "computers: number, application, cost by hull size"},
      {0x17FE74, fromRecordZero(drives(), 46),    "drives: number, application, space, cost and combat speeds by hull size, travel speed"},
      {0x17FFE8, fuelCells(),     "fuel cells: application, range"},
      {0x17FD0B, modifications(), "weapon modifications: cost and space percentages, point-defence level"},
      {0x5EAE1,  planetaryShields(), "planetary shields 0..3: the damage each hit loses"},
      {0xCF38A,  Bytes{1, 1, 2, 3, 4, 1, 2, 3, 5, 8, 13}, "computer players' human weight by difficulty, warship weight by hull size"},
  };
  // clang-format on
}

}  // namespace starmantle::fakegame
