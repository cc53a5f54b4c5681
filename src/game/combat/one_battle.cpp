// One battle at a star between one attacking and one defending side: the
// ships of both, the kind of combat, and what the outcome leaves at the
// star (retreats and losses, Kyrse and the Veydran home changing hands, the
// colony's fate).
#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "base/index.h"
#include "game/combat/battle.h"
#include "game/combat/record.h"
#include "game/combat/ships_at_star.h"
#include "game/core/cinematics.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/diplomacy/services.h"
#include "game/galaxy/vorevu.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "game/turn/services.h"
#include "game/turn/turn_events.h"
#include "game/turn/turn_ships.h"

namespace starmantle::game {
namespace {

constexpr int kFluxEvent = 9;    // holds ships where they are
constexpr int kEscapePick = 29;  // lets an empire's ships leave anyway
constexpr int kStatusRetreating = 9;

bool oneBattleIsEmpire(int e) { return e >= 0 && e < kMaxPlayers; }
// The range check comes first, so a monster side or -1 is answered false and never indexes the
// players.
bool oneBattleIsHuman(const State& s, int e) {
  return oneBattleIsEmpire(e) && s.player(e).Objective == 100;
}
bool isSide(int x) { return x >= 0 && x < kCombatSides; }

// Only status 0 counts as present. A ship that the aftermath marked as retreating or that was
// killed can still carry this star as its location, so the location alone is not enough.
bool atStar(const Ship& sh, int owner, int star) {
  return sh.Owner == owner && sh.Location == star && sh.Status == 0;
}

// The walk finds ships by location and returns n when there are no more, so owner and status are
// tested here for each one.
bool anyShipAt(const State& s, int owner, int star) {
  const int n = shipsInTable(s);
  for (int i = nextShipAtStar(s, star, 0, n); i < n; i = nextShipAtStar(s, star, i + 1, n)) {
    if (atStar(s.Ships[u(i)], owner, star)) return true;
  }
  return false;
}

// The side has nothing left at the star: its warship and ship marks, or its
// monster bit.
void clearPresence(Game& g, int side) {
  // The warship mark is cleared first, because the ships mark is then worked out from the cell as
  // it stands: it stays 1 while one of the first five bytes is set.
  if (oneBattleIsEmpire(side)) {
    presenceCell& cell = curHas(g)[u(side)];
    cell[kCellWarship] = 0;
    cell[kCellShips] = std::any_of(cell.begin(), cell.begin() + 5, [](auto b) { return b != 0; });
  } else if (side >= kVeydranSide && side < kCombatSides) {
    // Monster sides start at 8 and own one bit each: side 11 clears bit 3 and leaves the other
    // monsters at the star alone.
    curNP(g) = static_cast<std::uint8_t>(curNP(g) & ~(1u << (side - 8)));
  }
}

void clearMonster(Game& g, int side) {
  if (side >= kVeydranSide && side < kCombatSides)
    curNP(g) = static_cast<std::uint8_t>(curNP(g) & ~(1u << (side - 8)));
}

// Does nothing for a monster side. The tech list is copied after giveVorevuSpecial, so the result
// holds it as that call left it; the film comes last and is for human players only.
void takeKyrse(Game& g, int empire, combatResult& result) {
  if (!oneBattleIsEmpire(empire)) return;
  g.state->Players[u(empire)].CapturedKyrse = 1;
  giveVorevuSpecial(g, empire);
  result.vorevu = g.vorevuTechs;
  takeKyrseFlic(g, empire);
}

// The net record is asked only for game types 2 and up; below that the machine is always its own
// host.
bool onTurnHost(Game& g) {
  return g.gameType < 2 || static_cast<std::int16_t>(net(g).ownID()) ==
                               static_cast<std::int16_t>(net(g).turnHostID());
}

}  // namespace

// Gathers both fleets, has feskCombat fight, then lets battleAftermath settle the star. A defender
// of -1 is replaced by the owner of the colony on the planet, if there is one. A null `given` is
// allowed: the details then go to a local result and only the outcome is returned.
std::int8_t do1Combat(Game& g, int star, int a, int d, int planet, combatResult* given,
                      bool warTarget) {
  State& s = *g.state;
  combatResult local;
  combatResult& result = given ? *given : local;
  const auto colonyOn = [&] { return planet >= 0 ? s.planet(planet).Colony : -1; };
  int c = colonyOn();
  if (d == -1 && c >= 0) d = s.colony(c).Owner;
  if (!isSide(a) || !isSide(d)) {
    logOnce(g, fmt::format("Do_1_Combat_: no battle of side {} against side {}", a, d));
    result.result = 0;
    return 0;
  }
  // Only the attacker's count against the defender restarts; the defender's own count is left as
  // it was.
  if (oneBattleIsEmpire(a) && oneBattleIsEmpire(d)) s.Players[u(a)].TurnsAtWar[u(d)] = 0;
  // The aftermath reads and clears presence through these pointers, so they must be on this star
  // before the battle. Where the condition fails they keep what they held.
  if (onTurnHost(g) && g.cf && star >= 0 && star < kCombatStars) {
    combatCur& cur = combatCurOf(g);
    cur.has = &g.cf->has[u(star)];
    cur.np = &g.cf->nonplayer[u(star)];
  }
  if (g.gameType >= 2 && d == s.PlayerNum && !g.settings.StrategicCombat() && g.e) {
    if (auto r = netAttackedMessage(g, star, a, planet); !r) raiseRunError(r.error());
  }
  std::vector<std::int16_t> attackers, defenders;
  const int ships = shipsInTable(s);
  for (int i = nextShipAtStar(s, star, 0, ships); i < ships;
       i = nextShipAtStar(s, star, i + 1, ships)) {
    const Ship& sh = s.Ships[u(i)];
    if (sh.Location != star || sh.Status != 0) continue;
    // Attackers end up in rising table order and defenders in falling order: defending ships 1 and
    // 2 become {2, 1}. killNoncombatShips walks its list backwards and so kills 1 before 2.
    if (sh.Owner == a) attackers.push_back(static_cast<std::int16_t>(i));
    if (sh.Owner == d) defenders.insert(defenders.begin(), static_cast<std::int16_t>(i));
  }
  result.result =
      feskCombat(g, a, attackers, d, defenders, combatPlace(star, c, warTarget), result);
  // Read again, because the battle may have changed what is on the planet and the aftermath must
  // not work on an old colony number.
  c = colonyOn();
  if (g.gameType >= 2 && (a == s.PlayerNum || d == s.PlayerNum) && g.e) {
    if (auto r = loadNetNextTurnScreen(g, true); !r) raiseRunError(r.error());
    g.fullDrawScreen = true;
    if (auto r = chatBoxInputLoop(g); !r) raiseRunError(r.error());
  }
  battleAftermath(g, star, a, d, c, defenders, result);
  return result.result;
}

// The result is seen from the attacker: 1 won, -1 lost, 0 neither. The first two blocks both run
// at 0, so an undecided battle applies the beaten side's rules to attacker and defender alike.
void battleAftermath(Game& g, int star, int a, int d, int c,
                     std::span<const std::int16_t> defenders, combatResult& result) {
  State& s = *g.state;
  if (result.result >= 0) {
    if (oneBattleIsEmpire(d)) {
      // A defender with a warship mark or a colony at stake gets the retreat rules; one that had
      // only non-combat ships there loses them outright.
      if (curHas(g)[u(d)][kCellWarship] != 0 || c != -1)
        determineRetreatShips(g, star, d, c);
      else
        killNoncombatShips(g, defenders);
    } else {
      clearMonster(g, d);
    }
  }
  if (result.result <= 0) {
    if (oneBattleIsEmpire(a))
      determineRetreatShips(g, star, a, -1);
    else
      clearMonster(g, a);
    if (a == kGuardianSide) takeKyrse(g, d, result);
    // The defender can win and still have no ship left, for instance when both fleets were
    // destroyed; its marks must then go too.
    if (result.result < 0 && !anyShipAt(s, d, star)) clearPresence(g, d);
  }
  if (result.result == 1) {
    if (d == kGuardianSide) takeKyrse(g, a, result);
    if (star == s.NumStars) {
      if (oneBattleIsEmpire(a)) s.Players[u(a)].CapturedVeydres = 1;
      if (g.cf) {
        // Every star's battles end, the Veydran home's own included.
        for (int i = 0; i <= std::min<int>(s.NumStars, kCombatStars - 1); ++i)
          g.cf->needs[u(i)] = 0;
      } else {
        combatCurOf(g).nullHas = {};
      }
    } else {
      // The winner's ships are looked up afresh, since the list from before the battle can hold
      // ships that were lost in it. An empty list clears the winner's marks, yet the colony step
      // still runs with it.
      std::vector<std::int16_t> left;
      const int n = shipsInTable(s);
      for (int i = nextShipAtStar(s, star, 0, n); i < n; i = nextShipAtStar(s, star, i + 1, n)) {
        if (atStar(s.Ships[u(i)], a, star)) left.push_back(static_cast<std::int16_t>(i));
      }
      if (left.empty()) clearPresence(g, a);
      if (c != -1 && s.colony(c).Owner != -1) doAttackerBeatColonyStuff(g, left, c, result);
    }
  }
}

// Picks the kind of combat and brings its outcome down to -1, 0 or 1. Without attackers, or
// without both defenders and a colony, it returns 0 before anything is marked as having happened;
// the Veydran home, star NumStars, is exempt from that test.
std::int8_t feskCombat(Game& g, int a, std::span<const std::int16_t> attackers, int d,
                       std::span<const std::int16_t> defenders, std::int64_t place,
                       combatResult& result) {
  State& s = *g.state;
  const bool hA = oneBattleIsHuman(s, a);
  const bool hD = oneBattleIsHuman(s, d);
  const bool strategic = g.settings.StrategicCombat();
  const int star = placeStar(place);
  const int b = placeColony(place);
  if ((attackers.empty() || (defenders.empty() && b == -1)) && star != s.NumStars) return 0;
  if (oneBattleIsEmpire(a)) s.SomethingHappened[u(a)] = 1;
  if (oneBattleIsEmpire(d)) s.SomethingHappened[u(d)] = 1;
  const bool popups = g.e && !g.combatUI;
  if (hD && popups && g.gameType < 2) {
    if (placeWarTarget(place)) {
      if (auto r = npcDiplomacyScreen(g, a, 1); !r) raiseRunError(r.error());
    }
    if (auto r = playerAttackedPopup(g, a, d, star, b); !r) raiseRunError(r.error());
    g.messedUpFleetPalette = true;
  }
  int r;
  // The strategic kind is used when the setting asks for it or when no human takes part. In a net
  // game only the attacker's machine then shows the closing text.
  if (strategic || (!hA && !hD)) {
    r = strategicCombat(g, attackers, defenders, place, b);
    const qcombat& q = qcombatOf(g);
    result.title = q.endTitle;
    result.text = q.endText;
    // Without an engine, or when the message failed, there is no text and no box.
    if ((g.gameType < 2 || a == s.PlayerNum) && (hA || hD) && popups && !result.text.empty()) {
      updateShipIconsInBetweenTurns(g);
      if (auto box = doTextBox(g, result.title, result.text, 0); !box) raiseRunError(box.error());
      updateShipIconsInBetweenTurns(g);
      g.messedUpFleetPalette = true;
    }
  } else {
    // Whether the computer's side may retreat: never with a monster in the battle, always between
    // two humans. Otherwise it needs a colony to its name, and a defender's colony b, the one
    // fought over, does not count: a defender owning only b gets false.
    bool aiRetreat = false;
    if (a >= kVeydranSide || d >= kVeydranSide) {
      aiRetreat = false;
    } else if (hA && hD) {
      aiRetreat = true;
    } else if (hA) {
      for (int i = 0; i < s.NumColonies && !aiRetreat; ++i)
        aiRetreat = i != b && s.Colonies[u(i)].Owner == d;
    } else {
      for (int i = 0; i < s.NumColonies && !aiRetreat; ++i) aiRetreat = s.Colonies[u(i)].Owner == a;
    }
    // The retreat flag travels in bit 32 of the place. The mask drops whatever was above the low
    // 32 bits, so nothing there can pass for the flag.
    if (hA && hD && g.gameType >= 2)
      r = feskNetTactical(g, a, d, attackers, defenders,
                          (place & 0xFFFFFFFF) | (aiRetreat ? std::int64_t{1} << 32 : 0));
    else
      r = tacticalCombat(g, attackers, defenders, star, b, aiRetreat);
  }
  refreshBattleIcons(g);
  // The sign is taken before narrowing; a plain cast of 256 to eight bits would turn a win into 0.
  return static_cast<std::int8_t>(r > 0 ? 1 : r < 0 ? -1 : 0);
}

// Needs an empire for e, as it indexes the cells and the players. A fleet may stay only beside a
// colony not at stake: with c -1 one colony is enough, while with c set the count includes c, so
// two are needed.
void determineRetreatShips(Game& g, int star, int e, int c) {
  State& s = *g.state;
  presenceCell& cell = curHas(g)[u(e)];
  const int n = cell[kCellColonies];
  if ((c == -1 && n == 0) || (c != -1 && n < 2)) {
    const bool escape = s.Players[u(e)].Picks[kEscapePick] != 0 || !evActive(s, kFluxEvent);
    for (int i = prevShipAtStar(s, star, s.NumShips - 1); i >= 0;
         i = prevShipAtStar(s, star, i - 1)) {
      Ship& sh = s.Ships[u(i)];
      if (!atStar(sh, e, star)) continue;
      if (escape) {
        sh.Status = kStatusRetreating;
        continue;
      }
      // An ETA below 1 means the officer is aboard and dies with the ship; one still on the way
      // returns to the pool.
      if (const Leader* l = sh.Officer >= 0 ? s.leaderAt(sh.Officer) : nullptr) {
        if (l->ETA < 1)
          killOfficer(g, sh.Officer);
        else
          moveOfficerToPool(g, sh.Officer);
      }
      killShip(g, i);
    }
    cell[kCellShips] = 0;
    if (escape) refreshBattleIcons(g);
    return;
  }
  if (!anyShipAt(s, e, star)) cell[kCellShips] = 0;
}

// The whole list must belong to one owner, read from its first ship before the kills, because the
// ships mark of only that empire is cleared.
void killNoncombatShips(Game& g, std::span<const std::int16_t> ships) {
  if (ships.empty()) return;
  State& s = *g.state;
  const int owner = s.ship(ships.front()).Owner;
  for (auto it = ships.rbegin(); it != ships.rend(); ++it) killShip(g, *it);
  if (oneBattleIsEmpire(owner)) curHas(g)[u(owner)][kCellShips] = 0;
  refreshBattleIcons(g);
}

void takeKyrseFlic(Game& g, int side) {
  if (!oneBattleIsHuman(*g.state, side) || !g.e) return;
  if (g.gameType >= 2 && g.settings.StrategicCombat()) return;
  if (auto r = playTakeKyrseFlic(g); !r) raiseRunError(r.error());
  if (auto r = rescuedVorevuPopup(g); !r) raiseRunError(r.error());
}

}  // namespace starmantle::game
