// A computer empire's build orders for the empire as a whole (within the
// turn step All_Colony_AI_): defences where an enemy is close, a colony
// base or a colony ship toward the best free planet, then colony by colony
// from the most productive warships or bases, freighters, spies and
// transports as the needs of this turn ask. Colonies left without an order
// keep the placeholder -38 for their own choice. The support ship designs
// made here are shared with the human's build screens.
#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

#include "base/index.h"
#include "clib/qsort.h"
#include "game/ai/analysis.h"
#include "game/ai/economy.h"
#include "game/ai/needs.h"
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/design/services.h"
#include "game/galaxy/shipstats.h"
#include "game/turn/colony_yields.h"
#include "game/turn/empire_economy.h"
#include "game/turn/random_helpers.h"
#include "game/turn/rules_common.h"
#include "game/turn/services.h"
#include "game/turn/tech_designs.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_production.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kColonyShipNames = 0x17CFEE;  // 16 bytes a language
constexpr std::uint32_t kTransportNames = 0x17D04E;
constexpr std::uint32_t kDriveSpeeds = kDriveTable + 26;  // +size combat, +12 FTL
constexpr std::uint32_t kAiordersDriveRecord = 46, kAiordersHullRecord = 36;

int starOf(const State& s, const save::Colony& c) { return s.planet(c.Planet).Star; }

bool blockadedFor(const State& s, const save::Colony& c, int player) {
  return ((s.star(starOf(s, c)).Blockaded >> player) & 1) != 0;
}

aiBuildNeeds& needsOf(Game& g) {
  if (!g.needs) g.needs = newRecord<aiBuildNeeds>();
  return *g.needs;
}

std::int16_t playerInfo16(Game& g, int player, int byte) {
  return static_cast<std::int16_t>(arena(g).u16(aiArena::at(playerInfo) + player * 58 + byte));
}

// The cost of a support ship or a refit by the government pick.
std::int32_t byGovernment(const save::Player& p, std::int32_t cost) {
  if (p.Picks[0] == 0) return (2 * cost + 2) / 3;
  if (p.Picks[0] == 1) return (cost + 2) / 3;
  return cost;
}

// The doom-star design of this turn, made on first need (its designer draws).
const save::Design& doomDesign(Game& g, colonyAI& ai) {
  if (ai.doomDesign.Cost == 0) loadDoomStarShipDesign(g, ai.p, ai.doomDesign);
  return ai.doomDesign;
}

// The colony list of one empire's orders: one byte a colony, a removal
// moving the last entry into the freed place.
struct orderList {
  std::vector<std::uint8_t> v;
  void leave(std::size_t pos) {
    v[pos] = v.back();
    v.pop_back();
  }
};

// A ship made for the colony's queue from the design slot; -1 when no ship
// record is free.
int queueNewShip(Game& g, int player, int slot, int colony) {
  State& s = *g.state;
  const int ship = createShip(g, player, slot, colony);
  if (ship < 0) return -1;
  s.Ships[u(ship)].Status = 6;
  s.Colonies[u(colony)].Queue[0] = static_cast<std::int16_t>(kProdShip0 - ship);
  return ship;
}

struct ordersState {
  int W = 0;
  int V = 0;
  bool noShips = false;
  bool wantColonyShip = false;
  int freighters = 0;  // k: freighter fleets ordered so far
};

// A human's ships reach the colony's star within 9 turns, or it holds a
// colonist of an empire at war with the owner (war: those empires, a bit
// each, for an owner 0..7).
bool needsDefence(Game& g, const ordersState& o, int colony, int player, unsigned war) {
  const State& s = *g.state;
  const save::Colony& c = s.colony(colony);
  if (o.W != 0 && arena(g).u8(aiArena::at(humanArriving) + starOf(s, c) * 10 + 9) != 0) return true;
  return player >= 0 && player < kMaxPlayers ? holdsColonistOf(c, war)
                                             : holdsWarColonist(s, c, player);
}

}  // namespace

// A worked out colony with people and no event 25 at its star whose
// order has just started or stopped trading its spare industry: its BC
// and deficit as colonyBCProductionT and colonyBCMaintenance would leave
// them.
void colonyTradingToggled(Game& g, int colony) {
  save::Colony& c = g.state->Colonies[u(colony)];
  // The trade is the one term of the BC that the order moves, and the
  // upkeep reads no order.
  int trade = tradedIndustryBC(g.state->player(c.Owner), c);
  if (!tradesIndustry(c.Queue[0])) trade = -trade;
  c.Output[3] = static_cast<std::int16_t>(c.Output[3] + trade);
  c.BCDeficit = static_cast<std::int16_t>(c.Upkeep[3] - c.Output[3]);
}

// The same with the empire's settled colonies (0..7) listed by the caller
// from the last to the first, and whether each is worked out. With
// `shipped`, the empire's tally as it stands, its food shipments are as
// the calculations would ship them.
void workOutSettledUngrown(Game& g, int player, const std::bitset<kMaxColonies>& current,
                           std::span<const std::int16_t> settled, bool worked,
                           runningStats* shipped = nullptr);

// doPlayerColonyCalculationsUngrown: when every settled colony of the
// empire is worked out already, the calculations only ask unit yields, and
// the food shipments and the empire's record follow.
void workOutEmpireUngrown(Game& g, int player, const std::bitset<kMaxColonies>& current) {
  const State& s = *g.state;
  if (player < 0 || player >= kMaxPlayers) {
    doPlayerColonyCalculationsUngrown(g, player, current);
    return;
  }
  // The settled colonies from the last to the first, as the pass walks
  // them.
  std::array<std::int16_t, kMaxColonies> settled;
  std::size_t n = 0;
  bool worked = true;
  const auto owner = static_cast<std::uint8_t>(player);
  for (int k = std::clamp<int>(s.NumColonies, 0, kMaxColonies) - 1; k >= 0; --k) {
    const save::Colony& c = s.Colonies[u(k)];
    if (static_cast<std::uint8_t>(c.Owner) != owner || c.IsOutpost != 0) continue;
    settled[n++] = static_cast<std::int16_t>(k);
    worked &= current.test(u(k));
  }
  workOutSettledUngrown(g, player, current, {settled.data(), n}, worked);
}

void workOutSettledUngrown(Game& g, int player, const std::bitset<kMaxColonies>& current,
                           std::span<const std::int16_t> settled, bool worked,
                           runningStats* shipped) {
  if (!worked) {
    doPlayerColonyCalculationsUngrown(g, player, current);
    return;
  }
  // Every colony is worked out already: of its calculation only the asks
  // of its unit yields are left.
  askPreImportUnitYieldsOf(g, settled);
  // The shipments would write again what they wrote, from the same food
  // and freighters.
  if (shipped != nullptr)
    shipped->update(g, player);
  else
    passOutImportsAndStats(g, player, settled);
}

std::int16_t colonyCap(const save::Colony& c) {
  return static_cast<std::int16_t>(c.PopCount / 8 + c.Output[1] - c.Upkeep[1]);
}

std::array<std::uint32_t, 6> empireOrderWeights(Game& g, int player, int colony, int war,
                                                bool noShips, int freighters) {
  const State& s = *g.state;
  const save::Player& p = s.player(player);
  const aiBuildNeeds& n = needsOf(g);
  const bool thr = colonyThreatened(g, colony);
  const std::int64_t W = war, ww = W * W;
  const auto byWar = [&](std::int64_t v) { return W > 0 ? v / ww : v; };
  std::array<std::int64_t, 6> w{};
  const std::int32_t N = n.strengthVsShips[u(3 * player + 2)];
  const std::int32_t have = n.strengthVsShips[u(3 * player)];
  if (N > 0 && p.FuelRange != 0 && p.FTLSpeed != 0 && !noShips) {
    // 32-bit as the classic sums are.
    const auto num = static_cast<std::int32_t>(static_cast<std::uint32_t>(N) * 1000u);
    const auto den =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(have) + static_cast<std::uint32_t>(N));
    w[0] = den == 0 ? 0 : num / den;
    if (W > 0) w[0] *= 2;
  }
  const int wanted = n.freightersWanted[u(player)];
  if (!thr && wanted > 0 && freighters <= 1 && knows(p, 69))
    w[1] = byWar(100 * wanted - 200 * freighters + 500);
  // Refits are never drawn: computer empires refit only through their
  // upgrade advantage.
  w[2] = 0;
  const int spies = n.spies[u(2 * player + 1)];
  if (!thr && spies > 0) w[3] = byWar(100 * spies + 1000);
  const int transports = n.transports[u(2 * player + 1)];
  if (!thr && transports > 0 && knows(p, 189) && !noShips)
    w[4] = W > 0 ? 150 * transports + 750 : 100 * transports + 500;
  w[5] = W > 0 ? 350 - 100 * W : 333;
  std::array<std::uint32_t, 6> out{};
  for (std::size_t i = 0; i < 6; ++i)
    out[i] = static_cast<std::uint32_t>(std::max<std::int64_t>(w[i], 0));
  return out;
}

void loadSupportShipDesign(Game& g, int player, save::Design& d, std::uint32_t names, int type,
                           int picture) {
  const save::Player& p = g.state->player(player);
  d = save::Design{};
  const auto name = g.exe->bytes(names + 16u * g.settings.Language(), 16);
  for (std::size_t i = 0; i < d.Name.size() && i < name.size() && name[i] != 0; ++i)
    d.Name[i] = name[i];
  d.Size = 0;
  d.Type = static_cast<std::uint8_t>(type);
  d.Drive = static_cast<std::uint8_t>(bestWarpDrive(g, player));
  const int armor = bestArmor(g, player);
  d.Armor = static_cast<std::uint8_t>(armor > 1 ? armor - 1 : armor);
  d.Picture = static_cast<std::uint8_t>(picture);
  const std::uint32_t drive = kDriveSpeeds + kAiordersDriveRecord * d.Drive;
  d.FTLSpeed = g.exe->u8(drive + 12);
  const std::int32_t cost = type == 1 ? 500 : type == 2 || type == 4 ? 100 : 0;
  d.Cost = static_cast<std::int16_t>(byGovernment(p, cost));
  d.CombatSpeed = g.exe->u8(drive + d.Size);
}

void loadColonyShipDesign(Game& g, int player, save::Design& d) {
  g.spare.design = d;
  g.spare.saved = true;
  loadSupportShipDesign(g, player, d, kColonyShipNames, 1, 45);
  d.Specials[1] |= 8;
}

std::int32_t refitCost(Game& g, int player, const save::Design& current, const save::Design& next) {
  const std::int32_t h =
      g.exe->i16(kHullTable + kAiordersHullRecord * std::min<std::uint32_t>(next.Size, 8)) / 2;
  const std::int32_t base = byGovernment(g.state->player(player), h);
  return std::max(base, 2 * (next.Cost - current.Cost));
}

bool aiBuildWarship(Game& g, colonyAI& ai, std::vector<std::uint8_t>& list, int colony,
                    std::size_t pos, int c, std::uint32_t& warshipWeight, bool& noShips) {
  State& s = *g.state;
  const int F = ai.p;
  save::Player& p = s.Players[u(F)];
  save::Colony& L = s.Colonies[u(colony)];
  aiBuildNeeds& n = needsOf(g);
  std::int32_t m = colonyCap(L);
  if (p.NetIncome > 5 && p.BC > 50) m += isqrt(p.NetIncome) + isqrt(isqrt(p.BC));
  std::array<std::uint16_t, 9> x{};
  const int thr = colonyThreatened(g, colony) ? 1 : 0;
  const auto star = aiArena::at(starInfo) + starOf(s, L) * 49 + 1 + 6 * F;
  const int peace = arena(g).u8(star), none = arena(g).u8(star + 1), war = arena(g).u8(star + 2);
  const int excess = std::max(0, 2 * (p.CommandUsed - p.CommandTotal));
  const auto fits = [&](int bonus, std::int32_t cost) { return m * (c + bonus) >= cost; };
  const auto set = [&](int i, int v) { x[u(i)] = static_cast<std::uint16_t>(v); };
  bool fortress = false, battle = false, base = false;
  if (fits(30, p.Designs[0].Cost)) {
    set(0, 2);
    if (fits(33, p.Designs[1].Cost)) {
      set(0, 1), set(1, 16);
      if (!has(L, 41)) {
        fortress = knows(p, 169) && fits(31, colonyProductCost(g, L, 41));
        if (fortress) set(8, 2 * peace + 4 * none + 8 * war + 8 * thr + 8 + excess);
        if (!has(L, 8)) {
          battle = knows(p, 27) && fits(33, colonyProductCost(g, L, 8));
          if (battle) set(7, 3 * peace + 5 * none + 10 * war + 10 * thr + 10 + excess);
          if (!has(L, 40) && knows(p, 168)) {
            base = fits(35, colonyProductCost(g, L, 40));
            if (base) set(6, 4 * peace + 6 * none + 10 * war + 10 * thr + 12 + excess);
          }
        }
      }
    }
  }
  const int A = n.shipSizes[u(14 * F + 9)];
  if (!has(L, 40) && !has(L, 8) && !has(L, 41)) {
    if (base) set(6, x[6] + 7 * thr + 2);
    if (battle) set(7, x[7] + 6 * thr + 2);
    if (fortress) set(8, x[8] + 5 * thr + 2);
  } else if (A >= 2 && fits(45, p.Designs[2].Cost)) {
    set(1, x[1] / 5), set(2, 32);
    if (A >= 3 && fits(55, p.Designs[3].Cost)) {
      set(2, 5), set(3, 64);
      if (knows(p, 186) && A >= 4 && fits(48, p.Designs[4].Cost)) set(4, 100);
      if (knows(p, 55) && A >= 5 && fits(48, doomDesign(g, ai).Cost)) set(5, 150);
    }
  }
  if (n.strengthVsShips[u(3 * F)] != 0 && s.Random.Random(5) == 1) x[0] = 0;
  const int pick = getWeightedChoiceShort(s.Random, x);
  std::int32_t& wanted = n.strengthVsShips[u(3 * F + 2)];
  const auto order = [&](int building, int fall) {
    L.Queue[0] = static_cast<std::int16_t>(building);
    list[pos] = list.back(), list.pop_back();
    wanted -= fall;
    return true;
  };
  switch (pick) {
    case 6:
      return order(40, peace + none + 2 * war);
    case 7:
      return order(8, peace + 2 * none + 3 * war);
    case 8:
      return order(41, peace + 4 * none + 6 * war);
    case -1:
      warshipWeight = 0;
      return false;
    default:
      break;
  }
  if (pick == 5) p.Designs[5] = doomDesign(g, ai);
  const int ship = queueNewShip(g, F, pick, colony);
  if (ship < 0) {
    noShips = true;
    warshipWeight = 0;
    return false;
  }
  list[pos] = list.back(), list.pop_back();
  wanted -= meanShipStrength(g, ship);
  return true;
}

bool aiRefitAtColony(Game& g, colonyAI& ai, std::vector<std::uint8_t>& list, int colony,
                     std::size_t pos, int c) {
  State& s = *g.state;
  aiArena& a = arena(g);
  save::Colony& L = s.Colonies[u(colony)];
  const std::int64_t refits = aiArena::at(refitCandidates) + ai.p * 3002;
  const int count = std::min<int>(a.u16(refits), 500);
  const bool guarded = has(L, 40) || has(L, 8) || has(L, 41);
  const std::int32_t budget = (c + 10) * colonyCap(L);
  for (int k = count - 1; k >= 0; --k) {
    const int ship = a.u16(refits + 2 + k * 6);
    if (ship >= kMaxShips) continue;
    save::Ship& sh = s.Ships[u(ship)];
    if (sh.Location != starOf(s, L) || (sh.Design.Size > 1 && !guarded)) continue;
    save::Design next = sh.Design.Size == 5
                            ? doomDesign(g, ai)
                            : s.player(ai.p).Designs[u(std::min<int>(sh.Design.Size, 5))];
    const std::int32_t cost = refitCost(g, ai.p, sh.Design, next);
    if (next.Cost < cost || budget < cost) continue;
    if (sh.Officer != -1) {
      moveOfficerToPool(g, sh.Officer);
      sh.Officer = -1;
    }
    next.Cost = static_cast<std::int16_t>(cost);
    sh.Design = next;
    sh.Status = 4;
    L.Queue[0] = static_cast<std::int16_t>(kProdShip0 - ship);
    list[pos] = list.back(), list.pop_back();
    dropRefitCandidate(g, ai.p, k);
    return true;
  }
  return false;
}

void assignEmpireBuilding(Game& g, colonyAI& ai) {
  State& s = *g.state;
  const int F = ai.p;
  save::Player& p = s.Players[u(F)];
  aiBuildNeeds& n = needsOf(g);
  ai.doomDesign.Cost = 0;

  ordersState o;
  o.W = playerWarLevel(g, F);
  if (p.Diplo816 != 0 && o.W == 0) o.W = p.Objective == 1 ? 2 : 1;
  const bool broke = p.Maintenance > static_cast<std::int64_t>(p.BC) + p.NetIncome;
  if (!broke && p.BC >= 1500) o.V = std::min(10, isqrt(p.NetIncome / 64));

  orderList list;
  list.v.reserve(kMaxColonies);
  bool tradeGoods = false;
  // Whether a colony of the empire builds a colony base: the search for the
  // best free planet may stop it.
  bool baseQueued = false;
  std::array<std::uint8_t, kMaxColonies> reordered;
  std::size_t nReordered = 0;
  // The empire's settled colonies, for its colony calculations.
  std::array<std::int16_t, kMaxColonies> settled;
  std::size_t nSettled = 0;
  bool worked = true;
  // The empire's colonies from the last, found first in a loop of their own:
  // most colonies are another empire's.
  std::array<std::uint8_t, kMaxColonies> own;
  std::size_t nOwn = 0;
  for (int k = nColonies(s) - 1; k >= 0; --k)
    if (s.Colonies[u(k)].Owner == F) own[nOwn++] = static_cast<std::uint8_t>(k);
  // Event 25 and its star, read once for all the colonies.
  const bool event25 = eventStatusIn(s, 25, {2, 4, 6});
  const int event25Star = event25 ? eventTarget(s, 25) : -1;
  for (const int k : std::span(own.data(), nOwn)) {
    save::Colony& c = s.Colonies[u(k)];
    if (c.IsOutpost == 0) {
      settled[nSettled++] = static_cast<std::int16_t>(k);
      worked &= ai.current.test(u(k));
    }
    if (c.IsOutpost != 0 || c.PopCount == 0 || (event25 && starOf(s, c) == event25Star)) {
      baseQueued |= c.Queue[0] == bld::kColonyBase;
      continue;
    }
    const auto madeSupportShip = [&](int q) {
      const int ship = kProdShip0 - q;
      return q <= kProdShip0 && ship < kMaxShips && s.Ships[u(ship)].Design.Type != 0;
    };
    const int was = c.Queue[0];
    if (blockadedFor(s, c, F) || colonyThreatened(g, k) || broke) {
      const int q = c.Queue[0];
      tradeGoods |= q == kProdTradeGoods;
      if ((q <= kProdAndroidFarmer && q >= kProdSpy) || q == kProdTradeGoods ||
          madeSupportShip(q)) {
        // Taking a ship off the queue changes its status.
        if (q <= kProdShip0) ai.shippedStats.reset();
        deleteFromColonyQueue(g, k, 0);
      }
    }
    const int q = c.Queue[0];
    tradeGoods |= q == kProdTradeGoods;
    if (q == kProdHousing || q == kProdTradeGoods || q == kProdNothing) {
      c.Queue[0] = -38;
      list.v.push_back(static_cast<std::uint8_t>(k));
    }
    // Of its order the colony's figures read only whether it trades its
    // industry.
    if (tradesIndustry(c.Queue[0]) != tradesIndustry(was))
      reordered[nReordered++] = static_cast<std::uint8_t>(k);
    baseQueued |= c.Queue[0] == bld::kColonyBase;
  }
  if (tradeGoods) {
    // What a colony builds goes only into its BC and upkeep: a worked out
    // colony whose order changed has those worked out again.
    runningStats* const shipped = ai.shippedStats ? &*ai.shippedStats : nullptr;
    for (const int k : std::span(reordered.data(), nReordered)) {
      if (!ai.current.test(u(k))) continue;
      const int was = s.Colonies[u(k)].Output[3];
      colonyTradingToggled(g, k);
      if (shipped != nullptr) shipped->colonyBCChanged(s, k, was);
    }
    // The empire's colony calculations: its post production's growth and
    // specialties, which nothing reads before the post production that
    // follows the orders makes them again, are left to it.
    if (F >= 0 && F < kMaxPlayers)
      workOutSettledUngrown(g, F, ai.current, {settled.data(), nSettled}, worked, shipped);
    else
      workOutEmpireUngrown(g, F, ai.current);
  }
  ai.shippedStats.reset();
  // The orders below change what the colonies build, unmarked.
  ai.current.reset();
  if (list.v.empty()) return;
  o.noShips = p.FuelRange == 0 || p.FTLSpeed == 0;
  // Only a wish for a colony ship reads the best free planet, and nothing
  // before the wish changes its other inputs; the search still runs
  // wherever it may stop a colony base.
  const std::int32_t have = n.strengthVsShips[u(3 * F)], wanted = n.strengthVsShips[u(3 * F + 2)];
  const bool shipTest =
      (playerInfo16(g, F, 10) == 0 || (o.W == 0 && have > 0) || wanted < 10 || o.V > 1) &&
      knows(p, 41) && !o.noShips;
  const int G = shipTest || baseQueued ? bestUncolonizedUndestinedPlanet(g, F) : -1;

  const unsigned war = F >= 0 && F < kMaxPlayers ? empiresAtWarWith(s, F) : 0;
  for (std::size_t i = 0; i < list.v.size();) {
    const int k = list.v[i];
    int pick = -1;
    if (needsDefence(g, o, k, F, war)) {
      for (const int b : {26, 27, 40, 8, 41, 28, 24, 23})
        if (colonyCanBuildProduct(g, k, b) != 0) {
          pick = b;
          break;
        }
    }
    if (pick < 0) {
      ++i;
      continue;
    }
    s.Colonies[u(k)].Queue[0] = static_cast<std::int16_t>(pick);
    list.leave(i);  // the moved entry is looked at in its new place
  }

  const std::int16_t deficit = playerInfo16(g, F, 2);
  if (G != -1 && shipTest) {
    std::int32_t I = arena(g).contextualPlanetValues[u(F)][u(G)];
    if (o.W > 0) I /= 4;
    I += std::min<std::int32_t>(I / 2, 10 * deficit);
    const auto draw = static_cast<std::int32_t>(s.Random.Random(700));
    o.wantColonyShip = draw + (p.Objective == 2 ? 100 : 200) < (o.V + 64) * I;
  }

  std::array<std::int16_t, kMaxColonies> caps;
  for (const std::uint8_t k : list.v) caps[k] = colonyCap(s.Colonies[k]);
  clib::Qsort(std::span<std::uint8_t>(list.v), 1,
              [&](std::uint8_t a, std::uint8_t b) { return caps[a] - caps[b]; });

  if (knows(p, 40)) {
    const int target = G >= 0 ? s.planet(G).Star : -1;
    for (int j = static_cast<int>(list.v.size()) - 1; j >= 0 && o.wantColonyShip; --j) {
      save::Colony& c = s.Colonies[list.v[u(j)]];
      if (blockadedFor(s, c, F) || colonyCap(c) <= 12 || starOf(s, c) != target) continue;
      if (!has(c, 11)) {
        c.Queue[0] = 11;
        list.leave(u(j));
      }
      o.wantColonyShip = false;
    }
  }

  if (o.wantColonyShip && knows(p, 41)) {
    const int a = p.Objective == 2 && s.Random.Random(5) == 1 ? 1 : 0;
    if (a >= n.colonyShips[u(3 * F)]) {
      for (int j = static_cast<int>(list.v.size()) - 1; j >= 0; --j) {
        const int k = list.v[u(j)];
        const save::Colony& c = s.Colonies[u(k)];
        if (blockadedFor(s, c, F) || colonyCap(c) < 20) continue;
        if (static_cast<std::int32_t>(s.Random.Random(100)) <= deficit + 50) continue;
        loadColonyShipDesign(g, F, p.Designs[5]);
        if (queueNewShip(g, F, 5, k) >= 0)
          list.leave(u(j));
        else
          o.noShips = true;
        break;
      }
    }
  }

  // A colony turned to trade goods is worked out again as a colony
  // calculation would, its food shipments following the one colony's
  // change; growth, which nothing here reads, is redone after the last.
  // Through a run of such colonies nothing else changes: the empire's
  // totals move by the colony's part alone.
  foodShipments shipments(g, F);
  runningStats stats;
  while (!list.v.empty()) {
    const std::size_t pos = list.v.size() - 1;
    const int k = list.v[pos];
    save::Colony& L = s.Colonies[u(k)];
    if (p.Maintenance > static_cast<std::int64_t>(p.BC) + p.NetIncome && p.NetIncome < 0 &&
        L.Output[1] > L.Upkeep[1]) {
      L.Queue[0] = -37;
      list.v.pop_back();
      stats.colonyChanging(s, k);
      preImportComputing(g, k);
      shipments.changed(k);
      stats.colonyChanged(s, k);
      stats.update(g, F);
      continue;
    }
    // The orders below may change the empire's ships.
    stats.drop();
    std::array<std::uint32_t, 6> w = empireOrderWeights(g, F, k, o.W, o.noShips, o.freighters);
    const bool blocked = blockadedFor(s, L, F);
    while (list.v.size() > pos) {
      const int option = getWeightedChoiceInt(s.Random, w);
      const int cap = colonyCap(L);
      switch (option) {
        case 0:
          aiBuildWarship(g, ai, list.v, k, pos, 2 * o.W, w[0], o.noShips);
          break;
        case 1:
          if (!blocked && cap >= 12) {
            L.Queue[0] = kProdFreighters;
            list.v.pop_back();
            --n.freightersWanted[u(F)];
            ++o.freighters;
          } else {
            w[1] = 0;
          }
          break;
        case 2:
          if (!aiRefitAtColony(g, ai, list.v, k, pos, o.W)) w[2] = 0;
          break;
        case 3:
          if (!blocked && cap >= 15) {
            L.Queue[0] = kProdSpy;
            list.v.pop_back();
            --n.spies[u(2 * F + 1)];
          } else {
            w[3] = 0;
          }
          break;
        case 4:
          if (blocked || cap < 14) {
            w[4] = 0;
          } else if (!has(L, 22)) {
            L.Queue[0] = 22;
            list.v.pop_back();
            --n.transports[u(2 * F + 1)];
          } else {
            g.spare.design = p.Designs[5];
            g.spare.saved = true;
            loadSupportShipDesign(g, F, p.Designs[5], kTransportNames, 2, 47);
            if (queueNewShip(g, F, 5, k) >= 0) {
              list.v.pop_back();
              --n.transports[u(2 * F + 1)];
            } else {
              o.noShips = true;
              w[4] = 0;
            }
          }
          break;
        default:  // nothing: the colony makes its own choice
          list.v.pop_back();
          break;
      }
    }
  }
  shipments.finish();
}

}  // namespace starmantle::game
