#pragma once

// The credits that scroll up a window of the main menu's picture: lines of
// a left text, a leader of dots and a right text, read from a credits
// archive chosen by the language setting, lit brighter as they enter at the
// bottom of the window and dimmed as they leave at its top.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::engine {
class Engine;
}
namespace starmantle::gfx {
class Picture;
}
namespace starmantle::lbx {
class Archive;
}

namespace starmantle::game {

// The credits window: lines are drawn at x 66 and clipped to it.
inline constexpr int kCreditsX1 = 66;
inline constexpr int kCreditsY1 = 179;
inline constexpr int kCreditsX2 = 354;
inline constexpr int kCreditsY2 = 422;
inline constexpr int kCreditsLine = 14;    // pixels between lines
inline constexpr int kCreditsWidth = 289;  // the bitmap a line is printed into
inline constexpr int kCreditsPause = 10;   // passes before a scroll starts

struct credits {
  std::vector<std::pair<std::string, std::string>> lines;
  std::int32_t y = kCreditsY2;  // screen y of the first line's top
  std::int16_t delay = 0;
  std::int16_t style = 0;
  std::uint8_t column = 0;  // where the dot leader ends; the right text starts 4 further
  std::uint8_t spacing = 0;
  bool enabled = false;
  std::shared_ptr<gfx::Picture> bitmap;
};

// One language's credits: the archive name's classic address and layout.
struct creditsLayout {
  std::uint32_t archive = 0;
  std::uint8_t column = 0;
  std::int16_t style = 0;
  std::uint8_t spacing = 0;
};
// The layout of language byte n; a value above 4 counts as 0.
creditsLayout creditsFor(int language);

// The classic addresses of the three colour sets (the line entering at the
// bottom, the lines between, the line leaving at the top) and of the
// leader text.
inline constexpr std::uint32_t kCreditsEntering = 0x80ACC;
inline constexpr std::uint32_t kCreditsMiddle = 0x80AD4;
inline constexpr std::uint32_t kCreditsLeaving = 0x80ADC;
inline constexpr std::uint32_t kCreditsLeader = 0x1796A6;

// The colour sets and the leader text that drawing uses.
struct creditsLook {
  engine::ColorSet entering{}, middle{}, leaving{};
  std::string leader = ".";
};

// The classic C conversion: leading blanks, one sign, decimal digits up to
// the first other byte; no digits give 0.
std::int32_t atoi(std::string_view text);

// Reads the lines from entry 0 of a credits archive (a record table: record
// 0 the line count, records 2i + 1 and 2i + 2 line i's texts) and starts the
// scroll. update runs between the lines, as the engine update does.
Result<void> readCredits(credits& c, const lbx::Archive& archive,
                         const std::function<void()>& update = {});

// The scroll starts again at the bottom after a pause.
void resetCredits(credits& c);

// One scroll step and the drawing of every line on the current page, with
// the engine's printer.
Result<void> drawCredits(engine::Engine& e, credits& c, const creditsLook& look);

// Prints line i into a bitmap with the engine's printer as drawCredits set
// it up; nothing when the picture is not a bitmap or i names no line.
Result<void> copyCreditStringToBitmap(engine::Engine& e, const credits& c, std::size_t i,
                                      gfx::Picture& bitmap, std::string_view leader);

}  // namespace starmantle::game
