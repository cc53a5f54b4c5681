/*
 * Checks that the variables read and write through the right source and width, and that resets and
 * the tab table behave at their limits. Most cases set up a fresh Paragraphs, change a binding or
 * type code, then look at both the returned value and the cell behind it, since a write to the
 * wrong cell could otherwise go unnoticed.
 */
#include "engine/paragraphs.h"

#include <gtest/gtest.h>

namespace starmantle::engine {
namespace {

TEST(Paragraphs, VariablesStartOnTheirOwnCells) {
  Paragraphs p;
  for (int i = 0; i < VariableCount; ++i) {
    EXPECT_EQ(p.Global.TypeCode[i], VarSigned32);
    EXPECT_EQ(p.VarPtr[i], &p.Variables[i]);
  }
  // -70000 does not fit in 16 bits, so this fails if the default code were narrower than 32.
  EXPECT_TRUE(p.setItem(3, -70000));
  EXPECT_EQ(p.getItem(3), -70000);
  EXPECT_EQ(p.Variables[3], -70000);
  // 16 is the first index past the end: reads give 0 and writes are refused.
  EXPECT_EQ(p.getItem(16), 0);
  EXPECT_FALSE(p.setItem(16, 1));
}

// Reads and writes go through the type code: a narrow code reads the low
// bits of the cell and writes them, keeping the rest.
TEST(Paragraphs, TypeCodesNarrowReadsAndWrites) {
  struct Case {
    std::uint8_t code;
    std::int32_t cell;
    std::int32_t read;
    std::int32_t write;
    std::int32_t cellAfter;
  };
  const Case cases[] = {
      {VarSigned32, 0x12345678, 0x12345678, -1, -1},
      {VarUnsigned16, 0x1234FFFE, 0xFFFE, 0x7, 0x12340007},
      {VarSigned16, 0x1234FFFE, -2, 0x10001, 0x12340001},
      {VarUnsigned8, 0x123456F0, 0xF0, 0x1FF, 0x123456FF},
      {VarSigned8, 0x123456F0, -16, 0x5, 0x12345605},
      {0, 0x123456F0, 0xF0, 0, 0x123456F0},  // code 0: read as a byte, never written
  };
  for (const Case& c : cases) {
    Paragraphs p;
    p.Variables[2] = c.cell;
    p.Global.TypeCode[2] = c.code;
    EXPECT_EQ(p.getItem(2), c.read) << int(c.code);
    // The expected result mirrors the range of writable codes, 2..6; code 0 must refuse and leave
    // the cell as it was.
    EXPECT_EQ(p.setItem(2, c.write), c.code >= 2 && c.code <= 6) << int(c.code);
    EXPECT_EQ(p.Variables[2], c.cellAfter) << int(c.code);
  }
}

TEST(Paragraphs, TypedBindingsTakePrecedence) {
  Paragraphs p;
  std::int16_t s16 = -5;
  std::uint8_t u8 = 200;
  std::int8_t s8 = -3;
  std::uint16_t u16 = 65000;
  p.SetVarSint(0, &s16);
  p.SetVarUbyte(1, &u8);
  p.SetVarSbyte(2, &s8);
  p.SetVarUint(3, &u16);
  EXPECT_EQ(p.getItem(0), -5);
  EXPECT_EQ(p.getItem(1), 200);
  EXPECT_EQ(p.getItem(2), -3);
  EXPECT_EQ(p.getItem(3), 65000);
  // A 16-bit cell keeps the low half of the value: 0x12345 becomes 0x2345.
  EXPECT_TRUE(p.setItem(0, 0x12345));
  EXPECT_EQ(s16, 0x2345);
  // 129 is 0x81, which reads as -127 in a signed byte.
  EXPECT_TRUE(p.setItem(2, 129));
  EXPECT_EQ(s8, -127);
  EXPECT_EQ(p.Variables[0], 0);  // the own cell is untouched

  p.ResetVariable(0);
  EXPECT_EQ(p.getItem(0), 0);
  // After the reset the write must land in the variable's own cell, so s16 keeps its earlier
  // value.
  EXPECT_TRUE(p.setItem(0, 9));
  EXPECT_EQ(s16, 0x2345);
}

TEST(Paragraphs, TextBindingsReadButRefuseWrites) {
  Paragraphs p;
  std::string name = "Velari";
  p.SetVarText(4, &name);
  EXPECT_EQ(p.varString(4), "Velari");
  // SetVarText assigns VarText, which reads one unsigned byte, the first letter.
  EXPECT_EQ(p.getItem(4), 'V');
  EXPECT_FALSE(p.setItem(4, 1));
  p.Global.TypeCode[4] = VarSigned32;  // wider than the text: zeros past its end
  std::string one = "A";
  p.SetVarText(5, &one);
  p.Global.TypeCode[5] = VarSigned32;
  EXPECT_EQ(p.getItem(5), 'A');
  std::string empty;
  p.SetVarText(6, &empty);
  // An empty text supplies no bytes, so the raw value stays 0.
  EXPECT_EQ(p.getItem(6), 0);
  EXPECT_EQ(p.varString(6), "");
}

TEST(Paragraphs, VarStringIsTheCellBytesCutAtZero) {
  Paragraphs p;
  p.Variables[0] = 'H' | ('i' << 8);
  EXPECT_EQ(p.varString(0), "Hi");
  // None of the four bytes is zero, so the length limit ends the string.
  p.Variables[1] = 0x44434241;
  EXPECT_EQ(p.varString(1), "ABCD");
  std::int16_t cell = 'Z';
  p.SetVarSint(2, &cell);
  EXPECT_EQ(p.varString(2), "Z");
  // With no typed binding and no cell, all three accessors take their empty path.
  p.VarPtr[3] = nullptr;
  EXPECT_EQ(p.varString(3), "");
  EXPECT_EQ(p.getItem(3), 0);
  EXPECT_FALSE(p.setItem(3, 1));
}

TEST(Paragraphs, InitializeFormattedClearsTabsBoxAndBindings) {
  Paragraphs p;
  std::int16_t cell = 7;
  p.SetVarSint(1, &cell);
  std::int32_t wide = 9;
  p.SetVarLong(2, &wide);
  p.Tabs.add(30);
  p.Global.BoxX2 = 100;
  p.Global.PluralFlag = 1;
  p.Variables[5] = 3;
  p.InitializeFormatted();
  EXPECT_EQ(p.Tabs.Count, 0);
  EXPECT_EQ(p.Global.BoxX2, 0);
  EXPECT_EQ(p.Global.PluralFlag, 0);
  // The bound cells still hold 7 and 9, so a 0 here shows that the bindings are gone.
  EXPECT_EQ(p.getItem(1), 0);
  EXPECT_EQ(p.getItem(2), 0);
  EXPECT_EQ(p.getItem(5), 0);
  EXPECT_EQ(p.VarPtr[2], &p.Variables[2]);
}

TEST(Paragraphs, TabTableHoldsTenSortedStops) {
  TabTable t;
  // Stops 100 down to 91 fit; 90 and 89 are refused. The descending input makes the sort do real
  // work.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(t.add(static_cast<std::int16_t>(100 - i)), i < 10);
  t.sort();
  EXPECT_EQ(t.Count, 10);
  EXPECT_EQ(t.Stops[0], 91);
  EXPECT_EQ(t.Stops[9], 100);
}

}  // namespace
}  // namespace starmantle::engine
