/*
 * Turns a bombHits record into losses on one colony. The disaster functions build a record without
 * an attacker and pass it to applyBombHits, which spends it through the two resolvers; these
 * change the colony and add up the results in the same record. A regular hit lays its targets out
 * in one row and makes one draw for the place in it, so the order of the target groups is part of
 * the rules. The draws come from the State's shared random sequence: an added, dropped or moved
 * draw changes what follows.
 */
#include "game/turn/turn_bombing.h"

#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/turn/rules_common.h"
#include "game/turn/turn_buildings.h"

namespace starmantle::game {
namespace {

constexpr int kAndroid = save::Colonist::Android;

// Orbital defences and the capitol cannot be bombed.
constexpr bool destructible(int b) {
  switch (b) {
    case bld::kBattlestation:
    case bld::kCapitol:
    case bld::kMissileBase:
    case bld::kGroundBatteries:
    case bld::kStarBase:
    case bld::kStarFortress:
    case bld::kStellarConverter:
    case 47:  // fighter_garrison
      return false;
    default:
      return true;
  }
}

// Bit b set for each building 1..48 the colony has and a hit may destroy.
std::uint64_t bombableBuildings(const Colony& c) {
  static constexpr std::uint64_t kDestructible = [] {
    std::uint64_t m = 0;
    for (int b = 1; b <= 48; ++b)
      if (destructible(b)) m |= std::uint64_t{1} << b;
    return m;
  }();
  // Both loops below read exactly 48 bytes from element 1 on (3 x 16 or 6 x 8); another array size
  // would be read past its end or in part.
  static_assert(std::tuple_size_v<decltype(c.Buildings)> == 49);
  std::uint64_t mask = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the zero bytes' mask, inverted.
  const __m128i zero = _mm_setzero_si128();
  for (int w = 0; w < 3; ++w) {
    const __m128i x =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.Buildings.data() + 1 + 16 * w));
    const auto empty = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, zero)));
    // Byte i of block w is building 1 + 16w + i, which the shift makes its bit number. The
    // inverted mask has its upper bits set too, and without the 0xFFFF they would spill into later
    // buildings.
    mask |= (~empty & 0xFFFFu) << (1 + 16 * w);
  }
#else
  // Eight at a time: a byte's top bit after the sum is set when the byte is
  // not zero, and the product gathers the eight top bits.
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kTops = 0x8080808080808080ull;
  for (int w = 0; w < 6; ++w) {
    std::uint64_t x;
    std::memcpy(&x, c.Buildings.data() + 1 + 8 * w, 8);
    // Adding 0x7F to the low seven bits reaches the top bit unless they are 0, and never carries
    // into the next byte (0x7F + 0x7F = 0xFE). Or-ing x back in catches 0x80.
    const std::uint64_t nonzero = (((x & kLow7) + kLow7) | x) & kTops;
    // Byte i's bit, moved to 8i, meets the factor's bit 56 - 7i and lands at 56 + i, so the last
    // shift leaves it at bit i.
    const std::uint64_t bits = ((nonzero >> 7) * 0x0102040810204080ull) >> 56;
    mask |= bits << (1 + 8 * w);
  }
#endif
  return mask & kDestructible;
}

// The r-th building of the set counting down from the last.
int nthBuildingFromTop(std::uint64_t set, int r) {
  // Clears low bits until the wanted one is the lowest: for {1, 5, 16} and r = 0 it clears 1 and 5
  // and answers 16. r must be below the number of set bits.
  for (int k = std::popcount(set) - 1 - r; k > 0; --k) set &= set - 1;
  return std::countr_zero(set);
}

int randomIndex(State& s, int n) {
  // The generator draws 1..n, so 1 comes off for an index from 0.
  return static_cast<int>(s.Random.Random(static_cast<std::uint32_t>(n))) - 1;
}

// The growth toward the next colonist of the colonist's race; race slots
// past the table have none.
std::int16_t* popFraction(Game& g, Colony& c, const save::Colonist& w) {
  const int slot = w.RaceSlot();
  if (slot < static_cast<int>(c.PopFraction.size()))
    return &c.PopFraction[static_cast<std::size_t>(slot)];
  logOnce(g, "Resolve_Bomb_Hit_: colonist race slot past the growth table");
  return nullptr;
}

// The lone colonist loses 100 of its growth, or dies when it has no more.
bool loneColonistSurvives(Game& g, Colony& c) {
  std::int16_t* f = popFraction(g, c, c.Colonists[0]);
  // The growth must be above 100, not equal to it: 250 lasts two hits (150, 50) and the third
  // kills.
  if (f != nullptr && *f > 100) {
    *f = static_cast<std::int16_t>(*f - 100);
    return true;
  }
  if (f != nullptr) *f = 0;
  c.PopCount = 0;
  return false;
}

int buildingCount(const Colony& c) {
  int n = 0;
  // Counts the capitol and the orbital defences too, unlike bombableBuildings.
  for (int b = 1; b < static_cast<int>(c.Buildings.size()); ++b) n += has(c, b);
  return n;
}

bool ownerKnows(const State& s, const Colony& c, int app) { return knows(s.player(c.Owner), app); }
bool heavyGravityRace(const State& s, const Colony& c) { return s.player(c.Owner).Picks[11] != 0; }

void loseMarine(Colony& c, bombHits& h) { --c.Marines, ++h.MarinesKilled; }
void loseArmor(Colony& c, bombHits& h) { --c.Armor, ++h.ArmorKilled; }

// (x + y + 2) x n div 10 with x, y random indexes below xs and ys.
int disasterHits(State& s, int n, int ys) {
  // Two statements fix the order of the draws. With ys = 3 the factor runs from 2 to 6, so n = 20
  // gives 4 to 12 hits; n = 4 can give 8 / 10 = 0, which is why two callers ask for at least 1.
  const int x = randomIndex(s, 3);
  const int y = randomIndex(s, ys);
  return (x + y + 2) * n / 10;
}

bombHits disaster(int colony) {
  bombHits h;
  h.Attacker = -1;
  h.Colony = static_cast<std::uint8_t>(colony);
  h.Kind = 1;
  return h;
}

}  // namespace

void addWarLosses2(State& s, int owner, int attacker, int amount) {
  Player* p = s.playerAt(owner);
  if (p == nullptr) return;
  if (attacker < 0) {
    p->WarLosses[7] = static_cast<std::int16_t>(p->WarLosses[7] + amount);
  } else if (attacker < kMaxPlayers) {
    auto& w = p->WarLosses2[static_cast<std::size_t>(attacker)];
    w = static_cast<std::int16_t>(w + amount);
  }
}

int resolveBombHit(Game& g, int colony, bombHits& h, int n) {
  State& s = *g.state;
  Colony* cp = s.colonyAt(colony);
  if (cp == nullptr) return 0;
  Colony& c = *cp;

  // The buildings a hit may destroy, from the last down.
  const std::uint64_t targets = bombableBuildings(c);
  const int buildings = std::popcount(targets);
  const int stored = c.Production != 0 ? 1 : 0;
  // A lone colonist is no target while anything else can be hit; the branch for total 0 below
  // deals with it.
  const int people = c.PopCount == 1 ? 0 : colonistCount(c);
  const int total =
      buildings + std::max(0, int{c.Marines}) + std::max(0, int{c.Armor}) + stored + people;

  // No draw is made here. The hit is used up whether the colonist dies or just loses growth.
  if (c.PopCount == 1 && total == 0) {
    if (!loneColonistSurvives(g, c)) {
      ++h.PopKilled;
      // The capitol is never a bomb target, so it can outlast the colonists; removing it also
      // gives the owner a new home planet.
      if (has(c, bld::kCapitol)) removeBuilding(g, colony, bld::kCapitol);
      h.Emptied = 1;
      addWarLosses2(s, c.Owner, h.Attacker, 10);
    }
    h.Hit = 1;
    return 1;
  }
  if (total == 0) return 0;

  // Two buildings, one marine, stored production and three colonists make 7: r 0..1 is a building,
  // 2 the marine, 3 the production and 4..6 colonists 0..2.
  int r = randomIndex(s, total);
  if (r < buildings) {
    const int b = nthBuildingFromTop(targets, r);
    removeBuilding(g, colony, b);
    h.Destroyed[static_cast<std::size_t>(b)] = 1;
    h.Hit = 1;
    return 1;
  }
  r -= buildings;
  if (r < c.Marines) {
    const int cost = 1 + ownerKnows(s, c, 144) + heavyGravityRace(s, c);
    // The draw is already spent. The 0 tells applyBombHits to stop, even if cheaper targets are
    // left.
    if (n < cost) return 0;
    loseMarine(c, h);
    return cost;
  }
  r -= std::max(0, int{c.Marines});
  if (r < c.Armor) {
    const int cost = 2 + ownerKnows(s, c, 24) + heavyGravityRace(s, c);
    if (n < cost) return 0;
    loseArmor(c, h);
    return cost;
  }
  r -= std::max(0, int{c.Armor});
  if (stored != 0 && r == 0) {
    h.Production = c.Production;
    c.Production = 0;
  } else {
    removeColonist(c, r - stored);
    ++h.PopKilled;
    addWarLosses2(s, c.Owner, h.Attacker, 1);
  }
  h.Hit = 1;
  return 1;
}

void resolveBiologicalHit(Game& g, int colony, bombHits& h) {
  State& s = *g.state;
  Colony* cp = s.colonyAt(colony);
  if (cp == nullptr) return;
  Colony& c = *cp;

  int target = -1;
  for (int i = colonistCount(c) - 1, k = 0; i >= 0; --i) {
    // Androids take no draw and are never the target, yet they count in PopCount for the draws
    // below.
    if (c.Colonists[static_cast<std::size_t>(i)].RaceSlot() == kAndroid) continue;
    // The k-th candidate replaces the choice with chance 1/k, which makes the candidates equally
    // likely: of three, the first stays with 1 x 1/2 x 2/3 = 1/3.
    if (s.Random.Random(static_cast<std::uint32_t>(++k)) == 1) target = i;
  }
  if (target < 0) return;

  h.Hit = 1;
  const int m = c.Marines, a = c.Armor, p = c.PopCount;
  if (p >= 2) {
    // With p = 4, m = 3 and a = 1 the draw is 1..8: 1..4 kills the colonist, and above that a
    // second draw of 1..4 takes a marine at 1..3 and armour at 4.
    if (static_cast<int>(s.Random.Random(static_cast<std::uint32_t>(m + p + a))) <= p) {
      removeColonist(c, target);
      ++h.PopKilled, ++h.BioPopKilled;
      addWarLosses2(s, c.Owner, h.Attacker, 1);
    } else if (m == 0) {
      loseArmor(c, h);
    } else if (static_cast<int>(s.Random.Random(static_cast<std::uint32_t>(m + a))) <= m) {
      loseMarine(c, h);
    } else {
      loseArmor(c, h);
    }
    return;
  }

  bool absorbed = false;
  // For a lone colonist the troops come first: while any are left, one of them is lost and the
  // colonist is untouched.
  if (m > 0 && static_cast<int>(s.Random.Random(static_cast<std::uint32_t>(m + a))) <= m) {
    loseMarine(c, h);
    absorbed = true;
  } else if (a > 0) {
    loseArmor(c, h);
    absorbed = true;
  }
  if (absorbed || loneColonistSurvives(g, c)) return;
  ++h.PopKilled, ++h.BioPopKilled;
  if (buildingCount(c) == 0) {
    h.Emptied = 1;
    addWarLosses2(s, c.Owner, h.Attacker, 10);
  }
}

void applyBombHits(Game& g, bombHits& h) {
  int bio = h.BioHits, regular = h.Hits;
  while (bio + regular > 0) {
    if (bio > 0) {
      resolveBiologicalHit(g, h.Colony, h);
      --bio;
      continue;
    }
    const int used = resolveBombHit(g, h.Colony, h, regular);
    // Nothing to hit, or a target too dear: the rest of the regular hits lapse.
    if (used == 0) break;
    h.HitCost += used;
    regular -= used;
  }
}

void allocateCometHit(Game& g, int colony) {
  State& s = *g.state;
  const Colony& c = s.colony(colony);
  bombHits h = disaster(colony);
  h.Hits =
      static_cast<std::int16_t>(std::max(1, disasterHits(s, buildingCount(c) + c.PopCount, 3)));
  applyBombHits(g, h);
}

void allocateIndustrialAccidentHit(Game& g, int colony) {
  State& s = *g.state;
  bombHits h = disaster(colony);
  h.Hits = 1;
  h.Accident = 1;
  // No minimum here: a small colony may get no biological hit beside the one regular hit.
  h.BioHits = static_cast<std::int16_t>(disasterHits(s, s.colony(colony).PopCount, 3));
  applyBombHits(g, h);
}

std::pair<int, int> allocateEarthquakeHit(Game& g, int colony) {
  State& s = *g.state;
  const Colony& c = s.colony(colony);
  bombHits h = disaster(colony);
  h.Hits =
      static_cast<std::int16_t>(std::max(1, disasterHits(s, buildingCount(c) + c.PopCount, 2)));
  applyBombHits(g, h);
  int destroyed = 0;
  // Holds buildings struck by a hit; a capitol that went with the last colonist is not among them.
  for (const std::uint8_t d : h.Destroyed) destroyed += d;
  return {h.PopKilled, destroyed};
}

}  // namespace starmantle::game
