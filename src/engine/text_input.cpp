/*
 * Edits the text of one input field in a separate buffer, f.cont, and stores it in the field only
 * on commit. startInput or ActivateInputField loads the buffer, typeKey and paste change it, and
 * commitInput or abandonInput ends the edit with the text kept or dropped. The edited text ends at
 * the first zero or cursor mark, and new characters are written from that point, over the mark.
 */
#include "engine/text_input.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_services.h"
#include "engine/keys.h"
#include "host/keys.h"
#include "host/system.h"

namespace starmantle::engine {

namespace {

constexpr char cursorMark = '_';

// The field being edited, when it is a field of the table.
Field* editedField(FieldState& f) {
  if (f.activeInput < 1 || f.activeInput >= f.count) return nullptr;
  return &f.fields[static_cast<std::size_t>(f.activeInput)];
}

// The cursor mark cannot be entered as text, because editEnd would take it for the end of the
// buffer.
bool printable(int c) { return c >= 32 && c <= 126 && c != cursorMark; }

}  // namespace

int biosWord(const host::Key& k) { return biosWord(k.Scancode, k.Shift, k.Ctrl, k.Alt); }

std::uint8_t KeyASCII(const host::Key& k) { return wordASCII(biosWord(k)); }

std::size_t contLen(std::span<const char> bytes) {
  auto z = std::find(bytes.begin(), bytes.end(), '\0');
  return static_cast<std::size_t>(z - bytes.begin());
}

void copyCString(std::span<char> dst, std::span<const char> src) {
  std::size_t n = std::min(contLen(src), dst.size());
  std::copy_n(src.begin(), n, dst.begin());
  if (n < dst.size()) dst[n] = '\0';
}

void setCont(FieldState& f, std::span<const char> bytes) {
  std::size_t n = std::min(contLen(bytes), f.cont.size() - 1);
  std::copy_n(bytes.begin(), n, f.cont.begin());
  f.cont[n] = '\0';
}

std::string ContinuousString(const FieldState& f) {
  return std::string(f.cont.data(), contLen(f.cont));
}

// "abc_" gives 3. A text of 12 characters in a field with MaxChars 10 gives 9, and a MaxChars of 0
// gives 0 instead of -1.
std::int64_t editEnd(const FieldState& f, const Field& field) {
  std::int64_t e = 0;
  auto limit = static_cast<std::int64_t>(f.cont.size()) - 1;
  while (e < limit && f.cont[static_cast<std::size_t>(e)] != '\0' &&
         f.cont[static_cast<std::size_t>(e)] != cursorMark)
    e++;
  return std::max<std::int64_t>(0, std::min(e, field.MaxChars - 1));
}

void startInput(FieldState& f, std::int64_t n) {
  const Field* field = f.slot(n);
  if (field == nullptr) return;
  setCont(f, field->Str);
  f.cursorOn = 0;
  f.cursorCount = 0;
  f.inputActive = 1;
  f.activeInput = n;
  // Only a held press (and ActivateInputField) marks the text for
  // replacement; an edit started by a click after one that was not typed in
  // must not inherit the mark.
  f.inputFirst = false;
}

// The mark is set after startInput, which clears it. While it is set, a Backspace empties the
// whole buffer; another key only clears the mark.
void ActivateInputField(FieldState& f, std::int64_t n) {
  startInput(f, n);
  f.inputFirst = true;
}

// Leaves inputActive and activeInput alone, so the edit itself goes on. With "abc_" and MaxChars
// 10, p starts at 4, steps back over the mark and stores "abc".
void endInput(FieldState& f, std::int64_t n) {
  Field* field = f.slot(n);
  if (field == nullptr) return;
  auto p = static_cast<std::int64_t>(contLen(f.cont));
  p = std::clamp<std::int64_t>(std::min(p, field->MaxChars), 0,
                               static_cast<std::int64_t>(f.cont.size()) - 1);
  if (p > 0 && f.cont[static_cast<std::size_t>(p - 1)] == cursorMark) p--;
  f.cont[static_cast<std::size_t>(p)] = '\0';
  copyCString(field->Str, std::span<const char>(f.cont.data(), static_cast<std::size_t>(p)));
}

void copyContinuousString(FieldState& f) {
  if (f.activeInput >= 0) endInput(f, f.activeInput);
}

void abandonInput(FieldState& f) {
  if (const Field* field = f.slot(f.activeInput)) setCont(f, field->Str);
  f.inputActive = 0;
  f.activeInput = -1;
}

// The copy must come first, since it finds the field through activeInput.
void commitInput(FieldState& f) {
  copyContinuousString(f);
  f.inputActive = 0;
  f.activeInput = -1;
}

void setInputFieldStyle(Engine& e, const Field& field) {
  int shadow = field.ShadowMode == -1 ? 1 : field.ShadowMode == 1 ? 2 : 0;
  setPrinterStyle(e, field.TextStyle, e.f.listNormal, shadow);
}

void typeKey(Engine& e, int word) {
  FieldState& f = e.f;
  Field* field = editedField(f);
  if (word == key::Backspace) {
    if (f.inputFirst) {
      f.inputFirst = false;
      f.cont[0] = '\0';
      return;
    }
    if (field == nullptr) return;
    std::int64_t end = editEnd(f, *field);
    if (end > 0) {
      // Cuts the last character and a cursor mark behind it together: "abc_" becomes "ab".
      f.cont[static_cast<std::size_t>(end - 1)] = '\0';
      f.cursorCount = 0;
    }
    return;
  }
  f.inputFirst = false;
  // The character is the low byte, so 0x1E41 gives 65. A word with its top bit set turns negative,
  // and the remainder with it, so it types nothing.
  int c = static_cast<std::int16_t>(word) % 256;
  if (!printable(c) || field == nullptr) return;
  setInputFieldStyle(e, *field);
  std::int64_t end = editEnd(f, *field);
  // Measures the buffer as it stands, before the new letter is added; masked and long fields have
  // no width limit.
  bool fits =
      field->Masked || field->Long || field->X1 + textWidth(e, ContinuousString(f)) <= field->X2;
  if (end < field->MaxChars - 1 && fits) {
    f.cont[static_cast<std::size_t>(end)] = static_cast<char>(c);
    f.cont[static_cast<std::size_t>(end + 1)] = '\0';
    // Fast typists: take the letters already queued behind this one, without
    // measuring them, so a burst is not lost between frames.
    host::System& sys = *e.Sys;
    for (std::int64_t i = 0; i < 10; i++) {
      std::int64_t at = end + i + 1;
      auto next = sys.PeekKey();
      if (!next) break;
      int ch = KeyASCII(*next);
      // A key that does not qualify stays queued, and so do all behind it.
      if (ch < 65 || ch > 122 || at >= field->MaxChars - 1) break;
      sys.PopKey();
      f.cont[static_cast<std::size_t>(at)] = static_cast<char>(ch);
      f.cont[static_cast<std::size_t>(at + 1)] = '\0';
    }
  } else {
    // A refused letter still cuts the buffer at the end of the text, which removes the cursor
    // mark.
    f.cont[static_cast<std::size_t>(end)] = '\0';
  }
  f.cursorOn = 0;
  f.cursorCount = 0;
}

void paste(Engine& e, std::string_view text) {
  FieldState& f = e.f;
  Field* field = editedField(f);
  if (f.inputActive == 0 || field == nullptr) return;
  setInputFieldStyle(e, *field);
  std::int64_t end = editEnd(f, *field);
  // Only the two ends are trimmed. A tab or line break further in is skipped as unprintable, so
  // the words around it join up.
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  for (char ch : text) {
    int c = static_cast<unsigned char>(ch);
    if (!printable(c)) continue;
    if (end >= field->MaxChars - 1) break;
    if (!field->Masked && !field->Long) {
      // Unlike typeKey, this measures with the new character included, and the first one that does
      // not fit ends the paste.
      std::string wider(f.cont.data(), static_cast<std::size_t>(end));
      wider.push_back(static_cast<char>(c));
      if (field->X1 + textWidth(e, wider) > field->X2) break;
    }
    f.cont[static_cast<std::size_t>(end)] = static_cast<char>(c);
    f.cont[static_cast<std::size_t>(end + 1)] = '\0';
    end++;
  }
  // Pasted text is added to what is there even when the mark was set; clearing it makes the next
  // Backspace remove one character, not all.
  f.inputFirst = false;
  f.cursorOn = 0;
  f.cursorCount = 0;
}

}  // namespace starmantle::engine
