// A computer empire's interceptions: the threats that the analysis expects
// at its colony stars within ten turns, the hopeless ones dropped, every
// free warship assigned to the threat it reaches first, and the ships sent
// once every remaining threat is covered. Also the exact comparison of two
// ratios that the stage points share.
#include <bit>

#include "game/ai/analysis.h"
#include "game/ai/fleets.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/galaxy/moveorders.h"

namespace starmantle::game {

// Returns -1, 0 or 1 as a/b is below, equal to or above c/d, by comparing whole parts and then
// remainders, so that no product is formed that could overflow 32 bits. For 7/2 against 10/3 both
// whole parts are 3, leaving 1/2 against 1/3. Both are now below 1, so the inverses are compared:
// 3/1 has a larger whole part than 2/1, and the answer is 1.
int compareRatios(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  // A zero denominator: x/0 with x above 0 is above every ratio with a
  // denominator and equal to another such; 0/0 is 0.
  const bool infA = b == 0 && a != 0, infC = d == 0 && c != 0;
  if (infA || infC) return infA == infC ? 0 : infA ? 1 : -1;
  if (b == 0) b = 1;
  if (d == 0) d = 1;
  while (a != 0) {
    if (c == 0) return 1;
    // Both ratios below 1: they are inverted, which reverses their order, and the sides are
    // swapped to restore it. The new denominators are the old numerators, both known to be nonzero
    // here, so the divisions stay defined.
    if (a < b) {
      if (c >= d) return -1;
      const std::uint32_t q1 = d / c, q2 = b / a;
      if (q1 < q2) return -1;
      if (q1 > q2) return 1;
      const std::uint32_t na = d % c, nb = c, nc = b % a, nd = a;
      a = na, b = nb, c = nc, d = nd;
    } else {
      if (c < d) return 1;
      const std::uint32_t q1 = a / b, q2 = c / d;
      if (q1 < q2) return -1;
      if (q1 > q2) return 1;
      a %= b, c %= d;
    }
  }
  // The left ratio has come down to 0, so the right one is either larger or equal.
  return c != 0 ? -1 : 0;
}

namespace {

// What is expected at one colony star over turns 0 to 9, with all hostile sides added together.
struct aiThreat {
  int star = 0;
  // Bit j stands for player j, and bits 8 to 14 for the monster owners of the same numbers.
  std::uint16_t sides = 0;
  std::uint8_t earliest = 255;
  // By turn. Zero means that nothing is expected by then, so a known arrival that rates no
  // strength is entered as 1.
  std::array<std::uint32_t, 10> strength{};
  std::array<std::uint8_t, 8> threatens{};
  std::array<std::uint8_t, 8> first{};
  std::uint32_t strAt(int u) const {
    return strength[static_cast<std::size_t>(std::clamp(u, 0, 9))];
  }
};

struct threatList {
  std::vector<aiThreat> list;
  std::array<std::uint8_t, kMaxStars> of{};  // the index of a star's threat, 255 none
  // Has to follow every removal from the middle of the list, because the later threats move down a
  // place.
  void reindex() {
    of.fill(255);
    for (std::size_t k = 0; k < list.size(); ++k)
      of[static_cast<std::size_t>(list[k].star)] = static_cast<std::uint8_t>(k);
  }
  // Finds the star's threat or appends an empty one. The reference is good only until another star
  // is added, since the vector may move its elements. The star must be a valid index.
  aiThreat& at(int star) {
    std::uint8_t& k = of[static_cast<std::size_t>(star)];
    if (k == 255) {
      k = static_cast<std::uint8_t>(list.size());
      list.push_back({});
      list.back().star = star;
    }
    return list[k];
  }
  // Accepts any number, so that a ship's destination can be asked about without first checking
  // that it is a star.
  bool has(int star) const {
    return star >= 0 && star < kMaxStars && of[static_cast<std::size_t>(star)] != 255;
  }
};

// Each star has 80 bytes, ten turns for each of eight owners: star 3, owner 1, turn 2 is byte 240
// + 10 + 2 = 252.
std::uint8_t arrivingFlag(const aiArena& ai, int star, int owner, int turn) {
  return ai.u8(aiArena::at(arrivingFlags) + star * 80 + owner * 10 + turn);
}

// The star whose position the ship holds, -1 none.
int starAtShip(const State& s, const Ship& sh) {
  for (int i = 0; i < nStars(s); ++i) {
    const Star& st = s.Stars[static_cast<std::size_t>(i)];
    if (st.X == sh.X && st.Y == sh.Y) return i;
  }
  return -1;
}

// A threat with players in it stays if, at one turn or more, their summed arriving strength is
// below the least strength the empire could have there against any one of them. Threats of
// monsters alone are not tested. With few set, the last threat left stays even when it fails.
void knockOutImpossibleInterceptions(Game& g, aiMoveState& m, threatList& t, bool few) {
  const aiArena& ai = arena(g);
  const int e = m.player;
  // Backwards, so that an erase does not shift the threats still to be looked at.
  for (std::size_t k = t.list.size(); k-- > 0;) {
    const aiThreat& th = t.list[k];
    bool met = (th.sides & 0xFF) == 0;
    for (int u = 0; u < 10 && !met; ++u) {
      std::uint32_t sum = 0, least = 0xFFFFFFFF;
      for (int j = 0; j < kMaxPlayers; ++j) {
        if (th.threatens[static_cast<std::size_t>(j)] == 0) continue;
        sum += arrivingStrength(ai, th.star, j, e, u);
        least = std::min(least, possibleShipStrength(ai, th.star, e, j, u));
      }
      met = sum < least;
    }
    if (met || (few && t.list.size() == 1)) continue;
    // The star is read before the erase, as th refers into the list.
    m.markUnsafe(th.star, 0);
    t.list.erase(t.list.begin() + static_cast<std::ptrdiff_t>(k));
  }
  t.reindex();
}

// Collects the ships that can be ordered and whose mission allows a diversion, and also those that
// cannot be ordered but already head for a threatened star. The latter count as strength on
// arrival and are passed over when orders are given.
std::vector<std::int16_t> gatherInterceptingShips(Game& g, aiMoveState& m, const threatList& t) {
  const State& s = *g.state;
  const aiArena& ai = arena(g);
  std::vector<std::int16_t> out;
  for (int i = std::clamp<int>(ai.nAllShips, 0, kMaxShips) - 1; i >= 0; --i) {
    const int id = ai.u16(aiArena::at(allShips) + i * 2);
    const Ship& sh = s.ship(id);
    if (sh.Owner != m.player) continue;
    if (canOrderShip(s, id)) {
      if (sh.AIMission == 0 || sh.AIMission == 3 || sh.AIMission == 5 || sh.AIMission == 7)
        out.push_back(static_cast<std::int16_t>(id));
    } else if (t.has(shipDestination(sh))) {
      out.push_back(static_cast<std::int16_t>(id));
    }
  }
  return out;
}

int shipTurnsVia(Game& g, int ship, int target, int* hop, stopOverSearch* kept);

// The defaults mean no assignment: 10 turns is past the horizon, so a way of under 10 wins, and a
// hop of 255 fails the range check before a move.
struct interceptor {
  int target = -1;  // threat index
  int hop = 255;
  int turns = 10;
};

// Works in rounds. Each assigns every ship afresh and checks that the threats are covered; if one
// is not, the last threat in the list is given up, whichever one fell short, and the next round
// begins. With few set nothing is given up. Take one ship at star 0, with threats at star 3
// (listed first) and star 0: it picks star 0, star 3 is uncovered, star 0's threat is dropped, and
// the second round assigns the ship to star 3.
void interceptions(Game& g, aiMoveState& m, threatList& t, bool few) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  const int e = m.player;
  const std::vector<std::int16_t> ships = gatherInterceptingShips(g, m, t);
  std::vector<interceptor> c(ships.size());
  // By threat: the rounds below only drop the last threat of the list, so
  // a threat keeps its place in it.
  const std::size_t threats = t.list.size();
  // For each threat and turn, the least strength of the ships assigned that will have arrived by
  // then.
  std::vector<std::array<std::uint32_t, 10>> assigned(threats);
  std::vector<int> ready(threats);
  // An interceptor's least strength and way to a threat's star, which the
  // rounds of assignment ask again and again; a threat's sides never change.
  struct way {
    bool known = false;
    std::uint16_t least = 0;
    int turns = 0, hop = -1;
  };
  std::vector<way> ways(ships.size() * threats);
  stopOverSearch stopOvers;
  while (!t.list.empty()) {
    for (auto& x : c) x = {};
    for (auto& a : assigned) a.fill(0);
    // The order matters: a ship's strength is added before the next one chooses, and it can tip a
    // tie between two threats.
    for (std::size_t i = ships.size(); i-- > 0;) {
      const int id = ships[i];
      const Ship& sh = s.ship(id);
      interceptor& x = c[i];
      way* const mine = ways.data() + i * threats;
      for (std::size_t k = t.list.size(); k-- > 0;) {
        const aiThreat& th = t.list[k];
        const int st = th.star;
        way& w = mine[k];
        if (!w.known) {
          w.known = true;
          w.least = shipMinStrengthVersusPlayersAtStar(g, id, th.sides, st);
          // A location above 71 is not a star, so the way is searched for the ship itself;
          // otherwise the turns from star to star serve.
          w.turns = sh.Location > 71 ? stopOvers.turns(g, id, st, &w.hop)
                                     : playerNTurnsFromStarToStarWithIntermediate(
                                           g, e, sh.Location, st, &w.hop, hasExtraRange(sh));
        }
        const int hop = w.hop, turns = w.turns;
        if (turns >= 10) continue;
        bool wins = turns < x.turns || (turns == x.turns && x.target < 0);
        // Equally near threats are compared at the first turn, from the arrival on, when either
        // has strength. One that is there alone wins; if both are, the one covered to the smaller
        // share wins. With 30 assigned against 100 here and 20 against 40 at the best so far,
        // 30/100 is below 20/40 and this threat takes the ship. An exact tie keeps the earlier
        // choice.
        if (!wins && turns == x.turns) {
          const auto b = static_cast<std::size_t>(x.target);
          const aiThreat& best = t.list[b];
          int h = turns;
          while (h <= 9 && th.strAt(h) == 0 && best.strAt(h) == 0) ++h;
          if (h <= 9 && th.strAt(h) != 0) {
            wins = best.strAt(h) == 0 ||
                   compareRatios(assigned[k][static_cast<std::size_t>(h)], th.strAt(h),
                                 assigned[b][static_cast<std::size_t>(h)], best.strAt(h)) == -1;
          }
        }
        if (wins) x = {static_cast<int>(k), hop, turns};
      }
      if (x.target < 0) continue;
      const auto k = static_cast<std::size_t>(x.target);
      // The ship counts from its arrival onwards: 40 arriving at turn 3 is added to turns 3 to 9.
      for (int u = x.turns; u < 10; ++u) assigned[k][static_cast<std::size_t>(u)] += mine[k].least;
    }
    bool uncovered = false;
    for (std::size_t k = t.list.size(); k-- > 0;) {
      const aiThreat& th = t.list[k];
      const auto st = static_cast<std::size_t>(th.star);
      // The turn by which the assigned strength is overwhelming, or 10 if it never is. Ships that
      // need longer than this are not sent.
      ready[k] = 10;
      bool matched = false;
      for (int u = 0; u < 10 && ready[k] == 10; ++u) {
        // Turns before the threat appears cannot count as matched, or zero against zero would
        // cover it at once. A threat with no strength even at turn 9 is let through and is matched
        // at turn 0.
        if (th.strAt(u) == 0 && th.strAt(9) != 0) continue;
        const std::uint32_t a = assigned[k][static_cast<std::size_t>(u)];
        // Only the first turn of sufficient strength is recorded for the star; the orders below
        // use it to hold back ships that would come early.
        if (a >= th.strAt(u) && !matched) {
          arena(g).interceptStack[st] = static_cast<std::uint8_t>(u);
          matched = true;
        }
        // Well beyond a match: against a strength of 10 it takes more than 4 * 12 = 48.
        if (a > 4 * (th.strAt(u) + 2)) ready[k] = u;
      }
      // With few set an uncovered threat stays in the list, and its star's entry in interceptStack
      // keeps the value it had.
      if (!matched && !few) {
        arena(g).interceptStack[st] = 255;
        uncovered = true;
      }
    }
    if (uncovered) {
      t.list.pop_back();
      t.reindex();
      continue;
    }
    for (std::size_t i = ships.size(); i-- > 0;) {
      const int id = ships[i];
      const interceptor& x = c[i];
      // Leaves out ships without a threat or a star to go to, and those gathered only for the
      // strength they bring.
      if (x.target < 0 || x.hop < 0 || x.hop > 71 || !canOrderShip(s, id)) continue;
      const auto k = static_cast<std::size_t>(x.target);
      const auto st = static_cast<std::size_t>(t.list[k].star);
      const oneShip one = listOf(id);
      const shipMoveInfo info = shipsTryToMoveTo(g, one, x.hop);
      if (info.turns > ready[k]) continue;
      Ship& sh = *s.shipAt(id);
      // Set even when the ship then stays where it is, so it is marked as an interceptor while it
      // waits.
      sh.AIMission = 5;
      bool ordered = true;
      // With a match at turn 4 and a trip of 2 turns the ship waits; with a match at turn 2 it
      // leaves.
      if (info.turns < arena(g).interceptStack[st]) {
        // It would come early: only a ship already in flight keeps going.
        if (sh.Status == 2) {
          // Takes the ship back to status 0 at the star whose position it holds, instead of
          // sending it.
          const int here = starAtShip(s, sh);
          if (here >= 0) sh.Location = static_cast<std::int16_t>(here);
          sh.Status = 0;
          ordered = false;
        } else if (sh.Status != 1) {
          ordered = false;
        }
      }
      if (!ordered) continue;
      makeShipsMoveTo(g, one, x.hop, info);
      const int here = starAtShip(s, sh);
      if (here >= 0) ai.setU16(firstShipAtPos(e, here), 0xFFFF);
    }
    return;
  }
}

}  // namespace

// The ship's strength against whichever of the sides it does worst against, so that coverage is
// not overestimated. The start value of 32767 caps the result, is the answer for no sides at all,
// and keeps it within 16 bits.
std::uint16_t shipMinStrengthVersusPlayersAtStar(Game& g, int ship, int sides, int star) {
  const State& s = *g.state;
  const aiArena& ai = arena(g);
  const bool nebula = s.star(star).InNebula != 0;
  std::uint32_t least = 32767;
  for (int j = 0; j < kMaxPlayers; ++j) {
    if (sides >> j & 1) least = std::min<std::uint32_t>(least, tableStrength(ai, ship, j, nebula));
  }
  for (int i = 0; i < 7; ++i) {
    if ((sides >> (8 + i) & 1) == 0) continue;
    const int owner = 8 + i;
    least = std::min(least, nebula ? shipStrengthVsShield(g, ship, owner, 0)
                                   : shipStrengthVsShips(g, ship, owner));
  }
  return static_cast<std::uint16_t>(least);
}

// Gives the turns to the target and sets hop to the star to head for first, or -1 for none. Each
// uncached search of a ship under way rebuilds the sets of usable stars.
int shipNTurnsToStarWithIntermediate(Game& g, int ship, int target, int* hop) {
  return shipTurnsVia(g, ship, target, hop, nullptr);
}

// The same answer, but the sets of usable stars stay in this object between calls. They depend on
// the owner and the extra range only, so they serve all of an owner's ships as long as the range
// tables do not change.
int stopOverSearch::turns(Game& g, int ship, int star, int* hop) {
  return shipTurnsVia(g, ship, star, hop, this);
}

namespace {

// Answers are cached in two bytes per ship and target, turns and then stop-over: ship 2, target 5
// is at 2 * 144 + 5 * 2 = 298. A stop-over byte of 255 means not yet worked out, which is why no
// stop-over is stored as 72.
int shipTurnsVia(Game& g, int ship, int target, int* hop, stopOverSearch* kept) {
  const State& s = *g.state;
  aiArena& ai = arena(g);
  const Ship& sh = s.ship(ship);
  const int o = sh.Owner;
  const std::int64_t at = aiArena::at(shipViaTurns) + ship * 144 + target * 2;
  if (ai.u8(at + 1) == 255) {
    int best = 255, via = 72;
    if (sh.Location >= 72 && sh.Location <= 999) {
      // Negative for locations below 500, so each use of it as an index is preceded by a range
      // check.
      const int dest = sh.Location - 500;
      // The stars that may serve, highest first: their entries of table 8
      // are made before they are read.
      const auto bit = [](int i) { return std::uint64_t{1} << (i % 64); };
      stopOverSearch fresh;
      stopOverSearch& w = kept != nullptr ? *kept : fresh;
      // The kept sets belong to one owner; another owner's ship starts them again.
      if (w.owner != o) w = {}, w.owner = o;
      const std::size_t extra = hasExtraRange(sh) ? 1 : 0;
      auto& reach = w.reach[extra];
      auto& open = w.open[extra];
      // Built once with and once without the extra range. The set reach holds every star in range;
      // open leaves out those unfit for a stop-over, among them stars colonised only by others.
      if (!w.made[extra]) {
        w.made[extra] = true;
        for (int i = nStars(s) - 1; i >= 0; --i) {
          if (!(ai.inRange(i, o) || (ai.inExtendedRange(i, o) && extra != 0))) continue;
          reach[static_cast<std::size_t>(i / 64)] |= bit(i);
          const Star& st = s.Stars[static_cast<std::size_t>(i)];
          if (st.SpectralClass == 6 || st.Special == 9 ||
              (st.ColonyOwners != 0 && (o < 0 || o > 7 || (st.ColonyOwners >> o & 1) == 0)))
            continue;
          open[static_cast<std::size_t>(i / 64)] |= bit(i);
        }
      }
      std::array<std::uint64_t, 2> stars = open;
      // The target and the present destination may serve even when they are unfit as stop-overs,
      // provided they are in range.
      for (const int i : {target, dest}) {
        if (i >= 0 && i < kMaxStars)
          stars[static_cast<std::size_t>(i / 64)] |= reach[static_cast<std::size_t>(i / 64)] & bit(i);
      }
      // The search below takes the first star (highest first) of cost 1 or
      // less, else the first of the least cost. A star's cost is at least
      // its turns to the target, so once the destination's cost c is known
      // (its entry, the ETA, is there from the start), only the stars
      // before it of turns up to max(c, 1), and those after it of turns
      // below c when c is 2 or more, can decide: the others' entries are
      // not made.
      const auto cost = [&](int i) {
        return starTurnsFor(ai, i, target, o) + ai.u8(aiArena::at(shipStarTurns) + ship * 72 + i);
      };
      // blackHoleBlocksPoints from the ship, over the black holes listed on
      // the first test.
      std::array<std::uint8_t, kMaxStars> holes;
      // -1 until the list is made, which tells it apart from a list of no black holes.
      int nHoles = -1;
      const auto blocked = [&](const Star& to) {
        if (sh.X == to.X && sh.Y == to.Y) return false;
        if (nHoles < 0) nHoles = listBlackHoles(s, holes);
        for (int k = 0; k < nHoles; ++k) {
          const Star& h = s.Stars[static_cast<std::size_t>(holes[static_cast<std::size_t>(k)])];
          if (pointWithinDOfSeg(h.X, h.Y, 45, sh.X, sh.Y, to.X, to.Y)) return true;
        }
        return false;
      };
      int clear = -1;  // the destination, when it lies clear of black holes
      if (dest >= 0 && dest < kMaxStars && (stars[static_cast<std::size_t>(dest / 64)] & bit(dest))) {
        std::array<std::uint64_t, 2> one{};
        one[static_cast<std::size_t>(dest / 64)] = bit(dest);
        makeShipStarTurns(g, ship, one);
        const Star& d = s.Stars[static_cast<std::size_t>(dest)];
        const int c = cost(dest);
        // Only a destination that could itself be chosen may rule out other stars; if it is
        // blocked, all of them stay in.
        if (c < best && !blocked(d)) {
          clear = dest;
          for (std::size_t w = 0; w < 2; ++w) {
            for (std::uint64_t left = stars[w]; left != 0; left &= left - 1) {
              const int i = static_cast<int>(w * 64) + std::countr_zero(left);
              const int turns = starTurnsFor(ai, i, target, o);
              // With destination 20 at cost 5, star 30 at 5 turns stays, because it is met first
              // and would win a tie, while star 10 at 5 turns goes, because it would have to be
              // below 5.
              if (i > dest ? turns > std::max(c, 1) : i < dest && (c < 2 || turns >= c))
                stars[w] &= ~bit(i);
            }
          }
        }
      }
      makeShipStarTurns(g, ship, stars);
      for (std::size_t w = 2; w-- > 0 && best >= 2;) {
        for (std::uint64_t left = stars[w]; left != 0 && best >= 2;) {
          // Takes the highest star left in the word: with bits 3 and 10 set there are 53 leading
          // zeros, and 63 - 53 gives 10.
          const int i = static_cast<int>(w * 64) + 63 - std::countl_zero(left);
          left &= ~(std::uint64_t{1} << (i % 64));
          const Star& st = s.Stars[static_cast<std::size_t>(i)];
          const int c = cost(i);
          // The black-hole test last: a star that could not win needs none.
          if (c >= best || (i != clear && blocked(st))) continue;
          best = c, via = i;
        }
      }
    } else {
      int from = sh.Location;
      if (from >= kMaxStars) from = starAtShip(s, sh);
      int first = -1;
      best =
          playerNTurnsFromStarToStarWithIntermediate(g, o, from, target, &first, hasExtraRange(sh));
      via = first < 0 ? 72 : first;
    }
    // The next analysis, made in this block, fills again only the rows
    // written; a write outside the ship's row may land anywhere in it.
    if (ai.starTurnsKept) {
      if (ship >= 0 && ship < kMaxShips && target >= 0 && target < kMaxStars)
        ai.starTurnsKept->shipViaRowsWritten[static_cast<std::size_t>(ship / 64)] |=
            std::uint64_t{1} << (ship % 64);
      else
        ai.starTurnsKept->forgetBlock();
    }
    ai.setU8(at, static_cast<std::uint32_t>(best));
    ai.setU8(at + 1, static_cast<std::uint32_t>(via));
  }
  if (hop != nullptr) {
    const int v = ai.u8(at + 1);
    *hop = v > 71 ? -1 : v;
  }
  return ai.u8(at);
}

}  // namespace

// Lists the threats of players, then those of monsters, before the hopeless ones are dropped and
// the rest are met. The order of the list matters, as threats are given up from its end: stars
// threatened only by monsters go first, then the players' from the lowest star up.
void interceptInvaders(Game& g, aiMoveState& m) {
  const State& s = *g.state;
  const aiArena& ai = arena(g);
  const int e = m.player;
  threatList t;
  t.of.fill(255);
  for (int st = nStars(s) - 1; st >= 0; --st) {
    if ((s.Stars[static_cast<std::size_t>(st)].ColonyOwners >> e & 1) == 0) continue;
    for (int j = nPlayers(s) - 1; j >= 0; --j) {
      // The flag at turn 9 also guarantees that the search for the first flagged turn below ends
      // within the ten turns.
      if (j == e || arrivingFlag(ai, st, j, 9) == 0) continue;
      if (arrivingFlag(ai, st, j, 0) == 0 && ai.u8(aiArena::at(visibleShips) + st * 8 + j) == 0)
        continue;
      int first = 0;
      while (arrivingFlag(ai, st, j, first) == 0) ++first;
      aiThreat& th = t.at(st);
      th.sides |= static_cast<std::uint16_t>(1 << j);
      th.earliest = static_cast<std::uint8_t>(std::min<int>(th.earliest, first));
      for (int u = first; u < 10; ++u)
        th.strength[static_cast<std::size_t>(u)] += arrivingStrength(ai, st, j, e, u);
      th.threatens[static_cast<std::size_t>(j)] = 1;
      th.first[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(first);
    }
    if (!t.has(st)) continue;
    aiThreat& th = t.at(st);
    // Raises a zero to 1 from the earliest arrival on, because a strength of 0 is taken later to
    // mean that nothing has come yet.
    for (int u = th.earliest; u < 10; ++u) {
      if (th.strength[static_cast<std::size_t>(u)] == 0)
        th.strength[static_cast<std::size_t>(u)] = 1;
    }
  }
  // Made on the first monster that heads for one of the empire's stars.
  std::array<std::array<std::uint32_t, kMaxStars>, 7> monster;
  std::array<std::array<std::uint8_t, kMaxStars>, 7> monsterFirst;
  bool anyMonster = false;
  forEachMonsterShip(s, m, [&](int i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Owner < 8 || sh.Owner > 14 || sh.Design.FTLSpeed == 0 || sh.Status > 2) return;
    const int st = shipDestination(sh);
    if (!starIndex(s, st) || (s.Stars[static_cast<std::size_t>(st)].ColonyOwners >> e & 1) == 0)
      return;
    // The two tables are filled only when needed and hold no defined values before that;
    // anyMonster guards their reading as well.
    if (!anyMonster) {
      for (auto& v : monster) v.fill(0);
      for (auto& f : monsterFirst) f.fill(255);
    }
    auto& sum = monster[static_cast<std::size_t>(sh.Owner - 8)][static_cast<std::size_t>(st)];
    sum += shipStrengthVsShips(g, i, e);
    // A zero sum would be passed over below as no monster at all.
    if (sum == 0) sum = 1;
    auto& f = monsterFirst[static_cast<std::size_t>(sh.Owner - 8)][static_cast<std::size_t>(st)];
    f = static_cast<std::uint8_t>(std::min<int>(f, sh.Status == 0 ? 0 : sh.ETA));
    anyMonster = true;
  });
  if (anyMonster) {
    for (int i = 6; i >= 0; --i) {
      for (int st = nStars(s) - 1; st >= 0; --st) {
        const std::uint32_t v = monster[static_cast<std::size_t>(i)][static_cast<std::size_t>(st)];
        if (v == 0) continue;
        aiThreat& th = t.at(st);
        th.sides |= static_cast<std::uint16_t>(1 << (8 + i));
        th.earliest = std::min(
            th.earliest, monsterFirst[static_cast<std::size_t>(i)][static_cast<std::size_t>(st)]);
        // An arrival at turn 10 or later adds no strength, but the star still has its threat and
        // its side.
        for (int u = std::min<int>(th.earliest, 10); u < 10; ++u)
          th.strength[static_cast<std::size_t>(u)] += v;
      }
    }
  }
  if (t.list.empty()) return;
  // With a count below 4, no threat is given up for want of cover, and the last one is not dropped
  // as hopeless.
  const bool few = static_cast<std::int16_t>(ai.u16(playerInfoAt(e) + 6)) < 4;
  knockOutImpossibleInterceptions(g, m, t, few);
  interceptions(g, m, t, few);
}

}  // namespace starmantle::game
