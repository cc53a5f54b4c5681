#pragma once

// The tactical battle's record (tc of Game) and its combat memory: one byte
// block holding the 501 ship records and, inside records 210..234, the 300
// missile slots, in the classic layout. Every combat rule reads and writes
// the records by offset through tsp and msl.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "game/core/game.h"
#include "game/turn/turn_bombing.h"

namespace starmantle::game {

struct Game;
struct beamState;     // combatview/volley.h
struct combatScreen;  // combatview/screen.h

inline constexpr int kTshipSize = 313;
inline constexpr int kTmissileSize = 26;
inline constexpr int kTships = 501;
inline constexpr int kTmissiles = 300;
inline constexpr int kCombatMemorySize = kTships * kTshipSize;  // 156,813
inline constexpr int kMissileBlock = 65744;
// The byte size of the missile block, written before it when the memory is
// made: record 210 reads it in its bytes 6..9.
inline constexpr int kMissileBlockSizeAt = 65736;
inline constexpr std::uint32_t kMissileBlockSize = kTmissiles * kTmissileSize;
inline constexpr int kTurnOrder = 210;
inline constexpr int kGridColumns = 81;
inline constexpr int kGridRows = 68;
inline constexpr std::int16_t kGridFree = -1;
inline constexpr std::int16_t kGridMove = 2000;

// The tship fields' offsets.
enum tshipField : int {
  tsName = 0,  // 30 bytes, zero-terminated
  tsShipIndex = 30,
  tsOwner = 32,
  tsGridX = 33,
  tsGridY = 34,
  tsFacing = 35,
  tsState = 36,  // 0 in battle, 5 out of it
  tsSize = 37,
  tsShieldType = 38,
  tsShieldMax = 39,
  tsShields = 41,  // 4 × int16, by arc
  tsDrive = 49,
  tsComputer = 50,
  tsArmor = 51,
  tsOffenseBonus = 52,
  tsDefenseBonus = 54,
  tsMissileDefenseBonus = 56,
  tsCombatSpeed = 58,
  tsSpeed = 59,
  tsMovesLeft = 61,
  tsTargetIsMissile = 63,
  tsDeviceState = 64,
  tsDeviceCharge = 65,
  tsTractorTarget = 66,
  tsWebDamage = 67,
  tsAbsorberCharge = 69,
  tsRetreatOrder = 71,  // 255 when the computer orders a retreat
  tsTurnFlags = 72,
  tsTurnFlags2 = 73,
  tsStasisHolder = 74,
  tsRetreat = 75,
  tsSpecials = 76,  // 5 bytes of bits
  tsMounts = 82,    // 8 × 11 bytes
  tsStructure = 170,
  tsCrewLevel = 172,
  tsOfficer = 173,
  tsMarines = 175,
  tsCaptured = 176,
  tsDefFireRange = 177,
  tsDamagedSpecials = 178,  // 5 bytes of bits
  tsSpecialOn = 184,        // 8 switches, by fitted special
  tsStructureDamage = 192,
  tsArmorHits = 194,
  tsPicture = 196,
  tsPictureSlot = 198,  // int32
  tsSystemsMax = 202,   // 27 × int16
  tsSystems = 256,      // 27 × int16
  tsBhgTurns = 310,
  tsBhgHolder = 311,
  tsBuilder = 312,
};

// A weapon mount's fields, from its start (tw(k)).
enum mountField : int {
  mountWeapon = 0,
  mountCount = 2,
  mountArc = 3,
  mountMods = 4,
  mountAmmo = 6,
  mountOn = 8,
  mountShots = 9,
  mountMode = 10,
  kMountSize = 11,
};
constexpr int tw(int k) { return tsMounts + kMountSize * k; }

// The internal systems, by index into systemsMax and systems.
enum systemIndex : int {
  sysDrive = 0,
  sysComputer = 1,
  sysMountTotal = 2,  // 2..9, per mount
  sysMountEach = 10,  // 10..17, per mount
  sysSpecial = 18,    // 18..25, the first eight fitted specials
  sysShield = 26,
  kSystems = 27,
};
constexpr int systemMax(int k) { return tsSystemsMax + 2 * k; }
constexpr int systemHits(int k) { return tsSystems + 2 * k; }

// The turnFlags bits.
inline constexpr std::uint8_t kJumped = 0x01;
inline constexpr std::uint8_t kSentMarines = 0x02;
inline constexpr std::uint8_t kTurnOver = 0x04;
inline constexpr std::uint8_t kBeingCaptured = 0x10;

// The tmissile fields' offsets.
enum tmissileField : int {
  tmWeapon = 0,
  tmOwner = 2,
  tmShooter = 4,
  tmTarget = 6,
  tmTargetIsMissile = 8,
  tmX = 9,
  tmY = 11,
  tmHitCarry = 13,
  tmCount = 15,
  tmMods = 17,
  tmMovePixels = 19,
  tmFacing = 21,
  tmSpeed = 22,
  tmStrikes = 23,
  tmActive = 25,
};

// A view of one record's bytes; 16- and 32-bit values are little-endian.
class byteRecord {
 public:
  explicit byteRecord(std::span<std::uint8_t> bytes) : b_(bytes) {}
  std::uint8_t u8(int off) const { return b_[at(off)]; }
  std::int8_t i8(int off) const { return static_cast<std::int8_t>(u8(off)); }
  std::int16_t i16(int off) const {
    return static_cast<std::int16_t>(b_[at(off)] | b_[at(off + 1)] << 8);
  }
  std::uint16_t u16(int off) const { return static_cast<std::uint16_t>(i16(off)); }
  std::int32_t i32(int off) const {
    return static_cast<std::int32_t>(u16(off) | static_cast<std::uint32_t>(u16(off + 2)) << 16);
  }
  void set8(int off, int v) { b_[at(off)] = static_cast<std::uint8_t>(v); }
  void set16(int off, int v) {
    set8(off, v & 0xFF);
    set8(off + 1, (v >> 8) & 0xFF);
  }
  void set32(int off, std::int64_t v) {
    set16(off, static_cast<int>(v & 0xFFFF));
    set16(off + 2, static_cast<int>((v >> 16) & 0xFFFF));
  }
  void add16(int off, int d) { set16(off, i16(off) + d); }
  // Bit n of the bit set at off.
  bool testBit(int off, int n) const { return (u8(off + n / 8) >> (n % 8) & 1) != 0; }
  void setBit(int off, int n, bool on = true) {
    const int mask = 1 << (n % 8);
    set8(off + n / 8, on ? (u8(off + n / 8) | mask) : (u8(off + n / 8) & ~mask));
  }
  std::span<std::uint8_t> bytes() const { return b_; }

 private:
  static std::size_t at(int off) { return static_cast<std::size_t>(off); }
  std::span<std::uint8_t> b_;
};

class tship : public byteRecord {
 public:
  using byteRecord::byteRecord;
  // A satellite (the colony's station or the Veydran fortress): the high
  // byte of its ship index is 0xFF.
  bool satellite() const { return u8(tsShipIndex + 1) == 0xFF; }
};

class tmissile : public byteRecord {
 public:
  using byteRecord::byteRecord;
};

using tshipBytes = std::array<std::uint8_t, kTshipSize>;
using tmissileBytes = std::array<std::uint8_t, kTmissileSize>;

// The seam through which a battle without a combat screen asks for the
// human's input. AutoPressed: whether the player asked to stop automatic
// combat. HumanInput: 1 switch this side to automatic combat, 2 the current
// ship's turn is over, anything else nothing happened.
struct tacticalUI {
  virtual ~tacticalUI() = default;
  virtual bool AutoPressed(Game& g) = 0;
  virtual int HumanInput(Game& g) = 0;
};
// The built-in answer: a human side hands itself to the computer at once.
struct autoUI : tacticalUI {
  bool AutoPressed(Game&) override { return false; }
  int HumanInput(Game&) override { return 1; }
};

// The battle grid, by column and row, made free. Every access that may
// write it marks it used, so that a new battle can take over a grid the
// last one left free (a bombardment never looks at it) instead of filling
// one again.
class combatGrid {
 public:
  using column = std::array<std::int16_t, kGridRows>;
  using cells = std::array<column, kGridColumns>;

  combatGrid() : cells_(std::make_unique<cells>()) {
    for (column& c : *cells_) c.fill(kGridFree);
  }

  column& operator[](std::size_t x) {
    used_ = true;
    return (*cells_)[x];
  }
  const column& operator[](std::size_t x) const { return (*cells_)[x]; }
  column* begin() {
    used_ = true;
    return cells_->data();
  }
  column* end() { return cells_->data() + kGridColumns; }
  const column* begin() const { return cells_->data(); }
  const column* end() const { return cells_->data() + kGridColumns; }

  // Free as made: nothing has written it since.
  bool untouched() const { return !used_; }

 private:
  std::unique_ptr<cells> cells_;
  bool used_ = false;
};

// One tactical battle's record.
struct tactical {
  // Every field starts as its initializer gives it and the grid free.
  tactical() = default;
  explicit tactical(combatGrid freeGrid) : grid(std::move(freeGrid)) {}

  std::vector<std::uint8_t> mem;  // the combat memory
  // The ends of the ship records and of the missile slots served so far:
  // past them the memory is as newTactical made it, so the next battle
  // clears only what this one may have written.
  std::size_t shipsUsedEnd = 0, missilesUsedEnd = 0;
  // Records served for indices outside the views, made on first use.
  std::map<std::int16_t, tshipBytes> far;
  std::map<std::int16_t, tmissileBytes> farMis;
  std::int16_t n = 1;  // records in use; record 0 is the planet's
  std::int16_t colony = -1;
  std::int16_t att = 0, def = 0;
  std::int16_t onScreen = 0;
  std::int16_t nebula = 0;
  std::array<std::int16_t, 15> ordnance{};
  bombHits bomb;
  std::array<std::int16_t, 9> fighterBomb{};
  std::array<std::int16_t, 9> fighterBeam{};
  std::int16_t turn = 0;
  std::int16_t cur = 0;
  std::int16_t curPtr = -1;
  std::array<std::int16_t, kTurnOrder> order{};
  std::array<std::int8_t, 15> playerMode{};
  std::array<std::int16_t, 15> sideEnd{};
  std::array<std::uint8_t, 15> allWait{};
  combatGrid grid;
  std::int16_t autoCombat = 0, autoAtt = 0, autoDef = 0;
  std::int16_t superFast = 0;
  std::int16_t takeControl = 0;
  std::int16_t initOrder = 0;
  bool recordsLost = false;
  std::int16_t aiRetreat = 0;
  std::int16_t startOfTurn = 0;
  std::int16_t fleetTarget = -1;
  std::int16_t mslWarning = 0, autoMslOff = 0, savedMslWarning = 0, savedMslImpact = 0;
  std::int16_t speedx2 = 0, shieldsFlag = 0, mslImpact = 0;
  std::uint8_t realAttack = 0;
  std::int16_t bioWeapon = 0;
  std::int16_t skan = 0, board = 0;
  std::int16_t orderInfo = 1;
  std::int16_t curX = 0, curY = 0;
  std::int16_t netFlag = 0, netDest = 0;
  std::shared_ptr<beamState> beam;    // the weapon-fire effects, made on first use
  std::shared_ptr<tacticalUI> ui;     // the human's input without a screen; none: autoUI
  std::shared_ptr<combatScreen> scr;  // the combat screen while the battle is shown
  // A harness's hook told where the battle stands ("loaded", "deployed",
  // "turn" after each combat turn, "missile strike shown", "ended");
  // carried to the next battle like ui. Absent in play.
  std::function<void(std::string_view phase)> phaseMark;
};

// A new battle's record (tc of Game) with a fresh combat memory (the last
// battle's block, cleared where it was used); the ordnance and fighter
// weapons of the last battle's record carry over.
tactical& newTactical(Game& g);
// The battle's record, made on first use.
tactical& tacticalOf(Game& g);

// Ship record i and missile slot i of the battle. Indices outside the views
// are logged once and served from records of their own. Every combat rule
// reads its records through these, so the common case is inline.
tship tspServed(Game& g, int i);
tmissile mslServed(Game& g, int i);
inline tship tsp(Game& g, int i) {
  if (!g.tc || i < 0 || i >= kTships) return tspServed(g, i);
  tactical& t = *g.tc;
  const std::size_t at = static_cast<std::size_t>(i) * kTshipSize;
  if (t.shipsUsedEnd < at + kTshipSize) t.shipsUsedEnd = at + kTshipSize;
  return tship(std::span(t.mem.data() + at, kTshipSize));
}
inline tmissile msl(Game& g, int i) {
  if (!g.tc || i < 0 || i >= kTmissiles) return mslServed(g, i);
  tactical& t = *g.tc;
  const std::size_t at = kMissileBlock + static_cast<std::size_t>(i) * kTmissileSize;
  if (t.missilesUsedEnd < at + kTmissileSize) t.missilesUsedEnd = at + kTmissileSize;
  return tmissile(std::span(t.mem.data() + at, kTmissileSize));
}

// Whether record i has special s (0..39) fitted and working.
bool combatShipHasSpecial(Game& g, int i, int s);
bool shipInStasis(Game& g, int i);
bool shipInBlackHole(Game& g, int i);
bool beingCaptured(Game& g, int i);
bool usedTeleporter(Game& g, int i);
bool alreadyBoarded(Game& g, int i);
// The colony's armed buildings as bits (1 building 26, 2 building 27, 4
// building 42, 8 building 47); 0 without a colony.
int doesCombatPlanetHaveDefenses(Game& g);
// The 18 fighter weapon words: the nine bombs, then the nine beams.
std::int16_t fighterTypeWord(Game& g, int k);
// Fills mount k of the record: weapon, mods, ammunition, count and arc,
// switched on with all its shots.
void setWeaponMount(tship t, int k, int weapon, int mods, int ammo, int count, int arc);

}  // namespace starmantle::game
