#pragma once

// The computer empires' fleets in turn step Move_All_AI_: one empire's
// working record, the move kinds in their order (sneak attack, attacks,
// interceptions, colony ships, transports, stage points, exploration) and
// the reads of the turn's analysis they share. What other areas call is
// declared in services.h.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "game/ai/analysis.h"
#include "game/ai/arena.h"
#include "game/core/state.h"

namespace starmantle::game {

struct Game;
struct attackMoveChecks;

// One computer empire's moves of a turn.
struct aiMoveState {
  int player = 0;
  // Colonisable planets by ascending value, less those already taken.
  std::vector<colonizable> candidates;
  // unsafe[star][turn]: not to be counted on as safe from that turn on.
  std::array<std::array<std::uint8_t, 10>, kMaxStars> unsafe{};
  // The owner (8 and above) of a monster idle at the star, 0 none.
  std::array<std::uint8_t, kMaxStars> monsterAt{};
  // The empire's ships from the last to the first, when listed (no ship
  // changes owner or is made while an empire moves its fleets), and then
  // monsterAt too.
  std::vector<std::int16_t> ownShips;
  // The monsters' ships (owners 8 to 14) from the last to the first, when
  // listed with the empire's.
  std::vector<std::int16_t> monsters;
  bool ownShipsListed = false;
  // Every ship not lost or in the works (status 2 or below) when the step
  // began, from the last to the first, when listed: the moves make no ship
  // and bring none back, so the ships of status 2 or below at any later
  // point of the step are among them.
  const std::vector<std::int16_t>* live = nullptr;
  // The colony ships (design type 1) among them, from the last to the
  // first, when listed: the moves change no ship's design type.
  const std::vector<std::int16_t>* settlers = nullptr;
  // What the other empires' colonies hold against the empire's fleets,
  // each figure asked once: they rest on technologies, buildings, colony
  // owners and reach, which do not change while an empire moves its
  // fleets. -1 where not yet asked.
  struct colonyDefences {
    std::array<std::int32_t, 4 * 8> space;          // [orbital base][owner]
    std::array<std::int32_t, kMaxColonies> ground;  // by colony
    std::array<std::int16_t, 8 * kMaxStars> stars;  // [owner][star]: stars reachable
    // By owner: its missile bases', phasor bases' and fighter garrisons'
    // strengths, and whether its colony stars are listed.
    std::array<std::array<std::int32_t, 8>, 3> grounds;
    std::array<bool, 8> starsListed{};
    std::array<std::vector<std::int16_t>, 8> colonyStars;  // by owner, ascending
    colonyDefences() {
      space.fill(-1);
      ground.fill(-1);
      stars.fill(-1);
      for (auto& g : grounds) g.fill(-1);
    }
  };
  std::optional<colonyDefences> defences;
  // The move checks and weighings of the fleets that look for an attack,
  // made on the first search: the ranges, black holes, stars and speeds,
  // the colonies, treasuries and the analysis's strengths they rest on do
  // not change while an empire moves its fleets (after a sneak attack has
  // declared its war).
  std::shared_ptr<attackMoveChecks> attackChecks;
  // The stars (from the last) where the empire had a fleet in the
  // analysis's table of first ships when its attacks were first searched:
  // the moves only clear entries of that table, never fill one again.
  std::vector<std::int16_t> fleetStars;
  bool fleetStarsListed = false;
  void markUnsafe(int star, int from) {
    if (star < 0 || star >= kMaxStars) return;
    for (int t = std::max(from, 0); t < 10; ++t)
      unsafe[static_cast<std::size_t>(star)][static_cast<std::size_t>(t)] = 1;
  }
  bool isUnsafe(int star, int turn) const {
    return star >= 0 && star < kMaxStars && turn >= 0 && turn < 10 &&
           unsafe[static_cast<std::size_t>(star)][static_cast<std::size_t>(turn)] != 0;
  }
};

// Calls f with the number of each ship of the list when the empire's
// ships are listed, else of each ship that passes the test, from the last
// to the first.
template <class Test, class F>
void forEachListedShip(const State& s, const aiMoveState& m, const std::vector<std::int16_t>& list,
                       Test&& test, F&& f) {
  if (m.ownShipsListed) {
    for (const std::int16_t i : list) f(static_cast<int>(i));
    return;
  }
  for (int i = nShips(s) - 1; i >= 0; --i) {
    if (test(s.Ships[static_cast<std::size_t>(i)])) f(i);
  }
}

// Calls f with the number of each of the empire's ships, from the last to
// the first.
template <class F>
void forEachOwnShip(const State& s, const aiMoveState& m, F&& f) {
  forEachListedShip(
      s, m, m.ownShips, [&](const save::Ship& sh) { return sh.Owner == m.player; }, f);
}

// Calls f with the number of each monster's ship, from the last to the first.
template <class F>
void forEachMonsterShip(const State& s, const aiMoveState& m, F&& f) {
  forEachListedShip(
      s, m, m.monsters, [](const save::Ship& sh) { return sh.Owner >= 8 && sh.Owner <= 14; }, f);
}

// The empire's ships by ascending number.
inline std::vector<std::int16_t> ownShipsByNumber(const State& s, const aiMoveState& m) {
  if (m.ownShipsListed) return {m.ownShips.rbegin(), m.ownShips.rend()};
  std::vector<std::int16_t> own;
  forEachOwnShip(s, m, [&](int i) { own.push_back(static_cast<std::int16_t>(i)); });
  std::reverse(own.begin(), own.end());
  return own;
}

// A monster (owner 8 and above) stands idle at the star.
inline bool monsterIdleAt(const State& s, const aiMoveState& m, int star) {
  if (m.ownShipsListed)
    return star >= 0 && star < kMaxStars && m.monsterAt[static_cast<std::size_t>(star)] != 0;
  for (int i = 0; i < nShips(s); ++i) {
    const save::Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Owner > 7 && sh.Status == 0 && sh.Location == star) return true;
  }
  return false;
}

// A list of ship numbers ended by -1.
using shipList = std::vector<std::int16_t>;
// A list of one ship, ended by -1, kept on the stack.
using oneShip = std::array<std::int16_t, 2>;
inline oneShip listOf(int ship) { return {static_cast<std::int16_t>(ship), -1}; }

// What a run of move checks left in rangeResidue, to be left there again
// in place of the same run: the player, and the other fields when a range
// test reached the colony search (it then writes a return address, never
// all ones).
struct rangeTrace {
  static constexpr std::int32_t kUnwritten = -0x7FFFFFFF;
  bool player = false, rest = false;
  RangeResidue residue{};
  // run() made with its trace kept in t; the residue is as it was before.
  template <class Run>
  static auto record(State& s, rangeTrace& t, Run&& run) {
    RangeResidue& r = s.rangeResidue;
    const RangeResidue before = r;
    r.player = kUnwritten;
    r.aux1Ret = 0xFFFFFFFFu;
    auto answer = run();
    t.player = r.player != kUnwritten;
    t.rest = r.aux1Ret != 0xFFFFFFFFu;
    t.residue = r;
    r = before;
    return answer;
  }
  void replay(State& s) const {
    RangeResidue& r = s.rangeResidue;
    if (player) r.player = residue.player;
    if (rest) r.rng = residue.rng, r.aux1Ret = residue.aux1Ret, r.aux1ECX = residue.aux1ECX;
  }
};

// The reads of the analysis's tables that the move kinds share.
inline std::uint16_t tableStrength(const aiArena& ai, int ship, int player, bool nebula) {
  return ai.u16(aiArena::at(nebula ? shipNebulaStrengths : shipStrengths) + ship * 16 + player * 2);
}
inline std::int64_t strengthByTurnAt(int table, int star, int owner, int player, int turn) {
  return aiArena::at(table) + star * 2560 + owner * 320 + player * 40 + turn * 4;
}
inline std::uint32_t arrivingStrength(const aiArena& ai, int star, int owner, int player,
                                      int turn) {
  return ai.u32(strengthByTurnAt(arrivingStrengths, star, owner, player, turn));
}
inline std::uint32_t possibleShipStrength(const aiArena& ai, int star, int owner, int player,
                                          int turn) {
  return ai.u32(strengthByTurnAt(possibleStrengths, star, owner, player, turn));
}
inline int starTurnsFor(const aiArena& ai, int from, int to, int player) {
  return ai.u8(aiArena::at(starTurns) + from * 576 + to * 8 + player);
}
inline std::int64_t firstShipAtPos(int owner, int place) {
  return aiArena::at(firstShipAt) + owner * 146 + place * 2;
}
inline std::int64_t playerInfoAt(int player) { return aiArena::at(playerInfo) + player * 58; }
inline std::int64_t stageWeightAt(int star, int player) {
  return aiArena::at(stageWeights) + star * 32 + player * 4;
}
// Another empire's ships are expected at the star within 9 turns (for p).
inline bool rivalsExpected(const aiArena& ai, int star, int p) {
  return ai.u8(aiArena::at(starInfo) + star * 49 + 1 + 6 * p + 5) != 0;
}

// The ship carries the extra-range special.
inline bool hasExtraRange(const save::Ship& sh) { return (sh.Design.Specials[1] & 8) != 0; }
// The star a ship stands at or is bound for.
inline int shipDestination(const save::Ship& sh) {
  return sh.Location >= 1000  ? sh.Location - 1000
         : sh.Location >= 500 ? sh.Location - 500
                              : sh.Location;
}
inline bool starIndex(const State& s, int star) { return star >= 0 && star < nStars(s); }

// Fleet moves.
void moveAIFor(Game& g, int player);
void markFleeStars(Game& g, aiMoveState& m);
shipList gatherPlayerShipsAtStar(Game& g, int player, int star);
void launchSneakAttack(Game& g, aiMoveState& m);
void moveToStagePoints(Game& g, aiMoveState& m);
void moveToUnexploredStars(Game& g, aiMoveState& m);
// A move order: the check, then the order written from it; the check's
// answer is returned.
struct shipMoveInfo;
shipMoveInfo orderShips(Game& g, std::span<const std::int16_t> ships, int star);
shipMoveInfo orderShip(Game& g, int ship, int star);

// Colony-ship routing and the helpers other move kinds share.
struct firstHop {
  int hop = -1;
  int turns = 32767;
};
firstHop moveShipsWithPossibleIntermediate(Game& g, aiMoveState& m,
                                           std::span<const std::int16_t> ships, int target);
struct enemyStrength {
  std::array<std::uint32_t, 10> arriving{};
  std::array<std::uint32_t, 10> byTurn{};
};
enemyStrength getEnemyStrengthOnTurn(Game& g, aiMoveState& m, int star);
// getEnemyStrengthOnTurn of every star, from one pass over the ships: it
// holds while only the empire's own ships move.
class enemyStrengthsByStar {
 public:
  enemyStrengthsByStar(Game& g, const aiMoveState& m);
  enemyStrength of(int star) const {
    enemyStrength e;
    if (!touched(star)) return e;
    e.arriving = arriving_[static_cast<std::size_t>(star)];
    e.byTurn[0] = e.arriving[0];
    for (std::size_t t = 1; t < 10; ++t) e.byTurn[t] = e.byTurn[t - 1] + e.arriving[t];
    return e;
  }

 private:
  bool touched(int star) const {
    return (touched_[static_cast<std::size_t>(star / 64)] >> (star % 64) & 1) != 0;
  }
  // A star's row is cleared when a ship first counts there; an untouched
  // row reads as nothing arriving.
  std::array<std::array<std::uint32_t, 10>, kMaxStars> arriving_;
  std::array<std::uint64_t, 2> touched_{};
};
std::uint16_t shipRoughStrengthAtStar(Game& g, aiMoveState& m, int ship, int star);
void assignNewColonyShipDestinations(Game& g, aiMoveState& m);
bool getBestEscortedColonyShip(Game& g, aiMoveState& m, std::vector<std::int16_t>& free, int star,
                               int limit);
// The stacks of colony ships in flight, each listed once while no ship is
// sent (clear() when one is).
struct colonyStacks;
bool getBestEscortedColonyShip(Game& g, aiMoveState& m, std::vector<std::int16_t>& free, int star,
                               int limit, const enemyStrength& enemy,
                               std::span<const std::int16_t> ownShips,
                               colonyStacks* stacks = nullptr);
void getBestUnescortedColonyShip(Game& g, aiMoveState& m, std::vector<std::int16_t>& free,
                                 int star);

// Interceptions.
int compareRatios(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
void interceptInvaders(Game& g, aiMoveState& m);
std::uint16_t shipMinStrengthVersusPlayersAtStar(Game& g, int ship, int sides, int star);
// Turns of a ship to the star through a stop-over, and the first hop (-1
// none), cached in the analysis.
int shipNTurnsToStarWithIntermediate(Game& g, int ship, int star, int* hop);
// The same for a run of asks while the stars and the analysis's range
// tables stay as they are (an empire's moves): the stars that may serve a
// ship under way as a stop-over are listed once per owner and extra range.
struct stopOverSearch {
  int turns(Game& g, int ship, int star, int* hop);
  // By the extra range (without, with): the stars in the owner's reach, and
  // those of them not barred (a black hole, a special 9, another's colony).
  int owner = -1;
  std::array<bool, 2> made{};
  std::array<std::array<std::uint64_t, 2>, 2> reach{}, open{};
};

// Attack planning.
void launchAttacks(Game& g, aiMoveState& m, int kind, int threshold);
// The colonies an attack of the player without a given target may aim at.
// They stay the same while an empire's ships are sent (sending ships
// changes no owner, treaty or reach), so its attack passes share them.
std::vector<std::int16_t> attackTargetsOf(Game& g, int player);
// Each empire's colonies and their stars, listed once for a run of moves
// in which no colony is founded, lost or moved.
struct colonyListing {
  std::array<std::array<std::uint64_t, 4>, kMaxPlayers> owned{};  // a bit per colony
  std::array<std::int16_t, kMaxColonies> star{};                  // 0 for no empire's
  explicit colonyListing(const State& s);
};
std::vector<std::int16_t> attackTargetsOf(Game& g, int player, const colonyListing& colonies);
void launchAttacks(Game& g, aiMoveState& m, int kind, int threshold,
                   std::span<const std::int16_t> targets);
struct opportunity {
  std::int16_t target = 0;
  std::int16_t bound = 0;
  std::int16_t planet = -1;
  std::int16_t worth = 0;
  std::int16_t ratio = 0;
};
void findBestAttackFromStar(Game& g, aiMoveState& m, int star, opportunity* r, int kind,
                            int threshold);
std::uint32_t computeAttackWorthiness(Game& g, aiMoveState& m, int colony, const shipList& ships,
                                      int turns, std::uint8_t& kind, std::uint8_t& done,
                                      opportunity* r, int threshold);
int nEnemyStarsReachable(Game& g, int player, int defender, int star);
std::uint16_t sateliteStrengthVsShips(Game& g, int base, int owner, int enemy);
std::uint16_t missileBaseStrength(Game& g, int owner, int enemy);
std::uint16_t phasorBaseStrength(Game& g, int owner, int enemy);
std::uint16_t fighterGarrisonStrength(Game& g, int owner, int enemy);
void findOpportunityAttackAux(Game& g, int player, int target, int bound, int star, int& planet,
                              int& worth, int& ratio);

// Transports and monsters.
void moveTransports(Game& g, aiMoveState& m);
void moveNPCs(Game& g);
int npcDest(Game& g, int ship, const std::array<std::uint8_t, kMaxStars>& taken);
void addMsgAll(Game& g, const std::array<std::uint8_t, 18>& msg);

// Colonisation.
void aiColonize(Game& g, int player);

}  // namespace starmantle::game
