/*
 * Checks the shared drawing and pointer helpers on a started game by reading single pixels of the
 * off page and the engine's lists and pointer images. The drawing tests first clear the page to 0,
 * so a 0 read back means that nothing was drawn there. The last test reads lists from the classic
 * data and then makes a picture the pointer.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/fields.h"
#include "game/core/exe_image.h"
#include "game/core/fixture_test.h"
#include "game/design/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

using DesignHelpers = GameTest;

TEST_F(DesignHelpers, InterlacedFillKeepsToTheWindowAndThePage) {
  start();
  engine::Video& v = g->e->V;
  v.SetPageOff();
  std::fill_n(v.EditOff(), engine::kPageSize, 0);
  const auto at = [&](int x, int y) { return v.Off[static_cast<std::size_t>(y * 640 + x)]; };
  v.SetWindow(10, 10, 20, 20);
  v.ClipOn();
  interlacedFill(*g, 5, 15, 30, 18, 7, 9);
  // Columns 5 to 30 are cut to the window's 10 to 20; row 15, the top one, takes the first colour
  // and the rows alternate from there.
  EXPECT_EQ(at(10, 15), 7);
  EXPECT_EQ(at(20, 16), 9);
  EXPECT_EQ(at(15, 17), 7);
  EXPECT_EQ(at(9, 15), 0);
  EXPECT_EQ(at(21, 15), 0);
  interlacedFill(*g, 30, 30, 40, 40, 7, 9);  // outside the window: nothing
  EXPECT_EQ(at(30, 30), 0);
  v.ClipOff();
  // Off the page's right edge a row stops there instead of spilling into
  // the next row.
  interlacedFill(*g, 630, 100, 700, 101, 5, 6);
  EXPECT_EQ(at(639, 100), 5);
  EXPECT_EQ(at(639, 101), 6);
  // Column 640 of row 100 would be this very pixel if the row ran on.
  EXPECT_EQ(at(0, 101), 0);
  EXPECT_EQ(at(0, 102), 0);
}

TEST_F(DesignHelpers, NestedFramesAndASinglePixel) {
  start();
  engine::Video& v = g->e->V;
  v.SetPageOff();
  std::fill_n(v.EditOff(), engine::kPageSize, 0);
  const auto at = [&](int x, int y) { return v.Off[static_cast<std::size_t>(y * 640 + x)]; };
  // The outer frame's corners are (100, 100) and (109, 105), the inner one's (101, 101) and (108,
  // 104).
  box(*g, 100, 100, 10, 6, 2, 4);
  EXPECT_EQ(at(100, 100), 4);
  EXPECT_EQ(at(109, 105), 4);
  EXPECT_EQ(at(101, 101), 4);
  EXPECT_EQ(at(108, 104), 4);
  EXPECT_EQ(at(102, 102), 0) << "two frames only";
  box(*g, 50, 50, 1, 1, 1, 3);
  EXPECT_EQ(at(50, 50), 3);
  EXPECT_EQ(at(51, 50), 0);
}

TEST_F(DesignHelpers, ListsFromTheClassicDataAndAPictureAsThePointer) {
  start();
  const auto list = exeMouseList(*g, 0x17CF00, 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Image, 1);
  EXPECT_EQ(list[0].X2, 639);
  EXPECT_EQ(list[0].Y2, 479);

  setHelpListAt(*g, 0x1818F8, 13);
  ASSERT_EQ(g->e->f.HelpList().size(), 13u);
  EXPECT_TRUE(g->e->f.HelpActive());
  EXPECT_EQ(g->e->f.HelpList()[6].Y1, 155);

  // A 30 x 30 picture: only its top-left 24 x 24 pixels become the pointer.
  auto& images = g->e->f.mouseImages;
  // Room for two images of 24 x 24 bytes; the filler 0xEE shows whether the second is touched.
  images.assign(2 * 576, 0xEE);
  gfx::Picture pic = gfx::NewBitmap(30, 30, Bytes(900, 8));
  ASSERT_TRUE(voskPictureToMouse(*g, pic));
  EXPECT_TRUE(std::all_of(images.begin(), images.begin() + 576, [](auto c) { return c == 8; }));
  EXPECT_EQ(images[576], 0xEE) << "image 2 untouched";
  EXPECT_EQ(g->e->f.MouseList().size(), 1u);
}

}  // namespace
}  // namespace starmantle::game
