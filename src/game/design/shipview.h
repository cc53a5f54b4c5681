#pragma once

// The ship view: the popup that shows one ship in detail (its picture with
// the shield's glow, captain or race icon, combat bonuses, internal systems,
// weapon mounts and special systems) and lets the player rename a ship of
// the State. Opened from the main screen's fleet box, the fleet and leaders
// screens, and, with a record made from a tactical ship, the combat screen.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// One weapon mount as the view shows it.
struct viewWeapon {
  std::int16_t weapon = 0;  // 0 an empty mount
  std::uint8_t count = 0;   // the working mounts of the slot
  std::uint8_t arc = 0;     // 1, 2, 4 or 8 one arc, 15 all four
  std::uint16_t mods = 0;   // bit i names modification i
  std::int16_t ammo = 0;    // shots left
  // The battle's counters, not shown.
  std::uint8_t ready = 0, count2 = 0, used = 0;
};

// What the view shows of a ship.
struct viewShip {
  std::array<std::uint8_t, 16> name{};
  std::int16_t id = 0;
  std::uint8_t owner = 0;  // the combat side for a tactical record
  std::uint8_t cloaked = 0;
  std::uint8_t size = 0;
  std::uint8_t shield = 0;
  std::int16_t shieldBlock = 0;
  std::array<std::int16_t, 4> arcShields{};
  std::uint8_t drive = 0, computer = 0, armor = 0;
  std::int16_t attack = 0, defense = 0, evasion = 0;
  std::int16_t speed = 0;
  std::uint8_t flag4b = 0;
  std::array<std::uint8_t, 5> specials{};
  std::array<viewWeapon, 8> weapons{};
  std::int16_t structure = 0;
  std::uint8_t crew = 0;
  std::int16_t officer = -1;
  std::uint8_t marines = 0;  // 255: no marine line
  std::uint8_t captured = 0;
  std::array<std::uint8_t, 5> damaged{};
  std::array<std::uint8_t, 8> weaponOK{};
  std::int16_t structDamage = 0, armorHits = 0, picture = 0;
  std::int16_t driveMax = 0, computerMax = 0, shieldMax = 0;
  std::int16_t driveCur = 0, computerCur = 0, shieldCur = 0;  // driveCur -666: a planet
  std::uint8_t builder = 0;
};

inline constexpr std::int16_t kViewPlanet = -666;

// The popup's working record, made for each opening.
struct shipView {
  viewShip rec;
  std::shared_ptr<gfx::Picture> icon;  // the captain's portrait or the race's fleet icon
  engine::ColorSet colorRul{};         // the name field's colours
  std::array<std::uint8_t, 8> green{};
  int colonyID = 0;
};

// The view of a tactical record as the combat screen hands it over: only
// the bytes named for the view are read (16-bit values little-endian).
viewShip viewShipFromRecord(std::span<const std::uint8_t> tship);

// The popup for a given record (the combat screen's): no name field, and
// nothing is written back.
Result<void> detailedViewShipRec(Game& g, const viewShip& given);

// Fills the view's record from ship s of the State (0..499).
Result<void> loadDisplayCombatShip(Game& g, shipView& view, int ship);
// The internal hit points of drive, computer and shield of the view's hull.
void initInternalSpace(Game& g, shipView& view);
// The visible fields of the current table drawn onto the back page.
Result<void> drawVisibleFieldsBack(Game& g);

// The drawing (shipview_draw.cpp): the whole popup, one mount's line, the
// ship's picture with its shield glow, and the combat screens' left part.
Result<void> combatDrawViewShip(Game& g, shipView& view);
Result<void> drawViewWeapon(Game& g, const viewWeapon& w, std::int64_t x, std::int64_t y,
                            const engine::ColorSet& colours);
Result<void> remapDrawShipStatus(Game& g, shipView& view, std::int64_t x, std::int64_t y);
Result<void> drawViewShipStatusCombat(Game& g, shipView& view, std::int64_t x, std::int64_t y);

// The ship's picture on a 98 x 98 bitmap with the glow rings of its shield
// class drawn in the given green scale.
Result<std::shared_ptr<gfx::Picture>> shipViewGlow(const gfx::Picture& ship, int shieldClass,
                                                   const std::array<std::uint8_t, 8>& green);

}  // namespace starmantle::game
