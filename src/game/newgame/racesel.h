#pragma once

// The race selection screen, the emperor-name and banner-colour popups that
// close the choice of a race, and the custom-race screen that the
// selection opens. They work on raceSelect(g) (race_select.h) and fill the
// player record it points to.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/error.h"
#include "game/newgame/services.h"

namespace starmantle::save {
struct Player;
}

namespace starmantle::game {

struct Game;

// Where the race selection's pictures are named in the classic data.
inline constexpr std::uint32_t kRaceSelArchive = 0x178F59;

// The race selection (services.h: raceSelectionScreen).
Result<void> reloadRaceSelectionScreen(Game& g);
Result<bool> netRequestRace(Game& g, int race);
// Answers the 14th race field: custom mode, or the last custom race in it.
// fields are the 14 race fields (the 14th may be replaced), done is set
// when a custom race was finished, rebuild redraws the background and adds
// the cancel field and the 14 buttons again.
Result<void> customRaceButton(Game& g, std::span<std::int64_t> fields, bool& done,
                              const std::function<Result<void>()>& rebuild);
void copyRaceName(Game& g, int race);
Result<void> drawRaceSelectionScreen(Game& g);
Result<void> drawRaceSpecials(Game& g, const std::array<std::uint8_t, 8>& colours);
// The specials of a race record in level form: attributes with their
// values, abilities, then the government, joined as a list.
Result<std::string> raceSpecialsText(Game& g, std::span<const std::int8_t> record);
void setRaceSelectHelp(Game& g);
Result<void> addRaceButtons(Game& g, std::span<std::int64_t> fields, int n);
Result<void> raceSelectionBackground(Game& g);
Result<void> raceSelectionBackgroundPage(Game& g);

// The emperor's name: one draw 1..8 picks the race's suggestion, which the
// player edits; true when accepted. name is written either way.
Result<bool> namingPopup(Game& g, std::array<std::uint8_t, 20>& name, int race);
Result<void> drawNamingPopup(Game& g);
// Suggestion k (1..8) of the race's emperor names.
Result<std::string> suggestedEmperorName(Game& g, int race, int k);
// The banner colour; true when one was taken (its colorFlag then set).
Result<bool> flagScreen(Game& g, std::uint8_t& colour);
Result<void> drawFlagScreen(Game& g);
struct bannerPlace {
  int x = 0, y = 0;
};
// The top left of colour c's banner field.
bannerPlace bannerAt(int c);

// The custom-race screen on raceSelect(g).player, whose Picks are in level
// form; true when the race was finished, false on Escape.
Result<bool> racialOptionScreen(Game& g);
// One input; previous is button as it stood before it. True when finished.
Result<bool> racialOptionInput(Game& g, std::int64_t input,
                               const std::array<std::int16_t, 10>& previous);
Result<void> addRaceOptionsFields(Game& g);
// One option line: its text, dots and cost in column 0..2.
Result<void> optLine(Game& g, int column, int y, int text, int costIndex, bool dotsFirst);
// The accept button's end: the emperor's name, the banner, the race's name
// and lastrace.rac. True when finished.
Result<bool> finishCustomRace(Game& g);

}  // namespace starmantle::game
