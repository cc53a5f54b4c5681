#pragma once

// Loading the state's ships into the tactical battle's records: the
// internal systems' points, the shields and the special devices' start.

#include <array>
#include <cstdint>

#include "game/combat/tactical.h"

namespace starmantle::game {

struct Game;

// The internal systems' points of the last records worked out through it,
// with the record's fields they came from: a fleet's ships of one design
// give the same. Kept for one battle's loading only (the tables read are
// those of that game).
class internalSpaceMemo {
 public:
  // The fields read: size, shield type, drive, specials and mounts,
  // damaged specials.
  static constexpr int kKeySize = 3 + (tsStructure - tsSpecials) + 5;
  using key = std::array<std::uint8_t, kKeySize>;
  static key keyOf(tship t);
  // The record's points as kept for k, if they are.
  bool recall(const key& k, tship t) const;
  void keep(const key& k, tship t);

 private:
  static constexpr int kPoints = tsBhgTurns - tsSystemsMax;
  static constexpr int kKept = 8;  // the oldest gives way
  struct entry {
    key inputs{};
    std::array<std::uint8_t, kPoints> points{};
  };
  std::array<entry, kKept> kept_{};
  int n_ = 0, next_ = 0;
};

// Fills record i from ship `ship` of the state (0..499).
void loadCombatShip(Game& g, int ship, int i, internalSpaceMemo* memo = nullptr);
// The internal systems of the record, full and current points.
void initInternalSpaceRec(Game& g, tship t, internalSpaceMemo* memo = nullptr);
// The space of one weapon of a mount, before miniaturisation.
std::int16_t oneWeaponSpaceWithoutMLevel(Game& g, int weapon, int arc, int ammo,
                                         std::uint16_t mods);
// The full shield points of one arc of record i.
std::int16_t calcCombatShieldMax(Game& g, int i);
// The start state of record i's special devices.
void initSpecialDevices(Game& g, int i);
// The attack bonus of record i's computer; 0 once the computer is knocked
// out.
std::int16_t computerBonus(Game& g, int i);

}  // namespace starmantle::game
