// A computer empire's attacks on enemy colonies: from every star where it
// has warships, each reachable enemy colony valued by the fleet's space and
// ground strength against the colony's defences and worth, one drawn among
// the best, and the fleet sent there. The same valuation, moving nothing,
// answers diplomacy whether an empire has an opportunity to attack another;
// the colony defence estimates also serve the battles.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <span>
#include <vector>

#include "game/ai/aidesign.h"
#include "game/ai/fleets.h"
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/design/services.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/random_helpers.h"
#include "game/turn/rules_common.h"
#include "game/turn/tech_designs.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kComputerAttack = 0x17FE00;  // + 22 x class
constexpr std::array<int, 7> kMonsterBeams = {11, 4, 1, 42, 9, 1, 43};
constexpr std::array<int, 7> kMonsterMissiles = {17, 20, 17, 17, 40, 17, 17};

bool atWar(const Player& a, int o) {
  const int t = o >= 0 && o < kMaxPlayers ? a.TreatyStatus[static_cast<std::size_t>(o)] : 0;
  return t >= 4 && t <= 6;
}

// The orbital base 1..3 of the colony, -1 none.
int baseType(const Colony& c) {
  if (has(c, 40)) return 1;
  if (has(c, 8)) return 2;
  if (has(c, 41)) return 3;
  return -1;
}

int planetaryShieldClass(const Colony& c) {
  if (has(c, 23)) return 3;
  if (has(c, 24)) return 2;
  if (has(c, 28)) return 1;
  return 0;
}

int damage(Game& g, int weapon) { return wpnI16(g, weapon, 22); }

bool strategic(Game& g) { return g.settings.Data[216] != 0; }
bool strategicOne(Game& g) { return g.settings.Data[216] == 1; }

const aiArena* planetWorths(Game& g) {
  if (g.ai) return g.ai.get();
  if (g.aiKept) return g.aiKept.get();
  logOnce(g, "Enemy_Colony_Worth_To_Player_: no analysis has run; the worth is 0");
  return nullptr;
}

}  // namespace

int bestBeamWeapon(Game& g, int owner) {
  if (owner >= 0 && owner < kMaxPlayers) {
    static constexpr int kBeams[] = {0};
    return bestWeapon(g, owner, 3, kBeams);
  }
  if (owner >= 8 && owner <= 14) return kMonsterBeams[static_cast<std::size_t>(owner - 8)];
  return 3;
}

int bestMissileWeaponNT(Game& g, int owner) {
  if (owner >= 0 && owner < kMaxPlayers) {
    static constexpr int kMissiles[] = {1};
    return bestWeapon(g, owner, 14, kMissiles);
  }
  if (owner >= 8 && owner <= 14) return kMonsterMissiles[static_cast<std::size_t>(owner - 8)];
  return 14;
}

std::int32_t enemyColonyWorthToPlayer(Game& g, int colony, int a) {
  const State& s = *g.state;
  const Colony& c = s.colony(colony);
  const int o = c.Owner;
  const aiArena* ai = planetWorths(g);
  if (ai == nullptr || o < 0 || o >= kMaxPlayers || a < 0 || a >= kMaxPlayers || c.Planet < 0 ||
      c.Planet >= kMaxPlanets)
    return 0;
  const Player& pa = s.Players[static_cast<std::size_t>(a)];
  int x = 5, y = 1;
  const int t = pa.TreatyStatus[static_cast<std::size_t>(o)];
  if (t == 4) x = 4, y = 2;
  if (t == 6) x = 6, y = 0;
  if (pa.Picks[25] != 0 && s.Players[static_cast<std::size_t>(o)].Picks[25] == 0) --x, ++y;
  const auto p = static_cast<std::size_t>(c.Planet);
  return (x * ai->basePlanetValues[static_cast<std::size_t>(o)][p] +
          y * ai->basePlanetValues[static_cast<std::size_t>(a)][p]) /
         6;
}

int nEnemyStarsReachable(Game& g, int a, int o, int star) {
  const State& s = *g.state;
  if (o < 0 || o >= kMaxPlayers || !starIndex(s, star)) return 0;
  const int range = s.player(a).FuelRange;
  int n = 0;
  for (int i = 0; i < nStars(s); ++i) {
    if ((s.Stars[static_cast<std::size_t>(i)].ColonyOwners >> o & 1) == 0) continue;
    if (starParsecs(g, i, star) <= range &&
        !blackHoleBit(s.Stars[static_cast<std::size_t>(star)], i))
      ++n;
  }
  return n;
}

std::uint16_t sateliteStrengthVsShips(Game& g, int k, int q, int p) {
  if (k < 1 || k > 3) return 0;
  const State& s = *g.state;
  int attack = g.exe->i16(kComputerAttack + 22u * static_cast<unsigned>(bestComputer(g, q)));
  if (q >= 0 && q < kMaxPlayers) attack += s.player(q).Picks[7];
  const int hit =
      std::clamp<int>(static_cast<std::int16_t>(attack - baseGenericDcv(g, p) + 100), 10, 100);
  const int b = bestBeamWeapon(g, q), e = bestMissileWeaponNT(g, q);
  const std::uint32_t H = kHullTable + 36u * static_cast<unsigned>(k + 5);
  int nb, nm, nh = 0;
  if (strategic(g)) {
    nb = g.exe->i16(H + 16);
    nm = g.exe->i16(H + 18);
  } else {
    const int S = g.exe->i16(H + 2);
    nb = static_cast<std::int16_t>((S / 8) / weaponSpace(g, q, b, 1, 0x0F, 0, 0));
    nh = static_cast<std::int16_t>((S / 4) / weaponSpace(g, q, b, 1, 0x0F, 0, 0x0002));
    nm = static_cast<std::int16_t>((S - S / 2) / weaponSpace(g, q, e, 1, 0x0F, 20, 0));
  }
  const int V = bestShipShieldValue(g, p);
  const int Db = damage(g, b), De = damage(g, e);
  std::int32_t X = nb * std::max(0, Db - V) * hit / 100 +
                   std::max(0, 3 * Db / 2 - V) * nh * hit / 100 + nm * std::max(0, De - V);
  if (!strategic(g)) {
    const int B = g.exe->i16(H + 8);
    const int f = B <= 100 ? B + (100 - B) / 10 : (B - 100) / 4 + 100;
    const std::int32_t C = std::max<std::int32_t>(1, f * X / 100);
    X = C * 75 / 100;
  }
  return static_cast<std::uint16_t>(std::clamp<std::int32_t>(X, 0, 64000));
}

std::uint16_t colonySpaceStrengthVsPlayer(Game& g, int colony, int p) {
  const Colony& c = g.state->colony(colony);
  return sateliteStrengthVsShips(g, baseType(c), c.Owner, p);
}

std::uint16_t missileBaseStrength(Game& g, int q, int p) {
  if (strategicOne(g)) return 90;
  const int e = bestMissileWeaponNT(g, q);
  const int u = weaponSpace(g, q, e, 1, 0x10, 5, 0);
  const std::int64_t v = std::max(0, damage(g, e) - bestShipShieldValue(g, p)) * (300 / u) * 2;
  return static_cast<std::uint16_t>(std::min<std::int64_t>(v, 64000));
}

std::uint16_t phasorBaseStrength(Game& g, int q, int p) {
  if (strategicOne(g)) return 120;
  const int b = bestBeamWeapon(g, q);
  const int u = weaponSpace(g, q, b, 1, 0x01, 1, 0x0002);
  const int x = 3 * damage(g, b) / 2 - bestShipShieldValue(g, p);
  if (x < 0) return 0;
  std::int64_t v = static_cast<std::int64_t>(x) * (225 / u);
  if (wpnU8(g, b, 18) & 0x08) v *= 3;
  return static_cast<std::uint16_t>(std::min<std::int64_t>(v, 64000));
}

std::uint16_t fighterGarrisonStrength(Game& g, int q, int p) {
  if (strategicOne(g)) return 120;
  const int V = bestShipShieldValue(g, p);
  static constexpr int kBombs[] = {3};
  const int d1 = std::max(0, damage(g, bestPointDefenseWeapon(g, q)) - V);
  const int d2 = std::max(0, damage(g, bestWeapon(g, q, 21, kBombs)) - V);
  const save::Player& pq = g.state->player(q);
  std::uint16_t sum;
  if (q >= 0 && q < kMaxPlayers && knows(pq, 83))
    sum = static_cast<std::uint16_t>(static_cast<std::uint16_t>(32 * d1) + 24 * d2);
  else if (q >= 0 && q < kMaxPlayers && knows(pq, 31))
    sum = static_cast<std::uint16_t>(24 * d2);
  else
    sum = static_cast<std::uint16_t>(40 * d1);
  return static_cast<std::uint16_t>(sum / 2);
}

std::uint16_t colonyGroundStrengthVsPlayer(Game& g, int colony, int p) {
  const Colony& c = g.state->colony(colony);
  const int q = c.Owner;
  std::uint32_t sum = 0;
  if (has(c, 26)) sum += missileBaseStrength(g, q, p);
  if (has(c, 27)) sum += phasorBaseStrength(g, q, p);
  if (has(c, 42)) sum += strategicOne(g) ? 200 : 500;
  if (has(c, 47)) sum += fighterGarrisonStrength(g, q, p);
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(sum, 64000));
}

namespace {

aiMoveState::colonyDefences& defencesOf(aiMoveState& m) {
  if (!m.defences) m.defences.emplace();
  return *m.defences;
}

std::uint32_t spaceDefence(Game& g, aiMoveState& m, int colony) {
  const Colony& c = g.state->colony(colony);
  const int k = baseType(c), q = c.Owner;
  if (k < 1 || q < 0 || q >= kMaxPlayers) return colonySpaceStrengthVsPlayer(g, colony, m.player);
  std::int32_t& v = defencesOf(m).space[static_cast<std::size_t>(k * kMaxPlayers + q)];
  if (v < 0) v = colonySpaceStrengthVsPlayer(g, colony, m.player);
  return static_cast<std::uint32_t>(v);
}

// colonyGroundStrengthVsPlayer, with each kind of ground defence of an
// owner weighed once.
std::uint16_t groundStrength(Game& g, aiMoveState& m, int colony) {
  const Colony& c = g.state->colony(colony);
  const int q = c.Owner, p = m.player;
  if (q < 0 || q >= kMaxPlayers) return colonyGroundStrengthVsPlayer(g, colony, p);
  auto& kept = defencesOf(m).grounds;
  const auto of = [&](std::size_t kind, auto&& weigh) {
    std::int32_t& v = kept[kind][static_cast<std::size_t>(q)];
    if (v < 0) v = weigh(g, q, p);
    return static_cast<std::uint32_t>(v);
  };
  std::uint32_t sum = 0;
  if (has(c, 26)) sum += of(0, missileBaseStrength);
  if (has(c, 27)) sum += of(1, phasorBaseStrength);
  if (has(c, 42)) sum += strategicOne(g) ? 200 : 500;
  if (has(c, 47)) sum += of(2, fighterGarrisonStrength);
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(sum, 64000));
}

std::uint32_t groundDefence(Game& g, aiMoveState& m, int colony) {
  if (colony < 0 || colony >= kMaxColonies)
    return colonyGroundStrengthVsPlayer(g, colony, m.player);
  std::int32_t& v = defencesOf(m).ground[static_cast<std::size_t>(colony)];
  if (v < 0) v = groundStrength(g, m, colony);
  return static_cast<std::uint32_t>(v);
}

// nEnemyStarsReachable over the owner's colony stars, listed once.
int starsReachable(Game& g, aiMoveState& m, int owner, int star) {
  const State& s = *g.state;
  if (owner < 0 || owner >= kMaxPlayers || !starIndex(s, star))
    return nEnemyStarsReachable(g, m.player, owner, star);
  aiMoveState::colonyDefences& d = defencesOf(m);
  std::int16_t& v = d.stars[static_cast<std::size_t>(owner * kMaxStars + star)];
  if (v >= 0) return v;
  const auto o = static_cast<std::size_t>(owner);
  std::vector<std::int16_t>& stars = d.colonyStars[o];
  if (!d.starsListed[o]) {
    d.starsListed[o] = true;
    for (int i = 0; i < nStars(s); ++i) {
      if ((s.Stars[static_cast<std::size_t>(i)].ColonyOwners >> owner & 1) != 0)
        stars.push_back(static_cast<std::int16_t>(i));
    }
  }
  const int range = s.player(m.player).FuelRange;
  const Star& from = s.Stars[static_cast<std::size_t>(star)];
  int n = 0;
  for (const std::int16_t i : stars) {
    if (starParsecs(g, i, star) <= range && !blackHoleBit(from, i)) ++n;
  }
  v = static_cast<std::int16_t>(n);
  return n;
}

// A fleet's strength totals, which the search from one star asks again for
// every colony it weighs: against each owner (in a nebula and out of one),
// against each planetary shield class, and its size; each summed on first
// use. The fleet and the analysis tables stay the same through a search.
struct fleetSums {
  std::array<std::array<std::int64_t, kMaxPlayers>, 2> vs;  // [nebula][owner], -1 not summed
  std::array<std::int64_t, 4> bombard;                      // by shield class, -1 not summed
  std::int64_t size = -1;
  fleetSums() {
    for (auto& row : vs) row.fill(-1);
    bombard.fill(-1);
  }
};

struct fleetTotals {
  std::uint32_t vs = 0, bombard = 0, size = 0;
};

fleetTotals sumFleet(const State& s, const aiArena& ai, const shipList& ships, int o, bool nebula,
                     int h) {
  fleetTotals t;
  for (std::int16_t x : ships) {
    if (x < 0) break;
    t.vs += tableStrength(ai, x, o, nebula);
    t.bombard += ai.u16(aiArena::at(shipPlanetStrengths) + x * 8 + h * 2);
    t.size += 1u << std::min<int>(s.ship(x).Design.Size, 31);
  }
  return t;
}

fleetTotals fleetTotalsOf(const State& s, const aiArena& ai, const shipList& ships, int o,
                          bool nebula, int h, fleetSums* kept) {
  if (kept == nullptr || o < 0 || o >= kMaxPlayers || h < 0 || h > 3)
    return sumFleet(s, ai, ships, o, nebula, h);
  std::int64_t& vs = kept->vs[nebula ? 1 : 0][static_cast<std::size_t>(o)];
  std::int64_t& bombard = kept->bombard[static_cast<std::size_t>(h)];
  if (vs < 0 || bombard < 0 || kept->size < 0) {
    const fleetTotals t = sumFleet(s, ai, ships, o, nebula, h);
    vs = t.vs;
    bombard = t.bombard;
    kept->size = t.size;
  }
  return {static_cast<std::uint32_t>(vs), static_cast<std::uint32_t>(bombard),
          static_cast<std::uint32_t>(kept->size)};
}

std::uint32_t attackWorthiness(Game& g, aiMoveState& m, int colony, const shipList& ships, int n,
                               std::uint8_t& kind, std::uint8_t& done, opportunity* R, int P,
                               fleetSums* kept) {
  State& s = *g.state;
  const aiArena& ai = arena(g);
  const int a = m.player;
  const Colony& col = s.colony(colony);
  const int o = col.Owner;
  const int st = s.planet(col.Planet).Star;
  const Player& pa = s.player(a);
  const std::uint32_t margin =
      !atWar(pa, o) && (pa.Personality == 4 || pa.Personality == 5) ? 0 : 1;
  if (col.PopCount < P && col.IsOutpost == 0 && pa.Personality != 1) {
    for (int i = 0; i < colonistCount(col); ++i) {
      if (col.Colonists[static_cast<std::size_t>(i)].RaceSlot() == a) return 0;
    }
  }
  const int h = planetaryShieldClass(col);
  const bool nebula = s.star(st).InNebula != 0;
  const fleetTotals fleet = fleetTotalsOf(s, ai, ships, o, nebula, h, kept);
  const std::uint32_t sum = fleet.vs, l = fleet.size;
  std::uint32_t mg = fleet.bombard;
  std::uint32_t r = sum;
  if (R == nullptr && l > 150) r = std::max(sum, (sum / 150) * l);
  std::uint32_t t = possibleShipStrength(ai, st, o, a, n);
  std::int64_t treasury = s.player(o).BC, production = col.Production;
  int counted = 0;
  for (int j = 0; j < 7 && treasury + production > 0 && counted < n; ++j) {
    const int q = col.Queue[static_cast<std::size_t>(j)];
    const int x = -100 - q;
    if (q > -100 || x >= kMaxShips || s.Ships[static_cast<std::size_t>(x)].Design.Type != 0)
      continue;
    const int cost = s.Ships[static_cast<std::size_t>(x)].Design.Cost;
    if (production >= cost) {
      production -= cost;
    } else {
      const std::int32_t price =
          colonyCostToBuyGivenProduct(g, col, q, static_cast<int>(production));
      if (price > treasury) continue;
      treasury -= price;
      production = 0;
    }
    ++counted;
    t += static_cast<std::uint16_t>(shipStrengthVsShips(g, x, a));
  }
  if (r + mg == 0 || 3 * r < 4 * t) {
    done = 1;
    m.markUnsafe(st, n);
    return 0;
  }
  const auto u = static_cast<std::uint32_t>(enemyColonyWorthToPlayer(g, colony, a));
  std::uint32_t A = t + spaceDefence(g, m, colony);
  std::uint32_t w = groundDefence(g, m, colony);
  std::uint32_t worth;
  if (r + margin > A && w < margin + mg) {
    kind = 1;
    if (r > 3 * A)
      A = 1, r = 3;
    else if (r == 0)
      A = 1, r = 1;
    if (mg > 3 * w)
      w = 1, mg = 3;
    else if (mg == 0)
      w = 1, mg = 1;
    if (R == nullptr && r == 3 && A == 1) kind = 6;
    if (A >= 65536) A /= 256, r /= 256;
    const std::uint32_t F = (u * r / A) * mg / w;
    const std::uint32_t G = 100u * static_cast<std::uint32_t>(starsReachable(g, m, o, st));
    worth = F * bisectSqrt(G) / 10;
    if (R != nullptr) {
      const auto H = static_cast<std::int16_t>((r * 100 / A) * mg / w);
      R->ratio = H;
      if (R->bound < H) {
        R->planet = col.Planet;
        R->worth = static_cast<std::int16_t>(u);
      } else {
        worth = 0;
      }
    }
  } else {
    kind = 2;
    if (r > 3 * t)
      t = 1, r = 3;
    else if (r == 0)
      t = 1, r = 1;
    worth = u * r / (2 * t);
    const Star& star = s.star(st);
    if (o >= 0 && o < kMaxPlayers && (star.Blockaded >> o & 1) != 0 &&
        star.BlockadedBy[static_cast<std::size_t>(o)] != (1u << a))
      worth = 0;
  }
  if (n <= 1) worth += worth / 6;
  return std::min<std::uint32_t>(worth, 65535);
}

}  // namespace

std::uint32_t computeAttackWorthiness(Game& g, aiMoveState& m, int colony, const shipList& ships,
                                      int n, std::uint8_t& kind, std::uint8_t& done, opportunity* R,
                                      int P) {
  return attackWorthiness(g, m, colony, ships, n, kind, done, R, P, nullptr);
}

namespace {

// The owners whose colonies player a may attack without a given target:
// other empires at war with a and without a treaty.
std::array<bool, kMaxPlayers> openOwners(const State& s, int a) {
  const Player& pa = s.player(a);
  std::array<bool, kMaxPlayers> open{};
  for (int o = 0; o < kMaxPlayers; ++o) {
    const auto k = static_cast<std::size_t>(o);
    open[k] = o != a && pa.Diplo80E[k] == 0 && pa.TradeTreaty[k] == 0 &&
              pa.ResearchTreaty[k] == 0 && atWar(pa, o);
  }
  return open;
}

// The colonies an attack of player a without a given target may aim at,
// from the last to the first: an open owner's, at a star in a's reach.
void attackTargets(const State& s, const aiArena& ai, int a, std::vector<std::int16_t>& out) {
  out.clear();
  const std::array<bool, kMaxPlayers> open = openOwners(s, a);
  for (int c = nColonies(s) - 1; c >= 0; --c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    const int o = col.Owner;
    if (o < 0 || o >= kMaxPlayers || !open[static_cast<std::size_t>(o)]) continue;
    const int st = s.planet(col.Planet).Star;
    if (!starIndex(s, st) || !ai.inRange(st, a)) continue;
    out.push_back(static_cast<std::int16_t>(c));
  }
}

// The move check's answer: the turns the ships take to the star, -1 when
// they cannot go.
std::int8_t moveTurns(shipMoveCheck& check, int star) {
  return static_cast<std::int8_t>(check.turnsTo(star));
}
std::int8_t moveTurns(Game& g, std::span<const std::int16_t> ships, int star) {
  shipMoveCheck check(g, ships);
  return moveTurns(check, star);
}

// A colony the search found worth attacking: its worth, the kind of
// attack and, for an opportunity, what the weighing left in it.
struct weighed {
  std::int16_t colony;
  std::uint16_t worth;
  std::uint8_t kind;
  opportunity R;
};

}  // namespace

// An empire's move checks of its attacking fleets, by group (owner, range,
// navigator and place: groups alike answer every star alike) and star,
// each with what its range test left in rangeResidue.
struct attackMoveChecks {
  struct check {
    std::int8_t turns = -2;  // -2 not yet asked
    rangeTrace trace;
  };
  struct byGroup {
    shipMoveCheck::group group;
    std::array<check, kMaxStars> checks;
  };
  std::vector<byGroup> groups;
  // The weighings of the attack passes over the targets: by star,
  // threshold (see leastSpared) and fleet, with what their move checks left in
  // rangeResidue. The unsafe stars a weighing marks stay marked.
  std::vector<std::int16_t> targets;
  // Each target's star, -1 where the star is outside the table or out of
  // the player's range: no attack changes them.
  std::vector<std::int16_t> starsOf;
  struct search {
    int source = 0, P = 0;
    shipList ships;
    bool made = false;
    std::vector<weighed> weighings;
    rangeTrace trace;
  };
  std::vector<search> searches;

  // The least population of the targets that a weighing passes over when
  // it is below the threshold (those holding colonists of the attacker's
  // race, not outposts, the attacker not of personality 1); 256 none. A
  // threshold up to it passes over none of them, so the weighings of all
  // such thresholds are alike.
  int leastSpared = 256;

  // The passes' searches over these targets, by player a, from now on.
  void over(const State& s, const aiArena& ai, int a, std::span<const std::int16_t> colonies) {
    if (std::equal(colonies.begin(), colonies.end(), targets.begin(), targets.end())) return;
    targets.assign(colonies.begin(), colonies.end());
    starsOf.resize(targets.size());
    for (std::size_t k = 0; k < targets.size(); ++k) {
      const int st = s.planet(s.Colonies[static_cast<std::size_t>(targets[k])].Planet).Star;
      starsOf[k] = static_cast<std::int16_t>(starIndex(s, st) && ai.inRange(st, a) ? st : -1);
    }
    searches.clear();
    leastSpared = 256;
    if (s.player(a).Personality == 1) return;
    for (const std::int16_t c : targets) {
      const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
      if (col.IsOutpost != 0 || col.PopCount >= leastSpared) continue;
      for (int i = 0; i < colonistCount(col); ++i) {
        if (col.Colonists[static_cast<std::size_t>(i)].RaceSlot() == a) {
          leastSpared = col.PopCount;
          break;
        }
      }
    }
  }
  search& searchOf(int source, int P, const shipList& ships) {
    if (P <= leastSpared) P = -1;
    for (search& k : searches) {
      if (k.source == source && k.P == P && k.ships == ships) return k;
    }
    search& k = searches.emplace_back();
    k.source = source, k.P = P, k.ships = ships;
    return k;
  }

  std::array<check, kMaxStars>& checksOf(const shipMoveCheck::group& key) {
    for (byGroup& b : groups) {
      if (b.group == key) return b.checks;
    }
    byGroup& b = groups.emplace_back();
    b.group = key;
    return b.checks;
  }
};

// An empire's move checks from star to star, each with what its range
// tests left in rangeResidue.
struct threatChecks::kept {
  struct check {
    std::int8_t turns;
    rangeTrace trace;
  };
  int empire = -1;
  // [source][star] into checks, -1 not yet asked; made on the first check.
  std::vector<std::int16_t> at;
  std::vector<check> checks;

  std::int8_t turns(Game& g, std::span<const std::int16_t> ships, int source, int star) {
    if (at.empty()) at.assign(kMaxStars * kMaxStars, -1);
    std::int16_t& i = at[static_cast<std::size_t>(source * kMaxStars + star)];
    if (i < 0) {
      check c{};
      c.turns = rangeTrace::record(*g.state, c.trace, [&] { return moveTurns(g, ships, star); });
      i = static_cast<std::int16_t>(checks.size());
      checks.push_back(c);
    }
    const check& c = checks[static_cast<std::size_t>(i)];
    c.trace.replay(*g.state);
    return c.turns;
  }
};

threatChecks::threatChecks() : k(std::make_unique<kept>()) {}
threatChecks::~threatChecks() = default;
void threatChecks::clear() {
  k->at.clear();
  k->checks.clear();
}

namespace {

// findBestAttackFromStar over the given colonies (from the last to the
// first); without a target only those attackTargets gives. With checks,
// the move checks come from them.
void bestAttackFromStar(Game& g, aiMoveState& m, int source, opportunity* R, int K, int P,
                        std::span<const std::int16_t> colonies,
                        threatChecks::kept* checks = nullptr,
                        std::span<const std::int16_t> starsOf = {},
                        attackMoveChecks* passes = nullptr);

// findBestAttackFromStar, with checks as above.
void bestAttackOn(Game& g, aiMoveState& m, int source, opportunity* R, int K, int P,
                  threatChecks::kept* checks) {
  std::vector<std::int16_t> colonies;
  if (R == nullptr) {
    attackTargets(*g.state, arena(g), m.player, colonies);
  } else {
    const State& s = *g.state;
    for (int c = nColonies(s) - 1; c >= 0; --c) {
      const int o = s.Colonies[static_cast<std::size_t>(c)].Owner;
      if (o != -1 && o == R->target) colonies.push_back(static_cast<std::int16_t>(c));
    }
  }
  bestAttackFromStar(g, m, source, R, K, P, colonies, checks);
}

}  // namespace

void findBestAttackFromStar(Game& g, aiMoveState& m, int source, opportunity* R, int K, int P) {
  bestAttackOn(g, m, source, R, K, P, nullptr);
}

namespace {

// The search's weighing of the colonies (from the last to the first) by
// the fleet at source, before the kind of attack is chosen: those worth
// something, in the order weighed. starsOf, when given, holds for each of
// the colonies its star, or -1 where the star is outside the table or out
// of the player's range.
std::vector<weighed> weighTargets(Game& g, aiMoveState& m, int source, const shipList& ships,
                                  const opportunity* R, int P,
                                  std::span<const std::int16_t> colonies,
                                  threatChecks::kept* checks,
                                  std::span<const std::int16_t> starsOf) {
  State& s = *g.state;
  const aiArena& ai = arena(g);
  const int a = m.player;
  std::vector<weighed> out;
  std::array<std::uint8_t, kMaxStars> done{};
  std::array<std::int8_t, kMaxStars> turnsTo;  // the move check's answer, -2 not yet asked
  turnsTo.fill(-2);
  // The fleet's move checks, star after star: nothing moves until the
  // choice is made.
  std::optional<shipMoveCheck> check;
  std::array<attackMoveChecks::check, kMaxStars>* kept = nullptr;
  fleetSums sums;
  opportunity copy = R != nullptr ? *R : opportunity{};
  const bool starsGiven = starsOf.size() == colonies.size();
  for (std::size_t k = 0; k < colonies.size(); ++k) {
    const int c = colonies[k];
    int st;
    if (starsGiven) {
      st = starsOf[k];
      if (st < 0 || done[static_cast<std::size_t>(st)] != 0) continue;
    } else {
      const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
      st = s.planet(col.Planet).Star;
      if (!starIndex(s, st) || done[static_cast<std::size_t>(st)] != 0 || !ai.inRange(st, a))
        continue;
    }
    std::int8_t& turns = turnsTo[static_cast<std::size_t>(st)];
    if (turns == -2 && checks != nullptr) {
      turns = checks->turns(g, ships, source, st);
    } else if (turns == -2) {
      if (!check) {
        check.emplace(g, ships);
        if (R == nullptr && ships.front() >= 0) {
          if (!m.attackChecks) m.attackChecks = std::make_shared<attackMoveChecks>();
          kept = &m.attackChecks->checksOf(check->of());
        }
      }
      if (kept == nullptr) {
        turns = moveTurns(*check, st);
      } else {
        attackMoveChecks::check& c = (*kept)[static_cast<std::size_t>(st)];
        if (c.turns == -2)
          c.turns = rangeTrace::record(s, c.trace, [&] { return moveTurns(*check, st); });
        c.trace.replay(s);
        turns = c.turns;
      }
    }
    if (turns < 0 || turns >= 10) continue;
    std::uint8_t kind = 0;
    const auto w = static_cast<std::uint16_t>(
        attackWorthiness(g, m, c, ships, turns, kind, done[static_cast<std::size_t>(st)],
                         R != nullptr ? &copy : nullptr, P, &sums));
    if (w != 0) out.push_back({static_cast<std::int16_t>(c), w, kind, copy});
  }
  return out;
}

// findBestAttackFromStar over the given colonies, with checks and starsOf
// as above; an attack pass over passes->targets gives passes.
void bestAttackFromStar(Game& g, aiMoveState& m, int source, opportunity* R, int K, int P,
                        std::span<const std::int16_t> colonies, threatChecks::kept* checks,
                        std::span<const std::int16_t> starsOf, attackMoveChecks* passes) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  const int a = m.player;
  const shipList ships = gatherPlayerShipsAtStar(g, a, source);
  std::vector<weighed> fresh;
  const std::vector<weighed>* weighings = &fresh;
  if (passes != nullptr) {
    // An attack pass weighs as an earlier pass with the same threshold
    // did from the star, when the fleet there is the same.
    attackMoveChecks::search& kept = passes->searchOf(source, P, ships);
    if (!kept.made) {
      kept.weighings = rangeTrace::record(s, kept.trace, [&] {
        return weighTargets(g, m, source, ships, R, P, colonies, checks, starsOf);
      });
      kept.made = true;
    }
    kept.trace.replay(s);
    weighings = &kept.weighings;
  } else {
    fresh = weighTargets(g, m, source, ships, R, P, colonies, checks, starsOf);
  }
  std::array<std::uint16_t, kMaxColonies> W{};
  std::array<std::uint8_t, kMaxColonies> kind{};
  std::uint32_t best = 0;
  bool found = false;
  for (const weighed& x : *weighings) {
    const auto cu = static_cast<std::size_t>(x.colony);
    W[cu] = x.worth;
    kind[cu] = x.kind;
    if (kind[cu] == 1 && K == 1) {
      if (W[cu] > best) {
        best = W[cu];
        if (R != nullptr) R->planet = x.R.planet, R->worth = x.R.worth, R->ratio = x.R.ratio;
      }
      found = true;
    } else if ((kind[cu] == 2 || kind[cu] == 6) && kind[cu] == K) {
      best = std::max<std::uint32_t>(best, W[cu]);
      found = true;
    } else {
      W[cu] = 0;
    }
  }
  if (R != nullptr || !found) return;
  // Only the colonies weighed hold a worth.
  for (const weighed& x : *weighings) {
    std::uint16_t& w = W[static_cast<std::size_t>(x.colony)];
    if (3u * w < 2u * best) w = 0;
  }
  const int c = getWeightedChoiceShort(s.Random, W);
  if (c < 0) return;
  ai.setU16(firstShipAtPos(a, source), 0xFFFF);
  const int target = s.planet(s.Colonies[static_cast<std::size_t>(c)].Planet).Star;
  for (std::int16_t x : ships) {
    if (x >= 0) s.shipAt(x)->AIMission = kind[static_cast<std::size_t>(c)];
  }
  orderShips(g, ships, target);
}

}  // namespace

std::vector<std::int16_t> attackTargetsOf(Game& g, int player) {
  std::vector<std::int16_t> targets;
  attackTargets(*g.state, arena(g), player, targets);
  return targets;
}

colonyListing::colonyListing(const State& s) {
  for (int c = 0; c < nColonies(s); ++c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    // Only an empire's colony is ever looked up.
    if (col.Owner < 0 || col.Owner >= kMaxPlayers) continue;
    star[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(s.planet(col.Planet).Star);
    owned[static_cast<std::size_t>(col.Owner)][static_cast<std::size_t>(c / 64)] |= std::uint64_t{1}
                                                                                    << (c % 64);
  }
}

std::vector<std::int16_t> attackTargetsOf(Game& g, int player, const colonyListing& colonies) {
  const State& s = *g.state;
  const aiArena& ai = arena(g);
  // Only the open owners' colonies are looked at, from the last.
  const std::array<bool, kMaxPlayers> open = openOwners(s, player);
  std::array<std::uint64_t, 4> ofOpen{};
  for (std::size_t o = 0; o < open.size(); ++o) {
    if (!open[o]) continue;
    for (std::size_t w = 0; w < ofOpen.size(); ++w) ofOpen[w] |= colonies.owned[o][w];
  }
  std::vector<std::int16_t> targets;
  std::size_t most = 0;
  for (const std::uint64_t w : ofOpen) most += static_cast<std::size_t>(std::popcount(w));
  targets.reserve(most);
  for (std::size_t w = ofOpen.size(); w-- > 0;) {
    for (std::uint64_t left = ofOpen[w]; left != 0;) {
      const int c = static_cast<int>(w * 64) + 63 - std::countl_zero(left);
      left &= ~(std::uint64_t{1} << (c % 64));
      const int st = colonies.star[static_cast<std::size_t>(c)];
      if (!starIndex(s, st) || !ai.inRange(st, player)) continue;
      targets.push_back(static_cast<std::int16_t>(c));
    }
  }
  return targets;
}

void launchAttacks(Game& g, aiMoveState& m, int kind, int threshold) {
  launchAttacks(g, m, kind, threshold, attackTargetsOf(g, m.player));
}

void launchAttacks(Game& g, aiMoveState& m, int kind, int threshold,
                   std::span<const std::int16_t> targets) {
  const State& s = *g.state;
  const aiArena& ai = arena(g);
  // Without a target, no star has an attack.
  if (targets.empty()) return;
  // The targets' stars, looked up before the first attack of the passes
  // over them.
  bool targetsSet = false;
  const auto attackFrom = [&](int source) {
    if (!targetsSet) {
      targetsSet = true;
      if (!m.attackChecks) {
        m.attackChecks = std::make_shared<attackMoveChecks>();
        // Mostly a group of checks for each fleet, made without moving the others.
        m.attackChecks->groups.reserve(m.fleetStars.size());
      }
      m.attackChecks->over(s, ai, m.player, targets);
    }
    bestAttackFromStar(g, m, source, nullptr, kind, threshold, targets, nullptr,
                       m.attackChecks->starsOf, m.attackChecks.get());
  };
  // An attack writes its star's entry, which the scan has passed.
  if (!m.fleetStarsListed) {
    m.fleetStarsListed = true;
    for (int st = nStars(s) - 1; st >= 0; --st) {
      if (ai.u16(firstShipAtPos(m.player, st)) != 0xFFFF)
        m.fleetStars.push_back(static_cast<std::int16_t>(st));
    }
  }
  for (const std::int16_t st : m.fleetStars) {
    if (ai.u16(firstShipAtPos(m.player, st)) != 0xFFFF) attackFrom(st);
  }
}

namespace {

void opportunityAttack(Game& g, int a, int b, int bound, int star, int& planet, int& worth,
                       int& ratio, threatChecks::kept* checks) {
  planet = -1;
  if (!starIndex(*g.state, star) || arena(g).u16(firstShipAtPos(a, star)) == 0xFFFF ||
      g.settings.Difficulty() <= 1)
    return;
  aiMoveState m;
  m.player = a;
  opportunity R{static_cast<std::int16_t>(b), static_cast<std::int16_t>(bound), -1, 0, 0};
  bestAttackOn(g, m, star, &R, 1, 2, checks);
  if (R.planet == -1) return;
  planet = R.planet;
  worth = R.worth;
  ratio = R.ratio;
}

}  // namespace

void findOpportunityAttackAux(Game& g, int a, int b, int bound, int star, int& planet, int& worth,
                              int& ratio) {
  opportunityAttack(g, a, b, bound, star, planet, worth, ratio, nullptr);
}

namespace {

bool heldByFlux(const State& s, int a) {
  return s.player(a).Picks[29] == 0 && eventStatusIn(s, 9, {2, 4, 6});
}

}  // namespace

void findOpportunityAttack(Game& g, int a, int b, int bound, int& planet, int& worth, int& ratio) {
  planet = -1;
  if (!g.ai || a < 0 || a >= kMaxPlayers || heldByFlux(*g.state, a)) return;
  findOpportunityAttackAux(g, a, b, bound, g.state->player(a).StagingStar, planet, worth, ratio);
}

opportunityThreat playerThreatensPlayer(Game& g, int a, int b, threatChecks* checks) {
  const State& s = *g.state;
  if (a < 0 || a >= kMaxPlayers || b < 0 || b >= kMaxPlayers || heldByFlux(s, a)) return {};
  threatChecks::kept* kept = checks != nullptr ? checks->k.get() : nullptr;
  if (kept != nullptr && kept->empire != a) checks->clear(), kept->empire = a;
  const aiArena& ai = arena(g);
  const std::uint32_t T = ai.u32(playerInfoAt(a) + 26 + 4 * b);
  for (int n = nStars(s) - 1; n >= 0; --n) {
    if (possibleShipStrength(ai, n, a, b, 0) / 10 < T / 4) continue;
    int planet = -1, worth = 0, ratio = 0;
    opportunityAttack(g, a, b, 150, n, planet, worth, ratio, kept);
    if (planet != -1) return {n, ratio, planet};
  }
  return {};
}

}  // namespace starmantle::game
