#pragma once

// The computer empires' diplomacy step (NPC_Diplomacy_) and its sub-steps:
// sneak attacks and threats toward humans, build-up penalties, grudges,
// negotiations between computer empires, their wars, peace and surrender,
// and technology trades.

#include <cstdint>

namespace starmantle::game {

struct Game;
struct State;

// The strength ratio of x against y in percent (100 equal), at most 800,
// halved once for every other war of x.
int strengthRatio(Game& g, int x, int y);

// Sneak attacks, threats and demands toward humans.
void npcSneakAttacks(Game& g);
// The rating of computer empire i against human k: 0 nothing, 1 threat, 2
// sneak attack, 3 demand, 4 council threat; for 1..4 also the strength
// threshold and the statement code.
int sneakAttackEvaluations(Game& g, int i, int k, int& threshold, int& statement);
// Byte n of the packed player records taken as one run from player p's.
std::uint8_t playerByte(Game& g, int p, int n);

void npcDiplomacyBuildupPenalties(Game& g);
void npcThreats(Game& g);
void npcToNPCTreatyNegotiations(Game& g);
// One negotiation of computer empire a with b; modifier(x) is x's
// personality relation modifier.
void npcNegotiate(Game& g, int a, int b, int (*modifier)(Game&, int));
void honorAlliances(Game& g, int i, int ally);
void eliminateNPCTreatyConflicts(Game& g);
void npcTechExchange(Game& g);
// The personality relation modifier of x by its plain personality (row 6
// never).
int plainPersonalityRelationMod(Game& g, int x);

void npcDeclarationsOfWar(Game& g);
void npcPeaceNegotiations(Game& g);
// The empire computer empire i surrenders to now, or -1.
int npcSurrenderCheck(Game& g, int i);
// i surrenders to c; chains through i and c collapse onto c's receiver.
void surrenderEmpire(State& s, int i, int c);

}  // namespace starmantle::game
