#pragma once

// Button pictures that a person can read: a plate with a rim and its
// label, in looks that differ in every pixel of the face.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace starmantle::fakegame {

class Typeface;

// The typeface of the pictures being written, for the writers that label
// pictures without being handed one: the face given while an object of
// this class lives.
class TypefaceInUse {
 public:
  explicit TypefaceInUse(const Typeface& face);
  ~TypefaceInUse();
  TypefaceInUse(const TypefaceInUse&) = delete;
  TypefaceInUse& operator=(const TypefaceInUse&) = delete;

 private:
  const Typeface* was_;
};
const Typeface& typeface();

// How a plate looks: its face, rim and label colours (no shadow when 0),
// and whether the label sits a pixel lower right, as pressed.
struct PlateLook {
  std::uint8_t face, rim, ink, shadow;
  bool lowered = false;
};

// The looks of a button as it rests, pressed (or switched on) and greyed,
// in colours that stay apart under every synthetic palette.
inline constexpr PlateLook kResting{44, 200, 252, 8};
inline constexpr PlateLook kPressed{176, 252, 16, 0, true};
inline constexpr PlateLook kGreyed{96, 112, 124, 0};
// The tactical combat's palette blacks out colours 144 to 175 and gives
// the ships and planets theirs below 32 and from 208 to 223: its buttons
// and panels keep to colours it leaves alone.
inline constexpr PlateLook kCombatResting{40, 196, 192, 0};
inline constexpr PlateLook kCombatPressed{192, 252, 40, 0, true};

// Draws a w x h plate at (x, y) of a grid pw wide (ph high) with the label
// centred in it, in the size that fits (at most ppem pixels to the em).
void drawPlate(Bytes& px, int pw, int ph, int x, int y, int w, int h, const Typeface& face,
               std::string_view label, const PlateLook& look, int ppem = 11);

// A w x h button picture with its label: frame 0 as it rests, frame 1
// pressed (lit, the label a pixel lower right), and with greyed a third
// frame, the button unavailable.
Bytes buttonPicture(const Typeface& face, int w, int h, std::string_view label,
                    bool greyed = false);

// The same in looks of the screen's own palette.
Bytes buttonPicture(const Typeface& face, int w, int h, std::string_view label,
                    const PlateLook& resting, const PlateLook& pressed);

// The grid of one plate alone, w x h.
Bytes plateGrid(const Typeface& face, int w, int h, std::string_view label,
                const PlateLook& look, int ppem = 11);

}  // namespace starmantle::fakegame
