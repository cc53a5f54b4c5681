// The colony aftermath of a won battle: outposts destroyed, the human's
// choice, the computer's mind control, surrender, bombing and invasion, the
// monsters' and Veydrans' bombing, the mind-control test and the answer of
// the other empires to biological weapons. The colony counts of the battle
// star's cells follow every colony lost or taken.
#include "game/combat/colony_aftermath.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/index.h"
#include "game/ai/services.h"
#include "game/colony/services.h"
#include "game/combat/battle.h"
#include "game/combat/bombard.h"
#include "game/combat/record.h"
#include "game/combat/services.h"
#include "game/combat/ships_at_star.h"
#include "game/core/cinematics.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/diplomacy/relations.h"
#include "game/galaxy/moveorders.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "game/newgame/empires.h"
#include "game/turn/colony_yields.h"
#include "game/turn/services.h"
#include "game/turn/turn_bombing.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_colony.h"
#include "game/turn/turn_owner.h"
#include "game/turn/turn_ships.h"

namespace starmantle::game {
namespace {

constexpr int kMindControlPick = 25;
constexpr int kConverter = 38;
constexpr int kAmoeba = 10;

// Numbers outside this range, such as -1 for no owner or a monster's 10, have no player entry, so
// this test must come before a lookup by player number.
bool isEmpire(int e) { return e >= 0 && e < kMaxPlayers; }
bool isHumanEmpire(const State& s, int e) { return isEmpire(e) && s.player(e).Objective == 100; }
// Answers false for a non-empire, so callers may pass the owner of a colony unchecked.
bool hasPick(const State& s, int e, int pick) {
  return isEmpire(e) && s.player(e).Picks[u(pick)] != 0;
}

// Empire p's colonies at the battle star.
void countColony(Game& g, int p, int delta) {
  if (!isEmpire(p)) return;
  std::uint8_t& n = curHas(g)[u(p)][kCellColonies];
  // The count is one byte: without the floor at 0, a decrement of an empty cell would wrap to 255.
  n = static_cast<std::uint8_t>(std::max(n + delta, 0));
}

// The attacker's incident at the star, recorded without a step.
void recordAttack(Game& g, int a, int d, int star, int amount) {
  feskChangeRelations(g, -10000, a, d, 10, star, amount);
}

bool carriesConverter(const State& s, std::span<const std::int16_t> ships) {
  for (auto it = ships.rbegin(); it != ships.rend(); ++it) {
    const Ship& sh = s.ship(*it);
    // A converter aboard a ship whose Status is not 0 does not count, even when that ship is in
    // the list.
    if (sh.Status != 0) continue;
    for (const auto& w : sh.Design.Weapons) {
      if (w.Weapon == kConverter) return true;
    }
  }
  return false;
}

// Whether the defender's results are shown on this machine.
bool shownHere(Game& g, int d) {
  const State& s = *g.state;
  if (!isHumanEmpire(s, d)) return false;
  // A human defender sees the results everywhere unless strategic combat is set in a game of type
  // 2 or higher; then the defender's NetID must match this machine's.
  return !g.settings.StrategicCombat() || g.gameType < 2 ||
         s.player(d).NetID == static_cast<std::int16_t>(net(g).ownID());
}

// Raises a failed result as a run error, so a screen or film that could not play stops the run
// instead of being ignored.
void fatal(const Result<void>& r) {
  if (!r) raiseRunError(r.error());
}

// One hit of the computer's bombing, biological hits first.
void oneHit(Game& g, int colony, bombHits& bomb, int& hits, int& bio) {
  // A biological hit uses up one of bio and leaves hits alone, so ordinary bombs start once bio
  // reaches 0.
  if (bio > 0) {
    resolveBiologicalHit(g, colony, bomb);
    --bio;
    return;
  }
  // The return value is how many hits this one consumed: with 7 left and 3 used, 4 remain. A
  // return of 0 clears the remainder, which lets the callers' loops end.
  const int h = resolveBombHit(g, colony, bomb, hits);
  hits = h != 0 ? hits - h : 0;
}

bool hasTransportAnywhere(const State& s, int a) {
  for (int i = kMaxShips - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[u(i)];
    // Ships at other stars count too, since neither place nor arrival is tested; a killed ship has
    // Status 5 and is left out.
    if (sh.Owner == a && sh.Design.Type == 2 && sh.Status < 5) return true;
  }
  return false;
}

}  // namespace

bool officerHasGeneralSkill(Game& g, int leader, int skill) {
  return (g.state->leader(leader).CommonSkills &
          static_cast<std::uint32_t>(skillRow(g, skill).mask)) != 0;
}

bool playerHasLeaderWithGeneralSkillAtStar(Game& g, int owner, int skill, int star) {
  const State& s = *g.state;
  for (int i = 0; i < static_cast<int>(s.Leaders.size()); ++i) {
    const Leader& l = s.Leaders[u(i)];
    if (l.Owner != owner || l.Status != 1 || l.ETA != 0) continue;
    // Location means a ship index for type 0, so the star is read through that ship, and the star
    // itself for type 1. A type 0 leader with a negative Location is aboard nothing and is not
    // here.
    const bool here = l.Type == 0   ? l.Location >= 0 && s.ship(l.Location).Location == star
                      : l.Type == 1 ? l.Location == star
                                    : false;
    if (here && officerHasGeneralSkill(g, i, skill)) return true;
  }
  return false;
}

// The tests run in a fixed order and the first failure is the one reported: the attacker's pick, a
// suitable ship, a guarding leader, then the defender's pick. A colony with both a guard and the
// pick therefore gives 512, not 513.
int mindControlRefusal(Game& g, int p, int colony) {
  const State& s = *g.state;
  if (!hasPick(s, p, kMindControlPick)) return 563;
  const Colony& c = s.colony(colony);
  const int star = s.planet(c.Planet).Star;
  for (int i = nextShipAtStar(s, star, 0, kMaxShips); i < kMaxShips;
       i = nextShipAtStar(s, star, i + 1, kMaxShips)) {
    const Ship& sh = s.Ships[u(i)];
    if (sh.Location != star || sh.Status != 0 || sh.Owner != p || sh.Design.Size <= 1) continue;
    // The first suitable ship settles the answer, because the remaining two tests depend on the
    // colony's owner and star and not on the ship.
    if (playerHasLeaderWithGeneralSkillAtStar(g, c.Owner, 0, star)) return 512;
    return hasPick(s, c.Owner, kMindControlPick) ? 513 : 0;
  }
  return 588;
}

bool playerCanMindControlColony(Game& g, int p, int colony) {
  return mindControlRefusal(g, p, colony) == 0;
}

int nEnemyStarsInRange(State& s, int player, int enemy, int atMost) {
  if (!isEmpire(enemy) || !isEmpire(player)) return 0;
  int n = 0;
  for (int st = s.NumStars - 1; st >= 0 && n < atMost; --st) {
    // ColonyOwners holds one bit per empire. This cheap test precedes the range check, and the
    // loop ends as soon as n reaches atMost.
    if ((s.Stars[u(st)].ColonyOwners >> enemy & 1) != 0 &&
        starInRangeOfPlayer(s, st, player, s.Players[u(player)].FuelRange))
      ++n;
  }
  return n;
}

void applyBioWeaponPenalty(Game& g, int a, int star, int killed) {
  State& s = *g.state;
  if (a > 7) return;
  for (int i = 0; i < s.NumPlayers; ++i) {
    // The attacker and human players are skipped before the draw, so they use up no random number.
    // The victim is not skipped: a computer defender answers as well.
    if (i == a || s.player(i).Objective == 100) continue;
    const int r = static_cast<int>(s.Random.Random(10));
    feskChangeRelations(g, -r, a, i, 6, star, killed);
  }
}

// Sorts the case by colony and attacker: outpost first, then human, computer with mind control,
// other computer, and last the non-empires. The Veydran departure and the icon refresh follow
// whichever branch ran.
void doAttackerBeatColonyStuff(Game& g, std::span<const std::int16_t> ships, int colony,
                               combatResult& result) {
  State& s = *g.state;
  if (ships.empty()) {
    logOnce(g, "Do_Attacker_Beat_Colony_Stuff_: no attacking ship left; the colony is unchanged");
    return;
  }
  // The front ship's owner stands for the whole list, so the list must hold ships of one side.
  // Owner, planet and star are read now because the branches below may destroy the colony or hand
  // it over.
  const int a = s.ship(ships.front()).Owner;
  const int d = s.colony(colony).Owner;
  const int planet = s.colony(colony).Planet;
  const int star = s.planet(planet).Star;
  if (s.colony(colony).IsOutpost != 0) {
    result.outpost = 1;
    destroyColony(g, colony, 1);
    countColony(g, d, -1);
  } else if (isEmpire(a)) {
    if (isHumanEmpire(s, a)) {
      // From game type 2 on, the choice is made on the machine whose own player is the attacker;
      // elsewhere this branch leaves the colony as it is.
      if (g.gameType < 2 || a == s.PlayerNum) humanBeatColony(g, ships, colony, a, d, star, result);
    } else if (playerCanMindControlColony(g, a, colony)) {
      result.mind = 1;
      changeColonyOwnership(g, colony, a, &result.capture);
      countColony(g, a, 1);
      countColony(g, d, -1);
    } else {
      aiBeatColony(g, ships, colony, a, d, star, result);
    }
  } else {
    if (a >= 10 && a <= 14) feskEventMonsterUpdate(g, a, planet, -1);
    // bombardment reads its attacker and colony from the struct, so both are filled in after the
    // reset and before the call; applyBombHits then carries out the hits found.
    result.bomb = bombHits{};
    result.bomb.Attacker = static_cast<std::int8_t>(a);
    result.bomb.Colony = static_cast<std::uint8_t>(colony);
    bombardment(g, result.bomb);
    applyBombHits(g, result.bomb);
    if (shownHere(g, d) && result.bomb.Hit != 0) {
      if (a == kAmoeba) {
        if (g.e) {
          fatal(playAmoebaFlic(g));
          g.messedUpFleetPalette = true;
        }
        // An emptied colony is destroyed further down, so only a surviving one is adjusted. The
        // new climate has to be in place before the environment, the population limits and the
        // yields are worked out from it.
        if (result.bomb.Emptied == 0) {
          if (Planet* p = s.planetAt(planet)) p->Climate = 0, p->FoodPerFarmer = 0;
          colonyEnvironmentalStuff(s, colony);
          enforcePopulationLimitsAtColony(g, colony);
          colonyCalculation(g, colony);
        }
      }
      colonyBombingScreen(g, result.bomb);
    }
    // Destruction waits until the bombing screen has been shown, while the colony record still
    // exists.
    if (result.bomb.Emptied != 0) destroyColony(g, colony, 1);
  }

  if (a == kVeydranSide) {
    for (auto it = ships.rbegin(); it != ships.rend(); ++it) {
      const int size = s.ship(*it).Design.Size;
      if (size <= 8) {
        // The counts are 16-bit values, low byte first, from byte 42 on: size 2 uses bytes 46 and
        // 47, size 8 bytes 58 and 59. Larger sizes have no count here.
        const std::size_t at = u(42 + 2 * size);
        const int n = static_cast<std::int16_t>(s.Veydrans[at] | s.Veydrans[at + 1] << 8);
        // Stops at 0, as a count of -1 would be stored as 65535.
        const int left = std::max(n - 1, 0);
        s.Veydrans[at] = static_cast<std::uint8_t>(left);
        s.Veydrans[at + 1] = static_cast<std::uint8_t>(left >> 8);
      } else {
        logOnce(g, fmt::format("Do_Attacker_Beat_Colony_Stuff_: a Veydran ship of class {} "
                               "changes no count",
                               size));
      }
      killShip(g, *it);
    }
    // Clears bit 0 of the star's entry and keeps the other bits, now that the raiders are gone.
    if (g.cf && star >= 0 && star < kCombatStars) g.cf->nonplayer[u(star)] &= 0xFE;
  }
  refreshBattleIcons(g);
}

// Estimates the bombing, asks the player, and carries out the choice; a bombing can lead to one
// further choice. With no screen it returns before anything is computed.
void humanBeatColony(Game& g, std::span<const std::int16_t> ships, int colony, int a, int d,
                     int star, combatResult& result) {
  State& s = *g.state;
  if (!g.e || g.combatUI) {
    logOnce(g,
            "Do_Attacker_Beat_Colony_Stuff_: no screen for the human attacker's "
            "Colony_Selection_Popup_: colony left alone");
    return;
  }
  // A trial run: its hits are added up for the estimate and are not applied to the colony.
  bombHits scratch;
  scratch.Attacker = static_cast<std::int8_t>(a);
  scratch.Colony = static_cast<std::uint8_t>(colony);
  bombardment(g, scratch);
  int est = scratch.Hits + scratch.BioHits;
  const bool converter = carriesConverter(s, ships);
  getInvasionInfo(g, ships, colony, result.invasion[0], result.invasion[1]);
  auto asked = colonySelectionPopup(g, result.invasion, s.Random.Get(), colony, est, converter);
  if (!asked) raiseRunError(asked.error());
  int choice = *asked;
  // Runs at most twice. Only case 2 asks for another round, and it sets est to -1, which makes a
  // second case 2 stop at once.
  for (bool more = true; more;) {
    more = false;
    switch (choice) {
      case 1: {
        // Planet and population are saved first, since destroyColony clears the record that holds
        // them.
        const int planet = s.colony(colony).Planet;
        const int pop = s.colony(colony).PopCount;
        result.converted = 1;
        destroyColony(g, colony, 2);
        fatal(playPlanetaryDestructionFlic(g));
        countColony(g, d, -1);
        if (Planet* p = s.planetAt(planet)) {
          p->Type = 1;
          if (p->Special != 0) {
            p->Special = 0;
            if (Star* st = s.starAt(p->Star)) st->Special = 0;
          }
        }
        recordAttack(g, a, d, star, pop);
        break;
      }
      case 2: {
        if (est == -1) break;  // a second bombardment is not offered
        // Read before the bombardment so that the popup gets the generator's value from before it.
        const std::uint32_t seed = s.Random.Get();
        result.bomb = bombHits{};
        result.bomb.Attacker = static_cast<std::int8_t>(a);
        result.bomb.Colony = static_cast<std::uint8_t>(colony);
        bombardment(g, result.bomb);
        // Worked out again because the bombing may have changed the forces the popup shows.
        getInvasionInfo(g, ships, colony, result.invasion[0], result.invasion[1]);
        auto next =
            colonyBombingPopup(g, result.bomb, result.invasion, seed, colony, est, converter);
        if (!next) raiseRunError(next.error());
        recordAttack(g, a, d, star, result.bomb.PopKilled);
        if (result.bomb.Emptied != 0) {
          destroyColony(g, colony, 1);
          countColony(g, d, -1);
          break;
        }
        // With no marines, converter or mind control there is nothing left to choose, so the
        // popup's answer is dropped.
        if (result.invasion[0].count[kMarines] == 0 && !converter &&
            !playerCanMindControlColony(g, a, colony))
          break;
        choice = *next;
        est = -1;
        more = true;
        break;
      }
      case 3:
        invade(g, ships, colony, result.invasion, result.seed, result.capture);
        fatal(groundBattleReplay(g, result, colony));
        if (result.capture.n != 0)
          fatal(
              showOffCapturedTech(g, result.capture.apps, result.capture.n, result.capture.planet));
        recordAttack(g, a, d, star, 0);
        // An invasion can fail; the counts move only if the colony now belongs to the attacker.
        if (s.colony(colony).Owner == a) countColony(g, a, 1), countColony(g, d, -1);
        break;
      case 4:
        changeColonyOwnership(g, colony, a, &result.capture);
        result.mind = 1;
        if (result.capture.n != 0)
          fatal(showOffCapturedTech(g, result.capture.apps, result.capture.n,
                                    s.colony(colony).Planet));
        recordAttack(g, a, d, star, s.colony(colony).PopCount);
        countColony(g, a, 1);
        countColony(g, d, -1);
        break;
      default:
        break;
    }
  }
  // Counts deaths from the real bombardment in case 2; the trial run does not reach result.bomb.
  if (result.bomb.BioPopKilled != 0) applyBioWeaponPenalty(g, a, star, result.bomb.BioPopKilled);
  if (g.gameType >= 2) {
    fatal(loadNetNextTurnScreen(g, false));
    g.fullDrawScreen = true;
  }
}

// Works out the hits, then may accept a surrender, bomb by one of three rules, and finally invade.
// A surrender or a destroyed colony ends it early.
void aiBeatColony(Game& g, std::span<const std::int16_t> ships, int colony, int a, int d, int star,
                  combatResult& result) {
  State& s = *g.state;
  const bool converter = carriesConverter(s, ships);
  bool ownRace = false;
  {
    const Colony& c = s.colony(colony);
    // PopCount is capped at the length of Colonists to stay inside the array; one colonist of the
    // attacker's race is enough.
    for (int k = 0; k < std::min<int>(c.PopCount, static_cast<int>(c.Colonists.size())); ++k)
      ownRace = ownRace || c.Colonists[u(k)].RaceSlot() == a;
  }
  bombHits& bomb = result.bomb;
  bomb = bombHits{};
  bomb.Attacker = static_cast<std::int8_t>(a);
  bomb.Colony = static_cast<std::uint8_t>(colony);
  bombardment(g, bomb);
  // These two count down as hits are spent, while bomb keeps the original totals.
  int hits = bomb.Hits, bio = bomb.BioHits;

  if (hits != 0 || bio != 0 || converter) {
    // Twice as many hits as colonists are needed: 8 for a population of 4. Biological hits do not
    // count towards this.
    if (isEmpire(d) && !isHumanEmpire(s, d) && g.settings.Difficulty() >= 3 &&
        maySurrenderStar(s, star, d, a) && hits >= 2 * s.colony(colony).PopCount) {
      // The new owner is stored with 8 added, so empire 1 appears as 9. The return leaves the
      // colony unbombed.
      if (Star* st = s.starAt(star)) st->SurrenderTo[u(d)] = static_cast<std::int8_t>(a + 8);
      declarePeace(g, d, a);
      return;
    }
    bool converterUsed = false;
    if (ownRace) {
      // A hit never adds a ship: once no transport is found, none is.
      bool noTransport = false;
      // One hit at a time, with the invasion odds tested before each, so that bombing stops as
      // soon as the troops would win.
      do {
        if (aiInvasionWillSucceed(g, a, ships, colony)) break;
        const Colony& c = s.colony(colony);
        if (c.PopCount == 1 && c.Colonists[0].RaceSlot() == a && s.player(a).Personality != 1) {
          if (!noTransport && hasTransportAnywhere(s, a)) break;
          noTransport = true;
          // Without a transport, the last colonist is still spared if the picks would allow mind
          // control later.
          if (hasPick(s, a, kMindControlPick) && !hasPick(s, d, kMindControlPick)) break;
        }
        oneHit(g, colony, bomb, hits, bio);
      } while (hits + bio != 0);
    } else {
      int dStars = 0;
      for (int st = 0; st < s.NumStars && isEmpire(d); ++st)
        dStars += s.Stars[u(st)].ColonyOwners >> d & 1;
      // Spares the last colonist when fewer than two of the defender's colony stars are in range,
      // unless this is the defender's sole colony star. The cap of 2 is enough for that
      // comparison.
      if (nEnemyStarsInRange(s, a, d, 2) < 2 && dStars != 1) {
        while (hits + bio != 0) {
          if (aiInvasionWillSucceed(g, a, ships, colony)) break;
          if (s.colony(colony).PopCount == 1) break;
          oneHit(g, colony, bomb, hits, bio);
        }
      } else if (converter) {
        result.converted = 1;
        destroyColony(g, colony, 2);
        converterUsed = true;
      } else {
        applyBombHits(g, bomb);
      }
    }
    if (bomb.BioPopKilled != 0) applyBioWeaponPenalty(g, a, star, bomb.BioPopKilled);
    if (shownHere(g, d) && bomb.Hit != 0) colonyBombingScreen(g, bomb);
    recordAttack(g, a, d, star, bomb.PopKilled);
    if (bomb.Emptied != 0) destroyColony(g, colony, 1);
    // No colony is left to invade. The converter needs its own flag because it destroys without
    // setting Emptied.
    if (bomb.Emptied != 0 || converterUsed) return;
  }

  // Also reached directly when there were no hits and no converter.
  if (!aiPlayerInvades(g, ships, colony)) return;
  invade(g, ships, colony, result.invasion, result.seed, result.capture);
  if (shownHere(g, d) && g.e && !g.combatUI) fatal(groundBattleReplay(g, result, colony));
  recordAttack(g, a, d, star, 0);
  if (s.colony(colony).Owner == a) countColony(g, a, 1), countColony(g, d, -1);
}

}  // namespace starmantle::game
