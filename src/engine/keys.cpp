/*
 * Turns a USB HID key number plus modifier flags into a 16-bit BIOS-style word, with the scan code
 * in the high byte and the character in the low byte. Letters and punctuation go through lookup
 * tables, while function and grey keys are computed directly. The reverse helper recovers a letter
 * from an Alt word by searching the same letter table, so the two directions agree.
 */
#include "engine/keys.h"

#include <array>

namespace starmantle::engine {

namespace {

// Scan codes of the letters A..Z (USB HID key numbers 4..29).
constexpr std::array<std::uint8_t, 26> letterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct KeyRow {
  std::uint8_t scan, plain, shifted;
};

// Key numbers 30..56 (digits and punctuation); scan 0 marks a key number
// without a row (50, the non-US backslash).
constexpr std::array<KeyRow, 27> punctuation = {{
    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'},  {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'},  {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x1C, 13, 13},   {0x01, 27, 27},   {0x0E, 8, 8},      {0x0F, 9, 0},     {0x39, ' ', ' '},
    {0x0C, '-', '_'}, {0x0D, '=', '+'}, {0x1A, '[', '{'},  {0x1B, ']', '}'}, {0x2B, '\\', '|'},
    {0, 0, 0},        {0x27, ';', ':'}, {0x28, '\'', '"'}, {0x29, '`', '~'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},
}};

// Grey keys, key numbers 73..82: Insert, Home, Page Up, Delete, End,
// Page Down, Right, Left, Down, Up.
constexpr std::array<std::uint8_t, 10> greyScan = {0x52, 0x47, 0x49, 0x53, 0x4F,
                                                   0x51, 0x4D, 0x4B, 0x50, 0x48};

// Returns false when the key has no row; key number 50 still overwrites row with zeros first, so
// use row only on true.
bool tableKey(int scancode, KeyRow& row) {
  if (scancode >= 4 && scancode <= 29) {
    auto c = static_cast<std::uint8_t>('a' + (scancode - 4));
    row = {letterScan[static_cast<std::size_t>(scancode - 4)], c,
           static_cast<std::uint8_t>(c - 'a' + 'A')};
    return true;
  }
  if (scancode >= 30 && scancode <= 56) {
    row = punctuation[static_cast<std::size_t>(scancode - 30)];
    return row.scan != 0;
  }
  if (scancode == 86) {
    row = {0x4A, '-', '-'};
    return true;
  }
  if (scancode == 87) {
    row = {0x4E, '+', '+'};
    return true;
  }
  return false;
}

}  // namespace

int biosWord(int scancode, bool shift, bool ctrl, bool alt) {
  // F1 (58) gives 59 * 256 = 0x3B00, or 104 * 256 = 0x6800 with Alt; Shift and Ctrl change nothing
  // here.
  if (scancode >= 58 && scancode <= 67) return alt ? (scancode + 46) * 256 : (scancode + 1) * 256;
  if (scancode == 68) return 0x8500;
  if (scancode == 69) return 0x8600;
  if (scancode == 88) return key::KeypadEnter;
  if (scancode >= 73 && scancode <= 82)
    return greyScan[static_cast<std::size_t>(scancode - 73)] * 256 + 0xE0;
  KeyRow row{};
  if (!tableKey(scancode, row)) return 0;
  int s = row.scan * 256;
  // Alt is tested first and leaves the low byte 0, which altLetter relies on: Alt+A is 0x1E00.
  if (alt) return s;
  // Ctrl+A becomes 0x1E01; on non-letters Ctrl is ignored and Shift still applies.
  if (ctrl && row.plain >= 'a' && row.plain <= 'z') return s + (row.plain - 'a' + 1);
  if (shift) return s + row.shifted;
  return s + row.plain;
}

// Gives the capital letter, or 255 when the word carries a character or its scan code is no
// letter's.
std::uint8_t altLetter(int word) {
  if ((word & 0xFF) != 0) return 255;
  for (std::size_t i = 0; i < letterScan.size(); i++)
    if (word == letterScan[i] * 256) return static_cast<std::uint8_t>('A' + i);
  return 255;
}

std::uint8_t upperHotkey(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 'A');
  return c;
}

}  // namespace starmantle::engine
