#pragma once

// The classic C format strings of the game's data, filled by the program's
// own formatter: whatever a text from data holds, the result is a defined
// text, never undefined behaviour.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace starmantle::game {

// One argument of a classic format: a number or a text (classic bytes).
using CArg = std::variant<std::int64_t, std::string>;

// The classic formats in the formatter's terms: "%ld" and "%hi"/"%i" (with
// their flags and width) become "%d"; a trailing odd percent sign goes.
std::string cFormat(std::string_view format);

// Fills format as C's sprintf would, with %d, %i, %u, %x, %X, %o, %c, %s and
// %% (flags, width, precision; length modifiers h, l, L are skipped). Only as
// many arguments are used as the format has conversions. A conversion
// without its argument prints "%!d(MISSING)", one whose argument has the
// wrong kind prints "%!d(string=...)" or "%!s(int=...)", an unknown verb
// "%!v(int=...)", and a lone percent sign at the end "%!(NOVERB)".
std::string cSprintf(std::string_view format, std::span<const CArg> args);
inline std::string cSprintf(std::string_view format, std::initializer_list<CArg> args = {}) {
  return cSprintf(format, std::span<const CArg>(args.begin(), args.size()));
}

// The decimal digits of v with "," between groups of three, "-" in front
// when negative: 1234567 gives "1,234,567".
std::string commaString(std::int32_t v);

}  // namespace starmantle::game
