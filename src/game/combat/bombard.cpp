// Bombardment and invasion: the hits of a bombardment from orbit, the two
// sides of a ground battle, the computer player's trial battles, the
// invasion and the winner's troops afterwards. Every round draws from the
// one random sequence.
#include "game/combat/bombard.h"

#include <algorithm>
#include <vector>

#include "base/index.h"
#include "game/combat/battle.h"
#include "game/combat/record.h"
#include "game/combat/services.h"
#include "game/combat/ships_at_star.h"
#include "game/combat/strategic.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/services.h"
#include "game/turn/tech.h"
#include "game/turn/turn_colony.h"
#include "game/turn/turn_ships.h"

namespace starmantle::game {
namespace {

constexpr int kTransport = 2;
// Used both ways: for the marines a transport lands and for those it needs to stay in service
// after a victory.
constexpr int kMarinesPerTransport = 4;

bool isTransport(const State& s, int ship) { return s.ship(ship).Design.Type == kTransport; }

}  // namespace

void bombardment(Game& g, bombHits& hits) {
  State& s = *g.state;
  const int star = s.planet(s.colony(hits.Colony).Planet).Star;
  std::vector<std::int16_t> ships;
  // The search resumes one past the last find, and a result of kMaxShips means there are no more.
  // Ships of other owners, with another status or of another type are passed over.
  for (int i = nextShipAtStar(s, star, 0, kMaxShips); i < kMaxShips;
       i = nextShipAtStar(s, star, i + 1, kMaxShips)) {
    const Ship& sh = s.Ships[u(i)];
    if (sh.Location == star && sh.Status == 0 && sh.Design.Type == 0 && sh.Owner == hits.Attacker)
      ships.push_back(static_cast<std::int16_t>(i));
  }
  // No warship in orbit, no bombs.
  if (ships.empty()) return;
  if (g.settings.StrategicCombat()) {
    // All four result fields are written, so values the caller left in hits do not survive.
    hits.Hits = strategicBombardment(g, ships, hits.Colony);
    hits.Kind = 1;
    hits.Accident = 0;
    hits.BioHits = 0;
  } else {
    tacticalBombardment(g, ships, hits);
  }
}

// Makes three passes in which each ship fires missiles, beams and bombs at the colony in record 0.
// The damage gathered there is divided by 40, rounding down.
std::int16_t strategicBombardment(Game& g, std::span<const std::int16_t> ships, int colony) {
  const State& s = *g.state;
  qcombat& q = qcombatOf(g);
  q.colony = static_cast<std::int16_t>(colony);
  q.att = ships.empty() ? -1 : s.ship(ships.front()).Owner;
  q.def = s.colony(colony).Owner;
  // Record 0 is the colony's, so the count starts at 1 and the ships are loaded behind it.
  q.n = 1;
  q.nAtt = static_cast<std::int16_t>(ships.size());
  q.nDef = 0;
  q.flags = 0;
  q.livingKnown = false;
  qloadShips(g, ships, 0, 0, 0);
  qloadShips(g, {}, 0, 0, 0);
  for (int pass = 0; pass < 3; ++pass) {
    for (int j = 1; j < q.n; ++j) {
      missileAttack(g, j, 0);
      beamAttack(g, j, 0);
      stratBombAttack(g, j);
      // Tested after each ship and not after each pass: a first ship that brings the damage to
      // 30040 ends it at once with 751 hits.
      if (q.rec[0].damage > 30000) return static_cast<std::int16_t>(q.rec[0].damage / 40);
    }
  }
  return static_cast<std::int16_t>(q.rec[0].damage / 40);
}

void computeAttackerOfficerBonus(Game& g, std::span<const std::int16_t> ships, groundBonus& bonus) {
  const State& s = *g.state;
  // Going backwards with a strict comparison lets the later of two equal officers win. A larger
  // bonus already in the record is kept.
  for (auto it = ships.rbegin(); it != ships.rend(); ++it) {
    const int o = s.ship(*it).Officer;
    if (o < 0 || s.leader(o).ETA != 0) continue;
    const int level = ownedOfficerLevel(s, o);
    const std::uint32_t skills = s.leader(o).CommonSkills;
    // Bit 8 takes precedence over bit 4. Levels 0, 1 and 2 give 8, 15 and 23 for bit 8, the halves
    // rounded down, and 5, 10 and 15 for bit 4.
    const int value = (skills & 8) != 0   ? (15 * level + 16) / 2
                      : (skills & 4) != 0 ? 5 * level + 5
                                          : 0;
    if (value > bonus.leaderBonus()) {
      // The value is split into a low and a high byte, with the officer's index in the byte after
      // them.
      bonus.b[16] = static_cast<std::uint8_t>(value);
      bonus.b[17] = static_cast<std::uint8_t>(value >> 8);
      bonus.b[18] = static_cast<std::uint8_t>(o);
    }
  }
}

void getInvasionInfo(Game& g, std::span<const std::int16_t> ships, int colony, groundForce& att,
                     groundForce& def) {
  const State& s = *g.state;
  const Colony& c = s.colony(colony);
  // Both sides are cleared first, so the marines can be added up from zero and nothing of an
  // earlier battle remains.
  att = groundForce{};
  def = groundForce{};
  att.player = ships.empty() ? -1 : s.ship(ships.front()).Owner;
  att.enemy = c.Owner;
  att.colony = static_cast<std::int16_t>(colony);
  att.ships.assign(ships.begin(), ships.end());
  for (const std::int16_t i : ships) {
    if (isTransport(s, i)) att.count[kMarines] += kMarinesPerTransport;
  }
  def.player = c.Owner;
  def.enemy = att.player;
  def.colony = att.colony;
  def.ships = att.ships;
  def.count[kArmour] = c.Armor;
  def.count[kMarines] = c.Marines;
  int militia = 0;
  // The count is capped at the size of the colonist array. Five unconquered colonists with a race
  // slot below 8 make one militia unit, so 9 give 1 and 4 give none.
  for (int k = 0; k < std::min<int>(c.PopCount, static_cast<int>(c.Colonists.size())); ++k) {
    const save::Colonist& w = c.Colonists[u(k)];
    militia += w.RaceSlot() < 8 && !w.Conquered() ? 1 : 0;
  }
  def.count[kMilitia] = static_cast<std::int16_t>(militia / 5);
  computePlayerGroundCombatBonuses(g, att.player, att.bonus, false);
  computeAttackerOfficerBonus(g, ships, att.bonus);
  computePlayerGroundCombatBonuses(g, def.player, def.bonus, true);
  computeColonyOfficerBonus(g, colony, def.bonus);
  // Each side's figures also take the enemy's bonus, so both bonuses must be complete before
  // either call.
  computeGroundCombatInfo(att, att.bonus, &def.bonus);
  computeGroundCombatInfo(def, def.bonus, &att.bonus);
}

// Asks just whether there are marines to land, not whether they would win.
bool aiPlayerInvades(Game& g, std::span<const std::int16_t> ships, int colony) {
  groundForce att, def;
  getInvasionInfo(g, ships, colony, att, def);
  return att.count[kMarines] != 0;
}

bool aiInvasionWillSucceed(Game& g, int player, std::span<const std::int16_t> ships, int colony) {
  // The index is clamped so that a player out of range still names a valid cell; the count below
  // is then 0. Otherwise it is read from two bytes, low byte first.
  const presenceCell& cell = curHas(g)[u(std::clamp(player, 0, kMaxPlayers - 1))];
  const int t = player >= 0 && player < kMaxPlayers
                    ? cell[kCellArrivingLo] | cell[kCellArrivingLo + 1] << 8
                    : 0;
  // Without a transport in orbit or arriving there are no marines to land:
  // the two forces need not be worked out.
  if (t <= 0 && std::none_of(ships.begin(), ships.end(),
                             [&](std::int16_t i) { return isTransport(*g.state, i); }))
    return false;
  groundForce att, def;
  getInvasionInfo(g, ships, colony, att, def);
  if (t > 0) {
    // The arriving transports are not in the ship list, so the class is set by hand along with the
    // marines. One transport counts as 4 - 2 = 2 marines, two as 6.
    att.cls = kMarines;
    att.count[kMarines] = static_cast<std::int16_t>(att.count[kMarines] + 4 * t - 2);
  }
  if (att.count[kMarines] < 1) return false;
  const groundForce keptAtt = att, keptDef = def;
  int wins = 0;
  // Stops at the seventh win or as soon as seven are out of reach: after four losses 6 trials are
  // left, and 6 plus the wins so far stays below 7.
  for (int left = 10; left >= 1 && wins < 7 && left + wins >= 7; --left) {
    while (att.cls < kNoClass && def.cls < kNoClass) groundCombatRound(g, att, def);
    // A trial in which both sides fall in the same round is not a win.
    if (att.cls < kNoClass) ++wins;
    // The rounds use up the troops, so they are restored; the random state is not, so the next
    // trial gets new draws.
    att = keptAtt;
    def = keptDef;
  }
  return wins >= 7;
}

void invade(Game& g, std::span<const std::int16_t> ships, int colony,
            std::array<groundForce, 2>& forces, std::uint32_t& seed, captureReport& report) {
  State& s = *g.state;
  groundForce att, def;
  getInvasionInfo(g, ships, colony, att, def);
  // Copied before the first round, as the fight changes att and def. Together with the seed these
  // are the starting point of the battle.
  forces = {att, def};
  report.n = 0;
  report.invaded = true;
  seed = s.Random.Get();
  while (att.cls < kNoClass && def.cls < kNoClass) groundCombatRound(g, att, def);
  if (att.cls < kNoClass && def.cls >= kNoClass) {
    // The owner changes before the troops land, so the infantry limit is worked out for the colony
    // in its new hands.
    changeColonyOwnership(g, colony, att.player, &report);
    resolveInvasionTroops(g, att);
  } else {
    // Both beaten in one round is the attacker's loss.
    if (Colony* c = s.colonyAt(colony)) {
      c->Armor = def.count[kArmour];
      c->Marines = def.count[kMarines];
    }
    // Losing costs the transports; warships in the list are left alone.
    for (auto it = ships.rbegin(); it != ships.rend(); ++it) {
      if (isTransport(s, *it)) killShip(g, *it);
    }
  }
  refreshBattleIcons(g);
}

void resolveInvasionTroops(Game& g, groundForce force) {
  State& s = *g.state;
  Colony* c = s.colonyAt(force.colony);
  if (c == nullptr) return;
  const int limit = colonyInfantryLimit(g, *c);
  c->Marines = 1;
  // One marine stays behind, and the transports are then filled from the end of the list. With 10
  // marines and three transports, 9 are left: the last two take 4 each, the first is lost, and 1 +
  // 1 = 2 marines garrison the colony.
  int left = force.count[kMarines] - 1;
  for (auto it = force.ships.rbegin(); it != force.ships.rend(); ++it) {
    if (!isTransport(s, *it)) continue;
    if (left >= kMarinesPerTransport)
      left -= kMarinesPerTransport;
    else
      killShip(g, *it);
  }
  c->Marines = static_cast<std::int16_t>(std::min(1 + left, limit));
  // Done last, because it must see the new garrison.
  computeStarColonyStuff(s, s.planet(c->Planet).Star);
}

}  // namespace starmantle::game
