/*
 * Plays Smacker videos by taking over the engine's pages, palette, pointer and sound until the
 * video ends. playCinematic loads and opens the file, playVideo prepares the screen and runs the
 * loop, and drawSmackerAnimation waits for, decodes and copies one frame per call. The smackPlayer
 * carries the frame number, due time and sound voice between those calls. A video runs either
 * faded on a black page or over the present screen; playPopupFlic wraps the second form and puts
 * the caller's auto function and volumes back afterwards.
 */
#include "game/core/cinematics.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/files.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/field_draw.h"
#include "engine/palette.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/music.h"
#include "game/core/text_tables.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

using engine::Engine;

// The palette entries a video may set; the rest keep the game's colours
// (the interface's black, white and pointer colours).
constexpr int kFirstVideoColour = 10;
constexpr int kLastVideoColour = 245;

// Host time in nanoseconds, the unit of smackPlayer's due.
std::int64_t now(Engine& e) { return e.Sys->Elapsed().count(); }

}  // namespace

Result<std::unique_ptr<smackPlayer>> openSmackPlayer(Bytes file) {
  auto p = std::make_unique<smackPlayer>();
  // The player must own the bytes before Open runs, because vid keeps a view of them for as long
  // as it plays.
  p->file = std::move(file);
  // Open refuses a picture larger than the page, so every placement below
  // stays on it.
  auto vid = smk::Open(p->file);
  if (!vid) return fail(vid.error());
  p->vid = std::move(*vid);
  return p;
}

// Sizes are widened to signed numbers first, so that the subtraction cannot wrap around. With 80
// free lines the picture starts at y 40, or at 20 with kCinematicHigh.
CinematicPlace cinematicPlace(std::uint32_t w, std::uint32_t h, int flags) {
  const auto fw = static_cast<std::int64_t>(w);
  const auto fh = static_cast<std::int64_t>(h);
  CinematicPlace at{(engine::kPageWidth - fw) / 2, (engine::kPageHeight - fh) / 2};
  if (flags & kCinematicHigh) at.y = (engine::kPageHeight - fh) / 4;
  return at;
}

Result<void> drawSmackerAnimation(Engine& e, smackPlayer& p, std::int64_t x, std::int64_t y) {
  // The clock is read again after each sleep, so a sleep that returns early is followed by another
  // for the rest.
  for (std::int64_t left = p.due - now(e); left > 0; left = p.due - now(e)) {
    if (auto r = e.Sys->Sleep(std::chrono::nanoseconds(left)); !r) return r;
  }
  smk::Video& v = p.vid;
  bool palette = false;
  // Frame counts the decoded frames. With frameNum 4 and Frame 4 one more is decoded; if frameNum
  // has not moved since the last call, nothing is decoded and the same picture is copied again.
  while (p.frameNum >= v.Frame) {
    if (auto r = v.Next(); !r) return r;
    // Collected over all frames decoded in this call, so a new palette in an earlier one is not
    // lost.
    palette = palette || v.NewPal;
    if (p.withSnd) {
      // Samples go to the mixer for each decoded frame, not for each drawn one, so a redrawn frame
      // does not repeat its sound.
      const Bytes& samples = v.Audio[0].Samples;
      e.snd.VideoSound(p.sound, samples);
      p.played += static_cast<std::int64_t>(samples.size());
    }
  }
  if (palette) {
    for (int i = kFirstVideoColour; i <= kLastVideoColour; ++i) {
      engine::Color& c = e.V.Palette[i];
      // The video's palette holds three bytes per entry: entry 10 comes from bytes 30 to 32.
      c = engine::Color{1, v.Palette[3 * i], v.Palette[3 * i + 1], v.Palette[3 * i + 2]};
    }
  }
  // The player's position is checked against the page once, here, so a
  // caller's position cannot carry the copy off it.
  const auto w = static_cast<std::int64_t>(v.Width);
  const auto h = static_cast<std::int64_t>(v.Height);
  if (x < 0 || y < 0 || x + w > engine::kPageWidth || y + h > engine::kPageHeight) {
    return failf("cinematic: a {}x{} picture at ({}, {}) leaves the page", w, h, x, y);
  }
  for (std::int64_t row = 0; row < h; ++row) {
    // The video's rows lie w bytes apart and the page's kPageWidth apart, so the picture is copied
    // row by row.
    std::memcpy(e.V.Current() + (y + row) * engine::kPageWidth + x, v.Pixels.data() + row * w,
                static_cast<std::size_t>(w));
  }
  e.V.AddSquare(x, y, x + w, y + h);
  // On the last frame frameNum and due stay put, so further calls show it again at once. The next
  // due time counts from now rather than from the old one: a late frame delays those after it
  // instead of making them hurry.
  if (v.Frames != p.frameNum + 1) {
    ++p.frameNum;
    p.due = now(e) + v.Period.count();
  }
  return {};
}

// Fading in does nothing at level 0, and fading out nothing at level 100, so a caller must set
// fadePercent to match the screen beforehand.
Result<void> smackFade(Engine& e, int direction) {
  if (direction == kFadeIn) {
    if (e.fadePercent != 0) {
      for (int p = 90; p >= 0; p -= 10) {
        if (auto r = engine::darken(e, p); !r) return r;
      }
    }
  } else if (e.fadePercent != 100) {
    for (int p = 0; p <= 90; p += 10) {
      if (auto r = engine::darken(e, p); !r) return r;
    }
  }
  e.V.ClearPaletteChanges(0, 255);
  return {};
}

Result<VideoPlayed> playVideo(Engine& e, smackPlayer& p, int flags, bool faded, bool withSound) {
  e.V.SetPageOff();
  if (e.snd.mixer != nullptr && e.snd.IsStreamPlaying()) e.snd.FadeStreamDown(25);

  engine::AutoFunction kept;
  bool keptActive = false;
  // The faded form discards the caller's auto function. The other form keeps it for the end and
  // first draws the present fields into the background, over which the video then plays.
  if (faded) {
    if (auto r = smackFade(e, kFadeOut); !r) return fail(r.error());
    engine::SetMouseList(e, engine::hiddenPointerList());
    e.f.PutAutoFunction({});
    e.f.DeactivateAutoFunction();
  } else {
    kept = e.f.GetAutoFunction();
    keptActive = e.f.autoActive;
    e.f.DeactivateAutoFunction();
    e.V.SetRefreshStencil();
    e.f.EnableDrawAllFields();
    if (auto r = engine::drawVisibleFieldsOn(e, false); !r) return fail(r.error());
    e.V.CopyOffToBack();
  }

  e.V.SetRefreshDifferential();
  p.x = cinematicPlace(p.vid.Width, p.vid.Height, flags).x;
  p.y = cinematicPlace(p.vid.Width, p.vid.Height, flags).y;
  // The function holds p by reference and must not run once the player is gone; the normal end and
  // the failure path both deactivate it.
  e.f.AssignAutoFunction([&e, &p] { return drawSmackerAnimation(e, p, p.x, p.y); }, 2);
  engine::ClearFields(e);
  e.f.DeactivateHelpList();
  e.V.ResetWindow();
  e.V.ClipOn();
  e.snd.StopStream();

  const smk::Track& track = p.vid.Audio[0];
  // Must come before the first drawSmackerAnimation, which hands over samples only when withSnd is
  // set; the first frame's sound would be missing otherwise.
  if (withSound && track.Present) {
    p.sound = e.snd.StartVideoSound(track.Rate, track.Stereo ? 2 : 1, track.Bits16 ? 16 : 8);
    p.withSnd = true;
  }
  // A failed frame leaves the sound running otherwise.
  auto stopSound = [&] {
    if (p.withSnd) e.snd.StopVideoSound(p.sound);
    p.withSnd = false;
  };
  // Failures from here on leave through this, as the sound may be running and the auto function is
  // set.
  auto failed = [&](const Error& err) -> Result<VideoPlayed> {
    stopSound();
    e.f.DeactivateAutoFunction();
    return fail(err);
  };

  if (faded) {
    // Filled once before and once after the toggle, so that both pages start black.
    e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
    if (auto r = engine::TogglePages(e); !r) return failed(r.error());
    e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
    // Decodes the first frame ahead of the fade, so its colours are in the palette that gets
    // darkened.
    if (auto r = drawSmackerAnimation(e, p, p.x, p.y); !r) return failed(r.error());
    e.V.refreshPalette();
    e.V.ClearPaletteChanges(0, 255);
    if (auto r = engine::darken(e, 100); !r) return failed(r.error());
    // The darkening flags every colour; cleared, the first frame goes up
    // black rather than at full colour.
    e.V.ClearPaletteChanges(0, 255);
    if (auto r = engine::TogglePages(e); !r) return failed(r.error());
    // smackFade would skip the fade in if the level were still 0.
    e.fadePercent = 100;
    if (auto r = smackFade(e, kFadeIn); !r) return failed(r.error());
  }

  // Ending is decided before the draw but acted on after it, so the pass that sees a key, a button
  // or the last frame still shows its picture. With 3 frames, last is true once frameNum is 2.
  for (bool done = false; !done;) {
    bool key = false;
    if (e.Sys->KeyWaiting()) {
      // Taken off the queue, so the key that ends the video does not also reach the next screen.
      e.Sys->PopKey();
      key = true;
    }
    const std::int64_t buttons = engine::MouseButton(e);
    // Judged before the draw, which moves frameNum past every frame but
    // the last: judged after it, the last frame would never be shown.
    const bool last = p.vid.Frames == p.frameNum + 1;
    e.V.SetPageOff();
    if (auto r = drawSmackerAnimation(e, p, p.x, p.y); !r) return failed(r.error());
    if (auto r = engine::TogglePages(e); !r) return failed(r.error());
    engine::ZelUpdate(e);
    done = key || (buttons & 3) != 0 || last;
  }
  e.f.DeactivateAutoFunction();

  if (faded) {
    if (auto r = smackFade(e, kFadeOut); !r) return failed(r.error());
    e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
    if (auto r = engine::TogglePages(e); !r) return failed(r.error());
    e.fadePercent = 0;
    engine::SetMouseList(e, engine::defaultPointerList());
    e.fadeStep = 10;
    if (auto r = engine::FastFadeOut(e); !r) return failed(r.error());
  }

  stopSound();
  VideoPlayed out{p.played, p.vid.Frame};
  engine::ZelUpdate(e);
  if (!faded) {
    e.f.PutAutoFunction(std::move(kept));
    // A function that was set but inactive on entry stays inactive.
    if (keptActive) e.f.ActivateAutoFunction();
  }
  e.V.SetRefreshStencil();
  return out;
}

// Changes ASCII letters only, whatever the locale; other bytes of a name pass through unchanged.
std::string upperName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

Result<void> playCinematic(Game& g, std::string_view name, int flags, bool faded) {
  // The file is read before the screen is touched, so a missing video
  // leaves the caller's screen as it was.
  auto path = findFile(g, name);
  if (!path) return failWrap("cinematic", path.error());
  auto bytes = base::readFile(*path);
  if (!bytes) return fail(wrap(fmt::format("cinematic {}", name), bytes.error()));
  auto player = openSmackPlayer(std::move(*bytes));
  if (!player) return fail(wrap(fmt::format("cinematic {}", name), player.error()));
  const bool withSound = g.settings.Data[19] == 1;
  auto played = playVideo(*g.e, **player, flags, faded, withSound);
  if (!played) return fail(played.error());
  // playVideo has stopped the stream, so the piece noted as current is no longer playing and is
  // forgotten before music is asked for.
  g.mus.current = -1;
  playBackgroundMusic(g);
  // The unfaded video leaves its last picture on the screen, which has to be drawn over.
  if (!faded) g.fullDrawScreen = true;
  return {};
}

// Draws the main screen and then the popup's frame, nearly centred, on top. doCinematicPopupSetup
// calls it once directly and then installs it as the auto function.
Result<void> cinematicAutofunction(Game& g) {
  Engine& e = *g.e;
  e.V.SetPageOff();
  auto frame = cached(g, "MAINPUPS.LBX", 83);
  if (!frame) return fail(frame.error());
  g.fullDrawScreen = true;
  g.ms->dontDrawToBack = true;
  if (auto r = drawMiniMainScreen(g); !r) return r;
  gfx::Picture& pic = **frame;
  if (auto r = engine::Draw(e, (engine::kPageWidth - pic.Width) / 2 + 3,
                            (engine::kPageHeight - pic.Height) / 2 + 1, pic);
      !r) {
    return r;
  }
  e.V.ClearPaletteChanges(0, 255);
  return {};
}

Result<void> doCinematicPopupSetup(Game& g) {
  Engine& e = *g.e;
  e.f.DeactivateAutoFunction();
  auto& set = g.settings.Data;
  if (set[17] != 0 || set[19] != 0) {
    // Both volumes are saved before the second is raised. With 80 in byte 18 and 50 in byte 20,
    // byte 20 becomes 80 for the video, and playPopupFlic later writes the 50 back.
    g.cinVolume = {set[18], set[20]};
    set[20] = std::max(set[18], set[20]);
  } else {
    // Two zeros tell playPopupFlic to restore nothing. Two saved volumes of 0 look the same, but
    // then the maximum changed nothing either.
    g.cinVolume = {0, 0};
  }
  engine::SetMouseList(e, engine::hiddenPointerList());
  // Drawn once by hand, so that the copy to the back page below already holds the popup.
  if (auto r = cinematicAutofunction(g); !r) return r;
  e.f.AssignAutoFunction([&g] { return cinematicAutofunction(g); }, 1);
  e.V.CopyOffToBack();
  return {};
}

Result<void> playPopupFlic(Game& g, std::string_view name) {
  Engine& e = *g.e;
  // Read before the setup replaces it. playVideo saves and restores an auto function too, but by
  // then that is the popup's own, so the caller's has to be kept here.
  engine::AutoFunction kept = e.f.GetAutoFunction();
  const bool keptActive = e.f.autoActive;
  if (auto r = doCinematicPopupSetup(g); !r) return r;
  if (auto r = playCinematic(g, upperName(name), 0, false); !r) return r;
  engine::SetMouseList(e, engine::defaultPointerList());
  e.f.DeactivateAutoFunction();
  e.f.PutAutoFunction(std::move(kept));
  if (keptActive) e.f.ActivateAutoFunction();
  if (g.cinVolume[0] != 0 || g.cinVolume[1] != 0) {
    g.settings.Data[18] = static_cast<std::uint8_t>(g.cinVolume[0]);
    g.settings.Data[20] = static_cast<std::uint8_t>(g.cinVolume[1]);
  }
  return {};
}

Result<void> playPlanetaryDestructionFlic(Game& g) {
  return playPopupFlic(g, g.exe->cstring(0x182A7A));
}
Result<void> playAmoebaFlic(Game& g) { return playPopupFlic(g, g.exe->cstring(0x1829CE)); }
Result<void> playDimensionalPortalFlic(Game& g) {
  return playPopupFlic(g, g.exe->cstring(0x182A2E));
}
Result<void> playVeydransAttackFlic(Game& g) { return playPopupFlic(g, eStr(g, 174)); }
Result<void> playTakeKyrseFlic(Game& g) { return playPopupFlic(g, eStr(g, 404)); }

Result<void> playFadedFlics(Game& g, int flags, const std::vector<int>& numbers) {
  Engine& e = *g.e;
  bool first = true;
  for (int n : numbers) {
    // Repeated for each video, because a faded one brings the default pointer back when it ends.
    engine::SetMouseList(e, engine::hiddenPointerList());
    if (auto r = playCinematic(g, upperName(eStr(g, n)), first ? flags : 0, true); !r) return r;
    first = false;
  }
  engine::SetMouseList(e, engine::defaultPointerList());
  return {};
}

}  // namespace starmantle::game
