// Strategic combat: the battle without the grid. Both sides' warships (and
// the defended colony with its base) become compact records that fire
// missiles, specials, beams and bombs at random enemies in rounds until one
// side is gone or 50 rounds have passed; the outcome is written back to the
// ships, officers, the colony's buildings, the Veydran counts and the
// relations. Every draw comes from the one random sequence, in this order.
#include "game/combat/strategic.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "base/bytes.h"
#include "base/index.h"
#include "game/ai/services.h"
#include "game/combat/battle.h"
#include "game/combat/record.h"
#include "game/combat/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/galaxy/classic_table.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/shipstats.h"
#include "game/netgame/services.h"
#include "game/turn/services.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_colony.h"
#include "game/turn/turn_ships.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kHulls = 0x18001E;  // 36-byte rows by hull size 0..8
constexpr int kHullRows = 9;
// Some readers of these rows pass the raw offset within the row: 20 is a weapon's least damage and
// 22 its greatest.
constexpr std::uint32_t kStrategicWeapons = 0x17F803;  // 28-byte rows, fields from +10
constexpr int kWeaponRows = 46;
constexpr std::uint32_t kComputers = 0x17FDF2;          // 22-byte rows by class
constexpr std::uint32_t kArmours = 0x17F63E;            // 15-byte rows
constexpr std::uint32_t kStrategicSpecials = 0x17EEE6;  // 47-byte rows by special
constexpr std::uint32_t kShields = 0x17F6A7;            // 59-byte rows by class
constexpr std::uint32_t kArtemisNet = 0x180EC8;         // chance by hull size 0..5
// This address lies inside the weapon table: 0x17F803 + 28 x 38 + 22, so it reads the greatest
// damage of weapon 38.
constexpr std::uint32_t kColonyWeapon42 = 0x17FC41;
// Slot 0 is kept for the colony, which leaves 500 slots for ships and orbital bases.
constexpr int kRecords = 501;
constexpr int kRounds = 50;

// Hull fields (k of stratHullI16).
constexpr int kBeamShots = 10, kMissileShots = 12, kSpecialShots = 14, kBombShots = 16;
constexpr int kHullDefense = 18, kHullHits = 20;

// Buildings.
constexpr int kMissileBase = 26, kBeamBase = 27, kColonyWeapon = 42, kSpecialBase = 47;
constexpr int kStarBase = 40, kBattleStation = 8, kStarFortress = 41;

bool strategicIsEmpire(int e) { return e >= 0 && e < kMaxPlayers; }
// Only status 3 counts as known. A side that is not an empire knows nothing, so callers can pass
// any owner without a check of their own.
bool knows(const State& s, int e, int app) {
  return strategicIsEmpire(e) && s.player(e).AppStatus[u(app)] == 3;
}
std::int16_t s16(int v) { return static_cast<std::int16_t>(v); }
// Raises v by pct percent, rounding the addition down: 20 raised by 105 is 21 + 20 = 41. A zero or
// negative percentage leaves v as it is.
int raised(int v, int pct) { return pct > 0 ? v * pct / 100 + v : v; }
bool hasBuilding(const Colony& c, int b) { return c.Buildings[u(b)] != 0; }

int armourPct(Game& g, int side) {
  return recordI16(g, kArmours, 15, 7, bestArmor(g, side), 4, "Strategic_Combat_");
}
int shieldAbsorb(Game& g, int cls) {
  return recordI16(g, kShields, 59, 6, cls, 26, "Strategic_Combat_");
}
int hullHits(Game& g, int hull) { return stratHullI16(g, hull, kHullHits); }
// A draw of least..greatest damage.
int damageRoll(Game& g, int least, int greatest) {
  // Random draws from 1 to its argument, hence the - 1 in the result: for damage 2..5 the span is
  // 4, a draw of 1 gives 2 and a draw of 4 gives 5.
  const int span = greatest - least + 1;
  return least +
         static_cast<int>(g.state->Random.Random(span > 0 ? static_cast<unsigned>(span) : 0)) - 1;
}
// A percentage roll of 1..100, never 0; the hit thresholds below are worked out on that footing.
int roll(Game& g) { return static_cast<int>(g.state->Random.Random(100)); }

// A side's equipment, taken once per loaded side.
using equipment = strategicEquipment;
// Looks up everything a side's records share. What this function reads must also be covered by the
// key that keptEquipmentOf compares, or a kept copy would go stale.
equipment workOutEquipment(Game& g, int side) {
  const State& s = *g.state;
  equipment e;
  e.side = side;
  e.missile = bestMissileWeapon(g, side);
  e.beam = bestBeamWeapon(g, side);
  static constexpr int kBombs[] = {3};
  // Sides that are not empires always carry bomb 24.
  e.bomb = strategicIsEmpire(side) ? bestWeapon(g, side, 21, kBombs) : 24;
  e.shield = bestShipShield(g, side);
  e.armour = armourPct(g, side);
  e.ocv = baseGenericOcv(g, side);
  // Each warp drive step past the first is worth 10 defense: drive 3 gives 20, to which an empire
  // adds its pick 6.
  e.defense =
      10 * bestWarpDrive(g, side) - 10 + (strategicIsEmpire(side) ? s.player(side).Picks[6] : 0);
  return e;
}

// An empire's equipment rests on its applications and its picks 6 and 7
// alone (and the classic tables, the same all phase); the record kept for
// it, or none where nothing is kept.
keptEquipment* keptEquipmentOf(Game& g, int side) {
  qcombat& q = qcombatOf(g);
  if (!g.cf || g.cf->phase == 0 || side < 0 || side >= static_cast<int>(q.equipment.size()))
    return nullptr;
  const Player& p = g.state->player(side);
  keptEquipment& k = q.equipment[u(side)];
  // The kept copy holds only while the phase, all applications and both picks are unchanged; a
  // mismatch in any one of them rebuilds it.
  if (k.phase != g.cf->phase || k.apps != p.AppStatus || k.defencePick != p.Picks[6] ||
      k.attackPick != p.Picks[7]) {
    k.e = workOutEquipment(g, side);
    k.phase = g.cf->phase;
    k.apps = p.AppStatus;
    k.defencePick = p.Picks[6];
    k.attackPick = p.Picks[7];
    // The special weapons by hull size rest on the same applications, so they are forgotten
    // together with the equipment. qloadShips fills them in again as sizes turn up.
    k.specialsKnown = 0;
  }
  return &k;
}
equipment equipmentOf(Game& g, int side) {
  const keptEquipment* k = keptEquipmentOf(g, side);
  return k != nullptr ? k->e : workOutEquipment(g, side);
}

// Hands out the next record with its ship and officer set to -1, since 0 is a valid index for
// both. Returns null when the table is full, so each caller must test the result before writing to
// it.
qship* append(Game& g) {
  qcombat& q = qcombatOf(g);
  if (q.n >= kRecords) {
    logOnce(g, "Strategic_Combat_: more than 500 records; the rest stay out of the battle");
    return nullptr;
  }
  qship& r = q.rec[u(q.n++)];
  // used remembers the highest count reached, so that clearStrategicRecord can reset just the
  // records that were touched.
  q.used = std::max(q.used, q.n);
  r = qship{};
  r.ship = -1;
  r.unk4 = -1;
  r.officer = -1;
  return &r;
}

// Colony 0 is a real colony and only -1 means none. clearStrategicRecord leaves 0 here, so
// q.colony has to be set after the clearing and before any side is loaded.
bool colonyAtStake(const qcombat& q) { return q.colony != -1; }

// The 16-bit counts of the Veydrans block.
int vget(const State& s, int at) {
  return static_cast<std::int16_t>(base::loadU16(&s.Veydrans[u(at)]));
}
// Stores the low byte first. A negative count survives the round trip because vget widens the 16
// bits with their sign.
void vput(State& s, int at, int v) {
  s.Veydrans[u(at)] = static_cast<std::uint8_t>(v);
  s.Veydrans[u(at + 1)] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

// k counts from 6 bytes into the row, unlike the raw offsets of stratWeaponI16: kHullHits, 20,
// reads offset 26.
std::int16_t stratHullI16(Game& g, int hull, int k) {
  return recordI16(g, kHulls, 36, kHullRows, hull, k + 6, "Strategic_Combat_");
}

std::int16_t stratWeaponI16(Game& g, int weapon, int k) {
  return recordI16(g, kStrategicWeapons, 28, kWeaponRows, weapon, k, "Strategic_Combat_");
}

// The computer's value plus, for an empire, its pick 7. This is why the kept equipment is keyed on
// that pick as well.
int baseGenericOcv(Game& g, int side) {
  int v = recordU16(g, kComputers, 22, 6, bestComputer(g, side), 14, "Strategic_Combat_");
  if (strategicIsEmpire(side)) v += g.state->player(side).Picks[7];
  return v;
}

int bestMissileWeapon(Game& g, int side) {
  static constexpr int kKinds[] = {1, 2};
  // Indexed by side - 8: side 9 fires weapon 20, side 12 weapon 40, and the others from 8 to 14
  // weapon 17.
  static constexpr int kFixed[] = {17, 20, 17, 17, 40, 17, 17};
  if (strategicIsEmpire(side)) return bestWeapon(g, side, 14, kKinds);
  if (side >= 8 && side <= 14) return kFixed[u(side - 8)];
  return 14;
}

int bestStratSpecial(Game& g, int side, int size) {
  // Indexed by side - 8. A 0 means the side has no special weapon, and stratSpecialAttack then
  // returns without a draw.
  static constexpr int kFixed[] = {37, 0, 45, 0, 0, 44, 0};
  if (strategicIsEmpire(side)) return bestStratSpecialWeapon(g, side, size);
  if (side >= 8 && side <= 14) return kFixed[u(side - 8)];
  return 0;
}

// The expert skill is worth one and a half times the basic one, rounded down: at level 2 the basic
// bit gives 15 and the expert bit 45 / 2 = 22. With both bits set the basic value is the one
// returned.
int combatOfficerBonus(Game& g, int leader, int basicBit, int expertBit) {
  const State& s = *g.state;
  const std::uint32_t skills = s.leader(leader).SpecialSkills;
  const int level = ownedOfficerLevel(s, leader);
  if ((skills >> basicBit & 1) != 0) return 5 * level + 5;
  if ((skills >> expertBit & 1) != 0) return (15 * level + 15) / 2;
  return 0;
}

// Bit 0 gives 2 per level and bit 1 gives 3, counting from level + 1: at level 2 that is 6 or 9.
// Bit 0 wins if both are set.
int engineerBonus(Game& g, int leader) {
  const State& s = *g.state;
  const std::uint32_t skills = s.leader(leader).SpecialSkills;
  const int level = ownedOfficerLevel(s, leader);
  if ((skills & 1) != 0) return 2 * level + 2;
  if ((skills & 2) != 0) return 3 * level + 3;
  return 0;
}

// Each bonus is the best that a single officer brings, not a sum, and different officers may
// supply different bonuses. Officers with an ETA other than 0 add nothing.
leaderBonuses leaderCombatBonuses(Game& g, std::span<const std::int16_t> ships) {
  const State& s = *g.state;
  leaderBonuses b;
  for (const std::int16_t i : ships) {
    const int o = s.ship(i).Officer;
    if (o < 0 || s.leader(o).ETA != 0) continue;
    b.defense = std::max(b.defense, combatOfficerBonus(g, o, 6, 7));
    b.ordnance = std::max(b.ordnance, combatOfficerBonus(g, o, 10, 11));
    b.attack = std::max(b.attack, combatOfficerBonus(g, o, 14, 15));
    b.monsterAttack = std::max(b.monsterAttack, combatOfficerBonus(g, o, 4, 5));
    b.engineer = std::max(b.engineer, engineerBonus(g, o));
  }
  return b;
}

// Appends one side's warships, then settles record 0. The first ship's owner stands for the whole
// list; an empty list falls back on the colony's owner. a, b and c are the officers' defense,
// ordnance and attack bonuses. Record 0 is rewritten on each call, so the attackers must be loaded
// before the defenders: an attackers' call made last would wipe the colony's entry.
void qloadShips(Game& g, std::span<const std::int16_t> ships, int a, int b, int c) {
  State& s = *g.state;
  qcombat& q = qcombatOf(g);
  const int o =
      ships.empty() ? (q.colony >= 0 ? s.colony(q.colony).Owner : -1) : s.ship(ships.front()).Owner;
  // Nothing here changes an application: what is kept stays so.
  keptEquipment* const kept = keptEquipmentOf(g, o);
  const equipment e = kept != nullptr ? kept->e : workOutEquipment(g, o);
  // Remembers the answer per hull size in the kept equipment, with one bit of specialsKnown for
  // each size. Without a kept record the choice is worked out anew at each call.
  const auto specialFor = [&](int size) -> int {
    if (kept == nullptr || size < 0 || size >= static_cast<int>(kept->special.size()))
      return bestStratSpecial(g, o, size);
    const auto bit = static_cast<std::uint16_t>(1u << size);
    if ((kept->specialsKnown & bit) == 0) {
      kept->special[u(size)] = s16(bestStratSpecial(g, o, size));
      kept->specialsKnown |= bit;
    }
    return kept->special[u(size)];
  };
  // The specials' maxima run over the whole side.
  int maxAttack = 0, maxBeam = 0, maxDefense = 0, maxMdef = 0, maxMissile = 0;
  // The side's best special weapon by hull size, looked up once a size.
  std::array<int, 256> specialBySize;
  // -1 marks a size not yet looked up; 0 will not do, because it is a valid answer meaning no
  // special weapon.
  specialBySize.fill(-1);
  // Each working special's kind and value, read once for the side.
  std::array<int, 39> specialKind, specialValue;
  // The bit of a special says whether its entries in the two arrays above are filled. They start
  // uninitialised and must not be read before the bit is set.
  std::uint64_t specialsRead = 0;
  for (const std::int16_t i : ships) {
    if (s.ship(i).Design.Type != 0) continue;
    // This call may change the ship, so it comes before any of its fields are copied into the
    // record.
    updateStrategicShip(g, i);
    const Ship& sh = s.ship(i);
    qship* r = append(g);
    if (r == nullptr) break;
    const int size = sh.Design.Size;
    r->owner = static_cast<std::uint8_t>(sh.Owner);
    r->size = static_cast<std::uint8_t>(size);
    r->ship = i;
    r->missile = s16(e.missile);
    r->beam = s16(e.beam);
    r->bomb = s16(e.bomb);
    int& special = specialBySize[u(size)];
    if (special < 0) special = specialFor(size);
    r->special = s16(special);
    r->shield = s16(e.shield);
    // Owners from 10 up use the bare hull value. For the rest armour is a percentage on top:
    // armour 100 on a hull of 50 gives 200 x 50 / 100 = 100.
    r->hits = s16(sh.Owner >= 10 ? hullHits(g, size) : (e.armour + 100) * hullHits(g, size) / 100);
    r->ocv = s16(e.ocv);
    r->defense = s16(stratHullI16(g, size, kHullDefense) + e.defense);
    r->officer = sh.Officer;
    r->damage = sh.StructureDamage;
    // The working specials 0 to 38, taken from their bits.
    const auto bits40 = [](const std::array<std::uint8_t, 5>& b) {
      // Byte 0 holds specials 0 to 7 and so on, so special 38 is bit 6 of byte 4.
      std::uint64_t v = 0;
      for (std::size_t k = 0; k < 5; ++k) v |= std::uint64_t{b[k]} << (8 * k);
      return v;
    };
    // Damaged specials are masked out first. Each pass then handles the lowest bit still set and
    // clears it with working - 1, so only fitted, working specials cost any time.
    for (std::uint64_t working = bits40(sh.Design.Specials) & ~bits40(sh.DamagedSpecials) &
                                 ((std::uint64_t{1} << 39) - 1);
         working != 0; working &= working - 1) {
      const int sp = std::countr_zero(working);
      if ((specialsRead >> sp & 1) == 0) {
        specialKind[u(sp)] = g.exe->u8(kStrategicSpecials + 47u * static_cast<unsigned>(sp) + 38);
        specialValue[u(sp)] = g.exe->i16(kStrategicSpecials + 47u * static_cast<unsigned>(sp) + 39);
        specialsRead |= std::uint64_t{1} << sp;
      }
      const int kind = specialKind[u(sp)];
      const int v = specialValue[u(sp)];
      // Kind 6 feeds both defense and mdef, and kind 7 both beams and missiles. The maxima are not
      // reset between ships, so a special helps its own ship and those later in the list; the
      // order of the list matters.
      if (kind == 1) maxAttack = std::max(maxAttack, v);
      if (kind == 2 || kind == 7) maxBeam = std::max(maxBeam, v);
      if (kind == 3 || kind == 6) maxDefense = std::max(maxDefense, v);
      if (kind == 4 || kind == 6) maxMdef = std::max(maxMdef, v);
      if (kind == 5 || kind == 7) maxMissile = std::max(maxMissile, v);
    }
    r->defense = s16(r->defense + a + maxDefense);
    r->misPct = s16(r->misPct + b + maxMissile);
    r->ocv = s16(r->ocv + c + maxAttack);
    r->beamPct = s16(r->beamPct + b + maxBeam);
    r->mdef = s16(r->mdef + maxMdef);
  }

  // Record 0 is the colony's and is written without append, which is why strategicCombat sets q.n
  // to 1 before the first load.
  qship& r0 = q.rec[0];
  r0.size = 4;
  r0.ship = -1;
  r0.unk4 = -1;
  r0.hits = r0.damage = r0.missile = r0.beam = r0.bomb = r0.special = r0.mdef = r0.defense = 0;
  if (!colonyAtStake(q) || o != q.def) {
    // State 2 means out of the battle: the record neither fires nor can be picked as a target.
    r0.dead = 2;
    return;
  }
  const Colony& col = s.colony(q.colony);
  r0.owner = static_cast<std::uint8_t>(col.Owner);
  int buildings = 0;
  for (int k = 0; k < 49; ++k) {
    // The three orbital bases are left out here because the base fights as a record of its own,
    // with its own hit points.
    if (col.Buildings[u(k)] != 0 && k != kBattleStation && k != kStarBase && k != kStarFortress)
      ++buildings;
  }
  // Every unit, population point and building is worth 40: 4 marines, 10 population and 6
  // buildings make 800.
  r0.hits = s16(40 * (col.Marines + col.Armor + col.PopCount + buildings));
  if (hasBuilding(col, 28)) r0.mdef = s16(r0.mdef + 10);
  if (hasBuilding(col, 23)) r0.mdef = s16(r0.mdef + 30);
  if (hasBuilding(col, 24)) r0.mdef = s16(r0.mdef + 20);
  // The flag bits record which colony weapons stand: 1 missiles, 2 beams, 4 building 42 and 8
  // specials. resolveStratColonyDamage clears them as the buildings fall.
  if (hasBuilding(col, kMissileBase)) q.flags |= 1, r0.missile = s16(e.missile);
  if (hasBuilding(col, kSpecialBase)) q.flags |= 8, r0.special = s16(specialFor(5));
  if (hasBuilding(col, kBeamBase)) q.flags |= 2, r0.beam = s16(e.beam);
  if (hasBuilding(col, kColonyWeapon)) q.flags |= 4;
  // A colony without any of the four weapon buildings stays out of the rounds altogether, so it is
  // not bombed in them either.
  r0.dead = q.flags != 0 ? 0 : 2;

  // Only one base is loaded, the first found in this order. Hull sizes 6, 7 and 8 stand for the
  // three buildings, and the write-back turns the size back into the building to remove.
  const int hull = hasBuilding(col, kStarBase)        ? 6
                   : hasBuilding(col, kBattleStation) ? 7
                   : hasBuilding(col, kStarFortress)  ? 8
                                                      : -1;
  if (hull < 0) return;
  qship* base = append(g);
  if (base == nullptr) return;
  base->owner = static_cast<std::uint8_t>(col.Owner);
  base->size = static_cast<std::uint8_t>(hull);
  base->missile = s16(e.missile);
  base->beam = s16(e.beam);
  base->bomb = s16(e.bomb);
  base->shield = s16(e.shield);
  base->special = s16(specialFor(5));
  base->hits = s16((e.armour + 100) * hullHits(g, hull) / 100);
  base->defense = stratHullI16(g, hull, kHullDefense);
  base->ocv = s16(e.ocv);
}

// These records have no ship behind them, so ship stays -1 and a loss is written back to the
// Veydran counts by size. The beamPct of 105 makes a beam damage of 20 into 41.
void qloadCombatVeydranShip(Game& g, int size) {
  const equipment e = equipmentOf(g, kVeydranSide);
  qship* r = append(g);
  if (r == nullptr) return;
  r->owner = kVeydranSide;
  r->size = static_cast<std::uint8_t>(size);
  r->missile = s16(e.missile);
  r->beam = s16(e.beam);
  r->special = s16(bestStratSpecial(g, kVeydranSide, size));
  r->bomb = 24;
  r->shield = s16(e.shield);
  r->hits = s16((e.armour + 100) * hullHits(g, size) / 100);
  r->defense = s16(stratHullI16(g, size, kHullDefense) + 95);
  r->ocv = s16(e.ocv + 45);
  r->beamPct = 105;
}

void qloadVeydranDefenseFleet(Game& g) {
  State& s = *g.state;
  // Offset 14 is the count for size 4. It is raised to at least 1 in the saved state itself, not
  // just for this battle.
  if (vget(s, 6 + 8) <= 0) vput(s, 6 + 8, 1);
  for (int size = 0; size <= 4; ++size) {
    for (int k = 0; k < vget(s, 6 + 2 * size); ++k) qloadCombatVeydranShip(g, size);
  }
  const equipment e = equipmentOf(g, kVeydranSide);
  qship* r = append(g);
  if (r == nullptr) return;
  r->owner = kVeydranSide;
  r->size = 8;
  r->missile = s16(e.missile);
  r->beam = s16(e.beam);
  // The size 8 record has ten times the hull's hit points without armour, and shield 7, which lets
  // only a quarter of each hit through. Its special and bomb stay 0, so it fires neither.
  r->hits = s16(10 * hullHits(g, 8));
  r->shield = 7;
  r->defense = s16(stratHullI16(g, 8, kHullDefense) + 45);
  r->ocv = s16(e.ocv + 45);
  r->beamPct = 105;
}

void clearStrategicRecord(qcombat& q) {
  // At least one record is cleared, since record 0 is written even when nothing was appended.
  const int used = std::clamp<int>(std::max(q.used, q.n), 1, static_cast<int>(q.rec.size()));
  std::fill_n(q.rec.begin(), used, qship{});
  q.n = q.nAtt = q.nDef = q.turn = q.att = q.def = q.colony = 0;
  q.flags = 0;
  q.endTitle.clear();
  q.endText.clear();
  q.used = 0;
  q.livingKnown = false;
  q.living = 0;
  q.livingBy.fill(0);
}

// Starts at 1 because the colony is not among the random targets. Once livingKnown is set,
// applyDamageToQship keeps the totals in step; code that changes dead in another way must keep
// them right or clear the flag.
void countLivingRecords(qcombat& q) {
  q.living = 0;
  q.livingBy.fill(0);
  for (int i = 1; i < q.n; ++i) {
    const qship& r = q.rec[u(i)];
    if (r.dead != 0) continue;
    ++q.living;
    ++q.livingBy[r.owner];
  }
  q.livingKnown = true;
}

// Picks a random living enemy of record r. The colony is offered only to the attacker, and only
// when no other enemy lives; that answer and the -1 for no target use no draw.
int qgetTarget(Game& g, int r) {
  qcombat& q = qcombatOf(g);
  const int owner = q.rec[u(r)].owner;
  int count = 0;
  if (q.livingKnown) {
    count = q.living - q.livingBy[u(owner)];
  } else {
    for (int i = 1; i < q.n; ++i) count += q.rec[u(i)].owner != owner && q.rec[u(i)].dead == 0;
  }
  if (count == 0) {
    if (owner == q.att && colonyAtStake(q) && q.rec[0].dead == 0) return 0;
    return -1;
  }
  // The draw is 1..count and the walk counts it down: with three living enemies a draw of 2
  // returns the second in record order. The count must agree with the test in the walk.
  int k = static_cast<int>(g.state->Random.Random(static_cast<unsigned>(count)));
  for (int i = 1; i < q.n; ++i) {
    if (q.rec[u(i)].owner != owner && q.rec[u(i)].dead == 0 && --k == 0) return i;
  }
  return -1;
}

void applyDamageToQship(Game& g, int r, int x) {
  qcombat& q = qcombatOf(g);
  qship& t = q.rec[u(r)];
  // Shield 7 quarters the hit, so 30 becomes 7; other classes subtract a fixed amount, and a hit
  // they absorb whole does nothing.
  int d = t.shield == 7 ? x / 4 : x - shieldAbsorb(g, t.shield);
  d = std::max(d, 0);
  // Held at 30000 so that the sum stays within the 16-bit field.
  t.damage = s16(std::min(t.damage + d, 30000));
  if (t.damage < t.hits) return;
  // Only the first killing blow lowers the totals. Further hits on a wreck, or any on record 0,
  // must not, as those are not in the count.
  if (t.dead == 0 && r > 0 && q.livingKnown) {
    --q.living;
    --q.livingBy[t.owner];
  }
  // State 1 means destroyed this round. The record still fires if its turn has not come, until the
  // sweep at the round's end makes it 2.
  t.dead = 1;
}

void missileAttack(Game& g, int r, int t) {
  State& s = *g.state;
  qcombat& q = qcombatOf(g);
  const qship& me = q.rec[u(r)];
  const int shots = stratHullI16(g, me.size, kMissileShots);
  if (me.missile <= 0 || shots <= 0) return;
  const int dmg = raised(stratWeaponI16(g, me.missile, 22), me.misPct);
  const int mdef = q.rec[u(t)].mdef;
  // Worked out once from the first target's mdef and kept when the shots move on to another. With
  // mdef 60, application 116 brings it to 20, so rolls of 20 and up hit; application 160 brings it
  // to -10 and nothing misses.
  int threshold = mdef;
  if (!strategicIsEmpire(me.owner) || knows(s, me.owner, 160))
    threshold = mdef - 70;
  else if (knows(s, me.owner, 116))
    threshold = mdef - 40;
  else if (knows(s, me.owner, 181))
    threshold = mdef - 20;
  for (int k = 0; k < shots && t >= 0; ++k) {
    int x = roll(g);
    // A roll of 96 or more hits whatever the target's mdef.
    if (x > 95) x = 1000;
    if (x < threshold) continue;
    applyDamageToQship(g, t, dmg);
    // The remaining shots pass to a new target, which may be the colony; -1 ends the volley.
    if (q.rec[u(t)].dead != 0) t = qgetTarget(g, r);
  }
}

void beamAttack(Game& g, int r, int t) {
  qcombat& q = qcombatOf(g);
  const qship& me = q.rec[u(r)];
  const int shots = stratHullI16(g, me.size, kBeamShots);
  if (me.beam <= 0 || shots <= 0) return;
  const int least = raised(stratWeaponI16(g, me.beam, 20), me.beamPct);
  const int greatest = raised(stratWeaponI16(g, me.beam, 22), me.beamPct);
  // Defense 60 against ocv 50 gives 50, so rolls of 50 to 100 hit. The cap of 95 leaves at least
  // the rolls 95 to 100 as hits. Like the missiles' threshold, it is not recomputed for later
  // targets.
  const int threshold = std::min(q.rec[u(t)].defense - me.ocv + 40, 95);
  for (int k = 0; k < shots && t >= 0; ++k) {
    if (roll(g) < threshold) continue;
    applyDamageToQship(g, t, damageRoll(g, least, greatest));
    if (q.rec[u(t)].dead != 0) t = qgetTarget(g, r);
  }
}

void stratSpecialAttack(Game& g, int r, int t) {
  qcombat& q = qcombatOf(g);
  const qship& me = q.rec[u(r)];
  int shots = stratHullI16(g, me.size, kSpecialShots);
  // Both divisions round up, so a hull with any special shots keeps at least one: 5 shots become 3
  // for weapon 37 and 2 for weapon 38.
  if (me.special == 37) shots = (shots + 1) / 2;
  if (me.special == 38) shots = (shots + 3) / 4;
  if (me.special <= 0 || shots <= 0) return;
  const int least = stratWeaponI16(g, me.special, 20);
  const int greatest = stratWeaponI16(g, me.special, 22);
  for (int k = 0; k < shots && t >= 0; ++k) {
    // Special weapons make no roll to hit; each shot draws only its damage.
    applyDamageToQship(g, t, damageRoll(g, least, greatest));
    if (q.rec[u(t)].dead != 0) t = qgetTarget(g, r);
  }
}

// Bombs go straight to record 0 with no shield and no roll to hit, and all of them fall even after
// the colony is beaten. The battle calls this only while record 0 has dead at 0.
void stratBombAttack(Game& g, int r) {
  qcombat& q = qcombatOf(g);
  const qship& me = q.rec[u(r)];
  const int shots = stratHullI16(g, me.size, kBombShots);
  if (me.bomb <= 0 || shots <= 0) return;
  const int least = stratWeaponI16(g, me.bomb, 20);
  const int greatest = stratWeaponI16(g, me.bomb, 22);
  qship& colony = q.rec[0];
  for (int k = 0; k < shots; ++k) {
    // Bombs are not held at 30,000: the bombardment's estimate counts past
    // it. The 16-bit field is kept from wrapping.
    colony.damage = s16(std::min(colony.damage + damageRoll(g, least, greatest), 32767));
    if (colony.damage >= colony.hits) colony.dead = 1;
  }
}

// Turns the colony's damage into lost weapon buildings, one per 40 points, in the order of the
// table below. With missile and beam bases standing, 130 damage removes both and leaves 50, of
// which 10 carries over to the next round.
void resolveStratColonyDamage(Game& g) {
  qcombat& q = qcombatOf(g);
  qship& r0 = q.rec[0];
  if (r0.dead == 2 || !colonyAtStake(q) || r0.damage < 40) return;
  static constexpr std::array<std::pair<int, int>, 4> kStrategicWeapons{
      {{4, kColonyWeapon}, {1, kMissileBase}, {2, kBeamBase}, {8, kSpecialBase}}};
  for (const auto& [flag, building] : kStrategicWeapons) {
    if (r0.damage < 40 || (q.flags & flag) == 0) continue;
    q.flags = static_cast<std::uint8_t>(q.flags & ~flag);
    removeBuilding(g, q.colony, building);
    if (flag == 2) r0.mdef = s16(r0.mdef - 10);
    r0.damage = s16(r0.damage - 40);
  }
  r0.damage = s16(r0.damage % 40);
  // With its last weapon gone the colony counts as destroyed this round. The sweep that follows
  // takes it off the defenders' count, so this must run before it.
  if (q.flags == 0 && r0.dead == 0) r0.dead = 1;
}

// Runs after the attackers are loaded and before the defenders. Returns true when no attacker is
// left, and the rounds are then skipped.
bool applyCombatArtemisNet(Game& g) {
  qcombat& q = qcombatOf(g);
  for (int i = 1; i < q.n; ++i) {
    qship& r = q.rec[u(i)];
    if (r.owner != q.att) continue;
    const int chance = recordI16(g, kArtemisNet, 2, 6, r.size, 0, "Apply_Combat_Artemis_Net_");
    if (roll(g) > chance) continue;
    // The draw of 1..201 makes the damage 75 to 275, and shields do not reduce it.
    r.damage = s16(std::min(r.damage + 74 + static_cast<int>(g.state->Random.Random(201)), 30000));
    if (r.damage >= r.hits) {
      // State 2 is set at once because the loss is taken off nAtt here; state 1 would have the
      // sweep count it a second time.
      r.dead = 2;
      --q.nAtt;
    }
  }
  return q.nAtt <= 0;
}

// A loss at home is made good from the second count if that has any: 3 and 2 become 3 and 1. For
// size 2 the counts lie at offsets 10 and 28.
void killVeydranDefensiveShip(State& s, int size) {
  if (size < 0 || size > 8) return;
  const int home = 6 + 2 * size, out = 24 + 2 * size;
  vput(s, home, std::max(vget(s, home) - 1, 0));
  if (vget(s, out) > 0) {
    vput(s, out, vget(s, out) - 1);
    vput(s, home, vget(s, home) + 1);
  }
}

// Lowers both counts kept for the size, each only if it is above 0: for size 2 those at offsets 28
// and 46.
void killVeydranOffensiveShip(State& s, int size) {
  for (const int at : {24 + 2 * size, 42 + 2 * size}) {
    if (at >= 0 && at + 1 < static_cast<int>(s.Veydrans.size()) && vget(s, at) > 0)
      vput(s, at, vget(s, at) - 1);
  }
}

// Fights the whole battle and writes it back. The result is positive when the attackers win and
// negative when the defenders hold.
std::int16_t strategicCombat(Game& g, std::span<const std::int16_t> attackers,
                             std::span<const std::int16_t> defenders, std::int64_t place,
                             int colony) {
  State& s = *g.state;
  qcombat& q = qcombatOf(g);
  clearStrategicRecord(q);
  const int star = placeStar(place);
  const bool veydres = star == s.NumStars;
  q.colony = s16(colony);
  q.att = s16(attackers.empty() ? -1 : s.ship(attackers.front()).Owner);
  q.def = s16(veydres              ? kVeydranSide
              : !defenders.empty() ? s.ship(defenders.front()).Owner
              : colony >= 0        ? s.colony(colony).Owner
                                   : -1);

  // Against the guardian side, any side from 8 up loses all its ships at once, with no rounds and
  // no draws.
  if (q.att == kGuardianSide && q.def >= 8) {
    for (const std::int16_t i : defenders) killShip(g, i);
    return 1;
  }
  if (q.def == kGuardianSide && q.att >= 8) {
    for (const std::int16_t i : attackers) killShip(g, i);
    return -1;
  }

  q.n = 1;
  q.flags = 0;
  const leaderBonuses attB = leaderCombatBonuses(g, attackers);
  qloadShips(g, attackers, attB.defense, attB.ordnance, attB.attack);
  q.nAtt = s16(q.n - 1);
  leaderBonuses defB;
  int result = 0;
  std::uint8_t flags0 = 0;
  const bool netted = strategicIsEmpire(q.def) && star >= 0 && star < s.NumStars &&
                      (s.star(star).ArtemisNet >> q.def & 1) != 0 && applyCombatArtemisNet(g);
  if (netted) {
    result = -1;
  } else {
    if (veydres) {
      qloadVeydranDefenseFleet(g);
    } else {
      defB = leaderCombatBonuses(g, defenders);
      qloadShips(g, defenders, defB.defense, defB.ordnance, defB.attack);
    }
    q.nDef = s16(q.n - q.nAtt - (q.flags == 0 ? 1 : 0));
    flags0 = q.flags;

    countLivingRecords(q);
    while (q.nAtt > 0 && q.nDef > 0 && q.turn < kRounds) {
      ++q.turn;
      for (int i = 0; i < q.n; ++i) {
        // Only state 2 is skipped, so a record destroyed earlier in this round still gets its
        // shots: fire within a round counts as simultaneous.
        if (q.rec[u(i)].dead == 2) continue;
        int t = qgetTarget(g, i);
        if (t < 0) continue;
        if (i == 0 && (q.flags & 4) != 0) {
          // Building 42 hits the enemy with the most hit points left, four times at a fixed
          // damage. The colony's other weapons then need a fresh target, as the first may have
          // just been destroyed.
          int best = -1, most = 0;
          for (int j = 1; j < q.n; ++j) {
            const qship& r = q.rec[u(j)];
            if (r.owner == q.rec[0].owner || r.dead != 0) continue;
            if (best < 0 || r.hits - r.damage > most) best = j, most = r.hits - r.damage;
          }
          const int hit = g.exe->i16(kColonyWeapon42);
          for (int k = 0; k < 4 && best >= 0; ++k) applyDamageToQship(g, best, hit);
          t = qgetTarget(g, 0);
          if (t < 0) continue;
        }
        const qship& r = q.rec[u(i)];
        // Rounds 1 to 3 are for missiles and rounds from 3 on for specials and beams, so round 3
        // has both. Hulls above size 5 keep firing missiles throughout, and the colony uses
        // everything from round 1.
        if (q.turn <= 3 || r.size > 5 || i == 0) {
          if (r.owner == kVeydranSide)
            beamAttack(g, i, t);
          else
            missileAttack(g, i, t);
        }
        if (q.turn >= 3 || i == 0) {
          // t is still the target drawn at the start, even if the missiles destroyed it. The first
          // special shot is then spent on the wreck before a new target is drawn.
          stratSpecialAttack(g, i, t);
          beamAttack(g, i, t);
        }
        if (q.turn >= 4 && i > 0 && r.owner == q.att && q.rec[0].dead == 0 && colonyAtStake(q))
          stratBombAttack(g, i);
      }
      resolveStratColonyDamage(g);
      for (int i = 0; i < q.n; ++i) {
        qship& r = q.rec[u(i)];
        if (r.dead != 1) continue;
        // Moving from 1 to 2 makes sure each loss is counted once.
        r.dead = 2;
        if (r.owner == q.att)
          --q.nAtt;
        else
          --q.nDef;
      }
    }
    // The totals are no longer kept up after the rounds, so a later qgetTarget must count for
    // itself.
    q.livingKnown = false;
    result = q.turn >= kRounds ? (q.nDef > 0 ? -1 : 0) : q.nAtt - q.nDef;
  }

  // Write-back.
  const bool strategicSetting = g.settings.StrategicCombat();
  int lossScore = 0;
  std::vector<int> escaped;  // records whose officer escapes
  for (int i = 0; i < q.n; ++i) {
    qship& r = q.rec[u(i)];
    const bool destroyed = r.dead != 0;
    // A lost record without a ship and of size 6 or more is the colony's orbital base. The Veydran
    // size 8 record looks the same, hence the test on veydres.
    if (destroyed && r.size >= 6 && r.ship < 0 && !veydres && colonyAtStake(q)) {
      removeBuilding(g, q.colony,
                     r.size == 6   ? kStarBase
                     : r.size == 7 ? kBattleStation
                                   : kStarFortress);
    }
    if (r.ship < 0) continue;
    Ship* sh = s.shipAt(r.ship);
    if (sh == nullptr) continue;
    const int owner = r.owner;
    const int engineer = owner == q.att ? attB.engineer : defB.engineer;
    if (engineer > 0 ||
        (strategicIsEmpire(owner) && (knows(s, owner, 4) || s.player(owner).Picks[17] != 0))) {
      r.damage = 0;
      sh->StructureDamage = 0;
    } else if (strategicSetting) {
      sh->StructureDamage = r.damage;
    } else if (r.hits > 0) {
      // Carries the damage over as a percentage of the ship's own structure: 30 of 120 hit points
      // is 25 percent, or 50 points of a structure of 200.
      sh->StructureDamage = s16(r.damage * 100 / r.hits * shipStructure(g, r.ship) / 100);
    } else {
      logOnce(g, "Strategic_Combat_: a ship record without hit points keeps its damage");
    }
    if (!destroyed) continue;
    // Only the defenders' lost ships are scored, at hull size + 1: sizes 2 and 4 make 8, which
    // changes relations by -120 below.
    if (owner != q.att) lossScore += r.size + 1;
    if (r.officer < 0) continue;
    if (s.leader(r.officer).ETA > 0) {
      moveOfficerToPool(g, r.officer);
      sh->Officer = -1;
      r.officer = -1;
    } else if (knows(s, owner, 179)) {
      // Held back for a later pass, which looks for a surviving ship to take the officer.
      escaped.push_back(i);
    } else {
      killOfficer(g, r.officer);
    }
  }

  if (strategicIsEmpire(q.att) && strategicIsEmpire(q.def)) {
    if (colonyAtStake(q)) feskChangeRelations(g, -10000, q.att, q.def, 10, star, 1);
    feskChangeRelations(g, -15 * lossScore, q.att, q.def, 11, star, 0);
  }

  // An escaping officer takes the first surviving ship of the side that has none, goes to the pool
  // if all survivors have one, and dies if nobody survived.
  for (const int i : escaped) {
    qship& from = q.rec[u(i)];
    const int officer = from.officer;
    bool anySurvivor = false;
    int to = -1;
    for (int j = 1; j < q.n && to < 0; ++j) {
      const qship& r = q.rec[u(j)];
      if (r.dead != 0 || r.ship < 0 || r.owner != from.owner) continue;
      anySurvivor = true;
      if (r.officer < 0) to = j;
    }
    if (to >= 0) {
      qship& r = q.rec[u(to)];
      s.Ships[u(r.ship)].Officer = s16(officer);
      // Marking the record as taken keeps the next escaping officer from being put on the same
      // ship.
      r.officer = s16(officer);
      if (Leader* l = s.leaderAt(officer)) l->Location = r.ship;
      // The lost ship must let go of the officer, or the last pass would send him to the pool when
      // it removes the ship.
      s.Ships[u(from.ship)].Officer = -1;
      from.officer = -1;
    } else if (anySurvivor) {
      moveOfficerToPool(g, officer);
    } else {
      killOfficer(g, officer);
    }
  }

  // Ships are removed only now, after the officers have been moved between them.
  for (int i = 0; i < q.n; ++i) {
    const qship& r = q.rec[u(i)];
    if (r.dead == 0) continue;
    if (veydres && r.owner == kVeydranSide && r.size <= 5) {
      killVeydranDefensiveShip(s, r.size);
      continue;
    }
    if (r.ship < 0) continue;
    Ship& sh = s.Ships[u(r.ship)];
    if (r.owner == kVeydranSide) killVeydranOffensiveShip(s, r.size);
    if (sh.Officer >= 0) moveOfficerToPool(g, sh.Officer);
    killShip(g, r.ship);
  }

  for (const auto& [monster, empire, list] :
       {std::tuple{q.def, q.att, defenders}, std::tuple{q.att, q.def, attackers}}) {
    // Each side is tried as the monster in turn, and a positive result means the defender was
    // beaten, a negative one the attacker.
    const bool beaten = monster == q.def ? result > 0 : result < 0;
    if (monster < 10 || monster > 14 || !strategicIsEmpire(empire) || !beaten || list.empty())
      continue;
    if (s.ship(list.front()).Design.Drive != 0) feskEventMonsterUpdate(g, monster, -1, empire);
  }

  if (g.e) {
    // Takes the flags as they stood before the first round, since the fighting clears them.
    endOfCombatMessage m = buildEndOfCombatMessage(g, star, flags0, result);
    if (m.error) logOnce(g, "Strategic_Combat_: " + m.error->text());
    q.endTitle = std::move(m.title);
    q.endText = std::move(m.text);
  }

  if (colonyAtStake(q)) {
    const Colony& c = s.colony(q.colony);
    // Checked last, because the lost weapons and base may have been the colony's only remaining
    // buildings.
    if (c.Owner != -1 && c.PopCount == 0 &&
        std::all_of(c.Buildings.begin(), c.Buildings.end(), [](auto b) { return b == 0; }))
      destroyColony(g, q.colony, 1);
  }
  return s16(result);
}

}  // namespace starmantle::game
