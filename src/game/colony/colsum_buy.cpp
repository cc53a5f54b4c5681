/*
 * Prices a colony's first queue entry and runs the buy button for it. The price comes from the
 * entry and the production already put in; affordability and the button's own test build on that
 * price. The press itself goes through the refusals one by one, then asks, then buys. Messages and
 * the question leave through g.bq->hooks, with the log as fallback when no hook is set.
 */
#include "game/colony/colsum_buy.h"

#include "game/ai/services.h"
#include "game/colony/buildlist.h"
#include "game/colony/buildq_state.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_production.h"

namespace starmantle::game {
namespace {

// Blockaded holds one bit per player; the bit tested is the viewer's, not the owner's. A PlayerNum
// outside the table counts as not blockaded, which also keeps the shift in range.
bool blockadedForViewer(const State& s, const save::Colony& c) {
  const int player = s.PlayerNum;
  if (player < 0 || player >= kMaxPlayers) return false;
  return ((s.star(s.planet(c.Planet).Star).Blockaded >> player) & 1) != 0;
}

Result<void> tell(Game& g, int n, const std::string& text) {
  g.fullDrawScreen = false;
  if (g.bq->hooks.show) return g.bq->hooks.show(g, n, text);
  Logf(g, "colony {}", text);
  return {};
}

}  // namespace

std::int32_t colonyBuyPrice(Game& g, int colony) {
  const save::Colony& c = g.state->colony(colony);
  return colonyCostToBuyGivenProduct(g, c, c.Queue[0], c.Production);
}

bool colonyCanAffordToBuyProduct(Game& g, int colony) {
  const save::Colony& c = g.state->colony(colony);
  return g.state->player(c.Owner).BC >= colonyBuyPrice(g, colony);
}

bool colonyCanBuyProduct0(Game& g, int colony) {
  const save::Colony& c = g.state->colony(colony);
  return colonyCanAffordToBuyProduct(g, colony) && c.Pending == 0 &&
         !blockadedForViewer(*g.state, c) && colonyBuyPrice(g, colony) > 0;
}

Result<void> testedColonyBuysOutright(Game& g, int colony) {
  State& s = *g.state;
  save::Colony* c = s.colonyAt(colony);
  if (c == nullptr) {
    logOnce(g, "buying: a colony beyond the colony table");
    return {};
  }
  // Un-buying comes before the other tests, so a blockade or an empty treasury cannot stop it.
  if (c->Pending != 0) {
    colonyUnbuy(g, colony);
    colonyCalculation(g, colony);
    return {};
  }
  const int first = c->Queue[0];
  const std::int32_t price = colonyBuyPrice(g, colony);
  if (blockadedForViewer(s, *c)) return tell(g, 569, eStr(g, 569));
  if (first == kProdTradeGoods || first == kProdHousing) return tell(g, 568, eStr(g, 568));
  if (price <= 0) {
    const int n = first == kProdNothing ? 587 : 578;
    return tell(g, n, eStr(g, n));
  }
  const std::int32_t bc = s.player(c->Owner).BC;
  if (bc < price) {
    const auto shortfall = static_cast<std::int16_t>(price - bc);
    return tell(g, 564, cSprintf(eStr(g, 564), {std::int64_t{shortfall}}));
  }
  // The question names the production still to come: cost 100 with 40 put in gives 60.
  const std::int32_t rest = colonyProductCost(g, *c, first) - c->Production;
  const std::string question = cSprintf(eStr(g, 269), {std::int64_t{price}, std::int64_t{rest}});
  bool yes = false;
  if (g.bq->hooks.ask) {
    auto answer = g.bq->hooks.ask(g, 269, question);
    if (!answer) return fail(answer.error());
    yes = *answer;
  } else {
    // Without a hook the answer stays no, so no money is spent unasked.
    Logf(g, "buying: no one to ask \"{}\"; the answer is no", question);
  }
  if (yes) {
    colonyBuyOutright(g, colony);
    colonyCalculation(g, colony);
  }
  return {};
}

}  // namespace starmantle::game
