#pragma once

#include <cstdint>

#include "base/error.h"
#include "gfx/picture.h"

namespace starmantle::engine {

class Engine;

// Full-screen animations drawn at the page origin: the file animation and
// three animation slots (slot 0 is the file animation), colour cycling, the
// saved palette, and drawing into the cursor images.

// The frame after c by the file-animation rule: past the last frame the
// animation returns to RepeatFrame with the advance flag (0 when that is the
// last frame), else it stops on the last frame.
int stencilNext(const gfx::Picture& p, int c);
void stencilAdvance(gfx::Picture& p);

void OpenFileAnimation(Engine& e, gfx::Picture* pic);
gfx::Picture* FileAnimation(Engine& e);
int64_t FileAnimationFrame(Engine& e);
void SetFileAnimationFrame(Engine& e, int64_t n);
// Takes a picture's palette chunk into the palette when it carries one.
void DrawPalette(Engine& e, const gfx::Picture& pic);
void SetFadeSpeedPercent(Engine& e, int64_t n);

Result<void> DrawFileAnimation(Engine& e, gfx::Picture& pic);
// Draws the file animation's current frame onto the back page and the
// current page, marking only the rows and columns it covers.
Result<void> DrawFileAnimationStencil(Engine& e);

Result<void> OpenMultiFileAnimation(Engine& e, int64_t slot, gfx::Picture* pic);
Result<void> DrawMultiFileAnimation(Engine& e, int64_t slot);
Result<void> DrawMultiFileAnimationStencil(Engine& e, int64_t slot);
void DrawMultiFileAnimationPalette(Engine& e, int64_t slot);

void SavePalette(Engine& e);
void RestorePalette(Engine& e);
void RefreshPalette(Engine& e);

// Sets palette colour index to the next colour of a back-and-forth cycle
// between (r1, g1, b1) and (r2, g2, b2), shown at once. Once per frame.
void CyclePaletteColor(Engine& e, int64_t index, int64_t r1, int64_t g1, int64_t b1, int64_t r2,
                       int64_t g2, int64_t b2, int64_t step);
void ResetCyclePaletteColor(Engine& e);
void SetCycleDirection(Engine& e, int64_t d);

void ClearMouseImage(Engine& e, int64_t n);
// Copies a bitmap's non-zero pixels into cursor image n at (x, y).
void DrawBitmapToMouse(Engine& e, int64_t x, int64_t y, const gfx::Picture& bitmap, int64_t n);

}  // namespace starmantle::engine
