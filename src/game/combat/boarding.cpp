// Boarding: the computer's choice to board, raids, captures, the hand-over
// of a captured ship and the crystal's takeover. The marines fight with
// the ground-combat rounds of the turn rules.
#include "game/combat/boarding.h"

#include <algorithm>

#include "game/combat/damage.h"
#include "game/combat/geometry.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/combatview/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/random_helpers.h"
#include "game/turn/services.h"

namespace starmantle::game {
namespace {

// Offset into the executable's image. Entries are 8 bytes apart and start with the 16-bit bonus,
// so level 3 is read at 0x17D174 + 24 = 0x17D18C.
constexpr std::uint32_t kCrewBoarding = 0x17D174;  // + 8 x crew level
constexpr int kCrewLevels = 5;
constexpr int kRemoteBoarding = 35;    // boards from up to 4 ranges away
constexpr int kSecurityStations = 29;  // +20 to the defenders
constexpr int kHardenedHull = 7;       // a third of the distant boarders arrive
constexpr int kSelfDestruct = 24;      // a captured ship blows itself up half the time
// Closes the list of turns in tc.order; captureShip searches for it to find where the list ends.
constexpr int kOrderEnd = -10;

// Sides 0 to 7 have a player record. Test this before calling player(side), since monsters use
// higher numbers.
bool empire(int side) { return side >= 0 && side <= 7; }

// Whether the side's player has race pick n.
bool hasPick(Game& g, int side, int n) {
  return empire(side) && g.state->player(side).Picks[static_cast<std::size_t>(n)] != 0;
}

int otherSide(Game& g, int side) {
  const tactical& tc = tacticalOf(g);
  // Any side other than the attacker gets the attacker as its opponent, even one that is not in
  // this battle.
  return side == tc.att ? tc.def : tc.att;
}

// Whether a is not next to b with b stuck in place: it boards from a
// distance.
bool boardsFromAfar(Game& g, int a, int b) {
  // Next to a target whose stored speed is 0 or less the marines cross directly, and then neither
  // the shield test nor the loss to a hardened hull applies.
  return combatShipHasSpecial(g, a, kRemoteBoarding) &&
         !(rangeToShip(g, a, b) == 1 && tsp(g, b).i16(tsSpeed) <= 0);
}

// The defenders' leader bonus in a boarding of b.
int defenceBonus(Game& g, int side, int b) {
  return fleetSkillBonus(g, side, 0) + fleetSkillBonus(g, side, 1) +
         (combatShipHasSpecial(g, b, kSecurityStations) ? 20 : 0);
}

// A side's marine strength as a report shows it: a computer side's without
// its difficulty.
std::int16_t shownStrength(Game& g, const groundForce& f) {
  const int side = f.player;
  const bool human = empire(side) && g.state->player(side).Objective == 100;
  // Byte 15 of the bonuses is signed. Just the reported number changes; the fight uses the full
  // strength.
  return static_cast<std::int16_t>(f.strength[kMarines] - (human ? 0 : f.bonus.s8(15)));
}

// The raid tally's counter of an internal kind and index.
int tallyCounter(int kind, int index) {
  // The masks keep mounts in 3 to 10 and specials in 11 to 18. internalNone would fall into the
  // default and count as a special, so resolveRaid skips it before calling.
  switch (kind) {
    case internalDrive:
      return 0;
    case internalShield:
      return 1;
    case internalComputer:
      return 2;
    case internalMount:
      return 3 + (index & 7);
    default:
      return 11 + (index & 7);
  }
}

}  // namespace

std::int16_t crewBoardingCombatBonus(Game& g, int rec) {
  const int level = tsp(g, rec).u8(tsCrewLevel);
  // A level past the table gives no bonus instead of reading beyond its five entries.
  if (level >= kCrewLevels) return 0;
  return g.exe->i16(kCrewBoarding + 8u * static_cast<unsigned>(level));
}

std::int16_t fleetSkillBonus(Game& g, int side, int kind) {
  const State& s = *g.state;
  const std::uint32_t basic = kind == 0 ? 4u : 0x1000u, expert = kind == 0 ? 8u : 0x2000u;
  int best = 0;
  // The best officer counts, not the sum. Ships out of the battle and captured ships that are not
  // full members of their new side lend no officer.
  const int n = tacticalOf(g).n;
  for (int i = 0; i < n; ++i) {
    const tship t = tsp(g, i);
    const int officer = t.i16(tsOfficer);
    if (t.u8(tsOwner) != side || t.u8(tsState) != 0 || t.u8(tsCaptured) != 0 || officer < 0)
      continue;
    const Leader& l = s.leader(officer);
    const std::uint32_t skills = kind == 0 ? l.CommonSkills : l.SpecialSkills;
    const int level = ownedOfficerLevel(s, officer);
    // The basic skill is tested first and wins if both bits are set. At level 2 it gives 6, the
    // expert skill 9.
    const int v = (skills & basic) != 0    ? 2 * level + 2
                  : (skills & expert) != 0 ? 3 * level + 3
                                           : 0;
    best = std::max(best, v);
  }
  return static_cast<std::int16_t>(best);
}

std::array<groundForce, 2> getBoardingInfo(Game& g, int attSide, int attMarines, int attBonus,
                                           int defSide, int defMarines, int defBonus) {
  std::array<groundForce, 2> f{};
  auto setUp = [&](groundForce& force, int side, int enemy, int marines, int bonus,
                   bool defending) {
    force.player = static_cast<std::int16_t>(side);
    force.colony = -1;
    force.enemy = static_cast<std::int16_t>(enemy);
    force.count[kMarines] = static_cast<std::int16_t>(marines);
    computePlayerGroundCombatBonuses(g, side, force.bonus, defending);
    // The bonus from officers, crew and fittings travels in a single byte, set after the call that
    // works out the side's other bonuses.
    force.bonus.b[16] = static_cast<std::uint8_t>(bonus);
  };
  setUp(f[0], attSide, defSide, attMarines, attBonus, false);
  setUp(f[1], defSide, attSide, defMarines, defBonus, true);
  // Both forces must be set up before either strength is computed, because each computation also
  // reads the enemy's bonuses.
  computeGroundCombatInfo(f[0], f[0].bonus, &f[1].bonus);
  computeGroundCombatInfo(f[1], f[1].bonus, &f[0].bonus);
  return f;
}

int boardingActionType(Game& g, int a, int b) {
  if (b == -1) return kBoardNone;
  const tactical& tc = tacticalOf(g);
  const tship A = tsp(g, a), B = tsp(g, b);
  // Owner 8 passes the first test and is handled further down, where it can only raid. Record 0
  // stands for no ship and is refused as a target. The side and marine tests look at the ship on
  // turn, tc.cur, and not at a.
  if (A.u8(tsOwner) >= 9 || B.u8(tsOwner) >= 9 || !combatShipIsFunctional(g, b) ||
      B.u8(tsDeviceState) == 4 || alreadyBoarded(g, a) || b == 0 ||
      B.u8(tsOwner) == tsp(g, tc.cur).u8(tsOwner))
    return kBoardNone;
  const bool remote = combatShipHasSpecial(g, a, kRemoteBoarding);
  const int range = rangeToShip(g, a, b);
  if (range > (remote ? 4 : 1)) return kBoardNone;
  if (!remote && calcCurrentSpeed(g, b) > 0) return kBoardNone;
  if (tsp(g, tc.cur).u8(tsMarines) == 0) return kBoardNone;
  if (boardsFromAfar(g, a, b)) {
    // The bearing is taken from b to a, which gives the shield arc that faces the boarder. Marines
    // cannot cross from a distance while that arc holds.
    const int arc = facingShield(relativeBearing(g, b, a));
    if (B.i16(tsShields + 2 * arc) > 0 || combatShipHasSpecial(g, b, 13)) return kBoardNone;
  }
  if (tc.att >= 9 || tc.def >= 9 || alreadyBoarded(g, a)) return kBoardNone;

  const int s = A.u8(tsOwner);
  if (s == 8) return kBoardRaid;
  const int e = otherSide(g, s);
  // One marine on each side and no bonus: this compares quality, not numbers. The bonuses are
  // added to U and V below, so passing them here would count them twice.
  const auto f = getBoardingInfo(g, s, 1, 0, e, 1, 0);
  const int U = crewBoardingCombatBonus(g, a) + f[0].strength[kMarines] + fleetSkillBonus(g, s, 0);
  const int V = crewBoardingCombatBonus(g, b) + defenceBonus(g, e, b) + f[1].strength[kMarines];
  // With V at 50, a U of 30 or less means no boarding, 31 to 40 a raid and 41 or more a capture.
  // Pick 25 goes for the capture from 31 on, and a target with more marines than a is only raided.
  if (U <= V - 20) return kBoardNone;
  if (hasPick(g, s, 25)) return kBoardCapture;
  if (B.u8(tsMarines) > A.u8(tsMarines)) return kBoardRaid;
  return U > V - 10 ? kBoardCapture : kBoardRaid;
}

void resolveAiBoarding(Game& g, int a, int b, int type) {
  if (type == kBoardNone) return;
  tship A = tsp(g, a);
  const int marines = A.u8(tsMarines);
  if (marines == 0) {
    logOnce(g, "Resolve_AI_Boarding_: a ship without marines sends none");
    return;
  }
  // Half the marines go, rounded down, but at least one: 5 send 2 and keep 3, and a single marine
  // goes alone.
  const int sent = marines < 2 ? 1 : marines / 2;
  A.set8(tsMarines, marines - sent);
  std::int16_t arriving = static_cast<std::int16_t>(sent);
  // The division rounds down as well. Of 8 marines 4 are sent and 1 arrives; when 2 are sent none
  // arrives, and both are lost without a fight.
  if (boardsFromAfar(g, a, b) && combatShipHasSpecial(g, b, kHardenedHull)) arriving /= 3;
  if (arriving > 0) {
    // Not sent to a network opponent: its machine replays the whole
    // automatic turn (10001), boarding included, and a second action sent
    // during that turn could replace the 10001 before it is taken up there.
    A.set8(tsTurnFlags, A.u8(tsTurnFlags) | kSentMarines);
    if (type == kBoardRaid) {
      resolveRaid(g, a, b, arriving);
      // resolveRaid has lowered arriving to the survivors, who return here. After a capture nobody
      // returns, since the victors become the target's crew.
      A.set8(tsMarines, A.u8(tsMarines) + arriving);
    } else {
      tship B = tsp(g, b);
      B.set8(tsTurnFlags, B.u8(tsTurnFlags) | kBeingCaptured);
      resolveCapture(g, a, b, arriving, 20 * B.u8(tsGridX), 20 * B.u8(tsGridY));
    }
  }
  tacticalOf(g).board = 0;
}

captureOutcome resolveCapture(Game& g, int a, int b, int n, int px, int py) {
  captureOutcome out;
  const int s = tsp(g, a).u8(tsOwner), e = tsp(g, b).u8(tsOwner);
  if (s == e) return out;
  tship B = tsp(g, b);
  int defenders = B.u8(tsMarines);
  auto f = getBoardingInfo(g, s, n, fleetSkillBonus(g, s, 0), e, defenders, defenceBonus(g, e, b));
  out.boarder = static_cast<std::int16_t>(a);
  out.target = static_cast<std::int16_t>(b);
  out.sent = static_cast<std::int16_t>(n);
  out.defenders = static_cast<std::int16_t>(defenders);
  out.attackStrength = shownStrength(g, f[0]);
  out.defendStrength = shownStrength(g, f[1]);
  int attackers = n;
  // A round can cost both sides a marine. If the last ones fall together, no attackers are left
  // and the capture fails. A ship without marines skips the loop and is taken at once.
  while (attackers > 0 && defenders > 0) {
    groundCombatRound(g, f[0], f[1]);
    if (f[0].lost >= 0) --attackers;
    if (f[1].lost >= 0) --defenders;
  }
  out.attackersLeft = static_cast<std::int16_t>(attackers);
  out.defendersLeft = static_cast<std::int16_t>(defenders);
  if (attackers > 0) {
    B.set8(tsMarines, attackers);
    captureShip(g, b, px, py);
    // captureShip may have blown the ship up, so its state has to be read after the call.
    out.text = tsp(g, b).u8(tsState) != 0 ? 49 : 50;
  } else {
    B.set8(tsMarines, defenders);
    out.text = 51;
  }
  if (tacticalOf(g).scr) showCaptureReport(g, out);
  return out;
}

void captureShip(Game& g, int b, int px, int py) {
  tactical& tc = tacticalOf(g);
  tship B = tsp(g, b);
  // The officer dies with the hand-over and is removed from the battle record and from the ship
  // itself, so neither points to a dead leader.
  if (const int officer = B.i16(tsOfficer); officer >= 0) {
    killOfficer(g, officer);
    B.set16(tsOfficer, -1);
    if (const int index = B.i16(tsShipIndex); index != -1)
      if (Ship* ship = g.state->shipAt(index)) ship->Officer = -1;
  }
  B.set8(tsTurnFlags, B.u8(tsTurnFlags) & ~kBeingCaptured);
  // A draw of 1 to 5 out of 10 destroys the ship while it still belongs to its old side.
  if (combatShipHasSpecial(g, b, kSelfDestruct) && combatDraw(g, 10) <= 5) {
    destroyShip(g, b, px, py, 4);
    return;
  }
  const int side = otherSide(g, B.u8(tsOwner));
  B.set8(tsOwner, side);
  retargetMissilesAimedAt(g, b);
  removeContinuingEffectSpecials(g, b);
  // The mark keeps the ship's officer out of fleetSkillBonus. Pick 25 makes the ship a full member
  // of its new side.
  B.set8(tsCaptured, hasPick(g, side, 25) ? 0 : 1);
  B.set8(tsRetreat, 0);
  B.set8(tsTractorTarget, 255);

  // The captured ship takes a turn entry of its own at the head of the
  // order; the current entry keeps its place in the count.
  const auto end = std::find(tc.order.begin(), tc.order.end(), kOrderEnd);
  // The list grows by one, so a free place is needed after the end mark.
  if (end == tc.order.end() || end == tc.order.end() - 1) {
    logOnce(g, "Capture_Ship_: the turn order is full; the captured ship takes no place in it");
    return;
  }
  // Copies from the back because the ranges overlap, and moves the end mark along. The order 4, 7,
  // -10 with curPtr 1 becomes -1, 4, 7, -10 with curPtr 2, which is still ship 7.
  std::move_backward(tc.order.begin(), end + 1, end + 2);
  tc.order[0] = -1;
  ++tc.curPtr;
}

raidOutcome resolveRaid(Game& g, int a, int b, std::int16_t& raiders) {
  raidOutcome out;
  const int s = tsp(g, a).u8(tsOwner), e = tsp(g, b).u8(tsOwner);
  if (s == e) return out;
  tship B = tsp(g, b);
  int defenders = B.u8(tsMarines);
  const auto f =
      getBoardingInfo(g, s, raiders, fleetSkillBonus(g, s, 0) + crewBoardingCombatBonus(g, a), e,
                      defenders, defenceBonus(g, e, b) + crewBoardingCombatBonus(g, b));
  const int sa = f[0].strength[kMarines], sd = f[1].strength[kMarines];
  out.boarder = static_cast<std::int16_t>(a);
  out.target = static_cast<std::int16_t>(b);
  out.attackStrength = shownStrength(g, f[0]);
  out.defendStrength = shownStrength(g, f[1]);
  // The bound stays at the number who arrived: raiders already lost do not shorten the loop, and
  // the reference is written only at the end.
  for (int i = 0; i < raiders; ++i) {
    const int r1 = combatDraw(g, 100);
    const int r2 = combatDraw(g, 100);
    // With strengths 30 and 20 and draws 80 and 20 the margin is 70: two systems are hit and one
    // defender dies. From -50 to 20 nothing happens.
    const int margin = r1 + sa - r2 - sd;
    if (margin > 20) {
      for (int twice = 0; twice < 2; ++twice) {
        const auto [kind, index] = selectRaidInternal(g, b);
        if (kind == internalNone) continue;
        ++out.tally[static_cast<std::size_t>(tallyCounter(kind, index))];
        ++out.wrecked;
        // Fresh for each hit, so that both strike with the full 50.
        std::int16_t d = 50;
        applyInternalDamage(g, b, d, kind, index, false);
      }
    }
    if (margin < -50) ++out.raidersLost;
    if (margin > 50 && defenders > 0) {
      --defenders;
      ++out.defendersKilled;
    }
  }
  // Checked once after the last raider, so raiders go on hitting a ship that is already beyond
  // saving.
  if (out.wrecked > 0)
    if (const int dead = isCombatShipDead(g, b); dead > 0)
      destroyShip(g, b, 20 * B.u8(tsGridX), 20 * B.u8(tsGridY), dead);
  if (tacticalOf(g).scr) raidReport(g, out);
  B.set8(tsMarines, defenders);
  raiders = static_cast<std::int16_t>(raiders - out.raidersLost);
  return out;
}

std::pair<int, int> selectRaidInternal(Game& g, int b) {
  // Has to stay, because dropping it would shift the draws that follow.
  combatDraw(g, 100);  // drawn and never used
  const tship B = tsp(g, b);
  // The hit points of the 19 systems; each becomes 100 less its share of
  // the ship's internal space.
  std::array<int, 19> hp{};
  // Halving rounds down, so a drive with 1 hit point left counts as 0 and cannot be picked.
  hp[0] = B.i16(systemHits(sysDrive)) / 2;
  hp[1] = B.i16(systemHits(sysComputer));
  for (int k = 0; k < 8; ++k) {
    hp[static_cast<std::size_t>(2 + k)] = B.i16(systemHits(sysMountTotal + k));
    hp[static_cast<std::size_t>(10 + k)] = B.i16(systemHits(sysSpecial + k));
  }
  hp[18] = B.i16(systemHits(sysShield));
  const int total = totalInternalSpace(g, b);
  std::array<std::uint16_t, 19> w{};
  // Small systems are likelier: with a total of 200, one of 20 points weighs 90 and one of 50
  // weighs 75. Wrecked systems keep weight 0.
  for (std::size_t i = 0; i < w.size(); ++i)
    if (hp[i] > 0 && total > 0)
      w[i] = static_cast<std::uint16_t>(std::max(100 - hp[i] * 100 / total, 0));
  const int pick = getWeightedChoiceShort(g.state->Random, w);
  // These ranges mirror the order in which hp was filled above, so the two must change together.
  if (pick < 0) return {internalNone, -1};
  if (pick == 0) return {internalDrive, 0};
  if (pick == 1) return {internalComputer, 0};
  if (pick < 10) return {internalMount, pick - 2};
  if (pick < 18) return {internalSpecial, pick - 10};
  return {internalShield, 0};
}

void crystalControl(Game& g, int b) {
  tship B = tsp(g, b);
  if (b == 0 || B.u8(tsState) != 0 || B.u8(tsMarines) != 0) return;
  captureShip(g, b, 20 * B.u8(tsGridX), 20 * B.u8(tsGridY));
  // captureShip marks the ship as captured unless its new side has pick 25. Clearing the mark lets
  // it count fully for its new side.
  B.set8(tsCaptured, 0);
}

}  // namespace starmantle::game
