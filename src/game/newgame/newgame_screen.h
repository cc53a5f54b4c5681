#pragma once

// Screen 13, the new-game settings: five values cycled by clicking their
// pictures or labels (difficulty, galaxy size, galaxy age, empires, tech
// level), three toggles (tactical combat, random events, Veydran attacks),
// the network player's name, cancel and accept. The working values live in
// ng of Game while the screen runs and go to the settings on acceptance.
// The tech level's "Post Warp" step and the galaxy size's "Cluster" step
// (from the main menu only) are the patch options 1 and 2.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "engine/fields.h"
#include "game/newgame/services.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// A value's label box, cycling the value when it or the linked picture
// field is chosen.
struct clickThruField {
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::int64_t field = 0;   // the hidden field over the label box
  std::int64_t linked = 0;  // the hidden field over the value's picture
  const std::vector<std::string>* strings = nullptr;
  std::int16_t n = 0;
  std::int16_t* v = nullptr;
  std::uint8_t color = 0;  // 0: no frame
};

struct newGameState {
  using Pic = std::shared_ptr<gfx::Picture>;
  Pic background;
  std::array<Pic, 3> galAgeAnims;
  std::array<Pic, 5> diffAnims;
  std::array<Pic, 4> galSizeAnims;
  std::array<Pic, 7> playersAnims;
  std::array<Pic, 3> techAnims;
  // Combat, random events and Veydran toggles, cancel, accept, the frame
  // and the network name box.
  std::array<Pic, 7> anims;
  std::string hackMsg;
  std::vector<std::string> diffStrings, galSizeStrings, galAgeStrings, civStrings, oppStrings,
      combatStrings;
  std::array<std::uint8_t, 8> colors{0x79, 0x7B, 0x7A, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C};
  std::int16_t diff = 0, galSize = 0, galAge = 0, opp = 0, civ = 0, combat = 0, randomEvents = 0,
               xenonAttacks = 0;
  std::int64_t cancelField = -1000, escField = -1000, acceptField = -1000;
  std::vector<clickThruField> clickThru;
  std::int64_t helpFirst = 0;
  // The screen's own full-draw request: the background goes to the back
  // page on the next draw.
  bool fullDraw = false;
  // The network player's name being edited (8 characters and the end).
  std::array<char, 10> netName{};
};

newGameState& newGameRecord(Game& g);

// 1 accepted, 0 cancelled.
Result<int> newgameScreen(Game& g);

Result<void> reloadNewgameScreen(Game& g);
void loadNewGameStrings(Game& g);
std::pair<int, int> newGameOrigin(Game& g);
Result<void> addNewGameFields(Game& g);
void setNewGameScreenHelpList(Game& g, int techLevel);
// The help areas of the screen for a tech level, as handed to the engine.
std::vector<engine::HelpEntry> newGameHelpList(Game& g, int techLevel);
void globalsToTemps(Game& g);
void tempsToGlobals(Game& g);
Result<std::int64_t> addClickThruField(Game& g, int x1, int y1, int x2, int y2,
                                       const std::vector<std::string>& labels, std::int16_t& value,
                                       std::uint8_t color, const std::string& label, int sound,
                                       std::int64_t linked);
void evaluateClickThruFields(Game& g, std::int64_t field);
// The label a click-through field shows now ("Post Warp", "Cluster" or the
// value's own).
std::string clickThruLabel(Game& g, const clickThruField& c);
Result<void> drawClickThruFields(Game& g);
Result<void> drawNewGamePictures(Game& g);
Result<void> drawNewgameScreen(Game& g);

// The game types that play over a link: the network game (2) and the link
// game (3), which keep PlayerNum and show the name field.
bool linkedGameType(int gameType);

}  // namespace starmantle::game
