// The classic values of the turn driver, the Veydran raids and the rescue
// of Vorevu, with invented values.
#include <initializer_list>
#include <string_view>

#include "fakegame/classic.h"

namespace starmantle::fakegame {
namespace {

// The text with its terminating zero, padded with zeros to size.
Bytes zeroPadded(std::string_view s, std::size_t size) {
  Bytes b(s.begin(), s.end());
  b.resize(size, 0);
  return b;
}

// Four one-region pointers over the whole screen, cursor images 5..8.
Bytes clockPointers() {
  Bytes b;
  for (int i = 0; i < 4; ++i) {
    for (int v : {5 + i, 0, 0, 0, 639, 479}) {
      b.push_back(static_cast<std::uint8_t>(v));
      b.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  }
  return b;
}

// Seven signed 16-bit values, one per personality row 0..6.
Bytes byPersonality(std::initializer_list<int> rows) {
  Bytes b;
  for (int v : rows) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return b;
}

}  // namespace

// clang-format off
std::vector<ClassicValue> turnValues() {
  return {
      {0x1789C0, zeroPadded("Fake autosv", 12), "the autosave's description (12 bytes)"},
      {0x182248, clockPointers(),               "the clock pointers of automatic turns, 4 x 12 bytes"},
      {0x181734, Bytes{5, 12, 25, 60, 150, 0, 0, 0, 0}, "Veydran ship cost by class"},
      {0x18173D, Bytes{6, 4, 3, 2, 1, 0, 0, 0, 0},      "most offensive Veydran ships by class"},
      {0x181746, Bytes{4, 3, 2, 2, 1, 0, 0, 0, 0},      "most defensive Veydran ships by class"},
      {0x178EA0, zeroPadded("Raider", 7),       "Veydran class 0 name"},
      {0x178EA7, zeroPadded("Marauder", 9),     "Veydran class 1 name"},
      {0x178EB0, zeroPadded("Reckoner", 9),     "Veydran class 2 name"},
      {0x178EB9, zeroPadded("Doomcruiser", 12), "Veydran class 3 name"},
      {0x178EC5, zeroPadded("Dark Star", 10),   "Veydran class 4 name"},
      {0x178E8A, zeroPadded("Veydra", 8),       "the Veydran home planet's name (8 bytes)"},
      {0x17D17E, Bytes{150, 0},                 "experience of crew level 2 (the crew table's third record)"},
      {0x179B1D, zeroPadded("  ", 3),           "the rescue popup's indent before a technology"},
      {0x179B20, zeroPadded("- ", 3),           "the rescue popup's list mark"},
      {0x179B23, zeroPadded("\n", 2),           "the rescue popup's line break"},
      // The diplomacy's tables by personality row (row 6: personality 4
      // toward an empire that broke a treaty with it).
      {0x18105C, byPersonality({20, 25, 30, 35, 15, 40, 10}),    "treaty time by personality"},
      {0x180CCC, byPersonality({-20, -10, 0, 10, -30, 30, -70}), "personality relation modifier"},
      {0x180CDC, byPersonality({30, 20, 10, 40, 0, 5, 50}),      "grudge chance by personality"},
      {0x180CF0, byPersonality({1, 2, 3, 2, 1, 4, 1}),           "grudge divisor by personality"},
      {0x181070, byPersonality({10, 20, 30, 15, 0, 0, 50}),      "chance to act while a treaty binds"},
      {0x181080, byPersonality({-10, 0, 5, 10, 20, 20, -10}),    "threat term by personality"},
      {0x180D54, byPersonality({20, 40, 50, 60, 10, 70, 0}),     "chance that a bound empire demands rather than breaks"},
      {0x180DB8, byPersonality({100, 60, 40, 100, 80, 20, 90}),  "a breach's victim's readiness to act"},
      // Espionage: the security value of each government.
      {0x100A36, Bytes{0, 0, 10, 15, 0xF6, 0xF6, 15, 15},        "security value by government"},
      {0x179731, text("Current score for %s is %d"),             "the score cheat's format"},
  };
}
// clang-format on

}  // namespace starmantle::fakegame
