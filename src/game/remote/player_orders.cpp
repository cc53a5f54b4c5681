// Batch orders for one empire: research, the head of colonies' production
// queues, colony jobs, feeding and ship destinations, applied at once in
// that order. A refused part leaves its target as it was; what was accepted
// stays when a later part is refused.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "game/ai/services.h"
#include "game/colony/buildq_queue.h"
#include "game/colony/colony_pop.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/moveorders.h"
#include "game/remote/player_view.h"
#include "game/remote/remote.h"
#include "game/turn/tech.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_production.h"
#include "save/file.h"

namespace starmantle::game {

namespace {

using json = nlohmann::ordered_json;

// Valid indexes run from 0 to 211. knows() does not check its index, so a number taken from an
// order must be tested against this first.
constexpr int kApps = 212;
// A ship's code is this value minus 8 times its kind minus its size: kind 1 with size 2 gives
// -1010.
constexpr int kShipCode = -1000;
// Stands outside the real design slots 0 to 5. It tells queueEntry that a support design must
// first be loaded into slot 5.
constexpr int kSupportSlot = 6;
// Two passes over a colony's 42 colonists bound the moves of one setJobs.
constexpr int kJobSteps = 84;

enum : int { kWarship = 0, kColonyShipKind = 1, kTransportKind = 2, kOutpostKind = 4 };

bool knows(const Player& p, int app) { return p.AppStatus[static_cast<std::size_t>(app)] == 3; }

// Colony key of the orders: a colony of the player that is no outpost.
std::optional<int> hisColony(const State& s, int p, const std::string& key) {
  // Text that is no number, an index out of range, another empire's colony and an outpost all end
  // the same way, with no value. The range test has to come before the lookup.
  const std::optional<int> e = orderKey(key);
  if (!e || *e < 0 || *e >= s.NumColonies) return std::nullopt;
  const Colony& c = s.colony(*e);
  if (c.Owner != p || c.IsOutpost != 0) return std::nullopt;
  return e;
}

// Takes the first app in the list that is in range, not yet known and allowed, then ignores the
// rest. Unsuitable entries before it are passed over silently; a refusal is recorded only when
// none of them fits.
void research(Game& g, int p, const std::vector<int>& list, std::vector<std::string>& refused) {
  Player& pl = *g.state->playerAt(p);
  // Nothing to choose while no choice is due: the list is ignored.
  if (list.empty() || !researchDue(pl)) return;
  for (int a : list) {
    if (a < 0 || a >= kApps || knows(pl, a) || !mayResearchApp(g, p, a)) continue;
    pl.ResearchApp = static_cast<std::uint8_t>(a);
    pl.ResearchField = static_cast<std::uint8_t>(techAppFieldOf(g, a));
    return;
  }
  refused.push_back(fmt::format("research: none of [{}]", fmt::join(list, " ")));
}

// The first code of the list that the colony can be given goes to the head
// of its queue, unless the head is reached first.
void queueHead(Game& g, int colony, const std::vector<int>& codes) {
  // Compared as a view code, because a queued ship's entry carries its own ship number. Compared
  // raw, an order repeated for the ship already at the head would never match and would create
  // another ship.
  const int head = viewQueueCode(g, g.state->colony(colony).Queue[0]);
  for (int code : codes) {
    if (code == head) return;
    const int entry = queueEntry(g, colony, code);
    if (entry == 0) continue;
    // Slot 6 is the last, and the shift below would push its entry out. Removing it through
    // deleteFromColonyQueue also deals with a ship that was being built there. This happens only
    // after an entry was obtained, so refused codes leave the queue alone.
    if (g.state->colony(colony).Queue[6] != -1) deleteFromColonyQueue(g, colony, 6);
    auto& q = g.state->colonyAt(colony)->Queue;
    std::shift_right(q.begin(), q.end(), 1);
    q[0] = static_cast<std::int16_t>(entry);
    return;
  }
}

void feed(Game& g, int p) {
  State& s = *g.state;
  for (int c = 0; c < s.NumColonies && s.player(p).FoodSurplus < 0; ++c) {
    const Colony& col = s.colony(c);
    if (col.Owner != p || col.IsOutpost != 0) continue;
    // The surplus and the jobs are read afresh on each pass, since every move changes them. The
    // farmer comes from the larger of the other two groups, and from the scientists on a tie. When
    // a colony cannot give one more, the outer loop goes on to the next.
    while (s.player(p).FoodSurplus < 0) {
      const std::array<int, 4> jobs = colonyJobs(col);
      if (jobs[1] == 0 && jobs[2] == 0) break;
      if (!oneMoreFarmer(g, c, jobs[1] > jobs[2])) break;
    }
  }
}

void destinations(Game& g, int p, const playview::Orders& orders,
                  std::vector<std::string>& refused) {
  State& s = *g.state;
  for (const auto* order : sortedKeys(orders.Dest)) {
    const std::optional<int> f = orderKey(order->first);
    const Ship* sh = f && *f >= 0 && *f < s.NumShips ? &s.ship(*f) : nullptr;
    if (sh == nullptr || sh->Owner != p || sh->Status == 5 || sh->Status == 7 || sh->Status == 8) {
      refused.push_back(fmt::format("ship {}: not his", order->first));
      continue;
    }
    if (!canOrderShip(s, *f)) {
      refused.push_back(fmt::format("ship {}: cannot be ordered now", *f));
      continue;
    }
    const int star = order->second;
    // The star a travelling ship is bound for: 1003 gives 3 and 502 gives 2. A ship standing at a
    // star gives -1, which matches no valid star.
    const int dest = sh->Location >= 1000  ? sh->Location - 1000
                     : sh->Location >= 500 ? sh->Location - 500
                                           : -1;
    // A ship already at the star or already heading there needs no change, so it is passed over
    // without a refusal. The range test also keeps a bad star index from reaching the move
    // functions.
    if (star < 0 || star >= s.NumStars || star == dest ||
        (sh->Status == 0 && sh->Location == star) || sh->Status > 1)
      continue;
    const std::array<std::int16_t, 1> one{static_cast<std::int16_t>(*f)};
    // The move is tried before it is made, and the result of the trial is handed on to
    // makeShipsMoveTo, so a ship that cannot reach the star keeps its old course.
    const shipMoveInfo info = shipsTryToMoveTo(g, one, star);
    if (info.canMove == 0) {
      refused.push_back(fmt::format("ship {}: cannot reach star {}", *f, star));
      continue;
    }
    makeShipsMoveTo(g, one, star, info);
  }
}

}  // namespace

// Reads a whole key as an int, with an optional sign. "+7" and "007" give 7; an empty key, a lone
// sign, "1.5" and " 5" give nothing, as does a number outside the range of int.
std::optional<int> orderKey(std::string_view key) {
  bool negative = false;
  if (key.starts_with('+') || key.starts_with('-')) {
    negative = key.front() == '-';
    key.remove_prefix(1);
  }
  if (key.empty() || key.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::uint64_t n = 0;
  const char* end = key.data() + key.size();
  if (const auto [at, ec] = std::from_chars(key.data(), end, n); ec != std::errc() || at != end)
    return std::nullopt;
  // The negative side reaches one further: -2147483648 is accepted and 2147483648 is not. The
  // minimum is widened to 64 bits before it is negated, because its negation does not fit an int.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                      : std::numeric_limits<int>::max();
  if (n > static_cast<std::uint64_t>(limit)) return std::nullopt;
  return static_cast<int>(negative ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n));
}

// The list is built once, on the first call, and shared from then on. Its order is 1 to 48, -2 to
// -15, warships -1000 to -1005, then -1008, -1016 and -1032 for the three support kinds.
const std::vector<int>& viewProductCodes() {
  static const std::vector<int> codes = [] {
    std::vector<int> out;
    for (int b = 1; b <= 48; ++b) out.push_back(b);
    for (int c = -2; c >= -15; --c) out.push_back(c);
    for (int size = 0; size <= 5; ++size) out.push_back(kShipCode - size);
    for (int kind : {kColonyShipKind, kTransportKind, kOutpostKind})
      out.push_back(kShipCode - 8 * kind);
    return out;
  }();
  return codes;
}

// Turns a ship's queue entry into a code by kind and size, so two ships of the same type and size
// give the same code. Entries outside the range of ship numbers are already codes and pass
// through.
int viewQueueCode(Game& g, int entry) {
  if (entry > kProdShip0 || entry < kProdShip0 - (kMaxShips - 1)) return entry;
  const save::Design& d = g.state->ship(kProdShip0 - entry).Design;
  return kShipCode - 8 * d.Type - d.Size;
}

// Tells whether the colony can be given the code, without changing anything. It returns -1 for no,
// a slot from 0 to 5 for a warship design, and kSupportSlot for a support ship. For other products
// 0 means just yes, so the caller must look at the code before using the result as a slot.
int queueCodeSlot(Game& g, int colony, int code) {
  State& s = *g.state;
  if (colony < 0 || colony >= s.NumColonies) return -1;
  const Colony& c = s.colony(colony);
  if (c.IsOutpost != 0) return -1;
  if (code == kProdTradeGoods || code == kProdHousing) return 0;
  const bool building = code >= 1 && code <= 48;
  if (building || (code <= kProdAndroidFarmer && code >= kProdSpy) || code == kProdFreighters) {
    if (colonyCanBuildProduct(g, colony, code) == 0) return -1;
    // A building that already stands in the colony cannot be ordered a second time.
    if (building && c.Buildings[static_cast<std::size_t>(code)] != 0) return -1;
    return 0;
  }
  if (code > kShipCode) return -1;
  // A code far below the ship codes must not wrap: it names no kind.
  const std::int64_t rest = -static_cast<std::int64_t>(code) + kShipCode;
  // For -1010 the rest is 10, which gives kind 1 and size 2. Support ships ignore the size, so
  // -1008 and -1010 both ask for a colony ship.
  const std::int64_t kind = rest / 8;
  const std::int64_t size = rest % 8;
  const Player& owner = s.player(c.Owner);
  switch (kind) {
    case kWarship:
      // Searches from the last slot down, so of several designs with the wanted size the one in
      // the highest slot that can be built wins.
      for (int d = 5; d >= 0; --d) {
        const save::Design& design = owner.Designs[static_cast<std::size_t>(d)];
        // A slot without a design would pass as a free warship of hull 0.
        const std::string name = save::CString(design.Name);
        if (name.empty() || name == eStr(g, 12)) continue;
        if (design.Type == 0 && design.Size == size &&
            colonyCanBuildProduct(g, colony, kProdDesign0 - d) != 0)
          return d;
      }
      return -1;
    case kColonyShipKind:
    case kTransportKind:
    case kOutpostKind: {
      if (owner.FuelRange <= 0 || owner.FTLSpeed == 0) return -1;
      if (kind == kColonyShipKind) return knows(owner, 41) ? kSupportSlot : -1;
      if (kind == kTransportKind)
        return knows(owner, 189) && c.Buildings[22] != 0 ? kSupportSlot : -1;
      return knows(owner, 109) ? kSupportSlot : -1;
    }
    default:
      return -1;
  }
}

// Returns the value to store in a queue, or 0 when the colony cannot have the code. For a ship
// code this creates the ship at once, so call it only when the entry will really be queued.
int queueEntry(Game& g, int colony, int code) {
  int slot = queueCodeSlot(g, colony, code);
  if (slot < 0) return 0;
  if (code > kShipCode) return code;
  State& s = *g.state;
  const int owner = s.colony(colony).Owner;
  if (slot == kSupportSlot) {
    save::Design& d = s.playerAt(owner)->Designs[5];
    switch ((kShipCode - code) / 8) {
      case kColonyShipKind:
        loadColonyShipDesign(g, owner, d);
        break;
      case kTransportKind:
        // d refers to slot 5 itself, so its design has to be copied out before the load below
        // overwrites it.
        g.spare.design = d;
        g.spare.saved = true;
        loadSupportShipDesign(g, owner, d, kTransportNames, 2, 47);
        break;
      default:
        loadOutpostShipDesign(g, owner, d);
        break;
    }
    // The support design now sits in slot 5, and createShip needs that real slot instead of the
    // marker.
    slot = 5;
  }
  const int n = createShip(g, owner, slot, colony);
  if (n < 0) return 0;
  s.shipAt(n)->Status = 6;  // in production
  return kProdShip0 - n;
}

// Moves one colonist per pass from the first job with too many to the first with too few, until
// the counts match or a move is refused. With 4 farmers, 3 workers and 1 scientist, a call for 2
// and 3 makes the scientists' target 3, so two farmers become scientists.
void setJobs(Game& g, int colony, int farmers, int workers) {
  if (colony < 0 || colony >= g.state->NumColonies) return;
  const Colony& c = g.state->colony(colony);
  for (int step = 0; step < kJobSteps; ++step) {
    // Counted again on each pass, because the move before has changed the colony behind the
    // reference c.
    const std::array<int, 4> have = colonyJobs(c);
    const std::array<int, 3> want = {farmers, workers, c.PopCount - farmers - workers};
    int from = -1, to = -1;
    for (int j = 0; j < 3; ++j) {
      if (from < 0 && have[static_cast<std::size_t>(j)] > want[static_cast<std::size_t>(j)])
        from = j;
      if (to < 0 && have[static_cast<std::size_t>(j)] < want[static_cast<std::size_t>(j)]) to = j;
    }
    // moveColonistJob also stops at full farms.
    if (from < 0 || to < 0 || !moveColonistJob(g, colony, from, to)) return;
  }
}

bool oneMoreFarmer(Game& g, int colony, bool fromWorkers) {
  if (colony < 0 || colony >= g.state->NumColonies) return false;
  const std::array<int, 4> was = colonyJobs(g.state->colony(colony));
  // The scientists' target is whatever remains, so leaving the workers' number unchanged takes the
  // new farmer from the scientists. From 2, 3 and 1, fromWorkers asks for 3 farmers and 2 workers.
  setJobs(g, colony, was[0] + 1, fromWorkers ? was[1] - 1 : was[1]);
  // setJobs reports nothing, so success is judged by counting the farmers again.
  return colonyJobs(g.state->colony(colony))[0] > was[0];
}

std::vector<std::string> applyOrders(Game& g, int p, const playview::Orders& orders) {
  State& s = *g.state;
  std::vector<std::string> refused;
  if (p < 0 || p >= s.NumPlayers) return refused;
  // The colony handle comes back however the orders end.
  struct restore {
    Game& g;
    int handle;
    // Being a destructor, this also runs when one of the steps below throws.
    ~restore() { g.colonyHandle = handle; }
  } kept{g, g.colonyHandle};

  research(g, p, orders.Research, refused);
  for (const auto* order : sortedKeys(orders.Queue)) {
    const std::optional<int> e = hisColony(s, p, order->first);
    if (!e) {
      refused.push_back(fmt::format("colony {}: not his", order->first));
      continue;
    }
    g.colonyHandle = *e;
    queueHead(g, *e, order->second);
  }
  for (const auto* order : sortedKeys(orders.Jobs)) {
    const std::optional<int> e = hisColony(s, p, order->first);
    if (!e) {
      refused.push_back(fmt::format("colony {}: not his", order->first));
      continue;
    }
    setJobs(g, *e, order->second[0], order->second[1]);
  }
  // Runs after the job orders, which would otherwise undo the farmers it adds.
  if (orders.Feed) feed(g, p);
  destinations(g, p, orders, refused);
  return refused;
}

// With view set the orders are ignored and the empire is returned as JSON; otherwise the orders
// are applied, and a null pointer counts as no orders. An eliminated or invalid player gets a
// plain text answer instead of JSON.
std::string agentViewAct(Game& g, bool view, const playview::Orders* orders) {
  const State& s = *g.state;
  const int p = s.PlayerNum;
  if (p < 0 || p >= s.NumPlayers || s.player(p).Eliminated != 0) return "no empire";
  if (view) {
    // dump throws on text that is not valid UTF-8, and the caller then gets the message as a
    // string.
    try {
      return playview::toJson(playerView(g, p)).dump();
    } catch (const json::exception& e) {
      return std::string("error: ") + e.what();
    }
  }
  const std::vector<std::string> refused =
      orders != nullptr ? applyOrders(g, p, *orders) : std::vector<std::string>{};
  // "ok" is true even when parts were refused, so a caller has to read the list to learn what was
  // not done.
  return json{{"ok", true}, {"refused", refused}}.dump();
}

}  // namespace starmantle::game
