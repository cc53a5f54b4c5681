// The tactical battle loop.
#include "game/combat/loop.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "base/index.h"
#include "clib/qsort.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/ai/analysis.h"
#include "game/combat/battle.h"
#include "game/combat/bonuses.h"
#include "game/combat/deploy.h"
#include "game/combat/end.h"
#include "game/combat/geometry.h"
#include "game/combat/load.h"
#include "game/combat/missiles.h"
#include "game/combat/mode.h"
#include "game/combat/move.h"
#include "game/combat/planet.h"
#include "game/combat/record.h"
#include "game/combat/services.h"
#include "game/combat/ship_ai.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/combat/upkeep.h"
#include "game/combat/veydrans.h"
#include "game/combatview/anim.h"
#include "game/combatview/draw.h"
#include "game/combatview/fields.h"
#include "game/combatview/input.h"
#include "game/combatview/screen.h"
#include "game/core/cinematics.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/galaxy/moveorders.h"
#include "game/netgame/services.h"
#include "game/turn/turn_move.h"

namespace starmantle::game {
namespace {

constexpr int kMaxShipsASide = 99;
// The end of the order needs its own value because -1 already marks an entry that has had its turn
// or was captured.
constexpr std::int16_t kLoopOrderEnd = -10;
// Both sides are gone. The value stays inside the battle code: tacticalCombat returns 0 in its
// place.
constexpr std::int16_t kLoopNoWinner = 666;
constexpr int kLastTurn = 50;
constexpr int kCloaked = 23;    // an attacker with it is not yet an attack on the defender
constexpr int kExtraTurn = 34;  // the ships that move again in phase 1
// The colony's buildings that make it fight: stations and weapons.
constexpr int kDefendingBuildings[] = {8, 26, 27, 40, 41, 42, 47};
// Settings bytes of the combat options.
constexpr int kCommonOrder = 13, kDoubleSpeed = 180, kLegalBoxes = 181, kMissileImpact = 182,
              kShieldDisplay = 183, kGridLines = 184;

// Tactical actions sent to a network opponent.
constexpr int kActAutoTurn = 10001, kActEndTurn = 10004, kActAutoCombat = 10008;

// Sides 0 to 7 are empires. Callers test this before they index a player or shift by the side
// number.
bool loopEmpire(int side) { return side >= 0 && side < 8; }

// Returns a reference, so callers spend an entry by writing -1 through it. The index is not
// checked here; it must lie within the order.
std::int16_t& entry(tactical& tc, int at) { return tc.order[u(at)]; }

// The side turn's records: in battle, not in stasis, of the side (any side
// in the common order) and, in phase 1, with special 34.
bool inSideTurn(Game& g, int i, int side, int phase) {
  const tship t = tsp(g, i);
  // Captured records pass this test; callers that must leave them out check tsCaptured themselves.
  if (t.u8(tsState) != 0 || shipInStasis(g, i)) return false;
  if (tacticalOf(g).initOrder != 1 && t.u8(tsOwner) != side) return false;
  return phase == 0 || combatShipHasSpecial(g, i, kExtraTurn);
}

void waitForOpponent(Game& g) {
  if (tacticalOf(g).netFlag != 0) waitUntilNetOpponentFinished(g, 1);
}

// The end of a side turn for its records and the device states of all.
void endSideTurn(Game& g, int side, int phase) {
  tactical& tc = tacticalOf(g);
  // Only the records that took part lose their absorber charge, while the loop below goes through
  // both sides.
  for (int i = 0; i < tc.n; ++i) {
    if (inSideTurn(g, i, side, phase) && tsp(g, i).u8(tsCaptured) == 0)
      tsp(g, i).set16(tsAbsorberCharge, 0);
  }
  // Missiles seek in phase 0 only, so the extra phase does not move them a second time through
  // this call.
  if (phase == 0) seekingMissiles(g, side);
  for (int i = 0; i < tc.n; ++i) {
    tship t = tsp(g, i);
    if (t.u8(tsState) != 0 || t.u8(tsCaptured) != 0 || shipInStasis(g, i)) continue;
    // Mode 2 goes back to 1 for the next turn; mounts in mode 0 stay as they are.
    for (int k = 0; k < 8; ++k)
      if (t.u8(tw(k) + mountMode) == 2) t.set8(tw(k) + mountMode, 1);
    switch (t.u8(tsDeviceState)) {
      case 3:
        drawCloak(g, i, 1);
        t.set8(tsDeviceState, 1);
        break;
      case 4: {
        // The old value is compared: a charge of 1 is written back as 0 and ends the state now. A
        // charge of 10 lasts ten such calls, and a round can make several, so it is not ten
        // rounds.
        const int charge = t.u8(tsDeviceCharge);
        t.set8(tsDeviceCharge, charge - 1);
        if (charge == 1) {
          drawCloak(g, i, 5);
          drawCloak(g, i, 1);
          t.set8(tsDeviceState, 1);
        }
        break;
      }
      case 7:
        drawCloak(g, i, 4);
        t.set8(tsDeviceState, 4);
        // Missiles aimed at this record by others need a new target. Those it fired itself and
        // those aimed at another missile are left alone.
        for (int s = 0; s < kTmissiles; ++s) {
          const tmissile m = msl(g, s);
          if (m.i16(tmWeapon) > 0 && m.u8(tmTargetIsMissile) == 0 && m.i16(tmTarget) == i &&
              m.i16(tmShooter) != i)
            retargetMissile(g, s);
        }
        break;
      default:
        break;
    }
    t.set8(tsDefFireRange, maxDefensiveFireRange(g, i));
  }
  tacticalNetTurnEnd(g, side);
}

// Whether the current record is commanded by a human.
bool humanLed(Game& g) {
  const tactical& tc = tacticalOf(g);
  // Taking control overrides everything else, even the side's automatic combat. Otherwise the side
  // must be an empire with Objective 100 and autoCombat must be off.
  if (tc.takeControl != 0) return true;
  const int side = tsp(g, tc.cur).u8(tsOwner);
  return loopEmpire(side) && g.state->player(side).Objective == 100 && tc.autoCombat != 1;
}

// One step of the side turn without a combat screen: the current record
// is played or its human asked; the last nextShipFrom result.
std::int16_t playWithoutScreen(Game& g, int side) {
  tactical& tc = tacticalOf(g);
  const int at = tc.curPtr;
  if (!humanLed(g) && !tacRemote(g)) {
    // The action is sent before the turn is played, and the wait comes after the next record is
    // chosen; the human's answers below keep the same order.
    tacSend(g, kActAutoTurn, 0, 0, 0);
    doAutoShipTurn(g);
    // The spent entry becomes -1 so that nextShipFrom cannot choose this record again in the side
    // turn.
    entry(tc, at) = -1;
    const std::int16_t r = nextShipFrom(g, false);
    waitForOpponent(g);
    return r;
  }
  tc.cur = entry(tc, at);
  // A record put in stasis after the order was built loses its turn without its human being asked.
  if (shipInStasis(g, tc.cur)) {
    entry(tc, at) = -1;
    return nextShipFrom(g, false);
  }
  if (tacRemote(g)) return static_cast<std::int16_t>(netTacticalReplay(g, side));
  if (!tc.ui) tc.ui = std::make_shared<autoUI>();
  // A dead record counts as answer 2, the end of its turn, so nobody is asked to command it.
  const int answer = isCombatShipDead(g, tc.cur) != 0 ? 2 : tc.ui->HumanInput(g);
  if (answer == 1) {
    tacSend(g, kActAutoCombat, 0, 0, 0);
    // The flag is kept per side because nextShipTail sets autoCombat from it for each new record;
    // changing autoCombat alone would last for one record.
    std::int16_t& flag = tsp(g, tc.cur).u8(tsOwner) == tc.att ? tc.autoAtt : tc.autoDef;
    flag = flag == 0 ? 1 : 0;
    tc.autoCombat = tc.autoCombat == 0 ? 1 : 0;
    if (tc.autoCombat == 0) tc.superFast = 0;
    waitForOpponent(g);
    // The entry is not spent, so the caller's loop comes back to the same record, now with the
    // other kind of command.
    return 0;
  }
  if (answer == 2) {
    tacSend(g, kActEndTurn, 0, 0, 0);
    tship t = tsp(g, tc.cur);
    t.set8(tsTurnFlags, t.u8(tsTurnFlags) | kTurnOver);
    entry(tc, at) = -1;
    const std::int16_t r = nextShipFrom(g, false);
    waitForOpponent(g);
    return r;
  }
  // Other answers leave the entry in place and the side turn open, so the same record is asked
  // again.
  return 0;
}

void mark(Game& g, std::string_view phase) {
  // The hook is optional; an empty one is skipped.
  if (const auto& hook = tacticalOf(g).phaseMark) hook(phase);
}

// Whether the battle is on the combat screen.
bool screened(Game& g) { return static_cast<bool>(tacticalOf(g).scr); }

// A screen operation inside the battle: its failure ends the run.
void must(Result<void> r) {
  if (!r) raiseRunError(r.error());
}

// The fast-mode screen, drawn only with a screen.
void fastScreen(Game& g) {
  if (screened(g) && tacticalOf(g).superFast != 0) must(drawSuperFastScreen(g));
}

void redrawWhileWaiting(Game& g, std::int64_t delay) {
  // The function keeps a reference to g and uses g.e, so it may be set only while the game lives
  // and has an engine; the callers here ask screened() first.
  g.e->f.AssignAutoFunction([&g] { return drawMainCombatScreen(g); }, delay);
  g.e->f.ActivateAutoFunction();
}

// The owner of ship i of the state, as a combat side.
int loopOwnerOf(Game& g, int ship) { return static_cast<std::uint8_t>(g.state->ship(ship).Owner); }

}  // namespace

// Appends the side's warships at record tc.n, largest first, working on a sorted copy so the
// caller's list keeps its order. The result is true when at least one loaded ship lacks special
// 23; for the attackers this becomes realAttack.
bool loadCombatSide(Game& g, std::span<const std::int16_t> ships) {
  tactical& tc = tacticalOf(g);
  std::vector<std::int16_t> sorted(ships.begin(), ships.end());
  sortShipsLargestFirst(g, sorted);
  bool real = false;
  int loaded = 0;
  for (const std::int16_t ship : sorted) {
    const save::Design& d = g.state->ship(ship).Design;
    // Ships of another type are passed over before the limit is tested, so they use up no place
    // and cause no message.
    if (d.Type != 0) continue;
    if (loaded == kMaxShipsASide) {
      logOnce(g, fmt::format("Tactical_Combat_: only the first {} warships of a side fight",
                             kMaxShipsASide));
      break;
    }
    loadCombatShip(g, ship, tc.n);
    ++tc.n;
    ++loaded;
    if (!designHasSpecial(d, kCloaked)) real = true;
  }
  return real;
}

// Result 1 means the attackers win, -1 the defenders, and 0 neither. The attackers are loaded here
// because the net may stop them before any battle; the defenders are loaded in
// tacticalCombatScreen, once it is known that there is a fight.
std::int16_t tacticalCombat(Game& g, std::span<const std::int16_t> attackers,
                            std::span<const std::int16_t> defenders, int star, int colony,
                            bool aiRetreat) {
  State& s = *g.state;
  if (attackers.empty()) {
    logOnce(g, "Tactical_Combat_: a battle without attackers is not fought");
    return 0;
  }
  // The interface and the phase hook are taken from the old battle first, since newTactical puts a
  // new one in its place.
  std::shared_ptr<tacticalUI> ui = g.tc && g.tc->ui ? g.tc->ui : std::make_shared<autoUI>();
  std::function<void(std::string_view)> phaseMark;
  if (g.tc) phaseMark = g.tc->phaseMark;
  tactical& tc = newTactical(g);
  tc.ui = std::move(ui);
  tc.phaseMark = std::move(phaseMark);
  // A star index equal to NumStars is one past the last star, so s.star(star) must not be read in
  // this case; the tests of veydranHome below guard that.
  const bool veydranHome = star == s.NumStars;
  if (veydranHome && g.e) {
    if (auto r = playDimensionalPortalFlic(g); !r) raiseRunError(r.error());
  }

  const auto& set = g.settings.Data;
  tc.turn = 0;
  tc.bioWeapon = 0;
  tc.superFast = 0;
  tc.realAttack = 0;
  tc.takeControl = 0;
  tc.onScreen = 1;
  tc.mslWarning = 0;
  tc.orderInfo = 1;
  tc.aiRetreat = aiRetreat ? 1 : 0;
  tc.shieldsFlag = set[kShieldDisplay];
  tc.speedx2 = set[kDoubleSpeed];
  tc.mslImpact = tc.savedMslWarning = set[kMissileImpact];
  tc.initOrder = set[kCommonOrder];
  g.combatInit = tc.initOrder;
  g.combatInitSet = true;
  tc.colony = static_cast<std::int16_t>(colony);
  // Record 0 is left for the planet, so ships are appended from 1.
  tc.n = 1;

  // The first ship's owner stands for the whole side; the list was found not to be empty above.
  tc.att = static_cast<std::int16_t>(loopOwnerOf(g, attackers.front()));
  int popBefore = 0;
  if (veydranHome) {
    tc.def = kVeydranSide;
  } else if (colony < 0) {
    tc.def = static_cast<std::int16_t>(defenders.empty() ? 0 : loopOwnerOf(g, defenders.front()));
  } else {
    tc.def = s.colony(colony).Owner;
    // Taken before the fighting, because the colony's PopCount may be lower afterwards.
    popBefore = s.colony(colony).PopCount;
  }
  if (!veydranHome) {
    const Star& st = s.star(star);
    tc.nebula = pointIsInSomeNebula(g, st.X, st.Y) ? 1 : 0;
  }
  if (colony < 0 && defenders.empty() && !veydranHome)
    logOnce(g, "Tactical_Combat_: a battle without a colony or defenders");

  tc.realAttack = loadCombatSide(g, attackers) ? 1 : 0;
  mark(g, "loaded");

  bool netted = false;
  // The star keeps one bit per empire: for defender 3 the value is shifted right by 3 and its
  // lowest bit read. Monsters and Veydrans have no bit, hence the loopEmpire test first.
  if (loopEmpire(tc.def) && !veydranHome && (s.star(star).ArtemisNet >> tc.def & 1) != 0)
    netted = applyTacticalArtemisNet(g);

  std::int16_t result = 0;
  bool fought = false;
  if (netted) {
    // The net decided it, so no round is played and the defenders win.
    result = -1;
  } else if (!veydranHome &&
             std::ranges::all_of(defenders,
                                 [&s](std::int16_t d) { return s.ship(d).Design.Type != 0; }) &&
             (colony < 0 || std::ranges::none_of(kDefendingBuildings, [&](int b) {
                return s.colony(colony).Buildings[u(b)] != 0;
              }))) {
    // The attackers win without a fight. An empty defender list also meets the first condition, so
    // a colony with no ships and none of the listed buildings falls at once.
    result = 1;
  } else {
    fought = true;
    auto* screen = dynamic_cast<CombatUIScreen*>(g.combatUI.get());
    // The screen needs an engine, and then either no combat interface at all or a CombatUIScreen
    // that wants the battle shown. With any other interface the same rounds run without drawing.
    if (g.e && (!g.combatUI || (screen != nullptr && screen->tacticalOnScreen())))
      must(combatScreenLoad(g));
    result = tacticalCombatScreen(g, defenders, star).first;
  }

  int popLost = 0;
  if (colony >= 0) popLost = fought ? popBefore - s.colony(colony).PopCount : popBefore;
  endOfCombat(g, star, popLost, result);
  mark(g, "ended");

  const auto monsterBeaten = [&](int monster, int empireSide, std::span<const std::int16_t> list) {
    // Monster sides run from 10 to kCombatSides - 1. The list must not be empty because its first
    // ship is read next.
    if (!loopEmpire(empireSide) || monster <= 9 || monster >= kCombatSides || list.empty()) return;
    if (s.ship(list.front()).Design.Drive != 0) feskEventMonsterUpdate(g, monster, -1, empireSide);
  };
  // With no winner both sides are gone, so a monster on either side counts as beaten and both
  // calls run.
  if (result == 1 || result == kLoopNoWinner) monsterBeaten(tc.def, tc.att, defenders);
  if (result == -1 || result == kLoopNoWinner) monsterBeaten(tc.att, tc.def, attackers);

  // This second owner keeps the screen object alive after tc.scr is reset, since its box and grid
  // settings are read further down.
  const std::shared_ptr<combatScreen> shown = tc.scr;
  if (fought && shown) {
    must(combatScreenClose(g));
    tc.scr.reset();
  } else if (fought) {
    refreshBattleIcons(g);
  }
  // The options can change during the battle, so their final values go back into the settings they
  // were read from.
  g.settings.Data[kShieldDisplay] = static_cast<std::uint8_t>(tc.shieldsFlag);
  g.settings.Data[kDoubleSpeed] = static_cast<std::uint8_t>(tc.speedx2);
  g.settings.Data[kMissileImpact] = static_cast<std::uint8_t>(tc.mslImpact);
  if (shown) {
    g.settings.Data[kLegalBoxes] = static_cast<std::uint8_t>(shown->legalBoxes);
    g.settings.Data[kGridLines] = static_cast<std::uint8_t>(shown->gridFlag);
    if (tc.netFlag != 0) g.fullDrawScreen = true;
  }
  // Callers see a battle that left nobody as 0, not as the internal 666.
  return result == kLoopNoWinner ? 0 : result;
}

std::pair<std::int16_t, std::int16_t> tacticalCombatScreen(Game& g,
                                                           std::span<const std::int16_t> defenders,
                                                           int star) {
  // Runs the rounds with or without a screen; each drawing step asks screened() first. The pair
  // holds the result and the side that moved first.
  tactical& tc = tacticalOf(g);
  for (int m = 0; m < kTmissiles; ++m) {
    const auto b = msl(g, m).bytes();
    // Weapon 0 marks a free missile slot, so clearing the bytes empties them all.
    std::fill(b.begin(), b.end(), 0);
  }
  tacticalNetSetup(g);

  static constexpr int kBombs[] = {3};
  for (const int side : {static_cast<int>(tc.att), static_cast<int>(tc.def)}) {
    if (side < 0 || side >= 9) continue;
    tc.fighterBeam[u(side)] = static_cast<std::int16_t>(bestPointDefenseWeapon(g, side));
    tc.fighterBomb[u(side)] =
        static_cast<std::int16_t>(side == kVeydranSide ? 24 : bestWeapon(g, side, 21, kBombs));
  }

  if (star == g.state->NumStars) {
    loadVeydranDefenseFleet(g);
    if (auto r = loadVeydranPlanet(g); !r) raiseRunError(r.error());
  } else {
    loadCombatSide(g, defenders);
    if (auto r = loadColonyDefense(g, tc.colony); !r) raiseRunError(r.error());
  }
  if (screened(g)) {
    combatEffects fx = combatEffectFlags(g);
    if (star == g.state->NumStars) fx = {false, true, false, true, false, false};
    must(combatScreenRemaps(g, fx));
  }
  setCombatOrdnanceValues(g);
  if (screened(g)) must(combatShipPictures(g));
  // Starts at 0 so that the planet's record is set up too, after both sides are in.
  for (int i = 0; i < tc.n; ++i) initSpecialDevices(g, i);
  deployShips(g);
  mark(g, "deployed");
  tc.autoAtt = tc.autoDef = 0;
  tc.skan = 0;
  if (screened(g)) must(addTacticalCombatFields(g));

  // Asked before the first round, so a battle in which one side has nothing to fight with ends
  // without a turn.
  std::int16_t result = checkForWinner(g);
  if (screened(g)) {
    redrawWhileWaiting(g, 1);
    engine::SetMouseList(*g.e, engine::defaultPointerList());
  }
  tacticalNetStart(g);
  // The Veydrans defend but move first; in other battles the attackers do.
  const int first = tc.def == kVeydranSide ? kVeydranSide : tc.att;
  const int second = tc.def == kVeydranSide ? tc.att : tc.def;
  const auto going = [&g] { return checkForWinner(g) == 0; };

  while (result == 0) {
    setCombatBonuses(g, tc.colony < 0 ? 1 : 0, true);
    for (int m = 0; m < kTmissiles; ++m) {
      tmissile slot = msl(g, m);
      if (slot.i16(tmWeapon) <= 0) continue;
      // A missile gets a full allowance only when it has none left: speed 12 gives 240. A slot
      // with some left keeps it.
      if (slot.i16(tmMovePixels) == 0) slot.set16(tmMovePixels, slot.u8(tmSpeed) * 20);
      slot.set8(tmActive, 1);
    }
    tc.fleetTarget = -1;
    if (tc.initOrder == 1) {
      // In the common order inSideTurn ignores the side, so this one call covers the records of
      // both.
      doCombatTurn(g, 0, 0);
      incrementBhg(g, first);
      plasmaWebDamage(g, first);
      incrementBhg(g, second);
      plasmaWebDamage(g, second);
      doCombatTurn(g, 0, 1);
      fastScreen(g);
    } else {
      // Both sides take phase 0 before either takes phase 1, so the ships with special 34 move
      // again only after the other side has answered.
      doCombatTurn(g, first, 0);
      plasmaWebDamage(g, second);
      fastScreen(g);
      // A side may have been wiped out in the turn just played, so each later turn asks again. The
      // common order has no such test because nextShipFrom stops by itself once there is a winner.
      if (going()) {
        tc.fleetTarget = -1;
        doCombatTurn(g, second, 0);
      }
      plasmaWebDamage(g, first);
      fastScreen(g);
      if (going()) {
        tc.fleetTarget = -1;
        doCombatTurn(g, first, 1);
        incrementBhg(g, first);
      }
      fastScreen(g);
      if (going()) {
        tc.fleetTarget = -1;
        doCombatTurn(g, second, 1);
        incrementBhg(g, second);
      }
      fastScreen(g);
    }
    // The result is read before the turn counter goes up, so this round is judged by its own
    // number.
    result = checkForWinner(g);
    ++tc.turn;
    endOfTurnBookkeeping(g);
    mark(g, "turn");
  }
  return {result, static_cast<std::int16_t>(first)};
}

std::int16_t checkForWinner(Game& g) {
  const tactical& tc = tacticalOf(g);
  // The planet counts as one defender while it is not in state 5 and still has defences; without
  // them it cannot keep a battle going.
  int def = tsp(g, 0).u8(tsState) != 5 && doesCombatPlanetHaveDefenses(g) != 0 ? 1 : 0;
  int att = 0;
  for (int i = 1; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    // Records in state 5 and captured ones count for neither side. Other states still count, even
    // when the record cannot act.
    if (t.u8(tsState) == 5 || t.u8(tsCaptured) != 0) continue;
    if (t.u8(tsOwner) == tc.att)
      ++att;
    else
      ++def;
  }
  if (att == 0 && def == 0) return kLoopNoWinner;
  if (att == 0) return -1;
  if (def == 0) return 1;
  // With both sides left the battle goes on through turn 50, counted from 0. From 51 on the
  // defenders win by holding out.
  return tc.turn > kLastTurn ? -1 : 0;
}

std::int16_t shipInitiativeValue(Game& g, int i) {
  // Captured records stand in the order as -1; the low value sorts them behind ships with a higher
  // one.
  if (i == -1) return -5;
  const tship t = tsp(g, i);
  // Speed 12 with an attack bonus of 35 gives 12 + 3 = 15; the division drops the remainder.
  return static_cast<std::int16_t>(t.i16(tsSpeed) + t.i16(tsOffenseBonus) / 10);
}

int qsortShipInitiative(Game& g, std::int16_t a, std::int16_t b) {
  const int va = shipInitiativeValue(g, a), vb = shipInitiativeValue(g, b);
  // Equal ships compare as 0, so their order is whatever clib::Qsort gives them. Higher values
  // come first.
  if (va == vb) return 0;
  return va > vb ? -1 : 1;
}

void doCombatTurn(Game& g, int side, int phase) {
  tactical& tc = tacticalOf(g);
  tc.playerMode[u(tc.att)] = getPlayerMode(g, tc.att);
  tc.playerMode[u(tc.def)] = getPlayerMode(g, tc.def);
  tc.sideEnd.fill(0);
  tc.allWait.fill(0);
  // The records are prepared before the order is built, so the sort below reads their speed and
  // attack bonus as they stand for this turn.
  for (int i = 0; i < tc.n; ++i) {
    if (inSideTurn(g, i, side, phase) && tsp(g, i).u8(tsCaptured) == 0)
      initShipForStartOfTurn(g, i);
  }

  int entries = 0;
  bool any = false;
  // One place is kept free, so the end marker always fits behind the last entry.
  for (int i = 0; i < tc.n && entries < kTurnOrder - 1; ++i) {
    if (!inSideTurn(g, i, side, phase)) continue;
    const bool captured = tsp(g, i).u8(tsCaptured) != 0;
    entry(tc, entries++) = static_cast<std::int16_t>(captured ? -1 : i);
    any = any || !captured;
  }
  if (any && tc.initOrder == 1) {
    // Only the filled part is sorted. The 2 is the size in bytes of one entry.
    clib::Qsort(std::span(tc.order).first(u(entries)), 2,
                [&g](std::int16_t a, std::int16_t b) { return qsortShipInitiative(g, a, b); });
  }
  entry(tc, entries) = kLoopOrderEnd;
  // With five entries at 0 to 4, the marker stands at 5 and everything from 6 on is -1, so nothing
  // of an earlier order remains.
  std::fill(tc.order.begin() + entries + 1, tc.order.end(), -1);
  // Nobody can move, so the turn ends here without endSideTurn, and device states and charges do
  // not advance.
  if (!any) return;
  // The search steps forward before it looks, so starting at -1 makes entry 0 the first one
  // tested.
  tc.curPtr = -1;
  tc.startOfTurn = 1;
  std::int16_t last = nextShipFrom(g, false);
  if (last == 1) return;

  if (screened(g)) redrawWhileWaiting(g, 2);
  tc.skan = 0;
  tc.board = 0;
  for (int i = 1; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    // There are 16 facings and a satellite turns by two: from 15 it goes to 1. This covers
    // satellites of both sides.
    if (t.satellite() && t.u8(tsState) == 0 && !shipInStasis(g, i))
      rotateShip(g, i, (t.u8(tsFacing) + 2) % 16);
  }
  tc.startOfTurn = 0;

  // The pointer's range is tested before the entry is read. The loop stops on a spent entry or on
  // a result other than 0, and endSideTurn then runs even if the battle has been decided.
  while (tc.curPtr >= 0 && tc.curPtr < kTurnOrder && entry(tc, tc.curPtr) >= 0 && last == 0)
    last = screened(g) ? combatScreenPass(g, side) : playWithoutScreen(g, side);
  endSideTurn(g, side, phase);
}

std::int16_t nextShipFrom(Game& g, bool waited) {
  tactical& tc = tacticalOf(g);
  // A decided battle ends the side turn whatever the order still holds.
  if (checkForWinner(g) != 0) return 1;
  const allWaitHolds holds = allWaitSides(g);
  const int start = tc.curPtr, startCur = tc.cur;
  // After a wait the current record may simply go on, if its side is not held back; its entry was
  // never spent.
  if (waited && start >= 0 && allWaitMayMove(g, entry(tc, start), holds))
    return nextShipTail(g, start, startCur) ? 1 : 0;
  // A search that finds nothing returns to where it began; an order whose
  // entries never qualify and whose start lies before them would go round
  // for ever, so two full rounds end it too.
  int at = start;
  for (int steps = 0;; ++steps) {
    ++at;
    // Past the end the search goes back to 0: with the marker at 3, entry 2 is followed by entry
    // 0. With the marker at 0 or 1 there is no other entry to try, so it returns to the start.
    if (at >= kTurnOrder || entry(tc, at) == kLoopOrderEnd) at = at <= 1 ? start : 0;
    // Back at the start without a find. nextShipTail then reads that entry: a spent one ends the
    // side turn, one still open keeps its record in command.
    if (at == start) break;
    if (steps > 2 * kTurnOrder) {
      logOnce(g, "Next_Ship_From_: no record of the order may act; the side turn ends");
      at = start;
      break;
    }
    if (allWaitMayMove(g, entry(tc, at), holds)) break;
  }
  tc.curPtr = static_cast<std::int16_t>(at);
  return nextShipTail(g, start, startCur) ? 1 : 0;
}

bool nextShipTail(Game& g, int savedPtr, int savedCur) {
  tactical& tc = tacticalOf(g);
  tc.mslWarning = 0;
  const int e = tc.curPtr >= 0 && tc.curPtr < kTurnOrder ? entry(tc, tc.curPtr) : -1;
  if (e < 0) {
    // Pointer and record go back to the values from before the search, and true tells the caller
    // that the side turn is over.
    tc.curPtr = static_cast<std::int16_t>(savedPtr);
    tc.cur = static_cast<std::int16_t>(savedCur);
    fastScreen(g);
    return true;
  }
  tc.cur = static_cast<std::int16_t>(e);
  if (screened(g)) {
    // In the common order the view is centred on every new record. In a side's own turn this
    // happens only for the first one, and only if it is not fully in view.
    if (tc.initOrder == 1 || (tc.startOfTurn != 0 && !shipCompletelyOnScreen(g, e))) {
      const tship t = tsp(g, e);
      must(snapCenterCombatScreen(g, t.u8(tsGridX), t.u8(tsGridY)));
    }
    must(addTacticalCombatFields(g));
  }
  assignCombatGrids(g, e);
  if (screened(g)) must(refreshCombatScreenFull(g));
  // Automatic combat belongs to the side, so it is set again for each record; in the common order
  // the next one may be the enemy's.
  tc.autoCombat = tsp(g, e).u8(tsOwner) == tc.att ? tc.autoAtt : tc.autoDef;
  nextShipNet(g);
  fastScreen(g);
  return false;
}

std::int16_t allWait(Game& g) {
  tactical& tc = tacticalOf(g);
  // The wait is noted for the whole side, not for one ship. The owner byte is capped so that a
  // large value still falls within the array.
  tc.allWait[u(std::min<int>(tsp(g, tc.cur).u8(tsOwner), kCombatSides - 1))] = 1;
  return nextShipFrom(g, true);
}

allWaitHolds allWaitSides(Game& g) {
  tactical& tc = tacticalOf(g);
  const bool attWaited = tc.allWait[u(tc.att)] != 0, defWaited = tc.allWait[u(tc.def)] != 0;
  if (!attWaited && !defWaited) return {};
  bool attMoves = false, defMoves = false;
  for (int at = 0; at < kTurnOrder && entry(tc, at) != kLoopOrderEnd; ++at) {
    const int i = entry(tc, at);
    // Empty holds are passed on purpose: the question is who could move at all, before any waiting
    // is counted.
    if (i == -1 || !allWaitMayMove(g, i, {})) continue;
    (allWaitSide(g, i) == 0 ? attMoves : defMoves) = true;
  }
  // A side is held back only while the other still has a record that can move; once that runs out,
  // the waiting side gets its turn.
  allWaitHolds h{attWaited && defMoves, defWaited && attMoves};
  // If both wait and both can still move, holding both would leave no one to act, so the attackers
  // are released.
  if (h.holdAtt && h.holdDef) h.holdAtt = false;
  return h;
}

// Everything not owned by the attacker counts as the defending side, as in checkForWinner.
int allWaitSide(Game& g, int i) { return tsp(g, i).u8(tsOwner) == tacticalOf(g).att ? 0 : 1; }

bool allWaitMayMove(Game& g, int i, allWaitHolds holds) {
  // Spent and captured entries are negative and must be turned away before the number is used as a
  // record index.
  if (i < 0) return false;
  // The planet takes a turn only while it has defences.
  if (i == 0 && doesCombatPlanetHaveDefenses(g) == 0) return false;
  if (!combatShipIsFunctional(g, i)) return false;
  const int side = tsp(g, i).u8(tsOwner);
  // A side that has ended its turn as a whole gets no more records, whatever their own state.
  if (tacticalOf(g).sideEnd[u(std::min(side, kCombatSides - 1))] != 0) return false;
  return allWaitSide(g, i) == 0 ? !holds.holdAtt : !holds.holdDef;
}

}  // namespace starmantle::game
