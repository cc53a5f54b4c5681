/*
 * Shows the start-up logos and then the intro cinematic. drawLogos plays the maker's cinematic if
 * its file is there and otherwise fades in the first logo animation; the second logo and the intro
 * follow unless the player skips. The helpers share the engine's open file animation, so
 * openLogoAnimation has to come before drawLogoFrame and playLogoAnimation. The darkness reached
 * by an interrupted fade-in is kept in logoFade, and the fade-out goes on from there.
 */
#include "game/core/logos.h"

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/palette.h"
#include "game/core/cinematics.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "gfx/picture.h"

namespace starmantle::game {

using engine::Engine;

// Runs the open animation until its last frame has come up n times or a key or button sets skip.
// With skip already set it returns without drawing.
Result<void> playLogoAnimation(Engine& e, std::int64_t n,
                               const std::function<Result<void>()>& drawer, bool& skip) {
  if (e.fileAnim == nullptr) return fail("playLogoAnimation: no file animation");
  const int last = e.fileAnim->Frames - 1;
  for (bool done = false; !done && !skip;) {
    engine::MarkTime(e);
    // A key still lets this frame be shown before the loop ends, while a button leaves at once.
    // The key is removed so that it does not act on a later screen.
    if (e.Sys->KeyWaiting()) {
      e.Sys->PopKey();
      skip = true;
    }
    if (engine::MouseButton(e) != 0) {
      skip = true;
      break;
    }
    e.V.SetPageOff();
    if (engine::FileAnimationFrame(e) == last) {
      // The last drawn frame stays; a count that is already spent ends too.
      done = n-- <= 1;
    } else if (auto r = drawer(); !r) {
      return r;
    }
    if (auto r = engine::TogglePages(e); !r) return r;
    engine::ZelUpdate(e);
    if (auto r = engine::ReleaseTime(e, 1); !r) return r;
  }
  return {};
}

Result<bool> slowFadeIn(Engine& e, int& logoFade) {
  e.V.SetRefreshFull();
  bool skipped = false;
  int p = 100;
  // The step is taken before skipped is tested again, so a skip while 60 is shown leaves p at 59.
  // A fade that runs to its end leaves logoFade alone.
  for (; p >= 0 && !skipped; --p) {
    if (e.Sys->KeyWaiting()) {
      e.Sys->PopKey();
      skipped = true;
    }
    const bool button = engine::MouseButton(e) != 0;
    if (auto r = engine::DarkenPalette(e, p); !r) return fail(r.error());
    engine::ZelUpdate(e);
    skipped = skipped || button;
  }
  e.V.SetRefreshStencil();
  // p is one below the last percentage shown.
  if (skipped) logoFade = p;
  return skipped;
}

Result<void> logoFadeOut(Engine& e, int logoFade) {
  e.V.SetRefreshFull();
  // From 0 this takes eleven steps up to 100. From 59 it stops at 99, and the black page drawn
  // below does the rest.
  for (int p = logoFade; p <= 100; p += 10) {
    if (auto r = engine::DarkenPalette(e, p); !r) return r;
    engine::ZelUpdate(e);
  }
  e.V.SetPageBack();
  e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
  e.V.CopyBackToOff();
  e.V.ClearPaletteChanges(0, 255);
  if (auto r = engine::TogglePages(e); !r) return r;
  e.V.SetRefreshStencil();
  return {};
}

Result<void> openLogoAnimation(Game& g, int n) {
  // Kept for the run: the engine's file animation points at it.
  auto pic = cached(g, upperName(g.exe->cstring(kLogoArchive)), n);
  if (!pic) return fail(pic.error());
  engine::OpenFileAnimation(*g.e, pic->get());
  return {};
}

Result<void> drawLogoFrame(Game& g) {
  if (g.e->fileAnim == nullptr) return fail("drawLogoFrame: no file animation");
  return engine::DrawFileAnimation(*g.e, *g.e->fileAnim);
}

Result<void> drawLogos(Game& g) {
  Engine& e = *g.e;
  // Fills whichever page is selected, so the page must be chosen before each call.
  auto blank = [&e] { e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0); };
  e.f.DeactivateAutoFunction();
  engine::SetMouseList(e, engine::hiddenPointerList());
  // If the maker's cinematic plays, no fade-in sets this, and the fade-out starts from full
  // brightness.
  g.logoFade = 0;
  engine::ClearFields(e);
  e.V.SetRefreshStencil();
  e.V.SetPageOff();
  blank();
  bool skip = false;

  const std::string maker = upperName(g.exe->cstring(kMakerCinematic));
  if (dirMatch(g, maker)) {
    // The cinematic takes its own keys: they do not skip the rest.
    if (auto r = playCinematic(g, maker, 0, false); !r) return r;
    if (e.snd.stream != 0) {
      e.snd.StopStream();
      g.mus.current = -1;
    }
  } else {
    if (auto r = openLogoAnimation(g, 0); !r) return r;
    e.V.SetPageOff();
    if (auto r = engine::DarkenPalette(e, 100); !r) return r;
    engine::SetMouseList(e, engine::hiddenPointerList());
    e.V.ClearPaletteChanges(0, 255);
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = drawLogoFrame(g); !r) return r;
    // The animation's colours wait for the fade-in instead of showing at
    // full brightness on the next frame.
    e.V.ClearPaletteChanges(0, 255);
    // Puts the first frame on both pages, so that switching them during the fade does not bring up
    // an older picture.
    e.V.CopyOffToBack();
    engine::ZelUpdate(e);
    if (auto r = engine::TogglePages(e); !r) return r;
    g.logoFade = 0;
    auto skipped = slowFadeIn(e, g.logoFade);
    if (!skipped) return fail(skipped.error());
    // A skip during the fade-in is handed on, which makes the animation call below return at once.
    skip = *skipped;
    engine::SetMouseList(e, engine::hiddenPointerList());
    if (auto r = playLogoAnimation(
            e, 15, [&g] { return drawLogoFrame(g); }, skip);
        !r)
      return r;
  }

  if (!skip) {
    if (auto r = logoFadeOut(e, g.logoFade); !r) return r;
    e.V.SetPageOff();
    blank();
    if (auto r = openLogoAnimation(g, 1); !r) return r;
    if (auto r = drawLogoFrame(g); !r) return r;
    e.V.CopyOffToBack();
    engine::ZelUpdate(e);
    // The fade-out left the colour registers black with nothing flagged:
    // the second logo comes up through the fade-in from there.
    e.V.ClearPaletteChanges(0, 255);
    e.fadePercent = 100;
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = engine::FastFadeIn(e); !r) return r;
    engine::SetMouseList(e, engine::hiddenPointerList());
    if (auto r = playLogoAnimation(
            e, 5, [&e] { return engine::DrawFileAnimationStencil(e); }, skip);
        !r) {
      return r;
    }
  }

  // The value is still 0 after the second logo, since only slowFadeIn changes it; after an
  // interrupted first logo the fade goes on from the brightness on screen.
  if (auto r = logoFadeOut(e, g.logoFade); !r) return r;
  engine::ZelUpdate(e);
  e.V.SetPageOff();
  blank();
  e.V.CopyOffToBack();
  // A skip drops the intro as well, but keys pressed in the maker's cinematic do not count as one.
  if (skip) return {};
  return playCinematic(g, upperName(g.exe->cstring(kIntroCinematic)), 0, true);
}

}  // namespace starmantle::game
