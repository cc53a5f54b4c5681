/*
 * Declares the operations that put input fields into an engine's table and those that clear, save
 * or restore it. Callers add fields, keep the returned numbers and compare them with what input
 * reports; a number holds only until the table is cleared, saved or restored. Pictures, variables
 * and text buffers are handed over by address and stay the caller's, so they must outlive the
 * fields that use them.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "engine/engine.h"
#include "engine/fields.h"

namespace starmantle::engine {

// Add operations: each returns the new field's number; on an error nothing
// is added. Hot keys are the first byte of the given text, upper-cased.
Result<std::int64_t> AddHiddenField(Engine& e, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                    std::int64_t y2, std::string_view hotkey, std::int64_t sound);
// Cuts the rectangle to the video window. One wholly outside gives OutsideHidden, which is a
// successful result and not a field number, so test for it before indexing the table.
Result<std::int64_t> AddClippedHiddenField(Engine& e, std::int64_t x1, std::int64_t y1,
                                           std::int64_t x2, std::int64_t y2,
                                           std::string_view hotkey, std::int64_t sound);
// Also gives OutsideHidden when the circle's bounding box misses the window.
Result<std::int64_t> AddClippedCircleField(Engine& e, std::int16_t cx, std::int16_t cy,
                                           std::int16_t radius, std::string_view hotkey,
                                           std::int64_t sound);
// A field with no reachable area, chosen by its key.
Result<std::int64_t> AddHotKey(Engine& e, std::string_view hotkey);
// The picture must not be null; its width and height set the clickable area.
Result<std::int64_t> AddButtonField(Engine& e, std::int64_t x, std::int64_t y,
                                    std::string_view label, gfx::Picture* pic,
                                    std::string_view hotkey, std::int64_t sound);
// With clipping on, a button that does not fit whole in the window gives OutsideButton as a
// successful result.
Result<std::int64_t> AddClippedButtonField(Engine& e, std::int64_t x, std::int64_t y,
                                           std::string_view label, gfx::Picture* pic,
                                           std::string_view hotkey, std::int64_t sound);
// The clickable rectangle and the place of the picture are given separately, and one more field
// fits than with the other adds.
Result<std::int64_t> AddIrregularButtonField(Engine& e, std::int64_t x1, std::int64_t y1,
                                             std::int64_t x2, std::int64_t y2,
                                             std::string_view label, gfx::Picture* pic,
                                             std::int64_t drawX, std::int64_t drawY,
                                             std::string_view hotkey, std::int64_t sound);
// The button shows as on while the variable is not 0.
Result<std::int64_t> AddRadioButtonField(Engine& e, std::int64_t x, std::int64_t y,
                                         std::string_view label, gfx::Picture* pic,
                                         std::int16_t* variable, std::string_view hotkey,
                                         std::int64_t sound);
Result<std::int64_t> AddLockedButtonField(Engine& e, std::int64_t x, std::int64_t y,
                                          std::string_view label, gfx::Picture* pic,
                                          std::int16_t* variable, std::string_view hotkey,
                                          std::int64_t sound);
// Note the classic order: sound before hot key.
Result<std::int64_t> AddMultiButtonField(Engine& e, std::int64_t x, std::int64_t y,
                                         std::string_view label, gfx::Picture* pic,
                                         std::int16_t* variable, std::int16_t value,
                                         std::int64_t sound, std::string_view hotkey);
// The two pointers receive the zero-based column and row of a press.
Result<std::int64_t> AddGridField(Engine& e, std::int64_t x, std::int64_t y, std::int64_t cellW,
                                  std::int64_t cellH, std::int64_t columns, std::int64_t rows,
                                  std::int64_t* column, std::int64_t* row, std::int64_t sound);
// Drawing the visible fields forces the variable into minValid to maxValid, which may be narrower
// than minValue to maxValue.
Result<std::int64_t> AddScrollField(Engine& e, std::int64_t x, std::int64_t y,
                                    std::int16_t minValue, std::int16_t maxValue,
                                    std::int16_t minValid, std::int16_t maxValid,
                                    std::int64_t width, std::int64_t height, std::int16_t* variable,
                                    std::string_view hotkey, std::int64_t sound);
// At most 256 is kept of maxChars, whatever the caller asks for.
Result<std::int64_t> AddContinuousStringInputField(Engine& e, std::int64_t x, std::int64_t y,
                                                   std::int64_t width, std::int64_t height,
                                                   std::span<char> buffer, std::int64_t maxChars,
                                                   std::int64_t fillColor, gfx::Picture* marker,
                                                   std::int64_t sound, std::int16_t shadowMode);
Result<std::int64_t> AddMultiHotKeyField(Engine& e, std::string_view letters);

// Table operations that also touch the host.
void ClearFields(Engine& e);
// Keeps fields 1 to n, so the next add returns n + 1.
void ClearFieldsAbove(Engine& e, std::int64_t n);
void SetInputDelay(Engine& e, std::int64_t n);
void EnableMousePressedFieldUpdate(Engine& e);
// Leaves the table empty; pair it with RestoreFieldStats once the popup is done.
FieldStats SaveFieldStats(Engine& e);
void RestoreFieldStats(Engine& e, const FieldStats& saved);
// An empty list is replaced by the default pointer list.
void SetMouseList(Engine& e, std::vector<MouseRegion> list);
// Both press flags of the host dropped.
void clearPressFlags(Engine& e);

}  // namespace starmantle::engine
