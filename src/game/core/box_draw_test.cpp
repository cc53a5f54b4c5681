#include "game/core/box_draw.h"

#include <gtest/gtest.h>

#include "engine/fixture_test.h"
#include "testkit/picture_writer.h"

namespace starmantle::game {
namespace {

using engine::testing::Offline;

gfx::Picture parse(const Bytes& entry) {
  auto p = gfx::ParseOwned(entry);
  EXPECT_TRUE(p) << p.error().text();
  return p ? std::move(*p) : gfx::Picture{};
}

// A w x h sprite of one run per row, every pixel value v, frames copies.
gfx::Picture solidSprite(int w, int h, std::uint8_t v, int frames = 1, int repeat = 0,
                         std::uint8_t flags = 0) {
  Bytes px(static_cast<std::size_t>(w * h), v);
  testkit::PictureSpec s{
      .width = w, .height = h, .repeatFrame = static_cast<std::uint8_t>(repeat), .mask = flags};
  for (int f = 0; f < frames; ++f) s.frames.push_back(testkit::spriteFrame(w, h, px));
  return parse(testkit::pictureEntry(s));
}

// A remap table that adds 100 to every colour, so remapped pixels show.
void shiftRemap(engine::Engine& e) {
  for (int i = 0; i < 256; ++i) e.remapS.picture[i] = static_cast<std::uint8_t>(i + 100);
}

std::uint8_t at(const engine::Video& v, int x, int y) { return v.Off[y * 640 + x]; }

TEST(RemapDraw, ClipWindowDecidesWhatIsDrawnAndWhetherTheFrameAdvances) {
  Offline o;
  engine::Engine& e = *o.e;
  shiftRemap(e);
  e.V.SetPageOff();
  e.V.SetWindow(100, 100, 199, 199);
  e.V.ClipOn();

  gfx::Picture pic = solidSprite(10, 10, 5, 3);
  ASSERT_TRUE(remapDraw(e, 300, 300, pic));
  EXPECT_EQ(pic.CurrentFrame, 0);
  EXPECT_EQ(at(e.V, 300, 300), 0);

  ASSERT_TRUE(remapDraw(e, 95, 195, pic));
  EXPECT_EQ(pic.CurrentFrame, 1);
  EXPECT_EQ(at(e.V, 99, 195), 0);  // left of the window
  EXPECT_EQ(at(e.V, 100, 195), 105);
  EXPECT_EQ(at(e.V, 104, 199), 105);
  EXPECT_EQ(at(e.V, 104, 200), 0);  // below it
  EXPECT_EQ(at(e.V, 105, 196), 0);  // right of the picture

  e.V.ClipOff();
  ASSERT_TRUE(remapDraw(e, 0, 0, pic));
  EXPECT_EQ(at(e.V, 9, 9), 105);
  EXPECT_EQ(at(e.V, 10, 9), 0);
}

TEST(RemapDraw, FramesAdvanceByTheStandardRule) {
  Offline o;
  for (std::uint8_t flags : {std::uint8_t{0x20}, std::uint8_t{0}}) {
    gfx::Picture pic = solidSprite(1, 1, 1, 7, 3, flags);
    std::vector<int> shown;
    for (int i = 0; i < 10; ++i) {
      shown.push_back(pic.CurrentFrame);
      ASSERT_TRUE(remapDraw(*o.e, 0, 0, pic));
    }
    if (flags) {
      EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1}));
    } else {
      EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 3, 4, 5}));
    }
  }
}

TEST(RemapDraw, ZeroPixelsAreRemappedNotTransparent) {
  Offline o;
  engine::Engine& e = *o.e;
  shiftRemap(e);
  e.V.SetPageOff();
  // One row: a run of three pixels 0, 7, 0, then the row move that ends it.
  ByteWriter w;
  w.u16(0).u16(0).u16(3).u16(2).u8(0).u8(7).u8(0).u8(0).u16(0).u16(1);
  testkit::PictureSpec s{.width = 8, .height = 1, .frames = {w.take()}};
  gfx::Picture pic = parse(testkit::pictureEntry(s));
  ASSERT_TRUE(remapDraw(e, 10, 10, pic));
  EXPECT_EQ(at(e.V, 11, 10), 0);
  EXPECT_EQ(at(e.V, 12, 10), 100);
  EXPECT_EQ(at(e.V, 13, 10), 107);
  EXPECT_EQ(at(e.V, 14, 10), 100);
}

TEST(RemapDraw, BadFramesAndKindsFail) {
  Offline o;
  engine::Engine& e = *o.e;
  shiftRemap(e);
  e.V.SetPageOff();
  // A run on row 0, then nothing that moves the row to the height.
  ByteWriter w;
  w.u16(0).u16(0).u16(2).u16(0).u8(4).u8(4);
  testkit::PictureSpec s{.width = 2, .height = 2, .frames = {w.take()}};
  gfx::Picture pic = parse(testkit::pictureEntry(s));
  auto r = remapDraw(e, 0, 0, pic);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "remap sprite frame does not end");
  EXPECT_EQ(at(e.V, 1, 0), 104);  // what it could draw is drawn
  EXPECT_EQ(pic.CurrentFrame, 0);

  // Rows that move back up forever end at the pair guard.
  ByteWriter loop;
  loop.u16(0).u16(0);
  for (int i = 0; i < 4; ++i) loop.u16(0).u16(0);
  testkit::PictureSpec ls{.width = 2, .height = 2, .frames = {loop.take()}};
  gfx::Picture stuck = parse(testkit::pictureEntry(ls));
  EXPECT_FALSE(remapDraw(e, 0, 0, stuck));

  gfx::Picture bitmap = parse(testkit::bitmapPicture(1, 1, {Bytes{1}}));
  auto k = remapDraw(e, 0, 0, bitmap);
  ASSERT_FALSE(k);
  EXPECT_EQ(k.error().text(), "Remap draw not support kind 1");
}

TEST(TriInterlacedFill, RowsCountFromTheFirstFilledRow) {
  engine::Video v;
  v.SetPageOff();
  triInterlacedFill(v, 20, 12, 10, 10, 1, 2, 3);
  for (int y = 10; y <= 12; ++y) EXPECT_EQ(at(v, 15, y), y - 9) << y;
  EXPECT_EQ(at(v, 21, 11), 0);

  v.SetWindow(0, 31, 639, 479);
  v.ClipOn();
  triInterlacedFill(v, 0, 30, 5, 35, 1, 2, 3);
  EXPECT_EQ(at(v, 0, 30), 0);
  EXPECT_EQ(at(v, 0, 31), 1);
  EXPECT_EQ(at(v, 0, 32), 2);
  EXPECT_EQ(at(v, 0, 34), 1);
}

TEST(DrawHighlightBox, LaterColoursWinWhereEdgesMeet) {
  engine::Video v;
  v.SetPageOff();
  drawHighlightBox(v, 10, 10, 20, 10, 1, 2, 3, 4);
  EXPECT_EQ(at(v, 10, 10), 4);  // outer top-left: the top edge
  EXPECT_EQ(at(v, 30, 10), 4);  // outer top-right
  EXPECT_EQ(at(v, 10, 20), 1);  // outer bottom-left
  EXPECT_EQ(at(v, 30, 20), 1);  // outer bottom-right: the bottom edge
  EXPECT_EQ(at(v, 11, 11), 2);  // inner top-left: the inner left edge
  EXPECT_EQ(at(v, 29, 11), 3);  // inner top-right
  EXPECT_EQ(at(v, 20, 15), 0);  // inside stays
}

TEST(DiagonalLineFill, SpacingMustDivideThePage) {
  struct Case {
    int s, d;
  };
  for (Case c : {Case{0, 16}, Case{7, 16}, Case{48, 16}, Case{64, 16}, Case{20, 20}}) {
    engine::Video v;
    v.SetPageOff();
    EXPECT_FALSE(diagonalLineFill(v, -5, 0, 700, 479, c.s, 9, 8));
    EXPECT_FALSE(v.Clipping);
    EXPECT_EQ(v.WinX2, 639);
    // On the top row, the lines start at every multiple of the spacing.
    for (int x : {c.d, 2 * c.d}) EXPECT_EQ(at(v, x, 0), 9) << c.s << " x " << x;
    EXPECT_EQ(at(v, c.d + 1, 0), 8) << c.s;
    int other = c.d == 16 ? 20 : 16;
    EXPECT_NE(at(v, other, 0), 9) << c.s;
  }
  engine::Video v;
  v.SetPageOff();
  v.SetWindow(1, 2, 3, 4);
  v.ClipOn();
  EXPECT_TRUE(diagonalLineFill(v, 100, 100, 200, 200, 0, 9, 8));
  EXPECT_EQ(v.WinX1, 1);
  EXPECT_EQ(v.WinY2, 4);
  EXPECT_EQ(at(v, 96, 0), 0);  // outside the rectangle
}

TEST(TextBoxCorner, MainScreenPlacesTheBoxOverTheMap) {
  struct Case {
    int screen, h;
    BoxCorner want;
  };
  for (Case c : {Case{0, 100, {84, 128}}, Case{1, 100, {130, 147}}, Case{0, 430, {84, 5}},
                 Case{9, 0, {130, 197}}, Case{3, 500, {130, -52}}}) {
    EXPECT_EQ(textBoxCorner(c.screen, c.h), c.want) << c.screen << " " << c.h;
  }
}

}  // namespace
}  // namespace starmantle::game
