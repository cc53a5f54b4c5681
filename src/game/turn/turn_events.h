#pragma once

// Random events, their choice and start (turn step Determine_Event_): the
// roll, up to five tries at a kind, the empire it concerns, the checks of
// each kind and the start that records it in the kind's event slot. And
// the slot tests that the colony screens and other steps share.

#include <cstdint>
#include <vector>

namespace starmantle::game {

struct Game;
struct State;

// An event slot: 9 bytes per kind in the State's EventData.
inline constexpr int kEventKinds = 36;
inline constexpr int kEventPlayer = 0;
inline constexpr int kEventStatus = 1;
inline constexpr int kEventCounter = 2;
// The three 16-bit words of a slot.
inline constexpr int kEventTarget = 0;
inline constexpr int kEventValue = 1;
inline constexpr int kEventStartValue = 2;

inline constexpr std::uint32_t kGoodEventTable = 0x180E84;  // 36 bytes

// A slot runs while its status is 2, 4 or 6.
bool evActive(const State& s, int kind);
std::int16_t evWord(const State& s, int kind, int word);
void setEvWord(State& s, int kind, int word, int value);
// Turns since the game began: Stardate - 35000.
std::int32_t deltaStardate(const State& s);
// The colony's research output.
std::int16_t colonyResearchPoints(const State& s, int colony);
// The running event kind that touches the colony or the star, or -1.
int colonyHasEvent(const State& s, int colony);
int starHasEvent(const State& s, int star);
// Every empire with the luck pick gathers a turn toward a good event.
void updateLuckyPlayersEvents(State& s);

bool eventGood(Game& g, int kind);
bool hyperspaceFlux(Game& g);

void determineEvent(Game& g);
int determineLuckyPlayersEvents(Game& g);
int getEventVictim(Game& g, bool good);
bool playerHasBadEvent(Game& g, int player);

// Uniform picks: every candidate costs one draw.
int pickRandomColony(Game& g, int player, bool passOverBuilding9);
int pickRandomPlayerInContact(Game& g, int player);
int pickRandomShip(Game& g, int player);
int pickRandomStar(Game& g, int player);
int pickCompletelyRandomStar(Game& g);

enum class planetTest { climateBelow8, climateAbove1, mineralsAbove3, mineralsBelow4 };
int eventColony(Game& g, int player, bool passOverBuilding9, bool fallBack, planetTest test);

std::int16_t eventPirateActivityStrength(Game& g, int star);
// The weapon the derelict gives the empire, then the shield it lacks: 0, 1
// or 2 technology applications.
std::vector<std::int16_t> getDerelictApplications(Game& g, int player);

struct wormholeResult {
  bool done = false;
  int moved = 0;
  int star = -1;
};
// One of the empire's fleets in flight arrives at once.
wormholeResult doWormholeEvent(Game& g, int player);
void eventCheckPlanetWarning(Game& g);

void startEvent(Game& g, int kind, int player, const std::vector<std::int16_t>& apps, int other,
                int ship, int colony, int moved, int star);

}  // namespace starmantle::game
