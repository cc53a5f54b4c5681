#pragma once

// The record of the popups over the main screen (mp of Game): the popup
// frame's nesting, what it keeps of the screens under open popups, where
// the open popup sits, and the working values of the popups that share it
// (discovery, special info box, officers, planet choice).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/fields.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct mainPopups {
  // The planet-choice popup waits for a choice.
  bool agentSelecting = false;
  // Popups open on the frame: 0, 1, or 2 (one over another); only two
  // levels are held.
  int autofunctionCtr = 0;
  // The field tables of the screens under open popups, innermost last.
  std::vector<engine::FieldStats> fieldSaves;
  // The redraw of the screen under the first popup, and the first popup's
  // while a second stands over it.
  engine::AutoFunction saved, saved2;
  // The popup's next draw redraws its backdrop first.
  bool fullDraw = false;
  // The popup does not stand over the main screen's map.
  bool explodeOff = false;
  std::int64_t popupW = 0, popupH = 0;
  // One-shot: the next setup draws the backdrop only once.
  bool noFlicker = false;
  std::int64_t refreshMode = 0;
  std::int64_t x = 0, y = 0;  // the popup picture's top left corner
  std::int16_t starN = 0;
  int sysDispStar = 0;
  int officer = 0;
  // The officer popup's text: 0 a level gained, 1 a marooned hero joins,
  // 2 a marooned hero cannot join.
  int levelState = 0;
  std::int64_t hiddenField = -1;
  std::int64_t lastScanned = -1;
  // The popup that runs, for the remote control; empty when none.
  std::string showing;
  // The leader popups: the picture, portrait, skill icons and buttons, the
  // hire popup's buttons (-1000 absent), its player (-1 while closed) and
  // state, the leaders screen's message, and the right-click regions over
  // the skill lines with their skills.
  bool onOfficerScreen = false;
  int playerN = -1, fieldState = 0;
  std::shared_ptr<gfx::Picture> bg, officerPic, rejectPic, hirePic;
  std::array<std::shared_ptr<gfx::Picture>, 27> skillIcons{};
  std::int64_t reject = -1000, hire = -1000;
  std::string hireMsg;
  std::array<std::int64_t, 5> helpFields{};
  std::array<int, 5> helpSkills{};
  // Set while a popup draws a leader's data block (no list header then).
  bool offscreenAskForHirePopup = false;
  // The star special the discovery or special popup shows (0 none, 8 a
  // marooned hero), and its info box's frame, animation and description,
  // loaded on first use in a popup.
  std::int8_t special = 0;
  std::shared_ptr<gfx::Picture> specialFrame, specialAnim;
  std::string specialDesc;
  // The planet-choice popup: 2 while it chooses a planet for troops.
  int selectionState = 0;
  bool usingColonyShip = false;
  std::int64_t closeField = -1;
};

}  // namespace starmantle::game
