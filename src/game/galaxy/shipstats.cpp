/*
 * Works out the hit points of designs and ships from hull and armour records. Normally structure
 * and armour hits are two hull fields, each raised by the fitted armour's percentage, tripled by a
 * special, then added. With settings byte 216 set, one hull field raised by the owner's best known
 * armour replaces that sum. Nothing is cached, so each call reflects the ship's current fields.
 */
#include "game/galaxy/shipstats.h"

#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/classic_table.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kHulls = 0x18001E;   // 6 records of 36 bytes
constexpr std::uint32_t kArmors = 0x17F63E;  // 7 records of 15 bytes
constexpr int kHullSize = 36;
constexpr int kHullCount = 6;
constexpr int kArmorSize = 15;
constexpr int kArmorCount = 7;

std::int16_t hullI16(Game& g, int size, int offset) {
  return recordI16(g, kHulls, kHullSize, kHullCount, size, offset, "Ship_Hits_");
}

int armorBonus(Game& g, int armor) {
  return recordI16(g, kArmors, kArmorSize, kArmorCount, armor, 4, "Ship_Hits_");
}

// Integer division drops the fraction: a hull of 25 with a bonus of 50 gives 1250 / 100 = 12, so
// 37.
int percentRaise(int b, int p) { return b * p / 100 + b; }

bool strategic(const Game& g) { return g.settings.Data[216] != 0; }

// The structure of a monster's ship (owners 10-14), else -1.
int monsterStructure(int owner, bool drive) {
  switch (owner) {
    case 10:
      return drive ? 750 : 400;
    case 11:
    case 12:
      return drive ? 2500 : 500;
    case 13:
      return drive ? 1000 : 300;
    case 14:
      return drive ? 1500 : 500;
    default:
      return -1;
  }
}

// A design's structure or armour hits: the hull's field raised by the
// armour's bonus, tripled by the special that reinforces it.
int raisedHits(int hull, int bonus, const save::Design& d, int special, std::uint8_t bit) {
  const int v = percentRaise(hull, bonus);
  // Tripling comes after the rounding, so 37 becomes 111.
  return (d.Specials[static_cast<std::size_t>(special)] & bit) != 0 ? v * 3 : v;
}

}  // namespace

int designStructure(Game& g, const save::Design& design) {
  if (strategic(g)) return static_cast<std::uint16_t>(hullI16(g, design.Size, 26));
  return raisedHits(hullI16(g, design.Size, 8), armorBonus(g, design.Armor), design, 3, 0x08);
}

// Owners 10 to 14 have a fixed structure whatever their hull, owners up to 9 take it from the
// design, and 15 and above have none.
int shipStructure(Game& g, int ship) {
  const save::Ship& sh = g.state->ship(ship);
  const int monster = monsterStructure(sh.Owner, sh.Design.Drive != 0);
  if (monster >= 0) return monster;
  return sh.Owner <= 9 ? designStructure(g, sh.Design) : 0;
}

int shipArmorHits(Game& g, int ship) {
  const save::Design& d = g.state->ship(ship).Design;
  return raisedHits(hullI16(g, d.Size, 6), armorBonus(g, d.Armor), d, 1, 0x40);
}

int bestArmor(Game& g, int owner) {
  if (owner == 8 || owner == 9) return 6;
  if (owner >= 10 && owner <= 14) return 0;
  if (owner >= 15 || owner < 0) return 1;
  const save::Player& p = g.state->player(owner);
  // Searching from the top down makes the first known armour the best one; armour 1 is the
  // unchecked fallback.
  for (int i = 6; i >= 2; --i) {
    const int app = recordU16(g, kArmors, kArmorSize, kArmorCount, i, 0, "Ship_Hits_");
    if (app < static_cast<int>(p.AppStatus.size()) &&
        p.AppStatus[static_cast<std::size_t>(app)] == 3)
      return i;
  }
  return 1;
}

std::int16_t maxShipHits(Game& g, int ship) {
  const save::Ship& sh = g.state->ship(ship);
  if (strategic(g)) {
    const int r = hullI16(g, sh.Design.Size, 26);
    const int best = bestArmor(g, sh.Owner);
    if (best <= 0) return static_cast<std::int16_t>(r);
    return static_cast<std::int16_t>(percentRaise(r, armorBonus(g, best)));
  }
  // shipStructure() + shipArmorHits(), the ship, the hull and the armour
  // read once for both (hull before armour, in the order they log a bad
  // index).
  const save::Design& d = sh.Design;
  const int hullArmor = hullI16(g, d.Size, 6);
  const bool designed = sh.Owner <= 9;
  const int hullStructure = designed ? hullI16(g, d.Size, 8) : 0;
  const int bonus = armorBonus(g, d.Armor);
  int structure = monsterStructure(sh.Owner, d.Drive != 0);
  // -1 marks an owner without a fixed structure. Owners of 15 and above add 0 here but still get
  // the armour hits.
  if (structure < 0) structure = designed ? raisedHits(hullStructure, bonus, d, 3, 0x08) : 0;
  return static_cast<std::int16_t>(structure + raisedHits(hullArmor, bonus, d, 1, 0x40));
}

std::int16_t currentShipHits(Game& g, int ship) {
  const save::Ship& sh = g.state->ship(ship);
  int v = maxShipHits(g, ship) - sh.StructureDamage;
  // Armour damage counts outside strategic mode alone: 97 full hits less 10 and 7 leave 80. The
  // result is not held at 0.
  if (!strategic(g)) v -= sh.ArmorDamage;
  return static_cast<std::int16_t>(v);
}

}  // namespace starmantle::game
