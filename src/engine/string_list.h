#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::engine {

class Engine;

// The highlight fill of a list row that is provided: the plain highlight
// colours.
inline constexpr std::int64_t ListFillHighlight = 17;

// Adds one list row: a field of kind 10 at x, y - 1 to x + width, y + glyph
// height + 1 that shows text and stores value into *variable when chosen.
// The row key is the first byte of rowKey, upper-cased (none when empty).
Result<std::int64_t> AddStringListField(Engine& e, std::int64_t x, std::int64_t y,
                                        std::int64_t width, std::string_view text,
                                        std::int16_t enabled, std::int16_t* variable,
                                        std::int16_t value, std::int64_t fillType,
                                        const std::array<std::int64_t, 4>& fill,
                                        std::string_view rowKey);

// Runs a modal list under a title until a row is chosen (its index), the
// list is cancelled or left (-1). Rows stop at the first empty text;
// enabled holds a flag for each row (rows beyond it, or all when it is
// empty, are enabled). The list owns the field table while it runs and
// clears it at both ends; *variable holds the highlighted row.
Result<std::int64_t> GetListField(Engine& e, std::int64_t x, std::int64_t y, std::int64_t width,
                                  std::string_view title, std::span<const std::string> rows,
                                  std::int16_t* variable, std::span<const std::uint8_t> enabled,
                                  std::int64_t fillType, const std::array<std::int64_t, 4>& fill);

// Prints one list row in its colours: highlighted, disabled or normal.
Result<void> drawListField(Engine& e, const Field& row);

void SetListRowKeys(Engine& e, std::string keys);
void SetListKeyOne(Engine& e, bool on);
// The running list ends after its current poll.
void ExitListField(Engine& e);

}  // namespace starmantle::engine
