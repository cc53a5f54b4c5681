#pragma once

// The slider popup: a number picked in a range with a slider, minus and
// plus buttons, Cancel and OK, over the main screen; and screen 35, the
// freighter scrapping that asks it how many freighters go.

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// The popup's record (slider of Game).
struct sliderPopup {
  std::int16_t min = 0, max = 0;
  std::int16_t value = 0;  // -1 after Cancel
  std::string msg;
  std::shared_ptr<gfx::Picture> bg, minusPic, plusPic, cancelPic, okPic;
  std::int64_t minus = 0, plus = 0, cancel = 0, ok = 0, scroll = 0;
};

Result<void> loadSliderPopup(Game& g);
// Shows the popup and returns the chosen value, or -1 after Cancel. max must
// exceed min.
Result<std::int16_t> sliderPopupDialog(Game& g, std::int16_t min, std::int16_t max,
                                       std::int16_t start, const std::string& question, int star);
Result<void> addSliderFields(Game& g);
Result<void> drawSliderPopup(Game& g);
// The knob's offset from the slider's left end.
std::int64_t sliderKnob(std::int16_t value, std::int16_t min, std::int16_t max);

// Screen 35.
Result<void> scrapFreighters(Game& g);
// The freighters the human player may scrap: those not tied up by
// colonists in transit.
int nFreightersPlayerCanScrap(const Game& g);

}  // namespace starmantle::game
