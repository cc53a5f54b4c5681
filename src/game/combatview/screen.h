#pragma once

// The combat screen of a tactical battle that a local human watches or
// commands: its working record (scr of the battle's record, absent while no
// battle is shown), the loading of its pictures, palette, music and mouse
// regions, the colour remaps of the battle's effects, the recolouring of
// ship and fighter pictures into the two sides' colour ranges (attacker
// 32..63, defender 96..127), the defended planet's pictures, and the
// closing with the fade back to the main screen.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "engine/fields.h"
#include "engine/glass.h"
#include "gfx/picture.h"

namespace starmantle::game {

struct Game;
struct boardPopupState;

using picturePtr = std::shared_ptr<gfx::Picture>;

inline constexpr int kMissilePics = 112;
inline constexpr int kFighterSides = 9;
inline constexpr int kFighterPics = 64;
inline constexpr int kWorkBitmap = 98;  // the work bitmaps' side
inline constexpr int kMouseRegions = 878;
inline constexpr int kViewColumns = 32, kViewRows = 18;
// The mouse regions: 0 the view, 1..576 the view's cells (column j, row k
// at 1 + 18j + k), 577..876 the missile slots, 877 the panel.
inline constexpr int kCellRegion0 = 1;
inline constexpr int kMissileRegion0 = 577;
inline constexpr int kPanelRegion = 877;
// lastShipStatus: nothing yet after a full draw, a missile shown or a
// redraw wanted, the plain internals display.
inline constexpr std::int16_t kStatusFullDraw = -2;
inline constexpr std::int16_t kStatusMissile = -1;
inline constexpr std::int16_t kStatusInternals = 666;
// A field id that is not there.
inline constexpr std::int64_t kNoCombatField = -1000;

// The combat screen's working record.
struct combatScreen {
  std::int64_t engineSound = 0;                // the looping engine sound of a moving ship, 0 none
  picturePtr levelSymbol;                      // COMBAT 42, the crew-level symbol
  picturePtr scanBtn;                          // COMBAT 1
  picturePtr boardBtn;                         // COMBAT 51
  picturePtr autoBtn;                          // COMBAT 50
  picturePtr fleeBtn;                          // COMBAT 53
  picturePtr doneBtn;                          // COMBAT 54
  picturePtr waitBtn;                          // COMBAT 52
  picturePtr infoBtn;                          // COMBAT 10, the options button
  picturePtr option;                           // COMBAT 2, an option switch's light
  picturePtr selfDestruct;                     // COMBAT 3
  picturePtr weaponsBtn;                       // COMBAT 7
  picturePtr specialsBtn;                      // COMBAT 8
  picturePtr mslWarningOn;                     // COMBAT 4, the animated missile warning
  picturePtr warningMissile;                   // COMBAT 37
  picturePtr warningFighter;                   // COMBAT 38
  std::array<picturePtr, kMissilePics> msl{};  // CMBTMISL, kind·16 + facing
  std::array<picturePtr, 3> shipCursor{};      // COMBAT 32..34 by hull size 0, 1..2, 3..5
  std::array<picturePtr, 4> shieldDiv{};       // COMBAT 14, 15, 12, 13
  std::array<std::array<picturePtr, 4>, 4> shieldMask{};  // COMBAT 16 + 4i + j
  // The three 98 × 98 work bitmaps ship frames are composed in.
  gfx::Picture shipBitmap, drawShipBitmap, combatBitmap;
  picturePtr planet, planet2;  // the defended planet (CMBTPLNT)
  picturePtr mapPlanet;        // the planet on the radar map (COMBAT), none for size 0
  picturePtr darkenPlasma;     // COMBAT 49, with a special 6 or 23 in the battle
  picturePtr tractorPic;       // CMBTSFX 2
  std::array<std::uint8_t, 4096> darkenMap{};  // colour·16 + level
  // The recoloured ship pictures; a record's pictureSlot counts from 1.
  std::vector<picturePtr> shipPics;
  // Recoloured fighters per side 0..8 (side 8 has 16).
  std::array<std::array<picturePtr, kFighterPics>, kFighterSides> fighter{};
  std::vector<engine::MouseRegion> mouseGrid;
  engine::AutoFunction savedAuto;  // the left screen's redraw function
  engine::GlassBlock savedGlass;   // the glass state before the battle
  std::optional<engine::GlassBlock> shieldRemap, pulsarRemap, warpCoreRemap, tractorRemap, bhgRemap,
      plasmaWebRemap, converterRemap;
  std::int16_t clockFrame = 15;  // cursor image 15..18 of the waiting clock
  std::int16_t lastShipStatus = kStatusFullDraw;
  std::int16_t scanned = 0;         // the record in the ship view
  bool viewing = false;             // the ship view is open
  std::int16_t statusDisplay = 0;   // left panel: 0 weapons, 1 specials
  std::int16_t dontDrawShip = -1;   // a record an effect draws itself
  std::int16_t activeMissiles = 1;  // 0 hides the missiles aimed at the current record
  std::int16_t shipFrame = 0;       // one step per redraw, 0 after 31999
  std::int16_t gridFlag = 0;        // draws the grid lines
  std::int16_t legalBoxes = 0;      // marks the legal moves
  std::int16_t autoBtnValue = 0;    // the auto button's variable
  std::int16_t farX = 0, farY = 0, midX = 0, midY = 0, nearX = 0, nearY = 0;
  std::int16_t missileCount = 0;  // missiles with a field this pass
  std::array<std::int64_t, 300> missileField{};
  std::int64_t takeControlBtn = kNoCombatField, spaceField = kNoCombatField,
               mapField = kNoCombatField, mslWarningBtn = kNoCombatField,
               speedx2Btn = kNoCombatField, legalBoxesBtn = kNoCombatField,
               mslImpactBtn = kNoCombatField, selfDestBtn = kNoCombatField,
               shieldsBtn = kNoCombatField, gridBtn = kNoCombatField, scanField = kNoCombatField,
               boardField = kNoCombatField, fleeField = kNoCombatField, waitField = kNoCombatField,
               doneField = kNoCombatField, endOfTurnBtn = kNoCombatField,
               centerBtn = kNoCombatField, allWaitKey = -100, weaponsField = kNoCombatField,
               specialsField = kNoCombatField, infoField = kNoCombatField,
               superFastBtn = kNoCombatField, autoField = kNoCombatField;
  std::array<std::int64_t, 8> weaponBtn{};
  std::int64_t xpos = 0, ypos = 0;  // the grid cell under the last press, 10-pixel units
  std::int64_t mapX = 0, mapY = 0;  // the radar pixel under the last press
  bool humanInput = false;          // the screen waits for a human's input
  std::int16_t savedShields = 0;    // the shield option saved during a move animation
  // The boarding popup while it is open (board_popup.h).
  std::shared_ptr<boardPopupState> board;
};

// The battle's combat screen, or null while no battle is shown.
combatScreen* combatScreenOf(Game& g);

// The archive name stored at a flat address of the classic data, upper-cased.
Result<std::string> cmbtLBX(Game& g, std::uint32_t address);
inline constexpr std::uint32_t kCombatLBX = 0x178E34, kCmbtMislLBX = 0x178E3F,
                               kCmbtSfxLBX = 0x178E4C, kSpherSfxLBX = 0x178E58,
                               kCmbtShpLBX = 0x178E65, kMonsterLBX = 0x178E71,
                               kCmbtFgtrLBX = 0x178E7D, kCmbtPlntLBX = 0x178E92,
                               kBeamsLBX = 0x1829DB;

// Creates and loads the screen's record.
Result<void> combatScreenLoad(Game& g);
// The six effect flags of the battle's records, in the remaps' order.
struct combatEffects {
  bool darkening = false;    // special 6 or 23
  bool beamPalette = false;  // special 26
  bool tractor = false;      // weapon 39
  bool blackHole = false;    // weapon 37
  bool plasmaWeb = false;    // weapon 35 or 45
  bool converter = false;    // weapon 38
};
combatEffects combatEffectFlags(Game& g);
Result<void> combatScreenRemaps(Game& g, const combatEffects& fx);
// The palette of one side and, for the defender, the radar-map planet.
Result<void> combatShipPalette(Game& g, int side);
// The recoloured fighter and ship pictures of both sides.
Result<void> combatShipPictures(Game& g);
// The picture to draw for a record now.
Result<picturePtr> combatShipPicture(Game& g, int record);
void setRecordPicture(Game& g, int record, picturePtr pic);
picturePtr recordPicture(Game& g, int record);
// The defended planet's pictures.
Result<void> loadCombatColonyPicture(Game& g, int colony);
// Closes the screen and fades back to the main screen.
Result<void> combatScreenClose(Game& g);

}  // namespace starmantle::game
