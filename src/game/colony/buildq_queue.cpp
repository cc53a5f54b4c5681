/*
 * Edits the working copy of a colony's production queue: seven slots, -1 for an empty one, with a
 * repeat marker standing behind the entry it belongs to. The list builders gather what can be
 * ordered, addToQueue and deleteFromQueue change the copy, and the colony's own queue stays as it
 * was until bqStoreQueue writes the copy back. A ship in the queue is a real ship record, so both
 * storing and discarding must first free the records that the surviving queue no longer names.
 * Messages, questions and redraws go through the hooks, and a failing hook ends the operation with
 * its error.
 */
#include "game/colony/buildq_queue.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/index.h"
#include "game/ai/services.h"
#include "game/colony/colony_screen_state.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/msg_text.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/poplimits.h"
#include "game/turn/services.h"
#include "game/turn/tech_designs.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_production.h"
#include "lbx/archive.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

using save::Colony;
using save::Design;
using save::Player;
using save::Ship;

// Ship status values: bqDropShip writes 5 to release a record, a new queued ship gets 6, and 4
// makes deleting or discarding ask first.
enum : int { kShipWaiting = 6, kShipRefit = 4, kShipFree = 5 };

buildQueueState& buildqQueueBq(Game& g) { return *g.bq; }

// A slot outside 0..6 reads as -1 and takes no writes.
int slotAt(const queueSlots& q, int k) { return k >= 0 && k < kQueueSlots ? q[u(k)] : -1; }

// Closes the gap so that the order of the rest is kept; the last slot becomes empty.
void removeSlot(queueSlots& q, int k) {
  if (k < 0 || k >= kQueueSlots) return;
  for (int j = k; j < kQueueSlots - 1; ++j) q[u(j)] = q[u(j + 1)];
  q[kQueueSlots - 1] = -1;
}

// The slot and the repeat markers that follow it.
void removeWithMarkers(queueSlots& q, int k) {
  if (k < 0 || k >= kQueueSlots) return;
  // Each removal pulls the next entry into k, so a run of markers goes one by one. The loop ends
  // because -1 comes in from the back.
  removeSlot(q, k);
  while (q[u(k)] == kProdRepeat) removeSlot(q, k);
}

// Slots t..5 one place back and v in slot t.
void insertAt(queueSlots& q, int t, std::int16_t v) {
  if (t < 0 || t >= kQueueSlots) return;
  // Copies from the back so that no entry is overwritten before it has moved. What stood in slot 6
  // is lost, so the queue needs a free place first.
  for (int j = kQueueSlots - 2; j >= t; --j) q[u(j + 1)] = q[u(j)];
  q[u(t)] = v;
}

bool knows(const Player& p, int app) { return p.AppStatus[u(app)] == 3; }

// Gives a usable colony even for a bad handle. The scratch one is reset at every such call and its
// queue is empty, so changes made to it do not last.
Colony& handleColony(Game& g) {
  Colony* c = g.state->colonyAt(g.colonyHandle);
  if (c != nullptr) return *c;
  logOnce(g, "production queue: colonyHandle out of range; a scratch colony is used");
  static Colony scratch;
  scratch = Colony{};
  scratch.Queue.fill(-1);
  return scratch;
}

Player& ownerOf(Game& g, const Colony& c) {
  Player* p = g.state->playerAt(c.Owner);
  if (p != nullptr) return *p;
  logOnce(g, "production queue: colony owner out of range; a scratch player is used");
  static Player scratch;
  scratch = Player{};
  return scratch;
}

// Without a hook the text is only logged, and that counts as success.
Result<void> buildqQueueShow(Game& g, int n) {
  std::string text = eStr(g, n);
  if (buildqQueueBq(g).hooks.show) return buildqQueueBq(g).hooks.show(g, n, text);
  Logf(g, "production queue: {}", text);
  return {};
}

// Without a hook the answer is no, so nothing that needs consent happens unasked.
Result<bool> ask(Game& g, int n, const std::string& text) {
  if (buildqQueueBq(g).hooks.ask) return buildqQueueBq(g).hooks.ask(g, n, text);
  Logf(g, "production queue: no one to ask \"{}\"; the answer is no", text);
  return false;
}

Result<void> buildqQueueRefresh(Game& g) {
  if (buildqQueueBq(g).hooks.refresh) return buildqQueueBq(g).hooks.refresh(g);
  return {};
}

// Leaves the selected slot in active alone; callers that want it cleared do that themselves.
void endMode(Game& g) {
  buildqQueueBq(g).mode = 0;
  bqNormalPointer(g);
}

// The name a product shows; a naming failure is logged once and gives the
// empty name.
std::string entryName(Game& g, int code) {
  auto sources = msgTextSources(g);
  Result<std::string> name =
      sources ? productName(*sources, *g.state, code) : Result<std::string>(fail(sources.error()));
  if (name) return *name;
  logOnce(g, "production queue: product name: " + name.error().text());
  return {};
}

// Makes a ship of the design slot into slot i, or reports that none could
// be made and ends the mode (the slot stays empty).
Result<void> makeShipInto(Game& g, int slot, int i) {
  const int n = colbldgCreateShip(g, slot);
  if (n >= 0) {
    // Ship 0 becomes -100 and ship 12 becomes -112; -code - 100 turns it back into the ship
    // number.
    buildqQueueBq(g).cur[u(i)] = static_cast<std::int16_t>(-(n + 100));
    return {};
  }
  // Besides ending the mode, the 0 below keeps addToQueue from adding a repeat marker for a ship
  // that does not exist.
  if (auto r = buildqQueueShow(g, 538); !r) return r;
  buildqQueueBq(g).mode = 0;
  return {};
}

}  // namespace

// The entries behind which bqStoreQueue questions any further entry. In mode 2 addToQueue gives
// them no repeat marker.
bool continuousEntry(int code) {
  return code == kProdTradeGoods || code == kProdHousing || code == kProdRepeat;
}

void bqNormalPointer(Game& g) {
  if (buildqQueueBq(g).hooks.normalPointer) buildqQueueBq(g).hooks.normalPointer(g);
}

namespace {

// The buildings 1..48 (the colony base aside) in the order of their names,
// compared byte by byte as unsigned values (as std::string does), the
// lower code first among equal names; a name that cannot be read is logged
// and sorts as empty. The names are the archive's, so the order is kept
// for its bytes when every name could be read.
const std::vector<std::int16_t>& buildingsByName(Game& g) {
  struct kept {
    // Identifies the archive bytes the order was made from without keeping them alive.
    std::weak_ptr<const Bytes> owner;
    std::vector<std::int16_t> codes;
  };
  thread_local kept k;
  std::shared_ptr<const Bytes> owner;
  if (auto a = archive(g, "TECHNAME.LBX")) owner = (*a)->owner();
  // Neither owner ordering before the other means both share one control block, hence the same
  // bytes. A plain address could be reused by a later load.
  if (owner && !k.codes.empty() && !k.owner.owner_before(owner) && !owner.owner_before(k.owner))
    return k.codes;
  bool named = true;
  std::vector<std::pair<std::string, std::int16_t>> names;
  for (int code = 1; code <= 48; ++code) {
    if (code == bld::kColonyBase) continue;
    auto name = techName(g, 295 + code);
    if (!name) {
      logOnce(g, "production queue: building name: " + name.error().text());
      named = false;
    }
    names.emplace_back(name ? std::move(*name) : std::string(), static_cast<std::int16_t>(code));
  }
  // The names were added in rising code order, so a stable sort is enough to put the lower code
  // first among equals.
  std::stable_sort(names.begin(), names.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  k.codes.clear();
  for (const auto& [name, code] : names) k.codes.push_back(code);
  // With an unreadable name no owner is kept, so the next call tries the names again.
  k.owner = named ? owner : std::shared_ptr<const Bytes>();
  return k.codes;
}

}  // namespace

void calculateBuildingArray(Game& g) {
  State& s = *g.state;
  auto& list = buildqQueueBq(g).bldg;
  list.clear();
  // A flag bit in byte 14 of star 0's name takes housing off the list.
  const bool noHousing = (s.Stars[0].Name[14] & 8) != 0;
  if (noHousing) {
    list = {kProdNothing, kProdTradeGoods};
  } else {
    list = {kProdTradeGoods, kProdHousing};
  }
  const bool cheats = g.cscr->cheats != 0;
  // Asked in the order of the codes, listed in the order of the names.
  std::uint64_t can = 0;
  for (int code = 1; code <= 48; ++code) {
    if (code == bld::kColonyBase) continue;
    // Cheats list every building here without asking. Code n is noted as bit n, and 48 fits into
    // the 64 bits.
    if (cheats || colonyCanBuildProduct(g, g.colonyHandle, code) == 1)
      can |= std::uint64_t{1} << code;
  }
  for (std::int16_t code : buildingsByName(g)) {
    if ((can >> code & 1) != 0) list.push_back(code);
  }
}

// Counts the planets of type 3 at the colony's star that have no colony or just an outpost. The
// colony's own planet drops out unless it is itself an outpost.
int colonyBaseTargets(Game& g, int colony) {
  const State& s = *g.state;
  int targets = 0;
  const save::Star& star = s.star(s.planet(s.colony(colony).Planet).Star);
  for (std::int16_t p : star.Planets) {
    if (p < 0 || p >= kMaxPlanets) continue;
    const save::Planet& pl = s.Planets[u(p)];
    if (pl.Type != 3) continue;
    if (pl.Colony < 0 || s.colony(pl.Colony).IsOutpost != 0) ++targets;
  }
  return targets;
}

void calculateMilitaryArray(Game& g) {
  State& s = *g.state;
  auto& q = buildqQueueBq(g);
  auto& list = q.mil;
  list.clear();
  const int colony = g.colonyHandle;
  const Colony& c = handleColony(g);

  const int targets = colonyBaseTargets(g, colony);
  const auto bases = std::count(q.cur.begin(), q.cur.end(), bld::kColonyBase);
  // Bases already in the working copy use up targets: with two targets and two queued bases no
  // third is offered.
  if (bases < targets && colonyCanBuildProduct(g, colony, bld::kColonyBase) != 0) {
    list.push_back(bld::kColonyBase);
  }
  if (knows(s.player(s.PlayerNum), 69) && colonyCanBuildProduct(g, colony, kProdFreighters) != 0) {
    list.push_back(kProdFreighters);
  }
  const Player& owner = ownerOf(g, c);
  // Without a fuel range and a drive the owner gets neither support ships nor designs.
  if (owner.FuelRange > 0 && owner.FTLSpeed != 0) {
    if (knows(owner, 41)) list.push_back(kProdColonyShip);
    if (knows(owner, 109)) list.push_back(kProdOutpostShip);
    if (knows(owner, 189) && c.Buildings[bld::kMarineBarracks] != 0) list.push_back(kProdTransport);
    // -9 separates the groups and is added only behind something, so the list never starts with
    // it.
    if (!list.empty()) list.push_back(-9);
    const std::string empty = eStr(g, 12);
    for (int k = 0; k < 6; ++k) {
      // A design slot whose name equals E-string 12 counts as unused.
      const Design& d = owner.Designs[u(k)];
      if (save::CString(d.Name) == empty) continue;
      // Under strategic combat a hull of size 4 or more is listed once the owner knows either 186
      // or 55.
      if (g.settings.StrategicCombat() && d.Size >= 4 && !knows(owner, 186) && !knows(owner, 55)) {
        continue;
      }
      list.push_back(static_cast<std::int16_t>(kProdDesign0 - k));
    }
  }
  if (!list.empty()) list.push_back(-9);
  for (int code : {kProdAndroidFarmer, kProdAndroidWorker, kProdAndroidScientist, kProdSpy}) {
    if (colonyCanBuildProduct(g, colony, code) != 0)
      list.push_back(static_cast<std::int16_t>(code));
  }
}

// Finds the first slot holding a code, or -1. Design codes are never found, because the queue
// holds the ship made from the design instead.
int firstProdQueueSlot(const queueSlots& q, int code) {
  if (code >= -99 && code <= -50) return -1;
  const bool special = code == kProdTradeGoods || code == kProdHousing ||
                       code == kProdAndroidFarmer || code == kProdAndroidWorker ||
                       code == kProdAndroidScientist || code == kProdSpy || code == kProdRepeat ||
                       code == kProdFreighters;
  for (int i = 0; i < kQueueSlots; ++i) {
    const int v = q[u(i)];
    if (code >= 1 && code <= 48 && v == code) return i;
    if (queuedShipCode(v)) {
      if (v == code) return i;
      continue;
    }
    // A code from 49 up names a slot rather than a product: 51 gives slot 2. A slot holding a ship
    // is passed over above, so its slot code gives -1.
    if (code >= 49 && i == code - 49) return i;
    if (special && v == code) return i;
  }
  return -1;
}

int firstProdQueueSlot(Game& g, int code) { return firstProdQueueSlot(buildqQueueBq(g).cur, code); }

// Searches n little-endian 16-bit words of the packed record, starting at the queue. Callers pass
// 14, twice the queue's length, so the words behind the queue count as well; the search stops at
// the end of the record.
bool colonyQueueListHas(const Colony& c, int code, int n) {
  constexpr std::size_t kQueueAt = 277;
  const Bytes packed = save::encodePacked(c);
  for (int k = 0; k < n; ++k) {
    const std::size_t at = kQueueAt + 2 * u(k);
    if (at + 2 > packed.size()) break;
    const auto w = static_cast<std::int16_t>(packed[at] | (packed[at + 1] << 8));
    if (w == code) return true;
  }
  return false;
}

// False means that the queue was full or the code unknown. True means the request was dealt with,
// even if a message or a refusal left nothing placed.
Result<bool> addToQueue(Game& g, int a) {
  State& s = *g.state;
  auto& q = buildqQueueBq(g);
  int i = -1;
  for (int k = 0; k < kQueueSlots && i < 0; ++k) {
    if (q.cur[u(k)] == -1) i = k;
  }
  if (i < 0) {
    if (q.mode != 0) endMode(g);
    return false;
  }
  Colony& c = handleColony(g);
  const auto code = static_cast<std::int16_t>(a);

  if ((a >= 1 && a <= 48) || a == kProdTradeGoods || a == kProdHousing || a == kProdRepeat ||
      a == kProdFreighters || queuedShipCode(a) || a == kProdSpy) {
    q.cur[u(i)] = code;
  } else if (a == kProdAndroidFarmer || a == kProdAndroidWorker || a == kProdAndroidScientist) {
    const auto androids = std::count_if(q.cur.begin(), q.cur.end(), [](std::int16_t v) {
      return v == kProdAndroidFarmer || v == kProdAndroidWorker || v == kProdAndroidScientist;
    });
    // Population, androids already queued and this one. With 5 people and one queued android n is
    // 7: a maximum of 8 takes it silently, a maximum of 7 asks first.
    const int n = c.PopCount + static_cast<int>(androids) + 1;
    if (n < planetMaxPopulationForPlayer(g, c.Planet, s.PlayerNum)) {
      q.cur[u(i)] = code;
    } else {
      auto yes = ask(g, 520, eStr(g, 520));
      if (!yes) return fail(yes.error());
      if (*yes) {
        q.cur[u(i)] = code;
      } else {
        endMode(g);
      }
    }
  } else if (a == kProdColonyShip || a == kProdTransport || a == kProdOutpostShip || a == -16) {
    Player& owner = ownerOf(g, c);
    // Support ships are built through design slot 5, which their loaders overwrite. Code -16
    // builds what the slot already holds.
    Design& d = owner.Designs[5];
    if (a == kProdColonyShip) {
      loadColonyShipDesign(g, c.Owner, d);
    } else if (a == kProdTransport) {
      // The player's design must be put aside before the loader overwrites it.
      g.spare.design = d;
      g.spare.saved = true;
      loadSupportShipDesign(g, c.Owner, d, kTransportNames, 2, 47);
    } else if (a == kProdOutpostShip) {
      loadOutpostShipDesign(g, c.Owner, d);
    } else if (colonyCanBuildProduct(g, g.colonyHandle, kProdDesign0 - 5) == 0) {
      if (auto r = buildqQueueShow(g, 581); !r) return fail(r.error());
      return true;
    }
    if (auto r = makeShipInto(g, 5, i); !r) return fail(r.error());
  } else if (a == -13) {
    // Places nothing, but the auto-build choice goes into the colony at once because the normal
    // store is not run here.
    q.fromDesign = 1;
    g.screenData[4] = 4;
    c.AutoBuild = static_cast<std::uint8_t>(q.auto_);
    return true;
  } else if (a >= -99 && a <= -50) {
    const int k = kProdDesign0 - a;
    if (colonyCanBuildProduct(g, g.colonyHandle, a) != 0) {
      if (auto r = makeShipInto(g, k, i); !r) return fail(r.error());
    } else {
      const Player& viewer = s.player(s.PlayerNum);
      const Player& owner = ownerOf(g, c);
      int size = 0;
      if (k < 6) {
        size = viewer.Designs[u(k)].Size;
      } else {
        logOnce(g, "production queue: a design code beyond design slot 5");
      }
      // Sizes 4 and 5 have their own message when the owner lacks 186 or 55; other refusals get
      // 567.
      int message = 567;
      if (size == 4 && !knows(owner, 186)) message = 582;
      if (size == 5 && !knows(owner, 55)) message = 581;
      if (auto r = buildqQueueShow(g, message); !r) return fail(r.error());
      // Keeps the mode 2 step below from adding a marker for a ship that was refused.
      q.mode = 0;
    }
  } else {
    if (auto r = buildqQueueShow(g, 332); !r) return fail(r.error());
    return false;
  }

  // The new entry sits in the first free slot and is now moved to the selected one; active is 49
  // plus the slot. In mode 2 this waits, so that entry and marker can move together.
  if (q.active != -1 && q.mode != 2) {
    insertBeforeQueueSlot(g, i, q.active - 49);
    bqNormalPointer(g);
  }
  if (q.mode == 2) {
    // The mode must end before the nested call, or that call would skip the move to the selected
    // slot. Placing the marker then moves the pair: A, B, X with slot 1 selected becomes A, X,
    // repeat, B.
    endMode(g);
    if (!continuousEntry(a)) {
      auto marked = addToQueue(g, kProdRepeat);
      if (!marked) return marked;
      // The entry took the last free slot, so it stays without its marker.
      if (!*marked) {
        if (auto r = buildqQueueShow(g, 392); !r) return fail(r.error());
        if (q.mode != 0) endMode(g);
      }
    }
  }
  // A ship that could not be made or a refused android may have left a gap.
  defragmentQueue(g);
  return true;
}

Result<void> deleteFromQueue(Game& g, int slot) {
  if (slot < 0 || slot >= kQueueSlots) return {};
  auto& cur = buildqQueueBq(g).cur;
  // The ship is settled before the slot is touched, so a no leaves the queue unchanged.
  if (queuedShipCode(cur[u(slot)])) {
    auto go = bqFreeQueuedShip(g, cur[u(slot)]);
    if (!go) return fail(go.error());
    if (!*go) return {};
  }
  // Deleting a marker takes its entry along: slot 1 of A, repeat, B leaves just B. The later slot
  // goes first so that the earlier index stays valid.
  if (slot != 0 && cur[u(slot)] == kProdRepeat) {
    if (queuedShipCode(cur[u(slot - 1)])) {
      auto go = bqFreeQueuedShip(g, cur[u(slot - 1)]);
      if (!go) return fail(go.error());
      if (!*go) return {};
    }
    removeWithMarkers(cur, slot);
    removeWithMarkers(cur, slot - 1);
  } else if (slot < kQueueSlots - 1 && cur[u(slot + 1)] == kProdRepeat) {
    removeWithMarkers(cur, slot + 1);
    removeWithMarkers(cur, slot);
  } else {
    removeWithMarkers(cur, slot);
  }
  return {};
}

// Closes empty slots, dropping markers that directly follow one since their entry is gone. One
// pass is not enough: with two gaps before A, the first pass moves one gap into a slot it has
// already left, and the second removes it.
void defragmentQueue(Game& g) {
  auto& cur = buildqQueueBq(g).cur;
  for (int pass = 0; pass < 2; ++pass) {
    for (int j = 0; j < kQueueSlots; ++j) {
      if (cur[u(j)] == -1) removeWithMarkers(cur, j);
    }
  }
}

void insertBeforeQueueSlot(Game& g, int from, int to) {
  auto& q = buildqQueueBq(g);
  auto& cur = q.cur;
  int t = to;
  // A drop on a marker goes to the entry in front of it. In A, repeat, B, moving slot 2 to slot 1
  // gives B, A, repeat, and A keeps its marker.
  if (slotAt(cur, t) == kProdRepeat) --t;
  // A damaged queue may start with a marker; nothing is placed before slot 0.
  t = std::max(t, 0);
  int src = from;
  bool marked = false;
  // Picking up a marker moves the entry it belongs to, and the marker follows.
  if (slotAt(cur, from) == kProdRepeat && from > 0) {
    src = from - 1;
    marked = true;
  } else {
    marked = slotAt(cur, from + 1) == kProdRepeat;
  }
  const auto entry = static_cast<std::int16_t>(slotAt(cur, src));
  removeSlot(cur, src);
  insertAt(cur, t, entry);
  if (marked) {
    // The old marker is at src + 1 if the entry was put in at or before src, else at src. For A,
    // repeat, B with slot 0 moved to 2, the steps give repeat, B, A, then B, A, and last B, A,
    // repeat.
    removeWithMarkers(cur, src >= t ? src + 1 : src);
    insertAt(cur, src >= t ? t + 1 : t, kProdRepeat);
  }
  if (q.mode != 2) q.active = -1;
}

void bqDropShip(Game& g, int ship) {
  Ship* sh = g.state->shipAt(ship);
  if (sh == nullptr) {
    logOnce(g, "production queue: a queued ship beyond the ship table");
    return;
  }
  // The officer must return to the pool before the record is released, or he would stay tied to a
  // free ship.
  if (sh->Officer != -1) {
    moveOfficerToPool(g, sh->Officer);
    sh->Officer = -1;
  }
  sh->Status = kShipFree;
  sh->Location = -1;
}

// False means the player kept the ship, and the caller must then leave its entry in place.
Result<bool> bqFreeQueuedShip(Game& g, int code) {
  const int ship = -code - 100;
  const Ship& sh = g.state->ship(ship);
  if (sh.Status == kShipRefit) {
    auto yes = ask(g, 531, eStr(g, 531));
    if (!yes) return yes;
    if (!*yes) {
      if (auto r = buildqQueueRefresh(g); !r) return fail(r.error());
      return false;
    }
  }
  // A ship that the stored queue still names is kept, since discarding the changes brings it back.
  // If the changes are stored instead, removeShips frees it then.
  if (!colonyQueueListHas(handleColony(g), code, 14)) bqDropShip(g, ship);
  if (auto r = buildqQueueRefresh(g); !r) return fail(r.error());
  return true;
}

// With stored set, frees the ships of the colony's queue that the working copy lacks; otherwise
// those found only in the working copy.
void removeShips(Game& g, bool stored) {
  const Colony& c = handleColony(g);
  const auto& cur = buildqQueueBq(g).cur;
  if (stored) {
    for (std::int16_t v : c.Queue) {
      if (queuedShipCode(v) && firstProdQueueSlot(cur, v) == -1) bqDropShip(g, -v - 100);
    }
    return;
  }
  for (std::int16_t v : cur) {
    if (queuedShipCode(v) && firstProdQueueSlot(c.Queue, v) == -1) bqDropShip(g, -v - 100);
  }
}

int colbldgCreateShip(Game& g, int slot) {
  const Colony& c = handleColony(g);
  const int n = createShip(g, c.Owner, slot, g.colonyHandle);
  if (n >= 0) g.state->Ships[u(n)].Status = kShipWaiting;
  return n;
}

void loadOutpostShipDesign(Game& g, int player, Design& d) {
  g.spare.design = d;
  g.spare.saved = true;
  loadSupportShipDesign(g, player, d, kOutpostShipNames, 4, 46);
  d.Specials[1] |= 8;
}

Result<void> addRefitedShipToQueue(Game& g) {
  auto& q = buildqQueueBq(g);
  const int ship = q.refitShip;
  Ship* sh = g.state->shipAt(ship);
  if (sh == nullptr) {
    logOnce(g, "production queue: the ship to refit is beyond the ship table");
    return {};
  }
  // Read before the new design replaces the old one, as the refit price depends on the difference.
  const std::int32_t old = sh->Design.Cost;
  q.refitAdd = 0;
  auto added = addToQueue(g, -(ship + 100));
  if (!added) return fail(added.error());
  const Colony& c = handleColony(g);
  Player& owner = ownerOf(g, c);
  Result<void> shown;
  if (*added) {
    const Design& d = owner.Designs[5];
    sh->Design = d;
    sh->Status = kShipRefit;
    const std::int32_t base = g.exe->i16(kHullTable + 36u * d.Size) / 4;
    // The price is twice the added cost, but at least a quarter of the hull's table value. With a
    // hull of 100, going from 150 to 200 costs 100, while going to 155 or to something cheaper
    // costs 25.
    const std::int32_t more = 2 * (costOfDesign(g, c.Owner, d) - old);
    sh->Design.Cost = static_cast<std::int16_t>(std::max(base, more));
  } else {
    // The result is held back so that design slot 5 is restored even if the message fails.
    shown = buildqQueueShow(g, 393);
  }
  if (g.spare.saved) {
    owner.Designs[5] = g.spare.design;
    g.spare.saved = false;
  }
  updateShipIconsInBetweenTurns(g);
  return shown;
}

void bqStoreQueueAsItStands(Game& g) {
  // Must run before the assignment, because it compares the old queue with the new one.
  removeShips(g, true);
  handleColony(g).Queue = buildqQueueBq(g).cur;
}

Result<void> bqStoreQueue(Game& g) {
  auto& q = buildqQueueBq(g);
  endMode(g);
  Colony& c = handleColony(g);
  c.AutoBuild = static_cast<std::uint8_t>(q.auto_);
  // The first continuous entry with an entry behind it, or -1.
  auto blocking = [&q] {
    int first = -1;
    for (int k = 0; k < kQueueSlots && first < 0; ++k) {
      if (continuousEntry(q.cur[u(k)])) first = k;
    }
    if (first < 0) return -1;
    for (int k = first + 1; k < kQueueSlots; ++k) {
      if (q.cur[u(k)] != -1) return first;
    }
    return -1;
  };
  // One round may not be enough: trade goods, housing, A becomes housing, A, which still blocks,
  // so the check and the question come again.
  for (int j0 = blocking(); j0 >= 0; j0 = blocking()) {
    // Any other value of this setting removes the entries without asking.
    if (g.settings.Data[10] == 0) {
      const std::string name = entryName(g, q.cur[u(j0)]);
      auto yes = ask(g, 59, cSprintf(eStr(g, 59), {name, name}));
      if (!yes) return fail(yes.error());
      if (!*yes) {
        if (auto r = buildqQueueRefresh(g); !r) return r;
        // After a no the queue is still stored, blocking entries included.
        break;
      }
    }
    for (int j = 0; j < kQueueSlots; ++j) {
      // Blocking is tested anew before each removal, so a continuous entry that has become the
      // last one stays: trade goods, A, housing ends as A, housing.
      if (continuousEntry(q.cur[u(j)]) && blocking() >= 0) removeWithMarkers(q.cur, j);
    }
    if (auto r = buildqQueueRefresh(g); !r) return r;
  }
  bqStoreQueueAsItStands(g);
  return {};
}

Result<bool> bqDiscardQueue(Game& g) {
  auto& q = buildqQueueBq(g);
  // The first call only cancels a running mode or selection and reports false; the queue is not
  // discarded until a later call.
  if (q.mode != 0 || q.active != -1) {
    endMode(g);
    q.active = -1;
    return false;
  }
  const Colony& c = handleColony(g);
  for (std::int16_t v : q.cur) {
    // Only refits that the stored queue does not name need the question, and one yes covers them
    // all.
    if (!queuedShipCode(v) || colonyQueueListHas(c, v, 14)) continue;
    if (g.state->ship(-v - 100).Status != kShipRefit) continue;
    auto yes = ask(g, 476, eStr(g, 476));
    if (!yes) return yes;
    if (!*yes) return false;
    if (auto r = buildqQueueRefresh(g); !r) return fail(r.error());
    break;
  }
  removeShips(g, false);
  return true;
}

}  // namespace starmantle::game
