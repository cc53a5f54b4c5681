/*
 * Checks the field table and its drawing on an engine that needs no real screen. The add tests
 * read the stored slots back and compare numbers, edges and error texts at the limits. The draw
 * tests use a picture whose two frames have different plain colours, so one pixel tells which
 * frame was drawn last. A new Fixture is built for each test, and the tests clear the table first
 * so that numbering starts at 1.
 */
#include "engine/field_add.h"

#include <gtest/gtest.h>

#include "engine/field_draw.h"
#include "engine/input_scan.h"
#include "engine/text_input.h"
#include "gfx/picture.h"
#include "lbx/archive.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::engine {
namespace {

// An engine on a headless host that never runs frames: enough for adding
// and drawing fields.
struct Fixture : ::testing::Test {
  // Declared before the engine, as the fonts are, because New takes both; members are destroyed in
  // reverse order, so the engine goes first.
  host::System sys{true, false};
  lbx::Archive fonts = *lbx::Parse(testkit::lbxArchive({Bytes(9116, 0), Bytes(1024, 0)}));
  std::unique_ptr<Engine> e = New(sys, fonts);
  gfx::Picture pic = picture(0);

  // A picture of 20 by 10 pixels, hence 200 bytes a frame: frame 0 is all colour 3 and frame 1 all
  // colour 4. The mask decides whether a button made from it gets FullStore.
  static gfx::Picture picture(std::uint8_t mask) {
    auto p = gfx::ParseOwned(testkit::bitmapPicture(20, 10, {Bytes(200, 3), Bytes(200, 4)}, mask));
    EXPECT_TRUE(p) << p.error().text();
    return std::move(*p);
  }
};

using FieldAdd = Fixture;

TEST_F(FieldAdd, NumbersAndLimits) {
  ClearFields(*e);
  EXPECT_EQ(*AddHiddenField(*e, 0, 0, 1, 1, "", 0), 1);
  // After the loop the count is MaxFields + 1, the first value the ordinary adds refuse.
  for (int i = 2; i <= MaxFields; i++) ASSERT_EQ(*AddHiddenField(*e, 0, 0, 1, 1, "", 0), i);
  const auto tooMany = [](const Result<std::int64_t>& r) {
    return !r && r.error().text() == "Too many fields";
  };
  EXPECT_TRUE(tooMany(AddHiddenField(*e, 0, 0, 1, 1, "", 0)));
  EXPECT_TRUE(tooMany(AddHotKey(*e, "x")));
  EXPECT_TRUE(tooMany(AddButtonField(*e, 0, 0, "", &pic, "", 0)));
  EXPECT_TRUE(tooMany(AddScrollField(*e, 0, 0, 0, 1, 0, 1, 5, 5, nullptr, "", 0)));
  EXPECT_TRUE(tooMany(AddClippedCircleField(*e, 5, 5, 2, "", 0)));
  auto multi = AddMultiHotKeyField(*e, "AB");
  EXPECT_EQ(multi.error().text(), "You exceeded the max number of fields (150)");
  // The irregular button still gets the last slot, and only the next one fails. The text shows
  // 1023 for MaxFields + 1, so ordinary fields end at 1022 and the table has 1024 slots, slot 0
  // included.
  EXPECT_EQ(*AddIrregularButtonField(*e, 0, 0, 5, 5, "", nullptr, 0, 0, "", 0), MaxFields + 1);
  auto full = AddIrregularButtonField(*e, 0, 0, 5, 5, "", nullptr, 0, 0, "", 0);
  EXPECT_EQ(full.error().text(), "Maximum number of button fields exceeded (1023)");
  EXPECT_EQ(e->f.count, FieldSlots);

  // Fields 1 to 3 stay, so the next number is 4.
  ClearFieldsAbove(*e, 3);
  EXPECT_EQ(*AddHotKey(*e, "x"), 4);
  ClearFields(*e);
  EXPECT_EQ(*AddHotKey(*e, "x"), 1);
}

TEST_F(FieldAdd, ValuesOfEachKind) {
  ClearFields(*e);
  auto bad = AddHiddenField(*e, 10, 10, 9, 20, "", 0);
  EXPECT_EQ(bad.error().text(), "ERROR: Bad Rect in Add_Hidden_Field");
  // Still the count of an empty table: the refused rectangle used no slot.
  EXPECT_EQ(e->f.count, 1);
  std::int64_t n = *AddHiddenField(*e, 10, 10, 10, 10, "", 0);
  EXPECT_EQ(fieldAt(e->f, 10, 10, 0), n);  // a one-pixel field

  std::int64_t q = *AddHotKey(*e, "q");
  EXPECT_EQ(e->f.fields[q].Hotkey, 'Q');
  EXPECT_EQ(e->f.fields[q].X1, 5000);

  std::int64_t c = *AddClippedCircleField(*e, 100, 100, 10, "", 0);
  const Field& circle = e->f.fields[c];
  EXPECT_EQ(circle.Type, kind::Circle);
  // The default window holds the whole circle, so its box is simply 100 - 10 to 100 + 10.
  EXPECT_EQ((std::array{circle.X1, circle.Y1, circle.X2, circle.Y2}),
            (std::array<std::int64_t, 4>{90, 90, 110, 110}));
  EXPECT_EQ(circle.R2, 100);

  std::int16_t v = 0;
  std::int64_t s = *AddScrollField(*e, 621, 40, 0, 90, 0, 80, 5, 271, &v, "", 0);
  const Field& slider = e->f.fields[s];
  // A height of 271 against a width of 5 makes it vertical; the far corner is 621 + 5 and 40 +
  // 271.
  EXPECT_TRUE(slider.Vertical);
  EXPECT_EQ((std::array{slider.X1, slider.Y1, slider.X2, slider.Y2}),
            (std::array<std::int64_t, 4>{621, 40, 626, 311}));

  std::int64_t b = *AddButtonField(*e, 30, 40, "Go", &pic, "g", 7);
  const Field& button = e->f.fields[b];
  // The 20 by 10 picture gives 30 + 20 - 1 = 49 and 40 + 10 - 1 = 49.
  EXPECT_EQ((std::array{button.X1, button.Y1, button.X2, button.Y2}),
            (std::array<std::int64_t, 4>{30, 40, 49, 49}));
  EXPECT_FALSE(button.FullStore);
  gfx::Picture full = picture(gfx::kFullStoreField);
  EXPECT_TRUE(e->f.fields[*AddButtonField(*e, 0, 0, "", &full, "", 0)].FullStore);
  EXPECT_EQ(AddButtonField(*e, 0, 0, "", nullptr, "", 0).error().text(),
            "Add_Button_Field without a picture");
  EXPECT_EQ(AddRadioButtonField(*e, 0, 0, "", nullptr, &v, "", 0).error().text(),
            "Add_Radio_Button_Field without a picture");

  std::int64_t col = 0, row = 0;
  std::int64_t g = *AddGridField(*e, 100, 200, 10, 20, 4, 3, &col, &row, 0);
  EXPECT_EQ(e->f.fields[g].X2, 139);
  // Three rows of 20 from 200 end at 200 + 60 - 1 = 259.
  EXPECT_EQ(e->f.fields[g].Y2, 259);

  char buf[300] = {};
  std::int64_t t = *AddContinuousStringInputField(*e, 0, 0, 50, 10, buf, 300, 0, nullptr, 0, 0);
  EXPECT_EQ(e->f.fields[t].MaxChars, 256);
}

TEST_F(FieldAdd, ClippedFieldsOutsideTheWindow) {
  ClearFields(*e);
  e->V.SetWindow(100, 100, 200, 200);  // used by hidden fields even with clipping off
  // Ends at 99, one pixel short of the window, so nothing overlaps.
  EXPECT_EQ(*AddClippedHiddenField(*e, 0, 0, 99, 99, "", 0), OutsideHidden);
  // The left edge moves from 50 to 100 and the bottom from 300 to 200; the other two edges are
  // inside already.
  std::int64_t n = *AddClippedHiddenField(*e, 50, 150, 150, 300, "", 0);
  EXPECT_EQ(
      (std::array{e->f.fields[n].X1, e->f.fields[n].Y1, e->f.fields[n].X2, e->f.fields[n].Y2}),
      (std::array<std::int64_t, 4>{100, 150, 150, 200}));
  // The box runs from 40 to 60, wholly left of and above the window.
  EXPECT_EQ(*AddClippedCircleField(*e, 50, 50, 10, "", 0), OutsideHidden);
  // Buttons are clipped only with clipping on, and must fit whole.
  EXPECT_GT(*AddClippedButtonField(*e, 190, 190, "", &pic, "", 0), 0);
  e->V.ClipOn();
  // 190 + 20 = 210 passes the window's edge at 200, so the button that was accepted a moment ago
  // is now refused.
  EXPECT_EQ(*AddClippedButtonField(*e, 190, 190, "", &pic, "", 0), OutsideButton);
  EXPECT_GT(*AddClippedButtonField(*e, 100, 100, "", &pic, "", 0), 0);
}

TEST_F(FieldAdd, HotKeyKeepsTheSoundItsSlotHeld) {
  ClearFields(*e);
  AddHiddenField(*e, 0, 0, 1, 1, "", 0);
  AddHiddenField(*e, 0, 0, 1, 1, "", 33);
  // Drops field 2, which had sound 33, without wiping its slot. The hot key added next lands in
  // that slot.
  ClearFieldsAbove(*e, 1);
  EXPECT_EQ(e->f.fields[*AddHotKey(*e, "x")].Sound, 33);
}

TEST_F(FieldAdd, SaveAndRestoreAroundAPopup) {
  ClearFields(*e);
  AddHiddenField(*e, 0, 0, 9, 9, "a", 0);
  AddHiddenField(*e, 20, 0, 29, 9, "b", 0);
  SetInputDelay(*e, 2);
  FieldStats saved = SaveFieldStats(*e);
  // The save has emptied the table, so the popup's field below is number 1 again.
  EXPECT_EQ(e->f.count, 1);
  EXPECT_EQ(*AddHiddenField(*e, 100, 100, 109, 109, "c", 0), 1);
  RestoreFieldStats(*e, saved);
  // The popup's field is gone and both earlier fields are back, with the input delay that was set
  // before the save.
  EXPECT_EQ(e->f.count, 3);
  EXPECT_EQ(e->f.inputDelay, 2);
  EXPECT_EQ(e->f.fields[2].Hotkey, 'B');
  EXPECT_EQ(fieldAt(e->f, 25, 5, 0), 2);
}

using FieldDraw = Fixture;

// Pages are stored row by row, 640 bytes to a row, one byte a pixel.
std::uint8_t pixel(Engine& e, int x, int y, bool back = false) {
  return (back ? e.V.Back : e.V.Off)[static_cast<std::size_t>(y * 640 + x)];
}

TEST_F(FieldDraw, ButtonsTogglesAndDisabledFields) {
  ClearFields(*e);
  std::int16_t on = 1, off = 0, group = 2;
  AddButtonField(*e, 0, 0, "", &pic, "", 0);                    // 1
  AddRadioButtonField(*e, 30, 0, "", &pic, &on, "", 0);         // 2
  AddRadioButtonField(*e, 60, 0, "", &pic, &off, "", 0);        // 3
  // The variable holds 2, so field 4 is the chosen one and field 5, with value 3, is not.
  AddMultiButtonField(*e, 90, 0, "", &pic, &group, 2, 0, "");   // 4
  AddMultiButtonField(*e, 120, 0, "", &pic, &group, 3, 0, "");  // 5
  AddButtonField(*e, 150, 0, "", &pic, "", 0);                  // 6
  e->f.DisableDrawField(6);
  ASSERT_TRUE(DrawVisibleFields(*e));
  EXPECT_EQ(pixel(*e, 5, 5), 3);
  EXPECT_EQ(pixel(*e, 35, 5), 4);  // a toggle that is on shows its pressed frame
  EXPECT_EQ(pixel(*e, 65, 5), 3);
  EXPECT_EQ(pixel(*e, 95, 5), 4);  // the chosen button of the group
  EXPECT_EQ(pixel(*e, 125, 5), 3);
  EXPECT_EQ(pixel(*e, 155, 5), 0);         // not drawn
  EXPECT_EQ(fieldAt(e->f, 155, 5, 0), 6);  // but still there to be chosen

  // Held, the first button shows pressed.
  e->f.downMouseButton = 1;
  // Field 1 is now the held one, so the pass sends it through drawField as pressed and its second
  // frame ends on top.
  ASSERT_TRUE(DrawVisibleFields(*e));
  EXPECT_EQ(pixel(*e, 5, 5), 4);
}

TEST_F(FieldDraw, SliderKeptInRangeAndBackPage) {
  ClearFields(*e);
  std::int16_t v = 120;
  AddScrollField(*e, 0, 0, 0, 100, 10, 90, 100, 5, &v, "", 0);
  AddButtonField(*e, 200, 200, "", &pic, "", 0);
  ASSERT_TRUE(DrawVisibleFieldsBack(*e));
  // 120 is cut to the largest valid value, 90, and not to the slider's maximum of 100.
  EXPECT_EQ(v, 90);
  EXPECT_EQ(pixel(*e, 205, 205, true), 3);
  EXPECT_EQ(pixel(*e, 205, 205), 0);
  // Drawing selects a page and leaves it selected; only the window is put back.
  EXPECT_TRUE(e->V.OnBackPage());
}

TEST_F(FieldDraw, ErrorsAreKeptForTheNextPoll) {
  ClearFields(*e);
  AddHiddenField(*e, 0, 0, 9, 9, "", 0);
  // Forces a type the draw pass rejects, as no add here is asked to create one.
  e->f.fields[1].Type = 4;
  drawVisibleFields(*e);
  ASSERT_TRUE(e->f.drawErr);
  EXPECT_EQ(e->f.drawErr->text(), "Draw_Visible_Fields on field type 4 is not ported");
  // The poll returns the stored error and clears it, so it is reported once.
  auto r = GetInput(*e);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Draw_Visible_Fields on field type 4 is not ported");
  EXPECT_FALSE(e->f.drawErr);
}

TEST_F(FieldDraw, CursorMarkBlinksTwoFramesOfFour) {
  ClearFields(*e);
  char buf[16] = "ab";
  std::int64_t n = *AddContinuousStringInputField(*e, 0, 0, 100, 10, buf, 16, 0, nullptr, 0, 0);
  startInput(e->f, n);
  std::string shown;
  for (int frame = 0; frame < 8; frame++) {
    ASSERT_TRUE(DrawVisibleFields(*e));
    shown += ContinuousString(e->f) == "ab_" ? '_' : '.';
  }
  // The counter runs 0, 1, 2, 3 and halves to 0, 0, 1, 1, so the mark is off for two frames and on
  // for two, then the cycle repeats.
  EXPECT_EQ(shown, "..__..__");
}

}  // namespace
}  // namespace starmantle::engine
