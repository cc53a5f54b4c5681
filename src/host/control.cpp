#include "host/control_state.h"

namespace starmantle::host {

struct ControlServer {};

ControlState::ControlState() = default;
ControlState::~ControlState() = default;

void stopControl(ControlState& control, std::unique_lock<std::mutex>&) {
  control.ending = true;
  control.wake.notify_all();
}

Result<void> System::serveControl(const std::string&) { return fail("control: not built yet"); }

}  // namespace starmantle::host
