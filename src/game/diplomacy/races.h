#pragma once

// The races screen (screen 6): the other empires in seven slots with their
// treaties and relation sliders, the human's spies posted with each of them
// as rows of icons that the mouse carries between groups, the agents at
// home, and the four actions (audience, race report, ignore, war). The spy
// groups are written back into the human's spy bytes before every
// sub-screen, every rebuild and on leaving.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "gfx/picture.h"

namespace starmantle::game {

struct Game;

// A row of equal icons in an inclusive box; step is the distance between
// icons, width the row's extent.
struct iconGroup {
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::uint16_t h = 0, width = 0, count = 0, iconW = 0, step = 0;
  std::shared_ptr<gfx::Picture> pic;
  gfx::Picture* bitmap = nullptr;  // the target, or none for the page
  bool erase = false;              // renew the bitmap before each drawing
};

inline constexpr int kRaceSlots = 7;
inline constexpr int kMaxSpies = 63;

struct raceDisplay {
  std::int16_t idx = 0;
  std::int16_t player = 0;
  bool noSlot = false;
  bool eliminated = false;
  iconGroup group;
  std::int16_t mission = 0;  // the spy byte's mission + 1; 0 unset
  std::int16_t sliderY = 0;
  std::int64_t barField = 0;
  std::string relation;
  std::int64_t spyField = 0;
  std::shared_ptr<gfx::Picture> portrait, slider, elimPic;
  std::array<std::shared_ptr<gfx::Picture>, 3> missionPics;
};

struct raceMainFields {
  std::int64_t exit = 0, audience = 0, report = 0, ignore = 0, war = 0, last = 0;
};
struct raceButtonVars {
  std::int16_t audience = 0, report = 0, ignore = 0, war = 0;
};

struct raceScreenState {
  std::array<raceDisplay, kRaceSlots> display;
  iconGroup agent;
  iconGroup mouse;
  gfx::Picture mouseBitmap = gfx::NewBlankBitmap(187, 25);
  bool inSpyMode = false;
  bool inWhoMode = false;
  std::int16_t spyXferCount = 0;
  std::int64_t agentField = 0;
  std::uint8_t netState = 0;  // 0 none, 1 asking, 2 waiting
  int netEmpire = -1;         // the empire the network box names
  std::shared_ptr<gfx::Picture> background, netBox, mouseSeg, arrowSeg, chooseCursor;
  std::array<std::string, 17> relationText;
  std::string ignoring, noContact, spyBonus, agentBonus, researchLabel, tradeLabel, givingLabel,
      receiveLabel, declareWar, netAsking, netWaitText;
  raceMainFields fields;
  raceButtonVars vars;
  std::int64_t whole = 0;  // the hidden whole-screen field
  int action = -1;         // the action button chosen while choosing an empire
  // The carried spies' source: its slot (-1 the agents) and its mission
  // when they were picked up.
  iconGroup* source = nullptr;
  int sourceSlot = -1;
  std::int16_t sourceMission = 0;
};

raceScreenState& raceRec(Game& g);

// Screen 6.
Result<void> raceScreen(Game& g);
// One frame of the screen; also its automatic drawing function.
Result<void> drawRaceScreen(Game& g);
// The groups back into the human's spy bytes.
void updateSpyStuff(Game& g);
Result<void> loadRaceTexts(Game& g);
Result<void> initRaceDisplayData(Game& g);
Result<std::string> raceTreatyText(Game& g, int empire);
// Whether the human holds Galactic Lore or the all-seeing pick.
bool playerIsOmniscient(const Game& g, int player);
// The index k of the first relation word whose step is at least
// relation + 100 (16 when none is).
int relationWord(Game& g, int relation);

// Spy icon groups.
iconGroup iconGroupFromData(Game& g, std::uint32_t address, int count,
                            std::shared_ptr<gfx::Picture> pic);
void calculateIconGroupData(iconGroup& group);
Result<void> drawIconGroup(Game& g, iconGroup& group);
// The number of icons from the one under mouse x to the row's end, 0 for an
// empty group; with colour >= 0 the highlight box (and the number when
// asked) is drawn on the current page.
int iconGroupCursorCount(const iconGroup& group, int mouseX);
Result<int> drawIconGroupCursor(Game& g, const iconGroup& group, int mouseX, int colour,
                                bool showNumber);
void moveIconGroupIcons(iconGroup& from, iconGroup& to, int n);
// Drops the carried spies onto group: at most what keeps it at 63, the rest
// stays carried (spyXferCount then holds it).
Result<void> moveSpyGroupFromMouse(Game& g, iconGroup& group);
Result<void> redrawSpyMouse(Game& g);

// Prints text centred in width from x, squeezed to fit (space width, then
// letter spacing, then smaller styles); nothing for a width below 10 or
// above 640 or a place off the page. The printer's settings are restored.
Result<void> squeezeCenteredPrint(Game& g, int x, int y, std::string_view text, int width);

// What the race report prints beside its review page: the personality (and
// objective), the allies and enemies, and the line on the empire's spies
// in the human's empire.
struct raceReportTexts {
  std::string personality;
  std::string lists;
  std::string spies;
  int spyCount = 0;
};
Result<raceReportTexts> raceReportText(Game& g, int empire);
// The race report on empire e.
Result<void> raceReportScreen(Game& g, int empire);

}  // namespace starmantle::game
