#pragma once

// The human's own audience: whether the ambassador receives him, the main
// and reduced menus, and the actions behind their lines: proposals,
// breaches, war and surrender; gifts, money, technology exchanges and
// demands. P is the human empire that acts, A the other empire.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.h"

namespace starmantle::game {

struct Game;
struct State;

// Asking costs standing: each of P's four tracks toward A falls by 10,
// and extraTrack (0..3, -1 none) by another 20; no limit is applied.
void chargeAsker(State& s, int P, int A, int extraTrack = -1);
// The game-option bit that removes technology from the audiences.
bool noTechTrading(const State& s);
// The applications the giver knows that the receiver could get, greatest
// worth first.
std::vector<std::uint8_t> tradableApps(Game& g, int receiver, int giver);
// A computer ambassador's exchange lists, for the human P, into the
// audience record.
void prepareExchangeLists(Game& g, int P, int A);

// Menus.
Result<void> getMainDiplomacyChoices(Game& g);
Result<void> getMainRepulsiveDiplomacyChoices(Game& g, int P, int A, bool network);
// Adjusts the enables of the main menu's lines (at least 7) for the pair.
void diplomacySetMainOptions(Game& g, int P, int A, std::span<std::uint8_t> enables);
// The main menu's nine enables as it opens for P with the ambassador A.
std::array<std::uint8_t, 9> mainMenuEnables(Game& g, int P, int A);
// Whether P may propose treaty kind 1, 2, 3, 7 or 8 to A.
bool treatyProposable(const State& s, int P, int A, int kind);

// Proposals, breaches, war and surrender.
Result<void> diplomacyProposeTreaty(Game& g, int P, int A);
Result<bool> diplomacyDetermineTreatyProposal(Game& g, int P, int A, int kind);
// The price a computer ambassador named (kind 1 money, 2 a star system, 3
// tribute, 4 an application), paid by the human when he agrees.
Result<bool> diplomacyNeedBetterOffer(Game& g, int kind, int app, int amount, int star,
                                      int tribute);
Result<void> diplomacyBreakTreaty(Game& g, int P, int A);
// Kind 1 pact, 2 alliance, 7 trade, 8 research, 9 and 10 tribute.
Result<void> diplomacyBreakTreatyResolution(Game& g, int P, int A, int kind);
Result<bool> diplomacyDeclareWarResolution(Game& g, int P, int A);
Result<bool> diplomacySurrender(Game& g, int P, int A);

// Gifts, money, exchanges and demands.
Result<void> diplomacyOfferGift(Game& g, int P, int A);
// The five sums of the giver's treasury (fewer below 100 BC).
std::vector<int> moneySums(std::int32_t bc);
// The money offer: the chosen sum (-1 none); with pay, pays it and takes
// the receiver's reply.
Result<int> diplomacyOfferMoney(Game& g, int giver, int receiver, bool pay);
Result<void> diplomacyExchangeTechnology(Game& g, int P, int A);
// The exchange offer: A gives appForP to P for appForA.
Result<void> getHumanTechExchangeMessage(Game& g, int A, int P, int appForP, int appForA);
// The exchange offer shown and put to P as a yes-or-no question; true when
// P agreed.
Result<bool> exchangeAgreed(Game& g, int A, int P, int appForP, int appForA);
// The demand menu's third-empire lists (war on, peace with, alliance
// broken with), the applications P may ask for and the lines' enables.
struct demandChoices {
  std::vector<int> warOn, peaceWith, allies;
  std::vector<std::uint8_t> apps;
  std::array<std::uint8_t, 10> enables{};
};
demandChoices getDemandChoices(Game& g, int P, int A);
Result<void> diplomacyDemand(Game& g, int P, int A);
// The third empires for a demand: kind 2 allied with A, 3 at war with it,
// 5 not at war with it; all known to both.
std::vector<int> getDiplomacyDemandTreatyList(Game& g, int P, int A, int kind);
// Carries out demand line 0..8 that A gave in to.
void diplomacyGiveInToDemand(Game& g, int P, int A, int line, int object);

}  // namespace starmantle::game
