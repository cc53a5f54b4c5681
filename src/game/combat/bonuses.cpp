// The combat bonuses of records and fleets.
#include "game/combat/bonuses.h"

#include <algorithm>
#include <array>

#include "game/combat/load.h"
#include "game/combat/ship_stats.h"
#include "game/combat/strategic.h"
#include "game/combat/tactical.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"

namespace starmantle::game {
namespace {

// Each crew level takes 8 bytes, with the attack value at offset 0 and the defence value 2 bytes
// further on.
constexpr std::uint32_t kCrewAttack = 0x17D170;  // + 8 x level
constexpr std::uint32_t kCrewDefence = 0x17D172;
constexpr int kBonusesCrewLevels = 5;

int crewBonus(Game& g, std::uint32_t table, int level) {
  // A level outside the table counts as no bonus, so nothing beyond its five rows is read.
  if (level < 0 || level >= kBonusesCrewLevels) return 0;
  return g.exe->i16(table + 8u * static_cast<unsigned>(level));
}

int pick(Game& g, int owner, int n) {
  // Just owners 0 to 7 have a player record; the other sides that can own a ship get no racial
  // bonus.
  if (owner < 0 || owner > 7) return 0;
  return g.state->player(owner).Picks[static_cast<std::size_t>(n)];
}

// Calls f with each record of the side that is in battle and not captured.
template <class F>
void eachFleetRecord(Game& g, int side, F f) {
  const tactical& tc = tacticalOf(g);
  for (int i = 0; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    if (t.u8(tsOwner) == side && t.u8(tsState) == 0 && t.u8(tsCaptured) == 0) f(i, t);
  }
}

// Officers do not add up: the best one sets the bonus for the whole side, and without any it is 0.
int bestOfficerBonus(Game& g, int side, int basicBit, int expertBit) {
  int best = 0;
  eachFleetRecord(g, side, [&](int, tship t) {
    const int officer = t.i16(tsOfficer);
    if (officer >= 0)
      best = std::max<int>(best, combatOfficerBonus(g, officer, basicBit, expertBit));
  });
  return best;
}

}  // namespace

namespace {

// A side's fleet-wide shares of the bonuses: one scan of the side's
// records, shared by every record of the side.
struct fleetShares {
  std::int16_t offence = 0;
  std::int16_t defence = 0;         // against beams
  std::int16_t missileDefence = 0;  // against missiles, device included
  std::int16_t missileDevice = 0;   // the device's part of missileDefence
};

// The missile call also reports how much of its result is the device's, which defensiveBonus needs
// to take that part out again. The beam call has no such part, hence the unused variable.
fleetShares fleetSharesOf(Game& g, int side) {
  fleetShares f;
  f.offence = fleetOffensiveBonus(g, side);
  std::int16_t unused = 0;
  f.defence = fleetDefensiveBonus(g, side, 0, unused);
  f.missileDefence = fleetDefensiveBonus(g, side, 1, f.missileDevice);
  return f;
}

std::int16_t offensiveBonus(Game& g, int i, const fleetShares& f) {
  const tship t = tsp(g, i);
  const int owner = t.u8(tsOwner);
  int v = computerBonus(g, i) + crewBonus(g, kCrewAttack, t.u8(tsCrewLevel)) + f.offence +
          pick(g, owner, 7);
  if (combatShipHasSpecial(g, i, 5)) v += 50;
  return static_cast<std::int16_t>(v);
}

// Kind 0 is the defence against beams and kind 1 against missiles. Missiles ignore speed and count
// half the crew bonus.
std::int16_t defensiveBonus(Game& g, int i, int kind, const fleetShares& f) {
  const tship t = tsp(g, i);
  const int owner = t.u8(tsOwner);
  int crew = crewBonus(g, kCrewDefence, t.u8(tsCrewLevel));
  int speed = 0;
  if (kind == 1) {
    crew /= 2;
  } else {
    // Standing still costs 20, while each point of speed gives 5, so speed 3 is worth 15.
    speed = t.i16(tsSpeed) == 0 ? -20 : t.i16(tsSpeed) * 5;
  }
  // Both parts are 0 for beams, so the choice below then changes nothing. For missiles, an own 130
  // against a fleet device of 70 drops the 70; with no own defence the 70 stays.
  std::int16_t ownMissile = 0;
  const std::int16_t fleetMissile = kind == 1 ? f.missileDevice : 0;
  int own = shipSpecialsDefensiveBonus(g, i, kind, ownMissile);
  int fleet = kind == 1 ? f.missileDefence : f.defence;
  // Only the better missile defence, the record's own or the fleet's,
  // counts.
  if (ownMissile < fleetMissile)
    own -= ownMissile;
  else
    fleet -= fleetMissile;
  // Records with ship index -1 get no racial bonus here, though offensiveBonus grants one without
  // that test.
  const int racial = t.i16(tsShipIndex) != -1 ? pick(g, owner, 6) : 0;
  return static_cast<std::int16_t>(speed + fleet + own + racial + crew);
}

}  // namespace

// Scans the side's records for a single answer; setCombatBonuses shares one scan when many records
// are due.
std::int16_t offensiveCombatBonus(Game& g, int i) {
  return offensiveBonus(g, i, fleetSharesOf(g, tsp(g, i).u8(tsOwner)));
}

void setCombatBonuses(Game& g, int from, bool speeds, std::span<const std::int16_t> sameAs) {
  // Setting a record's speed and bonuses changes nothing a fleet share
  // reads, so each side's shares are worked out once for all its records.
  std::array<fleetShares, 256> shares;
  std::array<bool, 256> known{};
  const int n = tacticalOf(g).n;
  for (int i = from; i < n; ++i) {
    tship t = tsp(g, i);
    // A copy reads the same fields as the record it copies, whose bonuses
    // are already set.
    if (const std::size_t at = static_cast<std::size_t>(i);
        !speeds && at < sameAs.size() && sameAs[at] >= from && sameAs[at] < i) {
      const tship same = tsp(g, sameAs[at]);
      for (const int f : {tsOffenseBonus, tsDefenseBonus, tsMissileDefenseBonus})
        t.set16(f, same.i16(f));
      continue;
    }
    // Must come before the bonuses, since the beam defence reads the speed.
    if (speeds) t.set16(tsSpeed, calcCurrentSpeed(g, i));
    const int side = t.u8(tsOwner);
    if (!known[static_cast<std::size_t>(side)]) {
      shares[static_cast<std::size_t>(side)] = fleetSharesOf(g, side);
      known[static_cast<std::size_t>(side)] = true;
    }
    const fleetShares& f = shares[static_cast<std::size_t>(side)];
    t.set16(tsOffenseBonus, offensiveBonus(g, i, f));
    t.set16(tsDefenseBonus, defensiveBonus(g, i, 0, f));
    t.set16(tsMissileDefenseBonus, defensiveBonus(g, i, 1, f));
  }
}

// Adds the best officer's attack, the best officer's bonus in a monster battle, the device and the
// value for records without a ship. Of the officers just the highest of each sort counts, so 10
// and 15 give 15.
std::int16_t fleetOffensiveBonus(Game& g, int side) {
  const tactical& tc = tacticalOf(g);
  const bool monsters = tc.att >= 9 || tc.def > 8;
  int attack = 0, vsMonsters = 0, device = 0, base = 0;
  eachFleetRecord(g, side, [&](int i, tship t) {
    const int officer = t.i16(tsOfficer);
    if (officer >= 0) {
      attack = std::max<int>(attack, combatOfficerBonus(g, officer, 14, 15));
      if (monsters) vsMonsters = std::max<int>(vsMonsters, combatOfficerBonus(g, officer, 4, 5));
    }
    // Assigned and not added: several such devices still give 20.
    if (monsters && combatShipHasSpecial(g, i, 28)) device = 20;
    if (t.i16(tsShipIndex) == -1) {
      switch (t.u8(tsSize)) {
        case 2:
          base = 0;
          break;
        case 3:
          base = 10;
          break;
        case 4:
          base = 20;
          break;
        default:
          break;
      }
    }
  });
  return static_cast<std::int16_t>(attack + vsMonsters + device + base);
}

std::int16_t defensiveCombatBonus(Game& g, int i, int kind) {
  return defensiveBonus(g, i, kind, fleetSharesOf(g, tsp(g, i).u8(tsOwner)));
}

// Writes to out only for missiles and when one of the three missile specials works, so the caller
// must set it to 0 beforehand.
std::int16_t shipSpecialsDefensiveBonus(Game& g, int i, int kind, std::int16_t& out) {
  const tship t = tsp(g, i);
  int v = t.u8(tsDeviceState) == 1 && kind == 0 ? 80 : 0;
  // The record's working specials 0 to 39, read once for the tests below.
  std::uint64_t working = 0;
  // A special works if it is fitted and not damaged. Five bytes go into one word, so special 38 is
  // bit 6 of the fifth byte.
  for (int b = 0; b < 5; ++b)
    working |= std::uint64_t{static_cast<std::uint8_t>(t.u8(tsSpecials + b) &
                                                       ~t.u8(tsDamagedSpecials + b))}
               << (8 * b);
  const auto works = [working](int special) { return (working >> special & 1) != 0; };
  // Ordered from strongest to weakest, and the first that works ends the search, so they do not
  // add up. Specials 17 and 18 below do: 21 with 18 gives 100 + 25 = 125 against missiles, of
  // which out holds 100.
  for (const auto& [special, bonus] : {std::pair{38, 130}, {21, 100}, {9, 70}}) {
    if (!works(special)) continue;
    if (kind == 1) {
      out = static_cast<std::int16_t>(bonus);
      v += bonus;
    }
    break;
  }
  if (works(17)) v += kind == 0 ? 100 : 50;
  if (works(18)) v += kind == 0 ? 50 : 25;
  return static_cast<std::int16_t>(v);
}

// For missiles the device's 70 and half the best officer bonus are added: with an officer of 15
// that is 70 + 7 = 77. As out is part of the sum, it must come in as 0.
std::int16_t fleetDefensiveBonus(Game& g, int side, int kind, std::int16_t& out) {
  int best = 0;
  eachFleetRecord(g, side, [&](int i, tship t) {
    const int officer = t.i16(tsOfficer);
    if (officer >= 0) best = std::max<int>(best, combatOfficerBonus(g, officer, 6, 7));
    if (kind == 1 && combatShipHasSpecial(g, i, 38)) out = 70;
  });
  if (kind == 1) return static_cast<std::int16_t>(out + best / 2);
  return static_cast<std::int16_t>(best);
}

std::int16_t fleetOrdnanceBonus(Game& g, int side) {
  return static_cast<std::int16_t>(bestOfficerBonus(g, side, 10, 11));
}

void setCombatOrdnanceValues(Game& g) {
  tactical& tc = tacticalOf(g);
  for (const int side : {tc.att, tc.def}) {
    // Keeps the index within the ordnance table. A side without a suitable officer gets the plain
    // 100.
    if (side < 0 || side >= 15) continue;
    tc.ordnance[static_cast<std::size_t>(side)] =
        static_cast<std::int16_t>(100 + fleetOrdnanceBonus(g, side));
  }
}

}  // namespace starmantle::game
