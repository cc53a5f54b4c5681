#pragma once

// The research screens: the science room that presents newly gained
// applications, the research selection (after a breakthrough, and as screen
// 36) and its technology list of one research group.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;
struct listHeader;
struct listEntry;

inline constexpr int kResearchChoiceScreen = 36;

// One research group's entry of the selection.
struct techEntry {
  std::int16_t x = 0, y = 0;
  std::uint16_t group = 0;  // 1..8
  bool selected = false;
  std::uint16_t app = 0;  // the selected line
  std::string name;
  std::int64_t radio = -1000;
  std::int16_t radioVar = 0;
  std::shared_ptr<gfx::Picture> pic;
  std::int16_t field = 0;  // 0: the entry is empty
  std::int32_t cost = 0;
  std::string costText;
  std::uint8_t napps = 0;
  std::array<std::string, 4> appNames;
  std::int16_t appX = 0;
  std::array<std::int16_t, 4> appY{};
  std::array<std::int64_t, 4> appFields{-1000, -1000, -1000, -1000};
  std::array<std::int16_t, 4> apps{};  // 0 for the placeholder line
  std::int16_t listX = 0;
};

struct techSelectState {
  std::array<techEntry, 8> entries;
  bool changing = false;
  std::int16_t scrnX = 0, scrnY = 0;
  std::uint8_t cursorColor = 0;
  std::array<engine::ColorSet, 5> colors{};
  std::int64_t firstField = -1000, lastField = -1000;
  std::array<std::uint8_t, 8> savedHyper{};
  bool showing = false;
  bool listShowing = false;
  std::int64_t radioFirst = -1000;
  // The selection's own pictures, kept while it runs.
  std::shared_ptr<gfx::Picture> panel, pointer, exit, room, science;
  std::int64_t exitField = -1000, wholeField = -1000;
  engine::AutoFunction savedRedraw;
  bool savedRedrawOn = false;
};

struct scienceRoomState {
  std::uint32_t jumbleToggle = 0;
  bool jumbleInit = false;
  bool showing = false;
  bool settled = false;
  // The room's animation and the application's, kept while the engine's
  // animation slots may point at them.
  std::shared_ptr<gfx::Picture> room, app;
};

techSelectState& techSel(Game& g);
scienceRoomState& sciRoom(Game& g);

// The science room for newly researched applications, then the research
// selection; screen 36, the selection over the screen as it was.
Result<void> techSelect(Game& g);
Result<void> techChange(Game& g);
Result<void> techSelectScreen(Game& g, bool changing);

// The selection's parts, also used by the technology list and the tests.
void initEntryPositions(Game& g);
// Fills the entries, reducing each cost by points; with an engine the
// application lines get their hidden fields. The number filled.
Result<int> initEntryData(Game& g, std::int32_t points);
// The description of an application with its cost, in a text box.
Result<void> drawApplicationDescription(Game& g, int app);
// The text at address, or at address + stride for German and + 2 stride
// for Italian.
std::string techCostFormat(Game& g, std::uint32_t address, std::uint32_t stride);

// The technology list of the entry's research group.
Result<void> techList(Game& g, techEntry& entry, bool changing);
// The list's entries: the group's unfinished fields with their standings.
void getGroupList(Game& g, listHeader& list, int group);

// The science room for the applications of the player's research field,
// one stolen application, and the applications captured with a planet.
Result<void> showOffResearchedTech(Game& g, int player);
Result<void> showOffStolenTech(Game& g, int app, int robbed);
// Opens, runs and ends a room of the archive for the applications.
Result<void> scienceRoom(Game& g, const std::string& room, std::span<const int> apps,
                         const std::string& caption);
// The archive of an application's animation: the classic format with the
// low 9 bits of the application.
Result<std::string> applicationArchive(Game& g, int app);
// The panel scrambled into the destination: the game's random state is
// left as it was found.
void jumbleBitmap(Game& g, gfx::Picture& dst, const gfx::Picture& src, int amount, int step);

}  // namespace starmantle::game
