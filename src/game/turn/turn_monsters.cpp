// The monsters' designs are fixed values over a record that first holds
// the name; fields a design does not set keep the name's bytes or zero.
#include "game/turn/turn_monsters.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include <fmt/format.h>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/design/services.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/shipstats.h"
#include "game/turn/services.h"
#include "save/pack.h"

namespace starmantle::game {
namespace {

// Combat speed by drive and hull size: byte 26 + size of a drive's record.
constexpr std::uint32_t kCombatSpeeds = 0x17FE90;
// The step from one drive's record to the next. Drive 2 on size 3 is read 2 * 46 + 3 = 95 bytes
// past kCombatSpeeds, which already includes the offset of the speeds within a record.
constexpr std::uint32_t kDriveRecord = 46;
constexpr int kTurnMonstersDrives = 7;

// The loaders fill this by position: weapon, count, mods, ammo.
struct slotSpec {
  int weapon, count;
  std::uint16_t mods;
  int ammo;
};

// Fills the slots from the first on. Slots after the list keep what the decoded record held, and
// the list must not be longer than Weapons.
void weapons(save::Design& d, std::initializer_list<slotSpec> slots) {
  std::size_t i = 0;
  for (const slotSpec& w : slots) {
    save::WeaponSlot& s = d.Weapons[i++];
    s.Weapon = static_cast<std::int16_t>(w.weapon);
    s.Count = static_cast<std::uint8_t>(w.count);
    s.Working = static_cast<std::uint8_t>(w.count);
    s.Arc = 15;
    s.Mods = w.mods;
    s.Ammo = static_cast<std::uint8_t>(w.ammo);
  }
}

// Special n is bit n % 8 of byte n / 8: 39 sets bit 7 of byte 4, the last bit of the five bytes.
// Bits already set stay.
void special(save::Design& d, int n) {
  d.Specials[static_cast<std::size_t>(n / 8)] |= static_cast<std::uint8_t>(1 << (n % 8));
}

std::uint8_t combatSpeed(Game& g, int drive, int size) {
  // The drive is used to step through the image, so one outside 0 to 6 would read bytes that
  // belong to no drive's record; it gives speed 0 instead.
  if (drive < 0 || drive >= kTurnMonstersDrives) {
    logOnce(g, fmt::format("monster design: drive {} out of range", drive));
    return 0;
  }
  return g.exe->u8(kCombatSpeeds + static_cast<std::uint32_t>(drive) * kDriveRecord +
                   static_cast<std::uint32_t>(size));
}

// The record with the name, decoded; the hull, the roaming fields and the
// combat speed (plus extra) set over it.
void start(Game& g, save::Design& d, int eString, int owner, bool roaming, int roamingSize,
           int extraSpeed) {
  // Has to come first: decoding writes the whole record and would wipe out any field set before
  // it.
  newMonsterDesign(g, eString).decode(d);
  const int drive = bestWarpDrive(g, owner);
  d.Size = static_cast<std::uint8_t>(roaming ? roamingSize : 2);
  // A guarding monster keeps the record's Drive and FTLSpeed, although its combat speed below
  // still comes from its owner's best drive.
  if (roaming) {
    d.Drive = static_cast<std::uint8_t>(drive);
    d.FTLSpeed = 1;
  }
  // Reads d.Size, so the hull must be set by now.
  d.CombatSpeed = static_cast<std::uint8_t>(combatSpeed(g, drive, d.Size) + extraSpeed);
  d.Builder = static_cast<std::uint8_t>(owner);
}

}  // namespace

void monsterDesign::decode(save::Design& d) const {
  const std::uint8_t* p = bytes.data();
  save::unpack(p, d);
}

// Both failures return the record still zeroed, so a loader can go on and build a monster that
// merely lacks a name.
monsterDesign newMonsterDesign(Game& g, int eString) {
  monsterDesign m;
  auto table = eStrings(g);
  if (!table) {
    logOnce(g, fmt::format("monster design: {}", table.error().text()));
    return m;
  }
  if (eString < 0 || eString >= static_cast<int>(table->size())) {
    logOnce(g, fmt::format("monster design: E string {} is past the table's {}", eString,
                           table->size()));
    return m;
  }
  const std::string& name = (*table)[static_cast<std::size_t>(eString)];
  // Copies up to the full 99 bytes, not just the 16 of the name field: a longer string runs on
  // into the fields behind it, and stays in those that the loader does not set.
  std::copy_n(name.begin(), std::min(name.size(), m.bytes.size()), m.bytes.begin());
  return m;
}

void loadAmoebaShipDesign(Game& g, save::Design& d, bool roaming) {
  start(g, d, kAmoebaName, 10, roaming, 3, 0);
  d.Computer = 2;
  if (roaming) {
    // Written out although a short name leaves zeros here: it also clears the bytes of a name that
    // ran past its field.
    d.Type = 0;
    d.Shield = 0;
    d.Armor = 0;
    weapons(d, {{45, 2, 0, 0}, {23, 5, 0, 10}});
    d.Picture = 8;
  } else {
    weapons(d, {{45, 1, 0, 0}});
    d.Picture = 20;
  }
  special(d, 39);
  // The other loaders do not set the cost and leave the record's bytes.
  d.Cost = 0;
}

void loadCrystalShipDesign(Game& g, save::Design& d, bool roaming) {
  start(g, d, kCrystalName, 11, roaming, 4, 0);
  d.Computer = 5;
  if (roaming) {
    weapons(d, {{42, 1, 2, 0}, {26, 5, 0, 10}});
    d.Picture = 9;
  } else {
    weapons(d, {{42, 1, 0, 0}, {25, 5, 0, 10}});
    d.Picture = 21;
  }
}

void loadDragonShipDesign(Game& g, save::Design& d, bool roaming) {
  start(g, d, kDragonName, 12, roaming, 4, 4);
  d.Computer = 5;
  if (roaming) {
    weapons(d, {{41, 20, 4, 0}, {40, 1, 0x4000, 0}});
    d.Picture = 10;
  } else {
    weapons(d, {{41, 8, 4, 0}, {40, 1, 0, 0}});
    d.Picture = 22;
  }
}

void loadEelShipDesign(Game& g, save::Design& d, bool roaming) {
  start(g, d, kEelName, 13, roaming, 3, 8);
  d.Computer = 4;
  weapons(d, {{44, roaming ? 2 : 1, 0, 0}});
  d.Picture = roaming ? 11 : 23;
  special(d, 19);
}

void loadHydraShipDesign(Game& g, save::Design& d, bool roaming) {
  start(g, d, kHydraName, 14, roaming, 4, 0);
  d.Computer = 2;
  if (roaming) {
    weapons(d, {{43, 5, 2, 0}});
    d.Picture = 12;
  } else {
    // Only the guarding hydra takes its owner's best armour; the roaming one keeps the record's
    // value.
    d.Armor = static_cast<std::uint8_t>(bestArmor(g, 14));
    weapons(d, {{43, 3, 0, 0}});
    d.Picture = 24;
  }
  special(d, 10);
}

void loadGuardianShipDesign(Game& g, save::Design& d) {
  start(g, d, kGuardianName, 9, false, 4, 0);
  // start() gave this non-roaming design hull size 2 and the speed for it. Both are set again
  // here, the speed after the size it depends on: with a table value of drive + 6 - size, drive 4
  // goes from 8 to 6.
  d.Size = 4;
  d.CombatSpeed = combatSpeed(g, bestWarpDrive(g, 9), 4);
  d.Shield = 3;
  d.Computer = 5;
  d.Armor = 6;
  for (int n : {1, 3, 5, 13, 18, 19, 21, 25}) special(d, n);
  weapons(d, {{11, 2, 2, 0}, {4, 10, 4, 0}, {20, 1, 0x4500, 0}, {20, 1, 0x4500, 0}, {13, 2, 0, 0}});
  d.Picture = 7;
}

// The owner number alone picks the design. An owner outside 9 to 14 returns before any ship record
// is touched, and a negative result from the placing is passed on without setting a destination.
int buildNonplayerShip(Game& g, int owner, int star, bool roaming) {
  save::Design d;
  switch (owner) {
    case 9:
      loadGuardianShipDesign(g, d);
      break;
    case 10:
      loadAmoebaShipDesign(g, d, roaming);
      break;
    case 11:
      loadCrystalShipDesign(g, d, roaming);
      break;
    case 12:
      loadDragonShipDesign(g, d, roaming);
      break;
    case 13:
      loadEelShipDesign(g, d, roaming);
      break;
    case 14:
      loadHydraShipDesign(g, d, roaming);
      break;
    default:
      return -1;
  }
  const int ship = setNonplayerShipXY(g, star, owner, &d, roaming);
  if (ship < 0) return ship;
  setNonplayerShipDestination(g, star, ship, roaming);
  return ship;
}

void setNonplayerShipDestination(Game& g, int star, int ship, bool roaming) {
  save::Ship* sh = g.state->shipAt(ship);
  if (sh == nullptr) return;
  if (roaming) {
    // The move rules take a list of ships; this one holds the single ship and a closing -1.
    const std::array<std::int16_t, 2> list{static_cast<std::int16_t>(ship), -1};
    const shipMoveInfo info = shipsTryToMoveTo(g, list, star);
    if (info.canMove) makeShipsMoveTo(g, list, star, info);
    // In flight to the star even when the move rules refused the move.
    sh->Status = 1;
    // A location of 500 + star means in flight to that star: star 3 gives 503, and
    // moveAllShipsTowardStars takes the 500 off again. Set after the move call, so that these
    // values stand whatever it did.
    sh->Location = static_cast<std::int16_t>(500 + star);
  } else {
    sh->Status = 0;
    sh->Location = static_cast<std::int16_t>(star);
  }
}

}  // namespace starmantle::game
