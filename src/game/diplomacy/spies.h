#pragma once

// Espionage: the spy bytes of the empires (in the record of empire P,
// entry b != P holds P's spies posted in empire b, entry P its agents at
// home; bits 0-5 the number, bits 6-7 the mission), the spy and agent
// bonuses, the computer empires' placing of spies, and turn step
// Resolve_Spies_, in which leaders kill spies and spies steal
// technologies, destroy buildings, frame third empires, are caught and
// kill agents.

#include <array>
#include <cstdint>
#include <span>

namespace starmantle::game {

struct Game;
struct State;

inline constexpr int kSpyEspionage = 0;
inline constexpr int kSpySabotage = 1;
inline constexpr int kSpyHiding = 2;

// The spy byte's two parts; the setters keep the other bits.
int theirSpyNumber(const State& s, int owner, int entry);
void setTheirSpyNumber(State& s, int owner, int entry, int n);
int theirSpyMission(const State& s, int owner, int entry);
void setTheirSpyMission(State& s, int owner, int entry, int mission);

// Each empire's spy bonus ([0], its spies abroad) and agent bonus ([1], its
// agents at home), as the last Resolve_Spies_ worked them out; not saved.
struct spyRecord {
  std::array<std::array<std::int16_t, 2>, 8> spyBonus{};
};
spyRecord& spyRec(Game& g);

struct spyBonuses {
  std::int16_t spy = 0;
  std::int16_t agent = 0;
};
spyBonuses computeSpyBonuses(Game& g, int empire);
// The strength of a group of n spies.
int nSpiesBonus(int n);
// 10 for each of four spying applications known, 5 for a fifth.
int techSpyBonus(Game& g, int empire);

void resolveAssassins(Game& g);
void leaderAssassinates(Game& g, int leader);
void allocateAISpies(Game& g, int empire);
void resolvePlayerSpies(Game& g, int victim);
// A third empire in contact with both sides (and not knowing app when it is
// not -1) to blame, by the acting empire's treaty with it; framed keeps its
// value when there is none. True when any empire was considered.
bool frameAnother(Game& g, int owner, int victim, int& framed, int app);
void stealApp(Game& g, int thief, int victim, bool frame);
void destroyRandomBuilding(Game& g, int saboteur, int victim, int blamed);

// Stores a 19-byte report in the next free slot of the State's 50: the
// slot, or -1 when the block is full.
int addReport(State& s, std::span<const std::uint8_t, 19> report);
// The bytes of a turn message or report that the desync check leaves out.
void markStaleMsg(Game& g, int slot);
void markStaleReport(Game& g, int slot);

}  // namespace starmantle::game
