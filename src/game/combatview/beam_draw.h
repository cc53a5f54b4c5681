#pragma once

// One beam of a volley for one frame: where its head and tail are, where it
// stops (a shield, a reflection field, the target's centre), its line, its
// muzzle burst, head picture and hit explosion, and its colours. Weapons
// 1..12, 41 and 42 are drawn from the classic beam records with colours
// made from a core and a glow colour; the others from a built-in effect
// record and a colour row of BEAMS.LBX entry 0.

#include <array>
#include <cstdint>
#include <optional>

namespace starmantle::game {

struct Game;

// A beam's built-in effect record (22 fields); none for a weapon without
// one.
using beamFX = std::array<std::int16_t, 22>;
enum beamFXField : int {
  fxPaletteRow = 0,
  fxJitterChance = 1,
  fxJitterSize = 2,
  fxSpeed = 3,
  fxStripePhase = 4,
  fxLength = 5,
  fxColourA = 6,
  fxColourB = 7,
  fxColourC = 8,
  fxColourD = 9,
  fxStars = 10,
  fxPlainStart = 11,
  fxBoost = 12,
  fxFullCore = 13,
  fxStripes = 14,
  fxNoSides = 15,
  fxReversed = 16,
  fxHeadPicture = 17,
  fxLineStyle = 18,
  fxSound = 19,
  fxBurstKind = 20,
  fxTriple = 21,
};
std::optional<beamFX> beamFXFor(int weapon);

// The classic beam record of weapons 1..12, 41 and 42 by the mount's bits.
using brellRecord = std::array<std::int32_t, 11>;
enum brellField : int {
  brCoreR = 0,
  brCoreG = 1,
  brCoreB = 2,
  brGlowR = 3,
  brGlowG = 4,
  brGlowB = 5,
  brLevel = 6,
  brBoltType = 7,
  brLength = 8,
  brSpeed = 9,
  brWide = 10,
};
brellRecord brellStruct(Game& g, int weapon, int mods);
bool weaponHasBrellStuff(int weapon);

// One frame of one beam from (x1, y1) to (x2, y2); colourBase 144 for slot
// 0, 160 for slot 1; attackerSize -1 for a fighter's beam. Sets maxFrames,
// the hit and firing flags and the volley's pierced flag.
void drawGenericBeam(Game& g, int x1, int y1, int x2, int y2, int targetFacing, int colourBase,
                     beamFX fx, int frame, int targetSize, int result, int pierced,
                     bool targetIsMissile, int reflState, int attackerSize,
                     const brellRecord* classic);
// A classic beam's line and colours for one frame.
void drawBeam2(Game& g, int ox, int oy, int x2, int y2, int tailX, int tailY, int headX, int headY,
               int frame, int colourBase, const brellRecord& r);
// The 16 colours of a classic beam as pending palette changes.
void setBeamColors(Game& g, int colourBase, int r, int gr, int b, int glowR, int glowG, int glowB,
                   int level);
// count colours of a BEAMS.LBX entry 0 palette row straight into the live
// palette from colourBase on.
void addWeaponPaletteFragment(Game& g, int row, int colourBase, int count);
// Moves (x, y) n pixels toward (x2, y2) by the classic bisection.
void quonInterpolateLine(int& x, int& y, int x2, int y2, int n);

}  // namespace starmantle::game
