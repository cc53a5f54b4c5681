/*
 * Charges the product at the head of a colony's queue against its stored industry and delivers it
 * once the store covers the cost. applyProduction drives the turn: it prices the head, passes it
 * to the matching completion step, closes up the queue and reports to the owner. completeShip and
 * addAndroid read the product code from the head of the queue themselves, so they must run before
 * it is cleared. A repeated ship order gets its next record from createShip, which also puts back
 * the design held in g.spare.
 */
#include "game/turn/turn_production.h"

#include <algorithm>
#include <string>

#include "base/index.h"
#include "game/ai/services.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/design/equipment.h"
#include "game/galaxy/classic_table.h"
#include "game/galaxy/poplimits.h"
#include "game/turn/colony_yields.h"
#include "game/turn/empire_economy.h"
#include "game/turn/rules_common.h"
#include "game/turn/tech_designs.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_msgs.h"

namespace starmantle::game {
namespace {

// The stored industry is a 16-bit field, so sums are held to this before they are narrowed.
constexpr int kMaxProduction = 32767;

// Colony message types.
constexpr int kMsgCompleted = 1;
constexpr int kMsgNoAndroid = 10;
constexpr int kMsgDisplaced = 11;

// Ship statuses.
constexpr int kAtStar = 0;
// Records in refit or on order wait on a queue entry; completeShip turns both to kAtStar.
constexpr int kRefit = 4;
constexpr int kFree = 5;
constexpr int kOrdered = 6;

bool isBuilding(int code) { return code >= 1 && code <= 48; }
bool turnProductionIsShipCode(int code) { return code <= kProdShip0; }
// Ship codes run downward without a lower bound: record n has the code kProdShip0 - n, so this is
// its own inverse.
int turnProductionShipOfCode(int code) { return kProdShip0 - code; }
bool isAndroid(int code) { return code <= kProdAndroidFarmer && code >= kProdAndroidScientist; }
int government(const State& s, const save::Colony& c) { return s.player(c.Owner).Picks[0]; }

// By government 0, 1 and the others.
std::int32_t byGovernment(int gov, std::int32_t g0, std::int32_t g1, std::int32_t other) {
  return gov == 0 ? g0 : gov == 1 ? g1 : other;
}

int turnProductionColonyStar(const State& s, const save::Colony& c) {
  return s.planet(c.Planet).Star;
}

// A spy at home: the count is the low six bits of the owner's own entry,
// and 63 is the most it holds.
void completeSpy(Game& g, int colony, Player& owner, int self) {
  // Masking with 63 leaves the top two bits out of the count, and the value written back holds the
  // count alone. An entry counting 62 becomes 63; at 63 the sum is 64, so the owner gets 100 BC
  // instead and the spy orders are taken out of the queue.
  std::uint8_t& home = owner.Spies[u(self)];
  const int n = (home & 63) + 1;
  if (n <= 63) {
    home = static_cast<std::uint8_t>(n);
  } else {
    owner.BC += 100;
    deleteProdFromColonyQueue(g, colony, kProdSpy);
  }
  owner.BC += 1;
}

// The colonist an android pushes out when there is no room: the lowest of
// the special class, else of the conquered, else of another empire's race,
// else of the owner's.
int displacedColonist(const save::Colony& c) {
  const int n = colonistCount(c);
  // Index of the first colonist that fits, or -1.
  auto first = [&](auto pred) {
    for (int i = 0; i < n; ++i) {
      if (pred(c.Colonists[u(i)])) return i;
    }
    return -1;
  };
  // All four searches run before the loop starts; their order in the list sets the priority.
  // Androids are excluded from the conquered, so a colony of nothing but androids yields -1 and
  // addAndroid gives up.
  for (int i :
       {first([](const save::Colonist& w) { return w.RaceSlot() == save::Colonist::SpecialClass; }),
        first([](const save::Colonist& w) {
          return w.Conquered() && w.RaceSlot() != save::Colonist::Android;
        }),
        first([&](const save::Colonist& w) {
          return w.RaceSlot() < kMaxPlayers && w.RaceSlot() != c.Owner;
        }),
        first([&](const save::Colonist& w) { return w.RaceSlot() == c.Owner; })}) {
    if (i >= 0) return i;
  }
  return -1;
}

// Restores design slot 5 from the saved copy at most once, since the flag is cleared with it. A
// caller that still needs the design now in slot 5 must copy it first.
void putSpare(Game& g, int player) {
  if (!g.spare.saved) return;
  g.state->Players[u(player)].Designs[5] = g.spare.design;
  g.spare.saved = false;
}

}  // namespace

// The full price of a code for this colony, before any stored industry is counted. Codes that
// match no case, housing and trade goods among them, cost 0.
std::int32_t colonyProductCost(Game& g, const save::Colony& c, int code) {
  const State& s = *g.state;
  if (isBuilding(code)) {
    std::int32_t cost = buildingCost(g, code);
    // An upgrade is paid less the building it replaces.
    auto less = [&](std::initializer_list<int> replaced) {
      // Only the first building in the list that the colony has is deducted. A barrier shield at
      // 900 over both a flux shield at 300 and a radiation shield at 100 costs 600, not 500, so
      // the lists name the costlier step first.
      for (const int b : replaced) {
        if (has(c, b)) {
          cost -= buildingCost(g, b);
          return;
        }
      }
    };
    switch (code) {
      case bld::kBattlestation:
        less({bld::kStarBase});
        break;
      case bld::kBarrierShield:
        less({bld::kFluxShield, bld::kRadiationShield});
        break;
      case bld::kFluxShield:
        less({bld::kRadiationShield});
        break;
      case bld::kStarFortress:
        less({bld::kBattlestation, bld::kStarBase});
        break;
      case bld::kTerraforming:
        // Each step already done adds 250: with a base cost of 80 and two steps behind it, the
        // third costs 580.
        cost += 250 * s.planet(c.Planet).TerraformCount;
        break;
      default:
        break;
    }
    return cost;
  }
  if (turnProductionIsShipCode(code)) return s.ship(turnProductionShipOfCode(code)).Design.Cost;
  // Six design slots count downward from kProdDesign0, so the difference is the slot number 0 to
  // 5.
  if (code <= kProdDesign0 && code >= kProdDesign0 - 5)
    return s.player(c.Owner).Designs[u(kProdDesign0 - code)].Cost;
  switch (code) {
    case kProdTransport:
    case kProdOutpostShip:
      return byGovernment(government(s, c), 67, 34, 100);
    case kProdColonyShip:
      return byGovernment(government(s, c), 334, 167, 500);
    case kProdFreighters:
    case kProdAndroidFarmer:
    case kProdAndroidWorker:
    case kProdAndroidScientist:
      return 50;
    case kProdSpy:
      return 100;
    default:
      return 0;
  }
}

// Idle heads leave the store untouched. Otherwise the store, the pending industry and this turn's
// surplus are added up; below the cost the sum is kept for next turn, and from the cost upward the
// product is delivered and the remainder kept.
void applyProduction(Game& g, int colony) {
  State& s = *g.state;
  if (colonyBlocked(s, colony)) return;
  save::Colony& c = s.Colonies[u(colony)];
  auto idle = [&] {
    return c.Queue[0] == kProdHousing || c.Queue[0] == kProdTradeGoods ||
           c.Queue[0] == kProdNothing;
  };
  // Automatic build comes before the head is read, so a product chosen here is already worked on
  // this turn.
  if (c.AutoBuild != 0 && idle()) playerColonyAutobuild(g, colony);

  const int code = c.Queue[0];
  std::int32_t cost = static_cast<std::int16_t>(colonyProductCost(g, c, code));
  c.LastBuilt = -1;
  if (code == kProdHousing) {
    // Housing has no cost to reach; it ends when the population is at the planet's maximum, and
    // the next entry moves up for the following turn.
    if (planetMaxPopulationForPlayer(g, c.Planet, c.Owner) == c.PopCount) {
      c.LastBuilt = kProdHousing;
      c.Queue[0] = kProdNothing;
      fixColonyQueue(s, colony);
    }
    return;
  }
  if (code == kProdTradeGoods || code == kProdNothing) return;

  std::int32_t available = c.Production + c.Pending;
  c.Pending = 0;
  // A shortfall of output against upkeep counts as zero, so it never drains the store.
  if (c.Output[1] - c.Upkeep[1] > 0) available += c.Output[1] - c.Upkeep[1];
  if (available < cost) {
    c.Production = static_cast<std::int16_t>(std::min(available, kMaxProduction));
    return;
  }

  Player* owner = s.playerAt(c.Owner);
  if (owner == nullptr) return;
  MsgRecord msg = colonyMsg(c.Planet, kMsgCompleted);
  putMsg16(msg, 4, code);
  if (turnProductionIsShipCode(code)) {
    if (Ship* sh = s.shipAt(turnProductionShipOfCode(code))) {
      // The status has to be read before completeShip, which sets a refitted ship to kAtStar. Only
      // ships that are not in refit gain the academy's crew level, and their experience is then
      // set to the table's value for that level.
      if (sh->Status == kRefit) {
        msg[8] = 1;
      } else if (has(c, bld::kSpaceAcademy)) {
        ++sh->CrewLevel;
        sh->Experience =
            recordI16(g, kCrewTable.address, kCrewTable.size, kCrewTable.records, sh->CrewLevel, 0,
                      "Apply_Production_");
      }
    }
  }
  // Set only when nothing waits behind the product, and tested before the queue moves. A repeat
  // marker counts as something waiting.
  if (c.Queue[1] == kProdNothing) c.LastBuilt = static_cast<std::int16_t>(code);

  androidResult android;
  if (isBuilding(code)) {
    completeBuilding(g, colony, code);
  } else if (turnProductionIsShipCode(code)) {
    completeShip(g, colony);
  } else if (code == kProdFreighters) {
    owner->FreightersTotal = static_cast<std::int16_t>(owner->FreightersTotal + 5);
    owner->BC += 5;
  } else if (code == kProdSpy) {
    completeSpy(g, colony, *owner, c.Owner);
  } else if (isAndroid(code)) {
    android = addAndroid(g, colony);
    if (!android.added) {
      addMsg(g, c.Owner, colonyMsg(c.Planet, kMsgNoAndroid));
      // The cost is subtracted for every product further down, so adding it here cancels out: a
      // store of 60 goes to 110 and back to 60.
      available += cost;  // a failed android costs nothing
    }
  }
  // Buildings and ships have settled the head of the queue in their own completion steps. For the
  // rest a repeat marker keeps the order at the head, except that an android without room ends the
  // repeat by clearing both entries.
  if (!isBuilding(code) && !turnProductionIsShipCode(code)) {
    if (c.Queue[1] != kProdRepeat) {
      c.Queue[0] = kProdNothing;
    } else if (android.noRoom) {
      c.Queue[0] = c.Queue[1] = kProdNothing;
    }
  }
  fixColonyQueue(s, colony);
  available -= cost;
  // After fixColonyQueue an empty head means the whole queue is empty, so automatic build does not
  // override a waiting order. Bytes 6 and 7 are filled afterwards and thus name the product it
  // chose.
  if (c.Queue[0] == kProdNothing && c.AutoBuild != 0) {
    playerColonyAutobuild(g, colony);
    msg[9] = 1;
  }
  putMsg16(msg, 6, c.Queue[0]);
  addMsg(g, c.Owner, msg);
  c.Production = static_cast<std::int16_t>(std::min(available, kMaxProduction));
}

void completeBuilding(Game& g, int colony, int building) {
  State& s = *g.state;
  save::Colony& c = s.Colonies[u(colony)];
  addBuilding(g, colony, building);
  if (Player* owner = s.playerAt(c.Owner)) owner->BC += buildingUpkeep(g, building);
  // For a repeat the colony's and the empire's figures are worked out again with the new building
  // in place before asking whether another can be built. Outposts skip the colony part.
  if (c.Queue[1] == kProdRepeat) {
    if (c.IsOutpost == 0) colonyProductionCalculation(g, colony);
    updatePlayerStats(g, c.Owner);
    if (colonyCanBuildProduct(g, colony, c.Queue[0]) == 0) c.Queue[0] = kProdNothing;
  } else {
    c.Queue[0] = kProdNothing;
  }
  if (building == bld::kTerraforming && colonyCanBuildProduct(g, colony, bld::kTerraforming) == 0)
    deleteProdFromColonyQueue(g, colony, bld::kTerraforming);
  if (building == bld::kArtificialPlanet)
    deleteObsoleteArtificialPlanetsUnderConstruction(g, turnProductionColonyStar(s, c));
}

// Expects the ship's code still at the head of the queue, and replaces that head itself.
void completeShip(Game& g, int colony) {
  State& s = *g.state;
  save::Colony& c = s.Colonies[u(colony)];
  const int n = turnProductionShipOfCode(c.Queue[0]);
  Ship* sh = s.shipAt(n);
  if (sh == nullptr) return;
  if (sh->Status == kRefit) {
    sh->Status = kAtStar;
    // The turn was charged at the old Design.Cost; the refitted design gets its new price only
    // now.
    sh->Design.Cost = static_cast<std::int16_t>(ownerCostOfDesign(g, c.Owner, sh->Design));
    c.Queue[0] = kProdNothing;
  } else if (sh->Status == kOrdered) {
    sh->Status = kAtStar;
    int next = -1;
    // Slot 0 merely fills the new record, as the finished ship's design is copied over it below.
    // If the empire has no record left, the repeat ends with an empty head.
    if (c.Queue[1] == kProdRepeat) next = createShip(g, c.Owner, 0, colony);
    if (next >= 0) {
      Ship& copy = s.Ships[u(next)];
      copy.Design = sh->Design;
      copy.Status = kOrdered;
      c.Queue[0] = static_cast<std::int16_t>(kProdShip0 - next);
    } else {
      c.Queue[0] = kProdNothing;
    }
  }
  sh->JustBuilt = 1;
  if (Star* st = s.starAt(sh->Location)) {
    st->IgnoreCombat = 0;
    // The owner is checked because it becomes a shift count for the bit in ColonizePromptOff.
    if ((sh->Design.Type == 1 || sh->Design.Type == 4) && c.Owner >= 0 && c.Owner < kMaxPlayers)
      st->ColonizePromptOff |= static_cast<std::uint8_t>(1u << c.Owner);
  }
}

// noRoom is true whenever there was no place, even if a displaced colonist made one and the
// android was added; applyProduction uses it to stop a repeat.
androidResult addAndroid(Game& g, int colony) {
  State& s = *g.state;
  save::Colony& c = s.Colonies[u(colony)];
  int androids = 0;
  for (int i = 0; i < colonistCount(c); ++i)
    androids += c.Colonists[u(i)].RaceSlot() == save::Colonist::Android;
  if (androids >= colonyRacePopLimit(g, c, save::Colonist::Android)) return {false, false};

  const bool room = roomForAnotherDude(g, c, save::Colonist::Android);
  if (!room) {
    const int out = displacedColonist(c);
    if (out < 0) return {false, true};
    MsgRecord m = colonyMsg(c.Planet, kMsgDisplaced);
    m[4] = static_cast<std::uint8_t>(c.Colonists[u(out)].RaceSlot());
    addMsg(g, c.Owner, m);
    removeColonist(c, out);
  }
  if (c.PopCount >= c.Colonists.size()) {
    logOnce(g, "Add_Android_: the colonist table is full");
    return {false, !room};
  }
  const int job = kProdAndroidFarmer - c.Queue[0];  // 0 farmer, 1 worker, 2 scientist
  // The owner is placed from bit 4 and the job from bit 7, so owners 0 to 7 do not run into the
  // job. A worker of empire 2 gives 32 + 520 + 128 = 680.
  c.Colonists[c.PopCount].Word = static_cast<std::uint32_t>(c.Owner * 16 + 520 + job * 128);
  ++c.PopCount;
  return {true, !room};
}

int createShip(Game& g, int player, int slot, int colony) {
  State& s = *g.state;
  if (player < 0 || player >= kMaxPlayers || slot < 0 || slot > 5) {
    logOnce(g, "Create_Ship_: player or design slot out of range");
    return -1;
  }
  int n = -1;
  for (int i = 0; i < kMaxShips && n < 0; ++i) {
    const Ship& sh = s.Ships[u(i)];
    // Records carry an owner even when unused, so the owner must match both for a free record and
    // for one past NumShips.
    if (sh.Owner == player && (sh.Status == kFree || i >= s.NumShips)) n = i;
  }
  if (n < 0) {
    putSpare(g, player);
    return -1;
  }
  s.NumShips = static_cast<std::int16_t>(std::max<int>(s.NumShips, n + 1));
  Player& p = s.Players[u(player)];
  Ship& sh = s.Ships[u(n)];
  sh = Ship{};
  // The design is copied before putSpare, which may overwrite slot 5, the very slot asked for.
  sh.Design = p.Designs[u(slot)];
  putSpare(g, player);
  const int star = turnProductionColonyStar(s, s.colony(colony));
  const Star& st = s.star(star);
  sh.Owner = static_cast<std::int8_t>(player);
  sh.Design.Builder = static_cast<std::uint8_t>(player);
  sh.Location = static_cast<std::int16_t>(star);
  sh.Status = kAtStar;
  sh.X = st.X;
  sh.Y = st.Y;
  sh.Officer = -1;
  if (g.settings.StrategicCombat()) numberShipName(g, p, sh.Design);
  return n;
}

void numberShipName(Game& g, save::Player& player, save::Design& design) {
  auto strings = eStrings(g);
  // Index 72 is read below, so a table of 72 strings or fewer is treated as an error and the name
  // and counter stay as they are.
  if (strings && strings->size() <= 72) strings = failf("{} E strings", strings->size());
  if (!strings) {
    Log(g, fmt::format("ship name: {}", strings.error().text()));
    return;
  }
  if (design.Size >= player.HullCounters.size()) {
    logOnce(g, "Number_Ship_Name_: hull size out of range");
    return;
  }
  std::int16_t& counter = player.HullCounters[design.Size];
  const std::string name = save::CString(design.Name);
  std::string text;
  // String 42 is tried first and 72 only if the result has 15 characters or more. When both are
  // too long the plain name stays, yet the counter still goes up.
  for (const int e : {42, 72}) {
    text = cSprintf((*strings)[u(e)], {name, std::int64_t{counter}});
    if (text.size() < 15) break;
  }
  if (text.size() >= 15) text = name;
  design.Name.fill(0);
  std::copy_n(text.begin(), std::min(text.size(), design.Name.size() - 1), design.Name.begin());
  ++counter;
}

void colonyProductionCalculation(Game& g, int colony) {
  preImportComputing(g, colony);
  passOutImports(g, g.state->colony(colony).Owner, colony);
}

void deleteObsoleteArtificialPlanetsUnderConstruction(Game& g, int star) {
  const State& s = *g.state;
  const Star& st = s.star(star);
  for (const std::int16_t p : st.Planets) {
    if (p == -1) continue;
    const int type = s.planet(p).Type;
    // One planet of type 1 or 2 is enough to keep every order at the star.
    if (type == 1 || type == 2) return;
  }
  for (const std::int16_t p : st.Planets) {
    if (p == -1) continue;
    const int colony = s.planet(p).Colony;
    if (colony != -1) deleteProdFromColonyQueue(g, colony, bld::kArtificialPlanet);
  }
}

void fixColonyQueue(State& s, int colony) {
  auto& q = s.Colonies[u(colony)].Queue;
  std::stable_partition(q.begin(), q.end(), [](std::int16_t v) { return v != kProdNothing; });
  // Each shift puts an empty entry at the end, so the loop stops even for a queue made up of
  // repeat markers alone. Markers behind a product stay.
  while (q[0] == kProdRepeat) {
    std::shift_left(q.begin(), q.end(), 1);
    q.back() = kProdNothing;
  }
}

}  // namespace starmantle::game
