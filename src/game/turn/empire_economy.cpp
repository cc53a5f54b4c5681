#include "game/turn/empire_economy.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/log.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/classic_table.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/poplimits.h"
#include "game/turn/colony_yields.h"
#include "game/turn/rules_common.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kSkills = 0x17D219;  // 18-byte records, skills 0..53
constexpr int kSkillSize = 18;
constexpr int kSkillCount = 54;
constexpr std::uint32_t kWithinLimit = 0x17A006;
constexpr std::uint32_t kOverLimit = 0x17A011;
constexpr int kCloningCenter = 10;
constexpr int kBattlestation = 8;
constexpr int kStarBase = 40;
constexpr int kStarFortress = 41;

bool validPlayer(const State& s, int player, std::string_view routine) {
  if (player >= 0 && player < kMaxPlayers) return true;
  base::logOnce(fmt::format("{}: player {} is outside the table", routine, player));
  (void)s;
  return false;
}

// The player's colonies that are not outposts, from the last to the first.
struct settledList {
  std::array<std::int16_t, kMaxColonies> at;  // only the first count are set
  int count = 0;
  const std::int16_t* begin() const { return at.data(); }
  const std::int16_t* end() const { return at.data() + count; }
};

// The walks that look for one player's records compare their owner bytes
// with the player's byte; no owner byte is a player outside the bytes' range.
bool ownerByteRange(int player) { return player == static_cast<std::int8_t>(player); }

settledList settledColonies(const State& s, int player) {
  settledList out;
  if (!ownerByteRange(player)) return out;
  const auto owner = static_cast<std::uint8_t>(player);
#pragma clang loop unroll_count(4)
  for (int c = std::clamp<int>(s.NumColonies, 0, kMaxColonies) - 1; c >= 0; --c) {
    const save::Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (static_cast<std::uint8_t>(col.Owner) == owner && col.IsOutpost == 0)
      out.at[static_cast<std::size_t>(out.count++)] = static_cast<std::int16_t>(c);
  }
  return out;
}

// The colony is one of the player's settled colonies.
bool settledBy(const State& s, int colony, int player) {
  if (colony < 0 || colony >= std::clamp<int>(s.NumColonies, 0, kMaxColonies)) return false;
  const save::Colony& c = s.Colonies[static_cast<std::size_t>(colony)];
  return c.Owner == player && c.IsOutpost == 0;
}

bool starBlockaded(const State& s, int star, int player) {
  return player >= 0 && player < 8 && ((s.star(star).Blockaded >> player) & 1) != 0;
}

int colonyStar(const State& s, int colony) { return s.planet(s.colony(colony).Planet).Star; }

// A colony leader at home in a star under event 25 costs and gives nothing.
bool leaderIdle(const State& s, const save::Leader& l) {
  return l.Type == 1 && l.Status == 1 && l.ETA == 0 && eventAtStar(s, 25, l.Location);
}

int numPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }

// An empire's leaders, from the last to the first.
struct ownedLeaders {
  std::array<std::int8_t, kMaxLeaders> at{};
  int count = 0;
  std::span<const std::int8_t> list() const { return {at.data(), static_cast<std::size_t>(count)}; }
};

ownedLeaders leadersOf(const State& s, int player) {
  ownedLeaders out;
  if (!ownerByteRange(player)) return out;
  const auto owner = static_cast<std::uint8_t>(player);
  for (int i = kMaxLeaders - 1; i >= 0; --i) {
    if (static_cast<std::uint8_t>(s.Leaders[static_cast<std::size_t>(i)].Owner) == owner)
      out.at[static_cast<std::size_t>(out.count++)] = static_cast<std::int8_t>(i);
  }
  return out;
}

// The best famous-heroes bonus among the leaders on duty.
std::int16_t famousBonusOf(Game& g, std::span<const std::int8_t> leaders);
// Skills 28 and 29: an officer with either costs double and no upkeep.
std::uint32_t unpaidSkills(Game& g);
// The record of a skill in 0..53.
const std::uint8_t* skillRow(Game& g, int skill);
template <class Famous>
std::int16_t officerMaintenanceGiven(Game& g, int leader, std::uint32_t unpaid, Famous&& famous);

// doPlayerColonyPostProduction of a valid player over its settled colonies,
// which nothing here settles or abandons: the list is made once for the
// shipments, growth and totals.
void postProduction(Game& g, int player, const settledList& settled);

// Works out each settled colony, or, where `current` says its figures are
// up to date, only asks its unit yields as a calculation would.
void workOutSettled(Game& g, const settledList& settled, const std::bitset<kMaxColonies>& current) {
  for (const int c : settled) {
    if (current.test(static_cast<std::size_t>(c)))
      askPreImportUnitYields(g, c);
    else
      preImportComputing(g, c);
  }
}

}  // namespace

void doPlayerColonyCalculations(Game& g, int player) {
  const State& s = *g.state;
  if (!validPlayer(s, player, "Do_Player_Colony_Calculations_")) return;
  // A colony's calculation changes neither its owner nor its kind.
  const settledList settled = settledColonies(s, player);
  for (const int c : settled) preImportComputing(g, c);
  postProduction(g, player, settled);
}

void doPlayerColonyCalculations(Game& g, int player, const std::bitset<kMaxColonies>& current) {
  const State& s = *g.state;
  if (!validPlayer(s, player, "Do_Player_Colony_Calculations_")) return;
  const settledList settled = settledColonies(s, player);
  workOutSettled(g, settled, current);
  postProduction(g, player, settled);
}

void doPlayerColonyPostProduction(Game& g, int player) {
  if (!validPlayer(*g.state, player, "Do_Player_Colony_Post_Production_")) return;
  postProduction(g, player, settledColonies(*g.state, player));
}

// The food that can move: each colony outside a blockade that is short, in
// colony order, and the totals short and to spare.
struct foodBalance {
  std::vector<int> shortList;
  int deficit = 0;
  int surplus = 0;
  // Room for the shipping's working figures, kept from one shipping to
  // the next.
  struct wants {
    int output, upkeep;
    std::array<int, 3> demand;  // own race, then with each further group
    std::int16_t import = 0;
  };
  std::vector<wants> w;
  std::vector<int> want, sorted;
};

// A colony's part in its owner's food shipments.
struct foodShare {
  bool counted = false;  // settled, the owner's and not blocked
  bool blockaded = false;
  int diff = 0;  // food made less food eaten
};

namespace {

// An empire's last rounds of shipments short of food or freighters: what
// they were worked out from and the imports and what was left.
struct shipRounds {
  int surplus = 0, free = 0;
  int left = 0, freeLeft = 0;
  std::vector<foodBalance::wants> w;
};

// Adds to the imports of b.w the units that freighters carry to the short
// colonies one at a time, from `left` food and `freeLeft` freighters, and
// takes what they carry from both.
void goRound(foodBalance& b, int& left, int& freeLeft) {
  using wants = foodBalance::wants;
  std::vector<wants>& w = b.w;
  // Each pass goes round the colonies from the first, one unit to each
  // colony that still wants food, until the food or the freighters run out
  // or a whole round gives nothing. So each colony gets the units it wants
  // up to a number of whole rounds, and the first ones that want more get
  // one more each from what is left.
  std::vector<int>& want = b.want;
  want.assign(w.size(), 0);
  std::vector<int>& sorted = b.sorted;
  for (int pass = 1; pass <= 4; ++pass) {
    const int budget = std::max(0, std::min(left, freeLeft));
    if (budget == 0) break;
    std::int64_t total = 0;
    for (std::size_t k = 0; k < w.size(); ++k) {
      const wants& c = w[k];
      // Units until the colony no longer wants food in this pass.
      int more = 0;
      if (pass <= 3) {
        // It wants while its demand is above twice its food.
        const int t = c.demand[static_cast<std::size_t>(pass - 1)] - 2 * (c.output + c.import);
        more = t > 0 ? (t + 1) / 2 : 0;
      } else {
        more = std::max(0, c.upkeep - c.output - c.import);
      }
      want[k] = more;
      total += more;
    }
    if (total <= budget) {
      for (std::size_t k = 0; k < w.size(); ++k)
        w[k].import = static_cast<std::int16_t>(w[k].import + want[k]);
      left -= static_cast<int>(total);
      freeLeft -= static_cast<int>(total);
      continue;
    }
    // The whole rounds the budget pays for.
    sorted = want;
    std::ranges::sort(sorted);
    std::int64_t given = 0;
    int level = 0;
    int rounds = 0;
    std::size_t still = sorted.size();
    for (const int m : sorted) {
      const std::int64_t step =
          static_cast<std::int64_t>(m - level) * static_cast<std::int64_t>(still);
      if (given + step > budget) {
        rounds = level + static_cast<int>((budget - given) / static_cast<std::int64_t>(still));
        break;
      }
      given += step;
      level = m;
      --still;
    }
    int rest = budget;
    for (std::size_t k = 0; k < w.size(); ++k) {
      const int units = std::min(want[k], rounds);
      w[k].import = static_cast<std::int16_t>(w[k].import + units);
      rest -= units;
    }
    for (std::size_t k = 0; k < w.size() && rest > 0; ++k) {
      if (want[k] <= rounds) continue;
      ++w[k].import;
      --rest;
    }
    left -= budget;
    freeLeft -= budget;
  }
}

// Carries the spare food to the short colonies of the balance, whose
// imports start from nothing, and writes the empire's shipping figures.
void shipFood(State& s, save::Player& p, foodBalance& b) {
  const int free = p.FreightersTotal - 5 * p.SettlersCount;
  const int deficit = b.deficit, surplus = b.surplus;
  // Every short colony's import is written below, from nothing.
  const std::vector<int>& shortList = b.shortList;
  p.FoodSurplus = static_cast<std::int16_t>(surplus - deficit);
  if (deficit <= surplus && deficit <= free) {
    for (const int i : shortList) {
      save::Colony& c = s.Colonies[static_cast<std::size_t>(i)];
      c.FoodImport = static_cast<std::int16_t>(c.Upkeep[0] - c.Output[0]);
    }
    p.FoodShipped = static_cast<std::int16_t>(deficit);
    p.FreightersFree = static_cast<std::int16_t>(free - deficit);
    return;
  }
  // Each short colony's food and demands, to hand while freighters go
  // round the colonies one unit at a time.
  using wants = foodBalance::wants;
  std::vector<wants>& w = b.w;
  w.clear();
  w.reserve(shortList.size());
  for (const int i : shortList) {
    const save::Colony& c = s.Colonies[static_cast<std::size_t>(i)];
    const auto& fd = c.FoodDemand;
    w.push_back({c.Output[0], c.Upkeep[0], {fd[0], fd[0] + fd[1], fd[0] + fd[1] + fd[2]}});
  }
  // The rounds follow from the food to spare, the free freighters and the
  // short colonies' food and demands alone: an empire's last rounds are
  // kept, and the same ones (most often a step or two later, nothing of
  // them changed) are not gone round again.
  // On the heap: a thread-local object takes its room from the stack of
  // every thread.
  thread_local const auto lastRounds = std::make_unique<std::array<shipRounds, kMaxPlayers>>();
  const auto player = static_cast<std::size_t>(&p - s.Players.data());
  shipRounds* kept = player < kMaxPlayers ? &(*lastRounds)[player] : nullptr;
  const auto sameWants = [](const wants& a, const wants& b) {
    return a.output == b.output && a.upkeep == b.upkeep && a.demand == b.demand;
  };
  int left = surplus;
  int freeLeft = free;
  const std::vector<wants>* carried = &w;
  if (kept != nullptr && kept->surplus == surplus && kept->free == free &&
      std::ranges::equal(kept->w, w, sameWants)) {
    left = kept->left;
    freeLeft = kept->freeLeft;
    carried = &kept->w;
  } else {
    goRound(b, left, freeLeft);
    if (kept != nullptr) {
      kept->surplus = surplus;
      kept->free = free;
      kept->left = left;
      kept->freeLeft = freeLeft;
      kept->w = w;
    }
  }
  for (std::size_t k = 0; k < w.size(); ++k)
    s.Colonies[static_cast<std::size_t>(shortList[k])].FoodImport = (*carried)[k].import;
  const int shipped = surplus - left;
  p.FoodShipped = static_cast<std::int16_t>(shipped);
  p.FreightersFree = static_cast<std::int16_t>(freeLeft > 0 ? free - shipped
                                                            : shipped - std::min(deficit, surplus));
}

// The empire's shipping figures as shipFood writes them, without the
// colonies' imports. Short of food or freighters the rounds stop only when
// one of them runs out: the last round wants at least each colony's
// shortfall, more than there is, so the smaller of the two is shipped.
void shipFigures(save::Player& p, const foodBalance& b) {
  const int free = p.FreightersTotal - 5 * p.SettlersCount;
  const int deficit = b.deficit, surplus = b.surplus;
  p.FoodSurplus = static_cast<std::int16_t>(surplus - deficit);
  if (deficit <= surplus && deficit <= free) {
    p.FoodShipped = static_cast<std::int16_t>(deficit);
    p.FreightersFree = static_cast<std::int16_t>(free - deficit);
    return;
  }
  const int shipped = std::max(0, std::min(surplus, free));
  p.FoodShipped = static_cast<std::int16_t>(shipped);
  p.FreightersFree = static_cast<std::int16_t>(
      free - shipped > 0 ? free - shipped : shipped - std::min(deficit, surplus));
}

foodShare foodShareOf(const State& s, int player, int i) {
  const save::Colony& c = s.Colonies[static_cast<std::size_t>(i)];
  if (c.Owner != player || c.IsOutpost != 0 || colonyBlocked(s, i)) return {};
  return {true, starBlockaded(s, colonyStar(s, i), player), c.Output[0] - c.Upkeep[0]};
}

// Every colony's share, in colony order: a short colony's import starts
// from nothing, one with food to spare exports it. With shares, each
// colony's share is kept there.
void scanFood(State& s, int player, const settledList& settled, foodBalance& b,
              std::vector<foodShare>* shares) {
  // The star event 25 stops, read once: the walk moves no event.
  const int stopped = runningEventTarget(s, 25, growthInputs::kNone);
  // The list runs from the last colony to the first.
  for (const std::int16_t* at = settled.end(); at != settled.begin();) {
    const int i = *--at;
    save::Colony& c = s.Colonies[static_cast<std::size_t>(i)];
    const int star = colonyStar(s, i);
    if (star == stopped) continue;  // blocked
    const int diff = c.Output[0] - c.Upkeep[0];
    const bool blockaded = starBlockaded(s, star, player);
    if (shares != nullptr) (*shares)[static_cast<std::size_t>(i)] = {true, blockaded, diff};
    c.FoodImport = static_cast<std::int16_t>(diff < 0 ? 0 : -diff);
    if (blockaded) continue;
    if (diff < 0) {
      if (b.shortList.capacity() == 0) b.shortList.reserve(static_cast<std::size_t>(settled.count));
      b.shortList.push_back(i);
      b.deficit -= diff;
    } else {
      b.surplus += diff;
    }
  }
}

// The empire's shares of food, then its shipments.
void scanAndShipFood(State& s, int player, const settledList& settled, foodBalance& b,
                     std::vector<foodShare>* shares = nullptr) {
  scanFood(s, player, settled, b, shares);
  shipFood(s, s.Players[static_cast<std::size_t>(player)], b);
}

// Adds (sign 1) or takes out (sign -1) a colony's share of the balance.
void count(foodBalance& b, int i, const foodShare& f, int sign) {
  if (!f.counted || f.blockaded) return;
  if (f.diff >= 0) {
    b.surplus += sign * f.diff;
    return;
  }
  b.deficit -= sign * f.diff;
  const auto at = std::ranges::lower_bound(b.shortList, i);
  if (sign > 0) {
    b.shortList.insert(at, i);
  } else if (at != b.shortList.end() && *at == i) {
    b.shortList.erase(at);
  }
}

// A short colony imports what it is shipped; one with food to spare
// exports it.
void setOwnImport(save::Colony& c, const foodShare& f) {
  if (f.counted) c.FoodImport = static_cast<std::int16_t>(f.diff < 0 ? 0 : -f.diff);
}

void regrow(Game& g, int colony, const colonyPopLimits& limits, const growthInputs& in) {
  colonyPopGrows(g, colony, limits, in);
  if (save::Colony* c = g.state->colonyAt(colony))
    c->Specialty = static_cast<std::int8_t>(colonySpecialty(*c));
}

// Growth of the fed colonies and of the colony whose food changed.
void regrowFed(Game& g, const std::vector<int>& fed, int colony) {
  const colonyPopLimits limits(g);
  const growthInputs in(g);
  for (const int i : fed) regrow(g, i, limits, in);
  if (std::ranges::find(fed, colony) == fed.end()) regrow(g, colony, limits, in);
}

}  // namespace

void passOutImports(Game& g, int player, int colony) {
  State& s = *g.state;
  if (!validPlayer(s, player, "Pass_Out_Imports_")) return;
  foodBalance b;
  scanAndShipFood(s, player, settledColonies(s, player), b);
  if (colony >= 0) regrowFed(g, b.shortList, colony);
}

void passOutAllImports(Game& g, int players) {
  State& s = *g.state;
  players = std::clamp(players, 0, kMaxPlayers);
  // Every empire's settled colonies from one walk, from the last to the
  // first: the shipments change neither owners nor outposts.
  std::array<settledList, kMaxPlayers> settled;
  for (int c = std::clamp<int>(s.NumColonies, 0, kMaxColonies) - 1; c >= 0; --c) {
    const save::Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner < 0 || col.Owner >= players || col.IsOutpost != 0) continue;
    settledList& l = settled[static_cast<std::size_t>(col.Owner)];
    l.at[static_cast<std::size_t>(l.count++)] = static_cast<std::int16_t>(c);
  }
  for (int p = 0; p < players; ++p) {
    foodBalance b;
    scanAndShipFood(s, p, settled[static_cast<std::size_t>(p)], b);
  }
}

foodShipments::foodShipments(Game& g, int player) : g_(g), player_(player) {}

foodShipments::~foodShipments() = default;

void foodShipments::changed(int colony) {
  State& s = *g_.state;
  if (!validPlayer(s, player_, "Pass_Out_Imports_")) return;
  if (!balance_) {
    // The first change sees every colony, as a whole pass would.
    balance_ = std::make_unique<foodBalance>();
    shares_.assign(kMaxColonies, foodShare{});
    scanAndShipFood(s, player_, settledColonies(s, player_), *balance_, &shares_);
  } else {
    if (colony >= 0 && colony < std::clamp<int>(s.NumColonies, 0, kMaxColonies)) {
      foodShare& was = shares_[static_cast<std::size_t>(colony)];
      const foodShare now = foodShareOf(s, player_, colony);
      if (was.counted && !was.blockaded && now.counted && !now.blockaded &&
          (was.diff < 0) == (now.diff < 0)) {
        // Short before and after, or spare: the list of the short stands.
        if (now.diff < 0)
          balance_->deficit += was.diff - now.diff;
        else
          balance_->surplus += now.diff - was.diff;
      } else {
        count(*balance_, colony, was, -1);
        count(*balance_, colony, now, 1);
      }
      was = now;
      setOwnImport(s.Colonies[static_cast<std::size_t>(colony)], was);
    }
    // Only the figures are read back between changes: the short colonies'
    // imports are shipped once, by finish().
    shipFigures(s.Players[static_cast<std::size_t>(player_)], *balance_);
    importsDue_ = true;
  }
  if (colony >= 0 && std::ranges::find(changed_, colony) == changed_.end())
    changed_.push_back(colony);
}

void foodShipments::finish() {
  if (!balance_) return;
  if (importsDue_) {
    shipFood(*g_.state, g_.state->Players[static_cast<std::size_t>(player_)], *balance_);
    importsDue_ = false;
  }
  const std::vector<int>& fed = balance_->shortList;
  const colonyPopLimits limits(g_);
  const growthInputs in(g_);
  if (!settled_.empty()) {
    // Every colony the post production would have regrown, and the fed
    // and changed ones, each once, as the changes leave them.
    std::bitset<kMaxColonies> done;
    const auto once = [&](int c) {
      if (c < 0 || c >= kMaxColonies || done.test(static_cast<std::size_t>(c))) return;
      done.set(static_cast<std::size_t>(c));
      regrow(g_, c, limits, in);
    };
    for (const int c : settled_) once(c);
    for (const int i : fed) once(i);
    for (const int c : changed_) once(c);
    settled_.clear();
    changed_.clear();
    return;
  }
  for (const int i : fed) regrow(g_, i, limits, in);
  for (const int c : changed_) {
    if (std::ranges::find(fed, c) == fed.end()) regrow(g_, c, limits, in);
  }
  changed_.clear();
}

void colonyPopGrows(Game& g, int colony) { colonyPopGrows(g, colony, colonyPopLimits(g)); }

growthInputs::growthInputs(const Game& g) {
  const State& s = *g.state;
  cloneColony = runningEventTarget(s, 17, kNone);
  plagueColony = runningEventTarget(s, 16, kNone);
  stoppedStar = runningEventTarget(s, 25, kNone);
  players = numPlayers(s);
  optionGrowth = (s.Stars[0].Name[14] & 8) != 0;
}

void colonyPopGrows(Game& g, int colony, const colonyPopLimits& limits) {
  colonyPopGrows(g, colony, limits, growthInputs(g));
}

void colonyPopGrows(Game& g, int colony, const colonyPopLimits& limits, const growthInputs& in) {
  State& s = *g.state;
  save::Colony* cp = s.colonyAt(colony);
  if (cp == nullptr) return;
  save::Colony& c = *cp;
  if (c.PopCount == 0) {
    c.PopGrowth = {};
    c.PopFraction = {};
    return;
  }
  // The colony's star, read once for the event that stops it and the
  // leader posted there (colonyBlocked, colonyLeader).
  const int star = s.planet(c.Planet).Star;
  if (star == in.stoppedStar) {
    c.PopGrowth = {};
    return;
  }
  const bool e17 = in.cloneColony == colony;
  const bool e16 = in.plagueColony == colony;

  // What is left of each demand once the food or industry at hand is given.
  std::array<int, 4> r{};
  int food = 2 * (c.Output[0] + c.FoodImport);
  for (std::size_t i = 0; i < 4; ++i) {
    const int given = std::clamp(food, 0, static_cast<int>(c.FoodDemand[i]));
    r[i] = c.FoodDemand[i] - given;
    food -= given;
  }
  std::array<int, 4> sh{};
  int industry = 2 * c.Output[1];
  for (std::size_t i = 0; i < 4; ++i) {
    const int want = c.IndustryDem[i];
    int given = std::clamp(industry, 0, want);
    if (i == 1) given = 2 * std::min(std::max(industry, 0) / 2, want / 2);
    sh[i] = want - given;
    industry -= given;
  }

  c.PopGrowth = {};
  const int owner = c.Owner;
  if (owner >= 0 && owner < 10)
    c.PopGrowth[static_cast<std::size_t>(owner)] = static_cast<std::int16_t>(-25 * (r[0] + sh[0]));
  c.PopGrowth[8] = static_cast<std::int16_t>(-500 * sh[1]);
  c.PopGrowth[9] = static_cast<std::int16_t>(-25 * r[3]);
  const int t = r[1] + r[2] + sh[2] + sh[3];
  const int D = c.FoodDemand[1] + c.FoodDemand[2] + c.IndustryDem[2] + c.IndustryDem[3];
  if (t > 0 && D > 0) {
    for (int i = 0; i < in.players; ++i) {
      if (i == owner) continue;
      const auto k = static_cast<std::size_t>(i);
      c.PopGrowth[k] = static_cast<std::int16_t>(
          c.PopGrowth[k] + t * (c.FoodByRace[k] + c.IndustryByRace[k]) * -25 / D);
    }
  }

  // The colonists of each race slot, and the conquered among them. Most
  // colonies hold one race, all conquered or none: the bits in which any
  // colonist differs from the first tell them at once.
  // present: a bit for each race slot with colonists, the only slots of
  // count and conquered that are set.
  std::array<int, 16> count;
  std::array<int, 16> conquered;
  std::uint32_t present = 0;
  const int colonists = colonistCount(c);
  if (colonists > 0) {
    const std::uint32_t first = c.Colonists[0].Word;
    std::uint32_t differ = 0;
    for (int i = 1; i < colonists; ++i)
      differ |= c.Colonists[static_cast<std::size_t>(i)].Word ^ first;
    const save::Colonist d{differ};
    if (d.RaceSlot() == 0 && !d.Conquered()) {
      const save::Colonist w{first};
      count[static_cast<std::size_t>(w.RaceSlot())] = colonists;
      conquered[static_cast<std::size_t>(w.RaceSlot())] = w.Conquered() ? colonists : 0;
      present = 1u << w.RaceSlot();
    } else {
      count.fill(0);
      conquered.fill(0);
      for (int i = 0; i < colonists; ++i) {
        const save::Colonist w = c.Colonists[static_cast<std::size_t>(i)];
        ++count[static_cast<std::size_t>(w.RaceSlot())];
        if (w.Conquered()) ++conquered[static_cast<std::size_t>(w.RaceSlot())];
        present |= 1u << w.RaceSlot();
      }
    }
  }
  const save::Player& ownerRec = s.player(owner);
  const bool optionGrowth = in.optionGrowth;
  const int n = c.PopCount;
  // The leader's term, read at the first race below its limit: -1 until then.
  int leaderTerm = -1;
  const auto leaderTermOf = [&] {
    int term = 0;
    if (const int l = starLeader(s, star, owner); l != -1) {
      const int level = ownedOfficerLevel(s, l);
      const std::uint32_t skills = s.leader(l).SpecialSkills;
      if ((skills & 0x800) != 0)
        term = 15 * level + 15;
      else if ((skills & 0x400) != 0)
        term = 10 * level + 10;
    }
    return term;
  };
  // The empires' races present, from the last to the first.
  for (std::uint32_t races = present & ((1u << in.players) - 1); races != 0;) {
    const int i = std::bit_width(races) - 1;
    races &= ~(1u << i);
    const auto k = static_cast<std::size_t>(i);
    const int limit = limits.of(c, i);
    if (n >= limit) continue;
    if (leaderTerm < 0) leaderTerm = leaderTermOf();
    int F = s.Players[k].Picks[1] + (optionGrowth ? 250 : 100);
    if (knows(ownerRec, 193))
      F += 50;
    else if (knows(ownerRec, 107))
      F += 25;
    F += leaderTerm;
    const int C = has(c, kCloningCenter) ? count[k] * 100 / n : 0;
    int G = F;
    if (e17) G += 100;
    if (e16) G -= 200;
    if (c.Queue[0] == -3) G += (c.Output[1] - c.Upkeep[1]) * 40 / n;
    if (i != owner && conquered[k] > 0) {
      if (G > 0 && c.Occupation == 0) G = G * (count[k] - conquered[k]) / count[k];
    } else if (ownerRec.Objective != 100) {
      G += g.settings.Data[212];
    }
    const auto J = static_cast<std::uint32_t>((limit - n) * count[k] * 2000 / limit);
    const int R = static_cast<int>(bisectSqrt(J));
    c.PopGrowth[k] = static_cast<std::int16_t>(c.PopGrowth[k] + C + G * R / 100);
  }
}

std::uint8_t colonySpecialty(const save::Colony& c) {
  int best = 0;
  int value = 0;
  for (int i = 0; i < 3; ++i) {
    if (c.Output[static_cast<std::size_t>(i)] > value) {
      best = i;
      value = c.Output[static_cast<std::size_t>(i)];
    }
  }
  const int sum = c.Output[0] + c.Output[1] + c.Output[2];
  return value > sum / 2 ? static_cast<std::uint8_t>(best) : 255;
}

// The figures of an empire's settled colonies and ships that both its
// totals and its maintenance read, from one pass over each table.
struct empireTally {
  playerOutputs out;  // of the colonies and research ships
  int colonyBC = 0;   // the colonies' BC upkeep
  int colonies = 0, starBases = 0, battlestations = 0, fortresses = 0;
  int commandUsed = 0;
  commandPointsUse use;
  ownedLeaders leaders;
};

namespace {

// A ship's part of its owner's tally, in or out.
void countShip(empireTally& t, const save::Ship& sh, int sign) {
  if (sh.Status < 4 && (sh.Design.Specials[3] & 0x10) != 0)
    t.out.research += sign * (1 << std::min<int>(sh.Design.Size, 16));
  if (sh.Status > 2 || sh.JustBuilt != 0) return;
  t.commandUsed += sign * (sh.Design.Size + 1);
  if (sh.Design.Type == 0)
    t.use.byHull[static_cast<std::size_t>(std::min<int>(sh.Design.Size, 8))] += sign;
  else
    t.use.others += sign;
}

// The colony or star whose research an event takes (eventCheckColonyResearching),
// read once for a tally's colonies: event 16 takes its target colony's;
// else event 24 its target star's.
struct researchTaken {
  static constexpr int kNone = -0x10000;  // no colony or star index
  int colony = kNone;
  int star = kNone;
  explicit researchTaken(const State& s) {
    if (eventStatusIn(s, 16, {2, 6}))
      colony = eventTarget(s, 16);
    else if (eventStatusIn(s, 24, {2, 6}))
      star = eventTarget(s, 24);
  }
};

// A settled colony's part of its owner's tally, in (sign 1) or out (-1).
[[gnu::always_inline]] inline void countColony(empireTally& t, const State& s,
                                               const researchTaken& taken, int i, int player,
                                               int sign = 1) {
  const save::Colony& c = s.Colonies[static_cast<std::size_t>(i)];
  playerOutputs& o = t.out;
  o.population += sign * c.PopCount;
  o.food += sign * c.Output[0];
  o.industry += sign * c.Output[1];
  const int star = colonyStar(s, i);
  if (i != taken.colony && star != taken.star) o.research += sign * c.Output[2];
  o.bc += sign * c.Output[3];
  if (!starBlockaded(s, star, player)) {
    o.openFood += sign * c.Output[0];
    o.openUpkeep += sign * c.Upkeep[0];
  }
  t.colonyBC += sign * c.Upkeep[3];
  t.colonies += sign;
  if (has(c, kStarBase))
    t.starBases += sign;
  else if (has(c, kBattlestation))
    t.battlestations += sign;
  else if (has(c, kStarFortress))
    t.fortresses += sign;
}

// The player's ships and leaders added to its tally. Most ships are
// others': the walk that only tests their owners is unrolled.
[[gnu::always_inline]] inline void addShipsAndLeaders(empireTally& t, const State& s, int player) {
  const auto owner = static_cast<std::uint8_t>(player);
  const save::Ship* const first = s.Ships.data();
  const save::Ship* const last = first + std::clamp<int>(s.NumShips, 0, kMaxShips);
#pragma clang loop unroll_count(4)
  for (const save::Ship* sh = first; sh != last; ++sh) {
    if (static_cast<std::uint8_t>(sh->Owner) == owner) countShip(t, *sh, 1);
  }
  t.leaders = leadersOf(s, player);
}

empireTally tallyEmpire(const State& s, int player, const settledList& settled) {
  empireTally t;
  if (!ownerByteRange(player)) return t;
  const researchTaken taken(s);
  for (const int i : settled) countColony(t, s, taken, i, player);
  addShipsAndLeaders(t, s, player);
  return t;
}

// The same over the player's settled colonies as a walk of the colonies
// finds them: the sums do not depend on the order.
empireTally tallyEmpire(const State& s, int player) {
  empireTally t;
  if (!ownerByteRange(player)) return t;
  const researchTaken taken(s);
  const auto owner = static_cast<std::uint8_t>(player);
#pragma clang loop unroll_count(4)
  for (int i = std::clamp<int>(s.NumColonies, 0, kMaxColonies) - 1; i >= 0; --i) {
    const save::Colony& c = s.Colonies[static_cast<std::size_t>(i)];
    if (static_cast<std::uint8_t>(c.Owner) == owner && c.IsOutpost == 0)
      countColony(t, s, taken, i, player);
  }
  addShipsAndLeaders(t, s, player);
  return t;
}

// tallyEmpire of every empire, from one pass over each table; with sizes,
// each empire's fleet size score from the same pass.
std::array<empireTally, kMaxPlayers> tallyEmpires(const State& s, fleetSizes* sizes) {
  std::array<empireTally, kMaxPlayers> t;
  const researchTaken taken(s);
  for (int i = std::clamp<int>(s.NumColonies, 0, kMaxColonies) - 1; i >= 0; --i) {
    const save::Colony& c = s.Colonies[static_cast<std::size_t>(i)];
    if (c.Owner >= 0 && c.Owner < kMaxPlayers && c.IsOutpost == 0)
      countColony(t[static_cast<std::size_t>(c.Owner)], s, taken, i, c.Owner);
  }
  for (int i = 0; i < std::clamp<int>(s.NumShips, 0, kMaxShips); ++i) {
    const save::Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Owner < 0 || sh.Owner >= kMaxPlayers) continue;
    countShip(t[static_cast<std::size_t>(sh.Owner)], sh, 1);
    if (sizes != nullptr && sh.Status < 5 && sh.Design.Type == 0) {
      const int size = sh.Design.Size;
      (*sizes)[static_cast<std::size_t>(sh.Owner)] += size < 32 ? 1u << size : 0u;
    }
  }
  // Each empire's leaders from one walk, from the last to the first.
  for (int i = kMaxLeaders - 1; i >= 0; --i) {
    const int owner = s.Leaders[static_cast<std::size_t>(i)].Owner;
    if (owner < 0 || owner >= kMaxPlayers) continue;
    ownedLeaders& l = t[static_cast<std::size_t>(owner)].leaders;
    l.at[static_cast<std::size_t>(l.count++)] = static_cast<std::int8_t>(i);
  }
  return t;
}

// What the empire's officers add to its totals (those on duty, status 0
// or 1) and, where asked, to its maintenance and command points (status
// below 3), from one walk of them.
struct officerTerms {
  int bc = 0, research = 0;
  int upkeep = 0;
  int commandBonus = 0, commandLeader = -1;
};

officerTerms plainOfficerTerms(Game* g, const State& s, const ownedLeaders& leaders) {
  officerTerms t;
  // The owner's famous-heroes bonus, the same for each officer's upkeep.
  std::optional<std::int16_t> famousBonus;
  const auto famous = [&] {
    if (!famousBonus) famousBonus = famousBonusOf(*g, leaders.list());
    return *famousBonus;
  };
  const std::uint32_t unpaid = g != nullptr && leaders.count > 0 ? unpaidSkills(*g) : 0;
  for (const int i : leaders.list()) {
    const save::Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    const bool onDuty = l.Status == 0 || l.Status == 1;
    if (!(onDuty || (g != nullptr && l.Status < 3)) || leaderIdle(s, l)) continue;
    const int level = ownedOfficerLevel(s, i);
    if (onDuty) {
      if ((l.CommonSkills & 0x200) != 0)
        t.bc += 15;
      else if ((l.CommonSkills & 0x100) != 0)
        t.bc += 10;
      if ((l.CommonSkills & 0x2000) != 0)
        t.research += (75 * level + 75) / 10;
      else if ((l.CommonSkills & 0x1000) != 0)
        t.research += 5 * level + 5;
    }
    if (g == nullptr) continue;
    t.upkeep += officerMaintenanceGiven(*g, i, unpaid, famous);
    int bonus = 0;
    if ((l.CommonSkills & 0x800) != 0)
      bonus = 3 * level + 3;
    else if ((l.CommonSkills & 0x400) != 0)
      bonus = 2 * level + 2;
    if (bonus > t.commandBonus) {
      t.commandBonus = bonus;
      t.commandLeader = i;
    }
  }
  return t;
}

// The end of an officer's record, from the last bytes of its title on,
// holds every field the terms read (type, experience, common skills,
// skill value, place, arrival, status and owner) and a few more, which
// cost only a recalculation when they change: four words, the padding
// between the fields masked out.
constexpr std::size_t kOfficerReadsAt = sizeof(save::Leader) - 32;
using officerReads = std::array<std::uint64_t, 4>;
static_assert(std::endian::native == std::endian::little);
static_assert(offsetof(save::Leader, Type) >= kOfficerReadsAt);

constexpr officerReads kOfficerFieldBytes = [] {
  officerReads m{};
  const auto mark = [&](std::size_t at, std::size_t n) {
    for (std::size_t i = std::max(at, kOfficerReadsAt); i < at + n; ++i)
      m[(i - kOfficerReadsAt) / 8] |= std::uint64_t{0xFF} << (8 * ((i - kOfficerReadsAt) % 8));
  };
  const save::Leader l{};
  mark(offsetof(save::Leader, Title), sizeof(l.Title));
  mark(offsetof(save::Leader, Type), sizeof(l.Type));
  mark(offsetof(save::Leader, Experience), sizeof(l.Experience));
  mark(offsetof(save::Leader, CommonSkills), sizeof(l.CommonSkills));
  mark(offsetof(save::Leader, SpecialSkills), sizeof(l.SpecialSkills));
  mark(offsetof(save::Leader, Techs), sizeof(l.Techs));
  mark(offsetof(save::Leader, Picture), sizeof(l.Picture));
  mark(offsetof(save::Leader, SkillValue), sizeof(l.SkillValue));
  mark(offsetof(save::Leader, RankName), sizeof(l.RankName));
  mark(offsetof(save::Leader, Location), sizeof(l.Location));
  mark(offsetof(save::Leader, ETA), sizeof(l.ETA));
  mark(offsetof(save::Leader, LevelUp), sizeof(l.LevelUp));
  mark(offsetof(save::Leader, Status), sizeof(l.Status));
  mark(offsetof(save::Leader, Owner), sizeof(l.Owner));
  return m;
}();

[[gnu::always_inline]] inline officerReads officerReadsOf(const save::Leader& l) {
  officerReads r;
  std::memcpy(r.data(), reinterpret_cast<const std::uint8_t*>(&l) + kOfficerReadsAt, sizeof r);
  for (std::size_t k = 0; k < r.size(); ++k) r[k] &= kOfficerFieldBytes[k];
  return r;
}

// The skills whose rows the terms read (their masks, bonuses and
// divisors): famous, heroes and the two unpaid ones.
constexpr std::array<int, 4> kTermSkills = {10, 11, 28, 29};
using termSkillRows = std::array<std::array<std::uint8_t, 8>, kTermSkills.size()>;

// Each empire's officers' terms with all they rest on: its officers in
// the list's order, the star event 25 stops, the empire's pick that lifts
// its veterans a level and the skill rows. Kept for the run, never saved.
struct officerTermsMemo {
  struct entry {
    bool known = false;
    int stopped = 0;
    bool lifted = false;
    termSkillRows rows{};
    int count = 0;
    std::array<std::int8_t, kMaxLeaders> numbers{};
    std::array<officerReads, kMaxLeaders> officers{};
    officerTerms terms;
  };
  std::array<entry, kMaxPlayers> of;
};

officerTerms officerTermsOf(Game* g, const State& s, const ownedLeaders& leaders) {
  if (g == nullptr || leaders.count == 0) return plainOfficerTerms(g, s, leaders);
  const int owner = s.Leaders[static_cast<std::size_t>(leaders.at[0])].Owner;
  if (owner < 0 || owner >= kMaxPlayers) return plainOfficerTerms(g, s, leaders);
  termSkillRows rows;
  const std::uint8_t* const skills = skillRow(*g, 0);
  for (std::size_t k = 0; k < rows.size(); ++k)
    std::memcpy(rows[k].data(), skills + kSkillSize * kTermSkills[k], rows[k].size());
  // A divisor of 0 is logged each time the rule meets it.
  if (rows[0][7] == 0 || rows[1][7] == 0) return plainOfficerTerms(g, s, leaders);
  // On the heap: a thread-local object takes its room from the stack of
  // every thread.
  thread_local const auto memo = std::make_unique<officerTermsMemo>();
  officerTermsMemo::entry& e = memo->of[static_cast<std::size_t>(owner)];
  const int stopped = runningEventTarget(s, 25, growthInputs::kNone);
  const bool lifted = s.Players[static_cast<std::size_t>(owner)].Picks[30] != 0;
  std::uint64_t differ = 0;
  const int count = std::min(leaders.count, e.count);
  for (int k = 0; k < count; ++k) {
    const int i = leaders.at[static_cast<std::size_t>(k)];
    const officerReads now = officerReadsOf(s.Leaders[static_cast<std::size_t>(i)]);
    const officerReads& was = e.officers[static_cast<std::size_t>(k)];
    differ |= (now[0] ^ was[0]) | (now[1] ^ was[1]) | (now[2] ^ was[2]) | (now[3] ^ was[3]) |
              static_cast<std::uint8_t>(i ^ e.numbers[static_cast<std::size_t>(k)]);
  }
  const bool same = differ == 0 && e.known && e.count == leaders.count && e.stopped == stopped &&
                    e.lifted == lifted && e.rows == rows;
  if (same) return e.terms;
  // Only officers all of the empire are served kept terms: the rule reads
  // each one's own owner's pick.
  int otherOwners = 0;
  for (int k = 0; k < leaders.count; ++k) {
    const int i = leaders.at[static_cast<std::size_t>(k)];
    const save::Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    e.numbers[static_cast<std::size_t>(k)] = static_cast<std::int8_t>(i);
    e.officers[static_cast<std::size_t>(k)] = officerReadsOf(l);
    otherOwners |= l.Owner ^ owner;
  }
  e.known = otherOwners == 0;
  e.count = leaders.count;
  e.stopped = stopped;
  e.lifted = lifted;
  e.rows = rows;
  e.terms = plainOfficerTerms(g, s, leaders);
  return e.terms;
}

// The leaders' and treaties' part of the empire's totals.
void addLeadersAndTreaties(const State& s, int player, const officerTerms& officers,
                           playerOutputs& o) {
  const save::Player& p = s.Players[static_cast<std::size_t>(player)];
  o.bc += officers.bc;
  o.research += officers.research;
  for (int i = numPlayers(s) - 1; i >= 0; --i) {
    const auto k = static_cast<std::size_t>(i);
    if (p.TradeTreaty[k] != 0) o.bc += p.TradeValue[k];
    if (p.ResearchTreaty[k] != 0) {
      if (p.ResearchValue[k] >= 0)
        o.research += p.ResearchValue[k];
      else
        o.bc += p.ResearchValue[k];
    }
  }
}

void computeMaintenance(Game& g, int player, maintenanceText* text, const empireTally& t,
                        const officerTerms& officers);

// updatePlayerStats from the empire's tally, up to the gross income.
void applyPlayerTotals(Game& g, int player, const empireTally& t, const officerTerms& officers) {
  State& s = *g.state;
  save::Player& p = s.Players[static_cast<std::size_t>(player)];
  playerOutputs o = t.out;
  addLeadersAndTreaties(s, player, officers, o);
  p.TributeReceived = 0;
  for (int i = numPlayers(s) - 1; i >= 0; --i) {
    const save::Player& other = s.Players[static_cast<std::size_t>(i)];
    const int tribute = other.Tribute[static_cast<std::size_t>(player)];
    if (tribute != 0) {
      p.TributeReceived +=
          std::max<std::int32_t>(0, (other.GrossIncome - other.TributeReceived) * tribute / 20);
    }
  }
  p.Population = static_cast<std::int16_t>(o.population);
  p.FoodProduced = static_cast<std::int16_t>(o.food);
  p.IndustryProduced = static_cast<std::int16_t>(o.industry);
  p.ResearchProduced = static_cast<std::int16_t>(std::min(o.research, 32767));
  p.FoodSurplus = static_cast<std::int16_t>(o.openFood - o.openUpkeep);
  std::int64_t gross = std::int64_t{p.TributeReceived} + o.bc;
  if (p.FoodSurplus > 0) gross += p.Picks[24] != 0 ? p.FoodSurplus : p.FoodSurplus / 2;
  p.GrossIncome = static_cast<std::int16_t>(std::min<std::int64_t>(gross, 32767));
}

// updatePlayerStats from the empire's tally.
void applyPlayerStats(Game& g, int player, const empireTally& t) {
  // The totals change nothing the officers' terms read.
  const officerTerms officers = officerTermsOf(&g, *g.state, t.leaders);
  applyPlayerTotals(g, player, t, officers);
  save::Player& p = g.state->Players[static_cast<std::size_t>(player)];
  computeMaintenance(g, player, nullptr, t, officers);
  p.NetIncome = static_cast<std::int16_t>(p.GrossIncome - p.Maintenance);
}

}  // namespace

playerOutputs sumPlayerOutputs(const State& s, int player) {
  if (player < 0 || player >= kMaxPlayers) return {};
  const empireTally t = tallyEmpire(s, player);
  playerOutputs o = t.out;
  addLeadersAndTreaties(s, player, officerTermsOf(nullptr, s, t.leaders), o);
  return o;
}

void updatePlayerStats(Game& g, int player) {
  if (!validPlayer(*g.state, player, "Update_Player_Stats_")) return;
  applyPlayerStats(g, player, tallyEmpire(*g.state, player));
}

namespace {

void postProduction(Game& g, int player, const settledList& settled) {
  State& s = *g.state;
  foodBalance b;
  scanAndShipFood(s, player, settled, b);
  const colonyPopLimits limits(g);
  const growthInputs in(g);
  for (const int c : settled) {
    colonyPopGrows(g, c, limits, in);
    s.Colonies[static_cast<std::size_t>(c)].Specialty =
        static_cast<std::int8_t>(colonySpecialty(s.Colonies[static_cast<std::size_t>(c)]));
  }
  // Growth changes no figure the tally reads.
  applyPlayerStats(g, player, tallyEmpire(s, player, settled));
}

}  // namespace

void foodShipments::postProduction(runningStats* stats) {
  State& s = *g_.state;
  if (!validPlayer(s, player_, "Do_Player_Colony_Post_Production_")) return;
  const settledList settled = settledColonies(s, player_);
  balance_ = std::make_unique<foodBalance>();
  shares_.assign(kMaxColonies, foodShare{});
  scanAndShipFood(s, player_, settled, *balance_, &shares_);
  settled_.assign(settled.begin(), settled.end());
  // Growth changes no figure the tally reads.
  const empireTally t = tallyEmpire(s, player_, settled);
  applyPlayerStats(g_, player_, t);
  if (stats != nullptr) stats->tallied(player_, t);
}

namespace {

// The food shipments of a valid player's settled colonies, then its record:
// the shipments change no figure the tally reads.
void shipFoodAndTally(Game& g, int player, const settledList& settled) {
  State& s = *g.state;
  foodBalance b;
  scanAndShipFood(s, player, settled, b);
  applyPlayerStats(g, player, tallyEmpire(s, player, settled));
}

}  // namespace

void doPlayerColonyCalculationsUngrown(Game& g, int player,
                                       const std::bitset<kMaxColonies>& current) {
  State& s = *g.state;
  if (!validPlayer(s, player, "Pass_Out_Imports_")) return;
  // A colony's calculation changes neither its owner nor its kind, nor do
  // the shipments.
  const settledList settled = settledColonies(s, player);
  workOutSettled(g, settled, current);
  shipFoodAndTally(g, player, settled);
}

void passOutImportsAndStats(Game& g, int player, std::span<const std::int16_t> settled) {
  State& s = *g.state;
  if (!validPlayer(s, player, "Pass_Out_Imports_")) return;
  settledList list;
  list.count = static_cast<int>(std::min<std::size_t>(settled.size(), kMaxColonies));
  std::copy_n(settled.begin(), list.count, list.at.begin());
  shipFoodAndTally(g, player, list);
}

void updatePlayersStats(Game& g, int players, fleetSizes* sizes) {
  const auto tallies = tallyEmpires(*g.state, sizes);
  for (int p = 0; p < std::min(players, kMaxPlayers); ++p)
    applyPlayerStats(g, p, tallies[static_cast<std::size_t>(p)]);
}

void updatePlayersTotals(Game& g, int players, fleetSizes* sizes) {
  const auto tallies = tallyEmpires(*g.state, sizes);
  for (int p = 0; p < std::min(players, kMaxPlayers); ++p) {
    const empireTally& t = tallies[static_cast<std::size_t>(p)];
    applyPlayerTotals(g, p, t, officerTermsOf(nullptr, *g.state, t.leaders));
  }
}

runningStats::runningStats() = default;
runningStats::~runningStats() = default;
runningStats::runningStats(const runningStats& o)
    : tally_(o.tally_ ? std::make_unique<empireTally>(*o.tally_) : nullptr), player_(o.player_) {}
runningStats& runningStats::operator=(const runningStats& o) {
  if (this != &o) {
    tally_ = o.tally_ ? std::make_unique<empireTally>(*o.tally_) : nullptr;
    player_ = o.player_;
  }
  return *this;
}

void runningStats::update(Game& g, int player) {
  if (!validPlayer(*g.state, player, "Update_Player_Stats_")) return;
  if (!tally_ || player_ != player) {
    tally_ = std::make_unique<empireTally>(tallyEmpire(*g.state, player));
    player_ = player;
  }
  applyPlayerStats(g, player, *tally_);
}

void runningStats::statusChanging(const State& s, int ship, int status) {
  if (!tally_ || ship < 0 || ship >= kMaxShips) return;
  save::Ship sh = s.Ships[static_cast<std::size_t>(ship)];
  if (sh.Owner != player_ || ship >= std::clamp<int>(s.NumShips, 0, kMaxShips)) return;
  countShip(*tally_, sh, -1);
  sh.Status = static_cast<decltype(sh.Status)>(status);
  countShip(*tally_, sh, 1);
}

void runningStats::colonyChanging(const State& s, int colony) {
  if (!tally_) return;
  if (!settledBy(s, colony, player_)) {
    drop();
    return;
  }
  countColony(*tally_, s, researchTaken(s), colony, player_, -1);
}

void runningStats::colonyChanged(const State& s, int colony) {
  if (!tally_) return;
  if (!settledBy(s, colony, player_)) {
    drop();
    return;
  }
  countColony(*tally_, s, researchTaken(s), colony, player_, 1);
}

void runningStats::colonyBCChanged(const State& s, int colony, int was) {
  if (!tally_) return;
  if (!settledBy(s, colony, player_)) {
    drop();
    return;
  }
  tally_->out.bc += s.Colonies[static_cast<std::size_t>(colony)].Output[3] - was;
}

void runningStats::drop() { tally_.reset(); }

void runningStats::tallied(int player, const empireTally& t) {
  tally_ = std::make_unique<empireTally>(t);
  player_ = player;
}

void computePlayerMaintenanceText(Game& g, int player, maintenanceText* text) {
  if (!validPlayer(*g.state, player, "Compute_Player_Maintenance_")) return;
  const empireTally t = tallyEmpire(*g.state, player);
  computeMaintenance(g, player, text, t, officerTermsOf(&g, *g.state, t.leaders));
}

namespace {

void computeMaintenance(Game& g, int player, maintenanceText* text, const empireTally& t,
                        const officerTerms& officers) {
  State& s = *g.state;
  save::Player& p = s.Players[static_cast<std::size_t>(player)];
  p.CommandTotal = 0;
  p.CommandUsed = 0;
  p.MaintenanceParts = {};
  std::array<int, 6> parts{};

  commandPointSources src;
  parts[5] = officers.upkeep;
  src.leaderBonus = officers.commandBonus;
  src.leader = officers.commandLeader;
  parts[0] = t.colonyBC;
  if (p.Picks[30] != 0) src.colonyPoints = 2 * t.colonies;
  src.starBases = t.starBases;
  src.battlestations = t.battlestations;
  src.fortresses = t.fortresses;
  int a = 0;
  if (knows(p, 91))
    a = 3, src.app = 91;
  else if (knows(p, 176))
    a = 2, src.app = 176;
  else if (knows(p, 180))
    a = 1, src.app = 180;
  const int bases = src.starBases + src.battlestations + src.fortresses;
  src.appBonus = a * bases;
  int T = 5 + src.starBases + 2 * src.battlestations + 3 * src.fortresses + src.appBonus +
          src.leaderBonus + src.colonyPoints;
  if (p.Picks[0] == 3) src.governmentBonus = T / 2;
  T += src.governmentBonus;
  p.CommandTotal = static_cast<std::int16_t>(T);
  src.total = p.CommandTotal;
  if (text != nullptr) text->sources(g, src);

  parts[1] =
      p.FreightersFree > 0 ? (p.FreightersTotal - p.FreightersFree) / 2 : p.FreightersTotal / 2;

  commandPointsUse use = t.use;
  p.CommandUsed = static_cast<std::int16_t>(t.commandUsed);
  use.total = p.CommandUsed;
  if (text != nullptr) text->used(g, use);

  if (p.CommandUsed != 0 && p.CommandUsed > p.CommandTotal) {
    const int excess = p.CommandUsed - p.CommandTotal;
    const int rate = p.Objective == 100 ? 10 : 12 - g.settings.Data[212];
    parts[2] = excess * rate;
    if (text != nullptr) {
      text->text += cSprintf(cFormat(g.exe->cstring(kOverLimit)),
                             {text->cpmString(g, 58), std::int64_t{0}, std::int64_t{p.CommandTotal},
                              std::int64_t{rate}, std::int64_t{excess}, std::int64_t{parts[2]}});
    }
  } else if (p.CommandUsed != 0 && text != nullptr) {
    text->text += cSprintf(cFormat(g.exe->cstring(kWithinLimit)), {text->cpmString(g, 58)});
  }
  for (int i = 0; i < numPlayers(s); ++i) parts[3] += p.Spies[static_cast<std::size_t>(i)] & 0x3F;
  for (int i = numPlayers(s) - 1; i >= 0; --i) {
    const int tribute = p.Tribute[static_cast<std::size_t>(i)];
    if (tribute != 0)
      parts[4] += std::max<std::int32_t>(0, (p.GrossIncome - p.TributeReceived) * tribute / 20);
  }
  std::int32_t sum = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    p.MaintenanceParts[i] = static_cast<std::int16_t>(parts[i]);
    sum += p.MaintenanceParts[i];
  }
  p.Maintenance = sum;
}

}  // namespace

namespace {

// The record of a skill in 0..53, from the table read once: its mask at
// 0, its bonus at 5 and its divisor at 7.
const std::uint8_t* skillRow(Game& g, int skill) {
  return g.exe->table(kSkills, kSkillSize * kSkillCount - 1).data() + kSkillSize * skill;
}

// The skill's 32-bit mask; 0 (logged) for a skill outside the table.
std::uint32_t skillMask(Game& g, int skill, std::string_view routine) {
  if (skill < 0 || skill >= kSkillCount) {
    logOnce(g, fmt::format("{}: skill {} is outside the table", routine, skill));
    return 0;
  }
  return base::loadU32(skillRow(g, skill));
}

}  // namespace

bool leaderHasSkill(Game& g, int leader, int skill) {
  return (g.state->leader(leader).CommonSkills & skillMask(g, skill, "Leader_Has_Skill_")) != 0;
}

bool leaderHasSpecialSkill(Game& g, int leader, int skill) {
  const std::uint32_t mask = skillMask(g, skill, "Leader_Has_Special_Skill_");
  return (g.state->leader(leader).SpecialSkills & mask) != 0;
}

int leaderLevel(const State& s, int leader) {
  const save::Leader& l = s.leader(leader);
  if (l.Owner != -1) return ownedOfficerLevel(s, leader);
  if (l.Experience < 60) return 0;
  if (l.Experience < 150) return 1;
  if (l.Experience < 300) return 2;
  return l.Experience < 500 ? 3 : 4;
}

std::int32_t officerSkillBonus(Game& g, int leader, int skill) {
  if (skill < 0 || skill >= kSkillCount) {
    logOnce(g, fmt::format("Officer_Skill_Bonus_: skill {} is outside the table", skill));
    return 0;
  }
  const std::uint8_t* row = skillRow(g, skill);
  const int value = static_cast<std::int16_t>(base::loadU16(row + 5));
  const int divisor = row[7];
  if (divisor == 0) {
    logOnce(g, fmt::format("Officer_Skill_Bonus_: skill {} has divisor 0", skill));
    return 0;
  }
  return (leaderLevel(*g.state, leader) + divisor) / divisor * value / 10;
}

std::int16_t bonusForFamousHeroes(Game& g, int player) {
  return famousBonusOf(g, leadersOf(*g.state, player).list());
}

namespace {

std::int16_t famousBonusOf(Game& g, std::span<const std::int8_t> leaders) {
  const State& s = *g.state;
  bool found = false;
  std::int32_t best = 0;
  if (leaders.empty()) return 0;
  const std::uint32_t famous = skillMask(g, 10, "Leader_Has_Skill_");
  const std::uint32_t heroes = skillMask(g, 11, "Leader_Has_Skill_");
  for (const int i : leaders) {
    const save::Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    if (l.Status != 0 && l.Status != 1) continue;
    std::int32_t v = 0;
    if ((l.CommonSkills & famous) != 0)
      v = officerSkillBonus(g, i, 10);
    else if ((l.CommonSkills & heroes) != 0)
      v = officerSkillBonus(g, i, 11);
    else
      continue;
    if (!found || v > best) best = v;
    found = true;
  }
  return static_cast<std::int16_t>(best);
}

std::uint32_t unpaidSkills(Game& g) {
  return skillMask(g, 28, "Leader_Has_Skill_") | skillMask(g, 29, "Leader_Has_Skill_");
}

// An officer's cost and upkeep given the owner's famous-heroes bonus,
// which is the same for all its officers, and the unpaid skills' mask.
std::int16_t officerCostGiven(const save::Leader& l, std::uint32_t unpaid, std::int16_t famous) {
  int level = 4;
  if (l.Experience < 60)
    level = 0;
  else if (l.Experience < 150)
    level = 1;
  else if (l.Experience < 300)
    level = 2;
  else if (l.Experience < 500)
    level = 3;
  auto d = static_cast<std::int16_t>(l.SkillValue * (level + 1) * 10);
  if ((l.CommonSkills & unpaid) != 0) d = static_cast<std::int16_t>(2 * d);
  const int cost = d - famous;
  return static_cast<std::int16_t>(cost > 0 ? cost : 0);
}

// The bonus is worked out only for an officer that costs upkeep.
template <class Famous>
std::int16_t officerMaintenanceGiven(Game& g, int leader, std::uint32_t unpaid, Famous&& famous) {
  if (leader == 65) return 0;
  const save::Leader& l = g.state->leader(leader);
  if ((l.CommonSkills & unpaid) != 0) return 0;
  return static_cast<std::int16_t>(std::max(1, (officerCostGiven(l, unpaid, famous()) + 99) / 100));
}

}  // namespace

std::int16_t officerCost(Game& g, int player, int leader) {
  const save::Leader& l = g.state->leader(leader);
  return officerCostGiven(l, unpaidSkills(g), bonusForFamousHeroes(g, player));
}

std::int16_t officerMaintenance(Game& g, int player, int leader) {
  return officerMaintenanceGiven(g, leader, unpaidSkills(g),
                                 [&] { return bonusForFamousHeroes(g, player); });
}

}  // namespace starmantle::game
