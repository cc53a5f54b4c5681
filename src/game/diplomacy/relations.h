#pragma once

// The pair state of two empires (the diplomacy fields of Player, entry [y]
// of x's record is x toward y) and every operation that changes it: the one
// relation change, treaties, agreements, tribute, war and peace. Relations,
// statuses and agreements are always written both ways.

#include <algorithm>
#include <cstdint>

#include "game/core/state.h"
#include "game/diplomacy/services.h"

namespace starmantle::game {

struct Game;

// Treaty statuses; above kPeace means war.
inline constexpr int kNoTreaty = 0;
inline constexpr int kPact = 1;
inline constexpr int kAlliance = 2;
inline constexpr int kPeace = 3;
inline constexpr int kWarComputers = 4;

// Classic tables of seven signed 16-bit values by effective personality.
inline constexpr std::uint32_t kTreatyTimeTable = 0x18105C;
inline constexpr std::uint32_t kPersonalityRelationMod = 0x180CCC;
inline constexpr std::uint32_t kGrudgeChance = 0x180CDC;
inline constexpr std::uint32_t kGrudgeDivisor = 0x180CF0;
inline constexpr std::uint32_t kActChance = 0x181070;
inline constexpr std::uint32_t kThreatTerm = 0x181080;

// Pair access. Callers pass empire numbers 0..7.
inline save::Player& pr(State& s, int p) { return s.Players[static_cast<std::size_t>(p & 7)]; }
inline std::size_t ux(int p) { return static_cast<std::size_t>(p & 7); }
inline bool isHuman(const State& s, int p) { return s.Players[ux(p)].Objective == 100; }
inline bool isOut(const State& s, int p) { return s.Players[ux(p)].Eliminated == 1; }
inline int numPlayersOf(const State& s) {
  return s.NumPlayers < 0 ? 0 : s.NumPlayers > 8 ? 8 : s.NumPlayers;
}
inline int treatyStatus(const State& s, int x, int y) {
  return s.Players[ux(x)].TreatyStatus[ux(y)];
}
inline bool atWar(const State& s, int x, int y) { return treatyStatus(s, x, y) > kPeace; }
inline int relationOf(const State& s, int x, int y) { return s.Players[ux(x)].Relations[ux(y)]; }
inline bool hasContact(const State& s, int x, int y) {
  return s.Players[ux(x)].Contact[ux(y)] == 1;
}
inline bool inNormalRange(const State& s, int x, int y) {
  return s.Players[ux(x)].InNormalRange[ux(y)] == 1;
}
// The lowest of x's four tracks toward y; 0 while the council has elected
// another empire than the human.
inline int lowestTrack(const State& s, int x, int y) {
  if (s.CouncilFlag == 3) return 0;
  int m = s.Players[ux(x)].Modifiers[0][ux(y)];
  for (const auto& track : s.Players[ux(x)].Modifiers) m = std::min<int>(m, track[ux(y)]);
  return m;
}
inline bool isRepulsive(const State& s, int p) { return s.Players[ux(p)].Picks[19] != 0; }
inline bool knowsApp(const State& s, int p, int app) {
  return s.Players[ux(p)].AppStatus[static_cast<std::size_t>(app)] == 3;
}
// The empires other than x and y at war with x, humans counting 2.
inline int warWeight(const State& s, int x, int y) {
  int w = 0;
  for (int k = 0; k < numPlayersOf(s); ++k)
    if (k != x && k != y && atWar(s, x, k)) w += isHuman(s, k) ? 2 : 1;
  return w;
}
// Both copies of the pair's relation.
void setRelation(State& s, int x, int y, int value);
void setStatus(State& s, int x, int y, int value);
// Wrapping adds: the fields' own widths, as the classic records kept them.
inline void add8(std::uint8_t& v, int d) { v = static_cast<std::uint8_t>(v + d); }
inline void add8(std::int8_t& v, int d) { v = static_cast<std::int8_t>(v + d); }
inline void add16(std::int16_t& v, int d) { v = static_cast<std::int16_t>(v + d); }
// One draw of 1..n from the State's sequence.
inline int draw(State& s, int n) {
  return static_cast<int>(s.Random.Random(static_cast<std::uint32_t>(n)));
}

// x's personality row toward y: 6 for personality 4 once y broke a treaty
// with it. A personality outside 0..5 (damaged save) reads row 0.
int effectivePersonality(Game& g, int x, int y);
// A personality table's value for a row 0..6.
int personalityValue(Game& g, std::uint32_t table, int row);
// x's treaty time toward y (whole 16-bit value).
int treatyTime(Game& g, int x, int y);

void rewardCheck(Game& g, int actor, int receiver, int first);
void declarePeace(Game& g, int a, int b);
void breakTreaties(Game& g, int a, int b);
// Which agreement breakAgreement ends: trade (code 7) or research (code 8).
enum class Agreement { trade, research };
void breakAgreement(Game& g, int a, int b, Agreement which, int code);
inline void breakTrade(Game& g, int a, int b) { breakAgreement(g, a, b, Agreement::trade, 7); }
inline void breakResearch(Game& g, int a, int b) {
  breakAgreement(g, a, b, Agreement::research, 8);
}
void breakTribute(Game& g, int a, int b);
void startTreaty(Game& g, int a, int b, int kind);
void startTributeTreaty(Game& g, int a, int b, int kind);
void addTreatyTime(Game& g, int a, int b);
void startTradeAgreement(Game& g, int a, int b);
void startResearchAgreement(Game& g, int a, int b);
void startTradeTreaty(Game& g, int a, int b);
void startResearchTreaty(Game& g, int a, int b);

}  // namespace starmantle::game
