// Target choice: a computer empire weighs its fleet against each enemy
// fleet and colony, a monster draws among the candidates, a human picks in
// the selection popup and confirms attacks on its partners; the dragon's
// bribe.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/index.h"
#include "game/ai/analysis.h"
#include "game/ai/services.h"
#include "game/combat/battle.h"
#include "game/combat/record.h"
#include "game/combat/ships_at_star.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/galaxy/dragon.h"
#include "game/galaxy/moveorders.h"
#include "game/netgame/services.h"
#include "game/turn/random_helpers.h"
#include "game/turn/services.h"

namespace starmantle::game {
namespace {

constexpr int kLuckPick = 26;  // monsters leave such empires for last

// The clamp keeps loops over the player count inside arrays sized for kMaxPlayers, whatever the
// state holds.
int targetsPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }
bool targetsIsEmpire(int e) { return e >= 0 && e < kMaxPlayers; }

// The battle search's cells and flags of a star; the null cells where no
// search runs (machines of a network game other than the turn host).
const starCells& cellsAt(Game& g, int star) {
  if (g.cf && star >= 0 && star < kCombatStars) return g.cf->has[u(star)];
  return curHas(g);
}
std::uint8_t nonplayerAt(Game& g, int star) {
  if (g.cf && star >= 0 && star < kCombatStars) return g.cf->nonplayer[u(star)];
  return curNP(g);
}
// Without a battle search the mask is 0, so no side is left out of the weighing on its account.
std::uint16_t needsAt(Game& g, int star) {
  if (g.cf && star >= 0 && star < kCombatStars) return g.cf->needs[u(star)];
  return 0;
}

// The result indexes strengthSummary::bombard, which has four entries. The strongest building is
// tested first because a colony may hold more than one, and the highest class counts.
int shieldClass(const Colony& c) {
  if (c.Buildings[23] != 0) return 3;
  if (c.Buildings[24] != 0) return 2;
  if (c.Buildings[28] != 0) return 1;
  return 0;
}

// num over den, capped at 3 over 1; large terms lose their low byte.
struct ratio {
  std::uint32_t num = 0, den = 1;
};
// The caller must not pass 0 for both terms, as the ratio would then be 0 over 0. bestColonyTarget
// keeps to this by demanding a > b first, so b = 0 means a > 0 and the cap applies. Exactly three
// times is not capped: 30 against 10 stays 30 over 10, with the same quotient.
ratio cappedRatio(std::uint32_t a, std::uint32_t b) {
  ratio r = a > 3u * b ? ratio{3, 1} : ratio{a, b};
  // Both terms are shifted together, so the quotient is nearly kept while the later product with
  // the worth stays smaller: 200000 over 70000 becomes 781 over 273.
  if (r.den >= 65536) {
    r.num >>= 8;
    r.den >>= 8;
  }
  return r;
}

}  // namespace

// Multiplies and divides strictly from left to right in 32-bit unsigned arithmetic, so regrouping
// would change both rounding and wrap-around. A worth of 100 with 20 against 10 in space and 30
// against 10 on the ground gives 100 * 20 / 10 * 30 / 10 = 600.
std::uint32_t colonyValue(std::uint32_t worth, std::uint32_t mine, std::uint32_t theirs,
                          std::uint32_t bombard, std::uint32_t ground) {
  const ratio space = cappedRatio(mine, theirs);
  const ratio land = cappedRatio(bombard, ground);
  return worth * space.num / space.den * land.num / land.den;
}

// Scores run from 0 to 48, and 10 against 4 gives 160 / 4 = 40. A war target gets the largest
// value, so no other score can exceed it. When theirs is 0, either the cap or the test for mine ==
// 0 returns before the division.
std::uint32_t fleetScore(std::uint32_t mine, std::uint32_t theirs, bool warTarget) {
  if (warTarget) return 0xFFFFFFFFu;
  if (mine > 3u * theirs) return 48;
  return mine == 0 ? 0 : 16u * mine / theirs;
}

// Walks the ships at the star once, from the highest index down. Ships of e add to mine[j] for
// each side j present and to bombard by shield class; ships of other sides add to theirs[owner],
// weighed against e's defence alone.
strengthSummary shipStrengthInfo(Game& g, int star, int e) {
  State& s = *g.state;
  strengthSummary sum;
  const starCells& cells = cellsAt(g, star);
  const std::uint8_t np = nonplayerAt(g, star);
  const std::uint16_t needs = needsAt(g, star);
  // No technology changes while the ships are weighed: the look-ups of the
  // estimates are read once for all of them. Without strategic combat a
  // ship's strength against the planetary shields comes from the same
  // preparation as its strength against ships.
  shipStrengthReads reads;
  const bool strategic = g.settings.StrategicCombat();
  // Each side's defence and best shield, looked up once.
  struct defence {
    bool known = false;
    std::int16_t dcv = 0;
    std::uint16_t shield = 0;
  };
  std::array<defence, kCombatSides> defences;
  const auto defenceOf = [&](int j) -> const defence& {
    defence& d = defences[u(j)];
    if (!d.known) d = {true, baseGenericDcv(g, j), bestShipShieldValue(g, j)};
    return d;
  };
  // Without strategic combat a ship's estimate rests on no field of its
  // own but those alike ships share (as the computer players' analysis
  // has them), and every ship of e's is weighed against the same sides:
  // an alike ship adds what the first of its kind added.
  struct alikeShip {
    // Points into s.Ships, so the table serves this single pass and the ship list must not be
    // resized during it.
    const Ship* first;
    std::array<std::uint32_t, kCombatSides> adds;
    std::array<std::uint16_t, 4> bomb;
  };
  // Once sixteen kinds are kept, a ship of a further kind is simply worked out in full each time.
  // The sums stay the same; only the saving is lost.
  constexpr std::size_t kAlikeKept = 16;
  std::array<alikeShip, kAlikeKept> alike;
  std::size_t nAlike = 0;
  // This comparison must cover each ship field that the estimate reads. If the estimate comes to
  // depend on another one, add it here, or a ship would be credited with the strength of a
  // different one.
  const auto alikeTo = [](const Ship& a, const Ship& b) {
    return a.StructureDamage == b.StructureDamage && a.ArmorDamage == b.ArmorDamage &&
           a.CrewLevel == b.CrewLevel && a.Officer == b.Officer && a.Design == b.Design;
  };
  std::uint32_t w = 0;
  for (int i = prevShipAtStar(s, star, s.NumShips - 1); i >= 0;
       i = prevShipAtStar(s, star, i - 1)) {
    const Ship& sh = s.Ships[u(i)];
    if (sh.Location != star || sh.Status != 0) continue;
    if (sh.Owner == e && !strategic) {
      const alikeShip* same = nullptr;
      for (std::size_t k = 0; k < nAlike && same == nullptr; ++k)
        if (alikeTo(*alike[k].first, sh)) same = &alike[k];
      // Zeroed from the start, so sides that are not weighed, and a ship whose parts are not
      // valid, add nothing to mine.
      alikeShip fresh{};
      if (same == nullptr) {
        fresh.first = &sh;
        const shipStrengthParts parts = prepareShipStrength(g, i, &reads, &fresh.bomb);
        const auto against = [&](int j) {
          const defence& d = defenceOf(j);
          if (parts.valid) fresh.adds[u(j)] = finishShipStrength(parts, d.dcv, d.shield);
        };
        for (int j = targetsPlayers(s) - 1; j >= 0; --j) {
          if (j == e) continue;
          if (cells[u(j)][kCellShips] != 0 || cells[u(j)][kCellColonies] != 0) against(j);
        }
        // Bit j - 8 of the nonplayer mask marks side j as present, so side 12 is bit 4. A side
        // whose bit is set in needs is passed over.
        for (int j = kVeydranSide; j < kCombatSides; ++j) {
          if (((np >> (j - 8)) & 1) && ((needs >> j) & 1) == 0) against(j);
        }
        same = &fresh;
        if (nAlike < kAlikeKept) alike[nAlike++] = fresh;
      }
      for (std::size_t j = 0; j < sum.mine.size(); ++j) sum.mine[j] += same->adds[j];
      for (std::size_t k = 0; k < 4; ++k) sum.bombard[k] += same->bomb[k];
      // Weighs the fleet by hull size, doubling with each step: size 0 adds 1 and size 5 adds 32.
      // The limit of 31 keeps the shift defined for a 32-bit value.
      w += 1u << std::min<int>(sh.Design.Size, 31);
    } else if (sh.Owner == e) {
      // With strategic combat, where working out a ship's strength refits
      // the ship, it is worked out again for each side as every estimate
      // does.
      const auto against = [&](int j) -> std::uint32_t {
        const defence& d = defenceOf(j);
        const shipStrengthParts parts = prepareShipStrength(g, i, &reads);
        if (!parts.valid) return 0;
        return finishShipStrength(parts, d.dcv, d.shield);
      };
      for (int j = targetsPlayers(s) - 1; j >= 0; --j) {
        if (j == e) continue;
        if (cells[u(j)][kCellShips] != 0 || cells[u(j)][kCellColonies] != 0)
          sum.mine[u(j)] += against(j);
      }
      for (int j = kVeydranSide; j < kCombatSides; ++j) {
        if (((np >> (j - 8)) & 1) && ((needs >> j) & 1) == 0) sum.mine[u(j)] += against(j);
      }
      const std::array<std::uint16_t, 4> bomb = planetaryShieldStrengths(g, i);
      for (std::size_t k = 0; k < 4; ++k) sum.bombard[k] += bomb[k];
      w += 1u << std::min<int>(sh.Design.Size, 31);
    } else if (sh.Owner >= 0 && sh.Owner < kCombatSides) {
      const shipStrengthParts parts = prepareShipStrength(g, i, &reads);
      if (parts.valid) {
        const defence& d = defenceOf(e);
        sum.theirs[u(sh.Owner)] += finishShipStrength(parts, d.dcv, d.shield);
      }
    }
  }
  // A large fleet is worth more than the sum of its ships. With w = 300 a strength of 1000 becomes
  // 1000 / 150 * 300 = 1800; the division comes first and rounds down, and the max keeps the old
  // value where that would lower it.
  if (w > 150) {
    for (std::uint32_t& m : sum.mine) m = std::max(m, m / 150 * w);
  }
  return sum;
}

// Keeps the most valuable colony that passes both strength tests, and beside it the best one of
// warEmpire. The list is scanned from its end and a tie keeps the colony seen first. A colony of
// value 0 is not chosen.
colonyChoice bestColonyTarget(Game& g, const strengthSummary& sum, int star, int e, int warEmpire) {
  State& s = *g.state;
  const combatTargets& t = combatTargetsOf(g);
  const presenceCell& own = cellsAt(g, star)[u(e)];
  colonyChoice best, bestWar;
  for (int k = t.nColT - 1; k >= 0; --k) {
    const int colony = t.colT[u(k)];
    const Colony& c = s.colony(colony);
    const int o = c.Owner;
    if (o < 0 || o >= kCombatSides) continue;
    const std::uint32_t theirs = sum.theirs[u(o)] + colonySpaceStrengthVsPlayer(g, colony, e);
    const std::uint32_t m = sum.mine[u(o)];
    // Equal strength is not enough, in space here or on the ground below. The strict tests also
    // keep colonyValue from dividing by 0.
    if (!(m > theirs)) continue;
    const std::uint32_t b = sum.bombard[u(shieldClass(c))];
    const std::uint32_t ground = colonyGroundStrengthVsPlayer(g, colony, e);
    if (!(b > ground)) continue;
    // A last colonist whose low four bits equal e is spared unless e has transports at the star or
    // has personality 1.
    if (c.PopCount == 1 && (c.Colonists[0].Word & 0xF) == static_cast<std::uint32_t>(e) &&
        own[kCellTransport] == 0 && s.player(e).Personality != 1)
      continue;
    const std::uint32_t v = colonyValue(
        static_cast<std::uint32_t>(enemyColonyWorthToPlayer(g, colony, e)), m, theirs, b, ground);
    if (v > best.value) best = {v, colony};
    if (o == warEmpire && v > bestWar.value) bestWar = {v, colony};
  }
  // The war empire's colony wins even when another is worth more. If none of its colonies
  // qualified, the best of the others is returned, so the caller must check the owner again.
  if (warEmpire >= 0 && bestWar.colony >= 0) return bestWar;
  return best;
}

combatTarget getAITarget(Game& g, int star, int e) {
  State& s = *g.state;
  // An index equal to NumStars lies one past the last star, so it must be handled before any star
  // is looked up.
  if (star == s.NumStars) return {kVeydranSide, -1, false};
  const combatTargets& t = combatTargetsOf(g);
  if (t.nColT == 0 && t.nShipT == 0) return {};
  Player& p = s.Players[u(e)];
  int warEmpire = -1;
  // Arriving at the war target's star uses the target up, whatever is attacked afterwards. The
  // empire is copied out first because the fields are cleared here, and 255 stands for no empire.
  if (p.AIWarTarget >= 0 && p.AIWarTarget < s.PlanetCount &&
      s.Planets[u(p.AIWarTarget)].Star == star) {
    if (p.Diplo7C9[1] != 255) warEmpire = p.Diplo7C9[1];
    p.AIWarTarget = -1;
    p.Diplo816 = 0;
    p.Diplo7C9[1] = 255;
  }
  const strengthSummary sum = shipStrengthInfo(g, star, e);
  const colonyChoice col = bestColonyTarget(g, sum, star, e, warEmpire);
  std::uint32_t bestScore = 0;
  int bestSide = -1;
  // Fleets are weighed unless a war empire is set and some colony qualified; in that case the
  // colony is taken without comparison.
  if (warEmpire < 0 || col.colony < 0) {
    const Star& st = s.star(star);
    for (int k = t.nShipT - 1; k >= 0; --k) {
      const int x = t.shipT[u(k)];
      const std::uint32_t m = sum.mine[u(x)];
      const std::uint32_t their = sum.theirs[u(x)];
      if (their > m) continue;
      // An equal fleet is attacked if it blockades e's colony here, belongs to the war empire, or
      // e's personality is 0 or 1. Personalities 2 and 3 draw for it, and only when nothing else
      // has decided, so the random sequence moves on in just that case.
      if (their == m) {
        const bool blockades =
            ((st.ColonyOwners >> e) & 1) && targetsIsEmpire(x) && ((st.BlockadedBy[u(e)] >> x) & 1);
        bool candidate = blockades || x == warEmpire || p.Personality <= 1;
        if (!candidate && (p.Personality == 2 || p.Personality == 3))
          candidate = s.Random.Random(2) == 2;
        if (!candidate) continue;
      }
      const std::uint32_t score = fleetScore(m, their, x == warEmpire);
      if (score > bestScore) {
        bestScore = score;
        bestSide = x;
      }
    }
  }
  // A tie between colony and fleet goes to the colony. The fleet score is above 0 here, so
  // bestSide is a real side and cannot equal a warEmpire of -1.
  if (col.value < bestScore) return {bestSide, -1, bestSide == warEmpire};
  if (col.value != 0)
    return {-1, col.colony, warEmpire >= 0 && s.colony(col.colony).Owner == warEmpire};
  return {};
}

// Colonies come before fleets: with any colony on the list, the ships are not looked at. Within
// each list, second is used only if first stayed empty.
combatTarget getNPCTarget(Game& g, int star, int side) {
  State& s = *g.state;
  if (side == kPeacefulMonster) return {};
  if (star == s.NumStars) return {kVeydranSide, -1, false};
  const combatTargets& t = combatTargetsOf(g);
  const auto lucky = [&](int owner) {
    return targetsIsEmpire(owner) && s.player(owner).Picks[kLuckPick] != 0;
  };
  // Both picks draw from the game's own generator as candidates are offered, so the scan order and
  // the number of offers are part of the random sequence.
  uniformPick first{s.Random}, second{s.Random};
  if (t.nColT > 0) {
    for (int k = t.nColT - 1; k >= 0; --k) {
      const int colony = t.colT[u(k)];
      (lucky(s.colony(colony).Owner) ? second : first).offer(colony);
    }
    return {-1, first.pick >= 0 ? first.pick : second.pick, false};
  }
  if (t.nShipT > 0) {
    for (int k = t.nShipT - 1; k >= 0; --k) {
      // Unlike with colonies, sides that are not empires go to the fallback pick here, together
      // with the lucky empires.
      const int x = t.shipT[u(k)];
      (targetsIsEmpire(x) && !lucky(x) ? first : second).offer(x);
    }
    return {first.pick >= 0 ? first.pick : second.pick, -1, false};
  }
  return {};
}

// Repeats the popup until a target is confirmed or the player closes it with -1. PlayerNum is left
// at e on return.
combatTarget getLocalHumanTarget(Game& g, int star, int e) {
  State& s = *g.state;
  if (star == s.NumStars) return {kVeydranSide, -1, false};
  const combatTargets& t = combatTargetsOf(g);
  if (t.nColT == 0 && t.nShipT == 0) return {};
  s.SomethingHappened[u(e)] = 1;
  if (Star* st = s.starAt(star)) st->Visited = static_cast<std::uint8_t>(st->Visited | 1 << e);
  s.PlayerNum = static_cast<std::int16_t>(e);
  updateShipIconsInBetweenTurns(g);
  for (;;) {
    const int answer = defenseColonySelectionPopup(g, star, e);
    if (answer == -1) return {};
    combatTarget target;
    int x;
    // Answers below kCombatSides name a side and the rest are colony indices moved up by
    // kCombatSides: with 15 sides, 15 names colony 0.
    if (answer < kCombatSides) {
      x = answer;
      target.side = answer;
    } else {
      target.colony = answer - kCombatSides;
      const Colony* c = s.colonyAt(target.colony);
      if (!c || c->Owner < 0) {
        logOnce(g, fmt::format("Get_Local_Human_Target_: answer {} names no colony", answer));
        return {};
      }
      x = c->Owner;
    }
    if (x < 0 || x >= kCombatSides) {
      logOnce(g, fmt::format("Get_Local_Human_Target_: answer {} names no side", answer));
      return {};
    }
    if (humanConfirmsAttack(g, e, x)) return target;
  }
}

// Returns true without asking if either party is not an empire, if e has already agreed to attack
// x, or if nothing binds the two.
bool humanConfirmsAttack(Game& g, int e, int x) {
  State& s = *g.state;
  if (x >= kVeydranSide || !targetsIsEmpire(e) || !targetsIsEmpire(x)) return true;
  if (g.asked && (*g.asked)[u(e)][u(x)] != 0) return true;
  const Player& p = s.Players[u(e)];
  const int status = p.TreatyStatus[u(x)];
  // Treaty states 1 to 3 bind, as do research and trade treaties. Tribute counts in the direction
  // x to e.
  const bool bound = (status >= 1 && status <= 3) || p.ResearchTreaty[u(x)] != 0 ||
                     p.TradeTreaty[u(x)] != 0 || s.Players[u(x)].Tribute[u(e)] != 0;
  if (!bound) return true;
  const bool yes = attackConfirmationBox(g, e, x);
  // Only a yes is remembered; after a no, picking the same partner brings the question up again.
  if (yes && g.asked) (*g.asked)[u(e)][u(x)] = 1;
  return yes;
}

int defenseColonySelectionPopup(Game& g, int star, int e) {
  if (g.combatUI) return g.combatUI->selectTarget(star, e);
  if (g.e) {
    auto r = defenseSelectionPopup(g, star, e);
    // The result is read on the next line, so raiseRunError must not return.
    if (!r) raiseRunError(r.error());
    return *r;
  }
  Logf(g,
       "Defense_Colony_Selection_Popup_ (star {}, player {}) without a screen (step harness): no "
       "attack",
       star, e);
  return -1;
}

bool attackConfirmationBox(Game& g, int e, int x) {
  if (g.combatUI) return g.combatUI->confirmAttack(e, x);
  if (g.e) {
    auto text = attackConfirmationText(g, e, x);
    if (!text) raiseRunError(text.error());
    auto yes = confirmationBox(g, *text);
    if (!yes) raiseRunError(yes.error());
    return *yes;
  }
  Logf(g, "Human_Confirms_Attack_'s confirmation box without a screen (step harness): declined");
  return false;
}

void doDragonBribe(Game& g, int e, int from, int to) {
  State& s = *g.state;
  int dragon = -1;
  for (int i = 0; i < s.NumShips && dragon < 0; ++i) {
    const Ship& sh = s.Ships[u(i)];
    if (sh.Owner == kDragonSide && sh.Location == from && sh.Status == 0) dragon = i;
  }
  if (dragon >= 0) {
    // The move functions take a list of ship indices closed by -1.
    const std::array<std::int16_t, 2> list = {static_cast<std::int16_t>(dragon), -1};
    const shipMoveInfo info = shipsTryToMoveTo(g, list, to);
    makeShipsMoveTo(g, list, to, info);
  } else {
    logOnce(g, fmt::format("Do_Dragon_Bribe_: no dragon at star {}", from));
  }
  // The balance is not checked and may go below zero.
  if (Player* p = s.playerAt(e)) p->BC -= kDragonBribe;
  // Bit 4 is side 12, the dragon. Clearing it keeps the search's record from listing the dragon at
  // the star it has left.
  if (g.cf && from >= 0 && from < kCombatStars)
    g.cf->nonplayer[u(from)] = static_cast<std::uint8_t>(g.cf->nonplayer[u(from)] & ~(1u << 4));
}

}  // namespace starmantle::game
