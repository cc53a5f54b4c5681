#pragma once

// Space monsters and other ships without an empire: each monster's design
// over a 99-byte design record, and a monster put on the map at a star,
// guarding it or roaming toward it.

#include <array>
#include <cstdint>

#include "save/records.h"

namespace starmantle::game {

struct Game;

// The packed form of a Design: its fields one after another.
struct monsterDesign {
  std::array<std::uint8_t, 99> bytes{};

  void decode(save::Design& d) const;
};

// E-string numbers of the monsters' names.
inline constexpr int kAmoebaName = 173;
inline constexpr int kCrystalName = 246;
inline constexpr int kDragonName = 272;
inline constexpr int kEelName = 281;
inline constexpr int kHydraName = 324;
inline constexpr int kGuardianName = 659;

// A zeroed record that holds the E string's first 99 bytes; an empty name
// (logged) when the strings cannot be read.
monsterDesign newMonsterDesign(Game& g, int eString);

void loadAmoebaShipDesign(Game& g, save::Design& d, bool roaming);
void loadCrystalShipDesign(Game& g, save::Design& d, bool roaming);
void loadDragonShipDesign(Game& g, save::Design& d, bool roaming);
void loadEelShipDesign(Game& g, save::Design& d, bool roaming);
void loadHydraShipDesign(Game& g, save::Design& d, bool roaming);
void loadGuardianShipDesign(Game& g, save::Design& d);

// A monster of owner 9..14 at the star: guarding it, or placed away from
// it and flying toward it. The ship, or a negative value when none was
// built.
int buildNonplayerShip(Game& g, int owner, int star, bool roaming);
void setNonplayerShipDestination(Game& g, int star, int ship, bool roaming);

}  // namespace starmantle::game
