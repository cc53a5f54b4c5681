#pragma once

// The audience between two humans at one machine: whenever the other human
// B must answer or take note, the audience changes to P's ambassador so
// that B, now at the machine, faces P's envoy, and back afterwards. In a
// network game the same entry points ask the other machine.

#include <cstdint>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The audience changes to empire E's ambassador.
Result<void> diplomacyLoadNewAmbassador(Game& g, int E);
// B's answer to P's treaty proposal: 3 accepted, 1 a better offer asked
// for, 0 refused. Kinds: 1 pact, 2 alliance, 3 peace, 7 trade, 8 research,
// 9 and 10 tribute.
Result<int> checkHumanTreatyProposal(Game& g, int P, int B, int kind);
Result<int> getHumanTreatyChoice(Game& g, int P, int B, int kind);
bool checkBetterOfferAvailable(Game& g, int P, int B);
Result<void> getHumanProposeTreatyMessage(Game& g, int kind);
Result<void> getHumanFormTreatyMessage(Game& g, int kind, bool accepted);
// B's answer to P's demand of kind 0..8 (gaveIn 1: given in).
Result<void> getHumanDemandResponse(Game& g, int P, int B, int kind, int object, int& gaveIn);
Result<void> getHumanDemandMessage(Game& g, int P, int B, int kind, int object);
Result<int> getHumanDemandChoice(Game& g, int B, int P, int kind, int object);
// Announces P's gift (1 money, 2 tribute, 3 technology, 4 star system).
Result<void> getHumanGiftResponse(Game& g, int P, int B, int kind, int value);
Result<void> getHumanOfferGiftMessage(Game& g, int P, int kind, int value);
// One star system shown to the receiver (or, for a demand, the giver): 0
// accepted, -1 refused.
Result<int> diplomacyGenericSystemList(Game& g, int star, int giver, int receiver, bool demanding);
// P improves a refused offer; whether B accepts the addition.
Result<bool> diplomacyHumanNeedBetterOffer(Game& g, int P, int B);
// P asks B for application X; B names one in return; P agrees or not.
Result<void> humanTechExchange(Game& g, int P, int B, int X);
// Shows B message n of P's ambassador, naming empire N.
Result<void> humanResponseMessage(Game& g, int P, int B, int N, int n, bool keep);

}  // namespace starmantle::game
