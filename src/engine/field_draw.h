#pragma once

#include <cstdint>

#include "base/error.h"
#include "engine/engine.h"
#include "engine/fields.h"

namespace starmantle::engine {

// The engine's DrawFields hook: draws the visible fields onto the off page
// and keeps the first error for the next poll.
void drawVisibleFields(Engine& e);
Result<void> drawVisibleFieldsErr(Engine& e);
inline Result<void> DrawVisibleFields(Engine& e) { return drawVisibleFieldsErr(e); }
// The same onto the back page, which stays the current page.
Result<void> DrawVisibleFieldsBack(Engine& e);
Result<void> drawVisibleFieldsOn(Engine& e, bool back);

// One field drawn pressed or released. A group button drawn pressed selects
// itself, a slider follows the pointer, a grid stores the cell under it.
Result<void> drawField(Engine& e, std::int64_t n, bool pressed);
Result<void> drawButton(Engine& e, Field& field, bool pressed);
Result<void> drawVisibleToggle(Engine& e, Field& field, bool on);
Result<void> printFieldLabel(Engine& e, const Field& field, std::int64_t dx, std::int64_t dy);
Result<void> drawGrid(Engine& e, Field& field, bool pressed);
Result<void> drawStringField(Engine& e, std::int64_t n, Field& field);
// Shows a button picture's pressed frame: 1, or the last of fewer than two.
void setAnimationFrame(gfx::Picture& pic);

}  // namespace starmantle::engine
