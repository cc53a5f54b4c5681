/*
 * Pins the words that host keys turn into and the two small helpers that read key bytes. A table
 * of key, modifiers and expected word drives biosWord, altLetter is then fed words made by
 * biosWord itself, and upperHotkey gets single bytes. The tests share no state, so each can run
 * alone.
 */
#include "engine/keys.h"

#include <gtest/gtest.h>

namespace starmantle::engine {
namespace {

struct WordCase {
  int scancode;
  bool shift, ctrl, alt;
  int word;
};

TEST(BiosWord, Table) {
  // The high byte follows the key and the low byte the modifiers: letter key 4 keeps 0x1E while
  // its low byte goes from 0x61 to 0x41, 0x01 and 0x00. With all three modifiers held, F10 gives
  // its Alt word.
  const WordCase cases[] = {
      {4, false, false, false, 0x1E61},  // a
      {4, true, false, false, 0x1E41},   // A
      {4, false, true, false, 0x1E01},   // Ctrl+A
      {4, false, false, true, 0x1E00},   // Alt+A
      {29, false, true, false, 0x2C1A},  // Ctrl+Z
      {40, false, false, false, key::Enter},
      {40, false, true, false, key::Enter},  // Ctrl only changes letters
      {41, false, false, false, key::Escape},
      {42, false, false, false, key::Backspace},
      {43, true, false, false, 0x0F00},  // Shift+Tab
      {43, false, false, false, 0x0F09},
      {44, false, false, false, 0x3920},
      {30, true, false, false, 0x0221},   // !
      {39, false, false, false, 0x0B30},  // 0
      {45, false, false, false, key::Minus},
      {45, true, false, false, 0x0C5F},  // underscore
      {46, true, false, false, key::Plus},
      {46, false, false, false, 0x0D3D},
      {52, true, false, false, 0x2822},  // double quote
      {56, true, false, false, 0x353F},
      {86, false, false, false, 0x4A2D},  // keypad minus: not the slider key
      {87, true, false, false, 0x4E2B},
      {58, false, false, false, key::F1},
      {58, false, false, true, key::AltF1},
      {67, false, false, false, key::F10},
      {67, true, true, true, key::AltF10},
      {68, false, false, true, 0x8500},
      {69, false, false, false, 0x8600},
      {88, false, false, false, key::KeypadEnter},
      {82, false, false, false, 0x48E0},  // Up, whatever the modifiers
      {82, true, true, true, 0x48E0},
      {73, false, false, false, 0x52E0},
      {80, false, false, false, 0x4BE0},
      {50, false, false, false, 0},  // no row for the non-US backslash
      {57, false, false, false, 0},  // Caps Lock
      {0, false, false, false, 0},
      {300, false, false, false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(biosWord(c.scancode, c.shift, c.ctrl, c.alt), c.word)
        << "key " << c.scancode << " shift " << c.shift << " ctrl " << c.ctrl << " alt " << c.alt;
  }
}

TEST(AltLetter, EveryLetterAndOthers) {
  // Key numbers 4 to 29 are A to Z in order, so k = 29 must give 'A' + 25, which is 'Z'.
  for (int k = 4; k <= 29; k++) EXPECT_EQ(altLetter(biosWord(k, false, false, true)), 'A' + k - 4);
  EXPECT_EQ(altLetter(0x1E61), 255);  // plain a
  // F1 has a zero character byte just like an Alt-letter, so that byte alone cannot decide.
  EXPECT_EQ(altLetter(key::F1), 255);
  EXPECT_EQ(altLetter(0), 255);
}

TEST(UpperHotkey, LettersOnly) {
  EXPECT_EQ(upperHotkey('q'), 'Q');
  EXPECT_EQ(upperHotkey('Q'), 'Q');
  EXPECT_EQ(upperHotkey('1'), '1');
  EXPECT_EQ(upperHotkey(27), 27);
}

}  // namespace
}  // namespace starmantle::engine
