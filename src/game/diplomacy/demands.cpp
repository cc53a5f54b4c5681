// Demands and surrender choices.
#include "game/diplomacy/demands.h"

#include <algorithm>

#include "clib/qsort.h"
#include "game/ai/aidesign_data.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/diplomacy/relations.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/poplimits.h"
#include "game/turn/rules_common.h"
#include "game/turn/tech.h"

namespace starmantle::game {
namespace {

// The technology categories whose competition ranks the worth reads.
constexpr int kCategories[12] = {25, 18, 10, 19, 12, 16, 15, 28, 24, 26, 21, 33};
constexpr int kApps = 204;

// The highest rank of a research field among the applications the empire
// knows, at least 1.
int highestRank(Game& g, int p) {
  // The floor of 1 matters to getDemands, which divides by this rank when it compares the two
  // empires.
  int h = 1;
  for (int app = 0; app < kApps; ++app)
    if (knows(pr(*g.state, p), app)) h = std::max(h, appRank(g, app));
  return h;
}

// ColonyOwners holds one bit per empire: the value 5 means that empires 0 and 2 have colonies at
// the star.
bool hasColonyAt(const State& s, int star, int p) { return (s.star(star).ColonyOwners >> p) & 1; }

}  // namespace

diplomacyProposal& dipProposal(Game& g) {
  if (!g.proposal) g.proposal = newRecord<diplomacyProposal>();
  return *g.proposal;
}

// Writes the same terms into both empires' records, each indexed by the other, so either side can
// look them up. It copies the proposal as it stands, so the terms must be filled in beforehand.
void setDemands(Game& g, int a, int b) {
  State& s = *g.state;
  const diplomacyProposal& p = dipProposal(g);
  for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
    save::Player& px = pr(s, x);
    px.TurnScratch[1][ux(y)] = p.tribute;
    px.TurnScratch[2][ux(y)] = p.tech1;
    px.Demand[ux(y)] = p.gold;
    px.Diplo7B7[ux(y)] = p.system;
  }
}

// The proposal is cleared first and filled last, so each false return leaves tribute, tech1 and
// gold at 0 and system at -1. The fields rejected and tech2 are not touched.
bool getDemands(Game& g, int a, int b, int level, bool tribute, bool tech, bool money,
                bool system) {
  State& s = *g.state;
  diplomacyProposal& p = dipProposal(g);
  p.tribute = 0;
  p.tech1 = 0;
  p.gold = 0;
  p.system = -1;
  const int L = std::min(level, 10);
  std::vector<techWorth> T;
  int G = 0;
  if (tech) {
    T = getDifferentialTechList(g, a, b, 0, 0xFFFFFFFFu, true);
    const int HA = highestRank(g, a);
    const int HB = highestRank(g, b);
    // The highest level at which a technology may be asked shrinks as the asker leads: ranks 8
    // against 5 give 10 * 5 / 8 = 6. The floor of 1 keeps the division by G below valid.
    G = std::max(HA > HB ? 10 * HB / HA : 10, 1);
  }
  const std::int32_t bc = pr(s, b).BC;
  // The floor of 10 keeps an asker with little or no upkeep from causing a division by zero or
  // very small sums.
  const std::int32_t upkeep = std::max<std::int32_t>(pr(s, a).Maintenance, 10);
  int M = 0;
  if (money && bc != 0) M = std::min<std::int32_t>(bc / upkeep / 10, 10);
  if (L <= 0) return false;
  const bool trib = tribute && L <= 6;
  const bool techOk = tech && G >= L && !T.empty();
  const bool moneyOk = money && M >= L;
  const bool sysOk = system && L >= 6;
  if (!trib && !techOk && !moneyOk && !sysOk) return false;
  enum { none, chSystem, chTech, chTribute, chMoney } choice = none;
  // A kind is drawn for only if it is available, and the draw comes before the fallback test, so
  // it is taken even when no other kind fits. Reordering either condition would shift the random
  // sequence.
  if (sysOk && (draw(s, 3) == 1 || (!trib && !techOk && !moneyOk))) choice = chSystem;
  // The fallback looks just at the kinds not yet tried, so once one kind is available the chain
  // cannot end without a choice.
  if (choice == none && techOk && (draw(s, 3) == 1 || (!trib && !moneyOk))) choice = chTech;
  if (choice == none && trib && (draw(s, 2) == 1 || !moneyOk)) choice = chTribute;
  if (choice == none && moneyOk) choice = chMoney;
  switch (choice) {
    case chSystem: {
      // Here b is the owner and a the receiver; level 6 draws from the less populous stars, levels
      // 7 to 10 from the more populous.
      const int star = getSurrenderSystem(g, b, a, L > 6);
      if (star == -1 || !maySurrenderStar(s, star, b, a)) return false;
      p.system = static_cast<std::int16_t>(star);
      break;
    }
    case chTribute:
      p.tribute = L >= 3 ? 2 : 1;
      break;
    case chMoney: {
      // M >= L means the treasury covers this sum. Level 3 with upkeep 57 gives 1710, rounded down
      // to 1700 on the next line; 64 bits keep the product from overflowing.
      std::int64_t X = std::min<std::int64_t>(bc, static_cast<std::int64_t>(L) * upkeep * 10);
      X = X < 100 ? X / 10 * 10 : X / 100 * 100;
      if (X == 0) return false;
      // The cap keeps the sum within the 16-bit field.
      p.gold = static_cast<std::int16_t>(std::min<std::int64_t>(X, 32000));
      break;
    }
    case chTech: {
      const int n = static_cast<int>(T.size());
      const int q = draw(s, 3);
      // T is sorted greatest worth first, so a higher level moves k toward the front. With n = 10,
      // L = 3 and G = 6 the result is 5, 4 or 3 by the draw; the clamp catches results such as n
      // itself or below 0.
      const int k = std::clamp(n - L * n / G - (q - 1), 0, n - 1);
      p.tech1 = T[static_cast<std::size_t>(k)].app;
      break;
    }
    case none:
      return false;
  }
  return true;
}

void refreshBestCategory(Game& g, int empire) {
  for (std::size_t k = 0; k < 12; ++k)
    g.bestCategory[k] =
        static_cast<std::int16_t>(getCompetitionTechValues(g, kCategories[k], empire));
}

std::vector<techWorth> getDifferentialTechList(Game& g, int receiver, int giver, std::uint32_t min,
                                               std::uint32_t max, bool sorted) {
  State& s = *g.state;
  // bestCategory holds the ranks of one empire at a time, so it must be set for the receiver
  // before any worth is worked out.
  refreshBestCategory(g, receiver);
  const int government = pr(s, receiver).Picks[0];
  std::vector<techWorth> list;
  for (int app = 0; app < kApps; ++app) {
    if (!knows(pr(s, giver), app)) continue;
    std::int32_t W = calcTechValue(g, receiver, app);
    // Each of these four applications has worth just for a receiver whose first pick is the
    // matching government, and drops out of the list for others.
    if ((app == 42 && government != 0) || (app == 92 && government != 2) ||
        (app == 65 && government != 4) || (app == 77 && government != 6))
      W = 0;
    if (!playerMayGetTechApp(g, receiver, app)) W = 0;
    // A negative worth becomes a very large unsigned number, so it passes when max is 0xFFFFFFFF,
    // as getDemands asks, and fails under a small max.
    const auto w = static_cast<std::uint32_t>(W);
    if (W != 0 && min <= w && w <= max) list.push_back({static_cast<std::uint8_t>(app), W});
  }
  if (sorted && !list.empty())
    clib::Qsort(list, 5, [](const techWorth& x, const techWorth& y) {
      // The signs are reversed to put the greatest worth first; the comparison is signed, so
      // negative worths end up last.
      return x.worth < y.worth ? 1 : x.worth > y.worth ? -1 : 0;
    });
  return list;
}

std::vector<int> getPossibleSurrenderSystems(Game& g, int owner, int receiver) {
  State& s = *g.state;
  std::vector<int> list;
  int count = 0;
  const int range = pr(s, receiver).FuelRange;
  for (int star = s.NumStars - 1; star >= 0; --star) {
    if (!hasColonyAt(s, star, owner)) continue;
    // Counted before the range and building tests, so an owner with several stars but one eligible
    // star can still be asked for it.
    ++count;
    if (!starInRangeOfPlayer(s, star, receiver, range)) continue;
    bool guarded = false;
    // One colony with building 9 rules out the whole star, whatever the owner's other colonies
    // there have.
    coloniesAt(s, star, owner, [&](const save::Colony& c) { guarded = guarded || has(c, 9); });
    if (!guarded) list.push_back(star);
  }
  if (count == 1) list.clear();
  return list;
}

int getSurrenderSystem(Game& g, int owner, int receiver, bool rich) {
  State& s = *g.state;
  struct candidate {
    std::uint8_t star = 0;
    std::uint8_t pop = 0;
  };
  std::vector<candidate> list;
  for (int star : getPossibleSurrenderSystems(g, owner, receiver)) {
    std::uint8_t pop = 0;
    coloniesAt(s, star, owner,
               [&](const save::Colony& c) { pop = static_cast<std::uint8_t>(pop + c.PopCount); });
    list.push_back({static_cast<std::uint8_t>(star), pop});
  }
  if (list.empty()) return -1;
  clib::Qsort(list, 2, [](const candidate& x, const candidate& y) {
    return x.pop > y.pop ? 1 : x.pop < y.pop ? -1 : 0;
  });
  const int count = static_cast<int>(list.size());
  // The candidates are in ascending population and the draw starts at 1. With three of them n is 1
  // or 2, giving index 2 or 1 when rich and 0 or 1 otherwise, so the middle star belongs to both
  // halves.
  const int n = draw(s, (count + 1) / 2);
  return list[static_cast<std::size_t>(rich ? count - n : n - 1)].star;
}

// Weighs how close the owner's stars lie to the viewer: one shared star and two others within fuel
// range give 5 + 1 + 1 = 7.
std::int16_t systemProximityCount(Game& g, int viewer, int owner) {
  State& s = *g.state;
  int sum = 0;
  for (int star = 0; star < s.NumStars; ++star) {
    if (!hasColonyAt(s, star, owner)) continue;
    if (hasColonyAt(s, star, viewer))
      sum += 5;
    else if (starInRangeOfPlayer(s, star, viewer, pr(s, viewer).FuelRange))
      sum += 1;
  }
  return static_cast<std::int16_t>(sum);
}

// Takes the best single leader, not a sum. Bit 0x20 wins over 0x10 when a leader has both.
std::int32_t bestLeaderDiplomatBonus(Game& g, int empire) {
  State& s = *g.state;
  std::int32_t best = 0;
  for (int i = 66; i >= 0; --i) {
    const save::Leader& l = s.leader(i);
    if (l.Owner != empire || (l.Status != 0 && l.Status != 1)) continue;
    // Adding 1 lets an officer of level 0 still bring 15 or 10.
    const int level = ownedOfficerLevel(s, i) + 1;
    const int bonus = (l.CommonSkills & 0x20) != 0   ? 15 * level
                      : (l.CommonSkills & 0x10) != 0 ? 10 * level
                                                     : 0;
    best = std::max(best, bonus);
  }
  return best;
}

std::int16_t getPlayerMaxPopulation(Game& g, int empire) {
  State& s = *g.state;
  int sum = 0;
  for (int c = s.NumColonies - 1; c >= 0; --c) {
    const save::Colony& col = s.colony(c);
    if (col.Owner == empire && col.IsOutpost == 0) sum += colonyRacePopLimit(g, col, empire);
  }
  return static_cast<std::int16_t>(sum);
}

}  // namespace starmantle::game
