#pragma once

// Trade and research agreements (turn step
// Process_Trade_And_Research_Agreements_): each agreement's value moves a
// fifth of the way toward a goal set by the smaller of the two empires'
// trading or researching populations, which are recounted afterwards.

#include <cstdint>

namespace starmantle::game {

struct Game;

void processTradeAndResearchAgreements(Game& g);
// The goal before the government, leader and race bonuses; halved again
// while pirates raid a star where either empire has a colony.
std::int32_t baseTradeAgreementGoal(Game& g, int a, int b);
// The trade goal of empire a's agreement with b.
std::int16_t tradeAgreementGoal(Game& g, int a, int b);
// A fifth of the goal closer (one draw for the remainder unless the goal
// divides by 5); at once down to a lower goal.
void creepToward(Game& g, std::int16_t& value, int goal);
void computeNTradeAndResearchPops(Game& g);

}  // namespace starmantle::game
