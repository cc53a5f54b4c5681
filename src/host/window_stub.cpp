// Stands in for the window loop until it is built: a run with a window fails
// at once, and start-up errors go to standard error only.
#include "host/window.h"

namespace starmantle::host {

Result<void> runWindow(const GameFunc&, const Options&) { return fail("window: not built"); }

void ShowError(std::string_view, std::string_view) {}

}  // namespace starmantle::host
