// The defended planet: record 0 from the attacked colony, its orbital
// station, the Artemis net and the tactical bombardment.
#include "game/combat/planet.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "clib/qsort.h"
#include "game/ai/aidesign.h"
#include "game/ai/aidesign_data.h"
#include "game/ai/services.h"
#include "game/combat/bonuses.h"
#include "game/combat/damage.h"
#include "game/combat/fire.h"
#include "game/combat/geometry.h"
#include "game/combat/load.h"
#include "game/combat/services.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/combatview/screen.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/galaxy/poplimits.h"
#include "game/galaxy/shipstats.h"
#include "game/turn/tech_designs.h"

namespace starmantle::game {
namespace {

// The planetary shields' strength bytes, by building.
constexpr std::uint32_t kShield28 = 0x14AA5, kShield24 = 0x14AA8, kShield23 = 0x14AAB;
// The hull table's rows from their marines byte: +0 marines, +2 base
// armour, +4 structure; the weapon budget two bytes before the row.
constexpr std::uint32_t kHullRow = 0x180022, kHullBudget = 0x180020;
constexpr std::uint32_t kArmourPercent = 0x17F642;  // + 15 x armour class
constexpr std::uint32_t kArtemisChance = 0x180EC8;  // + 2 x hull size 0..5
constexpr int kPlanetArmourClasses = 7, kArtemisSizes = 6;
// The records a battle holds: the planet and 208 others.
constexpr int kMaxBombardShips = 208;

// The weapon modification records whose miniaturisation thresholds fit
// the defences' weapons.
enum : int {
  modHeavy = 3,  // below: mods 2, else 10
  modPointDefence = 4,
  modContinuous = 5,  // 0x20
  modNoRange = 6,     // 0x40
  modMissileA = 11,   // 0x800
  modMissileB = 12,   // 0x1000
};

// Only status 3 counts as known, and a player index without a player knows nothing. The
// application number is not range-checked, so it must be a valid index.
bool planetKnows(Game& g, int player, int app) {
  const Player* p = g.state->playerAt(player);
  return p != nullptr && p->AppStatus[static_cast<std::size_t>(app)] == 3;
}

// The result is compared with modLevelNeeded to decide which weapon modifications a mount gets.
int level(Game& g, int player, int weapon) {
  return miniaturizationLevel(g, player, weaponApp(g, weapon));
}

// Classes outside 0..6 add nothing, which keeps the read inside the seven rows of the table.
int armourPercent(Game& g, int armour) {
  if (armour < 0 || armour >= kPlanetArmourClasses) return 0;
  return g.exe->i16(kArmourPercent + 15u * static_cast<unsigned>(armour));
}

// Rows are 36 bytes apart, so kind 6 starts at 0x180022 + 216 = 0x1800FA. The kind is not checked
// here; callers must first make sure it is 6, 7 or 8.
std::uint32_t hullRow(int kind) { return kHullRow + 36u * static_cast<unsigned>(kind); }

int missileLevelMods(Game& g, int L) {
  return (L >= modLevelNeeded(g, modMissileB) ? 0x1000 : 0) |
         (L >= modLevelNeeded(g, modMissileA) ? 0x800 : 0);
}

// Raised to at least 1 because the callers divide a weapon budget by it.
int space(Game& g, int player, int weapon, int count, int arc, int ammo, int mods) {
  return std::max<std::int32_t>(
      weaponSpace(g, player, weapon, count, arc, ammo, static_cast<std::uint16_t>(mods)), 1);
}

// A weapon number of 0 marks an empty mount. All eight are wiped before a record is armed, since
// it may still hold mounts from an earlier load that the new one would not overwrite.
void clearMounts(tship t) {
  std::fill_n(t.bytes().begin() + tsMounts, 8 * kMountSize, std::uint8_t{0});
}

void clearSpecials(tship t) {
  for (int b = 0; b < 5; ++b) {
    t.set8(tsSpecials + b, 0);
    t.set8(tsDamagedSpecials + b, 0);
  }
}

void setShields(tship t, int v) {
  for (int arc = 0; arc < 4; ++arc) t.set16(tsShields + 2 * arc, v);
}

}  // namespace

// The caller's `next` carries on from group to group. 198 weapons at 99 each take two mounts, 100
// take one of 99 and one of 1. The test comes after the body, which is how a count of 0 still gets
// its mount.
void fillMountGroup(tship t, int& next, int weapon, int mods, int ammo, int count, int each) {
  do {
    if (next >= 8) return;
    const int c = std::min(count, each);
    setWeaponMount(t, next++, weapon, mods, ammo, c, 15);
    count -= c;
  } while (count > 0);
}

void sortShipsLargestFirst(Game& g, std::span<std::int16_t> ships) {
  const State& s = *g.state;
  // Subtracting a's size from b's puts larger hulls first. Only the indices move; the ships in the
  // state stay where they are.
  clib::Qsort(ships, 2, [&](std::int16_t a, std::int16_t b) {
    return s.ship(b).Design.Size - s.ship(a).Design.Size;
  });
}

// Both loaders read the defender from the tactical data, so tc.def must be set before the call.
// Without a colony, record 0 gets state 5, the value applyTacticalArtemisNet counts as dead, and n
// stays as it is.
Result<void> loadColonyDefense(Game& g, int colony) {
  tactical& tc = tacticalOf(g);
  if (colony < 0) {
    tship t = tsp(g, 0);
    t.set8(tsOwner, 8);
    t.set8(tsBuilder, 8);
    t.set16(tsShipIndex, -1);
    t.set8(tsState, 5);
    return {};
  }
  loadTacticalColony(g, colony);
  // The colony's picture belongs to the combat screen, which battles
  // without a screen do not load.
  if (combatScreenOf(g) != nullptr)
    if (auto r = loadCombatColonyPicture(g, colony); !r) return r;
  const Colony& c = g.state->colony(colony);
  int kind = 0;
  // The order of the tests is the priority: building 40, then 8, then 41. A colony with both 8 and
  // 41 gets kind 7 alone.
  if (c.Buildings[40] != 0)
    kind = 6;
  else if (c.Buildings[8] != 0)
    kind = 7;
  else if (c.Buildings[41] != 0)
    kind = 8;
  if (kind != 0) {
    // The station is written into record n, so n may be raised only afterwards.
    loadCombatSatelite(g, kind);
    ++tc.n;
  }
  return {};
}

void loadTacticalColony(Game& g, int colony) {
  const Colony& c = g.state->colony(colony);
  const int o = static_cast<std::uint8_t>(c.Owner);
  const int d = tacticalOf(g).def;
  tship t = tsp(g, 0);

  // The name field holds 29 bytes and a closing zero.
  std::fill_n(t.bytes().begin() + tsName, 30, std::uint8_t{0});
  const std::string name = planetNameNoPrime(g, c.Planet);
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 29), t.bytes().begin() + tsName);
  t.set16(tsShipIndex, -1);
  t.set8(tsDrive, 0);
  t.set16(tsOfficer, -1);
  t.set8(tsRetreat, 0);
  t.set8(tsOwner, o);
  t.set8(tsBuilder, o);

  // One building decides both type and strength, tested in the order 28, 23, 24; further shield
  // buildings add nothing.
  int type = 0, strength = 0;
  if (c.Buildings[28] != 0) {
    type = 28;
    strength = g.exe->u8(kShield28);
  } else if (c.Buildings[23] != 0) {
    type = 23;
    strength = g.exe->u8(kShield23);
  } else if (c.Buildings[24] != 0) {
    type = 24;
    strength = g.exe->u8(kShield24);
  }
  t.set8(tsShieldType, type);
  t.set16(tsShieldMax, strength);
  setShields(t, strength);
  // Only the first arc gets the addition, so it can stand above tsShieldMax. A planetary strength
  // of 10 and a ship shield of 4 give arcs of 14, 10, 10 and 10. It must follow setShields, which
  // would overwrite it.
  t.add16(tsShields, shieldStr(g, bestShipShield(g, d)));

  t.set8(tsComputer, bestComputer(g, o));
  t.set8(tsSize, 5);
  t.set8(tsState, 0);
  t.set8(tsArmor, bestArmor(g, o));
  clearSpecials(t);
  clearMounts(t);

  int next = 0;
  // Nothing here stops at the eighth mount. The buildings below add at most 2 + 1 + 2 + 2 = 7, and
  // a further group has to keep the total within eight.
  auto add = [&](int weapon, int mods, int ammo, int count) {
    setWeaponMount(t, next++, weapon, mods, ammo, count, 15);
  };
  if (c.Buildings[27] != 0) {
    const int B = bestBeamWeapon(g, o);
    const int L = level(g, d, B);
    // Bit 2 is set at every level and 8 joins it once the modHeavy level is reached, hence 2 or
    // 10. With all four levels reached the sum is 0x10 | 10 | 0x40 | 0x20 = 0x7A.
    int mods = (L >= modLevelNeeded(g, modPointDefence) ? 0x10 : 0) |
               (L < modLevelNeeded(g, modHeavy) ? 2 : 10) |
               (L >= modLevelNeeded(g, modNoRange) ? 0x40 : 0) |
               (L >= modLevelNeeded(g, modContinuous) ? 0x20 : 0);
    // Drops the modifications this weapon does not allow. It must come before the division below,
    // because the space is worked out for the final set.
    mods &= static_cast<std::uint16_t>(wpnI16(g, B, 26));
    // As many as fit into 225: a space of 20 gives 11. A weapon larger than the budget gives a
    // count of 0 but still uses a mount. Ammunition of -1 is never counted down by the
    // bombardment's reload.
    add(B, mods, -1, 225 / space(g, d, B, 1, 1, 1, mods));
    const int P = bestPointDefenseWeaponBySize(g, o);
    const int L2 = level(g, d, P);
    // Bit 4 is always set and 16 is added from the modPointDefence level on, giving 4 or 20.
    // Neither overlaps 0x40, so adding works like OR.
    int pmods = (L2 >= modLevelNeeded(g, modNoRange) ? 0x40 : 0) +
                (L2 < modLevelNeeded(g, modPointDefence) ? 4 : 20);
    pmods &= static_cast<std::uint16_t>(wpnI16(g, P, 26));
    add(P, pmods, -1, 75 / space(g, d, P, 1, 1, 1, pmods));
  }
  if (c.Buildings[42] != 0) add(38, 0, -1, 1);
  if (c.Buildings[47] != 0) {
    // Application 83 is tested before 31, so an owner with both gets weapon 29. The count goes
    // into each of two mounts, making 4, 6 or 10 in all.
    int weapon = 31, count = 5;
    if (planetKnows(g, o, 83)) {
      weapon = 29;
      count = 2;
    } else if (planetKnows(g, o, 31)) {
      weapon = 30;
      count = 3;
    }
    add(weapon, 0, 1, count);
    add(weapon, 0, 1, count);
  }
  if (c.Buildings[26] != 0) {
    const int M = bestMissileWeaponNT(g, o);
    const int mods = missileLevelMods(g, level(g, d, M));
    const int v = 300 / space(g, d, M, 1, 16, 5, mods);
    const int ammo = wpnU8(g, M, 12) == 1 ? 125 : 0;
    // A space of 27 gives 300 / 27 = 11, split into two mounts of 5 with the odd one dropped. A
    // space of 30 gives 10, which stays in one mount.
    if (v > 10) {
      add(M, mods | 0x400, ammo, v / 2);
      add(M, mods | 0x400, ammo, v / 2);
    } else {
      add(M, mods | 0x400, ammo, v);
    }
  }
  // Has to follow every add above, since `next` tells whether the planet is armed at all. A mount
  // with a count of 0 counts as well.
  if (next > 0 && planetKnows(g, d, 26)) t.setBit(tsSpecials, 5);

  // tacticalBombardment reads its hits from this field after the last round, so it has to start
  // from 0.
  t.set16(tsStructure, 0);
  t.set8(tsCrewLevel, 1);
  t.set8(tsMarines, 0);
  t.set16(tsStructureDamage, 0);
  t.set16(tsSpeed, 0);
  initInternalSpaceRec(g, t);
  // Zeroed after initInternalSpaceRec, so that nothing the call sets for the shield system
  // remains. The planet's shield lives only in the arcs and tsShieldMax.
  t.set16(systemMax(sysShield), 0);
  t.set16(systemHits(sysShield), 0);
}

// Writes into record n without raising it. A kind outside 6..8 is logged and leaves structure and
// budget at 0, while armour points, size and picture keep what the record held.
void loadCombatSatelite(Game& g, int kind) {
  const tactical& tc = tacticalOf(g);
  const int d = tc.def;
  const int i = tc.n;
  tship t = tsp(g, i);

  t.set8(tsComputer, bestComputer(g, d));
  const int armour = bestArmor(g, d);
  t.set8(tsArmor, armour);
  const int pct = armourPercent(g, armour);

  int structure = 0, b = 0, m = 0;
  if (kind >= 6 && kind <= 8) {
    const std::uint32_t row = hullRow(kind);
    structure = g.exe->i16(row + 4);
    const int base = g.exe->i16(row + 2);
    // The armour class raises the base by its percentage: 300 at 50 % gives 450.
    t.set16(tsArmorHits, base + pct * base / 100);
    int budget = g.exe->i16(kHullBudget + 36u * static_cast<unsigned>(kind));
    // Application 89 adds a quarter, so 1500 becomes 1875. The halves below are then 937 for beams
    // and 938 for missiles; the second is taken as the remainder so that no point is lost to
    // rounding.
    if (planetKnows(g, d, 89)) budget = budget * 5 / 4;
    t.set8(tsSize, kind - 4);
    t.set16(tsPicture, kind + 34);
    b = budget / 2;
    m = budget - budget / 2;
  } else {
    logOnce(g, fmt::format("Load_Combat_Satelite_: station kind {} has no hull row", kind));
  }

  t.set16(tsShipIndex, -1);
  t.set8(tsDrive, 0);
  t.set8(tsOwner, d);
  t.set8(tsBuilder, d);
  t.set8(tsShieldType, bestShipShield(g, d));
  t.set8(tsState, 0);
  clearSpecials(t);

  // Triples the armour points already written above, so it cannot move before them.
  if (planetKnows(g, d, 82)) {
    t.setBit(tsSpecials, 14);
    t.set16(tsArmorHits, t.i16(tsArmorHits) * 3);
  }
  if (planetKnows(g, d, 56)) t.setBit(tsSpecials, 27);
  // The two specials set directly count towards the limit of eight that `give` enforces.
  int given = (planetKnows(g, d, 82) ? 1 : 0) + (planetKnows(g, d, 56) ? 1 : 0);
  auto give = [&](int app, int special) {
    if (given < 8 && planetKnows(g, d, app)) {
      t.setBit(tsSpecials, special);
      ++given;
      return true;
    }
    return false;
  };
  give(161, 30);
  give(81, 13);
  give(112, 20);
  // Takes only the first known of 199, 111 and 57. At most five specials have been given by now,
  // so a false result means the application is unknown and not that the limit was met.
  if (!give(199, 38) && !give(111, 21)) give(57, 9);
  // The order matters once the limit bites. If 82, 56, 161, 81, 112 and 199 are all known, two
  // places remain: 196 and 159 take them and 26 gets nothing.
  for (const auto& [app, special] :
       {std::pair{196, 37}, {159, 29}, {26, 5}, {85, 15}, {175, 32}, {1, 1}, {151, 25}, {190, 35}})
    give(app, special);

  // The percentage comes first, then the tripling for special 27, which must already be set. 400
  // at 50 % gives 600, then 1800. The cap keeps the result within the signed 16-bit field.
  structure += pct * structure / 100;
  if (t.testBit(tsSpecials, 27)) structure *= 3;
  t.set16(tsStructure, std::min(structure, 32767));

  clearMounts(t);
  int next = 0;
  const int beam = bestBeamWeapon(g, d);
  // Half the beam budget goes to this group and a quarter to each of the next two. The caps of 99,
  // 198, 198 and 90 fill at most 1 + 2 + 2 + 3 = 8 mounts, so no group is cut short. The lower
  // bound gives even a station without a budget one weapon of each group.
  fillMountGroup(t, next, beam, 2, -1, std::clamp((b / 2) / space(g, d, beam, 1, 15, 0, 2), 1, 99),
                 99);
  fillMountGroup(t, next, beam, 0, -1, std::clamp((b / 4) / space(g, d, beam, 1, 15, 0, 0), 1, 198),
                 99);
  const int pd = bestPointDefenseWeaponBySize(g, d);
  fillMountGroup(t, next, pd, 4, -1, std::clamp((b / 4) / space(g, d, pd, 1, 15, 0, 4), 1, 198),
                 99);
  const int missile = bestMissileWeaponNT(g, d);
  const int mods = 0x400 | missileLevelMods(g, level(g, d, missile));
  fillMountGroup(t, next, missile, mods, wpnU8(g, missile, 12) == 1 ? 20 : 0,
                 std::clamp(m / space(g, d, missile, 1, 15, 20, 0), 1, 90), 30);

  for (int k = 0; k < 8; ++k) t.set8(tsSpecialOn + k, 1);
  t.set8(tsCrewLevel, 1);
  t.set16(tsOfficer, -1);
  t.set16(tsSpeed, 0);
  t.set16(tsStructureDamage, 0);
  t.set8(tsRetreat, 0);
  t.set8(tsMarines, kind >= 6 && kind <= 8 ? g.exe->u8(hullRow(kind)) : 0);
  initInternalSpaceRec(g, t);
  // Done last, since the call is given only the record's number and the fields above have to be in
  // place. Shield type 0 means no shield at all.
  const int shield = t.u8(tsShieldType) != 0 ? calcCombatShieldMax(g, i) : 0;
  t.set16(tsShieldMax, shield);
  setShields(t, shield);
}

// Each attacker costs one random draw, and a hit one a second for the damage. Adding or reordering
// draws changes the outcome for the ships after it under the same seed.
bool applyTacticalArtemisNet(Game& g) {
  const int n = tacticalOf(g).n;
  bool allDead = true;
  for (int i = 1; i < n; ++i) {
    tship t = tsp(g, i);
    const int size = t.u8(tsSize);
    const int chance =
        size < kArtemisSizes ? g.exe->i16(kArtemisChance + 2u * static_cast<unsigned>(size)) : 0;
    // The draw starts at 1, so a chance of 0 never hits and 100 always does. Sizes beyond 5 have a
    // chance of 0.
    if (chance >= combatDraw(g, 100)) {
      setShields(t, 0);
      // Between 150 and 550 points, dealt in blows of 20 until used up or the ship is dead. The
      // last blow is not shortened: 150 takes 8 blows, or 160 points, and 550 takes 28, or 560.
      int damage = 149 + combatDraw(g, 401);
      while (damage > 0 && isCombatShipDead(g, i) == 0) {
        // Set anew for every blow, so that nothing a call may leave in them carries over to the
        // next.
        std::int16_t d = 20, absorbed = 0;
        applyShipDamage(g, i, d, absorbed, 0, 0, 0, false, false, false);
        damage -= 20;
      }
      if (isCombatShipDead(g, i) != 0)
        t.set8(tsState, 5);
      else
        setShields(t, calcCombatShieldMax(g, i));
    }
    // Looks at the state and not at the hit, so a missed ship that was already in state 5 counts
    // as dead too.
    if (t.u8(tsState) != 5) allDead = false;
  }
  return allDead;
}

// tc.n must be the first free record on entry. The ships should come largest first, because those
// beyond the limit are simply left out from the end.
void loadBombardingShips(Game& g, std::span<const std::int16_t> sorted,
                         std::span<std::int16_t> sameAs) {
  const State& s = *g.state;
  tactical& tc = tacticalOf(g);
  internalSpaceMemo spaces;
  // A record is loaded from the ship's own fields and its owner's
  // technologies alone, into a cleared record: a ship alike one loaded
  // before in all the fields read takes a copy of that one's record.
  struct loaded {
    const Ship* ship;
    int rec;
  };
  constexpr std::size_t kKinds = 16;  // the first kinds of ships loaded
  std::array<loaded, kKinds> kinds;
  std::size_t nKinds = 0;
  // Has to compare every ship field that loadCombatShip reads. If the load comes to use another
  // one, it belongs here too, or unlike ships would share a record's values.
  const auto loadsAlike = [](const Ship& a, const Ship& b) {
    return a.Owner == b.Owner && a.CrewLevel == b.CrewLevel && a.Officer == b.Officer &&
           a.StructureDamage == b.StructureDamage && a.ArmorDamage == b.ArmorDamage &&
           a.ShieldDamage == b.ShieldDamage && a.DriveDamage == b.DriveDamage &&
           a.ComputerDamage == b.ComputerDamage && a.DamagedSpecials == b.DamagedSpecials &&
           a.Design == b.Design;
  };
  for (const std::int16_t ship : sorted) {
    const Ship& sh = s.ship(ship);
    // Tested before the limit, so a ship of another type neither takes a record nor triggers the
    // message.
    if (sh.Design.Type != 0) continue;
    if (tc.n > kMaxBombardShips) {
      logOnce(g, "Tactical_Bombardment_: more than 208 ships; the smallest stay out");
      break;
    }
    const loaded* same = nullptr;
    for (std::size_t k = 0; k < nKinds && same == nullptr; ++k)
      if (loadsAlike(*kinds[k].ship, sh)) same = &kinds[k];
    // Indexed by record and not by place in the list. Entry 0, the planet's, is not touched here.
    if (static_cast<std::size_t>(tc.n) < sameAs.size())
      sameAs[static_cast<std::size_t>(tc.n)] = static_cast<std::int16_t>(same ? same->rec : -1);
    if (same != nullptr) {
      const tship before = tsp(g, same->rec);
      tship t = tsp(g, tc.n);
      std::ranges::copy(before.bytes(), t.bytes().begin());
      // The copy brought the earlier ship's index along, so this must come after it.
      t.set16(tsShipIndex, ship);
    } else {
      loadCombatShip(g, ship, tc.n, &spaces);
      // Only fully loaded records are remembered, so a copy always points to an original and never
      // to another copy. Once 16 kinds are held, ships of a further kind are each loaded in full.
      if (nKinds < kKinds) kinds[nKinds++] = {&sh, tc.n};
    }
    tship t = tsp(g, tc.n);
    t.set8(tsGridX, 0);
    t.set8(tsGridY, 0);
    ++tc.n;
  }
}

// Loads the ships and then the planet, runs ten rounds of reloading and firing at record 0, and
// turns the tally there into hits. The results are zeroed first, so a call without ships leaves no
// old values.
void tacticalBombardment(Game& g, std::span<const std::int16_t> ships, bombHits& hits) {
  const int colony = hits.Colony;
  hits.Hits = 0;
  hits.Kind = 0;
  hits.Accident = 0;
  hits.BioHits = 0;
  // Read before newTactical starts the battle data afresh, and put back after.
  const std::int16_t nebula = tacticalOf(g).nebula;
  tactical& tc = newTactical(g);
  tc.nebula = nebula;
  tc.colony = static_cast<std::int16_t>(colony);
  // Keeps record 0 free for the planet, which is loaded after the ships.
  tc.n = 1;
  if (ships.empty()) {
    logOnce(g, "Tactical_Bombardment_: no attacking ship; no hits");
    return;
  }
  const State& s = *g.state;
  // The attacker is the owner of the first ship as passed in, before sorting.
  tc.att = static_cast<std::uint8_t>(s.ship(ships.front()).Owner);
  tc.def = static_cast<std::uint8_t>(s.colony(colony).Owner);

  std::vector<std::int16_t> sorted(ships.begin(), ships.end());
  sortShipsLargestFirst(g, sorted);
  constexpr std::size_t kRecords = kMaxBombardShips + 2;
  std::array<std::int16_t, kRecords> sameAs;
  sameAs.fill(-1);
  loadBombardingShips(g, sorted, sameAs);

  loadTacticalColony(g, colony);
  setCombatOrdnanceValues(g);
  tship planet = tsp(g, 0);
  planet.set8(tsGridX, 0);
  planet.set8(tsGridY, 0);
  // The devices' setting changes nothing the bonuses read. The ships' were
  // set as they were loaded, from fields nothing has changed since.
  setCombatBonuses(g, 0, false, sameAs);
  initSpecialDevices(g, 0);

  // A ship none of whose mounts is switched on, in the arc and loaded,
  // with no charged absorber and not dead, fires nothing and changes
  // nothing: it is passed over. The class of each mount's weapon is
  // looked up again only when the weapon changes.
  struct mountClass {
    int weapon, cls;
  };
  std::array<std::array<mountClass, 8>, kRecords> classes;
  std::fill_n(classes.begin(), std::min(static_cast<std::size_t>(tc.n), kRecords),
              std::array<mountClass, 8>{});  // weapon 0: none looked up yet
  std::array<bool, kRecords> mayFire{};
  // A ship whose mounts the round's reload left as they were, and which
  // then did not fire, is found the same way by every later round until
  // it fires: it is settled, and its reload is passed over. The planet's
  // mounts take the ships' fire and are reloaded every round.
  std::array<bool, kRecords> settled{};
  // A settled ship passed over once is passed over again: what the test
  // reads of it (its absorber, whether it is dead) changes only by its own
  // fire.
  std::array<bool, kRecords> passedOver{};
  // Each round first readies the mounts of every record, then lets the ships fire in record order.
  // The planet is reloaded but never fires, as the second loop starts at 1.
  for (int round = 0; round < 10; ++round) {
    for (int i = 0; i < tc.n; ++i) {
      if (static_cast<std::size_t>(i) < kRecords && settled[static_cast<std::size_t>(i)]) continue;
      // The mounts' bytes are written only where they change: a write
      // through the record's bytes may alias anything the loop holds.
      std::uint8_t* const rec = tsp(g, i).bytes().data();
      bool any = false, changed = false;
      for (int k = 0; k < 8; ++k) {
        std::uint8_t* const mt = rec + tw(k);
        const std::uint8_t count = mt[mountCount];
        if (mt[mountOn] != 1 || mt[mountShots] != count) {
          changed = true;
          mt[mountOn] = 1;
          mt[mountShots] = count;
        }
        const int weapon = static_cast<std::int16_t>(mt[mountWeapon] | mt[mountWeapon + 1] << 8);
        if (weapon == 0) continue;
        int cls;
        if (static_cast<std::size_t>(i) < kRecords) {
          mountClass& c = classes[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
          if (c.weapon != weapon) c = {weapon, combatWeaponU8(g, weapon, 12)};
          cls = c.cls;
        } else {
          cls = combatWeaponU8(g, weapon, 12);
        }
        int ammo = static_cast<std::int16_t>(mt[mountAmmo] | mt[mountAmmo + 1] << 8);
        // Class 1 ammunition is left alone here. For class 2 the number is a countdown: a launcher
        // that fires in round 0 and is set to 20 stands at 11 after the tenth round.
        if (ammo > 0 && cls != 1) {
          --ammo;
          mt[mountAmmo] = static_cast<std::uint8_t>(ammo & 0xFF);
          mt[mountAmmo + 1] = static_cast<std::uint8_t>(ammo >> 8 & 0xFF);
          changed = true;
        }
        // Judged on the ammunition after the countdown. Class 2 is ready at 0, the others at
        // anything but 0, so -1 counts as loaded. Only the low four arc bits matter: an arc of 32
        // cannot fire.
        any = any || ((mt[mountArc] & 15) != 0 && (cls == 2 ? ammo == 0 : ammo != 0));
      }
      if (static_cast<std::size_t>(i) < kRecords) {
        mayFire[static_cast<std::size_t>(i)] = any;
        // A launcher still counting down has changed its mount, so its ship cannot settle before
        // the countdown ends.
        settled[static_cast<std::size_t>(i)] = i != 0 && !changed && !any;
      }
    }
    // Only a ship's own fire changes its mounts.
    for (int i = 1; i < tc.n; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (at < kRecords) {
        if (settled[at] && passedOver[at]) continue;
        passedOver[at] = !mayFire[at] && tc.onScreen == 0 && tsp(g, i).i16(tsAbsorberCharge) <= 0 &&
                         isCombatShipDead(g, i) == 0;
        if (passedOver[at]) continue;
        // Firing may alter the mounts, so the next round has to reload and judge this ship again.
        settled[at] = false;
      }
      fireShipAt(g, i, 0, 0, 0, 0, 0, false);
    }
  }

  // Whole hundreds only: 199 points score 1 hit and 99 score none.
  hits.Hits = static_cast<std::int16_t>(tsp(g, 0).i16(tsStructure) / 100);
  hits.Kind = tc.bomb.Kind;
  hits.Accident = tc.bomb.Accident;
  hits.BioHits = tc.bomb.BioHits;
}

}  // namespace starmantle::game
