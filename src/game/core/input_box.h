#pragma once

// The text-entry popup: a frame with a title, a one-line text field and an
// accept button over the calling screen, editing at most 100 bytes.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

inline constexpr std::size_t kInputBoxText = 100;
inline constexpr std::size_t kInputBoxTitle = 60;
inline constexpr std::int16_t kInputBoxFieldW = 205;
// Where the popup's archive name lies in the classic data.
inline constexpr std::uint32_t kInputBoxArchiveAddr = 0x179AB8;
// The popup's help record in the classic data.
inline constexpr std::uint32_t kInputBoxHelpAddr = 0x181F88;

struct inputBox {
  std::shared_ptr<gfx::Picture> button;
  std::shared_ptr<gfx::Picture> picture;
  engine::ColorSet colors{};
  engine::ColorSet title{};
  std::string titleText;
  std::int16_t titleH = 0;
  bool remap = false;
  std::int16_t titleY = 0;
  std::int16_t buttonX = 0, buttonY = 0;
  std::int16_t fieldX = 0, fieldY = 0;
  std::int16_t x = 0, y = 0;
  std::int16_t maxChars = 0;
  std::int16_t width = 0;
  std::int16_t fieldW = 0, fieldH = 0;
  std::array<char, kInputBoxText> text{};
  std::int64_t inputField = 0, buttonField = 0;
};

using BackgroundFn = std::function<Result<void>()>;

// Shows the popup over the screen that the engine's auto function draws and
// lets the player edit text. 1 when accepted, 0 when
// cancelled; text then holds the result without leading and trailing
// spaces (on a cancel, the text as it came in).
Result<std::int16_t> inputBoxPopup(Game& g, std::string& text, std::int16_t maxChars,
                                   std::int16_t fieldWidth, const std::string& title,
                                   std::int16_t x, std::int16_t y, bool remap);
Result<void> setupInputBoxPopup(Game& g, const BackgroundFn& background);
Result<void> inputBoxFullRedraw(Game& g, const BackgroundFn& background);
void setInputBoxHelpList(Game& g);

// The text without leading and trailing spaces.
std::string trimSpaces(std::string_view s);

}  // namespace starmantle::game
