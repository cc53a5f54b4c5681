// A computer empire's economy before its jobs: queues cleared for new
// buildings, queued ships kept at the current designs, the difficulty
// advantages (free freighters, a free refit), and products bought outright
// where they are cheap and slow. The price of buying and the turns a
// product takes are shared with the human's colony screens.
#include <algorithm>
#include <array>
#include <bit>
#include <span>
#include <vector>

#include "base/index.h"
#include "game/ai/aidesign.h"
#include "game/ai/analysis.h"
#include "game/ai/economy.h"
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/design/services.h"
#include "game/turn/random_helpers.h"
#include "game/turn/rules_common.h"
#include "game/turn/tech_designs.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_production.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kUpgradeChance = 0xD575C;  // a byte per difficulty

int difficulty(const Game& g) { return g.settings.Data[212]; }

// These three heads name no product, so the queue clearing may replace them even without a new
// technology, and the buying code prices them at 0 and makes no offer for them.
bool nothingQueued(int q) { return q == kProdHousing || q == kProdTradeGoods || q == kProdNothing; }

// The ship that a queue head -(ship + 100) names, or -1.
int queuedShip(int q) {
  // A head of -103 gives ship 3. The bound against kMaxShips lets callers that have tested for -1
  // index the ship array directly.
  const int ship = -q - 100;
  return q <= kProdShip0 && ship < kMaxShips ? ship : -1;
}

// Each player's list takes 3002 bytes: a 2-byte count, then room for 500 entries of 6 bytes, each
// a 2-byte ship index followed by a 4-byte value.
std::int64_t refitList(int p) { return aiArena::at(refitCandidates) + p * 3002; }

// A ship's design brought to the empire's design of its hull, the doom
// star made once on first need.
void currentDesign(Game& g, int player, save::Ship& sh, save::Design& doom, bool& made) {
  // Sizes below 5 index the player's stored designs. The doom star is built on demand, and the
  // caller keeps doom and made together so that later ships in the same pass reuse it.
  if (sh.Design.Size >= 5) {
    if (!made) loadDoomStarShipDesign(g, player, doom), made = true;
    sh.Design = doom;
  } else {
    sh.Design = g.state->player(player).Designs[u(sh.Design.Size)];
  }
}

// getWeightedChoiceChar over 50 weights that are 0 but at the entries
// marked in `set`, a bit each, which alone are walked: the draw is at
// least 1 and the weights sum to less than 2^16, so a 0 never takes it.
int markedWeightedChoiceChar(random::Source& r, const std::array<std::uint8_t, 50>& w,
                             std::uint64_t set) {
  // With 35 at entry 7 and 55 at entry 49 the total is 90: a draw up to 35 takes entry 7, and a
  // higher one, less 35, falls to entry 49. A total of 0 returns before any random number is used.
  std::uint32_t total = 0;
  for (std::uint64_t bits = set; bits != 0; bits &= bits - 1) total += w[u(std::countr_zero(bits))];
  if (total == 0) return -1;
  std::uint32_t c = r.Random(total);
  for (std::uint64_t bits = set; bits != 0; bits &= bits - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(bits));
    if (c <= w[i]) return static_cast<int>(i);
    c -= w[i];
  }
  return -1;
}

}  // namespace

bool colonyThreatened(Game& g, int colony) {
  return arena(g).u8(aiArena::at(colonyInfo) + colony * 7 + 5) != 0;
}

// Later entries move down one place, which keeps their order: dropping entry 1 of 4 moves 2 and 3
// to 1 and 2 and leaves a count of 3. An index outside the list changes nothing.
void dropRefitCandidate(Game& g, int player, int k) {
  aiArena& a = arena(g);
  const std::int64_t list = refitList(player);
  const int count = std::min<int>(a.u16(list), 500);
  if (k < 0 || k >= count) return;
  for (int n = k; n < count - 1; ++n) {
    const auto at = list + 2 + n * 6;
    a.setU16(at, a.u16(at + 6));
    a.setU32(at + 2, a.u32(at + 8));
  }
  a.setU16(list, static_cast<std::uint32_t>(count - 1));
}

void clearBuildQueuesIfNewTech(Game& g, colonyAI& ai, bool newTech) {
  State& s = *g.state;
  const save::Player& pl = s.player(ai.p);
  const int gov = pl.Picks[0] / 2;
  for (int i = static_cast<int>(ai.recs.size()) - 1; i >= 0; --i) {
    const int k = ai.recs[u(i)].colony;
    save::Colony& c = s.Colonies[u(k)];
    const int q = c.Queue[0];
    if (!newTech && !nothingQueued(q) && q != kProdRepeat) continue;
    if (const int ship = queuedShip(q); ship >= 0 && s.Ships[u(ship)].Status == 4) return;
    std::array<std::uint8_t, 50> w{};
    // Entry 49 stands for leaving the queue as it is, since only picks below 49 are acted on. If
    // the one other candidate weighs 35, the queue is replaced in about 35 of 90 draws.
    w[49] = 55;
    std::uint64_t set = std::uint64_t{1} << 49;
    const int P = c.PopCount;
    const int gravity = s.planet(c.Planet).Gravity;
    const bool finished = pl.Unknown59D != 0;
    // A building becomes a candidate only if its condition holds, its application is known and the
    // colony lacks it. The bit in set must go with the weight, because the draw visits marked
    // entries alone. It visits them by building number, so the order of the rows does not affect
    // the result.
    const auto row = [&](int id, int app, bool condition, int weight) {
      if (condition && knows(pl, app) && !has(c, id)) {
        w[u(id)] = static_cast<std::uint8_t>(weight);
        set |= std::uint64_t{1} << id;
      }
    };
    row(39, 164, P >= 5, P + 25);
    row(29, 135, P >= 5, P + 20);
    row(43, 178, true, 20);
    row(21, 87, true, 20);
    row(7, 22, true, 35);
    row(36, 156, true, 20);
    row(12, 49, true, 10);
    row(34, 154, true, 7);
    row(33, 152, P >= 5, P + 15);
    row(35, 155, P >= 5 && !finished, 20);
    row(30, 136, P >= 5 && !finished, 10);
    const bool barracks = (gov == 0 || gov == 1) && !has(c, 2) && !has(c, 22);
    row(22, 103, barracks, 37);
    row(2, 14, barracks, 10);
    row(20, 86, gov != 3 && P >= 3, P + 25);
    row(31, 141, gov != 3 && P >= 3, P + 10);
    row(15, 61, true, 30);
    // Pollution of 16 gives a weight of 4 + 8 = 12; below 5 none of the three pollution rows
    // applies.
    row(13, 50, c.Pollution >= 5, isqrt(c.Pollution) + 8);
    row(5, 19, c.Pollution >= 5, isqrt(c.Pollution) + 8);
    row(32, 142, c.Pollution >= 5, 10);
    // Both rows write entry 25, but they ask for different gravities, so at most one of them sets
    // the weight.
    row(25, 131, (gravity == 0 && pl.Picks[10] == 0) || (gravity == 1 && pl.Picks[10] != 0), 10);
    row(25, 131, gravity == 2 && pl.Picks[11] == 0, 20);
    const int pick = markedWeightedChoiceChar(s.Random, w, set);
    if (pick >= 0 && pick < 49) {
      // The head is deleted once for each of the seven slots. The pick must be written afterwards,
      // or these deletions would take it too.
      for (int n = 0; n < 7; ++n) deleteFromColonyQueue(g, k, 0);
      c.Queue[0] = static_cast<std::int16_t>(pick);
    }
  }
}

void keepShipDesignsUpToDate(Game& g, colonyAI& ai) {
  State& s = *g.state;
  save::Design doom{};
  bool made = false;
  for (int i = static_cast<int>(ai.recs.size()) - 1; i >= 0; --i) {
    const int ship = queuedShip(s.Colonies[u(ai.recs[u(i)].colony)].Queue[0]);
    if (ship < 0 || s.Ships[u(ship)].Design.Type != 0) continue;
    currentDesign(g, ai.p, s.Ships[u(ship)], doom, made);
  }
}

void loadDoomStarShipDesign(Game& g, int player, save::Design& d) {
  if (g.settings.Data[216] != 0)
    autoStrategicDesignShip(g, player, 5, d);
  else
    autoDesignShip(g, player, d, 5, false);
  copyDoomStarName(g, d);
}

// A shortage of freighters or food is needed before anything is drawn. At difficulty 3 with -4
// free, the limit is 1 + 12 = 13, so a draw of 13 or less adds five. Failing that, an empire with
// no freighters at all still gets five above difficulty 0.
void freighterCheat(Game& g, int player) {
  State& s = *g.state;
  save::Player& p = s.Players[u(player)];
  if (p.FreightersFree >= 0 && p.FoodSurplus >= 0) return;
  const int draw = static_cast<int>(s.Random.Random(50));
  if (1 - difficulty(g) * p.FreightersFree >= draw)
    p.FreightersTotal = static_cast<std::int16_t>(p.FreightersTotal + 5);
  else if (p.FreightersTotal == 0 && difficulty(g) != 0)
    p.FreightersTotal = 5;
}

void doShipUpgradeCheats(Game& g, colonyAI& ai) {
  State& s = *g.state;
  aiArena& a = arena(g);
  const std::int64_t list = refitList(ai.p);
  const int count = std::min<int>(a.u16(list), 500);
  if (s.Stardate <= 35035 || count == 0) return;
  // The value of the last entry raises the chance for the whole call, whichever ship is refitted
  // in the end.
  const std::int64_t d = a.u32(list + 2 + (count - 1) * 6 + 2);
  // The index is capped at 4, so the table is read for five difficulties at most.
  const int e = g.exe->u8(kUpgradeChance + static_cast<std::uint32_t>(std::min(difficulty(g), 4)));
  const std::int64_t X = s.Random.Random(900);
  const int colonies = a.u16(aiArena::at(playerInfo) + ai.p * 58);
  if (colonies < 2) return;
  const int population = s.player(ai.p).Population;
  // With no population Y is 1, which fails the test for more than 8, so no refit follows.
  const int Y = population > 0
                    ? static_cast<int>(s.Random.Random(static_cast<std::uint32_t>(population)))
                    : 1;
  if (!(Y > 8 && X <= 2 * (e + d))) return;
  // Candidates are tried from the last to the first, and the first that qualifies ends the call,
  // so at most one ship is refitted each time.
  for (int k = count - 1; k >= 0; --k) {
    const int ship = a.u16(list + 2 + k * 6);
    if (ship >= kMaxShips) continue;
    save::Ship& sh = s.Ships[u(ship)];
    const int star = sh.Location;
    if (star < 0 || star >= nStars(s)) continue;
    if (a.u8(aiArena::at(humanArriving) + star * 10 + 3) != 0) continue;
    // Any other empire's colony at the star rules the ship out; for player 1, owner bits 0010 pass
    // and 0110 do not. A star without colonies passes.
    if ((s.Stars[u(star)].ColonyOwners & ~(1u << ai.p)) != 0) continue;
    save::Design doom{};
    bool made = false;
    currentDesign(g, ai.p, sh, doom, made);
    dropRefitCandidate(g, ai.p, k);
    return;
  }
}

// Missing production costs 2 a unit in the upper half, 5 between a tenth and half, and 10 in the
// first tenth. For a cost of 100, progress 60 gives 80, progress 20 gives 100 + 150 = 250, and
// progress 0 gives 100 + 200 + 100 = 400.
std::int32_t colonyCostToBuyGivenProduct(Game& g, const save::Colony& col, int product,
                                         int progress) {
  if (product == -38 || product == -37 || nothingQueued(product)) return 0;
  const std::int32_t c = colonyProductCost(g, col, product);
  const std::int32_t h = c / 2, t = c / 10, p = progress;
  if (p >= c) return 0;
  if (p >= h) return 2 * (c - p);
  if (p >= t) return 2 * (c - h) + 5 * (h - p);
  return 2 * (c - h) + 5 * (h - t) + 10 * (t - p);
}

std::int16_t colonyNTurnsToProduce(Game& g, int colony) {
  const save::Colony& c = g.state->colony(colony);
  const std::int32_t a = colonyProductCost(g, c, c.Queue[0]);
  // A product already paid for takes one turn even when net industry is below 1, so this test
  // comes before the -1 that means no progress.
  if (c.Production >= a) return 1;
  const int n = c.Output[1] - c.Upkeep[1];
  if (n < 1) return -1;
  // The division rounds up: 70 still missing at 20 a turn gives 89 / 20 = 4 turns.
  return static_cast<std::int16_t>(std::max(1, (a - c.Production + n - 1) / n));
}

// The treasury is not checked here, so the caller must make sure the price can be paid. Pending
// receives the missing production, and a nonzero value keeps empireBuyOutright from buying for the
// colony again.
void colonyBuyOutright(Game& g, int colony) {
  State& s = *g.state;
  save::Colony* c = s.colonyAt(colony);
  if (c == nullptr) return;
  save::Player* owner = s.playerAt(c->Owner);
  if (owner == nullptr) return;
  owner->BC -= colonyCostToBuyGivenProduct(g, *c, c->Queue[0], c->Production);
  c->Pending = static_cast<std::int16_t>(colonyProductCost(g, *c, c->Queue[0]) - c->Production);
}

void empireBuyOutright(Game& g, int player) {
  State& s = *g.state;
  const save::Player& p = s.player(player);
  // The reserve is fixed before the first purchase, though p.BC falls with each one: 400 BC gives
  // 300, and 4000 gives the ceiling of 1500.
  const std::int32_t reserve = std::clamp<std::int32_t>(p.BC * 3 / 4, 50, 1500);
  const std::int32_t M = static_cast<std::int16_t>(p.Maintenance);
  // A purchase changes only the owner's BC and what the colony bought has
  // pending: the colonies on offer, each with its price, are found once,
  // from the first. Whether one is threatened and its weight are worked
  // out when it can first be afforded.
  struct offer {
    // Until known is set, thr and v are only placeholders; l is the price.
    std::int16_t colony;
    bool known, thr;
    std::uint16_t v;
    std::int64_t l;
  };
  std::array<offer, kMaxColonies> offers;
  std::size_t count = 0;
  // The empire's colonies first, in a loop of their own: most colonies are
  // another empire's.
  std::array<std::uint8_t, kMaxColonies> own;
  std::size_t nOwn = 0;
  const int colonies = nColonies(s);
  for (int c = 0; c < colonies; ++c)
    if (s.Colonies[u(c)].Owner == player) own[nOwn++] = static_cast<std::uint8_t>(c);
  for (const int c : std::span(own.data(), nOwn)) {
    const save::Colony& col = s.Colonies[u(c)];
    if (col.Pending != 0) continue;
    if (((s.star(s.planet(col.Planet).Star).Blockaded >> player) & 1) != 0) continue;
    if (nothingQueued(col.Queue[0])) continue;
    const std::int64_t l = colonyCostToBuyGivenProduct(g, col, col.Queue[0], col.Production);
    // Dropping prices of 0 also protects the weight formula, which divides by the square of the
    // price.
    if (l <= 0) continue;
    offers[count++] = {static_cast<std::int16_t>(c), false, false, 0, l};
  }
  // The weights of the offers, in colony order: those of the other
  // colonies are 0, never drawn.
  std::array<std::uint16_t, kMaxColonies> w;
  // Each round buys one product. A price above 0 means production is missing, so the purchase sets
  // Pending and takes that offer out of later rounds.
  for (;;) {
    std::uint16_t E = 0, F = 0;
    bool anyThreatened = false;
    for (std::size_t k = 0; k < count; ++k) {
      offer& o = offers[k];
      w[k] = 0;
      if (s.Colonies[u(o.colony)].Pending != 0 || p.BC <= M + o.l) continue;
      if (!o.known) {
        o.known = true;
        o.thr = colonyThreatened(g, o.colony);
        std::int64_t t = colonyNTurnsToProduce(g, o.colony);
        if (t > 50 || t == -1) t = 50;
        // Slow and cheap products weigh most: 10 turns at 200 BC gives 2 + 1 = 3, and 50 turns at
        // 100 BC gives 251. The added 1 keeps every affordable offer drawable, and the cap fits
        // the 16-bit weight.
        o.v = static_cast<std::uint16_t>(
            std::min<std::int64_t>(t * t * 1000 / (o.l * o.l) + 1, 65535));
      }
      // Only threatened colonies may dip into the reserve. With 400 BC, maintenance 20 and a
      // reserve of 300, others may spend up to 80, a threatened one anything below 380.
      if (!o.thr && p.BC - o.l - M < reserve) continue;
      w[k] = o.v;
      if (o.thr) {
        E = std::max(E, o.v);
        anyThreatened = true;
      } else {
        F = std::max(F, o.v);
      }
    }
    if (E != 0 || F != 0) {
      for (std::size_t k = 0; k < count; ++k) {
        auto& v = w[k];
        // One affordable threatened colony shuts out all the unthreatened ones. Within the group
        // that remains, weights under three quarters of the best are dropped: beside 20, a 15
        // stays and a 14 goes.
        if (anyThreatened ? !(offers[k].thr && 4 * v >= 3 * E) : 4 * v < 3 * F) v = 0;
      }
    }
    const int pick =
        getWeightedChoiceShort(s.Random, std::span<const std::uint16_t>(w.data(), count));
    if (pick < 0) return;
    colonyBuyOutright(g, offers[u(pick)].colony);
  }
}

}  // namespace starmantle::game
