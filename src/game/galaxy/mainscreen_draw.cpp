/*
 * Paints the main screen: drawMainScreen is the full paint with the moveable boxes,
 * drawMiniMainScreen a reduced one without them. Both can go through drawMainScreenFilled, which
 * lays down the starry backdrop, the frame and the nebulas and can copy them to the back page. Map
 * layers are drawn inside the map window, which is set again before them and reset before the
 * panel data. Painting also changes state: pulses and line colours advance and one-shot flags are
 * cleared, so an extra call is not neutral. The first failing draw ends the paint and its error is
 * returned.
 */
#include "game/galaxy/mainscreen_draw.h"

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/fields.h"
#include "engine/text.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/boxmove.h"
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/hittest.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/panel.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/stars.h"
#include "game/galaxy/system_display.h"
#include "game/netgame/services.h"
#include "game/report/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr const char* kMainscreenDrawButtons = "BUFFER0.LBX";
constexpr const char* kMainscreenDrawStarBackgrounds = "STARBG.LBX";

// Compares with the closed value from dorvinDefaults: box 0 showing star 0 is open because 0 > -1,
// while box 2 with Content 0 is closed. The box number indexes both arrays unchecked, so it must
// be 0 to 4.
bool mainscreenDrawBoxOpen(Game& g, int box) {
  return g.state->MoveableBoxes[static_cast<std::size_t>(box)].Content >
         g.ms->boxOffFlag[static_cast<std::size_t>(box)];
}

// Swings the offset between -1 and 3, turning round at either end: from 0 it goes 1, 2, 3, 2, 1,
// 0, -1, 0. It must start inside that range, since the turn is only made on exact equality.
void pulseStep(mainScreenState& ms) {
  ms.selectedStarColorOffset =
      static_cast<std::int8_t>(ms.selectedStarColorOffset + ms.selectedStarColorMod);
  if (ms.selectedStarColorOffset == 3 || ms.selectedStarColorOffset == -1)
    ms.selectedStarColorMod = static_cast<std::int8_t>(-ms.selectedStarColorMod);
}

bool isBlackHole(const State& s, int star) { return s.star(star).SpectralClass == 6; }

Result<void> drawCached(Game& g, const char* archive, int entry, int x, int y) {
  auto pic = cached(g, archive, entry);
  if (!pic) return fail(pic.error());
  return engine::Draw(*g.e, x, y, **pic);
}

// The pulse moves one step per highlighted name, not per paint, so two highlighted stars in one
// paint advance it twice.
Result<void> highlight(Game& g, int star) {
  if (auto r = printHighlightedStarName(g, star); !r) return r;
  pulseStep(*g.ms);
  return {};
}

}  // namespace

// Draws the layers from far to near, so nearer stars cover farther ones. Each is drawn four times,
// shifted by a screen's width and height, so that it wraps round: an offset of (100, 50) also
// gives copies at (-540, 50), (-540, -430) and (100, -430). This fills the view as long as offsets
// stay within 0 to 639 and 0 to 479.
Result<void> drawParalax(Game& g) {
  const mainScreenState& ms = *g.ms;
  clipScope clip(g.e->V, kMapX1, kMapY1, kMapX2, kMapY2);
  const std::pair<int, int> offsets[] = {
      {ms.farX, ms.farY}, {ms.midX, ms.midY}, {ms.nearX, ms.nearY}};
  for (int layer = 0; layer < 3; ++layer) {
    auto pic = cached(g, kMainscreenDrawStarBackgrounds, layer);
    if (!pic) return fail(pic.error());
    const auto [ox, oy] = offsets[layer];
    for (auto [x, y] : {std::pair{ox, oy}, std::pair{ox - 640, oy}, std::pair{ox - 640, oy - 480},
                        std::pair{ox, oy - 480}}) {
      (*pic)->CurrentFrame = 0;
      if (auto r = engine::Draw(*g.e, x, y, **pic); !r) return r;
    }
  }
  return {};
}

Result<void> drawNebulae(Game& g) {
  const State& s = *g.state;
  const int z = zoomLevel(s);
  for (int n = 0; n < std::min<int>(s.NumNebulas, kMaxNebulas); ++n) {
    // Same slot layout as loadNebulaPictures fills, with z choosing the picture for the current
    // zoom; an empty slot is passed over.
    const auto& pic = g.ms->nebulaPict[static_cast<std::size_t>(4 * n + z)];
    if (!pic) continue;
    const Nebula& nb = s.Nebulas[static_cast<std::size_t>(n)];
    pic->CurrentFrame = 0;
    if (auto r = engine::Draw(*g.e, mapScreenX(s, nb.X), mapScreenY(s, nb.Y), *pic); !r) return r;
  }
  return {};
}

// Works from back to front on a screen cleared to colour 0, so each layer may cover the ones
// before it.
Result<void> drawMainScreenFilled(Game& g, bool copyToBack) {
  engine::Engine& e = *g.e;
  e.V.ResetWindow();
  e.V.ClipOff();
  e.V.Fill(0, 0, 639, 479, 0);
  e.V.ClipOn();
  if (auto r = drawParalax(g); !r) return r;
  if (auto r = drawCached(g, kMainscreenDrawButtons, 0, 0, 0); !r) return r;
  drawWormholeLinks(g);
  drawRelocationLinks(g);
  if (g.gameType == 2 || g.gameType == 3) {
    if (auto r = drawCached(g, kMainscreenDrawButtons, 13, 415, 0); !r) return r;
  }
  // Game types 1 to 3 get this piece at 74, where the row of done lights begins; types 2 and 3
  // have already had a second one at 415.
  if (g.gameType >= 1 && g.gameType <= 3) {
    if (auto r = drawCached(g, kMainscreenDrawButtons, 13, 74, 0); !r) return r;
  }
  {
    // The braces end the clip scope before the window is reset, so leaving it cannot disturb the
    // full-screen settings below.
    clipScope clip(e.V, kMapX1, kMapY1, kMapX2, kMapY2);
    if (auto r = drawNebulae(g); !r) return r;
  }
  e.V.ResetWindow();
  e.V.ClipOff();
  // Copied before the star names and panel data are printed, so the back page holds neither and
  // they must be printed again on each paint.
  if (copyToBack) e.V.CopyOffToBack();
  if (auto r = printStarNames(g); !r) return r;
  return printMainScreenData(g);
}

Result<void> drawMainMainScreen(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  // Sets the map window afresh for each layer, so a layer that changes the window cannot affect
  // the next. ZelUpdate runs even when the draw failed; the error is returned after it.
  const auto step = [&](auto&& draw) -> Result<void> {
    e.V.SetWindow(kMapX1, kMapY1, kMapX2, kMapY2);
    e.V.ClipOn();
    auto r = draw();
    engine::ZelUpdate(e);
    return r;
  };
  if (auto r = step([&]() -> Result<void> {
        drawWormholeLinks(g);
        return {};
      });
      !r)
    return r;
  if (auto r = step([&]() -> Result<void> {
        drawRelocationLinks(g);
        return {};
      });
      !r)
    return r;
  if (auto r = step([&] { return drawStars(g); }); !r) return r;
  if (auto r = step([&]() -> Result<void> {
        for (int i = 0; i < s.NumStars; ++i) {
          if (auto d = drawAGateIcon(g, i); !d) return d;
        }
        return {};
      });
      !r)
    return r;
  if (auto r = step([&] { return printStarNames(g); }); !r) return r;
  if (auto r = step([&] { return drawBlackHoles(g); }); !r) return r;
  if (auto r = step([&] { return drawShipIcons(g, true); }); !r) return r;
  e.V.ResetWindow();
  e.V.ClipOff();
  if (auto r = printMainScreenData(g); !r) return r;
  engine::ZelUpdate(e);
  return {};
}

Result<void> drawMiniMainScreen(Game& g) {
  mainScreenState& ms = *g.ms;
  State& s = *g.state;
  // The flag is cleared before the fade, so a fade that fails is not tried again by the next
  // paint.
  if (ms.atLeastOneTacticalCombat) {
    ms.atLeastOneTacticalCombat = false;
    if (auto r = fadeIntoMainScreen(g); !r) return r;
  }
  // The view is remembered here and put back after drawing, before the error check, so a failed
  // paint leaves zoom and map position unchanged too.
  const std::int16_t zoomCount = ms.zoomCount, scale = s.CurMapScale, x = s.CurMapX, y = s.CurMapY;
  const bool toBack = !ms.dontDrawToBack;
  // Holds for one paint only: the next one copies to the back page again unless the flag is set
  // anew.
  ms.dontDrawToBack = false;
  auto r = drawMainScreenFilled(g, toBack);
  if (r) r = drawMainMainScreen(g);
  ms.multiColoredLineStart = static_cast<std::int16_t>((ms.multiColoredLineStart + 1) % 8);
  ms.zoomCount = zoomCount;
  s.CurMapScale = scale;
  s.CurMapX = x;
  s.CurMapY = y;
  if (!r) return r;
  if (g.settings.Data[1] == 0 && ms.checkNextTurnExitField && engine::MouseButton(*g.e) != 0)
    ms.autoTurnExit = true;
  if (ms.checkNextTurnExitField && ms.darkenedTurnButton) {
    ms.darkenedTurnButton->CurrentFrame = 0;
    if (auto d = engine::Draw(*g.e, 544, 441, *ms.darkenedTurnButton); !d) return d;
  }
  // A requested full draw is used up here and turned into skipFields; drawMainScreen ends the same
  // way.
  if (g.fullDrawScreen) {
    ms.skipFields = true;
    g.fullDrawScreen = false;
  }
  return {};
}

Result<void> drawMoveableBox(Game& g, int box) {
  if (!mainscreenDrawBoxOpen(g, box)) return {};
  // A display loaded while box 0 was closed skips one drawing.
  if (g.sd->skipDisplay) {
    g.sd->skipDisplay = false;
    return {};
  }
  // Boxes 3 and 4 have no drawing of their own and succeed without painting.
  switch (box) {
    case 0:
      return drawSystemDisplayBox(g);
    case 1:
      return drawGalaxyMapBox1(g);
    case 2:
      return drawFleetMovementBox(g);
    default:
      return {};
  }
}

// While a box is being moved (stencilBoxID 0 to 4) the map part is left to
// drawMainScreenWhileMovingBoxes. The lights, the mouse check and the red pulse at the end run in
// both cases.
Result<void> drawMainScreen(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  if (ms.stencilBoxID >= 0 && ms.stencilBoxID <= 4) {
    if (auto r = drawMainScreenWhileMovingBoxes(g); !r) return r;
    e.V.ResetWindow();
    e.V.ClipOff();
  } else {
    e.V.SetWindow(kMapX1, kMapY1, kMapX2, kMapY2);
    e.V.ClipOn();
    if (ms.drawToBack || g.fullDrawScreen) {
      if (auto r = drawMainScreenFilled(g, true); !r) return r;
      // Cleared only after the fill succeeded, so a failed one is tried again at the next paint.
      ms.drawToBack = false;
    } else {
      drawWormholeLinks(g);
      drawRelocationLinks(g);
      if (auto r = printStarNames(g); !r) return r;
    }
    // Needed again because drawMainScreenFilled leaves the window reset and clipping off.
    e.V.SetWindow(kMapX1, kMapY1, kMapX2, kMapY2);
    e.V.ClipOn();
    if (g.settings.Data[1] != 0) {
      if (auto r = printStardateCorner(g); !r) return r;
    }
    if (auto r = drawBlackHoles(g); !r) return r;
    for (int i = 0; i < s.NumStars; ++i) {
      if (auto r = drawAGateIcon(g, i); !r) return r;
    }
    doShipDestinationLines(g);
    // The line is drawn to a black hole as well; only the name highlight is left out for one.
    if (ms.etaStarID >= 0 && ms.fleetShipScanned == -1) {
      drawETADestinationLine(g, ms.etaStarID);
      if (!isBlackHole(s, ms.etaStarID)) {
        if (auto r = highlight(g, ms.etaStarID); !r) return r;
      }
    }
    if (ms.mainScreenScannedStar >= 0 && ms.mainScreenScannedStar < s.NumStars &&
        !isBlackHole(s, ms.mainScreenScannedStar)) {
      if (auto r = highlight(g, ms.mainScreenScannedStar); !r) return r;
    }
    if (auto r = drawStars(g); !r) return r;
    if (auto r = drawShipIcons(g, false); !r) return r;
    if (auto r = fleetBoxPaint(g); !r) return r;
    // This first pass draws only the marks on the map that belong to open boxes; the boxes
    // themselves follow in a second pass and so lie above the marks. Both go from position 4 down
    // to 0, which puts the box at position 0 on top.
    for (int pos = 4; pos >= 0; --pos) {
      const int box = s.MoveableBoxOrder[static_cast<std::size_t>(pos)];
      if (box == 0 && mainscreenDrawBoxOpen(g, 0)) {
        const int star = s.MoveableBoxes[0].Content;
        if (star >= 0 && star < s.NumStars && !isBlackHole(s, star)) {
          if (auto r = highlight(g, star); !r) return r;
        }
      } else if (box == 2 && mainscreenDrawBoxOpen(g, 2)) {
        drawFleetBoxSelectedShipSeg(g);
      }
    }
    if (ms.mainScreenShipIconScanned >= 0) drawScannedShipSeg(g);
    for (int pos = 4; pos >= 0; --pos) {
      const int box = s.MoveableBoxOrder[static_cast<std::size_t>(pos)];
      // The range test comes first because the order entry is used as an array index right after
      // it.
      if (box < 0 || box > 4 || !mainscreenDrawBoxOpen(g, box) || box == ms.stencilBoxID) continue;
      const MoveableBox& b = s.MoveableBoxes[static_cast<std::size_t>(box)];
      const std::int64_t buttons = engine::MouseButton(e);
      // With a button held, the box whose drag field is pressed, or which is already being
      // dragged, is moved before it is painted and so appears at its new place.
      if (buttons != 0 && (b.DragField == e.f.downMouseButton || b.Dragging == 1))
        moveMoveableBox(g, box, static_cast<int>(buttons));
      if (auto r = drawMoveableBox(g, box); !r) return r;
    }
    // Printed after the boxes so that none of them covers it.
    if (ms.galaxyMapScannedStar >= 0 && ms.galaxyMapScannedStar < s.NumStars) {
      if (auto r = printGalaxyMapScannedStar(g); !r) return r;
    }
    e.V.ResetWindow();
    e.V.ClipOff();
    if (auto r = printMainScreenData(g); !r) return r;
    ms.multiColoredLineStart = static_cast<std::int16_t>((ms.multiColoredLineStart + 1) % 8);
  }
  if (g.gameType != 0) {
    if (auto r = drawPlayerDoneLights(g); !r) return r;
  }
  if (g.gameType == 2 || g.gameType == 3) {
    if (auto r = drawDiplomacyRequestLights(g); !r) return r;
  }
  checkMouseXYFields(g);
  if (g.fullDrawScreen) {
    ms.skipFields = true;
    g.fullDrawScreen = false;
  }
  // Runs from 0 up to 8 and back, one step per paint, so a full swing takes 16 paints.
  ms.redPulseValue = static_cast<std::int8_t>(ms.redPulseValue + ms.redPulseIncr);
  if (ms.redPulseValue == 0 || ms.redPulseValue == 8)
    ms.redPulseIncr = static_cast<std::int8_t>(-ms.redPulseIncr);
  return {};
}

Result<void> printStardateCorner(Game& g) {
  const State& s = *g.state;
  engine::Engine& e = *g.e;
  // Stardate counts tenths: 35001 is passed to the message as 3500 and 1.
  const std::string text =
      cSprintf(hMessage(g, 218), {std::int64_t{s.Stardate / 10}, std::int64_t{s.Stardate % 10}});
  e.text->P.SetStyle(1, {0, 10, 12, 14, 16, 18, 20, 22});
  // Printed over the whole screen, so that the option shows it: the map's
  // clip window would hide it entirely.
  clipScope clip(e.V, 0, 0, 639, 479);
  return e.text->PrintRight(639, 0, text);
}

// Draws one light for each player who has finished the turn, in player order and in that player's
// colour. The first light's width spaces the whole row, so without that picture none are drawn.
Result<void> drawPlayerDoneLights(Game& g) {
  const State& s = *g.state;
  mainScreenState& ms = *g.ms;
  const auto done = [&](int p) {
    const Player& pl = s.Players[static_cast<std::size_t>(p)];
    // In game type 1 the player's own TurnDone decides, and only for those counted as human below;
    // other types ask netPlayerDone.
    if (g.gameType == 1) return pl.Objective == 100 && pl.Eliminated == 0 && pl.TurnDone != 0;
    return netPlayerDone(g, p);
  };
  int humans = 0, finished = 0;
  for (int p = 0; p < s.NumPlayers; ++p) {
    const Player& pl = s.Players[static_cast<std::size_t>(p)];
    if (pl.Objective == 100 && pl.Eliminated == 0) ++humans;
    if (done(p)) ++finished;
  }
  if (!ms.playerLights[0]) return {};
  const int w = ms.playerLights[0]->Width;
  int k = 0;
  for (int p = 0; p < s.NumPlayers; ++p) {
    if (!done(p)) continue;
    const auto& light = ms.playerLights[s.Players[static_cast<std::size_t>(p)].Color % 8];
    if (!light) continue;
    // While more than one human is still to finish, the light is held at frame 5, or at its last
    // frame if it has fewer. With three humans, one finished holds it (1 < 2); two finished leave
    // the frame alone.
    if (finished < humans - 1) light->CurrentFrame = std::max(0, std::min(light->Frames - 1, 5));
    if (auto r = engine::Draw(*g.e, 73 + k * w, 5, *light); !r) return r;
    // Counts lights drawn, not players, so the row has no gaps: if players 0 and 2 are done, their
    // lights stand at 73 and 73 + w.
    ++k;
  }
  return {};
}

}  // namespace starmantle::game
