#pragma once

// The modal boxes every screen uses to tell and ask the player: the text box
// (TEXTBOX.LBX), the animated warning box (WARNING.LBX) and the yes-or-no
// confirmation box (CONFIRM.LBX), with the opening and closing steps that
// keep the screen's fields, pointer regions, help list, auto function and
// refresh mode while a box is open. Each box runs its own input loop on the
// game thread and returns once the player has answered.

#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "engine/fields.h"
#include "game/core/box_draw.h"
#include "game/core/input_box.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// Text boxes nest at most this deep.
inline constexpr int kTextBoxDepth = 4;
// Pointer regions a box keeps of the screen's list.
inline constexpr std::size_t kSavedMouseRegions = 10;

// What a box keeps of the screen under it and gives back on closing.
struct savedScreen {
  std::vector<engine::MouseRegion> mouseList;  // at most the first 10
  bool helpActive = false;
  bool drawFields = false;
  engine::AutoFunction autoFn;
  bool autoActive = false;
  engine::FieldStats fields;
};

// The box state of the run (ub of Game). Nested text boxes keep one
// savedScreen each, so an outer box gives back the screen's own pointer
// regions, help list, auto function and field drawing, not the inner box's.
struct userBoxState {
  bool confirming = false;
  bool exploding = false;
  bool textBoxing = false;
  std::string agentText;  // the text of the box last opened
  std::int64_t saveRefresh = 0;
  savedScreen messageField;  // under a confirmation or warning box
  bool messageOpen = false;
  std::array<savedScreen, kTextBoxDepth> textboxField;  // under nested text boxes
  int fieldSaveIx = 0;
  int bottomY = 0;
  int messageBoxY = 144;
  int animFrame = 0;
  int direction = 1;
  std::array<std::shared_ptr<gfx::Picture>, 3> image;
  std::shared_ptr<gfx::Picture> boxBitmap;
  std::int64_t firstField = 0;
  bool warningBox = false;
  std::int8_t globalVar = 0;
  std::string tempString;
  // The text-entry popup's record, shared by every screen that asks for a
  // name.
  inputBox box;
};

// The colour group of boxes over the current screen: 2 colony screens, 3
// information, 1 main menu, 0 elsewhere.
int getZelTextBoxBaseColors(const Game& g);

// Shows a box of the kind and sets the caller's redraw flag: 1 confirmation
// (1 yes, 0 no), 2 text box titled tempString, 3 warning box, 4 and 5 text
// boxes closed after globalVar ticks, any other a text box. -1 for all but
// a confirmation.
Result<std::int16_t> userBox(Game& g, bool& redraw, const std::string& text, int kind);

Result<void> doTextBox(Game& g, const std::optional<std::string>& title, const std::string& text,
                       int ticks);
Result<bool> confirmationBox(Game& g, const std::string& text);
Result<void> messageBoxExploding(Game& g, const std::string& text);

Result<void> textBoxStartup(Game& g);
Result<void> textBoxCleanup(Game& g);
// Closing without the page toggle: gives the screen under the innermost
// text box back. Error paths use it so that no way out leaves the box's
// fields and pointer regions in place of the screen's.
void textBoxRestore(Game& g);
Result<void> messageBoxStartup(Game& g);
void messageBoxCleanup(Game& g);

// Draws the empty text box frame for h pixels of text.
Result<BoxCorner> boxCenteredOnXY(Game& g, int h);

Result<void> textBoxGetInput(Game& g, int ticks);
Result<void> timedWaitForInput(Game& g, int ticks);
Result<void> drawAnimatingMessageBox(Game& g);
Result<void> drawConfirmBox(Game& g);
void clearMouseBuffer(Game& g);

// Text in the formatting markup through the engine's formatted printer.
Result<void> printFormattedParagraph(Game& g, int x, int y, int width, const std::string& text,
                                     int mode);
// Centred lines, a single line at y and a block of lines centred on it.
Result<void> print1OrMoreFormattedLinesCentered(Game& g, int x, int y, int width,
                                                const std::string& text);

// The open box as the remote control reports it: "box_kind" ("confirm" or
// "message") and "box" (its text), nothing when no box is open.
void agentBox(const Game& g, nlohmann::ordered_json& out);
// Classic text bytes as UTF-8 for the remote control, each byte taken as
// the character of its code.
std::string classicUtf8(std::string_view bytes);
// Whether any box is waiting for the player.
bool boxOpen(const Game& g);

}  // namespace starmantle::game
