// Turn step Move_All_AI_: every computer empire's fleet orders for the
// coming turn, move kind by move kind, then the monsters. This file holds
// the step, the stars to keep away from, the sneak attack, the defensive
// stage points and exploration; the other move kinds have files of their
// own.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "clib/qsort.h"
#include "game/ai/fleets.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/diplomacy/services.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/random_helpers.h"
#include "game/turn/rules_common.h"

namespace starmantle::game {

shipMoveInfo orderShips(Game& g, std::span<const std::int16_t> ships, int star) {
  const shipMoveInfo info = shipsTryToMoveTo(g, ships, star);
  makeShipsMoveTo(g, ships, star, info);
  return info;
}

shipMoveInfo orderShip(Game& g, int ship, int star) { return orderShips(g, listOf(ship), star); }

namespace {

// The empires' ships and the monsters', listed once for the step: an
// empire's moves order only its own ships and unload only its own
// transports, so no other empire's ship and no monster changes owner, place
// or status, and no ship is made, until the monsters' own moves. Nor is a
// colony founded or lost: the planets open to colonists are listed too.
struct fleetListing {
  std::array<std::vector<std::int16_t>, kMaxPlayers> own;  // by empire, from the last ship
  std::vector<std::int16_t> monsters;                      // from the last ship
  std::array<std::uint8_t, kMaxStars> monsterAt{};
  std::vector<std::int16_t> unsettled;
  std::vector<std::int16_t> live;      // status 2 or below, from the last ship
  std::vector<std::int16_t> settlers;  // those of them of design type 1
  colonyListing colonies;

  explicit fleetListing(const State& s) : unsettled(unsettledPlanets(s)), colonies(s) {
    // The ships are read once, into lists on the stack; each list is then
    // made at its full length at once.
    constexpr std::size_t kLists = kMaxPlayers + 3, kMonsters = kMaxPlayers,
                          kLive = kMaxPlayers + 1, kSettlers = kMaxPlayers + 2;
    std::array<std::array<std::int16_t, kMaxShips>, kLists> lists;
    std::array<std::size_t, kLists> n{};
    const auto add = [&](std::size_t list, int i) {
      lists[list][n[list]++] = static_cast<std::int16_t>(i);
    };
    for (int i = nShips(s) - 1; i >= 0; --i) {
      const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
      if (sh.Owner >= 0 && sh.Owner < kMaxPlayers) add(static_cast<std::size_t>(sh.Owner), i);
      if (sh.Owner >= 8 && sh.Owner <= 14) add(kMonsters, i);
      if (sh.Owner > 7 && sh.Status == 0 && starIndex(s, sh.Location))
        monsterAt[static_cast<std::size_t>(sh.Location)] = static_cast<std::uint8_t>(sh.Owner);
      if (sh.Status <= 2) {
        add(kLive, i);
        if (sh.Design.Type == 1) add(kSettlers, i);
      }
    }
    const auto made = [&](std::size_t list) {
      return std::vector<std::int16_t>(lists[list].begin(), lists[list].begin() + n[list]);
    };
    for (std::size_t p = 0; p < own.size(); ++p) own[p] = made(p);
    monsters = made(kMonsters);
    live = made(kLive);
    settlers = made(kSettlers);
  }
};

void moveFleetsOf(Game& g, int p, fleetListing& listed);

}  // namespace

void moveAllAI(Game& g) {
  State& s = *g.state;
  arena(g).interceptStack.fill(0);
  std::optional<fleetListing> listed;
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    const Player& pl = s.Players[static_cast<std::size_t>(p)];
    if (isHuman(pl) || pl.FTLSpeed == 0) continue;
    if (pl.Picks[29] == 0 && eventStatusIn(s, 9, {2, 4, 6})) continue;
    if (!listed) listed.emplace(s);
    moveFleetsOf(g, p, *listed);
  }
  moveNPCs(g);
}

void moveAIFor(Game& g, int p) {
  fleetListing listed(*g.state);
  moveFleetsOf(g, p, listed);
}

namespace {

void moveFleetsOf(Game& g, int p, fleetListing& listed) {
  aiMoveState m;
  m.player = p;
  m.candidates = getColonizablePlanets(g, p, &listed.unsettled);
  clib::Qsort(m.candidates, 6, [](const colonizable& x, const colonizable& y) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(x.value) -
                                     static_cast<std::uint32_t>(y.value));
  });
  markFleeStars(g, m);
  if (p >= 0 && p < kMaxPlayers) m.ownShips = std::move(listed.own[static_cast<std::size_t>(p)]);
  m.monsters = listed.monsters;
  m.monsterAt = listed.monsterAt;
  m.ownShipsListed = true;
  m.live = &listed.live;
  m.settlers = &listed.settlers;
  deleteAlreadyAssignedPlanets(g, p, m.candidates, &m.ownShips);
  launchSneakAttack(g, m);
  // After the sneak attack, which may declare a war.
  const std::vector<std::int16_t> targets = attackTargetsOf(g, p, listed.colonies);
  launchAttacks(g, m, 6, 2, targets);
  interceptInvaders(g, m);
  launchAttacks(g, m, 1, 2, targets);
  assignNewColonyShipDestinations(g, m);
  launchAttacks(g, m, 2, 2, targets);
  launchAttacks(g, m, 6, 0, targets);
  launchAttacks(g, m, 1, 0, targets);
  launchAttacks(g, m, 2, 0, targets);
  moveTransports(g, m);
  moveToStagePoints(g, m);
  const int contacts = static_cast<std::int16_t>(arena(g).u16(playerInfoAt(p) + 10));
  if (g.settings.Difficulty() == 0 || contacts == 0) moveToUnexploredStars(g, m);
}

}  // namespace

void markFleeStars(Game& g, aiMoveState& m) {
  const State& s = *g.state;
  const Player& pl = s.player(m.player);
  for (int k = nPlayers(s) - 1; k >= 0; --k) {
    if (pl.Diplo80E[static_cast<std::size_t>(k)] == 0) continue;
    for (int st = nStars(s) - 1; st >= 0; --st) {
      if ((s.Stars[static_cast<std::size_t>(st)].ColonyOwners >> k & 1) != 0 && !m.isUnsafe(st, 0))
        m.markUnsafe(st, 0);
    }
  }
}

shipList gatherPlayerShipsAtStar(Game& g, int p, int star) {
  const State& s = *g.state;
  const aiArena& ai = arena(g);
  shipList list;
  const int first = ai.u16(firstShipAtPos(p, star));
  const int n = std::clamp<int>(ai.nAllShips, 0, kMaxShips);
  if (first < n) {
    list.reserve(static_cast<std::size_t>(std::min(n - first, 32)) + 1);
    list.push_back(static_cast<std::int16_t>(ai.u16(aiArena::at(allShips) + first * 2)));
    for (int i = first + 1; i < n; ++i) {
      const int id = ai.u16(aiArena::at(allShips) + i * 2);
      const Ship& sh = s.ship(id);
      if (sh.Owner != p || sh.Location != star) break;
      if (sh.AIMission == 5 && star != s.player(p).StagingStar) continue;
      list.push_back(static_cast<std::int16_t>(id));
    }
  }
  list.push_back(-1);
  return list;
}

void launchSneakAttack(Game& g, aiMoveState& m) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  const int p = m.player;
  Player& pl = *s.playerAt(p);
  if (pl.AIWarTarget != -1 && playerWarLevel(g, p) != 0) pl.AIWarTarget = -1;
  if (pl.AIWarTarget == -1) return;
  const int o = pl.Diplo7C9[1];
  const Planet& target = s.planet(pl.AIWarTarget);
  const int star = target.Star;
  const int staging = pl.StagingStar;
  if (target.Colony != -1 && s.colony(target.Colony).Owner == o && starIndex(s, staging) &&
      ai.u16(firstShipAtPos(p, staging)) != 0xFFFF) {
    const shipList ships = gatherPlayerShipsAtStar(g, p, staging);
    const shipMoveInfo info = shipsTryToMoveTo(g, ships, star);
    if (info.canMove) {
      for (std::int16_t id : ships) {
        if (Ship* sh = id >= 0 ? s.shipAt(id) : nullptr) sh->AIMission = 6;
      }
      makeShipsMoveTo(g, ships, star, info);
      ai.setU16(firstShipAtPos(p, staging), 0xFFFF);
    }
  }
  if (o >= 0 && o < kMaxPlayers && arrivingStrength(ai, star, p, o, 1) != 0) declareWar(g, p, o);
}

namespace {

struct stagePoint {
  int star = 0;
  std::uint32_t assigned = 0;
};

// The first hop toward star u of a free ship and its turns.
firstHop hopToward(Game& g, aiMoveState& m, int ship, int u) {
  const Ship& sh = g.state->ship(ship);
  if (sh.Location > 71) return moveShipsWithPossibleIntermediate(g, m, listOf(ship), u);
  firstHop h;
  h.turns = playerNTurnsFromStarToStarWithIntermediate(g, m.player, sh.Location, u, &h.hop,
                                                       hasExtraRange(sh));
  return h;
}

// The first hops of the free ships toward the stage points, each worked
// out once: giving one ship its order changes no other ship's route. A
// route from under way leaves its range tests' trace in the state each
// time it is asked for.
class keptHops {
 public:
  firstHop toward(Game& g, aiMoveState& m, int ship, int u) {
    if (ship < 0 || ship >= kMaxShips || u < 0 || u >= kMaxStars) return hopToward(g, m, ship, u);
    const Ship& sh = g.state->ship(ship);
    if (sh.Location < 0) return hopToward(g, m, ship, u);
    if (sh.Location <= 71) {
      // From a star the way is the empire's from that star, with or
      // without the extra range: ships at one star share it.
      std::int16_t& block = blockOf_[static_cast<std::size_t>(u)];
      if (block < 0) {
        block = static_cast<std::int16_t>(fromStar_.size());
        fromStar_.emplace_back();
        fromStar_.back().fill(kUnknown);
      }
      firstHop& h =
          fromStar_[static_cast<std::size_t>(block)]
                   [static_cast<std::size_t>(sh.Location) * 2 + (hasExtraRange(sh) ? 1 : 0)];
      if (h.turns == kUnknown.turns) h = hopToward(g, m, ship, u);
      return h;
    }
    const auto [it, added] = hops_.try_emplace(ship * kMaxStars + u);
    kept& k = it->second;
    if (added) {
      k.hop = rangeTrace::record(*g.state, k.trace, [&] { return hopToward(g, m, ship, u); });
    }
    k.trace.replay(*g.state);
    return k.hop;
  }

 private:
  struct kept {
    firstHop hop;
    rangeTrace trace;
  };
  std::unordered_map<int, kept> hops_;
  static constexpr firstHop kUnknown{-1, -1};
  // By target, the ways from each star without and with the extra range,
  // made on the first way asked toward it.
  std::array<std::int16_t, kMaxStars> blockOf_ = filled(std::int16_t{-1});
  std::vector<std::array<firstHop, 2 * kMaxStars>> fromStar_;
  static std::array<std::int16_t, kMaxStars> filled(std::int16_t v) {
    std::array<std::int16_t, kMaxStars> a;
    a.fill(v);
    return a;
  }
};

// The free ships that stand or fly together (one place, one officer, the
// same extra range) get the same first hop toward a star and the same
// move check to it: the owner's range and speed, the stars, the black
// holes and the empire's colonies stay as they are while its ships are
// given orders. Each is worked out for the first ship of such a group,
// and its range tests' trace left in the state again for the others. A
// hop from a star is read from the analysis's stop-over table as before.
class sameMoves {
 public:
  struct move {
    firstHop hop;
    shipMoveInfo info;
  };
  explicit sameMoves(std::size_t ships) {
    keys_.reserve(ships);
    kept_.reserve(ships);
  }
  // The hop toward u and, when there is one, the check of the move to it.
  move toward(Game& g, aiMoveState& m, int ship, int u) {
    const Ship& sh = g.state->ship(ship);
    const std::optional<std::uint64_t> key = keyOf(sh);
    if (!key) return fresh(g, m, ship, u);
    const auto at = std::find(keys_.begin(), keys_.end(), *key);
    if (at == keys_.end()) {
      keys_.push_back(*key);
      kept& k = kept_.emplace_back();
      State& s = *g.state;
      if (sh.Location > 71) {
        k.fromFlight = true;
        k.answer.hop = rangeTrace::record(s, k.hopTrace, [&] { return hopToward(g, m, ship, u); });
        k.hopTrace.replay(s);
      } else {
        k.answer.hop = hopToward(g, m, ship, u);
      }
      if (k.answer.hop.hop >= 0) {
        const oneShip one = listOf(ship);
        k.answer.info = rangeTrace::record(
            s, k.checkTrace, [&] { return shipsTryToMoveTo(g, one, k.answer.hop.hop); });
        k.checkTrace.replay(s);
      }
      return k.answer;
    }
    const kept& k = kept_[static_cast<std::size_t>(at - keys_.begin())];
    if (k.fromFlight) {
      k.hopTrace.replay(*g.state);
    } else {
      // The stop-over table answers as it did for the first ship.
      (void)hopToward(g, m, ship, u);
    }
    if (k.answer.hop.hop >= 0) k.checkTrace.replay(*g.state);
    return k.answer;
  }

 private:
  struct kept {
    move answer;
    bool fromFlight = false;
    rangeTrace hopTrace, checkTrace;
  };
  static move fresh(Game& g, aiMoveState& m, int ship, int u) {
    move out;
    out.hop = hopToward(g, m, ship, u);
    if (out.hop.hop >= 0) out.info = shipsTryToMoveTo(g, listOf(ship), out.hop.hop);
    return out;
  }
  // The place, officer and extra range of a ship in one word, when its
  // fields fit.
  static std::optional<std::uint64_t> keyOf(const Ship& sh) {
    if (sh.Location < 0 || sh.Officer < -1 || sh.Officer >= 0x7FFF) return std::nullopt;
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(sh.Location)) |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(sh.X)) << 16 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(sh.Y)) << 32 |
           static_cast<std::uint64_t>(sh.Officer & 0x7FFF) << 48 |
           static_cast<std::uint64_t>(hasExtraRange(sh) ? 1 : 0) << 63;
  }
  std::vector<std::uint64_t> keys_;
  std::vector<kept> kept_;
};

}  // namespace

void moveToStagePoints(Game& g, aiMoveState& m) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  const int p = m.player;
  const Player& pl = s.player(p);
  const bool limit = eventStatusIn(s, 26, {2, 4, 6}) && pl.Picks[26] == 0;
  std::vector<stagePoint> stages;
  std::uint32_t W = 0;
  for (int st = nStars(s) - 1; st >= 0; --st) {
    if ((s.Stars[static_cast<std::size_t>(st)].AIStagePoint >> p & 1) == 0 || m.isUnsafe(st, 9))
      continue;
    stages.push_back({st, 0});
    W += ai.u32(stageWeightAt(st, p));
  }
  if (starIndex(s, pl.StagingStar)) {
    const auto at = stageWeightAt(pl.StagingStar, p);
    ai.setU32(at, ai.u32(at) + static_cast<std::uint32_t>(playerWarLevel(g, p) + 1) * W);
  }
  std::vector<std::int16_t> free;
  forEachOwnShip(s, m, [&](int i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Status > 2 || sh.Design.Type != 0) return;
    if (sh.AIMission != 0 && sh.AIMission != 3 && sh.AIMission < 8) return;
    if (canOrderShip(s, i)) {
      free.push_back(static_cast<std::int16_t>(i));
      return;
    }
    const int at = shipDestination(sh);
    for (stagePoint& sp : stages) {
      if (sp.star == at) sp.assigned += shipRoughStrengthAtStar(g, m, i, at);
    }
  });
  if (stages.empty()) return;
  if (stages.size() == 1) {
    const int u = stages[0].star;
    sameMoves moves(free.size());
    for (std::size_t k = free.size(); k-- > 0;) {
      const int id = free[k];
      const sameMoves::move mv = moves.toward(g, m, id, u);
      if (mv.hop.hop < 0) continue;
      s.shipAt(id)->AIMission = 3;
      if (mv.info.turns < 2 || !limit) makeShipsMoveTo(g, listOf(id), mv.hop.hop, mv.info);
    }
    return;
  }
  shuffleSint(s.Random, free);
  keptHops hops;
  while (!free.empty() && !stages.empty()) {
    std::size_t best = stages.size() - 1;
    for (std::size_t k = best; k-- > 0;) {
      const std::uint32_t w = ai.u32(stageWeightAt(stages[k].star, p));
      const std::uint32_t bw = ai.u32(stageWeightAt(stages[best].star, p));
      const int c = compareRatios(stages[k].assigned, w, stages[best].assigned, bw);
      if (c == -1 || (c == 0 && w > bw)) best = k;
    }
    const int u = stages[best].star;
    int chosen = -1;
    firstHop hop;
    int bestTurns = limit ? 2 : 255;
    for (std::size_t k = free.size(); k-- > 0;) {
      const int id = free[k];
      if (s.ship(id).Location == u) {
        chosen = static_cast<int>(k), hop = {u, 0}, bestTurns = 0;
        continue;
      }
      const firstHop h = hops.toward(g, m, id, u);
      if (h.hop >= 0 && h.turns < bestTurns)
        chosen = static_cast<int>(k), hop = h, bestTurns = h.turns;
    }
    if (chosen < 0) {
      stages[best] = stages.back();
      stages.pop_back();
      continue;
    }
    const int id = free[static_cast<std::size_t>(chosen)];
    s.shipAt(id)->AIMission = 3;
    orderShip(g, id, hop.hop);
    stages[best].assigned += shipRoughStrengthAtStar(g, m, id, u);
    free[static_cast<std::size_t>(chosen)] = free.back();
    free.pop_back();
  }
}

void moveToUnexploredStars(Game& g, aiMoveState& m) {
  State& s = *g.state;
  const aiArena& ai = arena(g);
  const int p = m.player;
  std::array<bool, kMaxStars> covered{};
  std::vector<std::int16_t> explorers;
  forEachOwnShip(s, m, [&](int i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Status > 2) return;
    const int at = sh.Status == 0   ? sh.Location
                   : sh.Status == 1 ? sh.Location - 500
                                    : sh.Location - 1000;
    if (starIndex(s, at)) covered[static_cast<std::size_t>(at)] = true;
    if (sh.Status == 0 && sh.Design.Type == 0 && (sh.AIMission == 0 || sh.AIMission == 3))
      explorers.push_back(static_cast<std::int16_t>(i));
  });
  const bool easiest = g.settings.Difficulty() == 0;
  std::optional<enemyStrengthsByStar> enemies;  // only own ships move meanwhile
  for (int st = nStars(s) - 1; st >= 0; --st) {
    const Star& star = s.Stars[static_cast<std::size_t>(st)];
    if (!ai.inExtendedRange(st, p) || (star.Visited >> p & 1) != 0 ||
        covered[static_cast<std::size_t>(st)] || (easiest && star.ColonyOwners != 0))
      continue;
    if (explorers.empty()) return;
    if (!enemies) enemies.emplace(g, m);
    const enemyStrength enemy = enemies->of(st);
    int chosen = -1;
    int best = 255;
    for (std::size_t k = explorers.size(); k-- > 0;) {
      const Ship& sh = s.ship(explorers[k]);
      const int t = starTurnsFor(ai, sh.Location, st, p);
      if (t >= 10 || t >= best || enemy.byTurn[static_cast<std::size_t>(t)] != 0) continue;
      if (!hasExtraRange(sh) && !ai.inRange(st, p)) continue;
      chosen = static_cast<int>(k), best = t;
    }
    if (chosen < 0) continue;
    const int id = explorers[static_cast<std::size_t>(chosen)];
    explorers[static_cast<std::size_t>(chosen)] = explorers.back();
    explorers.pop_back();
    s.shipAt(id)->AIMission = 7;
    orderShip(g, id, st);
  }
}

}  // namespace starmantle::game
