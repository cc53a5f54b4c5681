#pragma once

// Screen 8, the game popup: the in-game menu over the galaxy map with its
// four pages (0 the main page, 1 the options, 2 load, 3 save), the slide in
// and out, the volume sliders that act at once, and the settings file
// written when it closes. The load page also serves the main menu's Load.
// Also two helpers many screens use: the fade into a freshly drawn screen
// and the right-click help lists of the classic data.

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

inline constexpr int kPopupPictures = 25;
inline constexpr int kSlots = 10;
inline constexpr int kOptionRows = 13;
inline constexpr std::int64_t kNoField = -1;
inline constexpr std::int64_t kAbsentField = -1000;

// The pages by their screenData[0] value.
enum GamePopupPage : int { kMainPage = 0, kOptionsPage = 1, kLoadPage = 2, kSavePage = 3 };

// Kinds of gamePopupUserBox.
enum PopupBoxKind : int { kPlainBox = 0, kConfirmBox = 1, kWarningBox = 3 };

// Slot statuses (checkForSavedGames).
enum SlotStatus : std::uint8_t {
  kSlotValid = 0,
  kSlotMissing = 1,
  kSlotInvalid = 2,
  kSlotNetwork = 3
};

// The popup's working record (gp of Game), made anew at every opening.
struct gamePopupState {
  std::array<std::shared_ptr<gfx::Picture>, kPopupPictures> anims;
  bool pushedUp = false;
  std::array<std::int32_t, kSlots> stardates{};
  std::int64_t loadBtn = 0, saveBtn = 0, quitBtn = 0, newBtn = 0, optionsBtn = 0, returnBtn = 0;
  std::array<std::int64_t, kSlots> slotFields{};
  std::int64_t debugField = 0;
  std::array<std::int64_t, kOptionRows> optBoxes{};
  std::int64_t optionsOK = 0;
  std::int64_t cancelBtn = 0;
  std::int64_t escField = 0;
  std::int64_t wholeField = 0;
  std::int16_t music = 0, sfx = 0;
  std::int16_t musicOn = 0, sfxOn = 0;
  std::array<std::int64_t, kSlots> slotLines{};
  std::array<std::int16_t, kOptionRows> options{};
  std::array<std::uint8_t, kSlots> status{};
  std::array<std::uint8_t, kSlots> gameTypes{};
  std::int64_t loadOK = 0, saveOK = 0;
  engine::ColorSet normal{}, highlight{};
  std::array<std::int64_t, kOptionRows> optLabels{};
  std::int16_t language = 0;
  std::int64_t musicField = 0, sfxField = 0;
  bool darkButtons = false;
  std::int64_t baseX = 0, baseY = 0;
  std::array<std::string, 12> months;
  std::string emptySlot;
  std::array<std::string, kSlots> dates;
  std::array<std::string, kSlots> stardateStr;
  // The first 46 bytes of each slot's file (none when it cannot be read),
  // read once per page build by setUpLoadSavePopup.
  std::array<std::optional<Bytes>, kSlots> heads;
  bool headsRead = false;
  gfx::Picture* toBitmap = nullptr;  // the slide picture while it is made
  bool escaped = false;              // the main page ended by escField
};

// Screen 8.
Result<void> gamePopup(Game& g);

// The popup's record, made on first use.
gamePopupState& popupState(Game& g);

void resetGamePopupFields(Game& g);
Result<void> loadGamePopupPictures(Game& g);
void setCurrentGameOptionFlags(Game& g);
void updateGameSettings(Game& g);
Result<void> addGamePopupFields(Game& g);

Result<bool> doMainGamePopup(Game& g);
void setMusicForGamePopup(Game& g);
void setSoundForGamePopup(Game& g, bool testSound);
Result<void> drawMainGamePopup(Game& g);
Result<void> drawClippedSlider(Game& g, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                               std::int64_t y2);
Result<void> animateGamePopup(Game& g, gfx::Picture& pic, std::int64_t start, int direction,
                              int kind);
// Page drawing primitives: into the slide picture while it is made, else
// onto the current page.
Result<void> drawPic(Game& g, std::int64_t x, std::int64_t y, gfx::Picture& pic);
Result<void> printText(Game& g, std::int64_t x, std::int64_t y, std::string_view text);

// A box shown from the popup: 0 a text box, 1 a confirmation (its yes is
// the answer), 3 the warning box; any other kind shows nothing.
Result<bool> gamePopupUserBox(Game& g, const std::string& text, int kind);
Result<void> restoreAfterRefusal(Game& g);
// The popup's backdrop: the main screen on the off page, kept on the back
// page for the stencil refresh.
Result<void> gamePopupBackdrop(Game& g);

// n help records of 10 bytes at a classic address: record number, x1, y1,
// x2, y2 as signed 16-bit values; the regions moved by (dx, dy).
std::vector<engine::HelpEntry> helpListAt(Game& g, std::uint32_t address, int n, int dx = 0,
                                          int dy = 0);
void setGamePopupHelpList(Game& g, std::uint32_t address, int n);

// The fade into a freshly drawn screen in palette n.
Result<void> fadeIntoScreen(Game& g, const std::function<Result<void>()>& draw, int palette);

// The options page.
Result<bool> doOptionsGamePopup(Game& g);
Result<void> drawOptionsGamePopup(Game& g);
// The hint of an option row ("(ALT_F5)"), empty for a row without one.
std::string optionHint(Game& g, int row);

// The load and save pages.
struct LoadResult {
  bool close = false;
  bool loaded = false;
};
Result<LoadResult> doLoadGamePopup(Game& g);
Result<bool> doSaveGamePopup(Game& g);
Result<void> drawLoadSaveGamePopup(Game& g);
void setUpLoadSavePopup(Game& g);
void getSavedGameDescriptions(Game& g);
void getSaveGameDateStrings(Game& g);
void getStarDateStrings(Game& g);
void checkForSavedGames(Game& g);
std::uint8_t gameTypeFromSavedGame(Game& g, int slot);
std::string defaultSaveDescription(Game& g);
void loadMonthNames(Game& g);
void embedSelectedSlot(Game& g);
void embedSpecialColorCodes(std::span<std::uint8_t> buffer);
void removeEmbeddedSpecialCodes(std::span<std::uint8_t> buffer);
void copyCString(std::span<std::uint8_t> destination, std::string_view source);
Result<void> badGameFileMessage(Game& g, int status, int slot);
struct PopupColors {
  engine::ColorSet normal{}, highlight{};
};
PopupColors gamePopupColors(Game& g, int style);

// The date text of a file time through the classic date format
// ("%3s %2d, %-4d  %2d:%2d"): "Mar  9, 2026  09:05".
std::string saveDateString(std::string_view format, const std::array<std::string, 12>& months,
                           const std::tm& t);
// The stardate text: 35004 gives prefix + "3500.4"; below 0 "* INVALID *".
std::string starDateString(const std::string& prefix, std::int32_t stardate);

// The main menu's load screen.
Result<bool> doMainmenuLoadScreen(Game& g);
Result<LoadResult> mainmenuLoadGamePopup(Game& g);
Result<void> loadMainmenuLoadGamePopup(Game& g);

}  // namespace starmantle::game
