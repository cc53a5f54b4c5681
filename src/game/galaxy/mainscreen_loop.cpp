/*
 * Runs the galaxy map as a loop until another screen is chosen or a global escape is set. Entering
 * restores the fleet box, fields and palette; then a frame polls the input and passes the
 * resulting field handle through map clicks, map items, keys, buttons and zoom. Afterwards the
 * fields are registered again and the page is drawn and shown. The handles live in g.ms->fields
 * and are valid only until the fields are cleared, so clearing goes together with nulling or
 * adding them again. Handlers ask to leave through a flag, which is acted on at the top of the
 * next pass.
 */
#include "game/galaxy/mainscreen_loop.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/keys.h"
#include "engine/palette.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_keys.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/fleet/services.h"
#include "game/galaxy/boxmove.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/homestarname.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mainscreen_draw.h"
#include "game/galaxy/mapitems.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/services.h"
#include "game/galaxy/sysdisplay.h"
#include "game/galaxy/system_display.h"
#include "game/galaxy/taxrate.h"
#include "game/netgame/services.h"
#include "game/online/services.h"
#include "game/remote/services.h"
#include "game/report/services.h"
#include "game/turn/services.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

struct helpArea {
  std::int16_t id, x1, y1, x2, y2;
};
// Screen rectangles in 640 by 480 coordinates, each with its help id. One area may span several
// fields: 300 covers x 236 to 307 and y 425 to 479, which takes in the corners of both zoom
// buttons at (244, 428) and (244, 455).
constexpr std::array<helpArea, 15> kMainscreenLoopHelp{{{284, 542, 24, 616, 41},
                                                        {285, 237, 0, 320, 20},
                                                        {286, 541, 45, 617, 119},
                                                        {288, 541, 121, 617, 193},
                                                        {290, 541, 195, 617, 268},
                                                        {291, 541, 270, 617, 342},
                                                        {292, 541, 344, 617, 418},
                                                        {293, 13, 428, 79, 473},
                                                        {294, 91, 428, 155, 473},
                                                        {295, 166, 428, 231, 473},
                                                        {300, 236, 425, 307, 479},
                                                        {297, 311, 428, 381, 475},
                                                        {298, 385, 428, 454, 475},
                                                        {299, 461, 428, 527, 475},
                                                        {296, 542, 426, 618, 479}}};
// Added for game types 1 and 2, while kNetworkHelp is added for type 2 alone.
constexpr helpArea kPlayerLightsHelp{303, 73, 0, 156, 19};
constexpr helpArea kNetworkHelp{302, 418, 0, 519, 19};

engine::HelpEntry entry(const helpArea& a) { return {a.id, a.x1, a.y1, a.x2, a.y2}; }

// Coming back from one of these screens does not fade the map in, unless forceFade is set. The
// three constants below are in the list too.
constexpr std::array<int, 12> kQuietReturns{0, 8, 11, 12, 28, 30, 31, 35, 36, 39, 40, 43};
constexpr int kResearchChoice = 36;
constexpr int kFreighters = 35;
constexpr int kCommandPoints = 43;

// A box counts as open when its Content is above its own off value, so compare the two rather than
// testing Content against zero.
bool mainscreenLoopBoxOpen(Game& g, int box) {
  return g.state->MoveableBoxes[static_cast<std::size_t>(box)].Content >
         g.ms->boxOffFlag[static_cast<std::size_t>(box)];
}

// The per-star frames and the running count are reset together so that they keep agreeing.
void stopTwinkles(Game& g) {
  for (Star& st : g.state->Stars) st.TwinkleFrame = st.TwinkleEnd = -1;
  g.ms->nTwinklingStars = 0;
}

// One shape applies inside the map, x 22 to 526 and y 22 to 420, and another on the four strips
// around it. The strips overlap in the corners, where they carry the same shape.
std::vector<engine::MouseRegion> zoomPointerList() {
  return {{6, 0, 22, 22, 526, 420},
          {1, 0, 0, 0, 639, 21},
          {1, 0, 0, 0, 21, 479},
          {1, 0, 527, 0, 639, 479},
          {1, 0, 0, 421, 639, 479}};
}

void setPointers(Game& g, std::vector<engine::MouseRegion> list) {
  engine::SetMouseList(*g.e, std::move(list));
  engine::checkMouseShape(*g.e);
}

// Back from zoom mode without moving the view; the boxes stay closed.
void leaveZoomMode(Game& g, int& presses) {
  g.ms->zoomIn = false;
  setPointers(g, engine::defaultPointerList());
  g.e->f.AssignAutoFunction([&g] { return drawMainScreen(g); }, 1);
  setMainScreenHelpList(g);
  // At 0 the next zoom-in counts as the first of a new run and saves the boxes again.
  presses = 0;
}

void dropSystemDisplayLoad(Game& g) { g.sd->loaded.clear(); }

// The first stack in stack order whose first ship is the human player's.
int firstOwnStack(Game& g) {
  // Ownership is judged by a stack's first ship alone. The result is the stack's index, or -1 when
  // the player has none.
  const State& s = *g.state;
  const auto firsts = stackFirstShips(g);
  for (std::size_t i = 0; i < firsts.size(); ++i) {
    if (s.ship(firsts[i]).Owner == s.PlayerNum) return static_cast<int>(i);
  }
  return -1;
}

// Prepares one visit to the screen. Old fields are cleared before new ones are added, and the ship
// icons are built before the selection is restored on them.
Result<void> enterMainScreen(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  autopilotOnMainScreen(g);
  // Depends on g.previousScreen, so that must still name the screen the player came from.
  const bool quiet = std::ranges::find(kQuietReturns, g.previousScreen) != kQuietReturns.end();
  e.f.AssignAutoFunction([&g] { return drawMainScreen(g); }, 1);
  dropSystemDisplayLoad(g);
  setMainScreenHelpList(g);
  stopTwinkles(g);
  ms.fleetShipScanned = -1;
  ms.galaxyMapScannedStar = -1;
  e.f.SetFieldOutlineColor(20);
  e.f.DisableCancel();
  ms.skipFields = false;
  ms.mainScreenScannedStar = -1;
  // The stack is found again from the saved ships, as its number may have changed meanwhile. If
  // that fails the box is closed.
  if (g.gameType != 1 && mainscreenLoopBoxOpen(g, 2)) {
    if (!getStackStartFromSavedShipArray(g)) vanishFleetMovementBox(g);
    ms.shipIconPlayerID = -1;
  }
  e.V.SetRefreshStencil();
  ms.drawToBack = true;
  ms.zoomState.zoomBoxIncrement = 1;
  ms.zoomCount = static_cast<std::int16_t>(zoomLevel(s));
  engine::ClearFields(e);
  setMainScreenFieldsToNull(g);
  // The cheat fields go in before the map's fields. The loop normally clears just the fields above
  // lastField and adds the map's again without calling addCheats.
  if (auto r = addCheats(g); !r) return r;
  s.updateStarOwners();
  buildShipIcons(g);
  setShipIconXYs(g);
  if (ms.clearFleetFields) {
    // False after a visit to a small screen such as freighters or command points, so the player's
    // ship selection survives the round trip. It is set back to true further down, making a reset
    // the default for the next visit.
    ms.firstNodePtrInStack = -1;
  } else if (someIconSelected(g)) {
    reloadShipSelectionStatus(g);
  }
  // forceFade wins even over a quiet return. Otherwise a fade needs a screen outside the quiet
  // list and either fadeInFlag or a tactical combat.
  if (ms.forceFade || (!quiet && (ms.fadeInFlag || ms.atLeastOneTacticalCombat))) {
    // One fade per request: the research screen asks for it once.
    ms.forceFade = false;
    if (auto r = fadeIntoMainScreen(g); !r) return r;
    ms.drawFleetScreenToBack = true;
  } else {
    if (mainscreenLoopBoxOpen(g, 0)) dropSystemDisplayLoad(g);
    if (auto r = engine::LoadPalette(e, 0, 0, 173); !r) return r;
    // Returning from research, a still map is drawn and also copied to the back page before it is
    // shown.
    if (g.previousScreen == kResearchChoice) {
      e.V.SetPageOff();
      if (auto r = drawMiniMainScreen(g); !r) return r;
      e.V.CopyOffToBack();
      if (auto r = engine::TogglePages(e); !r) return r;
      e.V.SetRefreshStencil();
    }
    if (auto r = addMapFields(g); !r) return r;
  }
  ms.clearFleetFields = true;
  // Clamped to 0 to 7 because it indexes renamedHomeStar.
  const auto me = static_cast<std::size_t>(std::clamp<int>(s.PlayerNum, 0, 7));
  if (!ms.renamedHomeStar[me]) {
    // The renaming prompt appears only at this stardate. The flag is set on any other date as
    // well, so a player is considered once. Main screen help is off while the prompt is up and is
    // then installed again.
    if (s.Stardate == 35000) {
      e.f.DeactivateHelpList();
      if (auto r = changeHomeStarName(g); !r) return r;
      setMainScreenHelpList(g);
    }
    ms.renamedHomeStar[me] = true;
  }
  ms.fadeInFlag = true;
  ms.atLeastOneTacticalCombat = false;
  if (g.gameType != 0 && s.PlayerNum >= 0 && s.PlayerNum < 8 &&
      (ms.cheatWarnMask >> s.PlayerNum & 1) != 0) {
    // One bit per player. With mask 5 and player 2, 5 >> 2 has its low bit set, so the warning is
    // due, and clearing bit 2 leaves mask 1. The bit is cleared before the warning is shown, so it
    // does not come back on the next visit.
    ms.cheatWarnMask = static_cast<std::uint8_t>(ms.cheatWarnMask & ~(1u << s.PlayerNum));
    if (auto r = warnAboutCheatingPlayers(g); !r) return r;
  }
  return {};
}

// Undoes what the visit installed: the auto function, the help list and the disabled cancel. Call
// it once the handlers are done, because it reads the clearFleetFields value they chose.
void leaveMainScreen(Game& g) {
  engine::Engine& e = *g.e;
  mainScreenState& ms = *g.ms;
  ms.mainscrPalette = 101;
  ms.shipIconPlayerID = -1;
  e.f.DeactivateAutoFunction();
  // Buttons that want the ship selection kept have set clearFleetFields to false by now.
  if (ms.clearFleetFields) ms.firstNodePtrInStack = -1;
  ms.stencilBoxID = ms.etaStarID = -1;
  dropSystemDisplayLoad(g);
  ms.animatedStar = -1;
  e.f.DeactivateHelpList();
  ms.alreadyFaded = ms.reloadedShipPalette = false;
  // The screens after this one expect Escape and the right button to
  // cancel again.
  e.f.EnableCancel();
}

// The treasury: the tax-rate popup over a still map, then the main screen
// starts again with the new figures.
Result<void> treasury(Game& g) {
  engine::Engine& e = *g.e;
  // The map's fields must not react under the popup, so they are cleared and their handles nulled.
  // The caller has to restart the main screen to get them back.
  engine::ClearFields(e);
  setMainScreenFieldsToNull(g);
  e.f.AssignAutoFunction([&g] { return drawMiniMainScreen(g); }, 1);
  e.V.SetPageOff();
  if (auto r = drawMiniMainScreen(g); !r) return r;
  e.V.CopyOffToBack();
  e.V.SetRefreshStencil();
  if (auto r = engine::TogglePages(e); !r) return r;
  if (auto r = taxRatePopup(g); !r) return r;
  // The colony figures depend on the rate just chosen, so they are worked out before the map shows
  // them.
  doPlayerColonyCalculations(g, g.state->PlayerNum);
  return {};
}

}  // namespace

// The list is a snapshot of the game type and the fleet box: 15 entries, 16 in game type 1 and 17
// in type 2, plus those of an open fleet box. After the box opens or closes, the list has to be
// set again.
std::vector<engine::HelpEntry> mainScreenHelpEntries(Game& g) {
  std::vector<engine::HelpEntry> list;
  for (const helpArea& a : kMainscreenLoopHelp) list.push_back(entry(a));
  if (g.gameType == 1 || g.gameType == 2) list.push_back(entry(kPlayerLightsHelp));
  if (g.gameType == 2) list.push_back(entry(kNetworkHelp));
  if (g.state->MoveableBoxes[2].Content > g.ms->boxOffFlag[2]) {
    for (const engine::HelpEntry& h : fleetBoxHelpEntries(g)) list.push_back(h);
  }
  return list;
}

void setMainScreenHelpList(Game& g) { g.e->f.SetHelpList(mainScreenHelpEntries(g)); }

// Registers the clickable areas for the current mode and stores their handles in ms.fields. The
// caller must have cleared the previous map fields first, or they would be registered twice. A
// failure returns at once and leaves the later fields unregistered.
Result<void> addMapFields(Game& g) {
  engine::Engine& e = *g.e;
  mainScreenState& ms = *g.ms;
  mainScreenFields& f = ms.fields;
  // Stores the handle on success; on failure the old value is left alone and the error is passed
  // on.
  auto set = [](std::int64_t& handle, Result<std::int64_t> r) -> Result<void> {
    if (!r) return fail(r.error());
    handle = *r;
    return {};
  };
  // Zoom mode has just three fields: the two zoom buttons and the whole screen.
  if (ms.zoomIn) {
    setMainScreenFieldsToNull(g);
    // The panel's fields too, so that no handle of the map's table is
    // mistaken for a zoom-mode field.
    for (std::int64_t* h : {&f.treasury, &f.commandPoints, &f.food, &f.freighters, &f.resrch,
                            &f.exitGame, &f.whole, &f.planets, &f.leaders})
      *h = kNoMainField;
    if (auto r =
            set(f.zoomIn, engine::AddButtonField(e, 244, 428, "", ms.zoomInButton.get(), "+", 40));
        !r)
      return r;
    if (auto r = set(f.zoomOut,
                     engine::AddButtonField(e, 244, 455, "", ms.zoomOutButton.get(), "-", 40));
        !r)
      return r;
    // A click that comes back as this field picks the place to zoom to; mainScreenZoom handles it.
    return set(f.whole, engine::AddHiddenField(e, 0, 0, 639, 479, "", 0));
  }
  struct button {
    std::int64_t* handle;
    int x, y;
    gfx::Picture* pic;
    const char* key;
    int sound;
  };
  // Position, picture, hot key and sound of the plain buttons.
  for (const button& b : {button{&f.game, 249, 5, ms.gameButton.get(), "G", 41},
                          button{&f.next, 544, 441, ms.nextButton.get(), "T", 40},
                          button{&f.zoomIn, 244, 428, ms.zoomInButton.get(), "+", 40},
                          button{&f.zoomOut, 244, 455, ms.zoomOutButton.get(), "-", 40}}) {
    if (auto r = set(*b.handle, engine::AddButtonField(e, b.x, b.y, "", b.pic, b.key, b.sound)); !r)
      return r;
  }
  struct irregular {
    std::int64_t* handle;
    int x1, y1, x2, y2;
    gfx::Picture* pic;
    int dx, dy;
    const char* key;
  };
  // The clickable rectangle and the position passed with the picture are separate: the left three
  // share (0, 425) and the right three (306, 425), while their rectangles differ.
  for (const irregular& b :
       {irregular{&f.colonies, 17, 434, 79, 471, ms.coloniesButton.get(), 0, 425, "C"},
        irregular{&f.planets, 91, 434, 154, 471, ms.planetsButton.get(), 0, 425, "P"},
        irregular{&f.fleets, 167, 434, 230, 471, ms.fleetsButton.get(), 0, 425, "F"},
        irregular{&f.leaders, 312, 435, 379, 471, ms.leadersButton.get(), 306, 425, "L"},
        irregular{&f.races, 386, 435, 453, 471, ms.racesButton.get(), 306, 425, "R"},
        irregular{&f.info, 462, 435, 526, 471, ms.infoButton.get(), 306, 425, "I"}}) {
    if (auto r = set(*b.handle, engine::AddIrregularButtonField(e, b.x1, b.y1, b.x2, b.y2, "",
                                                                b.pic, b.dx, b.dy, b.key, 40));
        !r)
      return r;
  }
  struct hidden {
    std::int64_t* handle;
    int y1, y2;
  };
  // The side panel's areas share x 545 to 613 and are stacked without overlapping, so one entry's
  // y range can change without touching the others as long as the gaps remain.
  for (const hidden& h :
       {hidden{&f.treasury, 49, 119}, hidden{&f.commandPoints, 122, 192}, hidden{&f.food, 197, 267},
        hidden{&f.freighters, 270, 340}, hidden{&f.resrch, 344, 415}}) {
    if (auto r = set(*h.handle, engine::AddHiddenField(e, 545, h.y1, 613, h.y2, "", 41)); !r)
      return r;
  }
  if (auto r = addMoveableBoxFields(g); !r) return r;
  f.debug = kNoMainField;
  if (auto r = set(f.exitGame, engine::AddMultiHotKeyField(e, "Q")); !r) return r;
  // A grid of 506 by 400 one-pixel cells starting at (22, 22). gridX and gridY receive the cell,
  // and the loop turns it into a map distance when scrolling.
  return set(f.grid, engine::AddGridField(e, 22, 22, 1, 1, 506, 400, &g.gridX, &g.gridY, 0));
}

// Zooms out one level about the middle of the view and keeps the view inside the map. x and y are
// the view's corner before the move. They are taken by value, so the caller can pass CurMapX and
// CurMapY although both change here.
void zoomOut(Game& g, std::int16_t x, std::int16_t y) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  // Read before CurMapScale is overwritten, since the level is worked out from the state.
  const int old = zoomLevel(s);
  ms.zoomCount = static_cast<std::int16_t>(std::min<int>(ms.zoomCount + 1, s.MaxZoomCount));
  const int scale = scaleOfZoomLevel(s, ms.zoomCount);
  if (scale == s.MaxMapScale) ms.farX = ms.farY = ms.midX = ms.midY = ms.nearX = ms.nearY = 0;
  s.CurMapScale = static_cast<std::int16_t>(scale);
  const int now = zoomLevel(s);
  auto v16 = [](int v) { return static_cast<std::int16_t>(v); };
  // One level moves the corner back by a quarter of the view: 506 / 4 = 126 to the left and 400 /
  // 4 = 100 up.
  s.CurMapX = v16(s.CurMapX - (now - old) * 506 / 4);
  s.CurMapY = v16(s.CurMapY - (now - old) * 400 / 4);
  // Limits the corner to the room left at this scale. With a maximum of 20 and a current scale of
  // 15, x may reach 5 * 506 / 10 = 253 and y 5 * 400 / 10 = 200.
  s.CurMapX = v16(std::min<int>(s.CurMapX, (s.MaxMapScale - s.CurMapScale) * 506 / 10));
  s.CurMapY = v16(std::min<int>(s.CurMapY, (s.MaxMapScale - s.CurMapScale) * 400 / 10));
  s.CurMapX = std::max<std::int16_t>(s.CurMapX, 0);
  s.CurMapY = std::max<std::int16_t>(s.CurMapY, 0);
  // At the largest scale there is no room to move, so the corner is the origin.
  if (s.CurMapScale == s.MaxMapScale) s.CurMapX = s.CurMapY = 0;
  // A second limit from the map's own size. For a map of 1000 by 800 at scale 10 the corner stops
  // at x 360 and y 400.
  s.CurMapX = v16(std::min<int>(s.CurMapX, (s.MapMaxX - 640) * s.CurMapScale / 10));
  s.CurMapY = v16(std::min<int>(s.CurMapY, s.MapMaxY - s.CurMapScale * 400 / 10));
  ms.drawToBack = true;
  // The parallax layers get the distance actually moved, after all limits. Going from x 200 to 74
  // passes -126.
  getNewParalaxXYs(g, static_cast<std::int16_t>(s.CurMapX - x),
                   static_cast<std::int16_t>(s.CurMapY - y), 1);
}

// Turns a button's handle into a screen change or an action. r is a reference because the treasury
// resets it, and leave is only ever set to true here, so a request made earlier in the frame
// stands.
Result<void> mainScreenButtons(Game& g, std::int64_t& r, bool& leave) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  const mainScreenFields& f = ms.fields;
  const bool act = !ms.skipFields;
  // Records the target and the way back. The rest of the frame still runs, and the loop leaves on
  // its next pass.
  auto go = [&](int screen) {
    g.currentScreen = screen;
    g.returnScreen = kScreenMain;
    leave = true;
  };
  if (act && r == f.exitGame) {
    Log(g, cSprintf("%s", {hMessage(g, 222)}));
    go(kScreenQuit);
  } else if (act && r == f.game) {
    g.screenData[0] = 0;
    go(kScreenGamePopup);
  }
  if (act && r == f.fleets) {
    go(4);
    ms.officerScreenReturnScreen = 4;
  }
  if (act && r == f.colonies) go(20);
  if (act && r == f.info) go(9);
  if (act && r == f.next) {
    ms.nextTurnHit = true;
    ms.autoTurnExit = false;
    if (auto d = doNextTurnAt(g, false); !d) return d;
    // The turn may have ended with another screen selected. If it is still the main screen, the
    // loop simply carries on.
    if (g.currentScreen != kScreenMain) leave = true;
  }
  if (act && r == f.races) go(6);
  if (act && r == f.planets) go(32);
  if (act && r == f.leaders) {
    // Where the leaders screen starts: a star if officerScrnType is set, else the open fleet box's
    // stack, else the player's first stack, which may be -1. The order matters because the first
    // match wins.
    int place = -1;
    if (ms.officerScrnType != 0) {
      place = starIDForOfficersScreen(g);
    } else if (mainscreenLoopBoxOpen(g, 2)) {
      place = g.fb->stack;
    } else {
      place = firstOwnStack(g);
    }
    g.screenData[4] = static_cast<std::int16_t>(place);
    ms.officerScreenReturnScreen = 0;
    go(29);
  }
  if (act && r == f.resrch) {
    ms.dontDrawToBack = true;
    engine::ClearFields(e);
    setMainScreenFieldsToNull(g);
    e.V.SetPageOff();
    if (auto d = drawMiniMainScreen(g); !d) return d;
    e.V.CopyOffToBack();
    if (auto d = engine::TogglePages(e); !d) return d;
    e.V.SetRefreshStencil();
    // Research is in the quiet list, so with the fleet box open a fade has to be requested for the
    // way back.
    if (mainscreenLoopBoxOpen(g, 2)) ms.forceFade = true;
    go(kResearchChoice);
    // Set before the next loop pass, where leaveMainScreen would otherwise drop the ship
    // selection.
    ms.clearFleetFields = false;
  } else if (r == f.freighters) {
    // Without freighters there is nothing to list, so a message is shown and the player stays on
    // the map.
    if (s.player(s.PlayerNum).FreightersTotal < 1) {
      bool redraw = false;
      if (auto b = userBox(g, redraw, hMessage(g, 223), 0); !b) return fail(b.error());
    } else {
      go(kFreighters);
      ms.clearFleetFields = false;
    }
  } else if (act && r == f.commandPoints) {
    go(kCommandPoints);
    ms.clearFleetFields = false;
  } else if (r == f.treasury) {
    if (auto d = treasury(g); !d) return d;
    // Leaves the main screen for itself: entering again rebuilds the fields that treasury cleared
    // and shows the new figures.
    go(kScreenMain);
    ms.clearFleetFields = false;
    // The handle belongs to a cleared field, so the zoom step that follows must not compare it
    // with the table.
    r = -1;
  }
  return {};
}

// Zooming in is a mode: the presses choose a level, and a click on the map then moves the view and
// applies it. presses counts the zoom-ins of the current run.
Result<void> mainScreenZoom(Game& g, std::int64_t r, int& presses) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  const mainScreenFields& f = ms.fields;
  // Scale 10 is the closest view and MaxMapScale the widest. A press that cannot go further leaves
  // the twinkles and help list as they are.
  if ((r == f.zoomOut && s.CurMapScale < s.MaxMapScale) || (r == f.zoomIn && s.CurMapScale > 10)) {
    stopTwinkles(g);
    e.f.DeactivateHelpList();
  }
  if (ms.skipFields) return {};
  if (r == f.zoomIn && s.CurMapScale > 10) {
    // The boxes are saved and closed on the first press of a run. Later presses skip this, so the
    // saved set remains the one from before the run.
    if (presses == 0) saveAndRemoveBoxes(g);
    if (!ms.zoomIn) {
      if (auto d = enterZoomMode(g); !d) return d;
    }
    // Must be set before addMapFields, which picks the zoom-mode fields by it.
    ms.zoomIn = true;
    engine::ClearFieldsAbove(e, ms.fields.lastField);
    if (auto d = addMapFields(g); !d) return d;
    setPointers(g, zoomPointerList());
    // The level drops by one, stopping at 0. CurMapScale follows from it when the player clicks
    // the map.
    ms.zoomCount = static_cast<std::int16_t>(std::max(ms.zoomCount - 1, 0));
    ms.drawToBack = true;
    ++presses;
  } else if (r == f.zoomOut && ms.zoomIn) {
    // Inside zoom mode the minus button steps the chosen level back; when no step is left, the
    // mode ends with the view unmoved.
    if (!incrementZoomCountWithLimit(g)) leaveZoomMode(g, presses);
  } else if (r == f.zoomOut && s.CurMapScale < s.MaxMapScale) {
    zoomOut(g, s.CurMapX, s.CurMapY);
    presses = 0;
  } else if (r == f.whole && ms.zoomIn) {
    restoreBoxes(g);
    ms.zoomIn = false;
    setMainScreenHelpList(g);
    setPointers(g, engine::defaultPointerList());
    e.f.AssignAutoFunction([&g] { return drawMainScreen(g); }, 1);
    // The box position is in screen pixels, so its distance from 21 is converted at the old scale.
    // A box at x 121 and scale 20 moves the view by 100 * 20 / 10 = 200. CurMapScale is therefore
    // replaced only after both coordinates are done. A scale below 1 counts as 10.
    const int scale = s.CurMapScale < 1 ? 10 : s.CurMapScale;
    s.CurMapX = static_cast<std::int16_t>(s.CurMapX + (ms.zoomState.zoomBoxX - 21) * scale / 10);
    s.CurMapY = static_cast<std::int16_t>(s.CurMapY + (ms.zoomState.zoomBoxY - 21) * scale / 10);
    const int now = scaleOfZoomLevel(s, ms.zoomCount);
    ms.farX = ms.farY = ms.midX = ms.midY = ms.nearX = ms.nearY = 22;
    ms.drawToBack = true;
    s.CurMapScale = static_cast<std::int16_t>(now);
    presses = 0;
  }
  return {};
}

Result<void> mainScreen(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  const Player& me = s.player(s.PlayerNum);
  Logf(g, "main screen: stardate {}, {} of {} empires, {} stars", s.Stardate,
       save::CString(me.RaceName), s.NumPlayers, s.NumStars);
  if (auto r = enterMainScreen(g); !r) return r;
  int presses = 0;
  bool leave = false;
  for (;;) {
    // Tested at the top so that the frame in which leave was set finishes its remaining steps
    // first.
    if (leave || g.globalEsc) {
      leaveMainScreen(g);
      return {};
    }
    if (g.gameType == 2 || g.gameType == 3) {
      if (auto r = mainScreenDiplomacyRequests(g); !r) return r;
      announceInGame(g);
      if (auto r = netShowNotices(g); !r) return r;
    }
    engine::MarkTime(e);
    // Cleared before polling, so a key from the previous frame is not taken for a new one.
    e.f.lastKey = 0;
    auto polled = engine::getInput(e);
    if (!polled) return fail(polled.error());
    std::int64_t r = *polled;
    // A negative result in zoom mode cancels it.
    if (r < 0 && ms.zoomIn) leaveZoomMode(g, presses);
    // A player who has surrendered gets no choice: the map is shown once more and the input is
    // replaced by the next-turn button, which mainScreenButtons then handles.
    if (s.player(s.PlayerNum).SurrenderTo != -1) {
      e.V.SetPageOff();
      if (auto d = drawMainScreen(g); !d) return d;
      if (auto d = engine::TogglePages(e); !d) return d;
      r = ms.fields.next;
    }
    // Separate from the polled handle: mainScreenMapItems receives both.
    auto scanned = engine::ScanInput(e);
    if (!scanned) return fail(scanned.error());
    mainScreenMapClicks(g, r);
    if (!ms.skipFields) {
      if (auto d = mainScreenMapItems(g, *scanned, r, leave); !d) return d;
      if (auto d = checkFunctionKeys(g, r, leave); !d) return d;
      if (auto d = checkHotKeys(g, r); !d) return d;
    }
    if (auto d = mainScreenButtons(g, r, leave); !d) return d;
    if (auto d = mainScreenZoom(g, r, presses); !d) return d;
    // The grid's negated handle scrolls the map. The cell is scaled to map distance, so gridX 100
    // at scale 15 moves x by 150. At the largest scale the corner stays at the origin and there is
    // nothing to scroll.
    if (r == -ms.fields.grid && !ms.skipFields && s.CurMapScale != s.MaxMapScale) {
      const int scale = s.CurMapScale;
      if (auto d = scrollMap(g, static_cast<std::int16_t>(s.CurMapX + g.gridX * scale / 10),
                             static_cast<std::int16_t>(s.CurMapY + g.gridY * scale / 10));
          !d)
        return d;
    }
    if (!leave) {
      // skipFields mutes most input for one frame. Everything is then cleared and built from
      // nothing, cheat fields included, with field drawing off until the next ordinary frame turns
      // it on again.
      if (ms.skipFields) {
        ms.skipFields = false;
        e.f.DisableDrawAllFields();
        engine::ClearFields(e);
        setMainScreenFieldsToNull(g);
        if (auto d = addCheats(g); !d) return d;
      } else {
        // The ordinary case keeps the fields up to lastField and replaces the ones above it, so
        // the handles follow boxes that opened, closed or moved.
        engine::ClearFieldsAbove(e, ms.fields.lastField);
        e.f.EnableDrawAllFields();
        engine::EnableMousePressedFieldUpdate(e);
      }
      if (auto d = addMapFields(g); !d) return d;
      // Draw off the page and toggle afterwards, so a half-drawn map is not shown.
      e.V.SetPageOff();
      if (auto d = ms.zoomIn ? drawMainScreenForZooming(g) : drawMainScreen(g); !d) return d;
      if (auto d = engine::TogglePages(e); !d) return d;
    }
    mainScreenFleetBoxFrameEnd(g);
    // Closes the frame that MarkTime began; both belong to the same pass.
    if (auto d = engine::ReleaseTime(e, 1); !d) return d;
  }
}

}  // namespace starmantle::game
