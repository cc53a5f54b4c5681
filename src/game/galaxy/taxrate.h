#pragma once

// The tax-rate popup of the main screen's treasury field: six rate buttons
// (0 to 50 percent) and OK over the main map. Every choice takes effect at
// once, so the map behind shows the new income.

#include <array>
#include <cstdint>
#include <memory>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// The popup's working record (tax of Game, made on first use).
struct taxPopup {
  std::array<std::shared_ptr<gfx::Picture>, 6> rates;  // MAINPUPS.LBX 62..67
  std::shared_ptr<gfx::Picture> ok;                    // 68
  std::shared_ptr<gfx::Picture> bg;                    // 69, drawn at (0, 0)
  std::int64_t okF = -1000;
  std::array<std::int64_t, 6> rateF{-1000, -1000, -1000, -1000, -1000, -1000};
  std::int16_t rate = 0;  // percent; the rate buttons' group variable
};

Result<void> taxRatePopup(Game& g);
Result<void> loadTaxRatePopup(Game& g);
Result<void> addTaxRateFields(Game& g);
Result<void> drawTaxRatePopup(Game& g);
// One input; done is set by OK.
void evaluateTaxRateInput(Game& g, std::int64_t input, bool& done);

}  // namespace starmantle::game
