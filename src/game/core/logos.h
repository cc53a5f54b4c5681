#pragma once

// The start-up sequence before the main menu: the maker's logo (a cinematic
// or two logo animations), a second logo animation and the intro
// cinematic; a key or a mouse button skips the rest.

#include <cstdint>
#include <functional>

#include "base/error.h"

namespace starmantle::engine {
class Engine;
}

namespace starmantle::game {

struct Game;

// The classic addresses of the names of the logo archive, the maker's
// cinematic and the intro cinematic.
inline constexpr std::uint32_t kLogoArchive = 0x178C17;
inline constexpr std::uint32_t kMakerCinematic = 0x178C20;
inline constexpr std::uint32_t kIntroCinematic = 0x178C2B;

// Plays the engine's file animation with drawer, one frame a tick, then
// holds its last drawn frame for n passes. A key (taken off the queue) sets
// skip and the pass finishes; a held mouse button sets skip and ends the
// loop at once.
Result<void> playLogoAnimation(engine::Engine& e, std::int64_t n,
                               const std::function<Result<void>()>& drawer, bool& skip);

// Fades the shown palette in one percent a step, stopping after the step
// in which a key or mouse button came; logoFade keeps where it stopped.
// Returns whether it was skipped.
Result<bool> slowFadeIn(engine::Engine& e, int& logoFade);

// Fades to black from logoFade in steps of 10 and blanks the pages.
Result<void> logoFadeOut(engine::Engine& e, int logoFade);

// Entry n of the logo archive becomes the engine's file animation; on an
// error the file animation stays as it was.
Result<void> openLogoAnimation(Game& g, int n);
// Draws the next frame of the engine's file animation.
Result<void> drawLogoFrame(Game& g);

// The whole sequence, run once from start-up when the logos are on.
Result<void> drawLogos(Game& g);

}  // namespace starmantle::game
