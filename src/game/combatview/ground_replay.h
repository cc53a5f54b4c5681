#pragma once

// The ground combat replay: a decided ground battle fought again round by
// round from its forces and random state, with troop figures that walk,
// fire and die over the colony's landscape. The figures' own draws never
// change the replay. This file holds the flow and the figures' rules;
// ground_draw.h the pictures, beams, boxes and sounds.

#include <array>
#include <cstdint>
#include <memory>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;
struct groundForce;

// Figure states.
enum : std::uint8_t {
  kUnitFree = 0,
  kUnitDying = 1,
  kUnitStanding = 2,
  kUnitFiring = 3,
  kUnitMoving = 4,
  kUnitHit = 5
};

inline constexpr int kUnitsPerSide = 40;

// One troop figure.
struct gcUnit {
  std::int16_t x = 0, y = 0;
  std::uint8_t state = kUnitFree;
  std::int8_t typ = -1;
  std::uint8_t side = 0;
  std::int8_t frame = 0;
  std::int8_t beam = 0;
  std::int16_t dy = 0;
  std::uint8_t shot = 0;
  int target = 0;  // 1 + 40 x side + slot, 0 none
  int beamSnd = 0;
  int moveSnd = 0;
};

// Game.gcs, zeroed when the screen opens.
struct groundCombatScreen {
  std::array<std::array<gcUnit, kUnitsPerSide>, 2> units{};
  std::array<std::array<std::array<std::shared_ptr<gfx::Picture>, 5>, 4>, 2> anims{};
  std::shared_ptr<gfx::Picture> explosion, heart, frame;
  groundForce* A = nullptr;
  groundForce* B = nullptr;
  std::int16_t topLine = 3;
  std::int16_t ctr = 0;
  bool started = false;
  bool fast = false;
  bool titleChanged = false;
  std::int16_t lastShown = 0;
  bool showing = false;
  // Not the classic record's: the colony shown.
  int colony = 0;
};

groundCombatScreen& gcsOf(Game& g);

// Runs the replay until the player leaves; the State's random state ends as
// the replayed battle left it.
Result<void> colonyCombatScreen(Game& g, const groundForce& attacker, const groundForce& defender,
                                std::uint32_t seed, int colony);
Result<void> gcAddFields(Game& g);
void calcTopLine(Game& g);
int topLineY(Game& g);
void spatterDownStartingTroops(Game& g);
int nextTroopType(Game& g, int side);
void addInitialUnit(Game& g, int side);
void addUnit(Game& g, int side);
void reinforceUnits(Game& g, int side);
void resortUnits(Game& g, int side);
Result<void> drawTroops(Game& g);
Result<void> doUnitTurn(Game& g, gcUnit& u);
void pickNextAction(Game& g, gcUnit& u);
void doLegalMoveCheck(Game& g, gcUnit& u);
bool moveIsLegal(Game& g, gcUnit& u);
void doDeltaY(Game& g, gcUnit& u);
void forceFiringPairs(Game& g);
// One frame: drawing, figures, animation queue, then the rounds.
Result<void> drawColonyCombatScreen(Game& g);
// The rounds of one frame (step 5 of a frame), without drawing.
void groundReplayRounds(Game& g);

// The picture of a figure in its state; null when it has none.
gfx::Picture* unitPicture(Game& g, const gcUnit& u);
// The figure a target number names, or null.
gcUnit* unitByTarget(Game& g, int target);

// For the remote control: whether the replay runs.
bool groundCombatShowing(Game& g);

}  // namespace starmantle::game
