#pragma once

#include <cstdint>

namespace starmantle::engine {

// The classic game read its keyboard as 16-bit BIOS keyboard words: the scan
// code in the high byte, the character in the low byte. Every key the host
// delivers (USB HID key numbers with Shift, Ctrl and Alt) is turned into one
// here, so the field machinery keeps working on the words it was written for.
// The word 0 stands for a key without a word.
namespace key {
inline constexpr int Enter = 0x1C0D;
inline constexpr int KeypadEnter = 0xE00D;
inline constexpr int Escape = 0x011B;
inline constexpr int Backspace = 0x0E08;
inline constexpr int Plus = 0x0D2B;   // Shift with the = key
inline constexpr int Minus = 0x0C2D;  // the - key; the keypad's gives another word
inline constexpr int F1 = 0x3B00;
inline constexpr int F10 = 0x4400;
inline constexpr int AltF1 = 0x6800;
inline constexpr int AltF10 = 0x7100;
}  // namespace key

// The keyboard word of the key with USB HID number scancode and the given
// modifiers (US layout, IBM PC set-1 scan codes).
int biosWord(int scancode, bool shift, bool ctrl, bool alt);

// The character byte (low byte) of a keyboard word.
inline std::uint8_t wordASCII(int word) { return static_cast<std::uint8_t>(word & 0xFF); }

// The letter 'A'..'Z' that an Alt-letter word stands for, 255 for any other
// word (the multi-key fields are typed as Alt-letters).
std::uint8_t altLetter(int word);

// The hot-key byte of a hot-key text: its first byte, a lower-case letter
// raised to upper case; 0 when the text is empty.
std::uint8_t upperHotkey(std::uint8_t c);

}  // namespace starmantle::engine
