#pragma once

// The colony combat popup: after a won battle over a colony the human
// attacker chooses convert, bombard, invade or mind control; in its second
// form the popup drops the bombardment's hits one by one with explosions.
// Also the troop pictures and names that the colony screens and the ground
// replay share, and the animation queue that the popup hands on to the
// ground replay.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;
struct groundForce;
struct bombHits;

using picPtr = std::shared_ptr<gfx::Picture>;

// One queued animation.
struct flicEntry {
  std::int16_t x = 0, y = 0;
  std::int16_t frame = 0;  // the next frame to show
  picPtr pic;
  std::uint8_t once = 1;  // dropped after its last frame; 0 loops
  std::uint8_t clip = 0;  // drawn clipped to the whole screen
};

inline constexpr std::size_t kMaxFlics = 100;

// The data of the open popup, made afresh for every popup.
struct ccpData {
  std::int16_t colony = 0;
  std::int8_t att = 0;
  std::array<std::int16_t, 4> attCount{};
  std::uint8_t conv = 0;
  std::int8_t def = 0;
  std::array<std::int16_t, 4> defCount{};
  std::int16_t pop = 0;
  std::int16_t bldgs = 0;
  std::int16_t shield = -1;  // building 23, 24 or 28 standing, else -1
  bombHits* bomb = nullptr;
  const std::array<groundForce, 2>* inv = nullptr;
  std::uint32_t seed = 0;
  std::int16_t est = -1;  // bombs to come; -1 no further bombardment offered
};

// Bombing modes.
enum : std::int16_t { kBombDrop = 0, kBombHalted = 1, kBombAll = 2, kBombDone = 3 };

inline constexpr std::int64_t kNoCcpField = -1000;

// Game.ccp: one per game.
struct colonyCombatPopup {
  std::unique_ptr<ccpData> d;
  std::int16_t state = 0;  // 0 the selection popup, 1 the bombing popup
  std::int16_t ctr = 0;    // frame counter; the ground replay continues it
  picPtr bg, invade, bombard, convert, halt, mind, noMind, cancel;
  picPtr bombIcon, bldgIcon, shield, explode, bio, planet, planet2, all;
  std::vector<flicEntry> queue;
  std::int64_t cancelF = kNoCcpField, invadeF = kNoCcpField, bombardF = kNoCcpField,
               convertF = kNoCcpField, mindF = kNoCcpField, allF = kNoCcpField,
               haltF = kNoCcpField, resumeF = kNoCcpField;
  bool showing = false;
  std::int16_t bombing = 0;
  // Not the classic record's: the hits still to drop while bombing, the
  // mode the evaluation hands on, and whether Bombard was offered last.
  int hitsLeft = 0, bioLeft = 0;
  std::int16_t mode = 0;
  bool hadBombard = false;
};

colonyCombatPopup& ccpOf(Game& g);

// The popup loop for either form (state 0 selection, 1 bombing): the
// choice code 1 convert, 2 bombard, 3 invade, 4 mind control, -1 leave.
Result<int> colonyCombatPopupRun(Game& g, int state);
void updateCCPDisplayData(Game& g, ccpData& d, const std::array<groundForce, 2>& forces,
                          std::uint32_t seed, int colony, int estimate, bool converter);
Result<void> loadColonyCombatPopup(Game& g);
Result<void> loadCombatColonyPictureToScreenSeg(Game& g, int colony);
void ccpRemapColors(Game& g);
Result<void> addColonyCombatFields(Game& g, int state, int mode);
// Sets done and mode as the field asks; returns the choice code (0 none).
Result<int> evaluateColonyCombatInput(Game& g, std::int64_t field, bool& done, std::int16_t& mode);
Result<bool> playerCanMindControlColonyWithHelp(Game& g, int player, int colony);
void applyNextBombHit(Game& g, std::int16_t& mode, int& hitsLeft, int& bioLeft);
Result<void> drawColonyCombatPopup(Game& g);

// The queue: add (while fewer than kMaxFlics wait) and draw one frame on.
void queueFlic(Game& g, int x, int y, picPtr pic, bool once, bool clip);
Result<void> drawFlicQueue(Game& g);

// A player's ground troop class 0..3 (armour, marines, militia, rebels):
// its picture and its name.
Result<picPtr> playerTroopAnim(Game& g, int player, int cls, int race);
std::string playerTroopName(Game& g, int player, int cls);

// For the remote control: the open popup's buttons (label, field), empty
// while none runs.
std::vector<std::pair<std::string, std::int64_t>> colonyCombatOptions(Game& g);

}  // namespace starmantle::game
