#pragma once

// The main screen's working record (ms of Game), shared by nearly every
// screen of the game: its pictures, the view's working values, the state of
// the automatic next turn, what lies under the mouse, and the field handles.
// Lives for the run; dorvinDefaults resets it for every new or loaded game.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

// A main-screen field handle that names no field.
inline constexpr std::int64_t kNoMainField = -1000;

// The main screen's field handles; kNoMainField when absent.
struct mainScreenFields {
  std::int64_t game = kNoMainField, next = kNoMainField, zoomIn = kNoMainField,
               zoomOut = kNoMainField, colonies = kNoMainField, planets = kNoMainField,
               fleets = kNoMainField, leaders = kNoMainField, races = kNoMainField,
               info = kNoMainField, treasury = kNoMainField, commandPoints = kNoMainField,
               food = kNoMainField, freighters = kNoMainField, resrch = kNoMainField,
               exitGame = kNoMainField, grid = kNoMainField, whole = kNoMainField,
               debug = kNoMainField;
  std::array<std::int64_t, 5> cheats{kNoMainField, kNoMainField, kNoMainField, kNoMainField,
                                     kNoMainField};  // the cheat words
  std::int64_t lastField = kNoMainField;  // the last field kept when the map fields are rebuilt
};

using picturePtr = std::shared_ptr<gfx::Picture>;

// The zoom box of zoom mode: where it stands, the bright map it shows and
// its colour cycle.
struct zoomBox {
  std::int16_t zoomBoxX = 0, zoomBoxY = 0;
  picturePtr tempBitmap;  // the map window captured when zoom mode began
  std::uint8_t zoomBoxColorInc = 0;
  std::uint8_t zoomBoxCounter = 0;  // frames since the cycle last turned
  std::int8_t zoomBoxIncrement = 1;
};

// The small galaxy map: the main screen's box 1 and the maps of the colony,
// summary, fleet, leaders and diplomacy screens.
struct galaxyMapState {
  std::int16_t width = 160, height = 117;  // the main-screen box's map area
  std::int16_t gridX = 0, gridY = 0;       // the cell of a grid press
  std::int64_t gridField = kNoMainField;
  std::vector<std::int64_t> starField;        // one field per star, kNoMainField none
  std::array<picturePtr, 11> starSeg;         // GSTAR.LBX 1..11, by dot colour
  std::array<picturePtr, 11> summaryStarSeg;  // loaded by the planet summary
  std::array<picturePtr, 11> colsumStarSeg;   // loaded by the colony screens
  std::array<picturePtr, 11> fleetStarSeg;    // loaded by the fleet screens and the audiences
  std::uint8_t starAnimCount = 0;
  picturePtr boxPict;
  bool colonyPalette = false;  // a colony screen's palette is up
};

struct mainScreenState {
  // BUFFER0.LBX entries 1..12 in this order; fleetBoxSelection is never
  // drawn, darkenedTurnButton covers the turn button in automatic turns.
  picturePtr gameButton, nextButton, coloniesButton, planetsButton, fleetsButton, zoomInButton,
      zoomOutButton, leadersButton, racesButton, infoButton, fleetBoxSelection, darkenedTurnButton;
  std::array<picturePtr, 8> playerLights;  // BUFFER0.LBX 265..272, by banner colour
  std::array<std::uint8_t, 8> requestFrame{};
  // Picture 4n + z: nebula n at zoom level z.
  std::array<picturePtr, 16> nebulaPict;
  // The parallax star backgrounds' offsets; X 0..639, Y 0..479.
  std::int16_t farX = 0, farY = 0, midX = 0, midY = 0, nearX = 0, nearY = 0;
  // The next main-screen draw rebuilds the whole picture and copies it to
  // the back page.
  bool drawToBack = false;
  // The next mini main-screen draw leaves the back page alone (one-shot).
  bool dontDrawToBack = false;
  bool drawFleetScreenToBack = false;
  bool fadeInFlag = false, forceFade = false;
  // A ship palette was reloaded: fadeIntoScreen shows at full colour at once.
  bool alreadyFaded = false, reloadedShipPalette = false;
  bool atLeastOneReport = false, atLeastOneTacticalCombat = false;
  // The stardate whose start-of-turn reports last ran; 0 after a load.
  std::uint32_t stardateAtBegOfTurn = 0;
  int previousReport = 0;
  bool nextTurnHit = false;
  // The automatic next turn: while checkNextTurnExitField is set a held
  // button may stop it (autoTurnExit).
  bool checkNextTurnExitField = false, autoTurnExit = false, inAutoNextTurnMode = false;
  std::uint8_t mouseClockImageNum = 0;
  std::uint8_t cheatWarnMask = 0;  // bit p: human p is still to be warned of cheaters
  bool gnnShowing = false, replyShowing = false;
  std::int16_t oldSystemIndex = -1;
  bool inReportsPhase = false;
  bool skipFields = false;
  bool clearFleetFields = false;
  int officerScreenReturnScreen = 0;
  int officerScrnType = 1;
  bool drawingOfficerPopup = false;
  std::uint8_t mainscrPalette = 255;
  std::int16_t zoomCount = 0;
  bool zoomIn = false;
  std::int16_t stencilBoxID = -1;
  std::int16_t etaStarID = -1;
  std::int16_t fleetShipScanned = -1, systemIconScanned = -1, galaxyMapScannedStar = -1,
               scannedField = -1;
  std::int16_t mainScreenScannedStar = -1;
  std::int16_t mainScreenShipIconScanned = -1;
  std::int16_t firstNodePtrInStack = -1;
  std::int16_t shipIconPlayerID = -1;
  std::int16_t animatedStar = -1;
  std::int8_t selectedStarColorOffset = 0, selectedStarColorMod = 1;
  std::int16_t multiColoredLineStart = 0;
  std::vector<std::int64_t> starButton;  // one field handle per star
  std::int16_t multiColoredBoxColorStart = 0;
  std::int8_t redPulseValue = 0, redPulseIncr = 1;
  std::array<std::uint8_t, 11> blackHoleAnim{};
  std::int16_t nTwinklingStars = 0;
  // Per moveable box, the Content value that means closed.
  std::array<std::int16_t, 5> boxOffFlag{-1, 0, 0, 0, 0};
  std::array<std::int16_t, 5> savedBoxes{-1000, -1000, -1000, -1000, -1000};
  std::array<bool, 5> savedBoxWasOpen{};
  zoomBox zoomState;
  galaxyMapState galaxyMap;
  int mouseButtonPressed = 0;
  bool drawMainScreenStencilled = false;
  std::array<int, 10> remapGrayPercentages{0, 4, 9, 15, 22, 30, 39, 48, 56, 64};
  mainScreenFields fields;
  // Player p was offered to rename the home star (on the first turn only).
  std::array<bool, 8> renamedHomeStar{};
};

}  // namespace starmantle::game
