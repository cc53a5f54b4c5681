#pragma once

// The combat area's records: the battle search of one turn (cf of Game),
// the cells of the star being fought at (cc), the current attacker's
// targets (ct), the outcome of one battle, and the strategic combat's
// record (qc) as far as the battles read it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/game.h"
#include "game/turn/turn_bombing.h"
#include "game/turn/turn_owner.h"
#include "game/turn/turn_rebellion.h"

namespace starmantle::game {

// Tables by star hold one more entry than there are stars: the last index a
// galaxy can have (NumStars of a full one, 72) is the Veydran home.
inline constexpr int kCombatStars = 73;
// The combat sides: 0..7 the empires, then these.
inline constexpr int kVeydranSide = 8;
inline constexpr int kGuardianSide = 9;
inline constexpr int kDragonSide = 12;
inline constexpr int kPeacefulMonster = 13;  // never attacks
inline constexpr int kCombatSides = 15;

// One empire's presence at a star. The network game sends a star's eight
// cells as they are, so the layout is fixed.
enum : int {
  kCellWarship = 0,  // bytes 0..4: a ship of design Type 0..4 at the star
  kCellTransport = 2,
  kCellHasTransport = 5,
  kCellShips = 6,           // any ship at the star
  kCellColonies = 7,        // the empire's colonies there, outposts included
  kCellArrivingLo = 8,      // 8 and 9: transports arriving next turn (16-bit)
  kCellArrivingLater = 10,  // a transport arriving later
  kCellSize = 11,
};
using presenceCell = std::array<std::uint8_t, kCellSize>;
using starCells = std::array<presenceCell, 8>;

// A side's best equipment for the strategic battles, as they load it.
struct strategicEquipment {
  int side = 0;
  int missile = 0, beam = 0, bomb = 0, shield = 0, armour = 0, ocv = 0, defense = 0;
};

// An empire's equipment as last worked out in a battle phase (0 none),
// with the applications and race picks it was worked out from.
struct keptEquipment {
  std::uint32_t phase = 0;
  std::array<std::uint8_t, 212> apps{};
  std::int8_t defencePick = 0, attackPick = 0;
  strategicEquipment e;
  // The best special weapon by hull size, where its bit of specialsKnown
  // is set.
  std::array<std::int16_t, 9> special{};
  std::uint16_t specialsKnown = 0;
};

struct combatFind {
  std::array<starCells, kCombatStars> has{};
  // Per star, bit k: side 8 + k has a ship there.
  std::array<std::uint8_t, kCombatStars> nonplayer{};
  // Per star, bit s: side s still has its turn as attacker there.
  std::array<std::uint16_t, kCombatStars> needs{};
  std::array<std::uint8_t, kCombatStars> battle{};
  std::int16_t nBattle = 0;
  askedTable asked{};
  // The map's icons are left to the retreats that end the phase (see
  // refreshBattleIcons).
  bool iconsAtEnd = false;
  // The phase's number among the battle phases of the game (0 for a
  // search made outside one).
  std::uint32_t phase = 0;
};

struct combatCur {
  starCells* has = nullptr;
  std::uint8_t* np = nullptr;
  starCells nullHas{};
  std::uint8_t nullNP = 0;
  starCells stale{};
  std::uint8_t staleNP = 0;
};

struct combatTargets {
  std::array<std::int16_t, 5> colT{};
  std::int16_t nColT = 0;
  std::array<std::int16_t, 15> shipT{};
  std::int16_t nShipT = 0;
};

// The outcome of one battle and of what followed it at the colony.
struct combatResult {
  std::array<std::uint8_t, 12> head{};  // the network game's
  bool hasHead = false;
  std::int16_t planet = -1;
  std::int8_t result = 0;  // 1 the attacker won, 0 no side (or no battle), -1 it lost
  std::uint8_t outpost = 0;
  bombHits bomb;
  std::array<groundForce, 2> invasion{};
  std::uint32_t seed = 0;
  captureReport capture;
  std::uint8_t converted = 0;
  std::uint8_t mind = 0;
  std::vector<std::int16_t> vorevu;
  std::string title;
  std::string text;
};

// One record of a strategic battle: record 0 the defended colony, then the
// ships and bases, attackers first.
struct qship {
  std::uint8_t owner = 0;
  std::uint8_t size = 0;  // hull size: 0..5 ships, 6..8 bases and the Veydran home
  std::int16_t ship = 0;  // -1 for the colony, bases and Veydran ships
  std::int16_t unk4 = 0;
  std::uint8_t dead = 0;  // 1 destroyed this round, 2 out of the battle
  std::int16_t officer = 0;
  std::int16_t shield = 0;
  std::int16_t missile = 0;
  std::int16_t beam = 0;
  std::int16_t bomb = 0;
  std::int16_t special = 0;
  std::int16_t mdef = 0;
  std::int16_t defense = 0;
  std::int16_t ocv = 0;
  std::int16_t beamPct = 0;
  std::int16_t misPct = 0;
  std::int16_t hits = 0;
  std::int16_t damage = 0;
};
static_assert(sizeof(qship) == 34);

// The strategic combat's record (qc of Game), cleared for every battle; the
// battles read its end message.
struct qcombat {
  std::array<qship, 501> rec{};
  std::int16_t n = 0;
  std::int16_t nAtt = 0;
  std::int16_t nDef = 0;
  std::int16_t turn = 0;
  std::int16_t att = 0;
  std::int16_t def = 0;
  std::int16_t colony = 0;
  std::uint8_t flags = 0;  // the colony's weapons: 1 building 26, 2 27, 4 42, 8 47
  std::string endTitle;
  std::string endText;
  // The records handed out since the block was last cleared: past them it
  // is as a fresh record, so a new battle clears only these.
  std::int16_t used = 0;
  // While the rounds run (livingKnown), the records from 1 on that are not
  // destroyed: in all and by owner. Damage that destroys a record keeps
  // them; outside the rounds the targets are counted afresh.
  bool livingKnown = false;
  std::int16_t living = 0;
  std::array<std::int16_t, 256> livingBy{};
  // Kept from battle to battle of a phase, by empire: captured
  // technologies change an empire's equipment within it, nothing else it
  // rests on does.
  std::array<keptEquipment, 8> equipment{};
  std::uint32_t phases = 0;  // the battle phases begun
};

// Makes q as a fresh record, clearing only the records a battle used.
void clearStrategicRecord(qcombat& q);
// Counts the living records for the rounds to come (livingKnown).
void countLivingRecords(qcombat& q);

// The records made on first use; cc's null cells serve readers between
// battles.
combatCur& combatCurOf(Game& g);
combatTargets& combatTargetsOf(Game& g);
qcombat& qcombatOf(Game& g);
// The cells of the battle star, or the null cells between battles.
starCells& curHas(Game& g);
std::uint8_t& curNP(Game& g);

}  // namespace starmantle::game
