#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "base/error.h"
#include "engine/fields.h"
#include "engine/glass.h"
#include "engine/paragraphs.h"
#include "engine/remap.h"
#include "engine/sound.h"
#include "engine/text.h"
#include "engine/video.h"
#include "gfx/picture.h"
#include "host/screen.h"
#include "host/system.h"
#include "lbx/archive.h"

namespace starmantle::engine {

// The classic timer tick: about 1/18.2 s. The time mark and waits count in it.
inline constexpr int64_t kTickNs = 54'925'000;

// The back-and-forth cycle of one palette colour.
struct CycleState {
  int32_t direction = -1;  // -1 reset, 0 towards the second colour, 1 back
  int32_t value = 0;       // the cycled channel's current component
  int32_t step = 0;
};

// The one UI engine of the run: the pages, the palette, the field table and
// input, and the tables that translucent and remapped drawing use. The game
// makes it with New and keeps it for the run; it belongs to the game thread.
//
// Routines of the engine are free functions taking Engine& first, declared
// in the header of their share (engine.h the frame, palette.h the palette and
// fades, ...). Each share keeps its state in a member record of its own.
class Engine {
 public:
  Video V;
  host::System* Sys = nullptr;
  // Consumes a key before the input scan sees it (the lobby screens).
  std::function<bool(const host::Key&)> KeyHook;
  // Draws the visible fields onto the off page; run by TogglePages.
  std::function<Result<void>()> DrawFields;
  // The per-frame sound update: the sound slots' fades.
  std::function<void()> soundUpdate;
  // The sound slots and the music stream, on the host's mixer.
  soundState snd;
  // The game's network update, run by every ZelUpdate.
  std::function<void()> NetUpdate;
  const lbx::Archive* fonts = nullptr;

  int64_t mark = 0;     // the time mark in ticks
  int64_t pacedAt = 0;  // due time of the last paced frame, host ns; 0 not yet
  int64_t paceFPS = 0;  // a one-shot frame-rate request for the next toggle
  host::Screen page;    // filled and handed to the host on every toggle

  FieldState f;
  // The one text printer, made by SetFont once the game has the font.
  std::unique_ptr<Text> text;

  int64_t fadePercent = 0;  // 0 full colour .. 100 black
  Glass glass;
  Remap remapS;
  Paragraphs para;                 // shared by the paragraph printers and the screens
  gfx::Picture* header = nullptr;  // the picture most recently drawn
  int64_t fadeStep = 10;

  gfx::Picture* fileAnim = nullptr;
  std::array<gfx::Picture*, 3> multi{};
  PaletteColors savedPalette{};
  CycleState cycle;

  // Run at the start of every input poll; nothing in the game sets it.
  std::function<Result<void>()> InputHook;
  // Run at the end of every TogglePages; nothing in the game sets it.
  std::function<void()> OnToggle;
  // The remote control's description of the current screen, and its actions.
  std::function<nlohmann::ordered_json()> ControlState;
  std::function<host::ActAnswer(const std::string& request)> ControlAct;
};

// Makes the engine on the host and the font archive "FONTS.LBX" (palettes,
// cursor images, the font's glass table). Both must outlive it.
std::unique_ptr<Engine> New(host::System& sys, const lbx::Archive& fonts);

// Ends a frame: the per-frame update, the fields, the copy to the screen
// page and the hand-over to the host (paced when asked).
Result<void> TogglePages(Engine& e);
// The next TogglePages paces to fps frames a second; the request is one-shot.
void PaceNextToggle(Engine& e, int64_t fps);
Result<void> pace(Engine& e, int64_t fps);
Result<void> present(Engine& e, bool latest);

// The sound update, then the network update.
void ZelUpdate(Engine& e);
void SoundUpdate(Engine& e);

// Host time in classic ticks; the time mark; and the wait until n ticks
// (shortened by the host's animation speed) have passed since the mark.
int64_t Ticks(Engine& e);
void MarkTime(Engine& e);
Result<void> ReleaseTime(Engine& e, int64_t n);

// The host's mouse buttons (bit 0 left, bit 1 right) and pointer.
int64_t MouseButton(Engine& e);
struct Point {
  int64_t X = 0;
  int64_t Y = 0;
};
Point Pointer(Engine& e);

// Draws a picture's current frame on the current page, clipped to the
// window when clipping is on, and advances the frame.
Result<void> Draw(Engine& e, int64_t x, int64_t y, gfx::Picture& pic);
// The same, leaving out a translucent picture's glass colours.
Result<void> DrawNoGlass(Engine& e, int64_t x, int64_t y, gfx::Picture& pic);
Result<void> draw(Engine& e, int64_t x, int64_t y, gfx::Picture& pic, bool noGlass);
Result<void> drawClipped(Engine& e, int64_t x, int64_t y, gfx::Picture& pic);
// The picture most recently passed to draw.
gfx::Picture* AnimationHeader(Engine& e);

// The current page as a drawing target of the picture routines.
inline gfx::Pixels8 currentPage(Engine& e) { return gfx::Pixels8(e.V.Current(), kPageSize); }
// A picture's frame on the current page, unclipped (DrawAt); a background
// over a page another holder shares copies only what it leaves.
Result<void> drawAtOnPage(Engine& e, int64_t x, int64_t y, const gfx::Picture& pic, int frame);

// Ticks that a host duration covers.
inline int64_t ticksOf(int64_t ns) { return ns / kTickNs; }

}  // namespace starmantle::engine
