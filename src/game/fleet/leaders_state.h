#pragma once

// The leaders screen's working record (`off` of Game): its mode, the
// chosen leader, star and ship, the flashing of the chosen star, the field
// numbers of one pass, every leader's post at the screen's opening, the
// portraits, the skill texts of the language and the screen's pictures.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

inline constexpr int kOfficerSlots = 4;
inline constexpr int kSkillTexts = 27;

// The leaders screen's modes (`buttonMode`).
enum officerMode : std::int8_t {
  kOfficerNormal = -1,
  kOfficerHire = 0,
  kOfficerPool = 1,
  kOfficerDismiss = 2,
};

// The field numbers of one pass; -1000 when a field was not added.
struct offFields {
  std::int64_t hire = -1000, cancel = -1000, shipLdrs = -1000, colLdrs = -1000, ret = -1000;
  std::array<std::int64_t, kOfficerSlots> names{-1000, -1000, -1000, -1000};
  std::array<std::int64_t, kOfficerSlots> pics{-1000, -1000, -1000, -1000};
  std::int64_t up = -1000, down = -1000, next = -1000, prev = -1000, scroll = -1000;
};

using offPicture = std::shared_ptr<gfx::Picture>;

struct offScreen {
  std::int8_t buttonMode = kOfficerNormal;
  std::int8_t selected = -1;   // the chosen leader
  std::int8_t scanned = -1;    // the listed leader under the mouse
  std::int16_t offpopSel = -1;  // the chosen big ship icon
  std::int16_t starShown = -1;  // colony view: the star on the system display
  std::int16_t starChosen = -1;  // colony view: the star chosen as a post
  std::uint8_t flashValue = 2, flashIncr = 0;
  std::int8_t flashDir = 1;
  std::uint8_t skipShips = 0;
  std::uint8_t fullDraw = 0;
  std::uint8_t drawToBack = 0;
  std::int16_t nOfficers = 0;
  std::int64_t dismissBtn = -1000, poolBtn = -1000;
  std::array<std::int64_t, 5 * kOfficerSlots> skillHelp{};
  std::array<std::int64_t, 5 * kOfficerSlots> skillOf{};
  std::array<std::int16_t, 67> origStar{}, origShip{};
  offFields fields;
  std::array<offPicture, 2 * kOfficerSlots> ldrpict;
  std::array<std::string, kSkillTexts> skillNames, skillDescs;
  std::int16_t skillTextLanguage = -1;  // the language of the loaded texts, -1 none
  offPicture background, fleet, colony, colBtn, shBtn, upBtn, dnBtn, prevBtn, nextBtn, hireBtn,
      poolBtnPic, dismissPic, retBtn, cancelHire, hireReplace, dullHire, dullPool, dullDismiss,
      normalWindow, brightWin;

  // Answers the screen's boxes and the hire popup instead of the player
  // when set (tests); absent in play. box gets the text and the box kind
  // and answers as officerScreenUserBox does; hire answers whether the
  // offered leader was hired.
  std::function<Result<std::int16_t>(const std::string& text, int kind)> box;
  std::function<Result<bool>(int leader)> hire;
};

}  // namespace starmantle::game
