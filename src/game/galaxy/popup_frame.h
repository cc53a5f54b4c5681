#pragma once

// The record of the popups over the main screen (mp of Game): where the
// open popup sits, and what the popup frame keeps of the screens under it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fields.h"

namespace starmantle::game {

struct mainPopups {
  std::int64_t x = 0, y = 0, width = 0, height = 0;
  bool fullDraw = false;
  std::int64_t lastScanned = -1;
  std::string showing;
  std::int64_t hiddenField = -1;
  std::vector<engine::FieldStats> fieldSaves;
  // The auto functions of the screens under open popups, innermost last.
  struct kept {
    engine::AutoFunction fn;
    bool active = false;
    std::int64_t refresh = 0;
  };
  std::vector<kept> keptAuto;
};

}  // namespace starmantle::game
