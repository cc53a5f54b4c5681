#include "game/core/logos.h"

#include "engine/engine.h"
#include "engine/fileanim.h"
#include "engine/palette.h"

namespace starmantle::game {

using engine::Engine;

Result<void> playLogoAnimation(Engine& e, std::int64_t n,
                               const std::function<Result<void>()>& drawer, bool& skip) {
  if (e.fileAnim == nullptr) return fail("playLogoAnimation: no file animation");
  const int last = e.fileAnim->Frames - 1;
  for (bool done = false; !done && !skip;) {
    engine::MarkTime(e);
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

}  // namespace starmantle::game
