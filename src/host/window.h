#pragma once

#include <string_view>

#include "base/error.h"
#include "host/run.h"

namespace starmantle::host {

// The run with a window: window, renderer, audio output and the window loop
// on the calling (main) thread, the game on its own thread. Run calls it when
// options.Headless is off.
Result<void> runWindow(const GameFunc& game, const Options& options);

// A modal error message box with no parent window, for start-up errors.
// False when no box could be shown (no display); the caller has written the
// message to standard error anyway.
bool ShowError(std::string_view title, std::string_view message);

}  // namespace starmantle::host
