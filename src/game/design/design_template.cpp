// The design template: the design screen's working copy of one design
// slot, with the cost and space of every component after miniaturisation.
#include "game/design/design_template.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "game/ai/aidesign.h"
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/design_state.h"
#include "game/design/equipment.h"
#include "game/design/services.h"
#include "game/galaxy/shipstats.h"
#include "game/turn/tech_designs.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

constexpr int kHullSizes = 6;

// A reference, not a copy: whatever is written through it is seen at once by the other functions
// and the screen.
designTemplate& tmpl(Game& g) { return g.des->t; }

// One of the six by-size values of a record; 0 (logged once) for a hull
// size outside 0..5, which only a damaged save holds.
std::int16_t bySize(Game& g, const equipTable& t, int item, std::uint32_t offset, int size) {
  // Without the check a bad size would read a neighbouring field: in a shield record size 6 at
  // offset 4 lands on offset 16, where the costs begin.
  if (size < 0 || size >= kHullSizes) {
    logOnce(g, fmt::format("Design_Template_: hull size {} out of range; 0", size));
    return 0;
  }
  return equipI16(g, t, item, offset + 2 * static_cast<std::uint32_t>(size));
}

// Speeds are single bytes, so the size is added to the offset undoubled. A size out of range gives
// 0 without a log entry.
std::uint8_t speedBySize(Game& g, int drive, std::uint32_t offset, int size) {
  if (size < 0 || size >= kHullSizes) return 0;
  return equipU8(g, kDrivesTable, drive, offset + static_cast<std::uint32_t>(size));
}

// A cost scaled by the owner's level in the item's application; a cost
// above 0 stays at least 1.
int miniCost(Game& g, int player, int app, int base) {
  // The division drops the fraction, so a base of 3 at 25 percent would come out as 0 and is
  // lifted to 1. A base of 0 stays 0.
  const int c = miniaturizationPercent(techLevel(g, player, app)) * base / 100;
  return c == 0 && base > 0 ? 1 : c;
}

// Unlike the cost, the space depends on the application's category as well as on the level reached
// in it.
int miniSpace(Game& g, int player, int app, int base) {
  return miniaturizedSpace(miniaturizationCategory(g, app), techLevel(g, player, app), base);
}

// Empty slots hold 0, so n must be above 0 for the answer to mean anything.
bool holdsSpecial(const designTemplate& t, int n) {
  return std::ranges::find(t.specials, n) != t.specials.end();
}

int government(Game& g) {
  const Player* p = g.state->playerAt(g.state->PlayerNum);
  // A missing player counts as 2, for which totalDesignCost applies no reduction.
  return p ? p->Picks[0] : 2;
}

// The slot's name up to its first zero, at most 16 bytes, into the
// template's name with a zero after it.
void nameFromSlot(designTemplate& t, const save::Design& d) {
  // The cap at 16 leaves the last of the template's 17 bytes for the zero, even when the slot's
  // name fills its whole field.
  const std::size_t n = std::min<std::size_t>(save::CString(d.Name).size(), 16);
  std::fill(t.name.begin(), t.name.end(), '\0');
  std::memcpy(t.name.data(), d.Name.data(), n);
}

std::size_t nameLength(const designTemplate& t) {
  return static_cast<std::size_t>(std::find(t.name.begin(), t.name.end(), '\0') - t.name.begin());
}

void nameIntoDesign(const designTemplate& t, save::Design& d) {
  // nameLength gives 17 if the template name has no zero, hence the cap. A name of exactly 16
  // characters is stored without a terminator, so readers of the slot must stop at 16.
  const std::size_t n = std::min<std::size_t>(nameLength(t), 16);
  std::memcpy(d.Name.data(), t.name.data(), n);
  if (n < 16) d.Name[n] = 0;
}

void specialsIntoDesign(const designTemplate& t, save::Design& d) {
  // The bits are only ever set below, so specials dropped from the template would survive without
  // this clearing.
  d.Specials.fill(0);
  for (std::int16_t s : t.specials) {
    // One bit for each special: 27 goes to byte 3, bit 3. Zero is an empty slot and sets nothing,
    // and the limit of 40 keeps the byte index within 0..4.
    if (s > 0 && s < 40) d.Specials[static_cast<std::size_t>(s / 8)] |= 1u << (s % 8);
  }
}

// What Build and the display's design record both take of the template:
// name, hull, equipment, specials, mounts (with Working on Build),
// picture, cost and today's date.
void templateIntoDesign(Game& g, const designTemplate& t, save::Design& d, bool working) {
  nameIntoDesign(t, d);
  d.Size = static_cast<std::uint8_t>(t.hullSize);
  d.Drive = static_cast<std::uint8_t>(t.drive);
  d.Computer = static_cast<std::uint8_t>(t.computer);
  d.Armor = static_cast<std::uint8_t>(t.armor);
  specialsIntoDesign(t, d);
  for (std::size_t i = 0; i < 8; ++i) {
    save::WeaponSlot& w = d.Weapons[i];
    w.Weapon = t.weapons[i];
    w.Count = static_cast<std::uint8_t>(t.counts[i]);
    // Build stores a design whose mounts all work; the display's record leaves this count at its
    // default.
    if (working) w.Working = w.Count;
    w.Arc = t.arcs[i], w.Mods = t.mods[i], w.Ammo = t.ammo[i];
  }
  d.Picture = static_cast<std::uint8_t>(t.picture);
  d.Cost = static_cast<std::int16_t>(t.totalCost);
  d.BuildDate = static_cast<std::uint16_t>(g.state->Stardate);
}

}  // namespace

// Fields are placed one by one because the classic layout is packed, with two-byte values at odd
// offsets, and the struct's own padding would not match. Bytes 23..26 and 35..42 have no field
// here and stay zero.
std::array<std::uint8_t, kTemplateBytes> templateBytes(const designTemplate& t) {
  std::array<std::uint8_t, kTemplateBytes> b{};
  const auto u16 = [&b](std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v), b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  const auto u32 = [&b](std::size_t at, std::int32_t v) {
    for (std::size_t k = 0; k < 4; ++k)
      b[at + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
  };
  std::memcpy(b.data(), t.name.data(), t.name.size());
  u16(17, t.shield), u16(19, t.shieldCost), u16(21, t.shieldSpc);
  u16(27, t.drive), u16(29, t.travelSpeed), u16(31, t.driveCost), u16(33, t.driveSpace);
  u16(43, t.computer), u16(45, t.computerCst), u16(47, t.fuel), u16(49, t.armor);
  u16(51, t.armorCost);
  // The eight-element arrays lie end to end: two-byte weapons fill 53..68, so the counts start at
  // 69, and the last special space ends at 228, just before the hull size.
  for (std::size_t i = 0; i < 8; ++i) {
    u16(53 + 2 * i, t.weapons[i]);
    u16(69 + 2 * i, t.counts[i]);
    b[85 + i] = t.arcs[i];
    u16(93 + 2 * i, t.mods[i]);
    u32(109 + 4 * i, t.weaponCosts[i]);
    u32(141 + 4 * i, t.weaponSpaces[i]);
    b[173 + i] = t.ammo[i];
    u16(181 + 2 * i, t.specials[i]);
    u16(197 + 2 * i, t.specialCosts[i]);
    u16(213 + 2 * i, t.specialSpaces[i]);
  }
  u16(229, t.hullSize), u16(231, t.picture);
  u32(233, t.hullSpace), u32(237, t.spaceUsed), u32(241, t.totalCost);
  b[245] = t.helpChanged;
  u16(246, t.numWeapons), u16(248, t.numSpecials);
  std::copy(t.rowAvailable.begin(), t.rowAvailable.end(), b.begin() + 250);
  b[290] = t.specialTop;
  u16(291, t.specialBarPos);
  return b;
}

std::int32_t hullSpaceFor(Game& g, int size) {
  const std::int32_t space = equipI16(g, kHullsTable, size, 2);
  const Player* p = g.state->playerAt(g.state->PlayerNum);
  // Application 89 at status 3 adds a quarter, fraction dropped: 25 becomes 31. The status is read
  // from PlayerNum, whichever player's design is being worked on.
  return p && p->AppStatus[89] == 3 ? space * 125 / 100 : space;
}

void buildInitialDesignTemplate(Game& g, int player, int slot) {
  designTemplate& t = tmpl(g);
  // Clearing first means a bad player or slot leaves a blank template, not the previous design.
  t = designTemplate{};
  const Player* p = g.state->playerAt(player);
  if (p == nullptr || slot < 0 || slot >= 6) {
    logOnce(g, fmt::format("Build_Initial_Design_Template_: player {} slot {} out of range", player,
                           slot));
    return;
  }
  const save::Design& d = p->Designs[static_cast<std::size_t>(slot)];
  nameFromSlot(t, d);
  // The slot supplies name, hull, picture, weapons and specials. Drive, computer, armour, fuel and
  // shield are instead the best available now, so opening an old design upgrades them.
  t.drive = static_cast<std::int16_t>(bestWarpDrive(g, player));
  t.travelSpeed = equipI16(g, kDrivesTable, t.drive, 40);
  t.hullSize = d.Size;
  t.hullSpace = hullSpaceFor(g, t.hullSize);
  t.computer = static_cast<std::int16_t>(bestComputer(g, player));
  t.picture = d.Picture;
  t.armor = static_cast<std::int16_t>(bestArmor(g, player));
  t.fuel = static_cast<std::int16_t>(bestShipFuel(g, player));
  t.shield = static_cast<std::int16_t>(bestShipShield(g, g.state->PlayerNum));
  for (std::size_t i = 0; i < 8; ++i) {
    const save::WeaponSlot& w = d.Weapons[i];
    t.weapons[i] = w.Weapon, t.counts[i] = w.Count, t.mods[i] = w.Mods;
    t.arcs[i] = w.Arc, t.ammo[i] = w.Ammo;
    const int kind = wpnU8(g, w.Weapon, kWpnKind);
    // Kind 2 takes arc 16 whatever was saved; kind 1 takes it only when none of the low four arc
    // bits is set. An arc of 2 on kind 1 is therefore kept, while 0 becomes 16.
    if (kind == 2 || (kind == 1 && (w.Arc & 0xF) == 0)) t.arcs[i] = 16;
    if (w.Weapon > 0) ++t.numWeapons;
  }
  // numSpecials serves as the write index, so the specials pack into the first slots in rising
  // number. The scan stops at eight because the template has no more slots.
  for (int k = 0; k <= 38 && t.numSpecials < 8; ++k) {
    if (designHasSpecial(d, k))
      t.specials[static_cast<std::size_t>(t.numSpecials++)] = static_cast<std::int16_t>(k);
  }
  t.specialBarPos = 140;
  // This must come last, since costs, spaces and totals are derived from the components and hull
  // chosen above.
  updateCalculatedDesignData(g, player);
}

// Speed falls in a straight line from the drive's greatest for an empty hull to its least for a
// full one. With 20 and 10 and half the space used, the result is 20 - 10 * 50 / 100 = 15. It
// relies on spaceUsed and hullSpace being current.
std::uint8_t currentDesignBaseCombatSpeed(Game& g, const designState& s) {
  const designTemplate& t = s.t;
  const int least = speedBySize(g, t.drive, 28, t.hullSize);
  const int most = speedBySize(g, t.drive, 34, t.hullSize);
  // The hull's space is the divisor below, so zero must be caught here.
  if (t.hullSpace <= 0) {
    logOnce(g, "Current_Design_Base_Combat_Speed_: a hull without space; its least speed");
    return static_cast<std::uint8_t>(least);
  }
  const int share = static_cast<int>(static_cast<std::int64_t>(t.spaceUsed) * 100 / t.hullSpace);
  const int speed = most - (most - least) * share / 100;
  // An overfilled hull has a share above 100, which would push the speed under the least: at 120
  // percent the example gives 8, lifted back to 10.
  return static_cast<std::uint8_t>(std::max(speed, least));
}

std::uint8_t currentDesignCombatSpeed(Game& g, const designState& s) {
  const int base = currentDesignBaseCombatSpeed(g, s);
  // The bonus of 5 needs both special 2 in a slot and the augmented flag; the flag alone changes
  // nothing.
  return static_cast<std::uint8_t>(holdsSpecial(s.t, 2) && s.augmented ? base + 5 : base);
}

std::int16_t shieldSpace(Game& g, int shield, int size) {
  const int base = bySize(g, kShieldsTable, shield, 4, size);
  // A real shield takes at least 1 space before miniaturisation; class 0, no shield, takes none.
  return static_cast<std::int16_t>(base == 0 && shield > 0 ? 1 : base);
}

// Fills in the cost of each component for totalDesignCost to add up. Empty weapon and special
// slots are passed over and keep their old cost, which does no harm because the sums skip them
// too.
void designTemplateCosts(Game& g, int player) {
  designTemplate& t = tmpl(g);
  const int size = t.hullSize;
  int shieldBase = bySize(g, kShieldsTable, t.shield, 16, size);
  if (t.shield > 0 && shieldBase == 0) shieldBase = 1;
  t.shieldCost = static_cast<std::int16_t>(
      miniCost(g, player, equipI16(g, kShieldsTable, t.shield, 2), shieldBase));
  t.driveCost = static_cast<std::int16_t>(miniCost(g, player, equipI16(g, kDrivesTable, t.drive, 2),
                                                   bySize(g, kDrivesTable, t.drive, 16, size)));
  // Armour is priced as a percentage of the hull's cost and is not miniaturised: a hull of 600
  // with armour at 50 gives 300.
  t.armorCost = static_cast<std::int16_t>(equipI16(g, kHullsTable, size, 0) *
                                          equipI16(g, kArmoursTable, t.armor, 8) / 100);
  for (std::size_t i = 0; i < 8; ++i) {
    if (t.weapons[i] > 0)
      t.weaponCosts[i] = weaponCost(g, t.weapons[i], t.counts[i], t.arcs[i], t.ammo[i], t.mods[i]);
  }
  for (std::size_t i = 0; i < 8; ++i) {
    const int s = t.specials[i];
    if (s <= 0) continue;
    const int base = bySize(g, kSpecialsTable, s, 16, size);
    // Special 4 keeps its full cost at any technology level, and its full space in
    // designTemplateSpaceRequirements.
    t.specialCosts[i] = static_cast<std::int16_t>(
        s == 4 ? base : miniCost(g, player, equipI16(g, kSpecialsTable, s, 2), base));
  }
  int computerBase = bySize(g, kComputersTable, t.computer, 4, size);
  if (t.computer > 0 && computerBase == 0) computerBase = 1;
  t.computerCst = static_cast<std::int16_t>(
      miniCost(g, player, equipI16(g, kComputersTable, t.computer, 2), computerBase));
}

// The counterpart of designTemplateCosts for space. Computer and armour have no entry, because
// they take up none of the hull.
void designTemplateSpaceRequirements(Game& g, int player) {
  designTemplate& t = tmpl(g);
  const int size = t.hullSize;
  t.driveSpace = static_cast<std::int16_t>(miniSpace(
      g, player, equipI16(g, kDrivesTable, t.drive, 2), bySize(g, kDrivesTable, t.drive, 4, size)));
  const int me = g.state->PlayerNum;
  for (std::size_t i = 0; i < 8; ++i) {
    if (t.weapons[i] > 0)
      t.weaponSpaces[i] =
          weaponSpace(g, me, t.weapons[i], t.counts[i], t.arcs[i], t.ammo[i], t.mods[i]);
  }
  // A shield shrinks by the first row whatever its application's row.
  t.shieldSpc = static_cast<std::int16_t>(
      miniaturizedSpace(0, techLevel(g, me, equipI16(g, kShieldsTable, t.shield, 2)),
                        shieldSpace(g, t.shield, size)));
  for (std::size_t i = 0; i < 8; ++i) {
    const int s = t.specials[i];
    if (s <= 0) continue;
    const int base = bySize(g, kSpecialsTable, s, 4, size);
    t.specialSpaces[i] = static_cast<std::int16_t>(
        s == 4 ? base : miniSpace(g, player, equipI16(g, kSpecialsTable, s, 2), base));
  }
}

// Only adds up stored values, so designTemplateSpaceRequirements must have run since the last
// change to a component.
std::int32_t totalSpaceUsed(Game& g) {
  const designTemplate& t = tmpl(g);
  std::int32_t sum = t.shieldSpc + t.driveSpace;
  for (std::size_t i = 0; i < 8; ++i) {
    if (t.weapons[i] > 0) sum += t.weaponSpaces[i];
    if (t.specials[i] > 0) sum += t.specialSpaces[i];
  }
  return sum;
}

std::int32_t totalDesignCost(Game& g) {
  const designTemplate& t = tmpl(g);
  std::int32_t c = equipI16(g, kHullsTable, t.hullSize, 0) + t.shieldCost + t.driveCost +
                   t.armorCost + t.computerCst;
  for (std::size_t i = 0; i < 8; ++i) {
    if (t.weapons[i] > 0) c += t.weaponCosts[i];
    if (t.specials[i] > 0) c += t.specialCosts[i];
  }
  // Government 0 pays two thirds and 1 pays one third, both rounded up: a sum of 100 costs 67 or
  // 34.
  switch (government(g)) {
    case 0:
      return (2 * c + 2) / 3;
    case 1:
      return (c + 2) / 3;
    default:
      return c;
  }
}

void updateNSpecSystemsInDesign(Game& g) {
  designState& s = *g.des;
  designTemplate& t = s.t;
  const auto filled = [](const std::array<std::int16_t, 8>& a) {
    return static_cast<std::int16_t>(
        std::ranges::count_if(a, [](std::int16_t v) { return v > 0; }));
  };
  s.nWeapons = static_cast<std::uint8_t>(filled(t.weapons));
  s.nSpecials = static_cast<std::uint8_t>(filled(t.specials));
  // The screen shows the space left, which goes below zero when the design is overfilled.
  s.printedSpc = t.hullSpace - t.spaceUsed;
  s.printedCst = t.totalCost;
  t.numSpecials = s.nSpecials;
  t.numWeapons = s.nWeapons;
}

// Call this after any change to the template. Component costs and spaces come first, then their
// totals, then the hull's space, and last the counts and printed figures that read all of these.
void updateCalculatedDesignData(Game& g, int player) {
  designTemplate& t = tmpl(g);
  // Special 7 rules out a shield. Dropping it before the costs are worked out keeps its cost and
  // space out of the totals.
  if (holdsSpecial(t, 7)) t.shield = 0;
  designTemplateCosts(g, player);
  designTemplateSpaceRequirements(g, player);
  t.totalCost = totalDesignCost(g);
  t.spaceUsed = totalSpaceUsed(g);
  t.hullSpace = hullSpaceFor(g, t.hullSize);
  updateNSpecSystemsInDesign(g);
  // The help list depends on how many weapon and special rows there are, so it waits for the fresh
  // counts. The flag is then cleared so that the list is rebuilt once per request.
  if (t.helpChanged) {
    setDesignScreenHelpList(g, t.numWeapons, t.numSpecials);
    t.helpChanged = 0;
  }
}

// Empties the weapon and special slots and refits the best drive, computer, armour and fuel. Name,
// hull size and picture stay as they are.
void clearDesign(Game& g) {
  designTemplate& t = tmpl(g);
  const int me = g.state->PlayerNum;
  t.drive = static_cast<std::int16_t>(bestWarpDrive(g, me));
  t.travelSpeed = equipI16(g, kDrivesTable, t.drive, 40);
  t.computer = static_cast<std::int16_t>(bestComputer(g, me));
  t.armor = static_cast<std::int16_t>(bestArmor(g, me));
  t.fuel = static_cast<std::int16_t>(bestShipFuel(g, me));
  t.weapons.fill(0), t.counts.fill(0), t.arcs.fill(0), t.mods.fill(0), t.ammo.fill(0);
  t.weaponCosts.fill(0), t.weaponSpaces.fill(0);
  t.specials.fill(0), t.specialCosts.fill(0), t.specialSpaces.fill(0);
  updateCalculatedDesignData(g, me);
}

// Later weapons move up one place so the filled slots stay together: clearing slot 0 of three
// moves 1 to 0 and 2 to 1, and empties 2. nWeapons and the totals are not touched, so
// updateCalculatedDesignData must follow before another slot is cleared.
void clearWeaponSlot(Game& g, int slot) {
  designTemplate& t = tmpl(g);
  const int n = std::min<int>(g.des->nWeapons, 8);
  if (slot < 0 || slot >= n) return;
  for (int i = slot; i + 1 < n; ++i) {
    const auto a = static_cast<std::size_t>(i), b = a + 1;
    t.weapons[a] = t.weapons[b], t.counts[a] = t.counts[b], t.arcs[a] = t.arcs[b];
    t.mods[a] = t.mods[b], t.weaponCosts[a] = t.weaponCosts[b];
    t.weaponSpaces[a] = t.weaponSpaces[b], t.ammo[a] = t.ammo[b];
  }
  // The check above guarantees n is at least 1 here, so the index cannot wrap.
  const auto last = static_cast<std::size_t>(n - 1);
  t.weapons[last] = t.counts[last] = 0, t.arcs[last] = t.ammo[last] = 0, t.mods[last] = 0;
  t.weaponCosts[last] = t.weaponSpaces[last] = 0;
}

// Closes the gap as clearWeaponSlot does, and likewise leaves nSpecials for the later recount.
void clearSpecialSystemSlot(Game& g, int slot) {
  designTemplate& t = tmpl(g);
  const int n = std::min<int>(g.des->nSpecials, 8);
  if (slot < 0 || slot >= n) return;
  for (int i = slot; i + 1 < n; ++i) {
    const auto a = static_cast<std::size_t>(i), b = a + 1;
    t.specials[a] = t.specials[b], t.specialCosts[a] = t.specialCosts[b];
    t.specialSpaces[a] = t.specialSpaces[b];
  }
  const auto last = static_cast<std::size_t>(n - 1);
  t.specials[last] = t.specialCosts[last] = t.specialSpaces[last] = 0;
}

// Strips spaces from both ends in place and leaves inner ones alone: two spaces, Ab and a space
// become Ab. A name made only of spaces ends up empty.
void trimName(std::span<char> name) {
  const auto end = std::find(name.begin(), name.end(), '\0');
  const auto first = std::find_if(name.begin(), end, [](char c) { return c != ' '; });
  const auto length = end - first;
  if (first != name.begin()) {
    std::copy(first, end, name.begin());
    // A shift leaves old characters behind the moved text, so the new end needs its own zero
    // before trailing spaces are removed.
    if (length < static_cast<std::ptrdiff_t>(name.size()))
      name[static_cast<std::size_t>(length)] = '\0';
  }
  for (auto i = length - 1; i >= 0 && name[static_cast<std::size_t>(i)] == ' '; --i)
    name[static_cast<std::size_t>(i)] = '\0';
}

void updatePlayerDesign(Game& g, int player, int slot) {
  designState& s = *g.des;
  designTemplate& t = s.t;
  Player* p = g.state->playerAt(player);
  if (p == nullptr || slot < 0 || slot >= 6) {
    logOnce(g, fmt::format("Update_Player_Design_: player {} slot {} out of range", player, slot));
    return;
  }
  save::Design& d = p->Designs[static_cast<std::size_t>(slot)];
  trimName(t.name);
  // The slot still holds its old name at this point, so a blank entry falls back to it, in the
  // template as well. Trimming has to come first for a name of spaces to count as blank.
  if (nameLength(t) == 0) nameFromSlot(t, d);
  templateIntoDesign(g, t, d, true);
  d.Shield = static_cast<std::uint8_t>(t.shield);
  // Clearing the flag first stores the combat speed without the bonus of 5, even if special 2 is
  // fitted.
  s.augmented = 0;
  d.CombatSpeed = currentDesignCombatSpeed(g, s);
  d.FTLSpeed = static_cast<std::uint8_t>(ftlSpeed(g, player, t.drive));
}

// Returns a separate record and leaves the player's slots unchanged. The combat speed here follows
// the augmented flag as it stands, unlike the one updatePlayerDesign stores.
save::Design buildDesignTemplate(Game& g) {
  const designState& s = *g.des;
  const designTemplate& t = s.t;
  save::Design d;
  templateIntoDesign(g, t, d, false);
  d.Type = 0;
  d.CombatSpeed = currentDesignCombatSpeed(g, s);
  return d;
}

void fixSpareDesigns(Game& g) {
  State& s = *g.state;
  // The count comes from the game state, so it is held to the size of the player array before it
  // drives the loop.
  const int n = std::clamp<int>(s.NumPlayers, 0, kMaxPlayers);
  for (int p = 0; p < n; ++p) {
    save::Design& spare = s.Players[static_cast<std::size_t>(p)].Designs[5];
    // Slot 5 is the spare; any type but 0 there is replaced in place with the Doom Star design.
    if (spare.Type != 0) loadDoomStarShipDesign(g, p, spare);
  }
}

void autoDesignAll(Game& g) {
  std::uint8_t& techLevelSetting = g.settings.Data[217];
  const std::uint8_t saved = techLevelSetting;
  const Player* p = g.state->playerAt(g.state->PlayerNum);
  // With application 55 at status 3 the designs are made under setting 2. The byte belongs to the
  // game's own settings, so it is put back afterwards and the player's choice survives.
  if (p != nullptr && p->AppStatus[55] == 3) techLevelSetting = 2;
  initShipDesigns(g, g.state->PlayerNum);
  techLevelSetting = saved;
}

}  // namespace starmantle::game
