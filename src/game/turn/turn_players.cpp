/*
 * Works through the empires from the highest number down, settling each one's treasury, research
 * and technology total, then clears just-built marks on ships. An empire whose treasury plus net
 * income is negative gets one sale object, which playerMaintenance drives through ship, building,
 * spy and leader phases. Each phase tests the shortfall itself and does nothing once it is
 * covered, so the order of the calls is the order in which an empire gives things up. The ship
 * phases share a salesKept, which the other phases must mark as changed so that the next ship sale
 * redoes the colonies in full.
 */
#include "game/turn/turn_players.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "base/index.h"
#include "game/ai/analysis.h"
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/msg_text.h"
#include "game/core/state.h"
#include "game/galaxy/classic_table.h"
#include "game/galaxy/panel.h"
#include "game/turn/empire_economy.h"
#include "game/turn/rules_common.h"
#include "game/turn/services.h"
#include "game/turn/tech.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_msgs.h"
#include "game/turn/turn_ships.h"

namespace starmantle::game {
namespace {

constexpr int kMsgLowTreasury = 4;
constexpr int kMsgShipScrapped = 6;
constexpr int kMsgLeaderDismissed = 22;
constexpr int kHuman = 100;
constexpr int kWholeFieldsPick = 22;
constexpr int kTechFieldRecord = 23;
constexpr int kTechAppRecord = 13;
constexpr int kStatusScrapped = 7;

int turnPlayersNumPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }
bool human(const Player& p) { return p.Objective == kHuman; }
// The sum is taken in 64 bits so that two large 32-bit values cannot overflow. Exactly zero is not
// broke: 20 BC with an income of -20 passes, with -21 it does not.
bool broke(const Player& p) { return std::int64_t{p.NetIncome} + p.BC < 0; }
// What a computer empire gains on top of every sale.
int saleBonus(const Game& g, const Player& p) { return human(p) ? 0 : g.settings.Data[212]; }

bool fieldIsWhole(int field) {
  return field == 22 || field == 23 || field == 28 || field == 29 || field == 55 || field == 57;
}

// Reads 16 bits at offset 3 of the application's 13-byte record and keeps the low byte, which is
// the flag.
std::uint8_t appFlag(Game& g, int app) {
  return static_cast<std::uint8_t>(
      recordU16(g, kTechAppTable, kTechAppRecord, kTechApps, app, 3, "Phase_1_Building_"));
}

// The narrowest of the three filters. A building without upkeep waits for phase 3, because selling
// it brings cash once but saves nothing in later turns.
bool phase1Building(Game& g, int b) {
  const int flag = appFlag(g, buildingApp(g, b));
  return buildingUpkeep(g, b) >= 1 && flag != 1 && flag != 3 && b != bld::kCapitol;
}
// The capitol is not excepted here: with an upkeep of 1 or more it can go in this phase, although
// phases 1 and 3 spare it.
bool phase2Building(Game& g, int b) { return buildingUpkeep(g, b) >= 1; }
bool phase3Building(Game&, int b) { return b != bld::kCapitol; }

// What a run of sales keeps from one sale to the next: whether the
// empire's colonies hold what the post-production pass makes of them, and
// the tally behind its totals.
struct salesKept {
  // Starts false, so the first ship sale of a run makes the full pass.
  bool coloniesCurrent = false;
  runningStats stats;
  // Something other than a ship sale changed the empire.
  void changed() {
    coloniesCurrent = false;
    stats.drop();
  }
};

// killShips with the caller's knowledge of the colonies: after one full
// post-production pass, a sale changes only what the empire's totals read
// (its ships, treasury and officers), so the totals alone are redone, from
// the sold ships' parts; an officer leaving a ship may change more, and the
// next sale redoes all.
void sellShips(Game& g, int player, bool atColony, bool spareBusy, int type,
               std::span<const std::int32_t> shipWorth, salesKept& kept) {
  State& s = *g.state;
  Player* pp = s.playerAt(player);
  if (pp == nullptr) return;
  Player& p = *pp;
  if (!broke(p)) return;
  // The ships for sale, the lowest worth first and the highest-numbered
  // first among equals (a worth of 32767 never sells). A sale changes no
  // other ship's owner, kind, state, place or mission, nor where the
  // empire's colonies are, so the order holds from one sale to the next.
  struct offer {
    int worth, ship;
  };
  std::vector<offer> offers;
  for (int i = std::clamp<int>(s.NumShips, 0, kMaxShips) - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[u(i)];
    // Status 3 and above is not for sale, which also keeps out ships that an earlier step already
    // scrapped (status 7).
    if (sh.Owner != player || sh.Design.Type != type || sh.Status >= 3) continue;
    if (atColony && !shipIsAtColony(g, i)) continue;
    if (spareBusy && sh.AIMission != 0 && sh.AIMission != 3 && sh.AIMission != 7) continue;
    // Worths compare by their low 16 bits.
    const int worth =
        i < static_cast<int>(shipWorth.size()) ? static_cast<std::int16_t>(shipWorth[u(i)]) : 0;
    // A ship beyond the end of shipWorth has worth 0, so an empty list still offers ships, the
    // highest number first.
    if (worth < 32767) offers.push_back({worth, i});
  }
  // The loop above filled the list from the highest ship number down, and the sort has to be
  // stable to keep that order among equals: ships 8 and 3 of equal worth go as 8, then 3.
  std::ranges::stable_sort(offers, {}, &offer::worth);
  for (const offer& o : offers) {
    // Asked again before each ship, since the sale before it may have covered the shortfall.
    if (!broke(p)) return;
    const int best = o.ship;
    Ship& sh = s.Ships[u(best)];
    // The division drops the remainder: a design costing 50 brings 12 at a colony. Elsewhere the
    // ship is scrapped for no refund, though a computer empire still gets its bonus.
    const int refund = shipIsAtColony(g, best) ? sh.Design.Cost / 4 : 0;
    addWrapped(p.BC, refund + saleBonus(g, p));
    if (kept.coloniesCurrent) {
      kept.stats.update(g, player);
    } else {
      doPlayerColonyPostProduction(g, player);
      kept.coloniesCurrent = true;
      // The tally was built on the state before the full pass, so it must not be carried across
      // it.
      kept.stats.drop();
    }
    MsgRecord m{};
    m[0] = kMsgShipScrapped;
    putMsg16(m, 2, sh.Location);
    // The message gives the refund alone, without a computer empire's bonus.
    putMsg16(m, 4, refund);
    putMsg16(m, 6, best);
    addMsg(g, player, m);
    // The tally is told while the ship still has its old status, so this call has to stay ahead of
    // the assignment.
    kept.stats.statusChanging(s, best, kStatusScrapped);
    sh.Status = kStatusScrapped;
    if (sh.Officer != -1) {
      moveOfficerToPool(g, sh.Officer);
      sh.Officer = -1;
      kept.changed();
    }
  }
}

// One empire's sale while broke. The worths live only as long as the sale.
struct sale {
  Game& g;
  State& s;
  int player;
  Player& p;
  // Indexed by ship number. Only ships of type 0 get a worth from worths(); other types stay at 0,
  // so within one step they sell by ship number alone.
  std::vector<std::int32_t> shipWorth = std::vector<std::int32_t>(kMaxShips, 0);

  // Sets each type 0 ship's worth to its average strength against the chosen opponents, divided by
  // its size plus one. Opponents are the empires in contact; without any, the humans still in
  // play; without those, any empire still in play. If none is left, all worths stay 0.
  void worths() {
    std::vector<int> opponents;
    const int n = turnPlayersNumPlayers(s);
    auto pick = [&](auto&& fits) {
      for (int k = 0; k < n; ++k) {
        if (k != player && fits(s.Players[u(k)], k)) opponents.push_back(k);
      }
    };
    pick([&](const Player&, int k) { return p.Contact[u(k)] != 0; });
    if (opponents.empty()) pick([](const Player& o, int) { return human(o) && o.Eliminated == 0; });
    if (opponents.empty()) pick([](const Player& o, int) { return o.Eliminated == 0; });
    if (opponents.empty()) return;
    const auto count = static_cast<std::int32_t>(opponents.size());
    // Each opponent's defence, and each ship's own half of its strength,
    // worked out once (strategic combat refits the ship on every estimate).
    struct target {
      std::int16_t dcv;
      int shield;
    };
    std::vector<target> targets;
    for (const int k : opponents)
      targets.push_back({baseGenericDcv(g, k), bestShipShieldValue(g, k)});
    for (int i = std::clamp<int>(s.NumShips, 0, kMaxShips) - 1; i >= 0; --i) {
      const Ship& sh = s.Ships[u(i)];
      if (sh.Owner != player || sh.Status >= 5 || sh.Design.Type != 0) continue;
      std::int32_t sum = 0;
      shipStrengthParts parts;
      bool prepared = false;
      for (const target& t : targets) {
        // One preparation serves all the targets, except in strategic combat, where each estimate
        // needs a fresh one.
        if (!prepared || parts.strategic) parts = prepareShipStrength(g, i), prepared = true;
        // Only the low 16 bits count and they read as unsigned, so a result of -1 would add 65535.
        sum += static_cast<std::uint16_t>(finishShipStrength(parts, t.dcv, t.shield));
      }
      // Strengths of 90 and 150 against two opponents for a ship of size 2 give 240 / (2 * 3) =
      // 40. Of two equally strong ships the larger therefore sells first. The added 1 keeps size 0
      // from dividing by zero.
      shipWorth[u(i)] = sum / (count * (sh.Design.Size + 1));
    }
  }

  // Ship sales one after another leave the post-production pass's inputs
  // be.
  salesKept kept = {};

  void ships(bool atColony, bool spareBusy, int type) {
    sellShips(g, player, atColony, spareBusy, type, shipWorth, kept);
  }

  // Each round scans all of the empire's colonies, sells the one passing building of lowest worth
  // and starts over, until the empire can pay or nothing passes.
  void buildings(bool (*passes)(Game&, int)) {
    kept.changed();
    // Whether a building number passes rests on the classic tables alone:
    // each is asked once for the whole sale.
    std::array<std::int8_t, 49> passed;
    // -1 marks a building number not asked about yet; afterwards the entry holds 0 or 1.
    passed.fill(-1);
    const auto passing = [&](int b) {
      std::int8_t& k = passed[u(b)];
      if (k < 0) k = passes(g, b) ? 1 : 0;
      return k == 1;
    };
    while (broke(p)) {
      int colony = -1, building = -1;
      // Also a ceiling: a building worth more than 32767 is not picked.
      std::int32_t lowest = 32767;
      std::uint32_t equal = 0;
      for (int c = std::clamp<int>(s.NumColonies, 0, kMaxColonies) - 1; c >= 0; --c) {
        const Colony& col = s.Colonies[u(c)];
        if (col.Owner != player) continue;
        for (int b = static_cast<int>(col.Buildings.size()) - 1; b >= 0; --b) {
          if (!has(col, b) || !passing(b)) continue;
          // Worths cannot be kept between rounds, because a sale can change them: once one
          // barracks is gone, the other may count eight times its cost.
          const std::int32_t worth = buildingWorth(g, c, b);
          if (worth < lowest) {
            lowest = worth;
            equal = 0;
          }
          // The k-th building of equal worth replaces the pick with chance 1/k, which is fair to
          // all: the first of three survives with 1/2 * 2/3 = 1/3. The first candidate draws too,
          // so a change in the scan order or in the number of draws shifts the random sequence for
          // everything after it.
          if (worth == lowest && s.Random.Random(++equal) == 1) {
            colony = c;
            building = b;
          }
        }
      }
      if (colony == -1) return;
      const std::int32_t half = buildingCost(g, building) / 2;
      removeBuilding(g, colony, building);
      addWrapped(p.BC, half + saleBonus(g, p));
      // The colony is worked out again without the building before the loop asks whether the
      // empire is still broke.
      colonyCalculation(g, colony);
      MsgRecord m = colonyMsg(s.Colonies[u(colony)].Planet, 0);
      putMsg16(m, 4, building);
      putMsg16(m, 6, half);
      addMsg(g, player, m);
    }
  }

  // Spies come home one per BC short; they bring nothing back, but their
  // upkeep goes.
  void spies() {
    kept.changed();
    if (!broke(p)) return;
    // Positive here, because the empire is broke: an income of -5 with 2 BC is 3 short, so up to
    // three spies return.
    std::int64_t shortfall = -(std::int64_t{p.NetIncome} + p.BC);
    for (int k = 0; k < turnPlayersNumPlayers(s) && shortfall > 0; ++k) {
      if (k == player || s.Players[u(k)].Eliminated != 0) continue;
      std::uint8_t& spies = p.Spies[u(k)];
      // The low six bits are the count and the top two are flags. At most the count is subtracted,
      // so nothing borrows from the flags: 0x43 with 2 short becomes 0x41.
      const std::int64_t back = std::min<std::int64_t>(spies & 0x3F, shortfall);
      spies = static_cast<std::uint8_t>(spies - back);
      shortfall -= back;
    }
    // NetIncome still includes the returned spies' upkeep until this pass, and the phases that
    // follow test it.
    doPlayerColonyPostProduction(g, player);
  }

  // Dismisses one leader a round, the highest-numbered with a maintenance of at least 1, and
  // recalculates before testing again. Leaders who cost nothing stay.
  void leaders() {
    kept.changed();
    while (broke(p)) {
      int leader = -1;
      for (int i = kMaxLeaders - 1; i >= 0 && leader == -1; --i) {
        if (s.Leaders[u(i)].Owner == player && officerMaintenance(g, player, i) >= 1) leader = i;
      }
      if (leader == -1) return;
      deassignOfficer(g, leader);
      doPlayerColonyCalculations(g, player);
      MsgRecord m{};
      m[0] = kMsgLeaderDismissed;
      m[2] = static_cast<std::uint8_t>(leader);
      addMsg(g, player, m);
      if (s.Leaders[u(leader)].Owner == player) return;  // would never end
    }
  }
};

// The arguments of one ship sale. A step sells out its group before the next begins, so the lists
// put the step that spares busy ships ahead of the one that takes them.
struct shipList {
  bool atColony, spareBusy;
  int type;
};
// clang-format off
constexpr shipList kListA[] = {{true, true, 4}, {true, false, 4}, {true, true, 2}, {true, true, 0},
                               {false, true, 4}, {false, false, 4}, {false, true, 2}, {false, true, 0}};
// The same eight steps as list A, but type 4 goes everywhere before types 2 and 0 are touched at
// colonies.
constexpr shipList kListB[] = {{true, true, 4}, {true, false, 4}, {false, true, 4}, {false, false, 4},
                               {true, true, 2}, {true, true, 0}, {false, true, 2}, {false, true, 0}};
// Takes the busy ships of type 2, then type 1, which is in no other list.
constexpr shipList kListC[] = {{true, false, 2}, {false, false, 2}, {true, true, 1},
                               {false, true, 1}, {true, false, 1}, {false, false, 1}};
constexpr shipList kListD[] = {{true, false, 0}, {false, false, 0}};
// clang-format on

template <std::size_t N>
void sell(sale& sl, const shipList (&list)[N]) {
  for (const shipList& e : list) sl.ships(e.atColony, e.spareBusy, e.type);
}

}  // namespace

void killShips(Game& g, int player, bool atColony, bool spareBusy, int type,
               std::span<const std::int32_t> shipWorth) {
  salesKept kept = {};
  sellShips(g, player, atColony, spareBusy, type, shipWorth, kept);
}

bool shipIsAtColony(Game& g, int ship) {
  const State& s = *g.state;
  const Ship& sh = s.ship(ship);
  int star = -1;
  if (sh.Status == 0 || sh.Status == 4) {
    star = sh.Location;
  } else if (sh.Status == 2) {
    const int last = std::min<int>(s.NumStars, kMaxStars - 1);
    for (int i = 0; i <= last && star == -1; ++i) {
      // In this state Location is not used; the star is the first one at exactly the ship's
      // coordinates.
      if (s.Stars[u(i)].X == sh.X && s.Stars[u(i)].Y == sh.Y) star = i;
    }
  }
  // Both indexes are checked before use: the star may be -1 or outside the table, and the owner
  // becomes a shift count below.
  if (star < 0 || star >= kMaxStars || sh.Owner < 0 || sh.Owner >= kMaxPlayers) return false;
  return ((s.Stars[u(star)].ColonyOwners >> sh.Owner) & 1) != 0;
}

std::int32_t buildingWorth(Game& g, int colony, int building) {
  const State& s = *g.state;
  const Colony& c = s.colony(colony);
  const std::int32_t cost = buildingCost(g, building);
  // Two pick values share one government: 6 and 7 both give 3.
  const int government = s.player(c.Owner).Picks[0] / 2;
  switch (building) {
    case bld::kArmorBarracks:
    case bld::kMarineBarracks: {
      const int other =
          building == bld::kArmorBarracks ? bld::kMarineBarracks : bld::kArmorBarracks;
      // Under governments 0 and 1 the last barracks of a colony is held back: at a cost of 60 it
      // ranks as 480, but as 60 while the other kind stands beside it.
      return government > 1 || government < 0 || has(c, other) ? cost : 8 * cost;
    }
    case 7:
    case bld::kBiospheres:
      return 8 * cost;
    case bld::kHoloSimulator:
    case bld::kPleasureDome:
      return government == 3 ? cost : 7 * cost;
    case 12:
      return 7 * cost;
    case 21:
      return 6 * cost;
    case bld::kGravityGenerator:
      return 4 * cost;
    default:
      return cost;
  }
}

void killResearchBuildings(Game& g, int player) {
  State& s = *g.state;
  Player* p = s.playerAt(player);
  if (p == nullptr) return;
  bool removed = false;
  // The four building numbers, read once for all the colonies.
  const std::uint8_t* research = g.exe->bytes(kResearchBuildings + 1, 4).data();
  // With a number above 48 the quick test below would look outside the building table, so it is
  // skipped; the loop then goes through all the colonies and leaves that number out.
  const bool inTable = std::all_of(research, research + 4, [](int b) { return b <= 48; });
  // A colony with none of them, building none, keeps all as it is.
  const auto touched = [&](const Colony& col) {
    for (int n = 0; n < 4; ++n)
      if (has(col, research[n]) || col.Queue[0] == research[n]) return true;
    return false;
  };
  // The empire's colonies from one walk of the owners, from the last to
  // the first: taking a building away changes no colony's owner.
  std::array<std::int16_t, kMaxColonies> own;
  int owned = 0;
#pragma clang loop unroll_count(4)
  for (int c = std::clamp<int>(s.NumColonies, 0, kMaxColonies) - 1; c >= 0; --c) {
    if (s.Colonies[u(c)].Owner == player) own[u(owned++)] = static_cast<std::int16_t>(c);
  }
  for (int k = 0; k < owned; ++k) {
    const int c = own[u(k)];
    if (inTable && !touched(s.Colonies[u(c)])) continue;
    for (int n = 4; n >= 1; --n) {
      const int b = research[n - 1];
      if (b > 48) {
        logOnce(g, "Kill_Research_Buildings_: a research building outside the building table");
        continue;
      }
      if (has(s.Colonies[u(c)], b)) {
        removeBuilding(g, c, b);
        // Half the cost is credited whether or not the empire is broke, and no message is sent.
        addWrapped(p->BC, buildingCost(g, b) / 2 + saleBonus(g, *p));
        removed = true;
      }
      // Only the head of the queue is replaced, even where the colony did not have the building.
      if (s.Colonies[u(c)].Queue[0] == b) s.Colonies[u(c)].Queue[0] = kProdTradeGoods;
    }
  }
  // One recalculation serves all the removals; a changed queue alone does not cause one.
  if (removed) doPlayerColonyCalculations(g, player);
}

void playerMaintenance(Game& g, int player) {
  State& s = *g.state;
  Player* p = s.playerAt(player);
  if (p == nullptr) return;
  // Comes before the test for being broke, so solvent empires lose these buildings too, and the
  // proceeds may spare an empire the sale.
  if (p->Unknown59D != 0) killResearchBuildings(g, player);
  if (!broke(*p)) return;
  sale sl{g, s, player, *p};
  // Worked out once, before anything is sold, so the ships keep their ranking through all the
  // lists.
  sl.worths();
  // Integer arithmetic: with a total of 5 the limit is 20 / 3 = 6, so list A runs from 7 used
  // points on.
  if (p->CommandUsed > p->CommandTotal * 4 / 3) sell(sl, kListA);
  sl.buildings(phase1Building);
  sell(sl, kListB);
  sl.buildings(phase2Building);
  sell(sl, kListC);
  sl.spies();
  sell(sl, kListD);
  sl.leaders();
  sl.buildings(phase3Building);
}

void givePlayerField(Game& g, int player, int field, bool all) {
  Player* p = g.state->playerAt(player);
  if (p == nullptr || field < 0 || field >= kTechFields) return;
  if (field >= kFirstHyperField) {
    ++p->HyperLevels[u(field - kFirstHyperField)];
    return;
  }
  advancePlayerField(g, player, field, false);
  if (!all && p->Picks[kWholeFieldsPick] == 0 && !fieldIsWhole(field)) {
    playerGetsTechApp(g, player, p->ResearchApp);
    return;
  }
  for (int slot = 0; slot < 4; ++slot) {
    const int app = techFieldApp(g, field, slot);
    // Only applications with status 1 are granted; empty slots and those already known (3) are
    // passed over.
    if (app > 0 && app < kTechApps && p->AppStatus[u(app)] == 1) playerGetsTechApp(g, player, app);
  }
  // All three fields come whole, so the early return above does not keep them from getting here.
  if (field == 22 || field == 55 || field == 57) initShipDesigns(g, player);
}

void checkForResearchBreakthrough(Game& g, int player) {
  State& s = *g.state;
  Player* p = s.playerAt(player);
  if (p == nullptr || p->ResearchField == 0) return;
  // Must precede the addition below, because the chance already counts this turn's production: 40
  // points plus 20 against a cost of 40 is half the cost over, a chance of 50.
  const int chance = chanceForResearchBreakthrough(g, player);
  p->BreakthroughPending = 0;
  addWrapped(p->ResearchPoints, p->ResearchProduced);
  // The roll is 1 to 100, so a chance of 50 wins on 1 to 50 and a chance of 0 cannot win. The draw
  // is made even then.
  if (chance >= static_cast<int>(s.Random.Random(100))) {
    p->BreakthroughPending = 1;
    // Points beyond the cost are not carried over to the next field.
    p->ResearchPoints = 0;
    givePlayerField(g, player, p->ResearchField, false);
  }
}

void computePlayerTotalKnownTechCost(Game& g, int player) {
  Player* p = g.state->playerAt(player);
  if (p == nullptr) return;
  // Every field's slots and cost, from the records read once.
  const std::uint8_t* fields = techFieldRecords(g).data();
  const auto record = [&](int f) { return fields + kTechFieldRecord * f; };
  const auto cost = [&](int f) { return static_cast<std::int32_t>(base::loadU32(record(f) + 10)); };
  std::int64_t total = 0;
  for (int f = kFirstHyperField - 1; f >= 0; --f) {
    // The field itself is one share, which also keeps the divisor from being zero.
    int n = 1;
    int k = p->FieldStatus[u(f)] == 3 ? 1 : 0;
    for (int slot = 0; slot < 4; ++slot) {
      const int app = static_cast<std::int16_t>(base::loadU16(record(f) + 2 + 2 * slot));
      if (app <= 0) continue;
      ++n;
      if (app < kTechApps && p->AppStatus[u(app)] == 3) ++k;
    }
    // With a cost of 80, three applications, and the field and one application known, this adds 80
    // * 2 / 4 = 40. Multiplying before dividing keeps the fraction from being lost early.
    total += std::int64_t{cost(f)} * k / n;
  }
  for (int f = kFirstHyperField; f < kTechFields; ++f) {
    const int level = p->HyperLevels[u(f - kFirstHyperField)];
    // The first level counts the field's cost and each further one 10000: level 2 at a cost of
    // 5000 gives 15000.
    if (level > 0) total += level * 10000 + std::int64_t{cost(f)} - 10000;
  }
  p->KnownTechCost = static_cast<std::int32_t>(total);
}

void applyAllPlayerChanges(Game& g) {
  State& s = *g.state;
  for (int i = turnPlayersNumPlayers(s) - 1; i >= 0; --i) {
    Player& p = s.Players[u(i)];
    if (p.Eliminated != 0) continue;
    playerMaintenance(g, i);
    // Has to follow the sale, which may have changed NetIncome and judged the treasury as it stood
    // before this income.
    addWrapped(p.BC, p.NetIncome);
    updatePlayerStats(g, i);
    checkForResearchBreakthrough(g, i);
    // Follows the breakthrough so that a field won this turn is counted.
    computePlayerTotalKnownTechCost(g, i);
    if (p.NetIncome < 0 && p.BC < 50) {
      MsgRecord m{};
      m[0] = kMsgLowTreasury;
      putMsg16(m, 2, p.BC);
      putMsg16(m, 4, p.NetIncome);
      addMsg(g, i, m);
    }
    if (p.FoodSurplus < 0 || p.FreightersFree < 0) s.SomethingHappened[u(i)] = 1;
  }
  for (int i = std::clamp<int>(s.NumShips, 0, kMaxShips) - 1; i >= 0; --i) {
    Ship& sh = s.Ships[u(i)];
    // An owner past the player table is left alone, mark included. The test for a negative owner
    // on the next line has to come before the lookup in Players.
    if (sh.Owner >= kMaxPlayers) continue;
    if (sh.Owner < 0 || !human(s.Players[u(sh.Owner)])) sh.JustBuilt = 0;
  }
}

}  // namespace starmantle::game
