#pragma once

// Ground combat and rebellions. A ground battle is fought between two
// sides (groundForce), each with up to four troop classes whose strengths
// and hit points come from the owner's technology, race picks, difficulty
// and colony leader (groundBonus). Invasions, boarding, the troop popup,
// network battles and the computer players' estimates use the same
// records; the turn step "Check_All_Rebellions_" lets conquered colonists
// rise against their colony's owner. Every round draws from the one random
// sequence.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::game {

struct Game;

// Troop classes.
enum GroundClass : int { kArmour = 0, kMarines = 1, kMilitia = 2, kRebels = 3, kNoClass = 4 };

// A side's 19-byte bonus record: 0 weapons, 1-2 and 3-4 the armour and
// marine strength and hits, 5-6 the best armour (application low byte,
// bonus), 7-8 and 9-10 the best items of the two ground tables, 11 the
// race's ground pick (signed), 12 an extra hit point, 13 the low-gravity
// malus (signed), 14 the defence bonus, 15 the difficulty (signed), 16-17
// the colony leader's bonus, 18 with it the colony's Unknown004 low byte.
struct groundBonus {
  std::array<std::uint8_t, 19> b{};

  int u8(int i) const { return b[static_cast<std::size_t>(i)]; }
  int s8(int i) const { return static_cast<std::int8_t>(b[static_cast<std::size_t>(i)]); }
  int leaderBonus() const { return b[16] | b[17] << 8; }
  bool operator==(const groundBonus&) const = default;
};

// One side of a ground battle.
struct groundForce {
  static constexpr std::size_t kFormSize = 55;

  std::int16_t player = 0;
  std::array<std::int16_t, 4> strength{};
  std::array<std::int16_t, 5> count{};  // the fifth, no class left, stays 0
  std::array<std::uint8_t, 4> hits{};
  std::uint8_t cls = kNoClass;  // the class now fighting
  std::uint8_t damage = 0;      // hits taken by the current unit
  std::int8_t hurt = -1;        // hit without losing a unit last round
  std::int8_t lost = -1;        // lost a unit last round
  std::int16_t colony = 0;
  std::vector<std::int16_t> ships;  // that carried an invading side
  std::int16_t enemy = 0;
  groundBonus bonus;

  // The network form: 55 little-endian bytes; bytes 28-31 are 0 and 32-33
  // hold the number of ships.
  Bytes bytes() const;
  bool operator==(const groundForce&) const = default;
};

// The network form back: every field but the ships, which stay empty. Any
// length but 55 is refused.
Result<void> parseGroundForce(std::span<const std::uint8_t> form, groundForce& force);

// Bytes 0 to 15 of the owner's bonus record (the rest 0).
void computePlayerGroundCombatBonuses(Game& g, int owner, groundBonus& bonus, bool defending);
// The leader at the colony's star adds its bonus (bytes 16 to 18).
void computeColonyOfficerBonus(Game& g, int colony, groundBonus& bonus);
// Strengths, hit points and the starting class; the rebels' strength
// comes from the enemy's equipment (none: 0).
void computeGroundCombatInfo(groundForce& force, const groundBonus& own, const groundBonus* enemy);
// One round: two draws, then each side takes a hit when the other's roll
// is at least its own; equal rolls hit both.
void groundCombatRound(Game& g, groundForce& a, groundForce& b);

// Turn step "Check_All_Rebellions_" and its parts.
void checkAllRebellions(Game& g);
void checkRebellion(Game& g, int colony);
void getRebellionInfo(Game& g, int rebel, int rebels, int colony, groundForce& r, groundForce& d);
void resolveRebellionTroops(Game& g, const groundForce& r);

}  // namespace starmantle::game
