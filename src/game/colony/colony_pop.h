#pragma once

// A colony's colonists as the colony screens show and move them: counts by
// job, class, race and conquest; their pictures and descriptions; the
// population panel's rows (drawn, given fields, measured, hit-tested); the
// cluster of like colonists lifted with the mouse and dropped on a job row
// or another colony (at once within a star system, as settlers in transit
// between stars); and one colonist's change of job with its limits.
//
// The values the screens share are col of Game (colony_screen_state.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "game/colony/colony_screen_state.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

inline constexpr int kMaxColonists = 42;

// Class 4 androids, 3 the special class, 2 every race.
int colonistClass(std::uint32_t word);

// The classic initial values of the colonist statics.
void initColonyStatics(Game& g);

// In-place colonists matching every filter; -1 matches all. race is a
// player's Race (androids and the special class never match one).
int sumColonists(Game& g, int colony, int job, int cls, int race, int conquered);

// RACEICON.LBX pictures: mode 0 and 2 a race's job pictures, 3 and 4 the
// androids'; nullptr for any other mode.
Result<std::shared_ptr<gfx::Picture>> peopleAnim(Game& g, int job, int mode, int race);
Result<std::shared_ptr<gfx::Picture>> colonyPopAnim(Game& g, int colony, int colonist);
std::string colonyPopString(Game& g, int colony, int colonist);

// A panel row's record, held by the screen that shows it.
struct popRowRef {
  std::int16_t* list = nullptr;  // 42 colonist indices in drawing order
  std::int16_t* last = nullptr;  // index of the last entry
  std::int16_t* x = nullptr;     // the row field's x position
  int* field = nullptr;          // the row's field number
};
enum popMode : int {
  kPopDraw = 0,
  kPopField = 1,
  kPopMeasure = 2,
  kPopAtField = 3,
  kPopAtMouse = 4
};
// A panel row of job (-1 all three) from x0 to x1 at y: the colonist found
// by modes 3 and 4, else -1.
Result<int> doColonyInfoPopStuffForPop(Game& g, int colony, int job, int mode, int x0, int y,
                                       int x1, bool shadowFarmers, const popRowRef& row);
Result<std::shared_ptr<gfx::Picture>> createShadowFarmer(Game& g);
Result<void> drawPopDark(Game& g, int x, int y, int colony, int colonist);

bool popsIdentical(Game& g, int colony, int colonist, int colony2, int colonist2);
Result<void> getCluster(Game& g, int colony, int colonist);
void clearCluster(Game& g);
Result<void> drawCluster(Game& g, int x, int y);
Result<void> resetFieldMode(Game& g);
Result<bool> giveColonistNewJob(Game& g, int colony, int colonist, int job);

// What stands against a colonist moving from one colony to another.
struct settleCheck {
  bool ok = false;
  bool foreignTarget = false, sourceBlockaded = false, sourceStarEvent = false,
       sourceColonyEvent = false, targetOutpost = false, lastColonist = false, conquered = false,
       tooFewFreighters = false, settlersFull = false, noRoom = false, targetBlockaded = false;
  int eta = 0;
};
settleCheck popTriesToSettle(Game& g, int colony, int colonist, int target);
// Turns for a settler between two stars: at most 15.
int settlerETA(Game& g, int player, int star, int star2);
void settlePop(Game& g, int colony, int colonist, int target);
// Drops the lifted cluster on the target colony, onto a job (-1 keeps each
// colonist's job).
Result<void> sendCluster(Game& g, int target, int job);

// The hooks through which the colonist operations tell and ask.
colonyPopHooks& popHooks(Game& g);
// A message box (an empty title: none) and a yes-or-no question through
// the hooks, else the game's boxes; without an engine nothing is shown and
// the answer is no.
Result<void> colonyMessage(Game& g, const std::string& title, const std::string& text);
Result<bool> colonyAsk(Game& g, const std::string& text);
// A warning box, through the hooks likewise.
Result<void> colonyWarning(Game& g, const std::string& text);

}  // namespace starmantle::game
