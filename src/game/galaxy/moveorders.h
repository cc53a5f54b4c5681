#pragma once

// Movement, distance and range: parsecs between points and stars, black
// holes across a path, nebulas, one turn of movement, an empire's fuel
// range, and the move check and move order that every source of moves goes
// through. Integer arithmetic on the state's 16-bit map coordinates only;
// nothing here draws from the random sequence.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.h"
#include "game/galaxy/colony_star_index.h"
#include "save/records.h"

namespace starmantle::game {

struct Game;
struct State;

// The outcome of a move check, 13 one-byte fields in the classic order.
struct shipMoveInfo {
  std::uint8_t blocked = 0;  // a black hole blocks the path
  std::uint8_t noFuel = 0;   // never set by the move check
  std::uint8_t noFTL = 0;    // the owner has no faster-than-light speed
  std::int8_t turns = 0;     // -1 when the ships cannot go, 0 when already there
  std::uint8_t canMove = 0;
  std::uint8_t outOfRange = 0;
  std::uint8_t navigator = 0;
  std::int8_t speed = 0;  // parsecs per turn; -1 for a one-jump move
  std::uint8_t parsecsShort = 0;
  std::uint8_t wormhole = 0;
  std::uint8_t jumpgate = 0;
  std::uint8_t stargate = 0;
  std::uint8_t flux = 0;
  bool operator==(const shipMoveInfo&) const = default;
};
static_assert(sizeof(shipMoveInfo) == 13);

// The largest r with r * r <= v, found by halving [0, 256) for v up to
// 0xFFFF and [256, 65535) above; 65535 from 65535 * 65535 on.
std::uint32_t bisectSqrt(std::uint32_t v);

// Parsecs (30 map units each) between two points, rounded up.
int parsecsBetweenPoints(int x1, int y1, int x2, int y2);
// Parsecs between two stars; an index outside 0..71 is a star at (0, 0).
int parsecsBetweenStars(Game& g, int a, int b);
// Byte n of the star's 113-byte packed save form, 0 from 113 on.
std::uint8_t starByte(const save::Star& star, int n);
// Whether the path from the star to star j is blocked; j of 72 and above
// reads the bytes that follow the nine-byte array.
bool blackHoleBit(const save::Star& star, int j);
// Whether (px, py) lies within D of the segment (x1, y1)-(x2, y2).
bool pointWithinDOfSeg(int px, int py, int D, int x1, int y1, int x2, int y2);
// A black hole lies within 45 map units of the path.
bool blackHoleBlocksPoints(const State& s, int x1, int y1, int x2, int y2);
// The black holes among the stars into `out`, lowest first: how many.
int listBlackHoles(const State& s, std::array<std::uint8_t, 72>& out);

// The bytes of nebula n's shape (an entry of STARBG.LBX), or none.
std::optional<ByteSpan> nebulaBitmap(Game& g, int n);
bool pointIsInNebulaN(Game& g, int x, int y, int n);
bool pointIsInSomeNebula(Game& g, int x, int y);

// The nebulas' bitmaps, each looked up the first time a point needs it: a
// flight's points are all tested against the same few pictures.
class nebulaMaps {
 public:
  static constexpr int kNebulas = 4;  // the state's table of nebulas
  explicit nebulaMaps(Game& g) : g_(g) {}
  bool inNebula(int x, int y, int n);
  bool inSome(int x, int y);
  // The points that inNebula may find in nebula n (an empty box for none).
  struct box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool meets(const box& o) const {
      return x0 <= x1 && o.x0 <= x1 && x0 <= o.x1 && o.y0 <= y1 && y0 <= o.y1;
    }
  };
  box reach(int n);

 private:
  Game& g_;
  std::array<bool, kNebulas> fetched_{};
  std::array<std::optional<ByteSpan>, kNebulas> bitmaps_{};
};

// One turn of straight movement of empire p from (x0, y0) toward the star
// at speed parsecs per turn. The nebula stop is asked only when nebula is
// given; both flags tell why movement stopped early.
void movePlayer1TurnToStar(Game& g, int p, int x0, int y0, int star, int speed, std::int16_t& outX,
                           std::int16_t& outY, bool* nebula, bool& interdicted);
// The same for one of a flight's turns, with the flight's bitmaps.
void movePlayer1TurnToStar(Game& g, nebulaMaps& maps, int p, int x0, int y0, int star, int speed,
                           std::int16_t& outX, std::int16_t& outY, bool* nebula,
                           bool& interdicted);

// How many one-turn moves (movePlayer1TurnToStar, the nebulas stopping
// them when nebulaStops) take empire p from (x0, y0) onto the star: at
// least 1, at most kMaxFlightMoves. A flight depends only on its two ends,
// the speed, whether another empire guards the star and the nebulas, so
// the answers of flights that may be stopped on the way are kept in the
// Game (a bounded number of them) for as long as the nebulas stay as they
// are.
inline constexpr int kMaxFlightMoves = 100000;
int flightMoves(Game& g, int p, int x0, int y0, int star, int speed, bool nebulaStops);
// The same with the Game's kept flights looked up once for a run of
// flights over unchanged nebulas: *kept is set at the first flight.
struct flightMemo;
int flightMoves(Game& g, flightMemo** kept, int p, int x0, int y0, int star, int speed,
                bool nebulaStops);

class rangeMemo;
bool starInRangeOfPlayerAux1(const State& s, int star, int p, int range);
// With kept given, the Aux1 answers come from it.
bool starInRangeOfPlayerAux2(State& s, int star, int p, int range, rangeMemo* kept = nullptr);
bool starInRangeOfPlayer(State& s, int star, int p, int range, rangeMemo* kept = nullptr);
// starInRangeOfPlayer answered once per star, empire and range for a run of
// tests over an unchanged galaxy (colony owners, treaties, wormholes and
// visits as they were at the first test); each answer leaves behind in
// rangeResidue what the test itself would have. The stars' places and
// black holes are gathered once for the move checks made with it.
class rangeMemo {
 public:
  // The slots are not cleared: only the first answered_ (nearKnown_) of a
  // star's are read, and each is written before it is counted.
  rangeMemo() {}
  bool inRange(State& s, int star, int p, int range);
  bool aux1(const State& s, int star, int p, int range);
  struct starPlaces {
    int stars;
    std::array<std::int16_t, 72> x, y;
    int nBlackHoles;
    std::array<std::uint8_t, 72> blackHoles;  // lowest first
  };
  const starPlaces& places(const State& s);

 private:
  std::optional<starPlaces> places_;
  struct answer {
    std::int32_t range;
    bool result;
    bool aux1;  // the test reached starInRangeOfPlayerAux1
    std::int32_t player, rng;
    std::uint32_t aux1Ret, aux1ECX;
  };
  std::array<std::array<std::array<answer, 2>, 72>, 8> answers_;  // [empire][star]
  std::array<std::array<std::uint8_t, 72>, 8> answered_{};
  struct near {
    std::int32_t range;
    bool result;
  };
  std::array<std::array<std::array<near, 2>, 72>, 8> aux1_;
  std::array<std::array<std::uint8_t, 72>, 8> nearKnown_{};
  // Each empire's colony stars, gathered at the first nearness test.
  std::optional<colonyStarIndex> colonies_;
};
// The nearest other colony star of p whose path to the star is not
// blocked; -1 for none.
int closestOtherColonyStar(const State& s, int p, int star);
// A leader's level 0..5 from its experience.
int ownedOfficerLevel(const State& s, int leader);

// The move check of a group of ships (ended by -1 or by the list's end) to
// star d, and the move order that writes it into the ships.
shipMoveInfo shipsTryToMoveTo(Game& g, std::span<const std::int16_t> ships, int d);
// The same check of one group to star after star: what depends on the
// group alone (owner, speeds, range, navigator, starting point and the
// black holes around it) is worked out once. The galaxy must stay as it is
// while the checks are made; with kept given, the range answers come from it.
class shipMoveCheck {
 public:
  shipMoveCheck(Game& g, std::span<const std::int16_t> ships, rangeMemo* kept = nullptr);
  struct group;
  // The check of a group as of() gave it, over the galaxy as it is now.
  shipMoveCheck(Game& g, const group& k, rangeMemo* kept = nullptr);
  shipMoveInfo to(int d);
  // Only the turns of the check to star d (-1 when the ships cannot go):
  // the same range test is made, but no flight is flown for a move that
  // cannot be made and the parsecs short of range are not looked for.
  int turnsTo(int d);

  // What the answers rest on besides the star: over an unchanged galaxy,
  // two checks of equal groups answer every star alike.
  struct group {
    int owner = 0, range = 0, navigator = 0, x = 0, y = 0;
    bool operator==(const group&) const = default;
  };
  group of() const { return {o_, range_, N_, x0_, y0_}; }
  // The group of a list of ships (as a check of it would have it).
  static group groupOf(const State& s, std::span<const std::int16_t> ships);

 private:
  bool blackHoleOnPath(int x, int y) const;
  // The answers made before the range test (a flux storm, a dimensional
  // portal), if the check ends there.
  std::optional<shipMoveInfo> early(int d) const;
  bool inRange(int d);
  shipMoveInfo check(int d, bool whole);
  // The owner's speed, the star at the starting point and the black holes.
  // hint: a star the group may stand at, tried first (-1 none).
  void place(rangeMemo* kept, int hint = -1);

  Game& g_;
  rangeMemo* kept_;
  bool some_ = false;  // the list names at least one ship
  int o_ = 0;          // the first ship's owner
  int F_ = 0;          // the owner's FTL speed
  int range_ = 30000;  // the shortest fuel range of the group
  int N_ = 0;          // the best navigator's bonus
  int x0_ = 0, y0_ = 0;
  int j_ = -1;  // the star the group is at, -1 when between stars
  flightMemo* flights_ = nullptr;  // the Game's kept flights, once looked up
  std::array<std::uint8_t, 72> blackHoles_{};
  int nBlackHoles_ = 0;
};
void makeShipsMoveTo(Game& g, std::span<const std::int16_t> ships, int d, const shipMoveInfo& info);

// Whether the ship can be given orders now, and whether it is also the
// local player's.
bool canOrderShip(const State& s, int ship);
bool shipCanBeSelected(Game& g, int ship);

}  // namespace starmantle::game
