#include "game/turn/turn_contacts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "base/index.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/colony_star_index.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/services.h"

namespace starmantle::game {
namespace {

int turnContactsNumPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }

// The colony's owner and star when it is an empire's colony on a planet.
bool colonyPlace(const State& s, int colony, int& owner, int& star) {
  const Colony& c = s.Colonies[u(colony)];
  if (c.Planet < 0 || c.Owner < 0 || c.Owner >= kMaxPlayers) return false;
  owner = c.Owner;
  star = s.planet(c.Planet).Star;
  return true;
}

// A colony of an empire on a planet.
struct placed {
  int owner, star;
};

// Whether the star lies in the empire's extended range; with it, the
// normal range test marks the other empire as within normal range. The
// pairs of colonies ask the same few tests tens of thousands of times, so
// each answer is kept here once it is known, and what the last tests leave
// in rangeResidue is put back at the end (settle). The range tests read
// colony owners, treaties, wormholes and visits, none of which change
// here, so the stars where each empire has colonies are gathered once.
class reachTests {
 public:
  explicit reachTests(State& s) : s_(s), colonies_(s) {}

  bool reaches(int empire, int star, int other) {
    if (!test(empire, star, 1)) return false;
    if (test(empire, star, 0)) s_.Players[u(empire)].InNormalRange[u(other)] = 1;
    return true;
  }

  // With every star in the table, an answer is asked when first needed;
  // the caller keeps the residue as it was before these and settles it.
  // The normal range is asked only where the extended range reaches, the
  // only place the pairs look at it.
  bool extendedReaches(int empire, int star) { return known(empire, star, 1).result != 0; }
  bool normalReaches(int empire, int star) {
    return extendedReaches(empire, star) && known(empire, star, 0).result != 0;
  }
  // The pairs' tests from the last back: the last of all, and the last that
  // reached the colony search.
  void findLast(const std::vector<placed>& list) {
    last_ = lastFar_ = {};
    const auto seen = [&](const call& c) {
      if (last_.empire < 0) last_ = c;
      if (!known_[u(c.empire)][u(c.star)][u(c.kind)].far) return false;
      lastFar_ = c;
      return true;
    };
    // One side of a pair, its tests taken last first.
    const auto side = [&](const placed& from, const placed& to) {
      const bool extended = extendedReaches(from.owner, to.star);
      if (extended) known(from.owner, to.star, 0);
      return (extended && seen({from.owner, to.star, 0})) || seen({from.owner, to.star, 1});
    };
    for (std::size_t a = list.size(); a-- > 0;) {
      for (std::size_t b = list.size(); b-- > a + 1;) {
        if (side(list[b], list[a]) || side(list[a], list[b])) return;
      }
    }
  }

  // A known answer sets the residue's player, and its other fields when the
  // test reached the colony search: the last test of each kind decides.
  void settle() {
    if (lastFar_.empire >= 0) replay(lastFar_);
    if (last_.empire >= 0) replay(last_);
  }

 private:
  struct call {
    int empire = -1, star = 0, kind = 0;  // kind 0 normal range, 1 extended
  };
  struct answer {
    std::int8_t result = -1;  // -1 not yet asked
    bool far = false;         // the test reached the colony search
  };

  int range(int empire, int kind) const {
    const int r = s_.Players[u(empire)].FuelRange;
    return kind == 0 ? r : static_cast<std::int16_t>(r * 3 / 2);
  }
  const answer& known(int empire, int star, int kind) {
    answer& a = known_[u(empire)][u(star)][u(kind)];
    if (a.result < 0) ask(a, empire, star, kind);
    return a;
  }
  bool test(int empire, int star, int kind) {
    if (star < 0 || star >= kMaxStars) return odd(empire, star, kind);
    answer& a = known_[u(empire)][u(star)][u(kind)];
    if (a.result < 0) ask(a, empire, star, kind);
    last_ = {empire, star, kind};
    if (a.far) lastFar_ = last_;
    return a.result != 0;
  }
  // The first test of a kind leaves its residue; one that reached the
  // colony search writes a return address there, never all ones.
  void ask(answer& a, int empire, int star, int kind) {
    RangeResidue& r = s_.rangeResidue;
    const std::uint32_t ret = r.aux1Ret;
    r.aux1Ret = 0xFFFFFFFFu;
    a.result = inRange(empire, star, kind) ? 1 : 0;
    a.far = r.aux1Ret != 0xFFFFFFFFu;
    if (!a.far) r.aux1Ret = ret;
  }
  bool inRange(int empire, int star, int kind) {
    return starInRangeOfPlayer(s_, star, empire, range(empire, kind), colonies_);
  }
  // A star outside the table is answered as it comes, writing the residue
  // as it goes.
  bool odd(int empire, int star, int kind) {
    settle();
    last_ = lastFar_ = {};
    return starInRangeOfPlayer(s_, star, empire, range(empire, kind));
  }
  void replay(const call& c) { inRange(c.empire, c.star, c.kind); }

  State& s_;
  const colonyStarIndex colonies_;
  std::array<std::array<std::array<answer, 2>, kMaxStars>, kMaxPlayers> known_{};
  call last_, lastFar_;
};

// The stars of the table as bits.
struct starSet {
  std::array<std::uint64_t, 2> bits{};
  void add(int star) { bits[u(star / 64)] |= std::uint64_t{1} << (star % 64); }
  // Calls f on each star until it answers true; whether one did.
  template <class F>
  bool any(F&& f) const {
    for (std::size_t w = 0; w < bits.size(); ++w) {
      for (std::uint64_t left = bits[w]; left != 0; left &= left - 1) {
        if (f(static_cast<int>(64 * w) + std::countr_zero(left))) return true;
      }
    }
    return false;
  }
};
static_assert(kMaxStars <= 128);

// The pairs of colonies with every star in the table: a pair's tests depend
// only on the two owners and stars, so an empire reaches another's colony
// star or not whatever the pair, and one star in its normal range settles
// both marks toward that empire.
void pairsInTable(State& s, reachTests& tests, const std::vector<placed>& list) {
  std::array<starSet, kMaxPlayers> coloniesOf{};
  unsigned owners = 0;
  for (const placed& c : list) coloniesOf[u(c.owner)].add(c.star), owners |= 1u << c.owner;
  // An empire's pairs with itself mark only what is marked already.
  for (int e = 0; e < kMaxPlayers; ++e) {
    for (int f = 0; f < kMaxPlayers; ++f) {
      if (e == f || (owners >> e & 1) == 0 || (owners >> f & 1) == 0) continue;
      bool extended = false;
      const bool normal = coloniesOf[u(f)].any([&](int star) {
        if (!tests.extendedReaches(e, star)) return false;
        extended = true;
        return tests.normalReaches(e, star);
      });
      if (normal) s.Players[u(e)].InNormalRange[u(f)] = 1;
      if (extended) s.Players[u(e)].Contact[u(f)] = s.Players[u(f)].Contact[u(e)] = 1;
    }
  }
}

}  // namespace

void bringHomeSpiesVs(State& s, int player, int other) {
  Player* p = s.playerAt(player);
  if (p == nullptr || other < 0 || other >= kMaxPlayers) return;
  std::uint8_t& placed = p->Spies[u(other)];
  const int n = placed & 0x3F;
  if (n == 0) return;
  std::uint8_t& home = p->Spies[u(player)];
  const int back = std::min(63, (home & 0x3F) + n);
  home = static_cast<std::uint8_t>((home & 0xC0) | back);
  placed = static_cast<std::uint8_t>(placed & 0xC0);
}

void computeContacts(Game& g) {
  State& s = *g.state;
  const int n = turnContactsNumPlayers(s);
  std::array<std::array<std::uint8_t, 8>, kMaxPlayers> before{};
  for (int i = n - 1; i >= 0; --i) {
    Player& p = s.Players[u(i)];
    before[u(i)] = p.Contact;
    p.Contact.fill(0);
    p.InNormalRange.fill(0);
    p.Contact[u(i)] = 1;
    p.InNormalRange[u(i)] = 1;
    p.LostContactMask = 0;
  }
  const int colonies = std::clamp<int>(s.NumColonies, 0, kMaxColonies);
  // The colonies of empires on planets, from the last down.
  std::vector<placed> list;
  for (int c = colonies - 1; c >= 0; --c) {
    int owner = 0, star = 0;
    if (colonyPlace(s, c, owner, star)) list.push_back({owner, star});
  }
  reachTests tests(s);
  const bool inTable =
      std::ranges::all_of(list, [](const placed& c) { return c.star >= 0 && c.star < kMaxStars; });
  if (inTable) {
    const RangeResidue before = s.rangeResidue;
    pairsInTable(s, tests, list);
    tests.findLast(list);
    s.rangeResidue = before;
  } else {
    for (std::size_t a = 0; a < list.size(); ++a) {
      const placed& A = list[a];
      for (std::size_t b = a + 1; b < list.size(); ++b) {
        const placed& B = list[b];
        const bool aReaches = tests.reaches(A.owner, B.star, B.owner);
        const bool bReaches = tests.reaches(B.owner, A.star, A.owner);
        if (aReaches || bReaches) {
          s.Players[u(A.owner)].Contact[u(B.owner)] = 1;
          s.Players[u(B.owner)].Contact[u(A.owner)] = 1;
        }
      }
    }
  }
  tests.settle();
  // Only the highest-numbered change of each empire is recorded.
  for (int i = n - 1; i >= 0; --i) {
    Player& p = s.Players[u(i)];
    for (int j = n - 1; j >= 0; --j) {
      if (p.Contact[u(j)] == before[u(i)][u(j)]) continue;
      if (before[u(i)][u(j)] == 0) {
        p.LostContactMask = static_cast<std::uint8_t>(p.LostContactMask | (1u << j));
        ++p.LostContactCount[u(j)];
      }
      s.SomethingHappened[u(i)] = 1;
      break;
    }
  }
  for (int a = n - 1; a >= 0; --a) {
    for (int b = n - 1; b >= 0; --b) {
      Player& p = s.Players[u(a)];
      if (p.Contact[u(b)] != 0) continue;
      p.TradeTreaty[u(b)] = 0;
      p.ResearchTreaty[u(b)] = 0;
      bringHomeSpiesVs(s, a, b);
      bringHomeSpiesVs(s, b, a);
    }
  }
}

}  // namespace starmantle::game
