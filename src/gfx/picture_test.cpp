/*
 * Checks how picture entries are parsed, viewed and changed, and how the current frame advances.
 * Entries come from the local header helper, which can write field and offset values that
 * contradict one another, or from the testkit's writers. Parse leaves a picture viewing the
 * caller's bytes, so tests that go on to read or change those bytes keep the entry in a local or
 * use ParseOwned.
 */
#include "gfx/picture.h"

#include <gtest/gtest.h>

#include <string>

#include "testkit/picture_writer.h"

namespace starmantle::gfx {
namespace {

// A header of the given fields followed by the given offsets.
Bytes header(int w, int h, int frames, std::uint8_t mask, std::vector<std::uint32_t> offsets,
             std::size_t pad = 0) {
  // The fixed fields take 12 bytes, with mask at byte 11, and each offset takes 4. The first byte
  // behind the table is thus 20 for two offsets and 24 for three, which is why those numbers recur
  // below.
  ByteWriter b;
  // The casts let a test pass a negative size: -1 is stored as 0xFFFF and is reported as -1 again
  // by the parser.
  b.u16(static_cast<std::uint16_t>(w)).u16(static_cast<std::uint16_t>(h)).u16(0);
  b.u16(static_cast<std::uint16_t>(frames)).u8(0).u8(0).u8(0).u8(mask);
  for (auto o : offsets) b.u32(o);
  b.zeros(pad);
  return b.take();
}

TEST(Picture, ParseErrors) {
  Bytes paletteCut = header(1, 1, 1, 0x10, {20, 20});
  // The chunk is complete, 4 + 6 * 4 bytes, so its range alone is at fault: 251 + 6 = 257 runs
  // past the 256 colours.
  Bytes badChunk = header(1, 1, 1, 0x10, {44, 44});
  ByteWriter chunk;
  chunk.u16(251).u16(6).zeros(24);
  badChunk.insert(badChunk.end(), chunk.bytes().begin(), chunk.bytes().end());
  Bytes shortChunk = header(1, 1, 1, 0x10, {28, 28});
  ByteWriter two;
  two.u16(0).u16(2).zeros(4);  // claims 2 colours, holds 1
  shortChunk.insert(shortChunk.end(), two.bytes().begin(), two.bytes().end());
  // Small pads bring the header cases to at least 16 bytes; otherwise "picture too short" would
  // hide the error under test. Two frames need three offsets, so a table of two is truncated.
  // Offset 25 is refused in a 24-byte entry, while 24, the entry's length, passes.
  const struct {
    Bytes data;
    std::string want;
  } cases[] = {
      {Bytes(15, 0), "picture too short"},
      {header(-1, 2, 1, 0, {}, 4), "implausible header: -1x2, 1 frames"},
      {header(3, -2, 1, 0, {}, 4), "implausible header: 3x-2, 1 frames"},
      {header(3, 2, 0, 0, {}, 4), "implausible header: 3x2, 0 frames"},
      // Larger than a page: 28 bytes must not claim a gigabyte of pixels.
      {header(32767, 32767, 1, 1, {20, 28}, 8), "implausible header: 32767x32767, 1 frames"},
      {header(641, 1, 1, 1, {20, 28}, 8), "implausible header: 641x1, 1 frames"},
      {header(1, 481, 1, 1, {20, 28}, 8), "implausible header: 1x481, 1 frames"},
      {header(3, 2, 510, 0, {}, 4), "implausible header: 3x2, 510 frames"},
      {header(3, 2, 1, 3, {}, 4), "refresh masks cannot be drawn"},
      {header(3, 2, 2, 0, {24, 24}), "frame table truncated"},
      {header(1, 1, 2, 0, {24, 25, 23}), "frame 1 offset 0x19 past the end"},
      {paletteCut, "palette chunk truncated"},
      {badChunk, "bad palette chunk: 6 colours from 251"},
      {shortChunk, "bad palette chunk: 2 colours from 0"},
  };
  for (const auto& c : cases) {
    auto p = Parse(c.data);
    ASSERT_FALSE(p) << c.want;
    EXPECT_EQ(p.error().text(), c.want);
  }
}

TEST(Picture, HeaderFieldsAndPaletteChunk) {
  testkit::PictureSpec s;
  s.width = 2;
  s.height = 1;
  s.currentFrame = 1;
  s.repeatFrame = 7;
  s.fullStore = 4;
  s.groups = 3;
  s.mask = 0x21;
  s.palette = testkit::PictureSpec::Palette{250, {}};
  // Six entries from 250 end exactly at colour 255. The expected colour comes from the last three
  // bytes of an entry; 0xC1 keeps its low six bits, 1, which widen to 4.
  for (int i = 0; i < 6; ++i) {
    for (std::uint8_t v :
         {std::uint8_t(1), std::uint8_t(63), std::uint8_t(16), std::uint8_t(0xC1)}) {
      s.palette->entries.push_back(v);
    }
  }
  s.frames = {Bytes{5, 6}, Bytes{7, 8}};
  const Bytes entry = testkit::pictureEntry(s);
  auto p = Parse(entry);
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->Width, 2);
  EXPECT_EQ(p->CurrentFrame, 1);
  EXPECT_EQ(p->Frames, 2);
  EXPECT_EQ(p->RepeatFrame, 7);
  EXPECT_TRUE(p->FullStore);
  EXPECT_EQ(p->Groups, 3);
  EXPECT_EQ(p->Kind(), Kind::Bitmap);
  ASSERT_TRUE(p->Palette);
  EXPECT_EQ(p->Palette->Start, 250);
  ASSERT_EQ(p->Palette->Colors.size(), 6u);
  // 63 -> 255, 16 -> 65, and the top bits of a stored value are masked off.
  EXPECT_EQ(p->Palette->Colors[0], (Color{255, 65, 4, 255}));
  EXPECT_EQ(p->Palette->Raw.size(), 24u);
  p->ShiftPaletteRange(10);
  EXPECT_EQ(p->Palette->Start, 10);

  // FrameData starts at the current frame, 1, whereas Pixels starts at the first offset whatever
  // the current frame is.
  EXPECT_EQ(Bytes(p->FrameData().begin(), p->FrameData().end()), (Bytes{7, 8}));
  EXPECT_EQ(Bytes(p->Pixels().begin(), p->Pixels().end()), (Bytes{5, 6}));
  // Two frames have offsets 0 to 2, so index 3 lies outside the table and must give an empty view.
  p->CurrentFrame = 3;
  EXPECT_TRUE(p->FrameData().empty());
  p->CurrentFrame = 2;  // the end offset is a valid place to start: nothing follows
  EXPECT_TRUE(p->FrameData().empty());
}

TEST(Picture, FrameViewsAndTheirErrors) {
  // Frame 1 is empty (its offset is the entry's length); frame 0 of a second
  // picture ends before it starts.
  Bytes entry = header(1, 1, 2, 0, {24, 26, 26}, 2);
  auto p = Parse(entry);
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->Frame(0)->size(), 2u);
  EXPECT_TRUE(p->Frame(1)->empty());
  EXPECT_EQ(p->Frame(2).error().text(), "frame 2 out of range [0,2)");
  EXPECT_EQ(p->Frame(-1).error().text(), "frame -1 out of range [0,2)");

  // Parse accepts an end offset of 18 after a start of 20; the mistake surfaces when the frame is
  // asked for.
  auto q = Parse(header(1, 1, 1, 0, {20, 18}, 4));
  ASSERT_TRUE(q);
  EXPECT_EQ(q->Frame(0).error().text(), "frame 0 ends before it starts");
}

TEST(Picture, NewBitmapLayoutAndPixels) {
  const Bytes px = {1, 2, 3, 4, 5, 6, 7};
  Picture p = NewBitmap(3, 2, px);
  // The stored table has the single offset 16. The end offset, 16 + 3 * 2 = 22, exists just in
  // Offsets, and the seventh input pixel is dropped.
  const Bytes want = {3, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 16, 0, 0, 0, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(Bytes(p.data().begin(), p.data().end()), want);
  EXPECT_EQ(p.Offsets, (std::vector<std::uint32_t>{16, 22}));
  EXPECT_EQ(p.Mask, 1);
  EXPECT_EQ(p.Frames, 1);
  EXPECT_FALSE(p.Palette);

  Picture blank = NewBitmap(2, 2, Bytes{9});
  EXPECT_EQ(Bytes(blank.Pixels().begin(), blank.Pixels().end()), (Bytes{9, 0, 0, 0}));
}

TEST(Picture, APageIsTheLargestPicture) {
  auto page = ParseOwned(header(640, 480, 1, 1, {20, 20 + 640 * 480}, 640 * 480));
  ASSERT_TRUE(page) << page.error().text();
  // Width and Height are plain fields; what is made from them stays a page.
  page->Width = 32767;
  page->Height = 32767;
  const Canvas c = page->NewCanvas();
  EXPECT_EQ(c.Pix.size(), 640u * 480u);
  Picture b;
  b.DrawPictureToBitmap(*page);
  EXPECT_EQ(b.Width, 640);
  EXPECT_EQ(b.Height, 480);
  // The negative height counts as zero, leaving the 12 header bytes and one 4-byte offset.
  EXPECT_EQ(NewBlankBitmap(100000, -5).data().size(), 16u);
}

TEST(Picture, WritesGoToAPrivateCopy) {
  const Bytes entry = testkit::bitmapPicture(2, 1, {{1, 2}});
  auto p = Parse(entry);
  ASSERT_TRUE(p);
  p->MutablePixels()[0] = 9;
  p->SetGlassed();
  EXPECT_EQ(p->Pixels()[0], 9);
  EXPECT_EQ(p->Mask & kGlass, kGlass);
  // The flag must change both in the field and in byte 11 of the entry, or the two would disagree.
  EXPECT_EQ(p->data()[11] & kGlass, kGlass);
  EXPECT_EQ(entry, testkit::bitmapPicture(2, 1, {{1, 2}}));  // the source bytes stay

  // A copied picture needs its own bytes: a write through the copy must not show in p.
  Picture copy = *p;
  copy.MutablePixels()[1] = 5;
  EXPECT_EQ(p->Pixels()[1], 2);

  Picture sprite = *ParseOwned(testkit::spritePicture(1, 1, {{1}}));
  EXPECT_TRUE(sprite.Pixels().empty());
}

TEST(Picture, FrameAdvance) {
  const struct {
    std::uint8_t mask;
    int repeat;
    int start;
    std::vector<int> want;
  } cases[] = {
      {kAdvanceMode, 3, 0, {1, 2, 3, 0, 1}},
      {kAdvanceMode, 3, 5, {6, 7, 7, 7}},
      {0, 3, 5, {6, 7, 3, 4, 5, 6, 7, 3}},
      {0, 0, 0, {1, 2, 3, 4, 5, 6, 7, 0}},
  };
  for (const auto& c : cases) {
    Picture p = NewBlankBitmap(1, 1);
    // The bitmap holds one frame; raising Frames by hand is enough because the test looks at
    // nothing but the frame number.
    p.Frames = 8;
    // Or-ing keeps the kind bits that NewBlankBitmap set.
    p.Mask |= c.mask;
    p.RepeatFrame = c.repeat;
    p.CurrentFrame = c.start;
    std::vector<int> got;
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      advanceFrame(p);
      got.push_back(p.CurrentFrame);
    }
    EXPECT_EQ(got, c.want) << int(c.mask) << " " << c.repeat << " " << c.start;
  }
}

}  // namespace
}  // namespace starmantle::gfx
