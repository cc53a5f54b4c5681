#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "engine/engine.h"
#include "engine/fields.h"

namespace starmantle::engine {

// The keyboard word of a host key: only its key number and modifiers count.
int biosWord(const host::Key& k);
// The character byte of a host key's keyboard word.
std::uint8_t KeyASCII(const host::Key& k);

// The index of the first zero byte, or the length when there is none.
std::size_t contLen(std::span<const char> bytes);
// Copies the source up to its first zero into the destination, at most its
// length, and ends it with a zero when room remains.
void copyCString(std::span<char> dst, std::span<const char> src);

// The edit buffer.
void setCont(FieldState& f, std::span<const char> bytes);
std::string ContinuousString(const FieldState& f);
// The index of the first zero or cursor mark of the edit buffer, at most
// MaxChars - 1 of the field edited.
std::int64_t editEnd(const FieldState& f, const Field& field);

void startInput(FieldState& f, std::int64_t n);
void ActivateInputField(FieldState& f, std::int64_t n);
// Commits the edit buffer into field n's buffer, without the cursor mark.
void endInput(FieldState& f, std::int64_t n);
void copyContinuousString(FieldState& f);
// Puts the edit buffer back to the field's own text and ends the edit.
void abandonInput(FieldState& f);
// Commits a running edit and ends text input.
void commitInput(FieldState& f);

// The engine's printer takes the field's style, the list colours and the
// field's shadow.
void setInputFieldStyle(Engine& e, const Field& field);
// Edits the buffer by one keyboard word; a typed letter also takes up to 10
// further queued letters at once.
void typeKey(Engine& e, int word);
// Appends pasted text to the buffer.
void paste(Engine& e, std::string_view text);

}  // namespace starmantle::engine
