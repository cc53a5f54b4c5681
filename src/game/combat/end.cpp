// The end of a tactical battle, written back into the State.
#include "game/combat/end.h"

#include <algorithm>
#include <vector>

#include "game/combat/colony_aftermath.h"
#include "game/combat/load.h"
#include "game/combat/record.h"
#include "game/combat/ship_stats.h"
#include "game/combat/strategic.h"
#include "game/combat/tactical.h"
#include "game/combat/upkeep.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/shipstats.h"
#include "game/netgame/services.h"
#include "game/turn/rules_common.h"
#include "game/turn/services.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_colony.h"
#include "game/turn/turn_ships.h"

namespace starmantle::game {
namespace {

// Turns the final battle records into lasting changes of the State. endOfCombat first settles each
// record: survivors are mended if entitled and written back through unloadCombatShip, while lost
// ones are marked with state 5, added to their side's tally and parted from their officers. The
// later passes depend on those marks and sums for war losses, relations, experience and escapes.
// Ships are removed only near the end, and the colony is judged last, when a lost station's
// building is already gone.
constexpr int kNoWinner = 666;
constexpr int kStationBuildings[] = {40, 8, 41};  // star base, battle station, star fortress
constexpr int kRepairSystem = 3;
constexpr int kAutomatedRepair = 4;  // application that mends every ship after a battle
constexpr int kEscapePods = 179;     // application that saves the officers of lost ships
constexpr int kEngineersPick = 17;

// Sides outside 0 to 7 are no empires, so this must hold before a side is used to index Players.
bool endEmpire(int side) { return side >= 0 && side < 8; }

// The losses of one battle, by the side that lost them.
struct tally {
  int size = 0;   // sum of size + 1
  int score = 0;  // sum of 2^(size + 1)
};

// The ship's own system or a fleet engineer helps any side; the last two grounds are read from a
// Player, so a side that is no empire has to leave before them.
bool mendedInFull(Game& g, int i, int side) {
  if (combatShipHasSpecial(g, i, kRepairSystem) || fleetEngineerBonus(g, side) > 0) return true;
  if (!endEmpire(side)) return false;
  const Player& p = g.state->player(side);
  return knows(p, kAutomatedRepair) || p.Picks[kEngineersPick] != 0;
}

// Has to run before unloadCombatShip, which works out the saved damage from these values. Weapon
// counts are not touched, so lost mounts stay lost. Armor is refilled only for a record with a
// saved ship, from which the full value is taken.
void mend(Game& g, int i) {
  tship t = tsp(g, i);
  for (int k = 0; k < kSystems; ++k) t.set16(systemHits(k), t.i16(systemMax(k)));
  for (int b = 0; b < 5; ++b) t.set8(tsDamagedSpecials + b, 0);
  t.set16(tsStructureDamage, 0);
  if (const int ship = t.i16(tsShipIndex); ship >= 0) t.set16(tsArmorHits, shipArmorHits(g, ship));
}

}  // namespace

void endOfCombat(Game& g, int star, int popLost, int winner) {
  State& s = *g.state;
  tactical& tc = tacticalOf(g);
  const bool veydranHome = star == s.NumStars;
  // Owners are read as unsigned bytes, so -1 matches no record and nobody gains experience when
  // neither side won.
  const int winnerSide = winner < 0 ? tc.def : winner == kNoWinner ? -1 : tc.att;
  tally att, def;
  std::vector<int> escaped;

  for (int i = 1; i < tc.n; ++i) {
    initSpecialDevices(g, i);
    tship t = tsp(g, i);
    const int side = t.u8(tsOwner);
    // A station that was destroyed or changed sides costs the colony one building, the first found
    // in list order. It then skips the tally, so it adds nothing to war losses or experience.
    if (t.satellite() && (t.u8(tsState) == 5 || side != tc.def)) {
      if (!veydranHome && tc.colony >= 0) {
        const Colony& col = s.colony(tc.colony);
        for (const int b : kStationBuildings) {
          if (col.Buildings[static_cast<std::size_t>(b)] == 0) continue;
          removeBuilding(g, tc.colony, b);
          break;
        }
      }
      continue;
    }
    // State 5 with retreat 2 means the ship got away. A captured ship is kept only by the winning
    // side, so with no winner every captured ship is lost. A side above 7 keeps only ships it
    // built itself.
    const bool lost = (t.u8(tsState) == 5 && t.u8(tsRetreat) != 2) ||
                      (t.u8(tsCaptured) != 0 && side != winnerSide) ||
                      (side > 7 && side != t.u8(tsBuilder));
    if (!lost) {
      if (mendedInFull(g, i, side)) mend(g, i);
      unloadCombatShip(g, i);
      continue;
    }
    // Captured ships that are lost may still have another state; the passes below recognise a loss
    // by 5 alone.
    t.set8(tsState, 5);
    tally& sums = side == tc.att ? att : def;
    sums.size += t.u8(tsSize) + 1;
    // The limit of 30 keeps the shift inside an int. Three ships of size 2 add 9 to size and 24 to
    // score.
    sums.score += 1 << std::min(t.u8(tsSize) + 1, 30);
    const int ship = t.i16(tsShipIndex);
    Ship* sh = ship >= 0 ? s.shipAt(ship) : nullptr;
    if (sh == nullptr || sh->Officer < 0) continue;
    const int officer = sh->Officer;
    // An officer still on the way was not aboard, so the loss of the ship does not harm him, with
    // or without escape pods.
    if (s.leader(officer).ETA > 0) {
      moveOfficerToPool(g, officer);
    } else if (endEmpire(sh->Owner) && knows(s.player(sh->Owner), kEscapePods)) {
      escaped.push_back(officer);
      // Detached here, or the last pass would find him aboard and send him to the pool after he
      // had found a new ship.
      sh->Officer = -1;
    } else {
      killOfficer(g, officer);
    }
  }

  if (endEmpire(tc.att)) {
    if (tc.bioWeapon != 0) applyBioWeaponPenalty(g, tc.att, star, popLost);
    if (endEmpire(tc.def)) {
      auto& attLosses = s.Players[static_cast<std::size_t>(tc.att)].WarLosses;
      auto& defLosses = s.Players[static_cast<std::size_t>(tc.def)].WarLosses;
      attLosses[static_cast<std::size_t>(tc.def)] =
          static_cast<std::int16_t>(attLosses[static_cast<std::size_t>(tc.def)] + att.score);
      defLosses[static_cast<std::size_t>(tc.att)] =
          static_cast<std::int16_t>(defLosses[static_cast<std::size_t>(tc.att)] + def.score);
      // An attack that destroyed nothing still costs 15 points of relations. Experience is
      // unaffected, since 1 / 2 is 0 and is raised to 1 anyway.
      def.size = std::max(def.size, 1);
      if (popLost > 0 && tc.realAttack != 0)
        feskChangeRelations(g, -10000, tc.att, tc.def, 10, star, popLost);
      if (tc.realAttack != 0) feskChangeRelations(g, -15 * def.size, tc.att, tc.def, 11, star, 0);
    }
  }

  // Half the losing side's size sum, so losses of 9 give 4.
  const int xp = std::max(1, (winnerSide == tc.att ? def.size : att.size) / 2);
  const auto saved = [](const tship& t) { return t.i16(tsShipIndex) >= 0; };
  const auto survived = [](const tship& t) { return t.u8(tsState) != 5 || t.u8(tsRetreat) == 2; };
  // Runs before the escaped officers are placed; afterwards their new records would name them, and
  // they would gain here and again below.
  for (int i = 1; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    const int officer = t.i16(tsOfficer);
    if ((t.u8(tsState) == 0 || t.u8(tsRetreat) == 2) && officer >= 0 &&
        t.u8(tsOwner) == winnerSide && saved(t))
      giveOfficerXP(g, winnerSide, officer, xp);
  }
  for (const int leader : escaped) {
    const int owner = s.leader(leader).Owner;
    bool placed = false, seen = false;
    for (int i = 1; i < tc.n && !placed; ++i) {
      tship t = tsp(g, i);
      if (t.u8(tsOwner) != owner || !survived(t) || !saved(t)) continue;
      // Set even if the ship already has an officer: an empire with surviving ships but no free
      // post sends him to the pool, and one with none loses him.
      seen = true;
      Ship& to = s.Ships[static_cast<std::size_t>(t.i16(tsShipIndex))];
      if (to.Officer >= 0) continue;
      // Filling the post at once makes the next escaped officer look for another ship.
      to.Officer = static_cast<std::int16_t>(leader);
      t.set16(tsOfficer, leader);
      if (Leader* l = s.leaderAt(leader)) {
        if (Ship* from = s.shipAt(l->Location)) from->Officer = -1;
        l->Location = t.i16(tsShipIndex);
      }
      placed = true;
    }
    if ((placed || seen) && owner == winnerSide) giveOfficerXP(g, winnerSide, leader, xp);
    if (placed) continue;
    if (seen)
      moveOfficerToPool(g, leader);
    else
      killOfficer(g, leader);
  }

  for (int i = 1; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    const int side = t.u8(tsOwner), ship = t.i16(tsShipIndex);
    if (veydranHome && side == kVeydranSide && t.u8(tsState) == 5 && t.u8(tsDrive) != 0) {
      killVeydranDefensiveShip(s, t.u8(tsSize));
    } else if (t.u8(tsState) == 5 && ship >= 0 && t.u8(tsRetreat) != 2) {
      if (side == kVeydranSide) killVeydranOffensiveShip(s, t.u8(tsSize));
      // An officer still listed on the ship goes to the pool before the ship is removed.
      if (const Ship* sh = s.shipAt(ship); sh != nullptr && sh->Officer >= 0)
        moveOfficerToPool(g, sh->Officer);
      // Ships that retreated do not come here; they fall through to the experience branch although
      // their state is 5.
      killShip(g, ship);
    } else if (ship >= 0 && side == winnerSide) {
      if (Ship* sh = s.shipAt(ship))
        sh->Experience = static_cast<std::int16_t>(sh->Experience + xp);
    }
  }

  // The station's building was taken away in the first pass, so losing it can be what leaves the
  // colony empty. Outposts are exempt, as they may have no colonists.
  if (tc.colony >= 0) {
    const Colony& c = s.colony(tc.colony);
    if (c.Owner >= 0 && c.IsOutpost == 0 && c.PopCount == 0 &&
        std::ranges::all_of(c.Buildings, [](std::uint8_t b) { return b == 0; }))
      destroyColony(g, tc.colony, 1);
  }
}

void unloadCombatShip(Game& g, int rec) {
  tship t = tsp(g, rec);
  if (t.i16(tsShipIndex) < 0) return;  // the stations and the Veydran ships stand for no ship
  Ship* sh = g.state->shipAt(t.i16(tsShipIndex));
  if (sh == nullptr) return;
  const int driveMax = t.i16(systemMax(sysDrive));
  if (sh->Design.CombatSpeed == 0) {
    t.set16(systemHits(sysDrive), driveMax);
  } else if (t.i16(tsSpeed) <= 0) {
    // A drive mended to full moves any ship that can move at all; one that
    // cannot (no drive fitted) would be mended for ever.
    while (t.i16(tsSpeed) < 1 && t.i16(systemHits(sysDrive)) < driveMax) {
      // The speed is worked out again after each point, so the drive gets no more than it needs to
      // reach 1.
      t.add16(systemHits(sysDrive), 1);
      t.set16(tsSpeed, calcCurrentSpeed(g, rec));
    }
    if (t.i16(tsSpeed) < 1)
      logOnce(g, "Unload_Combat_Ship_: a ship that cannot move keeps speed 0");
  }
  // More hits than the maximum would make the percentage below negative, which wraps to a large
  // value in a byte.
  t.set16(systemHits(sysDrive), std::min<int>(t.i16(systemHits(sysDrive)), driveMax));

  sh->Owner = static_cast<std::int8_t>(t.u8(tsOwner));
  for (int k = 0; k < 8; ++k)
    sh->Design.Weapons[static_cast<std::size_t>(k)].Working = t.u8(tw(k) + mountCount);
  for (int b = 0; b < 5; ++b)
    sh->DamagedSpecials[static_cast<std::size_t>(b)] = t.u8(tsDamagedSpecials + b);
  sh->StructureDamage = t.i16(tsStructureDamage);
  sh->ArmorDamage =
      static_cast<std::int16_t>(shipArmorHits(g, t.i16(tsShipIndex)) - t.i16(tsArmorHits));
  // Cleared whatever the record's computer system has left.
  sh->ComputerDamage = 0;
  // The share left is rounded down, so the damage is rounded up: 30 of 40 gives 25, and 1 of 3
  // gives 67. A maximum of 0 would divide by zero, so the old value stays.
  if (const int full = t.i16(systemMax(sysShield)); full > 0)
    sh->ShieldDamage = static_cast<std::uint8_t>(100 - t.i16(systemHits(sysShield)) * 100 / full);
  if (driveMax > 0)
    sh->DriveDamage = static_cast<std::uint8_t>(100 - t.i16(systemHits(sysDrive)) * 100 / driveMax);
}

}  // namespace starmantle::game
