#include "engine/fields.h"

#include <gtest/gtest.h>

namespace starmantle::engine {
namespace {

// Fills slots 1..n with hidden fields whose X1 is their number.
void fill(FieldState& f, int n) {
  for (int i = 1; i <= n; i++) {
    Field& x = f.add(true, kind::Hidden);
    x.X1 = i;
    x.Sound = 100 + i;
  }
}

TEST(FieldTable, SaveMovesSpareSlotsAndRestoreUndoesIt) {
  FieldState f;
  fill(f, 5);
  f.fields[7].Sound = 77;  // a spare slot left by an earlier table
  f.inputDelay = 3;
  f.downMouseButton = 2;
  f.autoInputVariable = 4;
  const auto before = f.fields;

  FieldStats saved = f.save();
  EXPECT_EQ(f.count, 1);
  EXPECT_EQ(f.inputDelay, 0);
  EXPECT_EQ(f.downMouseButton, -1);
  EXPECT_EQ(f.fields[1].Sound, 77);  // slot 7 moved down by count (6)
  EXPECT_EQ(f.fields[0].X1, 0);      // former slot 6, empty
  EXPECT_EQ(f.fields[245].Sound, 0);

  // A popup builds its own table over the moved slots.
  Field& p = f.add(false, kind::Hidden);
  EXPECT_EQ(p.Sound, 77);  // a non-template add keeps what the slot held
  f.restore(saved);
  EXPECT_EQ(f.count, 6);
  EXPECT_EQ(f.inputDelay, 3);
  EXPECT_EQ(f.downMouseButton, 2);
  EXPECT_EQ(f.autoInputVariable, 4);
  for (int i = 0; i < 6; i++)
    EXPECT_EQ(f.fields[static_cast<std::size_t>(i)].X1, before[static_cast<std::size_t>(i)].X1);
  EXPECT_EQ(f.fields[7].Sound, 77);
}

TEST(FieldTable, SaveThenRestoreAtOnceIsIdentity) {
  FieldState f;
  fill(f, 250);
  auto saved = f.save();
  f.restore(saved);
  EXPECT_EQ(f.count, 251);
  for (int i = 1; i <= 250; i++) EXPECT_EQ(f.fields[static_cast<std::size_t>(i)].X1, i);
}

TEST(FieldTable, DisableAndEnableDrawing) {
  FieldState f;
  const std::int64_t kinds[] = {kind::Button, kind::Toggle, kind::Locked,
                                kind::Group,  kind::Slider, kind::Grid};
  const std::int64_t disabled[] = {kind::HiddenButton, -1, -2, -3, kind::Slider, kind::Grid};
  for (std::size_t i = 0; i < std::size(kinds); i++) {
    f.fields[1].Type = kinds[i];
    f.DisableDrawField(1);
    EXPECT_EQ(f.fields[1].Type, disabled[i]);
    f.EnableDrawField(1);
    EXPECT_EQ(f.fields[1].Type, kinds[i]);
  }
  f.DisableDrawField(FieldSlots);  // out of range: ignored
  f.DisableDrawField(-1);
}

TEST(FieldTable, ClearAboveKeepsTheFirstFields) {
  FieldState f;
  fill(f, 6);
  f.downMouseButton = 5;
  f.clearAbove(3);
  EXPECT_EQ(f.count, 4);
  EXPECT_EQ(f.downMouseButton, -1);
}

TEST(FieldTable, PointerImageFallsBackToTheFirstRegion) {
  FieldState f;
  f.mouseList = {{3, 2, 0, 0, 10, 10}, {4, 5, 0, 0, 639, 479}};
  f.pointerIndex = -1;
  EXPECT_EQ(f.PointerImage(), 3);
  EXPECT_EQ(f.PointerOffset(), 2);
  f.pointerIndex = 1;
  EXPECT_EQ(f.PointerImage(), 4);
  EXPECT_EQ(f.PointerOffset(), 5);
}

}  // namespace
}  // namespace starmantle::engine
