/*
 * Plays the operations of a parsed build list against the working queue g.bq->cur. Products wait
 * in blRun's pending until a mode word, a command or the end of the list flushes them, and each
 * new entry goes through add, which checks room and permission before make may create a ship. The
 * queue is edited as units, entries with their repeat marker folded in, and written back whole.
 * Purchases work on the colony's stored queue, so buy and unbuy store the working copy before they
 * act.
 */
#include "game/colony/buildlist.h"

#include <algorithm>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/ai/services.h"
#include "game/colony/buildq_queue.h"
#include "game/colony/buildq_state.h"
#include "game/colony/colsum_buy.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/poplimits.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_production.h"

namespace starmantle::game {
namespace {

// An entry and whether a repeat marker follows it.
struct blUnit {
  std::int16_t v = -1;
  bool rep = false;
};
using units = std::vector<blUnit>;

// Empty slots are skipped wherever they stand and a marker with no entry before it is lost, so
// reading and writing back also closes gaps: {30, -1, 35, -10} becomes 30 and a repeated 35.
units readUnits(const queueSlots& q) {
  units out;
  for (std::int16_t v : q) {
    if (v == -1) continue;
    if (v == kProdRepeat) {
      if (!out.empty()) out.back().rep = true;
      continue;
    }
    out.push_back({v, false});
  }
  return out;
}

units unitsOf(const std::vector<std::int16_t>& codes) {
  units out;
  for (std::int16_t v : codes) {
    if (v == kProdRepeat) {
      if (!out.empty()) out.back().rep = true;
      continue;
    }
    out.push_back({v, false});
  }
  return out;
}

void writeUnits(queueSlots& q, const units& us) {
  q.fill(-1);
  std::size_t k = 0;
  for (const blUnit& x : us) {
    if (k < q.size()) q[k++] = x.v;
    if (x.rep && k < q.size()) q[k++] = kProdRepeat;
  }
}

int slotsUsed(const units& us) {
  return static_cast<int>(
      us.size() + std::count_if(us.begin(), us.end(), [](const blUnit& x) { return x.rep; }));
}

bool designCode(int c) { return c >= -99 && c <= -50; }
bool androidCode(int c) {
  return c == kProdAndroidFarmer || c == kProdAndroidWorker || c == kProdAndroidScientist;
}

bool contains(const std::vector<std::int16_t>& list, int c) {
  return std::find(list.begin(), list.end(), c) != list.end();
}

// One application of one list.
struct blRun {
  Game& g;
  int colony;
  int mode = buildlists::kAppend;
  std::vector<std::int16_t> pending;

  queueSlots& cur() { return g.bq->cur; }
  save::Colony& col() { return *g.state->colonyAt(colony); }

  // A bought first entry holds its place: prepend, merge and clear all start behind it.
  bool locked() { return col().Pending != 0 && !readUnits(cur()).empty(); }

  // A ship that the stored queue still names is kept, since the colony still refers to it. The
  // code -101 stands for ship 1.
  void drop(int code) {
    if (queuedShipCode(code) && !colonyQueueListHas(col(), code, 14)) bqDropShip(g, -code - 100);
  }

  // Both lists are rebuilt on each call, so the answer fits the colony as it is now. A building
  // may stand in the queue once only, while other products may repeat.
  bool canAdd(int c) {
    calculateBuildingArray(g);
    calculateMilitaryArray(g);
    if (c == kProdRepeat) return false;
    if (contains(g.bq->bldg, c)) return std::find(cur().begin(), cur().end(), c) == cur().end();
    if (!contains(g.bq->mil, c)) return false;
    if (designCode(c)) return colonyCanBuildProduct(g, colony, c) != 0;
    if (androidCode(c)) {
      const auto androids = std::count_if(cur().begin(), cur().end(), androidCode);
      // Queued androids count as population: with 5 colonists and two queued, n is 5 + 2 + 1 = 8,
      // so the limit must be at least 9.
      const int n = col().PopCount + static_cast<int>(androids) + 1;
      return n < planetMaxPopulationForPlayer(g, col().Planet, g.state->PlayerNum);
    }
    return true;
  }

  // Gives the queue entry for a word. Designs and the three support ships get a ship record at
  // once, ship 1 giving -101; -1 tells that no ship was made.
  int make(int c) {
    if (designCode(c)) {
      const int s = colbldgCreateShip(g, kProdDesign0 - c);
      return s < 0 ? -1 : -(s + 100);
    }
    if (c == kProdColonyShip || c == kProdOutpostShip || c == kProdTransport) {
      const int owner = col().Owner;
      save::Player* p = g.state->playerAt(owner);
      if (p == nullptr) return -1;
      save::Design& d = p->Designs[5];
      if (c == kProdColonyShip) {
        loadColonyShipDesign(g, owner, d);
      } else if (c == kProdOutpostShip) {
        loadOutpostShipDesign(g, owner, d);
      } else {
        g.spare.design = d;
        g.spare.saved = true;
        loadSupportShipDesign(g, owner, d, kTransportNames, 2, 47);
      }
      const int s = colbldgCreateShip(g, 5);
      return s < 0 ? -1 : -(s + 100);
    }
    return c;
  }

  // Room and permission come before make, because a refusal after it would leave a ship that no
  // entry names. With six slots used, a repeated design needs 6 + 1 + 1 = 8 of 7 and is refused
  // whole. A p past the end means the end.
  bool add(int p, int c, bool r) {
    if (continuousEntry(c)) r = false;
    units us = readUnits(cur());
    if (slotsUsed(us) + 1 + (r ? 1 : 0) > kQueueSlots) return false;
    if (!canAdd(c)) return false;
    const int e = make(c);
    if (e == -1) return false;
    us = readUnits(cur());
    const auto at = std::min<std::size_t>(u(std::max(p, 0)), us.size());
    us.insert(us.begin() + static_cast<std::ptrdiff_t>(at),
              blUnit{static_cast<std::int16_t>(e), r});
    writeUnits(cur(), us);
    return true;
  }

  void flush() {
    const units list = unitsOf(pending);
    pending.clear();
    switch (mode) {
      case buildlists::kAppend:
        for (const blUnit& x : list) add(kQueueSlots, x.v, x.rep);
        break;
      case buildlists::kPrepend: {
        int d = locked() ? 1 : 0;
        for (const blUnit& x : list) {
          // Moves on only after a success, so refused words do not shift the order: behind a
          // bought 30, spy and housing land at 1 and 2.
          if (add(d, x.v, x.rep)) ++d;
        }
        break;
      }
      default:
        merge(list);
        break;
    }
  }

  // Each listed product claims the first unclaimed equal entry behind a bought one, or else is
  // added at the end. Two spies in the list against one queued therefore add a second.
  void merge(const units& list) {
    units q = readUnits(cur());
    const std::size_t k = locked() ? 1 : 0;
    std::vector<bool> matched(q.size(), false);
    for (const blUnit& x : list) {
      std::size_t j = k;
      while (j < q.size() && (matched[j] || q[j].v != x.v || x.v < -99)) ++j;
      if (j < q.size()) {
        matched[j] = true;
        if (x.rep && !continuousEntry(x.v) && slotsUsed(q) < kQueueSlots) q[j].rep = true;
        continue;
      }
      // add edits the working copy, so markers set in q must be written first or the reread would
      // lose them. The new entry comes last, hence matched.back().
      writeUnits(cur(), q);
      if (add(kQueueSlots, x.v, x.rep)) {
        q = readUnits(cur());
        matched.resize(q.size(), false);
        matched.back() = true;
      }
    }
    // The matched units take the list's order within the places they hold;
    // new ships, whose codes no word names, go last in the order made.
    std::vector<std::size_t> places;
    for (std::size_t i = k; i < q.size(); ++i) {
      if (matched[i]) places.push_back(i);
    }
    auto key = [&list](const blUnit& x) {
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].v == x.v) return i;
      }
      return list.size();
    };
    units sorted;
    for (std::size_t i : places) sorted.push_back(q[i]);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&key](const blUnit& a, const blUnit& b) { return key(a) < key(b); });
    // Only claimed places are refilled: {35, -7, 30} merged with 30, 35 gives {30, -7, 35}, the
    // spy staying where it was.
    for (std::size_t i = 0; i < places.size(); ++i) q[places[i]] = sorted[i];
    writeUnits(cur(), q);
  }

  // clear_refits removes only ships of Status 4, and a plain clear removes all but those. In merge
  // mode clear instead removes the entries that pending names, and pending is emptied so that the
  // next flush does not add them.
  void clear(bool refitsOnly) {
    const units us = readUnits(cur());
    const std::size_t start = locked() ? 1 : 0;
    units kept(us.begin(), us.begin() + static_cast<std::ptrdiff_t>(std::min(start, us.size())));
    for (std::size_t i = start; i < us.size(); ++i) {
      const int v = us[i].v;
      const bool refit = queuedShipCode(v) && g.state->ship(-v - 100).Status == 4;
      bool gone = false;
      if (refitsOnly) {
        gone = refit;
      } else if (mode == buildlists::kMerge) {
        gone = contains(pending, v);
      } else {
        gone = !refit;
      }
      if (gone) {
        drop(v);
      } else {
        kept.push_back(us[i]);
      }
    }
    writeUnits(cur(), kept);
    pending.clear();
  }

  void command(const std::string& w) {
    // Words before a command take effect first, so that it sees them queued; merge's clear needs
    // them still pending, as its targets.
    if (!(mode == buildlists::kMerge && w == "clear")) flush();
    if (w == "clear" || w == "clear_refits") {
      clear(w == "clear_refits");
      return;
    }
    if (w == "unbuy") {
      if (col().Pending == 0) return;
      bqStoreQueueAsItStands(g);
      colonyUnbuy(g, colony);
      return;
    }
    int divisor = 0;  // buy: any progress
    int times = 0;
    if (w == "buy10%") divisor = 10, times = 1;
    if (w == "buy50%") divisor = 2, times = 1;
    if (w == "buy75%") divisor = 4, times = 3;
    bqStoreQueueAsItStands(g);
    const int first = col().Queue[0];
    if (continuousEntry(first)) return;
    if (!colonyCanBuyProduct0(g, colony)) return;
    const auto cost = static_cast<std::int16_t>(colonyProductCost(g, col(), first));
    // Multiplying before dividing matters: buy75% at cost 50 gives 150 / 4 = 37, so a production
    // of 37 is enough.
    const int threshold = divisor == 0 ? 0 : times * cost / divisor;
    if (threshold <= col().Production) colonyBuyOutright(g, colony);
  }
};

}  // namespace

Result<std::string> readBuildList(Game& g, std::string_view name) {
  return buildlists::readBuildList(g.dir, name);
}

// Fails only when hooks.show fails. Other trouble is reported and gives an empty list, which adds
// nothing when applied.
Result<std::vector<blOp>> loadBuildList(Game& g, int index) {
  if (index < 0 || index >= buildlists::kFiles) {
    logOnce(g, "build list: a file beyond the table");
    return std::vector<blOp>{};
  }
  const std::string name(buildlists::kFileNames[u(index)]);
  auto text = readBuildList(g, name);
  if (!text) {
    Logf(g, "build list {}: {}", name, text.error().text());
    return std::vector<blOp>{};
  }
  auto list = buildlists::parseBuildList(*text);
  if (list) return list;
  const std::string message = name + ": " + list.error().text();
  if (g.bq->hooks.show) {
    if (auto r = g.bq->hooks.show(g, -1, message); !r) return fail(r.error());
  } else {
    Log(g, "build list " + message);
  }
  return std::vector<blOp>{};
}

void applyBuildList(Game& g, const std::vector<blOp>& list) {
  if (g.state->colonyAt(g.colonyHandle) == nullptr) {
    logOnce(g, "build list: colonyHandle beyond the colony table");
    return;
  }
  blRun run{g, g.colonyHandle, buildlists::kAppend, {}};
  for (const blOp& op : list) {
    if (op.isMode) {
      // The waiting words belong to the old mode, so they are placed before it changes.
      run.flush();
      run.mode = op.mode;
    } else if (!op.cmd.empty()) {
      run.command(op.cmd);
    } else {
      run.pending.push_back(op.product);
    }
  }
  run.flush();
  calculateBuildingArray(g);
  calculateMilitaryArray(g);
}

void buildListToColony(Game& g, int colony, const std::vector<blOp>& list) {
  save::Colony* c = g.state->colonyAt(colony);
  if (c == nullptr) {
    logOnce(g, "build list: a colony beyond the colony table");
    return;
  }
  // The run works through colonyHandle and bq, so both are copied by value here and put back at
  // the end.
  buildQueueState& bq = *g.bq;
  const int handle = g.colonyHandle;
  const queueSlots cur = bq.cur;
  const std::vector<std::int16_t> bldg = bq.bldg, mil = bq.mil;
  g.colonyHandle = colony;
  bq.cur = c->Queue;
  applyBuildList(g, list);
  // Must come before colonyHandle is put back, or the result would go to the wrong colony.
  bqStoreQueueAsItStands(g);
  colonyCalculation(g, colony);
  g.colonyHandle = handle;
  bq.cur = cur;
  bq.bldg = bldg;
  bq.mil = mil;
}

Result<void> addBuildListKeys(Game& g, std::array<std::int64_t, buildlists::kFiles>& plain,
                              std::array<std::int64_t, buildlists::kFiles>& shifted) {
  if (!g.e) return fail(std::string("build list keys: no engine"));
  for (int i = 0; i < buildlists::kFiles; ++i) {
    auto key = engine::AddHotKey(*g.e, buildlists::kKeys.substr(u(i), 1));
    if (!key) return fail(key.error());
    plain[u(i)] = *key;
    if (i == 0) continue;
    auto shift = engine::AddHotKey(*g.e, buildlists::kShiftedKeys.substr(u(i), 1));
    if (!shift) return fail(shift.error());
    shifted[u(i)] = *shift;
  }
  shifted[0] = plain[0];
  return {};
}

// Pending doubles as the mark of a purchase, so a second call pays nothing. Without an owner
// record the mark is still cleared, but nobody is paid.
void colonyUnbuy(Game& g, int colony) {
  save::Colony* c = g.state->colonyAt(colony);
  if (c == nullptr || c->Pending == 0) return;
  c->Pending = 0;
  save::Player* p = g.state->playerAt(c->Owner);
  if (p == nullptr) return;
  p->BC += colonyCostToBuyGivenProduct(g, *c, c->Queue[0], c->Production);
}

}  // namespace starmantle::game
