// How dangerous a ship is: its strength against an empire's ships or
// against planetary shields, a score of damage above shields weighed by
// attack against defence and by the hit points left.
#include <algorithm>
#include <array>
#include <bit>

#include "game/ai/analysis.h"
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/design/ship_bonuses.h"
#include "game/galaxy/shipstats.h"
#include "game/turn/tech_designs.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kShieldAbsorption = 0x17F6C1;  // + 59 x class
constexpr std::uint32_t kAistrengthComputerAttack = 0x17FE00;  // + 22 x class
constexpr std::uint32_t kDriveCombatSpeed = 0x17FE92;  // + 46 x class
constexpr std::uint32_t kModPercent = 0x17FD17;        // + 15 x modification bit
constexpr std::uint32_t kPointDefenseLevel = 0x17FD32;
constexpr std::uint32_t kPlanetaryShields = 0x5EAE1;  // 4 x 16-bit
constexpr std::uint32_t kMaxStrength = 64000;

bool aistrengthStrategic(const Game& g) { return g.settings.Data[216] != 0; }

int aistrengthDamage(Game& g, int weapon) { return wpnI16(g, weapon, 22); }
int kind(Game& g, int weapon) { return wpnU8(g, weapon, 12); }

bool aistrengthKnows(const Player& p, int app) {
  return app >= 0 && app < 212 && p.AppStatus[app] == 3;
}

}  // namespace

// Says whether a slot's weapon number may be looked up in the weapon table, which here means 1 to
// 45. A number of 0 or below is passed over silently; a larger one is logged once.
bool fittedWeapon(Game& g, int weapon) {
  if (weapon <= 0) return false;
  if (weapon < 46) return true;
  logOnce(g, "computer players: a weapon outside the weapon table counts as no weapon");
  return false;
}

std::uint16_t bestShipShieldValue(Game& g, int owner) {
  if (owner == 8) return 6;
  if (owner == 9) return 8;
  if (owner < 0 || owner > 7) return 0;
  const int c = bestShipShield(g, owner);
  return static_cast<std::uint16_t>(g.exe->i16(kShieldAbsorption + 59u * static_cast<unsigned>(c)));
}

// Five points per step of drive speed plus the owner's picks: speed 10, a pick 6 of 25 and pick 29
// set give 50 + 25 + 20 = 95. Owners outside 0 to 7 get the drive part alone.
std::int16_t baseGenericDcv(Game& g, int owner) {
  const int drive = bestWarpDrive(g, owner);
  const int c = g.exe->i8(kDriveCombatSpeed + 46u * static_cast<unsigned>(drive));
  if (owner > 7 || owner < 0) return static_cast<std::int16_t>(5 * c);
  const Player& p = g.state->player(owner);
  return static_cast<std::int16_t>(5 * c + p.Picks[6] + (p.Picks[29] != 0 ? 20 : 0));
}

// Looks for the hardest-hitting weapon of kind 0 that the empire knows, that carries flag 4 and
// has been miniaturised far enough. Equal damage leaves the lower number in place; with no match
// the answer is 3, and 4 for owners outside 0 to 7.
int bestPointDefenseWeapon(Game& g, int owner) {
  if (owner > 7 || owner < 0) return 4;
  const Player& p = g.state->player(owner);
  const int least = g.exe->u8(kPointDefenseLevel);
  int best = 3;
  int bestDamage = 0;
  for (int w = 0; w < 40; ++w) {
    const int app = wpnI16(g, w, 10);
    if (!aistrengthKnows(p, app) || (wpnI16(g, w, 26) & 4) == 0 || kind(g, w) != 0) continue;
    if (miniaturizationLevel(g, owner, app) >= least && aistrengthDamage(g, w) > bestDamage)
      best = w, bestDamage = aistrengthDamage(g, w);
  }
  return best;
}

namespace {

// The modification bits that change a weapon's strength.
constexpr std::uint16_t kPercentMods = 1u << 1 | 1u << 2 | 1u << 5 | 1u << 7 | 1u << 8 | 1u << 9 |
                                       1u << 10 | 1u << 11 | 1u << 12 | 1u << 13 | 1u << 14;

std::int16_t modBitPercent(Game& g, int b) {
  return g.exe->i16(kModPercent + 15u * static_cast<unsigned>(b));
}

// Starts at 100 and adds the percentage of each counted bit: bits worth 50 and -25 give 125. With
// reads, the percentages of all counted bits are fetched at the first need and serve later slots
// and ships.
std::int16_t modPercent(Game& g, std::uint16_t mods, shipStrengthReads* reads = nullptr) {
  std::int16_t percent = 100;
  if ((mods & kPercentMods) == 0) return percent;
  if (reads != nullptr && !reads->modsRead) {
    for (int b = 0; b < 16; ++b) {
      if ((kPercentMods >> b & 1) != 0)
        reads->modPercent[static_cast<std::size_t>(b)] = modBitPercent(g, b);
    }
    reads->modsRead = true;
  }
  // The bits set, lowest first (as the sums wrap at 16 bits, the order
  // would not matter anyway).
  for (unsigned rest = mods & kPercentMods; rest != 0; rest &= rest - 1) {
    const int b = std::countr_zero(rest);
    percent = static_cast<std::int16_t>(
        percent + (reads != nullptr ? reads->modPercent[static_cast<std::size_t>(b)]
                                    : modBitPercent(g, b)));
  }
  return percent;
}

// A weapon's damage and kind, kept in reads (when given) for the weapons
// of the table.
struct weaponFacts {
  int damage, kind;
};
weaponFacts weaponFactsOf(Game& g, int w, shipStrengthReads* reads) {
  if (reads == nullptr || w < 0 || w >= shipStrengthReads::kWeapons)
    return {aistrengthDamage(g, w), kind(g, w)};
  const auto at = static_cast<std::size_t>(w);
  if (!reads->weaponRead[at]) {
    reads->damage[at] = static_cast<std::int16_t>(aistrengthDamage(g, w));
    reads->kind[at] = static_cast<std::uint8_t>(kind(g, w));
    reads->weaponRead[at] = true;
  }
  return {reads->damage[at], reads->kind[at]};
}

std::uint16_t withPercent(std::int16_t percent, std::uint16_t strength) {
  // The product fits 32 bits even at the extremes, 32767 * 65535 being just under the limit. The
  // division cuts off the rest: 150 percent of 301 is 451. A negative result becomes 64000 and not
  // 0.
  const std::int32_t v = percent * static_cast<std::int32_t>(strength) / 100;
  return static_cast<std::uint16_t>(v > 64000 || v < 0 ? 64000 : v);
}

// A ship's weapons against the four planetary shields, summed weapon by
// weapon; the shields are read once, at the first weapon.
struct planetaryTally {
  std::array<std::uint32_t, 4> v{};
  std::array<int, 4> shields{};
  bool read = false;
  void readShields(Game& g) {
    for (std::uint32_t j = 0; j < 4; ++j) shields[j] = g.exe->i16(kPlanetaryShields + 2 * j);
    read = true;
  }
  void add(Game& g, int damage, int kind, int working) {
    // The halving comes before the shield: damage 20 of kind 0 against a shield of 5, three
    // working, adds (10 - 5) * 3 = 15. A shield stronger than the damage adds 0 and takes nothing
    // from other weapons.
    if (kind == 0 || kind == 2) damage /= 2;
    if (!read) readShields(g);
    for (std::size_t j = 0; j < 4; ++j) {
      const int e = (damage - shields[j]) * working;
      if (e > 0) v[j] += static_cast<std::uint32_t>(e);
    }
  }
};

// The sums scaled by the hit points left (now) of the whole (most).
std::array<std::uint16_t, 4> byHitsLeft(Game& g, const std::array<std::uint32_t, 4>& v,
                                        std::int64_t most, std::int64_t now) {
  std::array<std::uint16_t, 4> out{};
  if (most == 0) {
    logOnce(g, "Planetary_Shield_Strengths_: a ship without hit points counts 0");
    return out;
  }
  for (std::size_t j = 0; j < 4; ++j)
    out[j] =
        static_cast<std::uint16_t>(std::clamp<std::int64_t>(v[j] * now / most, 0, kMaxStrength));
  return out;
}

}  // namespace

std::uint16_t modifiedWeaponStrength(Game& g, std::uint16_t strength, std::uint16_t mods) {
  return withPercent(modPercent(g, mods), strength);
}

// Works out everything that doesn't depend on the target, so that finishShipStrength can set one
// preparation against many defences and shields. reads carries look-ups over from ship to ship and
// must not outlive a change to what it holds, such as an empire's best shield. planetary is filled
// for an existing ship outside strategic combat and is otherwise left as it was.
shipStrengthParts prepareShipStrength(Game& g, int ship, shipStrengthReads* reads,
                                      std::array<std::uint16_t, 4>* planetary) {
  shipStrengthParts r;
  Ship* sh = g.state->shipAt(ship);
  if (sh == nullptr) return r;
  r.valid = true;
  const int o = sh->Owner;
  r.strategic = aistrengthStrategic(g);
  if (r.strategic) {
    r.attack =
        g.exe->i16(kAistrengthComputerAttack + 22u * static_cast<unsigned>(bestComputer(g, o)));
    if (o >= 0 && o < 8)
      r.attack = static_cast<std::int16_t>(r.attack + g.state->player(o).Picks[7]);
    updateStrategicShip(g, ship);
  } else {
    r.attack = getShipCombatBonuses(g, ship).attack;
  }
  // What a look-up gives for the owner, kept in reads for an empire.
  const auto keptFor = [&](std::array<int, kMaxPlayers> shipStrengthReads::*table, auto lookUp) {
    // A negative entry means not looked up yet. Owners outside the empires have no entry and are
    // looked up each time.
    if (reads == nullptr || o < 0 || o >= kMaxPlayers) return lookUp();
    int& kept = (reads->*table)[static_cast<std::size_t>(o)];
    if (kept < 0) kept = lookUp();
    return kept;
  };
  // Against planets the slot's own weapon counts, as it is.
  const bool bombs = planetary != nullptr && !r.strategic;
  planetaryTally tally;
  if (bombs && reads != nullptr) {
    if (!reads->shieldsRead) {
      tally.readShields(g);
      reads->planetaryShields = tally.shields;
      reads->shieldsRead = true;
    }
    tally.shields = reads->planetaryShields;
    tally.read = true;
  }
  for (const save::WeaponSlot& slot : sh->Design.Weapons) {
    int w = slot.Weapon;
    if (!fittedWeapon(g, w)) continue;
    const int fitted = w;
    const weaponFacts facts = weaponFactsOf(g, w, reads);
    if (bombs) tally.add(g, facts.damage, facts.kind, slot.Working);
    shipStrengthParts::weapon& x = r.weapons[r.nWeapons++];
    const int n = slot.Working;
    x.mods = slot.Mods;
    x.percent = modPercent(g, x.mods, reads);
    if ((x.mods & 0x40) != 0 || w == 13 || w == 34) {
      x.flat = true;
      x.damage = facts.damage * n;
      x.kind = static_cast<std::uint8_t>(facts.kind);
    } else {
      x.multiple = n;
      // Some weapons are counted as three shots of another one. Two working weapons 28 become 27
      // with a multiple of 6; 36 keeps its own damage but also triples. As w is replaced, fitted
      // keeps the slot's own number.
      if (w == 31) {
        w = keptFor(&shipStrengthReads::bestPointDefence,
                    [&] { return bestPointDefenseWeapon(g, o); });
        x.multiple = 3 * n;
      } else if (w == 29 || w == 30) {
        static constexpr int kBombs[] = {3};
        w = o > 7 ? 24 : bestWeapon(g, o, 21, kBombs), x.multiple = 3 * n;
      } else if (w == 28) {
        w = 27, x.multiple = 3 * n;
      } else if (w == 36) {
        x.multiple = 3 * n;
      }
      const weaponFacts stood = w == fitted ? facts : weaponFactsOf(g, w, reads);
      int d = stood.damage;
      // Half as much again, or half, rounded to the nearest: damage 11 becomes 17 with the first
      // modification and 6 with the second. With both set the first wins.
      if (x.mods & 2)
        d += (50 * d + 50) / 100;
      else if (x.mods & 4)
        d = (50 * d + 50) / 100;
      x.damage = d;
      x.kind = static_cast<std::uint8_t>(stood.kind);
    }
    x.ammo = slot.Ammo;
  }
  const int best = keptFor(&shipStrengthReads::bestShield, [&] { return bestShipShield(g, o); });
  // Negative when the ship's shield is better than the owner's best. Each class above takes 10 off
  // the factor: best 2 against a shield of 5 gives -3 and so 70, with 10 the least.
  const auto k = static_cast<std::int16_t>(best - sh->Design.Shield);
  r.shieldFactor = k < 0 ? static_cast<std::uint32_t>(std::max(100 + 10 * k, 10)) : 100;
  if (!r.strategic) {
    const std::int16_t most = maxShipHits(g, ship);
    // The hit points left, as currentShipHits has them without strategic
    // combat.
    const auto h = static_cast<std::int16_t>(most - sh->StructureDamage - sh->ArmorDamage);
    // The curve bends at 100, where both branches give 100: 40 hits left count as 46, and 300 as
    // 150.
    r.hits = h <= 100 ? h + (100 - h) / 10 : (h - 100) / 4 + 100;
    if (bombs) *planetary = byHitsLeft(g, tally.v, most, h);
  }
  return r;
}

std::uint32_t finishShipStrength(const shipStrengthParts& r, std::int16_t targetDcv, int shield) {
  if (!r.valid) return 0;
  const auto a = static_cast<std::int16_t>(r.attack - targetDcv);
  std::uint32_t f = 0;
  for (int i = 0; i < r.nWeapons; ++i) {
    const shipStrengthParts::weapon& x = r.weapons[static_cast<std::size_t>(i)];
    // The shield is taken off each shot before multiplying: damage 12, shield 5 and multiple 6
    // give 42. Multiplying first would let the shield count just once.
    std::uint32_t m = x.flat
                          ? static_cast<std::uint32_t>(x.damage)
                          : static_cast<std::uint32_t>(std::max(x.damage - shield, 0) * x.multiple);
    if (m != 0) {
      switch (x.kind) {
        case 0: {
          // Attack minus defence sets the percentage, with 25 more for a weapon that has a
          // modification. A difference of -60 without one gives -10, which is lifted to 10, so 200
          // becomes 20.
          const int factor =
              std::clamp<int>(static_cast<std::int16_t>(a + (x.mods ? 75 : 50)), 10, 100);
          m = m * static_cast<std::uint32_t>(factor) / 100;
          break;
        }
        case 1:
          m = x.ammo == 2 ? m * 3 / 4 : m;
          break;
        case 2:
          m = m * 3 / 4;
          break;
        case 3:
          m = 0;
          break;
        default:
          break;
      }
    }
    f += withPercent(x.percent, static_cast<std::uint16_t>(m));
  }
  const std::uint32_t s = f * r.shieldFactor / 100;
  // prepareShipStrength doesn't work out hits in strategic combat, so the result stops here.
  if (r.strategic) return std::min(s, kMaxStrength);
  const std::uint32_t t = s * static_cast<std::uint32_t>(r.hits) / 100;
  // A ship that can do damage doesn't fall to 0 through lost hits: s of 1 at 20 hits gives t = 0
  // and the answer 1. A result of 0 is kept for ships that can't hurt the target.
  if (s == 0) return 0;
  if (t <= 1) return 1;
  return std::min(t, kMaxStrength);
}

std::uint32_t shipStrengthVsShield(Game& g, int ship, int target, int shield) {
  const shipStrengthParts r = prepareShipStrength(g, ship);
  if (!r.valid) return 0;
  return finishShipStrength(r, baseGenericDcv(g, target), shield);
}

std::uint32_t shipStrengthVsShips(Game& g, int ship, int player) {
  return shipStrengthVsShield(g, ship, player, bestShipShieldValue(g, player));
}

std::array<std::uint16_t, 4> planetaryShieldStrengths(Game& g, int ship) {
  std::array<std::uint32_t, 4> v{};
  const Ship& sh = g.state->ship(ship);
  if (g.settings.Data[216] == 1) {
    // In this mode weapons don't count, just size: size 3 gives 90, 90, 45 and 30, the last two
    // rounded up where they don't divide evenly.
    const std::uint32_t z = sh.Design.Size;
    v[0] = v[1] = 10 * z * z;
    v[2] = (10 * z * z + 1) / 2;
    v[3] = (10 * z * z + 2) / 3;
  } else {
    planetaryTally tally;
    for (const save::WeaponSlot& slot : sh.Design.Weapons) {
      if (!fittedWeapon(g, slot.Weapon)) continue;
      tally.add(g, aistrengthDamage(g, slot.Weapon), kind(g, slot.Weapon), slot.Working);
    }
    v = tally.v;
  }
  const std::int64_t most = maxShipHits(g, ship);
  const std::int64_t now = currentShipHits(g, ship);
  return byHitsLeft(g, v, most, now);
}

void shipStrengthVsPlanetaryShield(Game& g, int ship, std::int64_t pos) {
  const auto v = planetaryShieldStrengths(g, ship);
  for (std::size_t j = 0; j < 4; ++j) arena(g).setU16(pos + 2 * static_cast<std::int64_t>(j), v[j]);
}

bool shipHasStealthDevice(const State& s, int ship) {
  const Ship& sh = s.ship(ship);
  // A device counts when its bit is set in Specials and clear in DamagedSpecials at the same
  // place, so a damaged one is passed over; one working device of the three is enough.
  const auto working = [&](int byte, int bit) {
    return (sh.Design.Specials[static_cast<std::size_t>(byte)] >> bit & 1) != 0 &&
           (sh.DamagedSpecials[static_cast<std::size_t>(byte)] >> bit & 1) == 0;
  };
  return working(3, 7) || working(0, 6) || working(2, 7);
}

}  // namespace starmantle::game
