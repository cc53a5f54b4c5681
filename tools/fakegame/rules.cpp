// The classic tables of the game rules (movement, population limits, hit
// points, colony yields, the empire economy) with invented values, and the
// nebula shapes of STARBG.LBX.
#include <cmath>

#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

void rulesPut16(Bytes& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

Bytes shorts(std::initializer_list<int> v) {
  Bytes b(2 * v.size());
  std::size_t at = 0;
  for (int x : v) rulesPut16(b, at, x), at += 2;
  return b;
}

Bytes signedBytes(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
  return b;
}

// Six pointers to the numerals stored right after them.
constexpr std::uint32_t kNumerals = 0x17D5E4;
Bytes numeralPointers() {
  Bytes b(24);
  std::uint32_t at = kNumerals + 24;
  const char* numerals[] = {"I", "II", "III", "IV", "V", "VI"};
  for (std::size_t i = 0; i < 6; ++i) {
    for (int k = 0; k < 4; ++k)
      b[4 * i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(at >> (8 * k));
    at += static_cast<std::uint32_t>(std::string_view(numerals[i]).size() + 1);
  }
  return b;
}
Bytes numeralTexts() {
  Bytes b;
  for (std::string_view n : {"I", "II", "III", "IV", "V", "VI"}) {
    b.insert(b.end(), n.begin(), n.end());
    b.push_back(0);
  }
  return b;
}

// Hulls 0..5: +0 cost, +2 space, +4 marines, +6 armour, +8 structure, +10,
// +12 and +14 the combat points of computer, drive and shield, +26
// strategic hit points.
Bytes hulls() {
  Bytes b(9 * 36);
  const int cost[] = {6, 20, 60, 120, 250, 600};
  const int armour[] = {2, 8, 25, 50, 100, 200};
  const int structure[] = {3, 12, 40, 80, 160, 320};
  const int strategic[] = {5, 20, 60, 120, 250, 500};
  const int space[] = {40, 100, 200, 400, 800, 1600};
  const int marines[] = {1, 2, 4, 8, 12, 20};
  const int computer[] = {2, 4, 8, 12, 16, 20};
  const int drive[] = {5, 10, 15, 20, 30, 40};
  const int shield[] = {3, 6, 10, 15, 20, 30};
  for (std::size_t i = 0; i < 6; ++i) {
    rulesPut16(b, 36 * i, cost[i]);
    rulesPut16(b, 36 * i + 2, space[i]);
    b[36 * i + 4] = static_cast<std::uint8_t>(marines[i]);
    rulesPut16(b, 36 * i + 10, computer[i]);
    rulesPut16(b, 36 * i + 12, drive[i]);
    rulesPut16(b, 36 * i + 14, shield[i]);
    rulesPut16(b, 36 * i + 6, armour[i]);
    rulesPut16(b, 36 * i + 8, structure[i]);
    rulesPut16(b, 36 * i + 26, strategic[i]);
  }
  // Strategic combat's shots of beams, missiles, specials and bombs and its
  // defence, for the ships 0..5 and the bases 6..8 (a star base, a battle
  // station, a star fortress, the last also the Veydran home).
  const int beams[] = {1, 2, 3, 4, 6, 8, 4, 6, 8};
  const int missiles[] = {1, 1, 2, 3, 4, 6, 3, 4, 6};
  const int specialShots[] = {0, 0, 1, 1, 2, 3, 1, 2, 3};
  const int bombs[] = {0, 1, 1, 2, 3, 4, 0, 0, 0};
  const int defence[] = {40, 30, 20, 15, 10, 5, 5, 5, 5};
  const int baseHits[] = {300, 600, 1000};
  for (std::size_t i = 0; i < 9; ++i) {
    rulesPut16(b, 36 * i + 16, beams[i]);
    rulesPut16(b, 36 * i + 18, missiles[i]);
    rulesPut16(b, 36 * i + 20, specialShots[i]);
    rulesPut16(b, 36 * i + 22, bombs[i]);
    rulesPut16(b, 36 * i + 24, defence[i]);
    if (i >= 6) rulesPut16(b, 36 * i + 26, baseHits[i - 6]);
  }
  // The bases 6..8 of the tactical battle: +2 the weapon budget, +4
  // marines, +6 armour, +8 structure.
  const int budget[] = {600, 1000, 1500};
  const int baseMarines[] = {10, 20, 30};
  const int baseArmour[] = {150, 300, 500};
  const int baseStructure[] = {200, 400, 800};
  for (std::size_t i = 6; i < 9; ++i) {
    rulesPut16(b, 36 * i + 2, budget[i - 6]);
    b[36 * i + 4] = static_cast<std::uint8_t>(baseMarines[i - 6]);
    rulesPut16(b, 36 * i + 6, baseArmour[i - 6]);
    rulesPut16(b, 36 * i + 8, baseStructure[i - 6]);
  }
  return b;
}

// Armours 0..6: +0 the number, +2 the application that gives it, +5 its
// ground combat bonus, +6 its percentage bonus, +8 its cost as a
// percentage of the hull's.
Bytes armours() {
  Bytes b(7 * 15);
  const int app[] = {0, 0, 15, 45, 70, 120, 160};
  const int bonus[] = {0, 0, 50, 100, 150, 200, 300};
  const int cost[] = {0, 0, 20, 40, 60, 80, 100};
  const int ground[] = {0, 0, 5, 10, 15, 20, 30};
  for (std::size_t i = 0; i < 7; ++i) {
    rulesPut16(b, 15 * i, static_cast<int>(i));
    rulesPut16(b, 15 * i + 2, app[i]);
    b[15 * i + 5] = static_cast<std::uint8_t>(ground[i]);
    rulesPut16(b, 15 * i + 6, bonus[i]);
    rulesPut16(b, 15 * i + 8, cost[i]);
  }
  return b;
}

// Ground combat items, 3-byte records: +0 the application, +2 the bonus.
// Table 1 holds records 0..5, table 2 (right behind it) records 0..1.
Bytes groundItems(std::initializer_list<int> apps, std::initializer_list<int> bonuses) {
  Bytes b;
  auto bonus = bonuses.begin();
  for (int app : apps) {
    b.push_back(static_cast<std::uint8_t>(app));
    b.push_back(static_cast<std::uint8_t>(app >> 8));
    b.push_back(static_cast<std::uint8_t>(*bonus++));
  }
  return b;
}

// Buildings 0..48: +0 the application, +2 the cost (32-bit), +6 the upkeep
// in BC, +8 the kind.
Bytes buildings() {
  Bytes b(49 * 19);
  for (std::size_t i = 1; i < 49; ++i) {
    rulesPut16(b, 19 * i, static_cast<int>(i) + 100);
    rulesPut16(b, 19 * i + 2, 40 + 10 * static_cast<int>(i));
    rulesPut16(b, 19 * i + 6, 1 + static_cast<int>(i) % 3);
    // The kind: 7 for the orbital buildings, else 0..5 by id.
    const bool orbital = i == 3 || i == 8 || i == 14 || i == 40 || i == 41;
    b[19 * i + 8] = static_cast<std::uint8_t>(orbital ? 7 : i % 6);
  }
  return b;
}

// Officer skill rows 0..53 in pairs of a plain and a stronger level: rows
// 0..19 common skills, 20..35 captains', 36..53 colony leaders'. +1 the
// skill's bit (of its set: rows 0..31 bit 0..31, the rest from bit 0 again,
// which the captains' and colony leaders' own rows never share), +5 the
// kind, +6 its value, +8 the level divisor, +9 its points (rows 2 and 3
// none).
Bytes skills() {
  Bytes b(54 * 18);
  for (std::size_t i = 0; i < 54; ++i) {
    const std::uint32_t bit = 1u << (i < 32 ? i : i - 32 + 4 * (i >= 36));
    for (int k = 0; k < 4; ++k)
      b[18 * i + 1 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(bit >> (8 * k));
    b[18 * i + 5] = static_cast<std::uint8_t>(i < 20 ? 0 : i < 36 ? 1 : 2);
    rulesPut16(b, 18 * i + 6, 10 + static_cast<int>(i));
    b[18 * i + 8] = static_cast<std::uint8_t>(1 + i % 3);
    b[18 * i + 9] = static_cast<std::uint8_t>(i == 2 || i == 3 ? 0 : i % 9);
    // +9 and +13 of the record: the addresses of its name and bonus format.
    for (auto [at, v] : {std::pair{10, skillNameAddress(static_cast<int>(i))},
                         std::pair{14, skillFormatAddress()}}) {
      for (int k = 0; k < 4; ++k)
        b[18 * i + static_cast<std::size_t>(at + k)] = static_cast<std::uint8_t>(v >> (8 * k));
    }
  }
  return b;
}

// Crew levels 0..4: +0 the experience of the level, +2 and +4 the attack
// and defence bonuses, +6 the boarding bonus.
Bytes crewLevels() {
  Bytes b(5 * 8);
  const int xp[] = {0, 50, 150, 500, 1000};
  for (std::size_t i = 0; i < 5; ++i) {
    rulesPut16(b, 8 * i, xp[i]);
    rulesPut16(b, 8 * i + 2, 5 * static_cast<int>(i));
    rulesPut16(b, 8 * i + 4, 5 * static_cast<int>(i));
    rulesPut16(b, 8 * i + 6, 4 * static_cast<int>(i));
  }
  return b;
}

// A nebula's cells: an ellipse of bytes above 5 on a w x h grid after the
// 16-byte head. The entry is also the nebula's picture at the widest zoom,
// a one-frame bitmap whose pixels are the cells. Its frame's end offset,
// the entry's size padded to a multiple of 256, lies under the top row's
// four cells: cells 0, 2 and 3 read 0 (outside), cell 1 the size's upper
// byte.
Bytes nebulaShape(int w, int h) {
  const std::size_t cells = static_cast<std::size_t>(w * h);
  const std::size_t size = (16 + cells + 255) / 256 * 256;
  Bytes b(size, 0);
  rulesPut16(b, 0, w);
  rulesPut16(b, 2, h);
  rulesPut16(b, 6, 1);  // one frame
  b[11] = 1;       // a bitmap
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = (x - w / 2.0) / (w / 2.0);
      const double dy = (y - h / 2.0) / (h / 2.0);
      b[16 + static_cast<std::size_t>(y * w + x)] = dx * dx + dy * dy < 1.0 ? 9 : 2;
    }
  }
  rulesPut16(b, 12, 16);
  rulesPut16(b, 16, static_cast<int>(size));  // the frame's end, over cells 0..3
  rulesPut16(b, 18, 0);
  return b;
}

// Kinds 0, 1, 5, 6, 12, 17, 18 and 28..35 are good for the empire they
// concern.
Bytes rulesGoodEvents() {
  Bytes b(36);
  for (int k : {0, 1, 5, 6, 12, 17, 18}) b[static_cast<std::size_t>(k)] = 1;
  for (std::size_t k = 28; k < 36; ++k) b[k] = 1;
  return b;
}

// A support ship's name in each of the six languages, 16 bytes each.
Bytes supportShipNames(std::string_view name) {
  Bytes b(6 * 16);
  for (std::size_t lang = 0; lang < 6; ++lang) {
    for (std::size_t k = 0; k < name.size() && k < 15; ++k)
      b[16 * lang + k] = static_cast<std::uint8_t>(name[k]);
  }
  return b;
}

}  // namespace

// clang-format off
std::vector<ClassicValue> rulesValues() {
  std::vector<ClassicValue> rows = {
      {0x17D806, Bytes{4, 8, 12, 16, 20},   "population base by planet size"},
      {0xDD4EB, Bytes{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, "climate percentage by climate"},
      {kNumerals, numeralPointers(),        "pointers to the planet numerals"},
      {kNumerals + 24, numeralTexts(),      "the planet numerals"},
      {0x18001E, hulls(),                   "hulls by size: cost, marines, armour, structure, combat points of computer, drive and shield, strategic hit points"},
      {0x17F63C, armours(),                 "armours: number, application, percentage bonus and cost"},
      {0xDD4B5, Bytes{1, 2, 3, 4, 5},       "industry per worker by minerals"},
      {0xDD4BA, Bytes{50, 25, 25, 10, 0, 0, 5, 10, 0, 0}, "extra building upkeep by climate, percent"},
      {0xDD4C4, signedBytes({-2, 0, 0, 2, 1, 2, 4, 6}), "base morale by government"},
      // The fourth entry of this table is the first of the next.
      {0xDD4CC, signedBytes({-4, -3, -2}),  "morale without a capitol by government pair"},
      {0xDD4CF, Bytes{0, 4, 2, 4, 2, 2, 0, 0}, "morale from barracks by government"},
      {0xDD4D7, signedBytes({-4, 0, 2, 4, 8}), "computer players' bonus per colonist by difficulty"},
      {0xDD4DC, Bytes{5, 8, 10, 15, 20},    "industry of a robotic factory by minerals"},
      {0xDD4E1, Bytes{2, 4, 6, 8, 10},      "pollution tolerance by planet size"},
      {0xDD4E6, Bytes{0, 0, 1, 2, 4},       "computer players' extra tax by difficulty"},
      {0x17D81C, Bytes{0, 1, 1, 2, 2, 3, 3, 2, 4, 5}, "food per farmer by climate"},
      {0xED904, Bytes{19, 34, 43, 6},       "research buildings, sold from the last"},
      {0xDD4F5, Bytes{0, 40, 60, 80, 30, 50, 120, 160}, "assimilation points by government"},
      {0x17EB43, buildings(),               "buildings: application, cost and upkeep"},
      {0x17CFEE, supportShipNames("Settler Ark"), "colony ship names by language"},
      {0x17D04E, supportShipNames("Troop Barge"), "transport names by language"},
      {0x17D10E, supportShipNames("Outpost Pod"), "outpost ship names by language"},
      // The application's low byte is the weapon the ground replay draws:
      // each one of the replay's beams, item 0 (nothing researched) too.
      {0x14A88, groundItems({73, 73, 101, 128, 138, 145}, {0, 5, 10, 15, 20, 25}),
       "ground combat items 0..5: application and bonus"},
      {0x14A9A, groundItems({0, 50}, {0, 10}), "hand weapons 0..1: application and bonus"},
      {0x17D7FC, Bytes{2, 3, 4, 5, 6},      "farms of an artificial planet by size"},
      {0x17D218, skills(),                  "officer skills: bit, kind, value, level divisor, points"},
      {0x17D16E, crewLevels(),              "crew levels: experience, attack, defence and boarding bonus"},
      {0x17A006, text("%s\n"),              "command points within the limit"},
      {0x17A011, text("%s %d/%d: %d x %d = %d\n"), "command points over the limit"},
      {0x180E84, rulesGoodEvents(),              "random events: good (1) or bad (0) by kind"},
      {0x180EC8, shorts({10, 15, 20, 30, 40, 50}), "the artemis net's chance by hull size"},
      // Zero, as the fake executable held before this row: other values
      // would change every fixed game's course.
      {0xD575C, Bytes{0, 0, 0, 0, 0},       "the ship-upgrade advantage's chance by difficulty"},
  };
  // Each skill's name pointer inside its record, read as an E string: the
  // same bytes as the record's.
  for (int i = 0; i < 54; ++i) {
    const std::uint32_t v = skillNameAddress(i);
    rows.push_back({0x17D218 + 18 * static_cast<std::uint32_t>(i) + 10,
                    Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)},
                    "a skill's name pointer", Role::Slots});
  }
  return rows;
}
// clang-format on

Bytes starBackgrounds() {
  std::vector<Bytes> entries;
  for (int i = 0; i < 4 * 12 + 9; ++i) {
    if (i < 3) {
      entries.push_back(parallaxField(i));
    } else if (i >= 9 && (i - 9) % 4 == 0) {
      const int p = (i - 9) / 4;
      entries.push_back(nebulaShape(30 + 4 * p, 20 + 3 * p));
    } else if (i >= 6 && (i - 6) % 4 == 0) {
      // The nebula's picture, as large as its shape covers (3 units a byte).
      const int p = (i - 6) / 4;
      const int w = 3 * (30 + 4 * p), h = 3 * (20 + 3 * p);
      Bytes px(static_cast<std::size_t>(w * h), 0);
      px[static_cast<std::size_t>(h / 2 * w + w / 2)] = static_cast<std::uint8_t>(i);
      entries.push_back(testkit::spritePicture(w, h, {px}));
    } else {
      entries.push_back(testkit::spritePicture(8, 8, {Bytes(64, static_cast<std::uint8_t>(i))}));
    }
  }
  return testkit::lbxArchive(entries);
}

}  // namespace starmantle::fakegame
