// The empires of a new game with invented values: the race records of
// RACESTUF.LBX, the emperor names of RACENAME.LBX, the home star names of
// STARNAME.LBX entry 0, the difficulty pick changes, personalities and
// starting relations by race, the basic research fields, the starting
// buildings, the central star's name and the home-world patch options.
#include <array>
#include <string>

#include <fmt/format.h>

#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "testkit/lbx_writer.h"

namespace starmantle::fakegame {
namespace {

constexpr int kEmpiresRaces = 13;
constexpr int kTableRaces = 14;  // the tables by race also hold a 14th
constexpr std::size_t kRaceRecord = 40;
// The 17-byte pick changes are read from record 16 (difficulty 3) on; the
// records before lie under other tables.
constexpr std::uint32_t kPickChanges = 0x180074, kBasePickChanges = 0x1809D6;
constexpr int kFirstChange = 16;

Bytes names(int count, std::size_t size, const std::function<std::string(int)>& name) {
  Bytes b(static_cast<std::size_t>(count) * size, 0);
  for (int i = 0; i < count; ++i) {
    const std::string s = name(i).substr(0, size - 1);
    std::copy(s.begin(), s.end(),
              b.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) * size));
  }
  return b;
}

// Race r: a government of 0, 2, 4 or 6 (and 1 for race 7), attribute
// levels 0..3, a few abilities, pick 15 of -1, 0 or 1.
Bytes raceRecords() {
  static constexpr std::array<int, kEmpiresRaces> kGovernment{0, 2, 4, 6, 0, 2, 4,
                                                              1, 2, 6, 4, 0, 2};
  Bytes b(kEmpiresRaces * kRaceRecord, 0);
  for (int r = 0; r < kEmpiresRaces; ++r) {
    const std::size_t at = static_cast<std::size_t>(r) * kRaceRecord;
    b[at] = static_cast<std::uint8_t>(kGovernment[static_cast<std::size_t>(r)]);
    for (int k = 1; k <= 9; ++k)
      b[at + static_cast<std::size_t>(k)] =
          static_cast<std::uint8_t>((r + 2 * k) % 7 < 4 ? (r + k) % 4 : 0);
    for (int k = 10; k <= 30; ++k)
      if ((r * 7 + k * 3) % 11 == 0) b[at + static_cast<std::size_t>(k)] = 1;
    b[at + 15] = static_cast<std::uint8_t>(static_cast<std::int8_t>(r % 3 - 1));
    b[at + 19] = r % 4 == 0 ? 1 : 0;  // leaders
    b[at + 12] = r % 5 == 1 ? 1 : 0;  // the other home climate
    b[at + 18] = r == 6 ? 1 : 0;      // eats no food
  }
  return b;
}

// Record n: n % 3 pairs, an attribute level and an ability.
Bytes pickChanges() {
  Bytes b;
  for (int n = kFirstChange; n <= 141; ++n) {
    Bytes rec(17, 0);
    const int count = n == 141 ? 0 : n % 3;
    rec[0] = static_cast<std::uint8_t>(count);
    if (count >= 1)
      rec[1] = static_cast<std::uint8_t>(1 + n % 9), rec[2] = static_cast<std::uint8_t>(1 + n % 3);
    if (count >= 2) rec[3] = static_cast<std::uint8_t>(10 + n % 21), rec[4] = 1;
    b.insert(b.end(), rec.begin(), rec.end());
  }
  // Record 141 ends where the next table begins.
  b.resize(kBasePickChanges - (kPickChanges + 17 * kFirstChange));
  return b;
}

// Records 0..143; those below 16 are never read and stay zero, so that the
// 17-byte records reaching into this table read no pairs.
Bytes basePickChanges() {
  Bytes b(144 * 5, 0);
  for (std::size_t n = 24; n < 144; ++n) {
    if (n % 4 != 0) continue;
    b[5 * n] = 1;
    b[5 * n + 1] = static_cast<std::uint8_t>(1 + n % 9);
    b[5 * n + 2] = static_cast<std::uint8_t>(n % 4);
  }
  return b;
}

// Personalities 0..5 by race and index.
Bytes personalities() {
  Bytes b(kTableRaces * 10);
  for (std::size_t r = 0; r < kTableRaces; ++r)
    for (std::size_t k = 0; k < 10; ++k) b[10 * r + k] = static_cast<std::uint8_t>((r + k / 2) % 6);
  return b;
}

// Starting relations by race: 0 to oneself, else -20..+19.
Bytes relations() {
  Bytes b;
  for (int r = 0; r < kTableRaces; ++r)
    for (int o = 0; o < kTableRaces; ++o) {
      const Bytes w = le16s({r == o ? 0 : (r * 13 + o * 7) % 40 - 20});
      b.insert(b.end(), w.begin(), w.end());
    }
  return b;
}

// Whether climate c occurs in planet group g: every climate in two groups.
Bytes climateGroups() {
  Bytes b(40, 0);
  for (std::size_t c = 0; c < 10; ++c) {
    b[4 * c + c % 4] = 1;
    b[4 * c + (c + 1) % 4] = 1;
  }
  return b;
}

}  // namespace

// clang-format off
std::vector<ClassicValue> empireValues() {
  return {
      {0x178983, text("racename.lbx"),      "name of the emperor-name archive"},
      {0x179534, text("starname.lbx"),      "name of the home-star-name archive"},
      {kPickChanges + 17 * kFirstChange, pickChanges(), "pick changes by variant, race and difficulty (from difficulty 3)"},
      {kBasePickChanges, basePickChanges(), "base pick changes by variant, race and difficulty"},
      {0x181090, personalities(),           "personalities by race and index"},
      {0x180ED4, relations(),               "starting relations by race"},
      {0x18111C, le16s({29, 55, 22, 57, 28, 23}), "the six basic research fields"},
      {0x13A3A, Bytes{3, 5, 9},             "starting buildings by tech level"},
      {0x17D8AC, le16s({1, 2, 28, 30, 5, 10, 13, 20, 0}), "starting buildings in order"},
      {0x179577, text("Velor"),             "the central star's name"},
      {0x179433, text("Velor"),             "the central star's name, compared"},
      {0x1783D3, Bytes{0},                  "patch: wormholes link nothing"},
      {0x178485, Bytes{2},                  "true planets of a home system"},
      {0x17D77F, climateGroups(),           "climates by planet group"},
      {0x1787B8, Bytes{0},                  "patch option, bit 4 of the patch flags"},
      {0x1787C1, Bytes{0},                  "patch option, bit 2 of the patch flags"},
      {0x178755, Bytes{0},                  "patch option, bit 8 of the patch flags"},
      {0x17846E, Bytes{0},                  "home start patch: a large second planet"},
      {0x17844A, Bytes{0},                  "home start patch: a medium second planet"},
      {0x178456, Bytes{0},                  "home start patch: an ultra-rich second planet"},
      {0x17847A, Bytes{0},                  "home start patch: a rich second planet"},
  };
}
// clang-format on

Bytes raceStuff() {
  std::vector<Bytes> entries(7);
  entries.push_back(testkit::lbxTable(kEmpiresRaces, kRaceRecord, raceRecords()));
  raceStuffTexts(entries);
  return testkit::lbxArchive(entries);
}

Bytes emperorNames() {
  return testkit::lbxArchive(
      {testkit::lbxTable(kEmpiresRaces * 8, 20, names(kEmpiresRaces * 8, 20, [](int i) {
                           return fmt::format("Emperor {}-{}", i / 8, i % 8);
                         }))});
}

Bytes homeStarNames() {
  return testkit::lbxTable(
      kEmpiresRaces, 15, names(kEmpiresRaces, 15, [](int r) { return fmt::format("Home {}", r); }));
}

}  // namespace starmantle::fakegame
