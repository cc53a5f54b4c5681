/*
 * Finds the player's colony and outpost ships, works out which one should go to each listed
 * planet, and sends or recalls them. determineButtonStatus rebuilds the ship entries through
 * buildShipSummary, which tries ships against stars and writes the best cost and ship into the
 * planet records. scanSummaryBoxFields reads those records for the row under the pointer and, on a
 * click, calls sendNearestShip or undoSendOrder and then rebuilds. The planet list must exist
 * first, because results are stored by its rows. Trials and orders are separate steps:
 * shipsTryToMoveTo answers, makeShipsMoveTo acts.
 */
#include "game/colony/plntsum_ships.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "game/colony/colonize_popups.h"
#include "game/colony/colony_pop.h"
#include "game/colony/plntsum.h"
#include "game/colony/plntsum_state.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/main_keys.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/fleet/services.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/poplimits.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/turn/turn_events.h"

namespace starmantle::game {
namespace {

constexpr int kColonyShip = 1, kOutpostShip = 4;
// Stands for a cost no ship has met yet in resetShipToStarDistances. It differs from -1, which
// marks a record untouched since it was cleared, and it must stay above turns plus the 2000
// surcharge.
constexpr std::int16_t kUnreached = 9999;

int designType(const State& s, int ship) { return s.ship(ship).Design.Type; }

bool mine(const State& s, int ship) { return shipOwner(s, ship) == s.PlayerNum; }

std::string starName(const State& s, int star) { return save::CString(s.star(star).Name); }

std::string shipName(const State& s, int ship) { return save::CString(s.ship(ship).Design.Name); }

std::string plntsumShipsText(Game& g, int n, std::initializer_list<CArg> args) {
  return cSprintf(cFormat(hMessage(g, n)), args);
}

CArg plntsumShipsNum(std::int64_t v) { return CArg{v}; }

// Tries one ship by itself; the -1 ends the ship list.
shipMoveInfo tryAlone(Game& g, int ship, int star) {
  const std::array<std::int16_t, 2> list{static_cast<std::int16_t>(ship), -1};
  return shipsTryToMoveTo(g, list, star);
}

int listedRows(Game& g) { return std::clamp<int>(plntsumState(g).bar.rows, 0, kPsRecords); }

bool plntsumShipsChosenKind(const planetSummaryState& ps) {
  return ps.sendChoice == 0 || ps.sendChoice == 1;
}

// The default pointer before a question of the send.
void plntsumShipsNormalPointer(Game& g) {
  // Without an engine there is no pointer to reset, and the question can still be asked.
  if (!g.e) return;
  engine::SetMouseList(*g.e, engine::defaultPointerList());
  engine::checkMouseShape(*g.e);
}

bool seen(Game& g, int star) { return planetSummaryStarSeen(g, star); }

// Walks the map's stacks: visit(stack, node) answers false to end the walk
// of that stack.
template <class F>
void eachStack(Game& g, F&& visit) {
  // A false answer ends the whole walk, later stacks included, which is how callers stop once they
  // have found enough. The count is held to the size of the start table.
  const shipStacks& k = *g.stacks;
  for (int st = 0; st < std::clamp<int>(k.count, 0, static_cast<int>(k.start.size())); ++st) {
    if (!visit(k.start[u(st)])) return;
  }
}

bool validShip(int ship) { return ship >= 0 && ship < kMaxShips; }

// A kind of ship the summary offers: its design type, its entry's columns,
// its flag and its columns of the planet records.
struct shipKind {
  int type, entry, usable;
  // A pointer to the flag's member lets one loop serve both kinds without branching on the type.
  std::uint8_t planetSummaryState::*found;
  int cost, nearest;
};
constexpr std::array<shipKind, 2> kKinds{{
    {kColonyShip, kPsEntryColony, kPsEntryColonyUsable, &planetSummaryState::foundColony,
     kPsColonyCost, kPsColonyShip},
    {kOutpostShip, kPsEntryOutpost, kPsEntryOutpostUsable, &planetSummaryState::foundOutpost,
     kPsOutpostCost, kPsOutpostShip},
}};

}  // namespace

// A ship at a star (location below 500) counts as free whatever target it carries. One departing
// (1000 to 1499) is free just while it has no planet to settle, and one in flight (500 to 999) is
// not.
bool shipIsNotColonizing(Game& g, int ship) {
  const State& s = *g.state;
  const int at = s.ship(ship).Location;
  if (at < 500) return true;
  return at >= 1000 && at < 1500 && colonyShipAutoColonization(s, ship) == -1;
}

// Strips the travel offset, so 12, 512 and 1012 all give star 12. For a moving ship that is its
// destination; other values come back unchanged.
int absoluteLocation(Game& g, int ship) {
  const int at = g.state->ship(ship).Location;
  if (at >= 500 && at < 1000) return at - 500;
  if (at >= 1000 && at < 1500) return at - 1000;
  return at;
}

// A quick look that only raises flags and sets buttons to 1; it clears nothing, so the caller
// starts from zeroed values if it wants a fresh answer. It stops as soon as both kinds are found.
void checkForColonyAndOutpostShips(Game& g) {
  const State& s = *g.state;
  planetSummaryState& ps = plntsumState(g);
  const shipStacks& k = *g.stacks;
  eachStack(g, [&](int first) {
    for (int n = first; n >= 0 && n < static_cast<int>(k.node.size()); n = k.node[u(n)].next) {
      if (ps.foundColony != 0 && ps.foundOutpost != 0) return false;
      const int ship = k.node[u(n)].ship;
      if (!validShip(ship)) break;
      if (!mine(s, ship) || !canOrderShip(s, ship) || s.ship(ship).Status == 1) continue;
      if (!shipIsNotColonizing(g, ship)) continue;
      if (designType(s, ship) == kColonyShip) ps.colonyBtn = ps.foundColony = 1;
      if (designType(s, ship) == kOutpostShip) ps.outpostBtn = ps.foundOutpost = 1;
    }
    return ps.foundColony == 0 || ps.foundOutpost == 0;
  });
}

// Rebuilds the ship entries from the map's stacks. The columns of the planet records are not
// cleared here, so costs already held there still compete with the new ones.
void buildShipSummary(Game& g) {
  const State& s = *g.state;
  planetSummaryState& ps = plntsumState(g);
  const shipStacks& k = *g.stacks;
  ps.nShips = 0;
  // Bytes of 255 make the ship columns read -1, the mark for no ship of that kind.
  std::fill(ps.ships.begin(), ps.ships.end(), 255);
  ps.reachStar.fill(0);
  ps.foundColony = ps.foundOutpost = 0;
  eachStack(g, [&](int first) {
    if (first < 0 || first >= static_cast<int>(k.node.size())) return true;
    const int lead = k.node[u(first)].ship;
    // The first ship speaks for its stack: when it is not the player's or can't take orders, the
    // whole stack is passed over.
    if (!validShip(lead) || !mine(s, lead) || !canOrderShip(s, lead)) return true;
    for (int n = first; n >= 0 && n < static_cast<int>(k.node.size()); n = k.node[u(n)].next) {
      // A full table ends the walk of the remaining stacks too.
      if (ps.nShips >= kPsShips) return false;
      const int e = ps.nShips;
      const int ship = k.node[u(n)].ship;
      if (!validShip(ship)) break;
      ps.setShip16(e, kPsEntryIcon, static_cast<std::int16_t>(shipIconIDFromNodePtr(g, n)));
      const bool own = mine(s, ship) && s.ship(ship).Status < 3;
      for (const shipKind& kind : kKinds) {
        if (!own || designType(s, ship) != kind.type) continue;
        ps.setShip16(e, kind.entry, static_cast<std::int16_t>(ship));
        // The usable byte starts at 0 and becomes 1 once the distances are in. A ship already
        // settling keeps 0: it stays in the table but offers no marker.
        ps.setShip8(e, kind.usable, 0);
        if (shipIsNotColonizing(g, ship)) {
          ps.*kind.found = 1;
          setShipToStarDistances(g, e, ship, kind.cost, kind.nearest);
          ps.setShip8(e, kind.usable, 1);
        }
      }
      ++ps.nShips;
      // The flags last across stacks, so once both kinds are found a further stack adds at most
      // its first ship.
      if (ps.foundColony != 0 && ps.foundOutpost != 0) break;
    }
    return true;
  });
  updateShipEtas(g);
}

// Tries the ship against the stars that have a listed planet and keeps it where it beats the cost
// held. The results go to each listed planet of the star, so the star's first row can speak for
// the others.
void setShipToStarDistances(Game& g, int entry, int ship, int costOffset, int shipOffset) {
  const State& s = *g.state;
  planetSummaryState& ps = plntsumState(g);
  const int at = s.ship(ship).Location;
  // The surcharge ranks ships by state before turns. A ship resting 12 turns away costs 12 and
  // beats a departing one 2 turns away at 1002, which in turn beats one in flight at 2002.
  const int extra = at >= 1000 && at < 1500 ? 1000 : at >= 500 && at < 1000 ? 2000 : 0;
  for (int star = 0; star < kMaxStars; ++star) {
    const int f = firstPlanetInSummaryList(g, star);
    if (f < 0) continue;
    const shipMoveInfo m = tryAlone(g, ship, star);
    const int held = ps.rec16(f, costOffset);
    if (m.canMove != 0) {
      ps.reachStar[u(star)] = 1;
      const int cost = m.turns + extra;
      // On equal cost the ship tried earlier keeps the planet; -1 means no ship has claimed it
      // yet.
      if (held != -1 && held <= cost) continue;
      for (std::int16_t p : s.star(star).Planets) {
        if (p < 0) continue;
        const int row = planetSummaryID(g, p);
        if (row < 0) continue;
        ps.setRec8(row, kPsBlocked, 0);
        ps.setRec16(row, costOffset, static_cast<std::int16_t>(cost));
        ps.setRec16(row, shipOffset, static_cast<std::int16_t>(ship));
        ps.setRec16(row, kPsLowered, static_cast<std::int16_t>(entry));
      }
    } else if (m.blocked != 0 && held == -1) {
      ps.setRec8(f, kPsBlocked, 1);
    }
  }
}

// Recomputes one kind's costs from the stored entries; a sendChoice other than 0 is taken as
// outpost. Starting at 9999 lets any real cost replace the old one, and since that isn't -1 this
// pass sets no new blocked marks. The ship column keeps its value until a cost is lowered.
void resetShipToStarDistances(Game& g) {
  const State& s = *g.state;
  planetSummaryState& ps = plntsumState(g);
  const bool colony = ps.sendChoice == 0;
  const int cost = colony ? kPsColonyCost : kPsOutpostCost;
  const int entryOffset = colony ? kPsEntryColony : kPsEntryOutpost;
  const int shipOffset = colony ? kPsColonyShip : kPsOutpostShip;
  for (int r = 0; r < listedRows(g); ++r) ps.setRec16(r, cost, kUnreached);
  for (int e = 0; e < ps.nShips; ++e) {
    const int ship = ps.ship16(e, entryOffset);
    if (ship >= 0 && ship < s.NumShips) setShipToStarDistances(g, e, ship, cost, shipOffset);
  }
}

// Fills the turn counts of ships already sent to settle a listed planet. Both columns go back to
// 255 first, so a cancelled order loses its icon. When two ships of a kind share a target, the
// higher ship number is written last and stays.
void updateShipEtas(Game& g) {
  const State& s = *g.state;
  planetSummaryState& ps = plntsumState(g);
  for (int r = 0; r < listedRows(g); ++r) {
    ps.setRec8(r, kPsColonyTurns, 255);
    ps.setRec8(r, kPsOutpostTurns, 255);
  }
  for (int ship = 0; ship < std::clamp<int>(s.NumShips, 0, kMaxShips); ++ship) {
    const int type = designType(s, ship);
    if (s.ship(ship).Owner != s.PlayerNum || (type != kColonyShip && type != kOutpostShip))
      continue;
    const int star = absoluteLocation(g, ship);
    if (star < 0) continue;
    const int target = colonyShipAutoColonization(s, ship);
    if (target < 0) continue;
    const int row = planetSummaryID(g, target);
    if (row < 0) continue;
    const shipMoveInfo m = tryAlone(g, ship, star);
    // 255 also covers a move that can't be made, and readers treat values from 128 up as no ship.
    const auto turns = static_cast<std::uint8_t>(m.canMove != 0 ? m.turns : 255);
    ps.setRec8(row, type == kColonyShip ? kPsColonyTurns : kPsOutpostTurns, turns);
  }
}

// Sets the buttons to 0 for unavailable, 1 for offered or 2 for chosen. The summary is rebuilt
// first because the found flags come from it. Colony ships win when both kinds exist, so an
// outpost choice made earlier goes back to colony. With no rows or under flux both stay 0 and
// sendChoice is left alone.
void determineButtonStatus(Game& g) {
  planetSummaryState& ps = plntsumState(g);
  buildShipSummary(g);
  ps.colonyBtn = ps.outpostBtn = 0;
  if (ps.bar.rows <= 0 || hyperspaceFlux(g)) return;
  if (ps.foundColony != 0) {
    ps.sendChoice = 0;
    ps.colonyBtn = 2;
    if (ps.foundOutpost != 0) ps.outpostBtn = 1;
  } else if (ps.foundOutpost != 0) {
    ps.sendChoice = 1;
    ps.outpostBtn = 2;
  }
}

int nearestShipID(Game& g, int row) {
  const planetSummaryState& ps = plntsumState(g);
  if (ps.sendChoice == 0) return ps.rec16(row, kPsColonyShip);
  if (ps.sendChoice == 1) return ps.rec16(row, kPsOutpostShip);
  return -1;
}

// Works as a toggle: pressing an offered button chooses its kind and releases the other, and
// pressing the chosen one leaves no kind chosen. Flux gives a warning and drops the choice.
Result<void> psSendButton(Game& g, std::uint8_t& self, std::uint8_t& other, int kind) {
  planetSummaryState& ps = plntsumState(g);
  if (hyperspaceFlux(g)) {
    if (auto r = colonyWarning(g, hMessage(g, 319)); !r) return r;
    self = 1;
    ps.sendChoice = -1;
  } else if (self != 2) {
    self = 2;
    other = 1;
    ps.sendChoice = static_cast<std::int16_t>(kind);
  } else {
    self = 1;
    ps.sendChoice = -1;
  }
  return {};
}

// Goes through the visible rows and handles, in this order, a click on the row, a click on a ship
// icon, and the pointer resting on the row. The scan results are reset first, so they describe
// this call alone.
Result<void> scanSummaryBoxFields(Game& g, std::int64_t under, std::int64_t chosen,
                                  std::int64_t& scanned) {
  const State& s = *g.state;
  planetSummaryState& ps = plntsumState(g);
  ps.canReachScanned = 0;
  ps.boxScanned = 255;
  const int visible = std::min<int>(kPsVisibleRows, listedRows(g));
  for (int i = 0; i < visible; ++i) {
    const int row = ps.bar.first + i;
    const int m = ps.rec16(row, kPsPlanet);
    if (m < 0 || m >= kMaxPlanets) continue;
    const int t = s.planet(m).Star;
    const bool colonyIcon = chosen == ps.colonyIcon[u(i)];
    if (chosen == ps.rowField[u(i)]) {
      if (plntsumShipsChosenKind(ps) && nearestShipID(g, row) != -1) {
        if (auto r = sendNearestShip(g, m); !r) return r;
        // The order matters: determineButtonStatus settles sendChoice and the ship entries, and
        // resetShipToStarDistances reads both.
        determineButtonStatus(g);
        resetShipToStarDistances(g);
      }
    } else if (colonyIcon || chosen == ps.outpostIcon[u(i)]) {
      if (auto r = undoSendOrder(g, m, colonyIcon ? kColonyShip : kOutpostShip); !r) return r;
      determineButtonStatus(g);
      resetShipToStarDistances(g);
    } else if (under == ps.rowField[u(i)] && row < listedRows(g)) {
      ps.boxScanned = static_cast<std::uint8_t>(i);
      const int ship = nearestShipID(g, row);
      ps.canReachScanned = plntsumShipsChosenKind(ps) && ship != -1 ? 1 : 0;
      // scanned remembers the field handled last, so the move trial runs when the pointer enters a
      // row and not on each pass.
      if (under != scanned) {
        // Star 12 is stored as 1012 when there is no ship to try, and as 12 once moveInfo holds a
        // trial for it; the status line tells the two cases apart by this.
        if (g.ms) g.ms->scannedField = static_cast<std::int16_t>(t + 1000);
        if (plntsumShipsChosenKind(ps) && ship != -1) {
          g.fb->moveInfo = tryAlone(g, ship, t);
          if (g.ms) g.ms->scannedField = static_cast<std::int16_t>(t);
        }
        scanned = under;
      }
    } else if (under == ps.colonyIcon[u(i)] || under == ps.outpostIcon[u(i)]) {
      ps.canReachScanned = 1;
    }
  }
  return {};
}

// Sends the ship held in the planet's record, asking first when the planet already has one coming,
// when the ship is under way elsewhere, and when a monster guards the star. A refusal at any
// question returns success with nothing ordered.
Result<void> sendNearestShip(Game& g, int a) {
  State& s = *g.state;
  planetSummaryState& ps = plntsumState(g);
  const int row = planetSummaryID(g, a);
  const int ship = nearestShipID(g, row);
  if (row < 0 || !validShip(ship)) return {};
  const int t = s.planet(a).Star;
  const int d = absoluteLocation(g, ship);
  const int type = designType(s, ship);
  auto ask = [&](const std::string& question) -> Result<bool> {
    plntsumShipsNormalPointer(g);
    return colonyAsk(g, question);
  };
  const std::uint8_t colonyTurns = ps.rec8(row, kPsColonyTurns);
  const std::uint8_t outpostTurns = ps.rec8(row, kPsOutpostTurns);
  // Counts of 1 to 127 mean a ship is on its way; 0 and 255 do not. A colony ship already bound
  // for this star skips the question.
  const bool ordered = (type == kColonyShip && d != t && colonyTurns >= 1 && colonyTurns <= 127) ||
                       (type == kOutpostShip && outpostTurns >= 1 && outpostTurns <= 127);
  if (ordered) {
    auto yes = ask(plntsumShipsText(g, 308, {starName(s, t)}));
    // Set before the answer is examined, so it holds after a refusal or an error as well.
    ps.refields = true;
    if (!yes) return fail(yes.error());
    if (!*yes) return {};
  }
  if (s.ship(ship).Location >= 500) {
    if (d == t) {
      ps.refields = true;
      return colonyMessage(g, "", plntsumShipsText(g, 312, {shipName(s, ship), starName(s, t)}));
    }
    // The names of stars the player has not seen are kept out of the question.
    const bool dSeen = seen(g, d), tSeen = seen(g, t);
    std::string question;
    if (dSeen && tSeen) {
      question = plntsumShipsText(g, 313, {shipName(s, ship), starName(s, d), starName(s, t)});
    } else if (tSeen) {
      question = plntsumShipsText(g, 314, {shipName(s, ship), starName(s, t)});
    } else if (dSeen) {
      question = plntsumShipsText(g, 313, {shipName(s, ship), starName(s, d)});
    } else {
      question = plntsumShipsText(g, 314, {shipName(s, ship)});
    }
    auto yes = ask(question);
    ps.refields = true;
    if (!yes) return fail(yes.error());
    if (!*yes) return {};
  }
  // Tried after the questions, so the order and the reported turns come from the same result.
  const shipMoveInfo m = tryAlone(g, ship, t);
  if (m.canMove != 0) {
    int guard = -1;
    if (starGuardedByMonster(g, t, guard)) {
      auto yes = ask(plntsumShipsText(g, ps.sendChoice == 1 ? 315 : 316,
                                      {starName(s, t), raceName(g, guard)}));
      if (!yes) return fail(yes.error());
      if (!*yes) return {};
    }
    const std::array<std::int16_t, 2> list{static_cast<std::int16_t>(ship), -1};
    makeShipsMoveTo(g, list, t, m);
    const std::string report = plntsumShipsText(
        g, m.turns == 1 ? 317 : 318, {shipName(s, ship), starName(s, t), plntsumShipsNum(m.turns)});
    if (auto r = colonyMessage(g, "", report); !r) return r;
    ps.lastShipMoved = static_cast<std::int16_t>(ship);
    ps.refields = true;
    updateShipEtas(g);
    // The target planet is stored in weapon slot 0 and slot 1 is set to 1. This comes after the
    // update above; scanSummaryBoxFields runs the update again through determineButtonStatus when
    // this returns.
    save::Design& design = s.Ships[u(ship)].Design;
    design.Weapons[1].Weapon = 1;
    design.Weapons[0].Weapon = static_cast<std::int16_t>(a);
  } else if (m.flux != 0) {
    ps.refields = true;
    return colonyWarning(g, hMessage(g, 319));
  }
  return {};
}

// Offers to turn the ship back and, on a yes, orders the move and clears its settling target. A
// missing ship or one that can't be selected gives a warning instead.
Result<void> undoSendOrder(Game& g, int a, int kind) {
  State& s = *g.state;
  planetSummaryState& ps = plntsumState(g);
  const int row = planetSummaryID(g, a);
  const int ship =
      row < 0 ? -1 : ps.rec16(row, kind == kColonyShip ? kPsColonyShip : kPsOutpostShip);
  if (!validShip(ship) || !shipCanBeSelected(g, ship)) {
    return colonyWarning(
        g, plntsumShipsText(g, kind == kColonyShip ? 329 : 330, {planetNameNoPrime(g, a)}));
  }
  const std::array<std::int16_t, 2> list{static_cast<std::int16_t>(ship), -1};
  // Looks for a destination in three steps: the star at the ship's exact position, the player's
  // nearest open colony, then the home planet's star.
  int e = xyToStarID(g, s.ship(ship).X, s.ship(ship).Y);
  if (e < 0) e = nearestStarToXY(g, list);
  if (e < 0) {
    const int home = s.player(s.PlayerNum).HomePlanet;
    // No star to go back to: nothing is sent.
    if (home < 0 || home >= kMaxPlanets) {
      ps.refields = true;
      return {};
    }
    e = s.planet(home).Star;
  }
  // The trial is kept in the shared moveInfo, and the order below uses that same result.
  g.fb->moveInfo = shipsTryToMoveTo(g, list, e);
  const int turns = g.fb->moveInfo.turns;
  const std::string phrase = turns == 0   ? std::string()
                             : turns == 1 ? plntsumShipsText(g, 331, {})
                                          : plntsumShipsText(g, 332, {plntsumShipsNum(turns)});
  auto yes = colonyAsk(g, plntsumShipsText(g, kind == kColonyShip ? 333 : 334,
                                           {planetNameNoPrime(g, a), starName(s, e), phrase}));
  ps.refields = true;
  if (!yes) return fail(yes.error());
  if (*yes) {
    makeShipsMoveTo(g, list, e, g.fb->moveInfo);
    updateShipEtas(g);
    const int type = designType(s, ship);
    if (type == kColonyShip || type == kOutpostShip) clearAutoColonizationFlag(s, ship);
  }
  return {};
}

// Picks the star the ships reach in the fewest turns among those where the player has a colony and
// no blockade. Blockaded has one bit per player: a value of 5 rules the star out for player 2 but
// not for player 1. Ties go to the lower star number, moves of 255 turns or more are not taken,
// and -1 means none qualified.
int nearestStarToXY(Game& g, std::span<const std::int16_t> ships) {
  const State& s = *g.state;
  const int me = s.PlayerNum;
  int best = -1, bestTurns = 255;
  for (int star = 0; star < std::clamp<int>(s.NumStars, 0, kMaxStars); ++star) {
    if (!playerHasColony(s, me, star) || ((s.star(star).Blockaded >> me) & 1) != 0) continue;
    const shipMoveInfo m = shipsTryToMoveTo(g, ships, star);
    if (m.canMove != 0 && m.turns < bestTurns) {
      best = star;
      bestTurns = m.turns;
    }
  }
  return best;
}

// Needs an exact match of both coordinates, so a ship between stars gives -1.
int xyToStarID(Game& g, int x, int y) {
  const State& s = *g.state;
  for (int star = 0; star < std::clamp<int>(s.NumStars, 0, kMaxStars); ++star) {
    if (s.star(star).X == x && s.star(star).Y == y) return star;
  }
  return -1;
}

// Tries the ship recorded for the star's first listed row that has one. The larger column is used
// because a missing ship is -1; with both kinds present that is the higher ship number, whichever
// kind is chosen. The answer is 0 when no row has a ship and -1 when the ship can't make the move,
// and the status line prints no turns for either.
int getETAToStar(Game& g, int star) {
  const planetSummaryState& ps = plntsumState(g);
  for (int r = 0; r < listedRows(g); ++r) {
    if (summaryRowStar(g, r) != star) continue;
    const int ship = std::max(ps.rec16(r, kPsColonyShip), ps.rec16(r, kPsOutpostShip));
    if (ship == -1) continue;
    if (!validShip(ship)) return -1;
    const shipMoveInfo m = tryAlone(g, ship, star);
    return m.canMove != 0 ? m.turns : -1;
  }
  return 0;
}

}  // namespace starmantle::game
