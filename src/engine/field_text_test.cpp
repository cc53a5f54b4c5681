// Labels and text fields printed through the engine's printer, with the test
// font whose glyphs show their byte in their pixels.
#include <gtest/gtest.h>

#include "engine/field_add.h"
#include "engine/field_draw.h"
#include "engine/keys.h"
#include "engine/text_input.h"
#include "engine/text_test_fixture.h"
#include "gfx/picture.h"
#include "lbx/archive.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::engine {
namespace {

using testing::kHighlight;
using testing::kNormal;

struct FieldText : ::testing::Test {
  host::System sys{true, false};
  lbx::Archive fonts = *lbx::Parse(testkit::lbxArchive({Bytes(9116, 0), Bytes(1024, 0)}));
  std::unique_ptr<Engine> e = New(sys, fonts);
  gfx::Picture pic =
      *gfx::ParseOwned(testkit::bitmapPicture(20, 10, {Bytes(200, 3), Bytes(200, 4)}));

  FieldText() {
    SetFont(*e, testing::testFont());
    e->text->P.SetStyle(0, kNormal);
    e->text->P.Highlight = kHighlight;
    ClearFields(*e);
  }
  std::string glyphs() { return testing::readGlyphs(e->V.Off.data(), 640, 480); }
};

TEST_F(FieldText, LabelCentredAndMovedWhenPressed) {
  AddButtonField(*e, 100, 100, "Go", &pic, "", 0);
  ASSERT_TRUE(DrawVisibleFields(*e));
  // Centre 109, 100: the 10-pixel label starts 5 to the left.
  EXPECT_EQ(glyphs(), "G@104,100 o@109,100");
  std::fill_n(e->V.EditOff(), kPageSize, 0);
  e->f.downMouseButton = 1;
  ASSERT_TRUE(DrawVisibleFields(*e));
  EXPECT_EQ(glyphs(), "G@105,99 o@110,99");
}

TEST_F(FieldText, MaskedAndLongTextFields) {
  char secret[16] = "abc";
  char longText[32] = "abcdefgh";
  std::int64_t m =
      *AddContinuousStringInputField(*e, 0, 200, 200, 12, secret, 16, 0, nullptr, 0, 0);
  std::int64_t l =
      *AddContinuousStringInputField(*e, 0, 300, 30, 12, longText, 32, 0, nullptr, 0, 0);
  e->f.MaskInputField(m);
  e->f.LongInputField(l);
  ASSERT_TRUE(DrawVisibleFields(*e));
  // Masked: one asterisk a character. Long: the end that fits, 10 pixels in.
  EXPECT_EQ(glyphs(), "*@10,202 *@15,202 *@20,202 f@10,302 g@15,302 h@20,302");
}

TEST_F(FieldText, TypingStopsAtTheFieldsWidth) {
  char buf[32] = "";
  std::int64_t n = *AddContinuousStringInputField(*e, 0, 0, 30, 12, buf, 32, 0, nullptr, 0, 0);
  startInput(e->f, n);
  for (int k = 4; k < 14; k++) typeKey(*e, biosWord(k, false, false, false));  // a..j
  // Taken while the text so far (5 pixels a letter) ends within the field.
  EXPECT_EQ(ContinuousString(e->f), "abcdefg");
  typeKey(*e, key::Backspace);
  EXPECT_EQ(ContinuousString(e->f), "abcdef");
  e->f.fields[n].Long = true;
  for (int k = 4; k < 14; k++) typeKey(*e, biosWord(k, false, false, false));
  EXPECT_EQ(ContinuousString(e->f).size(), 16u);
}

}  // namespace
}  // namespace starmantle::engine
