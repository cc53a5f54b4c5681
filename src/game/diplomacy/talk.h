#pragma once

// What computer empires say to humans: the statement each leaves for a
// human at the end of a turn (MessageFlags, turn step
// Determine_Diplomacy_Messages_), and their answers in an audience to the
// human's proposals, breaches, gifts, exchanges and demands. Answers and
// statements are statement codes, the numbers of the ambassador's texts.

#include <cstdint>
#include <vector>

namespace starmantle::game {

struct Game;

// Statements (turn step 42). A is a computer empire, B a human.
void reactToIncident(Game& g, int A, int B);
void determineBadMessage(Game& g, int A, int B);
void determineGoodMessage(Game& g, int A, int B);
void peaceProposal(Game& g, int A, int B);
void requiredAlliances(Game& g, int A, int B);
void npcRequiredAlliances(Game& g, int A, int B);
void unprovokedGoodMessages(Game& g, int A, int B);
void npcTechExchangeCheck(Game& g, int A, int B);
void sneakAttackOrDeclareWar(Game& g, int A, int B, int kind);
bool npcGoodProposalCheck(Game& g, int A, int B);
bool offerJointWar(Game& g, int A, int B);
std::int32_t getTechExchangeExpectation(Game& g, int X, int Y);
// The stars with a colony of S that V's ships (design type 0) are at, bound
// for or leaving for.
int numberOfAttacksUnderway(Game& g, int V, int S);
std::int16_t totalWarLossComparison(Game& g, int A, int B);

// The price a computer empire asks before it signs.
struct treatyPrice {
  std::int16_t kind = 0;  // 0 none, 1 money, 2 star system, 3 tribute, 4 technology
  std::int16_t tech = 0;
  std::int16_t gold = 0;
  std::int16_t star = 0;
  std::int16_t tribute = 0;
};

// Answers to proposals and breaches: a is the computer empire, b the human.
// The personality relation modifier of x, row 6 for a betrayed
// personality 4 when flag is set.
std::int16_t personalityRelationMod(Game& g, int x, bool flag);
// 0 refused, 1 or 2 a price, 3 accepted; costs a's tracks toward b.
int diplomacyTest(Game& g, int a, int b, int threshold, int track);
void treatyRefusal(Game& g, int a, int b, std::int16_t& answer);
void treatyAcceptance(Game& g, int a, int b, bool flag, int code, std::int16_t& answer);
void treatyBribe(Game& g, int a, int b, std::int16_t& answer, treatyPrice& price);
// Kind 1 pact, 2 alliance, 3 peace, 7 trade, 8 research agreement.
int checkTreatyProposal(Game& g, int a, int b, int kind, std::int16_t& answer, treatyPrice& price);
void npcMessageRejectionCheck(Game& g, int a, int b, std::int16_t& answer);
struct breakOutcome {
  std::int16_t anger = 0;
  bool act = false;
};
breakOutcome breakChance(Game& g, int breaker, int victim, int n);
int getBreakTreatyMessage(Game& g, int breaker, int victim);
int getBreakAgreementMessage(Game& g, int breaker, int victim, int code);
int getBreakTributeTreatyMessage(Game& g, int breaker, int victim);

// Answers to gifts, exchanges and demands.
std::int16_t getMaxTechnologyValue(Game& g, int x);
std::int16_t techComparison(Game& g, int a, int b);
std::int32_t populationComparison(Game& g, int a, int b);
bool checkSurrenderSystem(Game& g, int a, int b);
// a the human, b the computer empire; a factor in percent.
std::int32_t getTechExchangeReaction(Game& g, int a, int b, bool flag);
// The applications human a may ask of computer empire b (targetTech) and
// what b wants for each (exchangeTech, 0 nothing it will trade).
struct exchangeLists {
  std::vector<std::uint8_t> targetTech;
  std::vector<std::uint8_t> exchangeTech;
};
void getExchangeTechList(Game& g, int a, int b, exchangeLists& out);
// Kind 1 money (value the sum), 2 tribute, 3 technology (the application),
// 4 star system (the star); the gift has been moved already.
int getGiftResponse(Game& g, int giver, int receiver, int kind, int value);
// a demands of computer empire b; givenIn and answer as the caller set
// them are kept when the score is exactly 0 without a treaty.
void getDemandResponse(Game& g, int a, int b, int kind, int argument, bool& givenIn,
                       std::int16_t& answer);

}  // namespace starmantle::game
