// Screen 39, the start-of-turn reports, and the main screen's return from
// them: the boxes restored and the fade into the map.
#include "game/report/reports.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/glass.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/box_draw.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_keys.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mainscreen_draw.h"
#include "game/galaxy/mainscreen_loop.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/stars.h"
#include "game/galaxy/sysdisplay.h"
#include "game/galaxy/system_display.h"
#include "game/report/news.h"
#include "game/report/report_text.h"
#include "game/report/services.h"
#include "game/turn/services.h"
#include "game/turn/turn.h"

namespace starmantle::game {
namespace {

// Runs the reports a player sees when a turn begins and then hands the main screen back.
// reportsScreen looks ahead for a due report, fades if needed and calls doBeginOfTurn, which goes
// through beginOfTurn to mainScreenReportHandler, where the reports are shown one by one. After
// that the saved boxes are restored, and a quiet turn may lead straight into the next one. The
// steps share flags in the main screen state, above all alreadyFaded and stardateAtBegOfTurn, so
// their order matters. Much of the drawing is skipped when the Game has no engine.
constexpr int kAutoTurnText = 233;
// Previous screens after which mainScreenReportHandler just draws the backdrop; coming from
// another screen it fades into the map.
constexpr std::array kBackdropScreens = {0, 8, 11, 12, 28, 30, 31, 35, 36, 39, 40, 43};

// Each box has its own off value, and a box counts as open while its content is above that value.
// Storing the off value as content therefore closes it.
bool boxOpen(const Game& g, int k) {
  return g.state->MoveableBoxes[static_cast<std::size_t>(k)].Content >
         g.ms->boxOffFlag[static_cast<std::size_t>(k)];
}

bool human(const State& s, int p) {
  return p >= 0 && p < kMaxPlayers && s.Players[static_cast<std::size_t>(p)].Objective == 100;
}

bool bit(std::uint8_t v, int p) { return p >= 0 && p < 8 && (v >> p & 1) != 0; }

void standardPointer(Game& g) {
  if (!g.e) return;
  engine::SetMouseList(*g.e, engine::defaultPointerList());
  engine::checkMouseShape(*g.e);
}

// The stored function keeps g by reference, so the Game must outlive its use; draw is a plain
// pointer and is copied.
void redrawWith(Game& g, Result<void> (*draw)(Game&), int delay) {
  if (!g.e) return;
  g.e->f.AssignAutoFunction([&g, draw] { return draw(g); }, delay);
  g.e->f.ActivateAutoFunction();
}

// The main screen backdrop on the off page, shown.
Result<void> backdrop(Game& g) {
  if (!g.e) return {};
  g.e->V.SetPageOff();
  if (auto r = drawMiniMainScreen(g); !r) return r;
  return engine::TogglePages(*g.e);
}

}  // namespace

// Reads g.rep directly instead of through reportRec, so that asking does not create the record.
bool reportsShowing(const Game& g) { return g.rep && g.rep->showing; }

Result<void> reportsScreen(Game& g) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  reportRecord& rep = reportRec(g);
  rep.showing = true;
  // The destructor clears showing on every way out, including the early error returns below.
  struct Leave {
    reportRecord& rep;
    ~Leave() { rep.showing = false; }
  } leave{rep};
  g.currentScreen = 0;
  // This look ahead shows nothing, but it is not free of effects: when no report is due it also
  // sends new ships on their way and may autosave.
  auto due = mustDisplayReports(g, s.PlayerNum);
  if (!due) return fail(due.error());
  const int a = *due;
  if (a != 0) standardPointer(g);
  if (g.e) {
    g.e->V.SetRefreshStencil();
    g.e->V.dump = 0;
  }
  redrawWith(g, &drawMiniMainScreen, 1);
  bool fade = false;
  // With no stardate recorded yet, the fade is left out for kinds 2, 3, 5 and 6, and for 7 when
  // setting 9 is on. Later, the fade is wanted when the last report was kind 3 and the next is
  // not.
  if (ms.stardateAtBegOfTurn == 0) {
    fade = !(a == 2 || a == 3 || a == 5 || a == 6 || (a == 7 && g.settings.Data[9] != 0));
  } else {
    fade = ms.previousReport == 3 && a != 3;
  }
  // alreadyFaded blocks a second fade here. The fade below sets that flag again, so the next call
  // of fadeIntoMainScreen returns at once unless the flag is cleared in between.
  if ((a != 3 || g.previousScreen == 10) && ((ms.atLeastOneTacticalCombat && a != 0) || fade) &&
      !ms.alreadyFaded && g.e) {
    ms.atLeastOneTacticalCombat = false;
    engine::ClearFields(*g.e);
    setMainScreenFieldsToNull(g);
    s.updateStarOwners();
    buildShipIcons(g);
    if (auto r = engine::FastFadeOut(*g.e); !r) return r;
    if (auto r = addMapFields(g); !r) return r;
    if (auto r = fadeIntoMainScreen(g); !r) return r;
  }
  if (auto r = doBeginOfTurn(g); !r) return r;
  if (g.currentScreen == 1) g.returnScreen = 39;
  ms.fadeInFlag = ms.atLeastOneReport;
  if (ms.atLeastOneReport && g.sd->hasLoaded) g.sd->loaded.clear();
  if (boxOpen(g, 2) && ms.atLeastOneReport) {
    ms.forceFade = true;
    ms.reloadedShipPalette = true;
  }
  // Without a due report mainScreenReportHandler returns before it records the stardate, so it is
  // recorded here.
  if (a == 0) ms.stardateAtBegOfTurn = s.Stardate;
  if (g.e) g.e->f.DeactivateAutoFunction();
  return {};
}

// Returns the kind of the next due report, or 0 for none. Players who are not human get 0 without
// a check. Repeated calls are fine for new ships, since the first one clears their JustBuilt
// marks.
Result<int> mustDisplayReports(Game& g, int player) {
  int kind = 0;
  if (human(*g.state, player)) {
    auto k = displayReportAux(g, player, false);
    if (!k) return fail(k.error());
    kind = *k;
  }
  if (kind == 0) {
    redirectNewlyBuiltShips(g, player);
    if (g.gameType == 2 || g.gameType == 3) {
      if (auto r = doAutosave(g); !r) return fail(r.error());
    }
  }
  return kind;
}

// Looking ahead and showing walk through the same checks in the same order, so a look ahead names
// the report that a show would open next. The first check with a kind other than 0, or an error,
// ends the walk. Once all checks give 0 the player's done bit is set, even on a look ahead, and
// later calls return 0 at once while it stays set.
Result<int> displayReportAux(Game& g, int player, bool show) {
  State& s = *g.state;
  if (bit(s.DonePlayerReports, player) || s.Stardate == 35000) return 0;
  auto raid = veydransReport(g, show);
  if (!raid || *raid != 0) return raid;
  if (!bit(s.DisplayedGNN, player)) {
    for (const auto& slot : s.EventData) {
      if (slot[1] < 4 || slot[1] > 6) continue;
      if (show) {
        // DisplayedGNN is marked after the news was really shown; marking it on a look ahead would
        // make the later show pass over the news.
        if (auto r = checkForEvent(g); !r) return fail(r.error());
        if (player >= 0 && player < 8)
          s.DisplayedGNN = static_cast<std::uint8_t>(s.DisplayedGNN | 1u << player);
      }
      return 7;
    }
  }
  for (const reportCheck& c : reportChecks()) {
    auto k = c.check(g, player, show);
    if (!k || *k != 0) return k;
  }
  if (player >= 0 && player < 8)
    s.DonePlayerReports = static_cast<std::uint8_t>(s.DonePlayerReports | 1u << player);
  return 0;
}

Result<int> mainScreenReportHandler(Game& g) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  auto first = mustDisplayReports(g, s.PlayerNum);
  if (!first) return first;
  const int n = *first;
  // A new stardate makes a fade remembered from an earlier turn worthless, so the flag is dropped
  // and the map can fade in again.
  if (ms.stardateAtBegOfTurn != 0 && ms.stardateAtBegOfTurn != s.Stardate) ms.alreadyFaded = false;
  if (n == 0) {
    if (ms.atLeastOneTacticalCombat) {
      if (boxOpen(g, 2) || boxOpen(g, 0)) ms.forceFade = true;
      ms.atLeastOneTacticalCombat = false;
    }
    return 0;
  }
  ms.atLeastOneReport = true;
  ms.mainscrPalette = 255;
  redrawWith(g, &drawMiniMainScreen, 1);
  // The backdrop or fade comes once per stardate; recording the date afterwards keeps a second
  // entry in the same turn from repeating it.
  if (ms.stardateAtBegOfTurn != s.Stardate) {
    if (std::ranges::find(kBackdropScreens, g.previousScreen) != kBackdropScreens.end()) {
      if (auto r = backdrop(g); !r) return fail(r.error());
    } else if (g.e) {
      if (auto r = fadeIntoMainScreen(g); !r) return fail(r.error());
    }
    ms.stardateAtBegOfTurn = s.Stardate;
  }
  int m = 0;
  // Each pass shows one report and then looks ahead. The loop ends when nothing is due, so a shown
  // report must stop being due, as the news does through its DisplayedGNN bit.
  do {
    // Left set, this flag would make the fade at the end of the pass return without drawing.
    ms.alreadyFaded = false;
    for (sysDisplayShip& ship : g.sd->ships) ship = sysDisplayShip{};
    if (g.sd->hasLoaded) g.sd->loaded.clear();
    auto k = displayReportAux(g, s.PlayerNum, true);
    if (!k) return k;
    ms.previousReport = *k;
    const bool refade = *k == 2 || *k == 5 || *k == 6 || (*k == 7 && g.settings.Data[9] != 0);
    if (g.globalEsc) return n;
    auto next = mustDisplayReports(g, s.PlayerNum);
    if (!next) return next;
    m = *next;
    if (refade && m != 3 && g.e) {
      g.sd->skipPlanets = boxOpen(g, 0);
      if (auto r = fadeIntoMainScreen(g); !r) return fail(r.error());
      ms.alreadyFaded = true;
    }
  } while (m != 0);
  redrawWith(g, &drawMainScreen, 1);
  // Returns the kind of the first report, not the last: doBeginOfTurn needs to know whether there
  // was one at all.
  return n;
}

Result<int> beginOfTurn(Game& g) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  auto n = mainScreenReportHandler(g);
  // An escape leaves before the boxes are restored, so their saved values stay as they are.
  if (!n || g.globalEsc) return n;
  ms.shipIconPlayerID = -1;
  ms.etaStarID = -1;
  setMainScreenFieldsToNull(g);
  s.updateStarOwners();
  buildShipIcons(g);
  if (g.gameType != 1 && (ms.savedBoxWasOpen[2] || boxOpen(g, 2))) {
    g.fb->stack = static_cast<std::int16_t>(shipStackFromSavedArray(g));
    if (g.fb->stack == -1) {
      vanishFleetMovementBox(g);
      // With the stack gone, the saved content becomes the off value, so restoreBoxes below writes
      // a closed box instead of bringing the old one back.
      ms.savedBoxWasOpen[2] = false;
      ms.savedBoxes[2] = ms.boxOffFlag[2];
    }
  }
  if (g.e) g.e->f.DisableDrawAllFields();
  redrawWith(g, &drawMainScreen, 2);
  // Copied first because restoreBoxes clears the saved flags.
  const bool wasOpen = ms.savedBoxWasOpen[2];
  restoreBoxes(g);
  if (wasOpen || boxOpen(g, 2)) reloadShipSelectionStatus(g);
  if (wasOpen) {
    // For game type 1 the search above is skipped, so the stack is looked up here in any case.
    g.fb->stack = static_cast<std::int16_t>(shipStackFromSavedArray(g));
    if (g.fb->stack == -1) {
      s.MoveableBoxes[2].Content = ms.boxOffFlag[2];
    } else {
      s.MoveableBoxes[2].Content = 1;
      if (auto r = fadeIntoMainScreen(g); !r) return fail(r.error());
      // fadeIntoMainScreen leaves forceFade alone when alreadyFaded makes it return early, so the
      // request is dropped here.
      ms.forceFade = false;
    }
  }
  if (g.e) g.e->f.EnableDrawAllFields();
  return n;
}

// inReportsPhase stays set through the reports and through an automatic next turn, and every exit
// clears it.
Result<void> doBeginOfTurn(Game& g) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  ms.inReportsPhase = true;
  auto n = beginOfTurn(g);
  if (!n) {
    ms.inReportsPhase = false;
    return fail(n.error());
  }
  ms.officerScreenReturnScreen = 39;
  const bool enemy = enemyShipGoingToMyColony(g);
  const bool quiet = s.PlayerNum >= 0 && s.PlayerNum < 8 &&
                     s.SomethingHappened[static_cast<std::size_t>(s.PlayerNum)] == 0;
  // The next turn starts by itself when all of these hold: setting 1 is 0, no report came, nothing
  // happened to the player, nextTurnHit is set, the game type is 0 and no foreign ship concerns a
  // colony. A player number outside 0 to 7 is not quiet and so stops here.
  if (g.settings.Data[1] == 0 && *n == 0 && quiet && ms.nextTurnHit && g.gameType == 0 && !enemy) {
    auto r = autoNextTurn(g);
    ms.inReportsPhase = false;
    return r;
  }
  ms.checkNextTurnExitField = false;
  standardPointer(g);
  ms.nextTurnHit = false;
  if (g.e) engine::ClearFields(*g.e);
  ms.inReportsPhase = false;
  return {};
}

Result<void> autoNextTurn(Game& g) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  ms.animatedStar = -1;
  ms.checkNextTurnExitField = true;
  Logf(g, "reports: nothing happened; the next turn starts");
  if (!g.e) return doNextTurnAt(g, true);
  engine::Engine& e = *g.e;
  e.f.DisableDrawAllFields();
  redrawWith(g, &drawMiniMainScreen, 1);
  e.V.SetPageOff();
  if (auto r = drawMiniMainScreen(g); !r) return r;
  if (e.text) {
    const auto colours = playerFontColors(g, s.PlayerNum, 3, false);
    e.text->P.SetStyleShadow(3, colours, 0);
    e.text->P.Normal = colours;
    e.text->P.Current = colours;
    const Player& me = s.player(s.PlayerNum);
    const std::string text =
        cSprintf(cFormat(hMessage(g, kAutoTurnText)),
                 {save::CString(me.RaceName), static_cast<std::int64_t>(s.Stardate / 10),
                  static_cast<std::int64_t>(s.Stardate % 10)});
    const int w = e.text->P.Width(text);
    const int h = e.text->P.Height();
    // A text 98 wide and 16 high gives x 200 and y 190; the box is then drawn from 221, 211 and
    // the text from 229, 217.
    const auto x = static_cast<std::int16_t>((498 - w) / 2);
    const auto y = static_cast<std::int16_t>((396 - h) / 2);
    engine::SetPaletteChanges(e, 0, 255);
    engine::UpdateGlassRemapColors(e);
    drawDarkenedBox(e, x + 21, y + 21, w + 8, h + 4, colours[1]);
    if (auto r = e.text->Print(x + 29, y + 27, text); !r) return r;
  }
  // The pages are swapped before the turn starts, so the message is on screen while the turn is
  // worked out.
  if (auto r = engine::TogglePages(e); !r) return r;
  e.f.EnableDrawAllFields();
  return doNextTurnAt(g, true);
}

// Looks at the first ship of each stack, so the answer holds for the whole stack if its ships
// share owner and location. Any owner other than the current player counts, whatever the
// relations, and a ship already at the star counts too.
bool enemyShipGoingToMyColony(Game& g) {
  if (!g.stacks) return false;
  State& s = *g.state;
  const shipStacks& st = *g.stacks;
  for (int k = 0; k < st.count && k < static_cast<int>(st.start.size()); ++k) {
    const int node = st.start[static_cast<std::size_t>(k)];
    if (node < 0 || node >= static_cast<int>(st.node.size())) continue;
    const int ship = st.node[static_cast<std::size_t>(node)].ship;
    if (ship < 0 || ship >= kMaxShips) continue;
    if (shipOwner(s, ship) == s.PlayerNum) continue;
    int star = s.Ships[static_cast<std::size_t>(ship)].Location;
    // Offsets of 1000 or 500 are taken off to get the star: 1012, 512 and 12 all mean star 12.
    if (star >= 1000) {
      star -= 1000;
    } else if (star >= 500) {
      star -= 500;
    }
    if (star < 0 || star >= kMaxStars) continue;
    if (bit(s.Stars[static_cast<std::size_t>(star)].ColonyOwners, s.PlayerNum)) return true;
  }
  return false;
}

void redirectNewlyBuiltShips(Game& g, int player) {
  State& s = *g.state;
  bool any = false;
  for (int i = std::min<int>(s.NumShips, kMaxShips) - 1; i >= 0; --i) {
    Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Owner != player || sh.JustBuilt == 0) continue;
    any = true;
    // Cleared before the checks below, so a ship gets one try at relocation even if it has no
    // target or cannot move.
    sh.JustBuilt = 0;
    if (sh.Status != 0 || sh.Location < 0 || sh.Location >= kMaxStars || player < 0 || player >= 8)
      continue;
    const int to =
        s.Stars[static_cast<std::size_t>(sh.Location)].Relocation[static_cast<std::size_t>(player)];
    if (to == -1) continue;
    // The ship list ends with -1, so one ship takes two entries.
    const std::array<std::int16_t, 2> list{static_cast<std::int16_t>(i), -1};
    const shipMoveInfo info = shipsTryToMoveTo(g, list, to);
    if (info.canMove) makeShipsMoveTo(g, list, to, info);
  }
  // Runs once after the loop, and also when new ships were found but none of them moved.
  if (any) doPlayerColonyCalculations(g, player);
}

void restoreBoxes(Game& g) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  for (std::size_t k = 0; k < 5; ++k) {
    // -1000 marks a box with nothing saved. Each restored entry is set back to it, so a second
    // call changes nothing.
    if (ms.savedBoxes[k] == -1000) continue;
    s.MoveableBoxes[k].Content = ms.savedBoxes[k];
    if (ms.savedBoxWasOpen[k]) {
      if (k == 0) {
        if (auto r = initSystemDisplay(g, s.MoveableBoxes[0].Content); !r)
          Logf(g, "Init_System_Display_: {}", r.error().message());
      } else if (k == 2 && !getStackStartFromSavedShipArray(g)) {
        vanishFleetMovementBox(g);
      }
    }
    ms.savedBoxWasOpen[k] = false;
    ms.savedBoxes[k] = -1000;
  }
}

// alreadyFaded works as a one-time pass: a full fade sets it, the next call merely clears it, and
// the call after that fades again. The screen goes dark first, and palette, fields, system popup
// and map are prepared before the light returns, so the player does not see them change.
Result<void> fadeIntoMainScreen(Game& g) {
  mainScreenState& ms = *g.ms;
  const bool box0 = boxOpen(g, 0);
  if (ms.alreadyFaded) {
    ms.alreadyFaded = false;
    return {};
  }
  if (!g.e) return {};
  engine::Engine& e = *g.e;
  engine::ZelUpdate(e);
  ms.fadeInFlag = false;
  ms.forceFade = false;
  ms.alreadyFaded = true;
  e.f.DisableDrawAllFields();
  e.V.SetRefreshStencil();
  e.V.dump = 0;
  engine::SetMouseList(e, engine::hiddenPointerList());
  if (auto r = engine::FastFadeOut(e); !r) return r;
  engine::ZelUpdate(e);
  if (auto r = engine::LoadPalette(e, 0, 0, 255); !r) return r;
  if (auto r = engine::darken(e, 100); !r) return r;
  if (auto r = addMapFields(g); !r) return r;
  engine::ZelUpdate(e);
  if (box0) {
    const std::uint8_t kept = g.settings.Data[4];
    g.settings.Data[4] = 0;
    auto r = doSystemPopup(g, g.state->MoveableBoxes[0].Content);
    // Setting 4 is put back before the result is tested, so a failed popup does not leave it at 0.
    g.settings.Data[4] = kept;
    if (!r) return r;
  }
  e.V.SetPageOff();
  if (auto r = drawMiniMainScreen(g); !r) return r;
  engine::ClearPaletteChanges(e, 0, 255);
  if (auto r = engine::TogglePages(e); !r) return r;
  engine::SetMouseList(e, engine::defaultPointerList());
  // With the ship palette reloaded and box 2 closed, the darkening is taken straight to 0 instead
  // of fading in by steps.
  if (ms.reloadedShipPalette && !boxOpen(g, 2)) {
    engine::SetFadePercent(e, 0);
    if (auto r = engine::darken(e, 0); !r) return r;
  } else if (auto r = engine::FastFadeIn(e); !r) {
    return r;
  }
  ms.reloadedShipPalette = false;
  e.f.EnableDrawAllFields();
  return {};
}

}  // namespace starmantle::game
