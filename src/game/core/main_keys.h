#pragma once

// The main screen's function keys, hot keys and cheat words: game options
// on Alt+F1..Alt+F8, the quick save on F10, star distances on F9, stepping
// through the player's stars (F5, F6) and ship stacks (F1, F2), the
// relocation-merge mode (F4), and the five cheat words typed with Alt held.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/error.h"
#include "game/core/state.h"

namespace starmantle::game {

struct Game;

// The cheat words in the order the main screen registers them.
enum class Cheat : int { AllTech = 0, Money = 1, Research = 2, SeeAll = 3, Score = 4 };
inline constexpr std::array<std::string_view, 5> kCheatWords = {"QUIMBLOR", "PRAXT", "VIRDU",
                                                                "GLOWMUR", "KABRU"};
// What CheatFlag records for a cheat (0: none, the score cheat marks nothing).
int cheatFlag(Cheat c);

// The settings byte of game option n (0..7); -1 for option 3, which has none.
int gameOptionByte(int option);

// The first star from current (exclusive) on, wrapping, where player has a
// colony (bit player of ColonyOwners); backwards walks down. -1 when none.
int cycleStarIcons(const State& s, int current, int player, bool backwards);

// Each star's auto-select orbit for PlayerNum: kept while it names one of
// the player's colonies, else the last colony (not an outpost) in orbit
// order decides: the player's own orbit, or -1 for another empire's.
void setAllColonyAutoSelectFlags(State& s);

// The owner of ship i (0..15). An index or owner outside the tables is the
// classic "Memory Corruption" stop: it ends the run through Fatal.
int shipOwner(const State& s, int i);

// The see-all cheat: switches PlayerNum's pick 27 and recomputes the star
// owners; true when it is now on (only switching on marks the cheater).
bool toggleSeeAll(State& s);
// The money and research cheats on PlayerNum.
void cheatMoney(State& s);
void cheatResearch(State& s);

// Which of the stacks qualifies for the player's F1/F2 stepping: given the
// first ship of every stack (the stack's index is its position), the next
// stack after current (exclusive, wrapping) whose first ship belongs to
// player with Status below 3; backwards walks down. -1 when none qualifies
// or current is -1.
int cycleStacks(const State& s, std::span<const std::int16_t> firstShips, int current, int player,
                bool backwards);

// Input codes of the engine's poll.
inline constexpr std::int64_t kKeyF1 = -1001;
inline constexpr std::int64_t kKeyAltF1 = -1101;

// Registers the cheat words as multi-key hot-key fields (the main screen's
// fields.cheats and fields.lastField).
Result<void> addCheats(Game& g);
// The function keys; leave is set when the main screen is to be left. They
// step from the system display's autoSelectStar and the fleet box's stack.
Result<void> checkFunctionKeys(Game& g, std::int64_t input, bool& leave);
// The cheat words.
Result<void> checkHotKeys(Game& g, std::int64_t input);
// Flips game option n, writes the session settings and says so in a box.
Result<void> toggleGameOption(Game& g, int option);
// The ship-stack icon after (or before) the stack variable's stack that the
// player may steer; the variable follows. -1 when there is none.
int cycleShipIcons(Game& g, std::int16_t& stack, bool backwards);
// Tells the human at the machine which other empires have cheated.
Result<void> warnAboutCheatingPlayers(Game& g);

}  // namespace starmantle::game
