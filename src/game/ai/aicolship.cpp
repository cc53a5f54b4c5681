// A computer empire's colony ships: the most valuable colonisable planets
// first, alone where the way is safe, escorted by warships from their star
// where rivals threaten, and to a well-defended stage star when no target
// is left. Also the helpers the other move kinds share: the first hop of a
// route through an own colony star, the enemy strength expected at a star
// and a ship's rough strength there.
#include <bitset>
#include <optional>
#include <span>

#include "clib/qsort.h"
#include "game/ai/fleets.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/random_helpers.h"

namespace starmantle::game {

firstHop moveShipsWithPossibleIntermediate(Game& g, aiMoveState& m,
                                           std::span<const std::int16_t> ships, int target) {
  State& s = *g.state;
  firstHop out;
  if (ships.empty() || ships[0] < 0) return out;
  // The group's check from where it stands, for the direct move and every
  // first leg; the second legs' groups stand at the stop-over for them.
  shipMoveCheck here(g, ships);
  rangeTrace toTarget;
  const shipMoveInfo direct = rangeTrace::record(s, toTarget, [&] { return here.to(target); });
  toTarget.replay(s);
  if (direct.canMove) return {target, direct.turns};
  // Out of range from where it stands, the target is so from every
  // stop-over (the range rests on the group and the colonies alone): no
  // second leg can be made, and each first and second leg leaves only its
  // range test's trace, the second the direct move's.
  const bool outOfReach = direct.outOfRange != 0 && target != s.NumStars;
  const int from = s.ship(ships[0]).Location;
  int best = 32767;
  std::array<bool, kMaxStars> tried{};
  struct place {
    std::int16_t location, x, y;
  };
  std::vector<place> kept;
  for (int c = nColonies(s) - 1; c >= 0; --c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner != m.player) continue;
    const int cs = s.planet(col.Planet).Star;
    // A second colony at a star gives the same totals, which never win.
    if (cs == from || cs == target || !starIndex(s, cs) || tried[static_cast<std::size_t>(cs)])
      continue;
    tried[static_cast<std::size_t>(cs)] = true;
    if (best <= 1) continue;
    const shipMoveInfo first = here.to(cs);
    if (!first.canMove) continue;
    if (outOfReach) {
      toTarget.replay(s);
      continue;
    }
    kept.clear();
    const Star& at = s.Stars[static_cast<std::size_t>(cs)];
    for (std::int16_t id : ships) {
      if (id < 0) break;
      Ship& sh = *s.shipAt(id);
      kept.push_back({sh.Location, sh.X, sh.Y});
      sh.Location = static_cast<std::int16_t>(cs);
      sh.X = at.X;
      sh.Y = at.Y;
    }
    const shipMoveInfo second = shipsTryToMoveTo(g, ships, target);
    for (std::size_t k = 0; k < kept.size(); ++k) {
      Ship& sh = *s.shipAt(ships[k]);
      sh.Location = kept[k].location;
      sh.X = kept[k].x;
      sh.Y = kept[k].y;
    }
    if (second.canMove && first.turns + second.turns < best) {
      best = first.turns + second.turns;
      out.hop = cs;
    }
  }
  if (out.hop >= 0) out.turns = best;
  return out;
}

enemyStrengthsByStar::enemyStrengthsByStar(Game& g, const aiMoveState& m) {
  const State& s = *g.state;
  const aiArena& ai = arena(g);
  const auto count = [&](int i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Owner == m.player || sh.Status > 2) return;
    // At a star, or bound for it within 9 turns.
    int star = sh.Location;
    std::size_t t = 0;
    if (star < 0 || star >= kMaxStars) {
      if (sh.ETA > 9) return;
      star -= star >= 1000 ? 1000 : 500;
      if (star < 0 || star >= kMaxStars) return;
      t = sh.ETA;
    }
    const bool nebula = s.Stars[static_cast<std::size_t>(star)].InNebula != 0;
    if (!touched(star)) {
      arriving_[static_cast<std::size_t>(star)].fill(0);
      touched_[static_cast<std::size_t>(star / 64)] |= std::uint64_t{1} << (star % 64);
    }
    arriving_[static_cast<std::size_t>(star)][t] += tableStrength(ai, i, m.player, nebula);
  };
  // The sums do not depend on the order of the ships.
  if (m.live != nullptr) {
    for (const std::int16_t i : *m.live) count(i);
  } else {
    for (int i = nShips(s) - 1; i >= 0; --i) count(i);
  }
}

enemyStrength getEnemyStrengthOnTurn(Game& g, aiMoveState& m, int star) {
  (void)g.state->star(star);
  return enemyStrengthsByStar(g, m).of(star);
}

std::uint16_t shipRoughStrengthAtStar(Game& g, aiMoveState& m, int ship, int star) {
  const State& s = *g.state;
  const aiArena& ai = arena(g);
  const int e = m.player;
  const bool nebula = s.star(star).InNebula != 0;
  std::uint32_t n = 0, nearSum = 0, nearLeast = 0xFFFF, knownSum = 0, knownLeast = 0xFFFF;
  // The empires' reach of the star, read once.
  const unsigned extended = ai.u8(aiArena::at(extendedRangeMask) + star);
  const unsigned normal = ai.u8(aiArena::at(rangeMask) + star);
  // The ship's row of strengths, read in place when it lies in the block.
  const std::int64_t row =
      aiArena::at(nebula ? shipNebulaStrengths : shipStrengths) + std::int64_t{ship} * 16;
  const std::uint8_t* const inPlace = ai.inside(row, 16) ? ai.mem.data() + row : nullptr;
  for (int i = nPlayers(s) - 1; i >= 0; --i) {
    if (i == e) continue;
    const std::uint32_t l =
        inPlace != nullptr ? static_cast<std::uint32_t>(inPlace[2 * i] | inPlace[2 * i + 1] << 8)
                           : tableStrength(ai, ship, i, nebula);
    if ((extended >> i & 1) != 0 &&
        ((normal >> i & 1) != 0 || isHuman(s.Players[static_cast<std::size_t>(i)]))) {
      ++n, nearSum += l, nearLeast = std::min(nearLeast, l);
    }
    if (ai.u8(playerInfoAt(e) + 14 + i) != 0) knownSum += l, knownLeast = std::min(knownLeast, l);
  }
  const int monster = starIndex(s, star) ? m.monsterAt[static_cast<std::size_t>(star)] : 0;
  if (monster != 0) {
    const std::uint32_t v =
        nebula ? shipStrengthVsShield(g, ship, monster, 0) : shipStrengthVsShips(g, ship, monster);
    return static_cast<std::uint16_t>(std::min(nearLeast, v));
  }
  if (n >= 1) return static_cast<std::uint16_t>((n * (nearLeast + 2) + nearSum - 1) / (2 * n));
  const int k = static_cast<std::int16_t>(ai.u16(playerInfoAt(e) + 12));
  if (k <= 0) return static_cast<std::uint16_t>(s.ship(ship).Design.Size + 1);
  const auto K = static_cast<std::uint32_t>(k);
  return static_cast<std::uint16_t>((knownSum + K * (knownLeast + 2) - 1) / (2 * K));
}

void getBestUnescortedColonyShip(Game& g, aiMoveState& m, std::vector<std::int16_t>& free,
                                 int star) {
  int chosen = -1;
  firstHop best;
  for (std::size_t k = free.size(); k-- > 0;) {
    const firstHop h = moveShipsWithPossibleIntermediate(g, m, listOf(free[k]), star);
    if (h.hop >= 0 && h.turns < best.turns) chosen = static_cast<int>(k), best = h;
  }
  if (chosen < 0) return;
  orderShip(g, free[static_cast<std::size_t>(chosen)], best.hop);
  free[static_cast<std::size_t>(chosen)] = free.back();
  free.pop_back();
}

namespace {

bool hostile(const State& s, int e, int h) {
  const int t = s.player(e).TreatyStatus[static_cast<std::size_t>(h)];
  return t == 0 || t > 3 || isHuman(s.player(h));
}

// The empire's warships standing at the star, in the order of table 20.
void warshipsAt(Game& g, int e, int star, std::vector<std::int16_t>& out) {
  const State& s = *g.state;
  const aiArena& ai = arena(g);
  out.clear();
  const int n = std::clamp<int>(ai.nAllShips, 0, kMaxShips);
  for (int i = ai.u16(firstShipAtPos(e, star)); i < n; ++i) {
    const int id = ai.u16(aiArena::at(allShips) + i * 2);
    const Ship& sh = s.ship(id);
    if (sh.Owner != e || sh.Location != star) break;
    out.push_back(static_cast<std::int16_t>(id));
  }
}

// The empire's ships in flight together with the ship, from own: every
// ship of the empire, by number.
shipList stackOf(const State& s, std::span<const std::int16_t> own, int ship) {
  const Ship& c = s.ship(ship);
  shipList out;
  for (const std::int16_t i : own) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Status <= 2 && sh.Location == c.Location && sh.X == c.X && sh.Y == c.Y) out.push_back(i);
  }
  out.push_back(-1);
  return out;
}

}  // namespace

struct colonyStacks {
  std::vector<std::pair<std::int16_t, shipList>> kept;
  void clear() { kept.clear(); }
  const shipList& of(const State& s, std::span<const std::int16_t> own, int ship) {
    for (const auto& [c, stack] : kept) {
      if (c == ship) return stack;
    }
    return kept.emplace_back(static_cast<std::int16_t>(ship), stackOf(s, own, ship)).second;
  }
};

namespace {

bool aboveLaterArrivals(const enemyStrength& en, int t, std::uint32_t h, bool strictly) {
  for (int u = t + 1; u <= 9; ++u) {
    const std::uint32_t a = en.arriving[static_cast<std::size_t>(u)];
    if (strictly ? h <= a : h < a) return false;
  }
  return true;
}

// Whether a group of strength h arriving on some turn 0 .. last could be
// sent: a stack in flight outnumbers the enemy on its turn of arrival, an
// escort two turns later; both stay above every later arrival. A stronger
// group passes wherever a weaker one does, so a colony ship whose whole
// escort fails here has no move worth working out.
bool anyTurnSafe(const enemyStrength& en, int last, std::uint32_t h, bool escort) {
  for (int t = 0; t <= std::min(last, 9); ++t) {
    const std::uint32_t e = en.byTurn[static_cast<std::size_t>(escort ? std::min(t + 2, 9) : t)];
    if (e < h && aboveLaterArrivals(en, t, h, !escort)) return true;
  }
  return false;
}

}  // namespace

bool getBestEscortedColonyShip(Game& g, aiMoveState& m, std::vector<std::int16_t>& free, int star,
                               int limit) {
  return getBestEscortedColonyShip(g, m, free, star, limit, getEnemyStrengthOnTurn(g, m, star),
                                   ownShipsByNumber(*g.state, m));
}

bool getBestEscortedColonyShip(Game& g, aiMoveState& m, std::vector<std::int16_t>& free, int star,
                               int limit, const enemyStrength& en,
                               std::span<const std::int16_t> own, colonyStacks* stacks) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  const int e = m.player;
  // The hostile empires' possible strength at the star by turn, read when
  // an escort first needs it (the table is large and seldom asked).
  std::array<std::uint32_t, 10> possible{};
  bool possibleRead = false;
  const auto possibleAt = [&](int turn) {
    if (!possibleRead) {
      possibleRead = true;
      for (int h = 0; h < nPlayers(s); ++h) {
        if (h == e || !hostile(s, e, h)) continue;
        for (int t = 0; t < 10; ++t)
          possible[static_cast<std::size_t>(t)] += possibleShipStrength(ai, star, h, e, t);
      }
    }
    return possible[static_cast<std::size_t>(turn)];
  };
  enum class kind { none, course, stack, escort };
  kind chosenKind = kind::none;
  int chosen = -1, bestTurns = 32767, hop = -1, from = -1;
  shipList group;
  std::size_t atFrom = 0;
  // The warships at a colony ship's star, their rough strengths and the
  // growing escort, reused from one colony ship to the next.
  std::vector<std::int16_t> there;
  std::vector<std::uint32_t> rough;
  std::uint32_t F = 0;    // their total
  int thereAt = 1 << 20;  // no star yet
  shipList moving;
  for (std::size_t k = free.size(); k-- > 0;) {
    const int c = free[k];
    const Ship& cs = s.ship(c);
    if (cs.Location > 71) {
      shipList fresh;
      const shipList& stack =
          stacks != nullptr ? stacks->of(s, own, c) : (fresh = stackOf(s, own, c));
      std::uint32_t H = 0;
      for (std::int16_t id : stack) {
        if (id >= 0) H += shipRoughStrengthAtStar(g, m, id, star);
      }
      int t;
      firstHop h;
      if (cs.Location == star + 500) {
        t = cs.ETA;
      } else {
        if (!anyTurnSafe(en, std::min(limit, bestTurns - 1), H, false)) continue;
        h = moveShipsWithPossibleIntermediate(g, m, stack, star);
        if (h.hop < 0) continue;
        t = h.turns;
      }
      if (t < 10 && t <= limit && t < bestTurns && en.byTurn[static_cast<std::size_t>(t)] < H &&
          aboveLaterArrivals(en, t, H, true)) {
        chosen = static_cast<int>(k), bestTurns = t;
        chosenKind = cs.Location == star + 500 ? kind::course : kind::stack;
        hop = h.hop, group = stack;
      }
      continue;
    }
    // Nothing moves before the choice is made: colony ships at one star
    // share its warships and their strengths.
    if (cs.Location != thereAt) {
      thereAt = cs.Location;
      warshipsAt(g, e, cs.Location, there);
      F = 0;
      rough.clear();
      for (std::int16_t id : there) {
        rough.push_back(shipRoughStrengthAtStar(g, m, id, star));
        F += rough.back();
      }
    }
    if (there.empty()) continue;
    if (!anyTurnSafe(en, std::min(limit, bestTurns - 1), F, true)) continue;
    const bool keen = limit < 10 || en.byTurn[9] > 0;
    // The colony ship, the first w + 1 warships and the end mark.
    moving.assign({static_cast<std::int16_t>(c), -1});
    std::uint32_t G = 0;
    for (std::size_t w = 0; w < there.size(); ++w) {
      moving.back() = there[w];
      moving.push_back(-1);
      G += rough[w];
      const firstHop h = moveShipsWithPossibleIntermediate(g, m, moving, star);
      if (h.hop < 0 || h.turns > limit) break;
      if (!keen && 2 * G < F) continue;
      const int t = h.turns;
      if (t >= 10 || t >= bestTurns) break;
      const bool safe = en.byTurn[static_cast<std::size_t>(std::min(t + 2, 9))] < G &&
                        (G >= possibleAt(t) || G >= F) && aboveLaterArrivals(en, t, G, false);
      if (safe) {
        chosen = static_cast<int>(k), bestTurns = t, chosenKind = kind::escort;
        hop = h.hop, group = moving, from = cs.Location, atFrom = there.size();
      }
      if (!keen) break;
    }
  }
  if (chosen < 0) return false;
  if (chosenKind == kind::stack) {
    for (std::int16_t id : group) {
      if (id >= 0) s.shipAt(id)->AIMission = 4;
    }
    orderShips(g, group, hop);
  } else if (chosenKind == kind::escort) {
    const std::size_t n = group.size() - 2;  // less the colony ship and the end mark
    for (std::size_t k = 1; k <= n; ++k) s.shipAt(group[k])->AIMission = 4;
    orderShips(g, group, hop);
    const auto at = firstShipAtPos(e, from);
    ai.setU16(at, n == atFrom ? 0xFFFFu : ai.u16(at) + static_cast<std::uint32_t>(n));
  }
  free[static_cast<std::size_t>(chosen)] = free.back();
  free.pop_back();
  return true;
}

void assignNewColonyShipDestinations(Game& g, aiMoveState& m) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  const int e = m.player;
  const Player& pl = s.player(e);
  std::vector<std::int16_t> free, rivals;
  std::bitset<kMaxShips> listed;
  const auto freeShip = [&](int i) {
    if (s.Ships[static_cast<std::size_t>(i)].Design.Type == 1 && canOrderShip(s, i)) {
      free.push_back(static_cast<std::int16_t>(i));
      listed.set(static_cast<std::size_t>(i));
    }
  };
  // A ship that can be ordered is of status 2 or below, so a free colony
  // ship is among the listed ones.
  if (m.ownShipsListed && m.settlers != nullptr) {
    for (const std::int16_t i : *m.settlers) {
      if (s.Ships[static_cast<std::size_t>(i)].Owner == e) freeShip(i);
    }
  } else {
    forEachOwnShip(s, m, freeShip);
  }
  // The other colony ships on their way or standing, listed at the first
  // threatened target: the ships sent before it are free ones or escorts,
  // and no other colony ship changes meanwhile.
  bool rivalsListed = false;
  const auto listRivals = [&] {
    rivalsListed = true;
    const auto rival = [&](int i) {
      const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
      if (sh.Design.Type == 1 && sh.Status <= 2 && !listed.test(static_cast<std::size_t>(i)))
        rivals.push_back(static_cast<std::int16_t>(i));
    };
    if (m.settlers != nullptr) {
      for (auto i = m.settlers->rbegin(); i != m.settlers->rend(); ++i) rival(*i);
    } else if (m.live != nullptr) {
      for (auto i = m.live->rbegin(); i != m.live->rend(); ++i) rival(*i);
    } else {
      for (int i = 0; i < nShips(s); ++i) rival(i);
    }
  };
  const int difficulty = g.settings.Difficulty();
  std::optional<enemyStrengthsByStar> enemies;
  std::vector<std::int16_t> own;
  constexpr int kNoFailure = -1 << 20;
  std::array<int, kMaxStars> failedLimit;
  failedLimit.fill(kNoFailure);
  std::size_t freeAtFailures = free.size();
  colonyStacks stacks;
  while (!m.candidates.empty() && !free.empty()) {
    const int st = s.planet(m.candidates.back().planet).Star;
    bool threatened = (ai.u8(aiArena::at(extendedRangeMask) + st) & ~(1u << e) & 0xFF) != 0 ||
                      rivalsExpected(ai, st, e);
    threatened = threatened || monsterIdleAt(s, m, st);
    if (!threatened) {
      if (difficulty > 1 || (difficulty == 1 && pl.Objective == 2) || ai.inRange(st, e))
        getBestUnescortedColonyShip(g, m, free, st);
    } else {
      if (!rivalsListed) listRivals();
      int rival = -1;
      for (std::size_t k = rivals.size(); k-- > 0;) {
        const Ship& r = s.ship(rivals[k]);
        if (r.Location == st) {
          rival = static_cast<int>(k);
          break;
        }
        if ((r.Location == st + 500 || r.Location == st + 1000) &&
            (rival < 0 || r.ETA < s.ship(rivals[static_cast<std::size_t>(rival)]).ETA))
          rival = static_cast<int>(k);
      }
      const int limit = rival < 0 ? 32767 : s.ship(rivals[static_cast<std::size_t>(rival)]).ETA;
      // Only the empire's own ships move meanwhile, and none changes its
      // owner: the others' strengths at the stars and the empire's ships
      // hold for the whole assignment.
      if (!enemies) enemies.emplace(g, m), own = ownShipsByNumber(s, m);
      // A search that found no colony ship for a star finds none again
      // with the same limit while no ship has been sent since; the stacks
      // in flight stay as they were listed until then.
      if (free.size() != freeAtFailures) {
        failedLimit.fill(kNoFailure), freeAtFailures = free.size();
        stacks.clear();
      }
      int* failed = starIndex(s, st) ? &failedLimit[static_cast<std::size_t>(st)] : nullptr;
      bool sent = false;
      if (failed == nullptr || *failed != limit) {
        sent = getBestEscortedColonyShip(g, m, free, st, limit, enemies->of(st), own, &stacks);
        if (!sent && failed != nullptr) *failed = limit;
      }
      if (!sent && rival >= 0) {
        rivals[static_cast<std::size_t>(rival)] = rivals.front();
        rivals.erase(rivals.begin());
      }
    }
    m.candidates.pop_back();
  }
  if (free.empty()) return;
  std::vector<std::uint8_t> stars;
  for (int st = nStars(s) - 1; st >= 0; --st) {
    const Star& star = s.Stars[static_cast<std::size_t>(st)];
    if ((star.AIStagePoint >> e & 1) != 0 && (star.Blockaded >> e & 1) == 0)
      stars.push_back(static_cast<std::uint8_t>(st));
  }
  // The least possible strength of the empire at a star against the
  // empires whose normal range covers the first star; 0 when none does.
  const auto least = [&](int a, int b) {
    std::uint32_t la = 0, lb = 0;
    bool any = false;
    for (int i = 0; i < nPlayers(s); ++i) {
      if (i == e || !ai.inRange(a, i)) continue;
      const std::uint32_t va = possibleShipStrength(ai, a, e, i, 0);
      const std::uint32_t vb = possibleShipStrength(ai, b, e, i, 0);
      la = any ? std::min(la, va) : va;
      lb = any ? std::min(lb, vb) : vb;
      any = true;
    }
    return std::pair{la, lb};
  };
  for (std::size_t k = free.size(); k-- > 0;) {
    shuffleChar(s.Random, stars);
    clib::Qsort(stars, 1, [&](std::uint8_t a, std::uint8_t b) {
      const auto [la, lb] = least(a, b);
      return la < lb ? -1 : la > lb ? 1 : 0;
    });
    for (std::size_t j = stars.size(); j-- > 0;) {
      const oneShip one = listOf(free[k]);
      const shipMoveInfo info = shipsTryToMoveTo(g, one, stars[j]);
      if (!info.canMove) continue;
      makeShipsMoveTo(g, one, stars[j], info);
      stars[j] = stars.back();
      stars.pop_back();
      break;
    }
  }
}

}  // namespace starmantle::game
