// The parts of the input scan that are plain rules over the field table:
// key matching, multi-key sequences, hit tests and sliders.
#include <gtest/gtest.h>

#include "engine/fields.h"
#include "engine/input_scan.h"
#include "engine/keys.h"
#include "engine/text_input.h"

namespace starmantle::engine {
namespace {

// Adds a hidden field through the table's own add, so the first one gets number 1, and returns a
// reference to the slot for further settings.
Field& addHidden(FieldState& f, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                 std::uint8_t hotkey = 0) {
  Field& x = f.add(true, kind::Hidden);
  x.X1 = x1;
  x.Y1 = y1;
  x.X2 = x2;
  x.Y2 = y2;
  x.Hotkey = hotkey;
  return x;
}

TEST(InterpretKeyboardInput, FunctionKeysHotKeysAndEscape) {
  FieldState f;
  addHidden(f, 0, 0, 9, 9, 'Q');  // 1
  addHidden(f, 0, 0, 9, 9, '1');  // 2
  addHidden(f, 0, 0, 9, 9, 'Q');  // 3: the lower number wins
  // word is the key code passed in. On a hot-key hit w is the upper-case character and k the
  // field; without one w stays the whole word, and k is 0 or a negative function-key answer.
  struct Case {
    int word;
    int w;
    std::int64_t k;
  } cases[] = {
      {key::F1, key::F1, -1001},
      {0x3D00, 0x3D00, -1003},  // F3
      {key::F10, key::F10, -1010},
      {key::AltF1, key::AltF1, -1101},
      {key::AltF10, key::AltF10, -1110},
      {0x1071, 'Q', 1},     // q
      {0x1051, 'Q', 1},     // Q
      {0x1011, 0x1011, 0},  // Ctrl+Q: character 17, no field
      {0x0231, '1', 2},
      {key::Escape, key::Escape, 0},
      {0, 0, 0},
      {0x8500, 0x8500, 0},  // F11 is no function-key code
  };
  for (const auto& c : cases) {
    KeyMatch m = interpretKeyboardInput(f, c.word);
    EXPECT_EQ(m.w, c.w) << std::hex << c.word;
    EXPECT_EQ(m.k, c.k) << std::hex << c.word;
  }
  // Hot keys do not match while a text field is being edited.
  f.activeInput = 1;
  // An activeInput other than -1 switches the hot-key search off, so the same q that chose field 1
  // above now finds nothing.
  EXPECT_EQ(interpretKeyboardInput(f, 0x1071).k, 0);
}

TEST(InterpretKeyboardInput, StaleSlotZeroDoesNotSwallowAHotKey) {
  FieldState f;
  f.fields[0].Hotkey = 'Y';  // left behind by a saved table
  addHidden(f, 0, 0, 9, 9, 'Y');
  // Were slot 0 searched, the answer would be 0, which means no field, and field 1 could not be
  // reached by its key.
  EXPECT_EQ(interpretKeyboardInput(f, 0x1579).k, 1);
}

// The letter A advances both sequences, B only ABC, and C completes it. AX keeps its progress of 1
// although B did not fit, until the offsets are cleared.
TEST(MultiHotKey, SequenceSurvivesOtherFieldsProgress) {
  FieldState f;
  Field& a = f.add(true, kind::MultiKey);
  a.Multi = "ABC";
  a.MultiLen = 3;
  Field& b = f.add(true, kind::MultiKey);
  b.Multi = "AX";
  b.MultiLen = 2;
  f.multiActive = true;
  auto alt = [](char c) { return biosWord(4 + (c - 'A'), false, false, true); };
  EXPECT_EQ(interpretKeyboardInput(f, alt('A')).k, 0);
  EXPECT_EQ(f.fields[1].Progress, 1);
  EXPECT_EQ(f.fields[2].Progress, 1);
  EXPECT_EQ(interpretKeyboardInput(f, alt('B')).k, 0);
  KeyMatch m = interpretKeyboardInput(f, alt('C'));
  EXPECT_EQ(m.w, -1);
  EXPECT_EQ(m.k, 1);
  f.clearMultiHotKeyOffsets();
  EXPECT_EQ(f.fields[1].Progress, 0);
  EXPECT_EQ(f.fields[2].Progress, 0);
}

TEST(FieldAt, OrderOffsetsAndCircles) {
  FieldState f;
  addHidden(f, 10, 10, 20, 20);          // 1
  addHidden(f, 10, 10, 30, 30);          // 2: under 1
  Field& c = f.add(true, kind::Circle);  // 3
  c.X1 = 90;
  c.Y1 = 90;
  c.X2 = 110;
  c.Y2 = 110;
  c.CX = 100;
  c.CY = 100;
  // R2 is the squared radius, here 10 * 10. The point (100, 110) gives 0 + 100, which still counts
  // as inside, while (91, 91) gives 81 + 81 = 162 and misses.
  c.R2 = 100;
  // A rectangle this far off the 640 by 480 page cannot be hit by the mouse, so the field answers
  // only to its key.
  addHidden(f, 5000, 5000, 5000, 5000, 'Q');  // a pure hot key
  EXPECT_EQ(fieldAt(f, 15, 15, 0), 1);
  EXPECT_EQ(fieldAt(f, 25, 25, 0), 2);
  EXPECT_EQ(fieldAt(f, 8, 8, 4), 1);  // the hot-spot offset moves the test point
  EXPECT_EQ(fieldAt(f, 31, 31, 0), 0);
  EXPECT_EQ(fieldAt(f, 100, 110, 0), 3);  // on the circle
  EXPECT_EQ(fieldAt(f, 91, 91, 0), 0);    // in the box, outside the circle
}

// The regions overlap on purpose: (160, 160) lies in all three, and the last one listed gives the
// image. pointerIndex counts list positions from 0, so image 3 goes with index 2.
TEST(MouseShape, LastRegionWins) {
  FieldState f;
  f.mouseList = {{1, 0, 0, 0, 639, 479}, {2, 0, 100, 100, 200, 200}, {3, 0, 150, 150, 300, 300}};
  EXPECT_EQ(checkMouseShapeAt(f, 160, 160), 3);
  EXPECT_EQ(f.pointerIndex, 2);
  EXPECT_EQ(checkMouseShapeAt(f, 120, 120), 2);
  EXPECT_EQ(checkMouseShapeAt(f, 5, 5), 1);
  f.mouseList = {{4, 0, 0, 0, 10, 10}};
  EXPECT_EQ(checkMouseShapeAt(f, 50, 50), 0);
  // A miss must clear the index left by the earlier hit, because findBarPosition takes its pointer
  // offset from that region.
  EXPECT_EQ(f.pointerIndex, -1);
}

// Builds a vertical slider on a track from y 40 to 311, an extent of 271. The field keeps only the
// pointer, so var must outlive it.
Field slider(std::int16_t* var, std::int16_t lo, std::int16_t hi, std::int16_t validLo,
             std::int16_t validHi) {
  Field s;
  s.Type = kind::Slider;
  s.X1 = 621;
  s.Y1 = 40;
  s.X2 = 626;
  s.Y2 = 311;
  s.Vertical = true;
  s.MinValue = lo;
  s.MaxValue = hi;
  s.MinValid = validLo;
  s.MaxValid = validHi;
  s.Variable = var;
  return s;
}

// The top of the track is the maximum and the bottom the minimum, and points beyond either end
// count as that end. At y 175 the value is 90 * (311 - 175) / 271 = 45, and a range starting at 10
// adds its start to give 55.
TEST(Slider, VerticalBarPosition) {
  FieldState f;
  std::int16_t v = 0;
  struct Case {
    std::int16_t lo, hi;
    std::int64_t y;
    std::int16_t want;
  } cases[] = {
      {0, 90, 40, 90}, {0, 90, 10, 90},  {0, 90, 311, 0},
      {0, 90, 400, 0}, {0, 90, 175, 45}, {10, 100, 175, 55},
  };
  for (const auto& c : cases) {
    Field s = slider(&v, c.lo, c.hi, c.lo, c.hi);
    findBarPosition(f, s, 623, c.y);
    EXPECT_EQ(v, c.want) << c.lo << ".." << c.hi << " at y " << c.y;
  }
  // The valid range limits the value.
  Field s = slider(&v, 0, 90, 20, 60);
  // The top of the track maps to 90, which is then cut to the highest valid value, 60.
  findBarPosition(f, s, 623, 40);
  EXPECT_EQ(v, 60);
}

// Horizontal sliders run the other way, with the minimum at the left: x 150 on a track from 100 to
// 200 gives half the range.
TEST(Slider, HorizontalBarPosition) {
  FieldState f;
  std::int16_t v = 0;
  Field s = slider(&v, 0, 100, 0, 100);
  s.Vertical = false;
  s.X1 = 100;
  s.X2 = 200;
  findBarPosition(f, s, 150, 45);
  EXPECT_EQ(v, 50);
  findBarPosition(f, s, 99, 45);
  EXPECT_EQ(v, 0);
  findBarPosition(f, s, 200, 45);
  EXPECT_EQ(v, 100);
}

TEST(Slider, PlusAndMinusKeysStepFivePercent) {
  std::int16_t v = 0;
  Field s = slider(&v, 0, 100, 0, 100);
  incrementScrollBar(s);
  EXPECT_EQ(v, 5);
  // 98 percent plus 5 is 103, past the end, so the value becomes the highest valid one.
  v = 98;
  incrementScrollBar(s);
  EXPECT_EQ(v, 100);
  // 3 percent minus 5 is below zero, so the value falls to the lowest valid one.
  v = 3;
  decrementScrollBar(s);
  EXPECT_EQ(v, 0);
  Field narrow = slider(&v, 0, 100, 10, 90);
  v = 12;
  decrementScrollBar(narrow);
  EXPECT_EQ(v, 10);  // raised to the valid range
  Field flat = slider(&v, 5, 5, 0, 100);
  v = 5;
  incrementScrollBar(flat);  // no range: nothing to divide by, nothing moves
  EXPECT_EQ(v, 5);
}

TEST(FieldSound, OfTheChosenField) {
  FieldState f;
  addHidden(f, 0, 0, 1, 1).Sound = 7;
  addHidden(f, 0, 0, 1, 1).Sound = 9;
  // The sign is dropped before the lookup because a right-button choice answers with the negated
  // field number.
  EXPECT_EQ(fieldSound(f, 2), 9);
  EXPECT_EQ(fieldSound(f, -2), 9);
  EXPECT_EQ(fieldSound(f, -1), 7);  // a cancel plays field 1's sound
  // Function-key answers are no field numbers, and the bound on the table turns them into silence.
  EXPECT_EQ(fieldSound(f, -1003), 0);
}

TEST(FieldList, NumbersKindsHotKeysAndLabels) {
  FieldState f;
  addHidden(f, 1, 2, 3, 4, 27);
  Field& b = addHidden(f, 5, 6, 7, 8);
  b.Type = kind::Button;
  b.Label = "Done";
  auto list = fieldList(f);
  // The list leaves out slot 0, so its first element carries number 1.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].N, 1);
  EXPECT_EQ(list[0].Hotkey, 27);
  EXPECT_EQ(list[0].X2, 3);
  EXPECT_EQ(list[1].N, 2);
  EXPECT_EQ(list[1].Type, 0);
  EXPECT_EQ(list[1].Label, "Done");
}

TEST(TextBuffer, SetContCopyAndCommit) {
  FieldState f;
  std::string big(300, 'x');
  setCont(f, big);
  // The 300 characters are cut to the 263 that the edit buffer holds.
  EXPECT_EQ(ContinuousString(f).size(), 263u);

  char dst[4] = {'a', 'b', 'c', 'd'};
  copyCString(dst, std::string_view("xy"));
  EXPECT_EQ(std::string(dst, 4), std::string("xy\0d", 4));
  copyCString(dst, std::string_view("longer"));
  EXPECT_EQ(std::string(dst, 4), "long");  // cut, no room for the zero

  // startInput loads the field's string into the edit buffer, and endInput writes the buffer back
  // without the trailing cursor mark, so the underscore does not reach buf.
  char buf[16] = "old";
  Field& t = f.add(true, kind::TextInput);
  t.Str = buf;
  t.MaxChars = 16;
  startInput(f, 1);
  EXPECT_EQ(ContinuousString(f), "old");
  setCont(f, std::string_view("new_"));  // with the cursor mark shown
  endInput(f, 1);
  EXPECT_STREQ(buf, "new");
}

}  // namespace
}  // namespace starmantle::engine
