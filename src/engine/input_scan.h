#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/error.h"
#include "engine/engine.h"
#include "engine/fields.h"

namespace starmantle::engine {

// Poll results besides field numbers.
namespace result {
inline constexpr std::int64_t Nothing = 0;
inline constexpr std::int64_t Cancel = -1;
inline constexpr std::int64_t F1 = -1001;     // F1..F10: -1001..-1010
inline constexpr std::int64_t AltF1 = -1101;  // Alt+F1..Alt+F10: -1101..-1110
}  // namespace result

// One poll: the field chosen (n), chosen with the right button (-n), cancel
// (-1), a function key (-1001..-1010, -1101..-1110) or nothing (0). Reads at
// most one key or one press. Answers the remote control first.
Result<std::int64_t> GetInput(Engine& e);
Result<std::int64_t> getInput(Engine& e);

// The field under the pointer without a press, for highlighting; stores a
// grid's cell.
Result<std::int64_t> ScanInput(Engine& e);
std::int64_t scanField(Engine& e);
// The first field whose area holds (x + offset, y + offset); 0 when none.
std::int64_t fieldAt(const FieldState& f, std::int64_t x, std::int64_t y, std::int64_t offset);

// The field result and whether the multi-key progress is to be reset.
struct Interpreted {
  std::int64_t r = 0;
  bool reset = false;
};

Result<std::int64_t> interpretMouseInput(Engine& e);
Result<Interpreted> interpretMouseInputPaths(Engine& e);
Result<Interpreted> interpretKey(Engine& e, int word, std::int64_t mx, std::int64_t my);

// The result word w and the field number or code k of a keyboard word.
struct KeyMatch {
  int w = 0;
  std::int64_t k = 0;
};
KeyMatch interpretKeyboardInput(FieldState& f, int word);
std::int64_t checkMultiHotKeyFields(FieldState& f, std::uint8_t letter);

Result<Interpreted> heldButton(Engine& e, int buttons);
Result<Interpreted> bufferedPress(Engine& e);
Result<void> pushFieldDown(Engine& e, std::int64_t n, std::int64_t x, std::int64_t y);

// The mouse-shape region under the pointer: its cursor image, 0 none.
std::int64_t checkMouseShape(Engine& e);
std::int64_t checkMouseShapeAt(FieldState& f, std::int64_t mx, std::int64_t my);
std::int64_t pointerOffset(const FieldState& f);
// The 24 x 24 cursor of the region under the pointer; empty for none.
std::span<const std::uint8_t> cursorImage(Engine& e);
int mouseButton(Engine& e);
std::int64_t fieldSound(const FieldState& f, std::int64_t r);

Result<void> callAuto(Engine& e);
Result<void> quickCallAuto(Engine& e);
inline Result<void> QuickCallAutoFunction(Engine& e) { return quickCallAuto(e); }
Result<void> invokeAuto(Engine& e);
inline Result<void> InvokeAutoFunction(Engine& e) { return invokeAuto(e); }

// Sliders.
void findBarPosition(const FieldState& f, Field& field, std::int64_t mx, std::int64_t my);
void incrementScrollBar(Field& field);
void decrementScrollBar(Field& field);

// A right press on a help region shows its help record; true when the
// press was used up that way.
Result<bool> checkHelpList(FieldState& f, std::int64_t mx, std::int64_t my);

// The field list that the remote control is given.
std::vector<host::ControlField> fieldList(const FieldState& f);
void publishFields(Engine& e);

}  // namespace starmantle::engine
