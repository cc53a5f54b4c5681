#pragma once

// The ship design screen's working record (des of Game): the design
// template, the screen's fields and pictures, and the replacement boxes'
// record.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/galaxy/fleet_box.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

// The working copy of one design slot with the values derived from it.
// templateBytes gives its classic 293-byte form.
struct designTemplate {
  std::array<char, 17> name{};  // zero-terminated
  std::int16_t shield = 0;
  std::int16_t shieldCost = 0;
  std::int16_t shieldSpc = 0;
  std::int16_t drive = 0;
  std::int16_t travelSpeed = 0;
  std::int16_t driveCost = 0;
  std::int16_t driveSpace = 0;
  std::int16_t computer = 0;
  std::int16_t computerCst = 0;
  std::int16_t fuel = 0;
  std::int16_t armor = 0;
  std::int16_t armorCost = 0;
  std::array<std::int16_t, 8> weapons{};
  std::array<std::int16_t, 8> counts{};
  std::array<std::uint8_t, 8> arcs{};
  std::array<std::uint16_t, 8> mods{};
  std::array<std::int32_t, 8> weaponCosts{};
  std::array<std::int32_t, 8> weaponSpaces{};
  std::array<std::uint8_t, 8> ammo{};
  std::array<std::int16_t, 8> specials{};
  std::array<std::int16_t, 8> specialCosts{};
  std::array<std::int16_t, 8> specialSpaces{};
  std::int16_t hullSize = 0;
  std::int16_t picture = 0;
  std::int32_t hullSpace = 0;
  std::int32_t spaceUsed = 0;
  std::int32_t totalCost = 0;
  std::uint8_t helpChanged = 0;
  std::int16_t numWeapons = 0;
  std::int16_t numSpecials = 0;
  std::array<std::uint8_t, 40> rowAvailable{};  // of the open replacement box
  std::uint8_t specialTop = 0;
  std::int16_t specialBarPos = 0;
};

inline constexpr std::size_t kTemplateBytes = 293;
// The template in its classic layout, little-endian.
std::array<std::uint8_t, kTemplateBytes> templateBytes(const designTemplate& t);

// One row of the weapons box: the weapon (0 the none row, -1 no row) and
// its sort key, the research cost of the weapon's field (99999 for none).
// The classic element is 6 bytes.
struct weaponChoice {
  std::int16_t weapon = -1;
  std::int32_t cost = -1;
};

// The replacement boxes' record, kept for the whole run; each box resets
// only what it uses.
struct designBoxState {
  std::int16_t typ = 0;   // 2 shield, 3 weapons, 8 battle computer, 9 special systems
  std::int16_t item = 0;  // the shield class or computer being replaced
  std::int16_t slot = 0;  // the weapon or special slot edited
  scrollBar bar;
  std::int16_t chosen = -1;
  std::int16_t scanned = -1;
  std::int16_t baseX = 0, baseY = 0, width = 0, height = 0;
  std::int16_t midHeight = 0;
  std::array<std::int16_t, 40> items{};
  std::array<std::int16_t, 40> selected{};
  std::array<std::int64_t, 10> replF{};
  std::int64_t scrollF = -1000, upF = -1000, downF = -1000;
  std::int64_t spUpF = -1000, spDownF = -1000;
  std::array<weaponChoice, 40> filter{};
  std::int16_t arcs = 0;
  std::int16_t rack = -1;
  std::uint16_t mods = 0;
  std::array<std::int16_t, 15> modStatus{};
  std::array<std::uint8_t, 15> validMods{};
  std::array<std::uint8_t, 5> validArcs{};
  std::array<std::int64_t, 5> arcF{}, rackF{};
  std::array<std::int64_t, 15> modF{};
  std::int64_t arcBoxF = -1000, acceptF = -1000;
  std::int64_t beamF = -1000, missileF = -1000, bombF = -1000, spcF = -1000;
  std::array<std::uint8_t, 4> filterOn{};
};

// The design archive's 72 entries by number.
enum designPicture : int {
  kPicScreen = 0,
  kPicIconLf = 1,
  kPicIconRt = 2,
  kPicClear = 3,
  kPicCancel = 4,
  kPicBuild = 5,
  kPicSize0 = 6,  // 6..11, also the dark forms
  kPicDarkBuild = 12,
  kPicPlus = 13,
  kPicMinus = 14,
  kPicDullPlus = 17,
  kPicDullMinus = 18,
  kDesignPictures = 72,
};

inline constexpr std::int64_t kNoDesignField = -1000;

struct designState {
  designTemplate t;
  std::uint8_t augmented = 0;
  std::uint8_t nWeapons = 0;
  std::uint8_t nSpecials = 0;
  std::int32_t printedSpc = 0;
  std::int32_t printedCst = 0;
  std::int16_t firstWpn = 0;
  std::int16_t firstSpc = 0;

  std::int16_t size = 0;
  std::array<std::uint8_t, 6> sizeFlag{1, 1, 1, 1, 1, 1};
  std::uint8_t changed = 0;
  std::int16_t repeat = 0;
  std::int8_t incr = 1;
  std::int16_t waitCtr = 0;  // frames since the flashing last moved

  std::array<std::int64_t, 6> sizeF{};
  std::array<std::int64_t, 8> wMinus{}, wPlus{}, wField{}, sField{}, wClear{}, sClear{};
  std::int64_t iconLf = kNoDesignField, iconRt = kNoDesignField, nameF = kNoDesignField;
  std::int64_t shieldF = kNoDesignField, compF = kNoDesignField, cancelF = kNoDesignField;
  std::int64_t clearF = kNoDesignField, buildF = kNoDesignField, debugF = kNoDesignField;

  std::array<std::shared_ptr<gfx::Picture>, kDesignPictures> pics{};
  std::array<std::string, 39> specialDesc{};
  std::array<std::string, 40> weaponNotes{};
  std::uint8_t statusInit = 0;
  designBoxState box;
};

}  // namespace starmantle::game
