// Turn step All_Colony_AI_: every computer empire's colony economy. After
// its queue upkeep, advantages and buying, every colonist not fixed in its
// job is taken out of place and given one afresh: blockaded colonies feed
// themselves first, free colonies keep a minimum of workers, research and
// industry are balanced across the empire, and farmers are added where the
// empire's food or freighters run short.
#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <memory>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "base/index.h"
#include "clib/qsort.h"
#include "game/ai/analysis.h"
#include "game/ai/economy.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/turn/colony_yields.h"
#include "game/turn/empire_economy.h"
#include "game/turn/rules_common.h"
#include "game/turn/services.h"
#include "game/turn/turn_buildings.h"

namespace starmantle::game {
namespace {

bool isFixed(std::uint32_t w) { return save::Colonist{w}.RaceSlot() >= save::Colonist::Android; }
int slotOf(std::uint32_t w) { return save::Colonist{w}.RaceSlot(); }

// The colonist at position i takes the job and is in place.
void placeAs(save::Colony& c, int i, int job) {
  if (i < 0 || i >= colonistCount(c)) return;
  auto& w = c.Colonists[u(i)];
  w.SetJob(job);
  w.SetInPlace(true);
}

// The colonist at position i, or none.
save::Colonist colonistAt(const save::Colony& c, int i) {
  return i >= 0 && i < colonistCount(c) ? c.Colonists[u(i)] : save::Colonist{};
}

int foodDemand(const save::Colony& c) {
  return c.FoodDemand[0] + c.FoodDemand[1] + c.FoodDemand[2] + c.FoodDemand[3];
}
int industryDemand(const save::Colony& c) {
  return c.IndustryDem[0] + c.IndustryDem[1] + c.IndustryDem[2] + c.IndustryDem[3];
}

template <class Compare>
void sortPositions(save::Colony& c, int from, int to, Compare&& compare) {
  to = std::min(to, colonistCount(c));
  if (from >= to) return;
  std::span<save::Colonist> list(c.Colonists.data() + from, u(to - from));
  clib::Qsort(list, 4, [&](const save::Colonist& a, const save::Colonist& b) {
    return compare(a.Word, b.Word);
  });
}

// The sign of a signed 16-bit difference.
int diff16(int a, int b) { return static_cast<std::int16_t>(a - b); }

// What one colonist would make at one colony in each job, asked of the
// rules every time.
struct askedYields {
  Game& g;
  int colony;
  std::int16_t operator()(std::uint32_t w, int job) const {
    return colonyPopProdProduced(g, colony, w, job);
  }
};

template <class Yields>
std::int16_t RminusI(Yields&& y, std::uint32_t w) {
  return static_cast<std::int16_t>(y(w, kScientist) - y(w, kWorker));
}

bool blockadedFor(const State& s, const save::Colony& c) {
  const int o = c.Owner;
  return o >= 0 && o < kMaxPlayers && ((s.star(s.planet(c.Planet).Star).Blockaded >> o) & 1) != 0;
}

int aicolonyDifficulty(const Game& g) { return g.settings.Data[212]; }

// The records' colonies and players are within their tables.
save::Colony& col(Game& g, int c) { return g.state->Colonies[u(c)]; }
save::Player& plr(Game& g, int p) { return g.state->Players[u(p)]; }

}  // namespace

colonyJobRecalc& colonyJobRecalcs::of(int colony) {
  const std::int16_t at = at_[u(colony)];
  return at >= 0 ? recalcs_[u(at)] : add(colony);
}

colonyJobRecalc& colonyJobRecalcs::add(int colony) {
  // Room for an empire's colonies at once, as a rule.
  if (recalcs_.empty()) recalcs_.reserve(64);
  at_[u(colony)] = static_cast<std::int16_t>(recalcs_.size());
  return recalcs_.emplace_back(moneyLater_);
}

void colonyJobRecalcs::placed(Game& g, int colony, int i, save::Colonist before) {
  if (colony < 0 || colony >= kMaxColonies) return;
  of(colony).placed(g, colony, i, before);
}

colonyJobRecalc& colonyJobRecalcs::restart(int colony) {
  // A colony without a recalculation gets a fresh one from of().
  const std::int16_t at = at_[u(colony)];
  if (at < 0) return of(colony);
  colonyJobRecalc& r = recalcs_[u(at)];
  r = colonyJobRecalc(moneyLater_);
  return r;
}

void colonyJobRecalcs::forget(int colony) {
  if (colony < 0 || colony >= kMaxColonies) return;
  if (const std::int16_t at = at_[u(colony)]; at >= 0)
    recalcs_[u(at)] = colonyJobRecalc(moneyLater_);
}

void colonyJobRecalcs::settle(Game& g) {
  for (colonyJobRecalc& r : recalcs_) r.settle(g);
}

namespace {

// A colonist's yield from its kind's unit yield: by conquest and by the
// gravity's factor for its race slot (gravity(slot), asked of a slot
// before the androids).
template <class Gravity>
std::int16_t popProduced(Game& g, const colonyProdCaches& caches, int colony, const save::Colony& c,
                         std::uint32_t colonist, int job, Gravity&& gravity) {
  if (job < kFarmer || job > kScientist) return 0;
  const int slot = slotOf(colonist);
  // Read straight from the rules' cache where asking would only read it.
  const auto kept = keptUnitYield(caches, c, colony, slot, job);
  std::int32_t v = kept ? *kept : colonyJobUnitYieldB(g, colony, c.Owner, slot, job, nullptr);
  if (v > 0) {
    v *= save::Colonist{colonist}.Conquered() ? 3 : 4;
    v *= slot < save::Colonist::Android ? gravity(slot) : 4;
  }
  if (job == kFarmer) v /= 2;
  return static_cast<std::int16_t>(v);
}

// The placements' yields, each colony's gravity factors kept: they rest on
// the planet, the races and the gravity generator, which placing
// colonists leaves alone.
//
// Through a run of placements at one colony, nothing asks the rules' cache
// of unit yields for another colony: once a colonist's worth has been
// asked, the cache holds the colony's research and industry yields of its
// race slot until the run ends, and asking again for a colonist of the
// same kind would only read them back. So a run keeps each kind's worth
// once asked; the next placement at another colony ends the run.
class placementYields {
 public:
  explicit placementYields(Game& g) : g_(g), caches_(prodCaches(g)) {
    for (auto& f : gravity_) f.fill(-1);
  }
  // A placement at the colony begins.
  void placing(int colony) {
    if (colony == run_) return;
    run_ = colony;
    runKinds_ = 0;
  }
  // A colonist's research less its industry at the colony of the run.
  std::int16_t rMinusI(int colony, std::uint32_t w) {
    const save::Colonist x{w};
    const unsigned k = static_cast<unsigned>(x.RaceSlot() * 2 + (x.Conquered() ? 1 : 0));
    if (colony == run_ && ((runKinds_ >> k) & 1) != 0) return runWorth_[k];
    return firstRMinusI(colony, w, k);
  }

 private:
  // rMinusI of a kind not yet asked in the run.
  [[gnu::noinline]] std::int16_t firstRMinusI(int colony, std::uint32_t w, unsigned k) {
    const std::int16_t v = askRMinusI(colony, w);
    if (colony == run_) {
      runKinds_ |= 1u << k;
      runWorth_[k] = v;
    }
    return v;
  }

  // popProduced of the two jobs, the research asked first, with the
  // factors they share worked out once.
  std::int16_t askRMinusI(int colony, std::uint32_t w) {
    const save::Colony& c = g_.state->colony(colony);
    const int slot = slotOf(w);
    const auto unit = [&](int job) -> std::int32_t {
      const auto kept = keptUnitYield(caches_, c, colony, slot, job);
      return kept ? *kept : colonyJobUnitYieldB(g_, colony, c.Owner, slot, job, nullptr);
    };
    const std::int32_t r = unit(kScientist);
    const std::int32_t i = unit(kWorker);
    if (r <= 0 && i <= 0) return static_cast<std::int16_t>(r - i);
    int factor = save::Colonist{w}.Conquered() ? 3 : 4;
    if (slot < save::Colonist::Android) {
      std::int8_t& f = gravity_[u(colony)][u(slot)];
      if (f < 0) f = static_cast<std::int8_t>(colonyGravityFactor(*g_.state, c, slot));
      factor *= f;
    } else {
      factor *= 4;
    }
    return static_cast<std::int16_t>(static_cast<std::int16_t>(r > 0 ? r * factor : r) -
                                     static_cast<std::int16_t>(i > 0 ? i * factor : i));
  }

  Game& g_;
  const colonyProdCaches& caches_;
  std::array<std::array<std::int8_t, save::Colonist::Android>, kMaxColonies> gravity_;
  // The colony of the run of placements under way, and each kind of
  // colonist's (2 race slot + conquered) worth asked in it.
  int run_ = -1;
  std::uint32_t runKinds_ = 0;
  std::array<std::int16_t, 32> runWorth_{};
};

}  // namespace

std::int16_t colonyPopProdProduced(Game& g, int colony, std::uint32_t colonist, int job) {
  const State& s = *g.state;
  const save::Colony& c = s.colony(colony);
  return popProduced(g, prodCaches(g), colony, c, colonist, job,
                     [&](int slot) { return colonyGravityFactor(s, c, slot); });
}

namespace {

// What one colonist would make at one colony in each job, asked of the
// rules once per job and kind of colonist (race slot, conquered or not)
// while the colony stands still, as it does while its colonists are
// sorted: a colonist's yield rests on nothing else, and the rules' own
// cache of unit yields sees the same race slots asked. The gravity's
// factor of a race slot, which rests on the planet and the races alone,
// is worked out once for all three jobs.
class keptYields {
 public:
  keptYields(Game& g, int colony)
      : g_(g), colony_(colony), c_(g.state->colony(colony)), caches_(prodCaches(g)) {}
  std::int16_t operator()(std::uint32_t w, int job) {
    if (job < kFarmer || job > kScientist) return 0;
    const save::Colonist c{w};
    const auto k = static_cast<unsigned>((job * 16 + c.RaceSlot()) * 2 + (c.Conquered() ? 1 : 0));
    if (((known_[k / 64] >> (k % 64)) & 1) == 0) return ask(w, job, k);
    return value_[k];
  }

 private:
  [[gnu::noinline]] std::int16_t ask(std::uint32_t w, int job, unsigned k) {
    value_[k] = popProduced(g_, caches_, colony_, c_, w, job, [&](int slot) {
      std::int8_t& f = gravity_[u(slot)];
      if (f < 0) f = static_cast<std::int8_t>(colonyGravityFactor(*g_.state, c_, slot));
      return static_cast<int>(f);
    });
    known_[k / 64] |= std::uint64_t{1} << (k % 64);
    return value_[k];
  }

  Game& g_;
  int colony_;
  const save::Colony& c_;
  const colonyProdCaches& caches_;
  std::array<std::uint64_t, 2> known_{};
  std::array<std::int16_t, 96> value_;
  std::array<std::int8_t, save::Colonist::Android> gravity_ = [] {
    std::array<std::int8_t, save::Colonist::Android> a;
    a.fill(-1);
    return a;
  }();
};

// The same for the extra farmers, the yields kept in a store that outlives
// it, where they serve again as long as asking would only read them back:
// a job's yields stand while its cache still holds the colony without a
// clear since they were asked (a clear is the only way its kept unit
// yields change), and food keeps a yield or none.
class storedYields {
 public:
  storedYields(Game& g, int colony, colonyYieldsKept& store)
      : g_(g), colony_(colony), c_(g.state->colony(colony)), caches_(prodCaches(g)), k_(store) {
    if (k_.colony != colony || k_.foodPerFarmer != c_.FoodPerFarmer) {
      k_.colony = colony;
      k_.known = {};
      k_.foodPerFarmer = c_.FoodPerFarmer;
      return;
    }
    for (std::size_t job = 0; job < 3; ++job) {
      const colonyProdCache& cache = caches_.kinds[job];
      if (!cache.holds(colony, c_.Owner) || cache.clears != k_.clears[job])
        k_.known[job / 2] &= ~(std::uint64_t{0xFFFFFFFF} << (job % 2 * 32));
    }
  }
  std::int16_t operator()(std::uint32_t w, int job) {
    if (job < kFarmer || job > kScientist) return 0;
    const save::Colonist c{w};
    const auto k = static_cast<unsigned>((job * 16 + c.RaceSlot()) * 2 + (c.Conquered() ? 1 : 0));
    if (((k_.known[k / 64] >> (k % 64)) & 1) == 0) return ask(w, job, k);
    return k_.value[k];
  }

 private:
  [[gnu::noinline]] std::int16_t ask(std::uint32_t w, int job, unsigned k) {
    k_.value[k] = popProduced(g_, caches_, colony_, c_, w, job, [&](int slot) {
      std::int8_t& f = gravity_[u(slot)];
      if (f < 0) f = static_cast<std::int8_t>(colonyGravityFactor(*g_.state, c_, slot));
      return static_cast<int>(f);
    });
    k_.known[k / 64] |= std::uint64_t{1} << (k % 64);
    k_.clears[u(job)] = caches_.kinds[u(job)].clears;
    return k_.value[k];
  }

  Game& g_;
  int colony_;
  const save::Colony& c_;
  const colonyProdCaches& caches_;
  colonyYieldsKept& k_;
  std::array<std::int8_t, save::Colonist::Android> gravity_ = [] {
    std::array<std::int8_t, save::Colonist::Android> a;
    a.fill(-1);
    return a;
  }();
};

template <class Yields>
[[gnu::always_inline]] inline int worthinessFIR(Game& g, const aiColonyRec& r, Yields&& y,
                                                std::uint32_t w) {
  const save::Colony& c = g.state->colony(r.colony);
  const int f = y(w, kFarmer);
  if (save::Colonist{w}.Job() != kWorker) return diff16(f, y(w, kScientist));
  int v = diff16(f, y(w, kWorker));
  if (c.Pollution > r.poll) v += 1000;
  return v;
}

template <class Yields>
int popsFI(Yields&& y, std::uint32_t a, std::uint32_t b) {
  const int fa = y(a, kFarmer), fb = y(b, kFarmer);
  const int ka = diff16(fa, y(a, kWorker)), kb = diff16(fb, y(b, kWorker));
  if (ka != kb) return diff16(kb, ka);
  return diff16(fa, fb);
}

template <class Yields>
int popsRI(Yields&& y, std::uint32_t a, std::uint32_t b) {
  const int ia = y(a, kWorker), ib = y(b, kWorker);
  const int ka = diff16(y(a, kScientist), ia), kb = diff16(y(b, kScientist), ib);
  if (ka != kb) return diff16(kb, ka);
  if (ia != ib) return diff16(ia, ib);
  return slotOf(a) - slotOf(b);
}

template <class Yields>
int popsFRI(Yields&& y, std::uint32_t a, std::uint32_t b) {
  const int fa = y(a, kFarmer), fb = y(b, kFarmer);
  const int ia = y(a, kWorker), ib = y(b, kWorker);
  const int ka = static_cast<std::int16_t>(fa + y(a, kScientist) - 2 * ia);
  const int kb = static_cast<std::int16_t>(fb + y(b, kScientist) - 2 * ib);
  if (ka != kb) return diff16(kb, ka);
  if (fa != fb) return diff16(fb, fa);
  if (ia != ib) return diff16(ia, ib);
  return slotOf(a) - slotOf(b);
}

// The worthiness is the record's colony's, the farm yield the sorted
// colony's (the same colony in every sort).
template <class RecordYields, class Yields>
int popsFIR(Game& g, const aiColonyRec& r, RecordYields&& yr, Yields&& y, std::uint32_t a,
            std::uint32_t b) {
  const int wa = worthinessFIR(g, r, yr, a), wb = worthinessFIR(g, r, yr, b);
  if (wa != wb) return wb > wa ? 1 : -1;
  const int fa = y(a, kFarmer), fb = y(b, kFarmer);
  if (fa != fb) return diff16(fa, fb);
  const int ja = save::Colonist{a}.Job(), jb = save::Colonist{b}.Job();
  if (ja != jb) return ja - jb;
  return slotOf(a) - slotOf(b);
}

// What of a colonist the orders above read: its race slot and whether it
// was conquered, and for an order that weighs jobs its job.
constexpr std::uint32_t kKindBits = 0x40F, kKindBitsWithJob = 0x58F;
// The colonist's kind by those bits, in 7 bits.
int kindOf(std::uint32_t w, std::uint32_t bits) {
  w &= bits;
  return static_cast<int>((w & 0xF) | ((w >> 3) & 0x30) | ((w >> 4) & 0x40));
}

// Sorts positions [from, to) of the colony by one of the orders above,
// which reads of a colonist only the given bits of its kind. So the order
// is put to each pair of kinds the sort compares once, the first
// colonists of those kinds standing for the rest, and each kind's yields
// are asked once. The sort sees the same signs, and the yields asked are
// those of the kinds it compares, as before. A run of one kind that the
// order holds equal stays as it is, as the classic sort leaves a run it
// finds all equal. The yields kept in y serve whatever asks the colony's
// yields next while it stands still. True when the positions, fewer than
// two or all of one kind, are left as they are.
template <class Yields, class Order>
bool sortByYields(Game& g, int colony, int from, int to, std::uint32_t bits, Yields& y,
                  Order&& order) {
  save::Colony& c = g.state->Colonies[u(colony)];
  to = std::min(to, colonistCount(c));
  if (to - from < 2) return true;
  // Colonists all of one kind, which the order holds equal, stay as they
  // are; the order is asked of the kind, as the count below would.
  {
    const std::uint32_t w0 = c.Colonists[u(from)].Word;
    std::uint32_t differ = 0;
    for (int i = from + 1; i < to; ++i) differ |= c.Colonists[u(i)].Word ^ w0;
    if ((differ & bits) == 0 && order(y, w0, w0) == 0) return true;
  }
  constexpr std::size_t kMost = std::tuple_size_v<decltype(c.Colonists)>;
  std::array<std::int8_t, 128> at;
  at.fill(-1);
  std::array<std::uint32_t, kMost> first{};
  int n = 0;
  for (int i = from; i < to; ++i) {
    const std::uint32_t w = c.Colonists[u(i)].Word;
    std::int8_t& k = at[u(kindOf(w, bits))];
    if (k < 0) {
      k = static_cast<std::int8_t>(n);
      first[u(n++)] = w;
    }
  }
  // The order's sign for each pair of kinds, 2 until asked.
  std::array<std::int8_t, kMost * kMost> sign;
  std::fill_n(sign.begin(), n * n, std::int8_t{2});
  const auto signOf = [&](int ka, int kb) {
    std::int8_t& v = sign[u(ka * n + kb)];
    if (v == 2) {
      const int r = order(y, first[u(ka)], first[u(kb)]);
      v = static_cast<std::int8_t>(r > 0 ? 1 : r < 0 ? -1 : 0);
    }
    return static_cast<int>(v);
  };
  if (n == 1 && signOf(0, 0) == 0) return true;
  sortPositions(c, from, to, [&](std::uint32_t a, std::uint32_t b) {
    return signOf(at[u(kindOf(a, bits))], at[u(kindOf(b, bits))]);
  });
  return false;
}

template <class Order>
void sortByYields(Game& g, int colony, int from, int to, std::uint32_t bits, Order&& order) {
  keptYields y(g, colony);
  sortByYields(g, colony, from, to, bits, y, order);
}

}  // namespace

int fIRWorthiness(Game& g, const aiColonyRec& r, std::uint32_t w) {
  return worthinessFIR(g, r, askedYields{g, r.colony}, w);
}

int sortPopsFI(Game& g, int colony, std::uint32_t a, std::uint32_t b) {
  return popsFI(askedYields{g, colony}, a, b);
}

int sortPopsRI(Game& g, int colony, std::uint32_t a, std::uint32_t b) {
  return popsRI(askedYields{g, colony}, a, b);
}

int sortPopsFRI(Game& g, int colony, std::uint32_t a, std::uint32_t b) {
  return popsFRI(askedYields{g, colony}, a, b);
}

int sortPopsFIR(Game& g, const colonyAI& ai, std::uint32_t a, std::uint32_t b) {
  return popsFIR(g, *ai.sortRec, askedYields{g, ai.sortRec->colony}, askedYields{g, ai.sortColony},
                 a, b);
}

void allColonyAI(Game& g) {
  State& s = *g.state;
  for (int p = nPlayers(s) - 1; p >= 0; --p)
    if (!isHuman(s.Players[u(p)])) colonyAIFor(g, p);
  for (int c = nColonies(s) - 1; c >= 0; --c)
    if (s.Colonies[u(c)].Queue[0] == -37) s.Colonies[u(c)].Queue[0] = kProdTradeGoods;
}

void colonyAIFor(Game& g, int player) {
  colonyAI ai;
  ai.p = player;
  collectAIColonies(g, ai);
  if (aicolonyDifficulty(g) != 0 && playerWarLevel(g, player) < 3)
    clearBuildQueuesIfNewTech(g, ai, g.state->player(player).Unknown323 != 0);
  keepShipDesignsUpToDate(g, ai);
  freighterCheat(g, player);
  doShipUpgradeCheats(g, ai);
  empireBuyOutright(g, player);
  colonyAIGivenTax(g, ai);
}

void collectAIColonies(Game& g, colonyAI& ai) {
  const State& s = *g.state;
  std::vector<std::pair<aiColonyRec, int>> recs;
  for (int c = nColonies(s) - 1; c >= 0; --c) {
    const save::Colony& col = s.Colonies[u(c)];
    if (col.Owner != ai.p) continue;
    if (eventAtStar(s, 25, s.planet(col.Planet).Star) || col.IsOutpost != 0) continue;
    aiColonyRec r;
    r.colony = static_cast<std::uint8_t>(c);
    const bool b = blockadedFor(s, col);
    recs.emplace_back(r, b ? 1 : 0);
    ++(b ? ai.nBlockaded : ai.nFree);
  }
  clib::Qsort(std::span(recs), 13,
              [](const auto& a, const auto& b) { return b.second - a.second; });
  ai.recs.clear();
  for (const auto& [r, b] : recs) ai.recs.push_back(r);
}

void assignRequiredColonists(Game& g, colonyAI& ai, aiColonyRec& r) {
  save::Colony& c = col(g, r.colony);
  const bool finished = g.state->player(c.Owner).Unknown59D != 0;
  r.farmers = r.workers = r.fixed = 0;
  for (int i = colonistCount(c) - 1; i >= 0; --i) {
    save::Colonist& w = c.Colonists[u(i)];
    if (isFixed(w.Word)) {
      ++r.fixed;
      if (w.Job() == kFarmer) ++r.farmers;
      if (w.Job() == kWorker) ++r.workers;
      if (w.Job() == kScientist && finished) w.SetInPlace(false);
    } else {
      w.SetInPlace(false);
    }
  }
  ai.sortColony = r.colony;
  // Colonists all fixed or all free compare equal, and the sort leaves
  // such a run as it is.
  if (r.fixed != 0 && r.fixed != colonistCount(c))
    sortPositions(c, 0, colonistCount(c), [](std::uint32_t a, std::uint32_t b) {
      return (isFixed(b) ? 1 : 0) - (isFixed(a) ? 1 : 0);
    });
  r.first = r.fixed;
  r.end = r.end2 = static_cast<std::uint8_t>(colonistCount(c));
}

void blockadedRestWork(Game& g, aiColonyRec& r) {
  save::Colony& c = col(g, r.colony);
  const int job = eventCheckColonyResearching(*g.state, r.colony) ? kScientist : kWorker;
  for (int i = r.first; i < r.end; ++i) placeAs(c, i, job);
  r.first = r.end;
}

void doBlockadedColony(Game& g, colonyAI& ai, aiColonyRec& r) {
  const int k = r.colony;
  save::Colony& c = col(g, k);
  assignRequiredColonists(g, ai, r);
  sortByYields(g, k, r.fixed, colonistCount(c), kKindBits,
               [](auto& y, std::uint32_t a, std::uint32_t b) { return popsFI(y, a, b); });
  if (c.FoodPerFarmer == 0) {
    blockadedRestWork(g, r);
    preImportComputing(g, k);
    return;
  }
  // The colony is worked out whole once, then by the one colonist each
  // step moves, as its calculation after every step would leave it; a
  // calculation again with nothing moved leaves it as it is.
  colonyJobRecalc figures;
  figures.placed(g, k, -1, {});
  for (;;) {
    if (r.first >= r.end) return;
    if (2 * c.Output[0] >= foodDemand(c)) {
      const int at = --r.end;
      const save::Colonist before = colonistAt(c, at);
      placeAs(c, at, kWorker);
      figures.placed(g, k, at, before);
    } else if (r.farmers < c.CanFarm) {
      const int at = r.first;
      const save::Colonist before = colonistAt(c, at);
      placeAs(c, at, kFarmer);
      ++r.farmers, ++r.first;
      figures.placed(g, k, at, before);
    } else {
      blockadedRestWork(g, r);
      preImportComputing(g, k);
      return;
    }
  }
}

namespace {

template <class Yields>
void maxMinRIWorthiness(Game& g, aiColonyRec& r, Yields&& y) {
  if (r.first >= r.end) {
    r.bestR = kNoBestR, r.worstR = kNoWorstR;
    return;
  }
  const save::Colony& c = g.state->colony(r.colony);
  r.bestR = RminusI(y, c.Colonists[u(r.first)].Word);
  r.worstR = RminusI(y, c.Colonists[u(r.end - 1)].Word);
}

}  // namespace

void computeMaxMinRIWorthiness(Game& g, aiColonyRec& r) {
  maxMinRIWorthiness(g, r, askedYields{g, r.colony});
}

namespace {

// What a colony's unit yields rest on besides the races: the figures its
// calculation works out first.
struct unitYieldInputs {
  std::uint8_t food = 0, industry = 0, research = 0, climate = 0;
  bool operator==(const unitYieldInputs&) const = default;
};
unitYieldInputs unitYieldInputsOf(const save::Colony& c) {
  return {c.FoodPerFarmer, c.IndustryPer, c.ResearchPer, c.Climate};
}

// The rules' cache holds unit yields of the colony for its owner: asked
// again, they are read back, whenever they were worked out.
bool cacheHolds(Game& g, int colony) {
  const save::Colony& c = g.state->colony(colony);
  for (const colonyProdCache& k : prodCaches(g).kinds)
    if (k.holds(colony, c.Owner)) return true;
  return false;
}

}  // namespace

void doUnblockadedColony(Game& g, colonyAI& ai, aiColonyRec& r) {
  const int k = r.colony;
  save::Colony& c = col(g, k);
  const int minimum = eventCheckColonyResearching(*g.state, k) ? 0 : (c.PopCount + 4) / 5;
  // The sorts below ask the unit yields before the colony is worked out,
  // so the jobs are given by the yields of the colony's last figures, and
  // the cache keeps them through the calculations that follow. Only when
  // those figures were already the ones worked out now, and the cache held
  // nothing of the colony before, is the colony left as its calculation
  // would work it out afresh.
  // Nothing but the colony asks the cache until the last sort, so a yield
  // asked again would be read back as it was first asked: the yields are
  // kept from the first sort to the last.
  const unitYieldInputs inputs = unitYieldInputsOf(c);
  const bool cacheHeld = cacheHolds(g, k);
  assignRequiredColonists(g, ai, r);
  keptYields kept(g, k);
  const bool oneKind =
      c.FoodPerFarmer != 0
          ? sortByYields(g, k, r.fixed, colonistCount(c), kKindBits, kept,
                         [](auto& y, std::uint32_t a, std::uint32_t b) { return popsFRI(y, a, b); })
          : sortByYields(g, k, r.fixed, colonistCount(c), kKindBits, kept,
                         [](auto& y, std::uint32_t a, std::uint32_t b) { return popsRI(y, a, b); });
  // Worked out whole once, then by the one colonist each step moves.
  // Until the minimum is reached the colony's figures are not read: it is
  // worked out whole once they first are (or after the last worker), then
  // by the one colonist each step moves. Its unit yields are asked of the
  // cache, which holds the colony throughout, for the same race slots in
  // the end. A colony left as its calculation would work it out keeps
  // its recalculation for the research and industry placements.
  colonyJobRecalc& figures = ai.freeJobs.restart(k);
  bool begun = false;
  for (;;) {
    if (r.first >= r.end2) break;
    if (r.workers >= minimum) {
      if (!begun) figures.placed(g, k, -1, {});
      begun = true;
      if (2 * c.Output[1] >= industryDemand(c)) break;
    }
    --r.end2;
    const save::Colonist before = colonistAt(c, r.end2);
    placeAs(c, r.end2, kWorker);
    ++r.workers;
    if (begun) figures.placed(g, k, r.end2, before);
  }
  if (!begun) figures.placed(g, k, -1, {});
  figures.settle(g);
  const bool fresh = !cacheHeld && unitYieldInputsOf(c) == inputs;
  if (!fresh) ai.freeJobs.forget(k);
  r.end = r.end2;
  r.poll = static_cast<std::uint8_t>(c.Pollution);
  // Colonists of one kind left as they were by the first sort are so by
  // this one, which holds a kind equal to itself, with its yields kept.
  if (!oneKind)
    sortByYields(g, k, r.first, r.end, kKindBits, kept,
                 [](auto& y, std::uint32_t a, std::uint32_t b) { return popsRI(y, a, b); });
  maxMinRIWorthiness(g, r, kept);
  ai.current.set(u(k), fresh);
}

namespace {

// The colonies whose unit yields the rules' cache has held since a step
// began, for each kind of yield. Their yields may be from before their last
// figures, which a calculation reads while the cache holds them; once the
// cache turns to another colony it reads fresh ones, and that colony's
// recalculation begins afresh at its next placement.
class heldYields {
 public:
  explicit heldYields(const colonyProdCaches& caches) : caches_(caches) {}
  // The kinds whose cache holds the colony it held `before`.
  void hold(const std::array<colonyProdCache, 3>& before) {
    for (std::size_t k = 0; k < 3; ++k) {
      const colonyProdCache &was = before[k], &is = caches_.kinds[k];
      held_[k] = was.colony == is.colony && was.player == is.player ? is.colony : -1;
      any_ |= held_[k] >= 0;
      seen_[k] = is.clears;
    }
  }
  // After a placement. A cache turns to another colony only as it counts
  // a clear.
  void noteTurns() {
    if (any_ && ((caches_.kinds[0].clears ^ seen_[0]) | (caches_.kinds[1].clears ^ seen_[1]) |
                 (caches_.kinds[2].clears ^ seen_[2])) != 0)
      turned();
  }
  // Whether the colony's recalculation is to begin afresh; asked once.
  bool restart(int colony) {
    const auto k = static_cast<std::size_t>(colony);
    if (!restart_.test(k)) return false;
    restart_.reset(k);
    return true;
  }

 private:
  // The kinds of yield whose cache turned from the colony it held.
  [[gnu::noinline]] void turned() {
    any_ = false;
    for (std::size_t k = 0; k < 3; ++k) {
      seen_[k] = caches_.kinds[k].clears;
      if (held_[k] < 0) continue;
      if (caches_.kinds[k].colony == held_[k]) {
        any_ = true;
        continue;
      }
      if (held_[k] < kMaxColonies) restart_.set(static_cast<std::size_t>(held_[k]));
      held_[k] = -1;
    }
  }

  const colonyProdCaches& caches_;
  std::array<std::int64_t, 3> held_{};  // -1 once the cache turned
  // Each cache's count of clears when last looked at.
  std::array<std::uint32_t, 3> seen_{};
  bool any_ = false;
  std::bitset<kMaxColonies> restart_;
};

// The race slots in place at each job whose unit yields
// askPreImportUnitYields asks of the colony's caches.
std::array<std::uint16_t, 3> preImportSlots(const State& s, int colony) {
  std::array<std::uint16_t, 3> slots{};
  const save::Colony& c = s.colony(colony);
  if (c.PopCount == 0 || colonyBlocked(s, colony)) return slots;
  for (int i = 0; i < colonistCount(c); ++i) {
    const save::Colonist w = c.Colonists[u(i)];
    if (w.InPlace() && w.Job() <= kScientist)
      slots[u(w.Job())] = static_cast<std::uint16_t>(slots[u(w.Job())] | 1u << w.RaceSlot());
  }
  if (c.FoodPerFarmer == 0) slots[kFarmer] = 0;
  return slots;
}

// askPreImportUnitYieldsOf, with slotsOf(n, wanted) the slots of colony n
// of the list, of at least the kinds wanted (a bit each).
template <class Slots>
void askLastUnitYieldsOfRun(Game& g, std::span<const std::int16_t> colonies, Slots&& slotsOf) {
  // Each kind of yield has a cache of one colony, which nothing reads
  // between these asks: the last colony to ask a kind leaves it holding
  // that colony's yields alone, worked out afresh when it turned to it,
  // and only that colony's asks need be made. A cache that holds that
  // colony already turns away from it and back when another colony asks
  // before: it is turned to it once.
  colonyProdCaches& caches = prodCaches(g);
  const State& s = *g.state;
  std::array<int, 3> last{-1, -1, -1};
  std::array<std::uint16_t, 3> lastSlots{};
  unsigned open = 7, held = 0, turned = 0;
  for (std::size_t n = colonies.size(); n-- > 0 && (open | held) != 0;) {
    const int c = colonies[n];
    const std::array<std::uint16_t, 3> slots = slotsOf(n, open | held);
    for (unsigned k = 0; k < 3; ++k) {
      const unsigned bit = 1u << k;
      if (slots[k] == 0 || ((open | held) & bit) == 0) continue;
      if ((open & bit) != 0) {
        open &= ~bit;
        last[k] = c;
        lastSlots[k] = slots[k];
        if (caches.kinds[k].holds(c, s.colony(c).Owner)) held |= bit;
      } else {
        held &= ~bit;
        turned |= bit;
      }
    }
  }
  for (unsigned k = 0; k < 3; ++k)
    if (((turned >> k) & 1) != 0) caches.kinds[k].turnTo(last[k], s.colony(last[k]).Owner);
  for (const int job : {kWorker, kFarmer, kScientist}) {
    for (unsigned left = lastSlots[u(job)]; left != 0; left &= left - 1) {
      save::Colonist w{};
      w.SetRaceSlot(std::countr_zero(left));
      colonyPopBaseProd(g, last[u(job)], w.Word, job, nullptr);
    }
  }
}

}  // namespace

void askPreImportUnitYieldsOf(Game& g, std::span<const std::int16_t> colonies) {
  askLastUnitYieldsOfRun(
      g, colonies, [&](std::size_t n, unsigned) { return preImportSlots(*g.state, colonies[n]); });
}

std::array<std::uint16_t, 3> freeColonySlots(const State& s, const aiColonyRec& r,
                                             unsigned wanted) {
  std::array<std::uint16_t, 3> slots{};
  const save::Colony& c = s.colony(r.colony);
  // The records leave out the colonies that the event stops.
  if (c.PopCount == 0) return slots;
  // The fixed colonists keep their jobs and places; of the others only the
  // minimum workers, from end2 on, are in place.
  const int n = colonistCount(c);
  for (int i = 0; i < std::min<int>(r.fixed, n); ++i) {
    const save::Colonist w = c.Colonists[u(i)];
    if (w.InPlace() && w.Job() <= kScientist)
      slots[u(w.Job())] = static_cast<std::uint16_t>(slots[u(w.Job())] | 1u << w.RaceSlot());
  }
  if ((wanted & 1u << kWorker) != 0)
    for (int i = std::max<int>(r.end2, r.fixed); i < n; ++i)
      slots[kWorker] =
          static_cast<std::uint16_t>(slots[kWorker] | 1u << c.Colonists[u(i)].RaceSlot());
  if (c.FoodPerFarmer == 0) slots[kFarmer] = 0;
  return slots;
}

namespace {

// The research and industry placements below change one colony at a time
// and read back only the empire's research and industry totals. So each
// placement works out its colony's own figures at once and keeps the two
// totals by difference; the food shipments and the empire's record, which
// a colony calculation after every placement would rewrite whole, are
// worked out once after the last placement, from the same figures the last
// calculation would have seen. A tribute an empire pays itself reads its
// last income back, so such an empire keeps the calculation after every
// placement.
//
// The empire's colony calculation before the placements ends with the food
// shipments, every colony's growth and the empire's record, which nothing
// reads until the last placement's calculation makes them again; so they
// are made once, after the placements. Of what the calculations would
// leave, the build orders that follow read the empire's record, which
// rests on the shipping figures, and nothing else: growth, the colonies'
// specialties and the short colonies' imports are made whole again by the
// post production that the extra farmers begin with (or that follows
// instead when the empire has no free colony), and are left to it.
class researchIndustryTotals {
 public:
  // The empire's colonies are worked out, those in `current` already;
  // their recalculations in `kept`, if any, go on from where they are.
  // Without `read` the totals are not read and not kept.
  researchIndustryTotals(Game& g, int player, std::span<const aiColonyRec> recs,
                         const std::bitset<kMaxColonies>& current, colonyJobRecalcs&& kept,
                         bool read)
      : g_(g),
        s_(*g.state),
        p_(player),
        whole_(s_.player(player).Tribute[u(player)] != 0),
        read_(read),
        recalcs_(std::move(kept)),
        held_(prodCaches(g)) {
    const std::array<colonyProdCache, 3> before = prodCaches(g).kinds;
    // The records hold every colony of the empire but its outposts and
    // those at the star of a running event 25, which only a scan finds.
    if (runningEventTarget(s_, 25, -1) < 0) {
      std::array<std::uint64_t, (kMaxColonies + 63) / 64> own{};
      for (const aiColonyRec& r : recs) own[r.colony / 64] |= std::uint64_t{1} << (r.colony % 64);
      for (std::size_t w = own.size(); w-- > 0;)
        for (std::uint64_t bits = own[w]; bits != 0;) {
          const int top = 63 - std::countl_zero(bits);
          bits ^= std::uint64_t{1} << top;
          colonies_[u(nOwn_++)] = static_cast<std::int16_t>(w * 64 + u(top));
        }
    } else {
      for (int c = nColonies(s_) - 1; c >= 0; --c) {
        const save::Colony& k = s_.Colonies[u(c)];
        if (k.Owner == p_ && k.IsOutpost == 0) colonies_[u(nOwn_++)] = static_cast<std::int16_t>(c);
      }
    }
    if (whole_) {
      doPlayerColonyCalculations(g_, p_, current);
    } else {
      // A current colony is as doUnblockadedColony left it: its record
      // tells where its colonists in place are.
      std::array<std::uint8_t, kMaxColonies> recAt;
      recAt.fill(0xFF);
      for (std::size_t k = 0; k < recs.size(); ++k)
        recAt[recs[k].colony] = static_cast<std::uint8_t>(k);
      const std::span<const std::int16_t> own = owned();
      for (std::size_t i = 0; i < own.size();) {
        const std::int16_t c = own[i];
        if (!current.test(u(c))) {
          recalcs_.forget(c);
          preImportComputing(g_, c);
          ++i;
          continue;
        }
        std::size_t end = i + 1;
        while (end < own.size() && current.test(u(own[end]))) ++end;
        const auto run = own.subspan(i, end - i);
        askLastUnitYieldsOfRun(g_, run, [&](std::size_t n, unsigned wanted) {
          const std::uint8_t k = recAt[u(run[n])];
          return k != 0xFF ? freeColonySlots(s_, recs[k], wanted) : preImportSlots(s_, run[n]);
        });
        i = end;
      }
    }
    if (read_) {
      const playerOutputs o = sumPlayerOutputs(s_, p_);
      research_ = o.research;
      industry_ = o.industry;
    }
    // Yields the cache turned to while the colonies were worked out rest
    // on their figures as they are now.
    held_.hold(before);
    for (std::size_t k = 0; k < 3; ++k) heldBefore_[k] = before[k].colony;
  }
  // The empire's colonies, outposts left out, from the last: the
  // placements change neither owners nor outposts.
  std::span<const std::int16_t> owned() const { return std::span(colonies_).first(u(nOwn_)); }
  std::int16_t research() const {
    return whole_ ? s_.player(p_).ResearchProduced
                  : static_cast<std::int16_t>(std::min(research_, 32767));
  }
  std::int16_t industry() const {
    return whole_ ? s_.player(p_).IndustryProduced : static_cast<std::int16_t>(industry_);
  }
  // The colonist at position i of the colony, `before` until then, took
  // its new job.
  void placed(int colony, int i, save::Colonist before) {
    if (whole_) {
      colonyCalculation(g_, colony);
      return;
    }
    const save::Colony& c = s_.colony(colony);
    const bool counted = read_ && !researching(colony);
    if (counted) research_ -= c.Output[2];
    if (read_) industry_ -= c.Output[1];
    if (held_.restart(colony)) recalcs_.forget(colony);
    if (c.IsOutpost == 0) recalcs_.placed(g_, colony, i, before);
    if (counted) research_ += c.Output[2];
    if (read_) industry_ += c.Output[1];
    last_ = colony;
    // Held since before the colonies were worked out.
    held_.noteTurns();
  }
  // For an empire whose totals are not read: a run of placements at the
  // colony begins, the last run's figures worked out. Each placement goes
  // to the recalculation given (none for an outpost) with kFiguresLater:
  // the colony's figures wait for the end of the run, where the unit
  // yields' cache is asked what the placements would have asked of it for
  // the colony.
  colonyJobRecalc* beginRun(int colony) {
    endRun();
    if (held_.restart(colony)) recalcs_.forget(colony);
    last_ = colony;
    if (s_.colony(colony).IsOutpost != 0) return nullptr;
    owed_ = true;
    return &recalcs_.of(colony);
  }
  // The run of placements at one colony ends: its figures are worked out
  // as its last placement would have left them.
  void endRun() {
    if (!owed_) return;
    owed_ = false;
    recalcs_.placed(g_, last_, -1, {});
    held_.noteTurns();
  }
  // The empire as the last placement's calculation would have left it,
  // but for growth, the specialties and the short colonies' imports.
  // After finish(): the colonies' recalculations, for the extra farmers
  // to go on from, as long as nothing else changes the colonies' jobs. A
  // colony whose unit yields a cache held as the placements began may have
  // been worked out with yields from before its last figures, which the
  // cache no longer gives once it turns away: it is left out. So is every
  // colony of an empire that works out the whole empire after each
  // placement, whose recalculations stood still.
  colonyJobRecalcs release() {
    if (whole_) return colonyJobRecalcs{true};
    for (const std::int64_t c : heldBefore_)
      if (c >= 0 && c < kMaxColonies) recalcs_.forget(static_cast<int>(c));
    return std::move(recalcs_);
  }
  // Where the shipments are made here, the record's tally is kept in
  // `shipped`; else it is emptied.
  void finish(std::optional<runningStats>& shipped) {
    shipped.reset();
    endRun();
    if (whole_) return;
    if (last_ < 0) {
      doPlayerColonyPostProduction(g_, p_);
      return;
    }
    recalcs_.settle(g_);
    // The shipping figures as the last calculation's food shipments leave
    // them; its growth is not made.
    if (s_.colony(last_).IsOutpost == 0) {
      passOutImports(g_, p_, -1);
      shipped.emplace().update(g_, p_);
    } else {
      updatePlayerStats(g_, p_);
    }
    last_ = -1;
  }

 private:
  // The colony's research goes to an event, not to the empire: the events
  // stand through the placements.
  bool researching(int colony) {
    const auto k = u(colony);
    if (!researchingKnown_.test(k)) {
      researchingKnown_.set(k);
      researching_.set(k, eventCheckColonyResearching(s_, colony));
    }
    return researching_.test(k);
  }

  Game& g_;
  State& s_;
  int p_;
  bool whole_;
  bool read_;
  int research_ = 0, industry_ = 0;
  std::bitset<kMaxColonies> researchingKnown_, researching_;
  int last_ = -1;
  bool owed_ = false;
  colonyJobRecalcs recalcs_;
  heldYields held_;
  // The colonies the caches held as the placements began.
  std::array<std::int64_t, 3> heldBefore_{};
  std::array<std::int16_t, kMaxColonies> colonies_;
  int nOwn_ = 0;
};

// Of a run of records, the one with the highest bestR and the one with the
// lowest worstR, a later record winning a tie, as a scan from the first to
// the last picks them; kept in two tournament trees, since a placement
// changes one record at a time. Each node holds its winner's key, which
// orders the records as the scan does with the lowest first: the value in
// the high half, the record's place from the last in the low half.
class riPicks {
 public:
  explicit riPicks(std::span<aiColonyRec> recs) : recs_(recs) {
    while (size_ < recs.size()) size_ *= 2;
    best_.assign(2 * size_, kNone);
    worst_.assign(2 * size_, kNone);
    for (std::size_t i = 0; i < recs.size(); ++i) {
      best_[size_ + i] = bestKey(recs[i], i);
      worst_[size_ + i] = worstKey(recs[i], i);
    }
    for (std::size_t n = size_ - 1; n >= 1; --n) {
      best_[n] = std::min(best_[2 * n], best_[2 * n + 1]);
      worst_[n] = std::min(worst_[2 * n], worst_[2 * n + 1]);
    }
  }
  aiColonyRec* best() { return at(best_[1]); }
  aiColonyRec* worst() { return at(worst_[1]); }
  // What worst() would pick were the record gone: the winners of the
  // subtrees beside its path, which its own values do not enter.
  aiColonyRec* worstBesides(const aiColonyRec* r) {
    std::uint32_t w = kNone;
    for (std::size_t n = leafOf(r); n > 1; n /= 2) w = std::min(w, worst_[n ^ 1]);
    return at(w);
  }
  // Whether worst() would still pick the record over `rival`, what
  // worstBesides() gave for it, with the record's worstR as it is now.
  static bool stillWorst(const aiColonyRec* r, const aiColonyRec* rival) {
    if (r->worstR >= kNoWorstR) return false;
    return rival == nullptr || r->worstR < rival->worstR ||
           (r->worstR == rival->worstR && r > rival);
  }
  // The record's bestR, worstR or both changed: a tree whose values all
  // stand keeps its winners.
  void changed(const aiColonyRec* r, bool best, bool worst) {
    const std::size_t leaf = leafOf(r), i = leaf - size_;
    if (best) {
      best_[leaf] = bestKey(*r, i);
      for (std::size_t n = leaf / 2; n >= 1; n /= 2)
        best_[n] = std::min(best_[2 * n], best_[2 * n + 1]);
    }
    if (worst) {
      worst_[leaf] = worstKey(*r, i);
      for (std::size_t n = leaf / 2; n >= 1; n /= 2)
        worst_[n] = std::min(worst_[2 * n], worst_[2 * n + 1]);
    }
  }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  static std::uint32_t placeKey(std::size_t i) { return 0xFFFF - static_cast<std::uint32_t>(i); }
  static std::uint32_t bestKey(const aiColonyRec& r, std::size_t i) {
    if (r.bestR <= kNoBestR) return kNone;
    return static_cast<std::uint32_t>(32767 - r.bestR) << 16 | placeKey(i);
  }
  static std::uint32_t worstKey(const aiColonyRec& r, std::size_t i) {
    if (r.worstR >= kNoWorstR) return kNone;
    return static_cast<std::uint32_t>(r.worstR + 32768) << 16 | placeKey(i);
  }
  std::size_t leafOf(const aiColonyRec* r) const {
    return size_ + static_cast<std::size_t>(r - recs_.data());
  }
  aiColonyRec* at(std::uint32_t key) {
    return key == kNone ? nullptr : &recs_[0xFFFF - (key & 0xFFFF)];
  }

  std::span<aiColonyRec> recs_;
  // Leaves at [size_, 2 size_), every one below a joining node (at least
  // the root).
  std::size_t size_ = 2;
  std::vector<std::uint32_t> best_, worst_;
};

// Whether two colonists are of one kind (race slot, conquered or not),
// whose worths at a colony are the same.
bool sameWorthKind(std::uint32_t a, std::uint32_t b) { return ((a ^ b) & kKindBits) == 0; }

// An empire whose research is finished places every open colonist in
// industry, the lowest worth first. It reads no colony's figures between
// its placements, and a colonist's worth reads the same unit yields whether
// or not the placements at its colony have asked the cache for them (what
// they ask is for that colony alone): a run of placements at one colony
// works the colony out once, at its end, before any other colony asks the
// cache. Nothing but the picked record changes through a run, so the
// record stays the pick as long as its next worth beats the best of the
// others, and the picks look again only when the run ends. A colonist of
// the kind whose worth was last asked in the run has that worth, and the
// pick stands; the moves that only go into the jobs' sums are given to the
// recalculation together.
void placeAllInIndustry(Game& g, riPicks& picks, placementYields& yields,
                        researchIndustryTotals& totals) {
  for (aiColonyRec* pick = picks.worst(); pick != nullptr; pick = picks.worst()) {
    const int k = pick->colony;
    save::Colony& c = col(g, k);
    const int count = colonistCount(c);
    colonyJobRecalc* const recalc = totals.beginRun(k);
    yields.placing(k);
    const std::int16_t worstWas = pick->worstR;
    const aiColonyRec* rival = nullptr;
    bool rivalKnown = false;
    // The colonist whose worth was last asked in the run, if any.
    bool asked = false;
    std::uint32_t last = 0;
    // Positions [pick->end, later) placed and not yet given to the
    // recalculation.
    int later = pick->end;
    for (;;) {
      const int at = --pick->end;
      save::Colonist before{};
      if (at >= 0 && at < count) {
        save::Colonist& w = c.Colonists[u(at)];
        before = w;
        w.SetJob(kWorker);
        w.SetInPlace(true);
      }
      const bool open = pick->first < pick->end;
      bool stands = false;
      if (open) {
        const std::uint32_t next = c.Colonists[u(pick->end - 1)].Word;
        stands = asked && sameWorthKind(next, last);
        if (!stands) pick->worstR = yields.rMinusI(k, next), asked = true, last = next;
      } else {
        pick->bestR = kNoBestR, pick->worstR = kNoWorstR;
      }
      if (recalc != nullptr && (before.InPlace() || !recalc->movesLater(k))) {
        recalc->placedLater(g, at + 1, later);
        recalc->placed(g, k, at + kFiguresLater, before);
        later = at;
      }
      if (!open) break;
      if (!stands) {
        if (!rivalKnown) rival = picks.worstBesides(pick), rivalKnown = true;
        if (!riPicks::stillWorst(pick, rival)) break;
      }
      // The pick stands. While the colonist after the next is of the kind
      // last asked too, and the recalculation takes the moves together, the
      // next is placed and nothing else changes.
      if (recalc != nullptr && !recalc->movesLater(k)) continue;
      int e = pick->end;
      const int f = pick->first;
      while (e - 1 > f && e - 1 < count) {
        save::Colonist& w = c.Colonists[u(e - 1)];
        if (w.InPlace() || !sameWorthKind(c.Colonists[u(e - 2)].Word, last)) break;
        w.SetJob(kWorker);
        w.SetInPlace(true);
        --e;
      }
      pick->end = static_cast<std::uint8_t>(e);
    }
    if (recalc != nullptr) recalc->placedLater(g, pick->end, later);
    // Only worst() is read here.
    picks.changed(pick, false, pick->worstR != worstWas);
  }
}

}  // namespace

void assignAdditionalResearchIndustry(Game& g, colonyAI& ai) {
  State& s = *g.state;
  const save::Player& pl = s.player(ai.p);
  std::int32_t a = 18;
  if (pl.NetIncome < 0) a += isqrt(-static_cast<std::int32_t>(pl.NetIncome));
  std::int32_t b = 10;
  if (pl.Unknown59D != 0) {
    b = 0;
  } else if (pl.Objective == 3) {
    b = 12;
  } else if (pl.Objective == 4) {
    a += 2;
  }
  const int from = ai.nBlockaded, to = ai.nBlockaded + ai.nFree;
  // The free colonies whose jobs were just given from fresh yields are
  // worked out already.
  // An empire whose research is finished places no research: every open
  // colonist goes to industry, the lowest worth first, whatever the totals.
  // A run's best worth is then never read, and is not asked: the same
  // colonist's yields are asked at the same colony once it is the last of
  // its run, and nothing asks another colony's before. (An empire paying
  // itself tribute works out the whole empire after every placement, and
  // keeps the full course.)
  const bool industryOnly = b == 0 && pl.Tribute[u(ai.p)] == 0;
  researchIndustryTotals totals(g, ai.p, ai.recs, ai.current, std::move(ai.freeJobs),
                                !industryOnly);
  riPicks picks(std::span(ai.recs).subspan(u(from), u(to - from)));
  auto yields = std::make_unique<placementYields>(g);
  if (industryOnly) {
    placeAllInIndustry(g, picks, *yields, totals);
  } else {
    // A placement moves one end of a colony's open run. The other end's
    // worth, once worked out here, stands: the unit yields it rests on are
    // those the cache gives the colony throughout, save those of a colony
    // the cache holds as the placements begin, which may date from before
    // its last figures. Asked again, it would only ask the cache for its
    // race slot, which the moved end's worth has just asked when the slots
    // are the same.
    const colonyProdCaches& caches = prodCaches(g);
    const std::int64_t heldR = caches.kinds[kScientist].colony;
    const std::int64_t heldI = caches.kinds[kWorker].colony;
    std::bitset<kMaxColonies> workedOut;
    for (;;) {
      aiColonyRec* pick = nullptr;
      int at = 0;
      save::Colonist before{};
      const bool research = static_cast<std::uint32_t>(a * totals.research()) <
                            static_cast<std::uint32_t>(b * totals.industry());
      if (research) {
        pick = picks.best();
        if (pick == nullptr) break;
        at = pick->first;
        before = colonistAt(col(g, pick->colony), at);
        placeAs(col(g, pick->colony), pick->first, kScientist);
        ++pick->first;
      } else {
        pick = picks.worst();
        if (pick == nullptr) break;
        --pick->end;
        at = pick->end;
        before = colonistAt(col(g, pick->colony), at);
        placeAs(col(g, pick->colony), pick->end, kWorker);
      }
      yields->placing(pick->colony);
      const std::int16_t bestWas = pick->bestR, worstWas = pick->worstR;
      if (pick->first >= pick->end) {
        pick->bestR = kNoBestR, pick->worstR = kNoWorstR;
      } else {
        const int k = pick->colony;
        const save::Colony& c = g.state->colony(k);
        const std::uint32_t first = c.Colonists[u(pick->first)].Word;
        const std::uint32_t last = c.Colonists[u(pick->end - 1)].Word;
        const bool stands =
            workedOut.test(u(k)) && slotOf(first) == slotOf(last) && k != heldR && k != heldI;
        if (research || !stands) pick->bestR = yields->rMinusI(k, first);
        if (!research || !stands) pick->worstR = yields->rMinusI(k, last);
        workedOut.set(u(k));
      }
      picks.changed(pick, pick->bestR != bestWas, pick->worstR != worstWas);
      totals.placed(pick->colony, at, before);
    }
  }
  totals.finish(ai.shippedStats);
  ai.freeJobs = totals.release();
  // Every colony of the empire is now as its calculation leaves it.
  for (const std::int16_t c : totals.owned()) ai.current.set(u(c));
}

void assignColonyBuilding(Game& g, int colony) {
  const save::Colony& c = g.state->colony(colony);
  if (c.IsOutpost != 0 || c.PopCount == 0) return;
  const int q = c.Queue[0];
  if (q == -38 || q == kProdHousing || q == kProdTradeGoods || q == kProdNothing)
    assignColonyNewBuilding(g, colony);
}

void industrySanityCheck(Game& g, colonyAI& ai) {
  State& s = *g.state;
  const bool finished = s.player(ai.p).Unknown59D != 0;
  // A colony calculation after each change ends with the empire's food
  // shipments, the growth they feed and its record, which nothing reads
  // before the extra farmers work them out whole again from the colonies'
  // figures: only the changed colony's own figures are worked out here. An
  // empire that pays itself tribute reads its last income back, so it keeps
  // the whole calculation.
  const bool whole = s.player(ai.p).Tribute[u(ai.p)] != 0;
  for (int i = ai.nBlockaded + ai.nFree - 1; i >= ai.nBlockaded; --i) {
    const aiColonyRec& r = ai.recs[u(i)];
    save::Colony& c = col(g, r.colony);
    if (!((c.Queue[0] == kProdTradeGoods && !finished) || eventCheckColonyResearching(s, r.colony)))
      continue;
    for (int k = std::min<int>(r.end2, colonistCount(c)) - 1; k >= r.fixed; --k) {
      save::Colonist& w = c.Colonists[u(k)];
      if (w.Job() != kWorker) break;
      w.SetJob(kScientist);
    }
    if (whole)
      colonyCalculation(g, r.colony);
    else
      preImportComputing(g, r.colony);
    ai.freeJobs.forget(r.colony);
  }
}

void makeFirstUnassignedIntoFarmer(Game& g, colonyAI& ai, aiColonyRec& r,
                                   colonyJobRecalcs& recalcs) {
  save::Colony& c = col(g, r.colony);
  const int before = c.Pollution;
  const save::Colonist was = colonistAt(c, r.first);
  placeAs(c, r.first, kFarmer);
  ++r.first, ++r.farmers;
  recalcs.placed(g, r.colony, r.first - 1, was);
  storedYields kept(g, r.colony, ai.farmerYields);
  if (c.Pollution < before) {
    ai.sortColony = r.colony;
    ai.sortRec = &r;
    sortByYields(
        g, r.colony, r.first, r.end, kKindBitsWithJob, kept,
        [&](auto& y, std::uint32_t a, std::uint32_t b) { return popsFIR(g, r, y, y, a, b); });
  }
  r.bestR = r.farmers < c.CanFarm && r.first < c.PopCount
                ? static_cast<std::int16_t>(worthinessFIR(g, r, kept, c.Colonists[u(r.first)].Word))
                : kNoBestR;
}

namespace {

// The highest of each of two numbers over a list's entries, an entry set
// at a time.
class entryMaxima {
 public:
  // Up to 256 entries.
  explicit entryMaxima(std::size_t n) {
    while (leaves_ < n) leaves_ *= 2;
    std::fill_n(node_.begin(), 2 * leaves_, pair{0, 0});
  }
  // Entry i's numbers, before build().
  void put(std::size_t i, std::uint32_t a, std::uint32_t b) { node_[leaves_ + i] = {a, b}; }
  void build() {
    for (std::size_t i = leaves_; --i != 0;) join(i);
  }
  void set(std::size_t i, std::uint32_t a, std::uint32_t b) {
    i += leaves_;
    node_[i] = {a, b};
    for (i /= 2; i != 0; i /= 2) join(i);
  }
  std::uint32_t best() const { return node_[1].a; }
  std::uint32_t bestUnfed() const { return node_[1].b; }

 private:
  struct pair {
    std::uint32_t a, b;
  };
  void join(std::size_t i) {
    const pair &l = node_[2 * i], &r = node_[2 * i + 1];
    node_[i] = {std::max(l.a, r.a), std::max(l.b, r.b)};
  }
  std::size_t leaves_ = 1;
  std::array<pair, 512> node_;
};

}  // namespace

void assignAdditionalUnblockadedFarmers(Game& g, colonyAI& ai) {
  State& s = *g.state;
  const colonyProdCaches& caches = prodCaches(g);
  const std::array<colonyProdCache, 3> cachesBefore = caches.kinds;
  ai.farmerYields = colonyYieldsKept{};
  std::vector<aiColonyRec*> list;
  for (int i = ai.nBlockaded + ai.nFree - 1; i >= ai.nBlockaded; --i) {
    aiColonyRec& r = ai.recs[u(i)];
    save::Colony& c = col(g, r.colony);
    r.first = r.fixed;
    r.end = r.end2;
    if (r.fixed >= r.end2 || r.farmers >= c.CanFarm || c.FoodPerFarmer == 0) continue;
    ai.sortColony = r.colony;
    ai.sortRec = &r;
    storedYields kept(g, r.colony, ai.farmerYields);
    // A colonist ties with itself at every step of the order, which asks
    // only its worthiness' yields; the colonists to place are most often
    // all of one kind, so that the sort asks nothing else.
    sortByYields(g, r.colony, r.first, r.end, kKindBitsWithJob, kept,
                 [&](auto& y, std::uint32_t a, std::uint32_t b) {
                   if (a != b) return popsFIR(g, r, y, y, a, b);
                   worthinessFIR(g, r, y, a);
                   return 0;
                 });
    r.bestR = static_cast<std::int16_t>(worthinessFIR(g, r, kept, c.Colonists[u(r.first)].Word));
    list.push_back(&r);
  }
  // The placements change one colony's food at a time and read back only
  // the shipping figures, so the shipments follow each change; growth,
  // which the post production would work out for every colony before the
  // placements and again for those they feed or change, is worked out once
  // after the last.
  foodShipments shipments(g, ai.p);
  save::Player& pl = plr(g, ai.p);
  // The record after the last placement moves only the placed colonies'
  // parts of the empire's tally, each taken out before its first placement
  // and put back once its money is worked out.
  runningStats stats;
  std::bitset<kMaxColonies> outOfTally;
  std::vector<int> tallyDue;
  const bool wholeStats = pl.Tribute[u(ai.p)] != 0;
  shipments.postProduction(wholeStats ? nullptr : &stats);
  bool short_ = false;
  // The empire's record follows from its colonies and free freighters, and
  // the placements below read back only its food surplus: that is kept by
  // difference, and the record is made once after the last placement. An
  // empire that pays itself tribute reads its last income back, so it keeps
  // the update after every placement. Nothing else reads a colony's money
  // until the record is made: it is worked out when it is read.
  // The colonies' recalculations go on from where the research and
  // industry placements left them: nothing since has changed a colony's
  // jobs but the industry check, which leaves out those it changes, nor
  // anything else a recalculation holds fixed (the build orders change
  // what the colonies build, which goes only into their BC and upkeep).
  colonyJobRecalcs recalcs = wholeStats ? colonyJobRecalcs{false} : std::move(ai.freeJobs);
  ai.freeJobs = colonyJobRecalcs{true};
  // The record just made holds the food surplus, in the 16 bits that are
  // all the placements read back of it.
  int openFood = pl.FoodSurplus;
  bool anyPlaced = false;
  // A colony's recalculation keeps the unit yields it began with. The
  // rules' cache gives a colony the same ones whenever it works them out
  // afresh, but a colony it has held since before the sorts above may hold
  // yields from before its last figures, which a calculation reads until
  // the cache turns to another colony: such a colony is worked out whole
  // again at its first placement after that. (A colony the sorts turned
  // the cache to has fresh yields there.)
  heldYields held(caches);
  held.hold(cachesBefore);
  // What the picks read of each listed colony: its record's worth and
  // whether it feeds itself. A placement changes only its own colony's
  // food, demand and worth.
  struct openColony {
    aiColonyRec* r;
    std::int16_t worth;
    bool fed;
  };
  const auto feeds = [](const save::Colony& c) { return 2 * c.Output[0] >= foodDemand(c); };
  std::vector<openColony> open;
  open.reserve(list.size());
  for (aiColonyRec* r : list) open.push_back({r, r->bestR, feeds(s.colony(r->colony))});
  // The picks scan the list from the front. Without freighters the last
  // colony of the highest worth that does not feed itself is picked;
  // otherwise the first colony if its worth is the highest, else the last
  // of the highest. Each entry's worth and place make one number, above 0,
  // that orders the entries as the scan does (the higher worth, then the
  // later entry); the same for the entries that do not feed themselves, 0
  // for the others. An entry taken out of the list keeps its place among
  // the others, so an entry's number changes only with its own colony.
  // An empire has fewer than 256 colonies.
  std::array<std::uint32_t, kMaxColonies> rank, unfedRank;
  const auto rankEntry = [&](std::size_t i) {
    rank[i] =
        static_cast<std::uint32_t>(open[i].worth + 32769) << 8 | static_cast<std::uint32_t>(i);
    unfedRank[i] = open[i].fed ? 0 : rank[i];
  };
  for (std::size_t i = 0; i < open.size(); ++i) rankEntry(i);
  const auto entryOf = [](std::uint32_t rk) { return static_cast<int>(rk & 0xFF); };
  const auto worthOf = [](std::uint32_t rk) {
    return static_cast<std::int16_t>((rk >> 8) - 32769);
  };
  // A placement changes only its own entry: the highest numbers of the
  // entries but the one the last placement left in the list (`kept`) stand
  // in a tree of maxima, which changes only as the pick moves.
  entryMaxima others(open.size());
  for (std::size_t i = 0; i < open.size(); ++i) others.put(i, rank[i], unfedRank[i]);
  others.build();
  int kept = -1;
  std::size_t firstOpen = 0, nOpen = open.size();
  while ((pl.FoodSurplus < 0 || pl.FreightersFree < 0) && nOpen != 0) {
    const std::uint32_t keptRank = kept >= 0 ? rank[u(kept)] : 0;
    const std::uint32_t keptUnfed = kept >= 0 ? unfedRank[u(kept)] : 0;
    int pick = -1;
    if (pl.FreightersFree <= 0) {
      short_ = true;
      const std::uint32_t best = std::max(others.bestUnfed(), keptUnfed);
      if (best == 0) break;
      pick = entryOf(best);
    } else {
      const std::uint32_t best = std::max(others.best(), keptRank);
      pick = open[firstOpen].worth == worthOf(best) ? static_cast<int>(firstOpen) : entryOf(best);
    }
    if (pick != kept) {
      if (kept >= 0) others.set(u(kept), keptRank, keptUnfed);
      others.set(u(pick), 0, 0);
      kept = pick;
    }
    aiColonyRec& r = *open[u(pick)].r;
    const save::Colony& placed = s.colony(r.colony);
    const int owner = placed.Owner;
    const bool counted = owner == ai.p && placed.IsOutpost == 0 && !blockadedFor(s, placed);
    if (counted) openFood -= placed.Output[0] - placed.Upkeep[0];
    if (!wholeStats && owner == ai.p && placed.IsOutpost == 0 && !outOfTally.test(u(r.colony))) {
      stats.colonyChanging(s, r.colony);
      outOfTally.set(u(r.colony));
      tallyDue.push_back(r.colony);
    }
    if (held.restart(r.colony)) recalcs.forget(r.colony);
    makeFirstUnassignedIntoFarmer(g, ai, r, recalcs);
    if (counted) openFood += placed.Output[0] - placed.Upkeep[0];
    // A colony calculation: the colony itself is as the placement left it.
    if (placed.IsOutpost == 0) {
      if (owner == ai.p)
        shipments.changed(r.colony);
      else
        passOutImports(g, owner, r.colony);
    }
    if (wholeStats || owner != ai.p) {
      recalcs.settle(g);
      updatePlayerStats(g, owner);
    } else {
      pl.FoodSurplus = static_cast<std::int16_t>(openFood);
      anyPlaced = true;
    }
    held.noteTurns();
    if (owner != ai.p) {
      for (std::size_t i = 0; i < open.size(); ++i) {
        if (open[i].r == nullptr) continue;
        open[i].fed = feeds(s.colony(open[i].r->colony));
        rankEntry(i);
        if (static_cast<int>(i) != pick) others.put(i, rank[i], unfedRank[i]);
      }
      others.build();
    }
    if (!(r.first < r.end && r.farmers < s.colony(r.colony).CanFarm)) {
      // Out of the list: its entry stays out of the tree.
      open[u(pick)].r = nullptr;
      kept = -1;
      --nOpen;
      while (firstOpen < open.size() && open[firstOpen].r == nullptr) ++firstOpen;
    } else {
      open[u(pick)].worth = r.bestR;
      open[u(pick)].fed = feeds(placed);
      rankEntry(u(pick));
    }
  }
  recalcs.settle(g);
  shipments.finish();
  if (anyPlaced) {
    for (const int c : tallyDue) stats.colonyChanged(s, c);
    stats.update(g, ai.p);
  }
  if (short_ && aicolonyDifficulty(g) >= static_cast<int>(s.Random.Random(10)))
    plr(g, ai.p).FreightersTotal = static_cast<std::int16_t>(pl.FreightersTotal + 5);
}

void colonyAIGivenTax(Game& g, colonyAI& ai) {
  for (int i = ai.nBlockaded - 1; i >= 0; --i) doBlockadedColony(g, ai, ai.recs[u(i)]);
  for (int i = ai.nBlockaded + ai.nFree - 1; i >= ai.nBlockaded; --i)
    doUnblockadedColony(g, ai, ai.recs[u(i)]);
  assignAdditionalResearchIndustry(g, ai);
  assignEmpireBuilding(g, ai);
  for (int i = static_cast<int>(ai.recs.size()) - 1; i >= 0; --i)
    assignColonyBuilding(g, ai.recs[u(i)].colony);
  industrySanityCheck(g, ai);
  if (ai.nFree == 0)
    doPlayerColonyPostProduction(g, ai.p);
  else
    assignAdditionalUnblockadedFarmers(g, ai);
}

}  // namespace starmantle::game
