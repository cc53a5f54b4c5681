// Loading the state's ships into the battle's records.
#include "game/combat/load.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

#include "game/combat/ship_stats.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/galaxy/shipstats.h"
#include "game/turn/tech_designs.h"

namespace starmantle::game {
namespace {

// Offsets into the executable's image. A table entry lies at the base plus its stride times the
// index, so size 2 is read 72 bytes on.
constexpr std::uint32_t kHullMarines = 0x18001E + 4;  // + 36 x size
constexpr std::uint32_t kLoadHullWords = 0x180024;    // + 36 x size + word
// Byte offsets within a hull's entry, passed to hullWord as its word argument.
constexpr int kHullComputerPoints = 4, kLoadHullDrivePoints = 6, kHullShieldPoints = 8;
constexpr std::uint32_t kShieldStrength = 0x17F6C1;  // + 59 x class
constexpr std::uint32_t kSpecialSpace = 0x17EEE8;    // + 47 x special + 2 x size
constexpr std::uint32_t kComputerAttack = 0x17FE00;  // + 22 x class
// Limits for indexes into the image's tables; beyond them a read would return bytes of something
// else.
constexpr int kLoadHullSizes = 6, kShieldClasses = 6, kComputerClasses = 6, kArmourClasses = 7;
constexpr int kDriveClasses = 7, kLoadCrewLevels = 5, kWeapons = 46;
constexpr int kDoomStarPicture = 43;

// A value of the save that indexes a classic table: outside it, the value
// reads as 0 (empty), logged once.
int checked(Game& g, int value, int limit, std::string_view what) {
  if (value >= 0 && value < limit) return value;
  logOnce(g, fmt::format("combat: a ship's {} {} is outside the classic table; read as 0", what,
                         value));
  return 0;
}

int hullWord(Game& g, int size, int word) {
  if (size < 0 || size >= kLoadHullSizes) return 0;
  return g.exe->i16(kLoadHullWords + 36u * static_cast<unsigned>(size) +
                    static_cast<unsigned>(word));
}

// A damaged special keeps its fitted bit, so both bit sets have to be looked at.
bool fittedAndWorking(tship t, int s) {
  return t.testBit(tsSpecials, s) && !t.testBit(tsDamagedSpecials, s);
}

int ammoSpace(int ammo) {
  switch (ammo) {
    case 2:
      return 10;
    case 5:
      return 20;
    case 10:
      return 30;
    case 15:
      return 35;
    case 20:
      return 40;
    default:
      return 0;
  }
}

// A weapon's own part of its space: the weapon record's space with its
// ammunition's, and whether it is a beam (arcs add to a beam's space).
struct weaponSpaceParts {
  // Stays false for an empty mount or a weapon number outside the table, and the space then comes
  // out as 0.
  bool valid = false;
  int base = 0;
  bool beam = false;
};
weaponSpaceParts weaponSpacePartsOf(Game& g, int weapon, int ammo) {
  if (weapon < 0 || weapon >= kWeapons) return {};
  return {true, combatWeaponI16(g, weapon, 14) + ammoSpace(ammo),
          combatWeaponU8(g, weapon, 12) == 0};
}
// The space with the mount's arcs and modifications.
std::int16_t weaponSpaceWithMods(Game& g, const weaponSpaceParts& p, int arc, std::uint16_t mods) {
  if (!p.valid) return 0;
  const int special = bonusForSpecialMods(g, mods).space;
  // Arc bits 2 and 4 are tested before 0x10, so an arc holding both kinds adds 25, not 50.
  const int extra = !p.beam ? 0 : (arc & 6) ? 25 : (arc & 0x10) ? 50 : 0;
  const int regular = bonusForRegularMods(g, mods).space;
  // Special modifications scale the base first; the arc and regular percentages are then added
  // together and applied once. Base 10 with special 150 and extra 50 gives 15, then 22. Each
  // division drops its fraction, so the order affects the result.
  return static_cast<std::int16_t>(p.base * special / 100 * (extra + regular + 100) / 100);
}

}  // namespace

// Fills record i from the saved ship in an order the later steps rely on: design fields and mounts
// first, then the system points worked out from them, then the damage taken off those points, and
// last the shields and devices. The memo may be null.
void loadCombatShip(Game& g, int ship, int i, internalSpaceMemo* memo) {
  const Ship* sp = g.state->shipAt(ship);
  if (sp == nullptr) {
    logOnce(g, fmt::format("combat: ship {} to load is outside the state", ship));
    return;
  }
  const Ship& S = *sp;
  const save::Design& D = S.Design;
  tship t = tsp(g, i);

  // Copies up to the name's first zero and writes a new terminator after it.
  const auto end = std::ranges::find(D.Name, 0);
  std::copy(D.Name.begin(), end, t.bytes().begin() + tsName);
  t.set8(tsName + static_cast<int>(end - D.Name.begin()), 0);

  const int owner = static_cast<std::uint8_t>(S.Owner);
  t.set8(tsOwner, owner);
  t.set8(tsBuilder, D.Builder);
  t.set16(tsShipIndex, ship);
  t.set8(tsShieldType, checked(g, D.Shield, kShieldClasses, "shield"));
  t.set8(tsComputer, checked(g, D.Computer, kComputerClasses, "computer"));
  // Owners above 7 do not use the design's drive but the one bestWarpDrive gives for the owner.
  t.set8(tsDrive,
         owner > 7 ? bestWarpDrive(g, owner) : checked(g, D.Drive, kDriveClasses, "drive"));
  t.set8(tsCombatSpeed, D.CombatSpeed);
  t.set8(tsState, 0);
  const int size = checked(g, D.Size, kLoadHullSizes, "hull size");
  t.set8(tsSize, size);
  for (int b = 0; b < 5; ++b) {
    t.set8(tsSpecials + b, D.Specials[static_cast<std::size_t>(b)]);
    t.set8(tsDamagedSpecials + b, S.DamagedSpecials[static_cast<std::size_t>(b)]);
  }

  for (int k = 0; k < 8; ++k) {
    const save::WeaponSlot& w = D.Weapons[static_cast<std::size_t>(k)];
    const int weapon = w.Weapon == 0 ? 0 : checked(g, w.Weapon, kWeapons, "weapon");
    // A weapon number outside the table empties the mount, count included, so no working weapons
    // remain on weapon 0.
    const int count = weapon == 0 && w.Weapon != 0 ? 0 : w.Working;
    setWeaponMount(t, k, weapon, w.Mods, w.Ammo, count, w.Arc == 16 ? 15 : w.Arc);
    const int m = tw(k);
    // Class 1 keeps the ammunition of the design, class 2 starts with none, and the others take
    // theirs from the weapon record.
    switch (combatWeaponU8(g, weapon, 12)) {
      case 1:
        break;
      case 2:
        t.set16(m + mountAmmo, 0);
        break;
      default:
        t.set16(m + mountAmmo, combatWeaponU8(g, weapon, 13));
        break;
    }
    // Weapon 33 keeps one pool for the whole mount: 4 shots each with 3 working make 12.
    if (weapon == 33) t.set16(m + mountAmmo, t.i16(m + mountAmmo) * count);
  }
  for (int k = 0; k < 8; ++k) t.set8(tsSpecialOn + k, 1);
  t.set8(tsCrewLevel, checked(g, S.CrewLevel, kLoadCrewLevels, "crew level"));

  int officer = S.Officer;
  // A leader who is missing or whose ETA is not 0 does not count, and every such case is stored as
  // -1.
  if (officer >= 0) {
    const Leader* l = g.state->leaderAt(officer);
    if (l == nullptr || l->ETA != 0) officer = -1;
  } else {
    officer = -1;
  }
  t.set16(tsOfficer, officer);

  // 255 stays for designs of another type and for owners above 8. Otherwise the hull's table value
  // is used, doubled by a working special 36, which is why the specials are copied earlier.
  int marines = 255;
  if (D.Type == 0 && owner <= 8) {
    marines = g.exe->u8(kHullMarines + 36u * static_cast<unsigned>(size));
    if (fittedAndWorking(t, 36)) marines *= 2;
  }
  t.set8(tsMarines, marines);

  const int structure = shipStructure(g, ship);
  t.set16(tsStructure, structure);
  t.set16(tsArmorHits, shipArmorHits(g, ship) - S.ArmorDamage);
  t.set8(tsArmor, checked(g, D.Armor, kArmourClasses, "armour"));
  // Damage above the structure is cut to one point less than it: 120 against 100 loads as 99,
  // which isCombatShipDead does not count as destroyed.
  t.set16(tsStructureDamage,
          S.StructureDamage > structure ? structure - 1 : static_cast<int>(S.StructureDamage));
  t.set16(tsPicture,
          size == 5 && owner < 8 ? kDoomStarPicture : static_cast<std::int8_t>(D.Picture));
  t.set8(tsRetreat, 0);
  // Needs size, shield, drive, specials and mounts in place. It sets the hits to their maxima, so
  // the saved damage must be applied after it.
  initInternalSpaceRec(g, t, memo);

  // Shield and drive damage are percentages, so 30 damage on 50 points leaves 35. Computer damage
  // is taken off in points.
  t.set16(systemHits(sysShield), (100 - S.ShieldDamage) * t.i16(systemMax(sysShield)) / 100);
  t.set16(systemHits(sysDrive), (100 - S.DriveDamage) * t.i16(systemMax(sysDrive)) / 100);
  t.set16(systemHits(sysComputer), t.i16(systemMax(sysComputer)) - S.ComputerDamage);
  const std::int16_t shield = calcCombatShieldMax(g, i);
  t.set16(tsShieldMax, shield);
  // The four arcs start the battle at full strength.
  for (int arc = 0; arc < 4; ++arc) t.set16(tsShields + 2 * arc, shield);
  initSpecialDevices(g, i);
}

// The key must hold every record field that initInternalSpaceRec reads. A new input left out here
// would let recall return points worked out for a different ship.
internalSpaceMemo::key internalSpaceMemo::keyOf(tship t) {
  const std::span<const std::uint8_t> b = t.bytes();
  key k;
  auto out = k.begin();
  *out++ = b[tsSize];
  *out++ = b[tsShieldType];
  *out++ = b[tsDrive];
  // Takes the whole run of bytes between the two fields, so it depends on the record's layout.
  out = std::copy(b.begin() + tsSpecials, b.begin() + tsStructure, out);
  std::copy_n(b.begin() + tsDamagedSpecials, 5, out);
  return k;
}

bool internalSpaceMemo::recall(const key& k, tship t) const {
  for (int e = 0; e < n_; ++e) {
    const entry& x = kept_[static_cast<std::size_t>(e)];
    if (x.inputs != k) continue;
    // The caller returns at once after a match, so the copied block has to supply the hits as well
    // as the maxima.
    std::ranges::copy(x.points, t.bytes().begin() + tsSystemsMax);
    return true;
  }
  return false;
}

// Does not look for an equal key, because it is called only after recall has found none.
void internalSpaceMemo::keep(const key& k, tship t) {
  entry& x = kept_[static_cast<std::size_t>(next_)];
  x.inputs = k;
  std::copy_n(t.bytes().begin() + tsSystemsMax, kPoints, x.points.begin());
  // The entries form a ring: once all are used, the oldest is overwritten, while n_ stays at
  // kKept.
  next_ = (next_ + 1) % kKept;
  n_ = std::min(n_ + 1, kKept);
}

void initInternalSpaceRec(Game& g, tship t, internalSpaceMemo* memo) {
  internalSpaceMemo::key inputs;
  if (memo) {
    inputs = internalSpaceMemo::keyOf(t);
    if (memo->recall(inputs, t)) return;
  }
  const int size = t.u8(tsSize);
  // Without a drive the points are 0; a working special 27 triples them otherwise.
  int drive = t.u8(tsDrive) != 0 ? hullWord(g, size, kLoadHullDrivePoints) : 0;
  if (fittedAndWorking(t, 27)) drive *= 3;
  t.set16(systemMax(sysDrive), drive);
  t.set16(systemMax(sysComputer), hullWord(g, size, kHullComputerPoints));
  // The mounts' weapon fields first, then their modifications: the weapon
  // records and the modification records share a slot of the image's
  // table cache, so reading them mount by mount would fetch both tables
  // again for every mount.
  std::array<weaponSpaceParts, 8> parts;
  for (int k = 0; k < 8; ++k) {
    const int m = tw(k);
    if (t.i16(m + mountWeapon) > 0)
      parts[static_cast<std::size_t>(k)] =
          weaponSpacePartsOf(g, t.i16(m + mountWeapon), t.i16(m + mountAmmo));
  }
  for (int k = 0; k < 8; ++k) {
    const int m = tw(k);
    int each = 0, total = 0;
    if (t.i16(m + mountWeapon) > 0) {
      const int w = weaponSpaceWithMods(g, parts[static_cast<std::size_t>(k)], t.u8(m + mountArc),
                                        t.u16(m + mountMods));
      // One weapon has a tenth of its space in points, but at least 1: space 37 gives 3 and space
      // 8 gives 1. The mount's total multiplies that by its count.
      each = std::max(w / 10, 1);
      total = each * t.u8(m + mountCount);
    }
    t.set16(systemMax(sysMountTotal + k), total);
    t.set16(systemMax(sysMountEach + k), each);
  }
  int slot = 0;
  for (int k = 0; k < 8; ++k) t.set16(systemMax(sysSpecial + k), 0);
  // The working specials 0 to 38 in order, taken from their bits.
  std::uint64_t working = 0;
  for (int b = 0; b < 5; ++b)
    working |= std::uint64_t{static_cast<std::uint8_t>(t.u8(tsSpecials + b) &
                                                       ~t.u8(tsDamagedSpecials + b))}
               << (8 * b);
  working &= (std::uint64_t{1} << 39) - 1;
  // Clearing the lowest set bit moves on to the next special in rising order. With more than eight
  // working, the highest ones get no slot.
  for (; working != 0 && slot < 8; working &= working - 1) {
    const int s = std::countr_zero(working);
    int points = 0;
    // The specials named here still take up a slot, but with 0 points.
    if (s != 4 && s != 11 && s != 14 && s != 24 && s != 27 && size < kLoadHullSizes) {
      const std::uint32_t at =
          kSpecialSpace + 47u * static_cast<unsigned>(s) + 2u * static_cast<unsigned>(size);
      points = std::max(g.exe->i16(at) / 10, 1);
    }
    // A slot number is not a special's number: with specials 3 and 20 working, slot 1 is special
    // 20. Code that maps slots back must count in the same order.
    t.set16(systemMax(sysSpecial + slot++), points);
  }
  t.set16(systemMax(sysShield), t.u8(tsShieldType) != 0 ? hullWord(g, size, kHullShieldPoints) : 0);
  // Everything starts undamaged; loadCombatShip lowers the shield, drive and computer hits
  // afterwards.
  for (int k = 0; k < kSystems; ++k) t.set16(systemHits(k), t.i16(systemMax(k)));
  // Kept last, when both maxima and hits are final.
  if (memo) memo->keep(inputs, t);
}

// Gives the space of one weapon without a battle record; a weapon number outside the table gives
// 0.
std::int16_t oneWeaponSpaceWithoutMLevel(Game& g, int weapon, int arc, int ammo,
                                         std::uint16_t mods) {
  return weaponSpaceWithMods(g, weaponSpacePartsOf(g, weapon, ammo), arc, mods);
}

std::int16_t calcCombatShieldMax(Game& g, int i) {
  const tship t = tsp(g, i);
  const int type = t.u8(tsShieldType);
  if (type == 0) return 0;
  const int size = t.u8(tsSize);
  const int strength =
      type < kShieldClasses ? g.exe->i16(kShieldStrength + 59u * static_cast<unsigned>(type)) : 0;
  // The size factor is 1 to 5 for sizes 0 to 4 and 7 for size 5. Size 5 with strength 3 gives 7 *
  // 3 * 5 = 105.
  int v = (size + 1 + (size > 4 ? 1 : 0)) * strength * 5;
  // A nebula removes the shield unless special 13 works. The bonus of special 20 follows and
  // cannot bring it back; without a nebula it turns 105 into 157.
  if (tacticalOf(g).nebula != 0 && !fittedAndWorking(t, 13)) v = 0;
  if (fittedAndWorking(t, 20)) v = v * 3 / 2;
  return static_cast<std::int16_t>(v);
}

void initSpecialDevices(Game& g, int i) {
  tship t = tsp(g, i);
  // -1 means no holder, the value combatShipIsFunctional looks for; 0 would be a record number.
  t.set8(tsStasisHolder, -1);
  t.set8(tsBhgHolder, -1);
  t.set8(tsBhgTurns, 0);
  t.set16(tsAbsorberCharge, 0);
  t.set16(tsWebDamage, 0);
  t.set8(tsTurnFlags, 0);
  t.set8(tsTurnFlags2, 0);
  t.set8(tsTractorTarget, 255);
  t.set8(tsDeviceCharge, 0);
  // Special 6 goes before 23, so a ship with both gets state 1 and keeps the charge of 0 set
  // above.
  if (fittedAndWorking(t, 6)) {
    t.set8(tsDeviceState, 1);
  } else if (fittedAndWorking(t, 23)) {
    t.set8(tsDeviceState, 4);
    t.set8(tsDeviceCharge, 10);
  } else {
    t.set8(tsDeviceState, 0);
  }
  for (int k = 0; k < 8; ++k) {
    const int m = tw(k);
    const int weapon = t.i16(m + mountWeapon);
    if (weapon <= 0 || weapon >= kWeapons) continue;
    const int kind = combatWeaponU8(g, weapon, 12);
    // Special 16 acts on class 0 mounts and special 12 on class 1. Other mounts keep the mode they
    // already have.
    if ((kind == 0 && fittedAndWorking(t, 16)) || (kind == 1 && fittedAndWorking(t, 12)))
      t.set8(m + mountMode, 1);
  }
}

std::int16_t computerBonus(Game& g, int i) {
  const tship t = tsp(g, i);
  // A computer shot down to 0 hits, or loaded with more damage than points, gives no bonus
  // whatever its class.
  if (t.i16(systemHits(sysComputer)) <= 0) return 0;
  const int c = t.u8(tsComputer);
  if (c >= kComputerClasses) return 0;
  return g.exe->i16(kComputerAttack + 22u * static_cast<unsigned>(c));
}

}  // namespace starmantle::game
