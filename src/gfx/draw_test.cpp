#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gfx/picture.h"
#include "testkit/picture_writer.h"

namespace starmantle::gfx {
namespace {

Picture parsed(const Bytes& entry) {
  auto p = ParseOwned(entry);
  EXPECT_TRUE(p) << p.error().text();
  return p ? *p : Picture{};
}

// A sprite entry from raw frame bytes.
Bytes rawSprite(int w, int h, std::vector<Bytes> frames) {
  testkit::PictureSpec s;
  s.width = w;
  s.height = h;
  s.frames = std::move(frames);
  return testkit::pictureEntry(s);
}

// Frame bytes: the unused word, the first row, then pairs.
Bytes spriteBytes(int r0, std::initializer_list<std::initializer_list<int>> pairs) {
  ByteWriter w;
  w.u16(0).u16(static_cast<std::uint16_t>(r0));
  for (auto pair : pairs) {
    auto it = pair.begin();
    const int n = *it++;
    w.u16(static_cast<std::uint16_t>(n)).u16(static_cast<std::uint16_t>(*it++));
    for (; it != pair.end(); ++it) w.u8(static_cast<std::uint8_t>(*it));
    if (n > 0 && (w.size() & 1)) w.u8(0);
  }
  return w.take();
}

const Bytes kGrid = {0, 3, 4, 0,  //
                     0, 0, 0, 0,  //
                     7, 0, 0, 8};

TEST(Draw, SpriteAndBitmapRoundTripThroughTheCanvas) {
  for (const Bytes& entry :
       {testkit::spritePicture(4, 3, {kGrid}), testkit::bitmapPicture(4, 3, {kGrid})}) {
    Picture p = parsed(entry);
    Canvas c = p.NewCanvas();
    ASSERT_TRUE(p.Draw(c, 0));
    EXPECT_EQ(c.Pix, kGrid);
    for (std::size_t i = 0; i < kGrid.size(); ++i) EXPECT_EQ(c.Set[i], kGrid[i] != 0) << i;
  }
}

// The clipped draw reads one row past a sprite that the window does not cut at
// the bottom; written frames end with the far move the game's own frames have.
TEST(Draw, WrittenSpriteClippedOnlyAtTheSides) {
  Picture p = parsed(testkit::spritePicture(4, 3, {kGrid}));
  Bytes page(10 * 6, 1);
  ASSERT_TRUE(p.DrawClipped(page, 10, 2, 1, 0, 3, 0, 4, 5));
  EXPECT_EQ(page[1 * 10 + 3], 3);
  EXPECT_EQ(page[1 * 10 + 4], 4);
  EXPECT_EQ(page[3 * 10 + 2], 1);  // left of the window
  EXPECT_EQ(page[3 * 10 + 5], 1);  // right of the window
}

TEST(Draw, DrawAtPlacesFramesAndReplaysDeltas) {
  // Frame 1 holds only a change; drawn over frame 0 it completes the picture.
  Bytes delta(12, 0);
  delta[5] = 9;
  Picture p = parsed(testkit::spritePicture(4, 3, {kGrid, delta}));
  Bytes page(10 * 6, 1);
  ASSERT_TRUE(p.DrawAt(page, 10, 2, 1, 0));
  ASSERT_TRUE(p.DrawAt(page, 10, 2, 1, 1));
  EXPECT_EQ(page[1 * 10 + 3], 3);
  EXPECT_EQ(page[1 * 10 + 4], 4);
  EXPECT_EQ(page[1 * 10 + 2], 1);  // transparent: not part of any run
  EXPECT_EQ(page[2 * 10 + 3], 9);
  EXPECT_EQ(page[3 * 10 + 2], 7);
  EXPECT_EQ(page[3 * 10 + 5], 8);
}

TEST(Draw, SpriteRunsKeepColourZeroOnlyUnclipped) {
  Picture p = parsed(rawSprite(3, 1, {spriteBytes(0, {{3, 0, 5, 0, 6}, {0, 1}})}));
  Bytes a(3, 9), b(3, 9);
  ASSERT_TRUE(p.DrawAt(a, 3, 0, 0, 0));
  ASSERT_TRUE(p.DrawClipped(b, 3, 0, 0, 0, 0, 0, 2, 0));
  EXPECT_EQ(a, (Bytes{5, 0, 6}));
  EXPECT_EQ(b, (Bytes{5, 9, 6}));
}

TEST(Draw, SpriteDecodingErrorsAndEndings) {
  const struct {
    Bytes frame;
    std::string want;  // empty: draws cleanly
  } cases[] = {
      // A move far past the last row ends the frame cleanly.
      {spriteBytes(0, {{1, 0, 5}, {0, 1}, {1, 0, 6}, {0, 1000}}), ""},
      {spriteBytes(0, {{1, 0, 5}}), "sprite frame runs out at row 0"},
      {spriteBytes(0, {{1, 0, 5}, {0, 1}}), "sprite frame runs out at row 1"},
      {Bytes{0, 0, 0}, "sprite frame too short"},
      {Bytes{0, 0, 0, 0, 5, 0, 0, 0, 1, 2}, "sprite run of 5 overruns the frame"},
      // A first row at or past the height draws nothing and reads nothing.
      {Bytes{0, 0, 2, 0}, ""},
  };
  for (const auto& c : cases) {
    Picture p = parsed(rawSprite(2, 2, {c.frame}));
    Bytes page(4, 0);
    auto r = p.DrawAt(page, 2, 0, 0, 0);
    if (c.want.empty()) {
      EXPECT_TRUE(r) << r.error().text();
    } else {
      ASSERT_FALSE(r) << c.want;
      EXPECT_EQ(r.error().text(), c.want);
    }
  }
}

TEST(Draw, EmptyLastFrameIsTooShortForASprite) {
  testkit::PictureSpec s{.width = 1, .height = 1};
  s.frames = {spriteBytes(0, {{0, 1}}), Bytes{}};
  Picture p = parsed(testkit::pictureEntry(s));
  Bytes page(1);
  EXPECT_TRUE(p.Frame(1)->empty());
  EXPECT_EQ(p.DrawAt(page, 1, 0, 0, 1).error().text(), "sprite frame too short");
}

// A 2x2 sprite whose one frame starts at offset 20 + lead of the entry:
// pixel 4 at (0, 0) and 6 at (1, 1), each run followed by a pad byte only
// where the entry's parity asks for one.
Bytes spriteAtOffset(int lead) {
  ByteWriter w;
  w.u16(2).u16(2).u16(0).u16(1).u8(0).u8(0).u8(0).u8(0);
  const std::uint32_t offset = 20 + static_cast<std::uint32_t>(lead);
  w.u32(offset).u32(0);
  for (int k = 0; k < lead; ++k) w.u8(0xEE);
  w.u16(0).u16(0);
  auto run = [&](int skip, int pixel) {
    w.u16(1).u16(static_cast<std::uint16_t>(skip)).u8(static_cast<std::uint8_t>(pixel));
    if (w.size() & 1) w.u8(0);  // the pad, by the position in the entry
  };
  run(0, 4);
  w.u16(0).u16(1);
  run(1, 6);
  w.u16(0).u16(1000);  // past the last row, as the game's frames end
  w.putU32At(16, static_cast<std::uint32_t>(w.size()));
  return w.take();
}

TEST(Draw, EveryDrawReadsThePadByTheEntrysParity) {
  // Frames at even and odd offsets, drawn plainly and clipped (with and
  // without glass): a pad read by the frame's own parity would take the
  // wrong bytes as the next pair.
  const GlassTables tables{};
  for (int lead : {0, 1, 2, 3}) {
    Picture p = parsed(spriteAtOffset(lead));
    const struct {
      const char* how;
      std::function<Result<void>(Bytes&)> draw;
    } draws[] = {
        {"plain", [&](Bytes& b) { return p.DrawAt(b, 2, 0, 0, 0); }},
        {"clipped", [&](Bytes& b) { return p.DrawClipped(b, 2, 0, 0, 0, 0, 0, 639, 479); }},
        {"clipped glass",
         [&](Bytes& b) { return p.DrawClippedGlass(b, 2, 0, 0, 0, tables, 0, 0, 639, 479); }},
    };
    for (const auto& d : draws) {
      Bytes page(4, 0);
      auto r = d.draw(page);
      ASSERT_TRUE(r) << d.how << " at offset " << 20 + lead << ": " << r.error().text();
      EXPECT_EQ(page, (Bytes{4, 0, 0, 6})) << d.how << " at offset " << 20 + lead;
    }
  }
}

TEST(Draw, BitmapFrameLength) {
  Bytes longer = kGrid;
  longer.push_back(99);
  Bytes shorter(kGrid.begin(), kGrid.end() - 1);
  Picture ok = parsed(testkit::bitmapPicture(4, 3, {longer}));
  Bytes page(12, 0);
  ASSERT_TRUE(ok.DrawAt(page, 4, 0, 0, 0));
  EXPECT_EQ(page, kGrid);
  Picture bad = parsed(testkit::bitmapPicture(4, 3, {shorter}));
  EXPECT_EQ(bad.DrawAt(page, 4, 0, 0, 0).error().text(), "bitmap frame 0: 11 bytes for 4x3");
  EXPECT_EQ(bad.DrawClipped(page, 4, 0, 0, 0, 0, 0, 3, 2).error().text(),
            "bitmap frame 0: 11 bytes for 4x3");
}

Bytes testPage() {
  Bytes page(640 * 480, 0);
  for (std::size_t i = 0; i < page.size(); i += 7) page[i] = static_cast<std::uint8_t>(i % 251);
  for (std::size_t i = 100000; i < 120000; ++i) page[i] = 0;  // a stretch of skipped words
  return page;
}

TEST(Draw, BackgroundRoundTripIgnoresThePosition) {
  const Bytes want = testPage();
  testkit::PictureSpec s{.width = 640, .height = 480, .mask = 2};
  s.frames = {testkit::backgroundFrame(want)};
  Picture p = parsed(testkit::pictureEntry(s));
  Bytes page(640 * 480, 0);
  ASSERT_TRUE(p.DrawAt(page, 640, 100, 50, 0));
  EXPECT_EQ(page, want);

  Canvas c = p.NewCanvas();
  EXPECT_EQ(c.Width, 640);
  ASSERT_TRUE(p.Draw(c, 0));
  EXPECT_EQ(c.Pix, want);

  // A wider stride lays the rows out apart.
  Bytes wide(700 * 480, 0);
  ASSERT_TRUE(p.DrawAt(wide, 700, 0, 0, 0));
  EXPECT_EQ(wide[700 * 3 + 5], want[640 * 3 + 5]);
}

// Drawn over a page whose old pixels lie elsewhere, a background ends as a
// copy of the old page with the frame drawn over it: gaps, runs that go
// back over pixels already drawn, a frame that fails part way and a bad
// frame index all keep the old pixels exactly where the frame leaves them.
TEST(Draw, BackgroundOverAnotherPageEqualsACopyDrawnOver) {
  Bytes under(640 * 480);
  for (std::size_t i = 0; i < under.size(); ++i) under[i] = static_cast<std::uint8_t>(3 + i % 13);
  const auto block = [](ByteWriter& w, std::uint32_t skip, std::uint32_t words, std::uint8_t c) {
    w.u32(skip).u32(words);
    for (std::uint32_t i = 0; i < words; ++i) w.u32(c * 0x01010101u);
  };
  ByteWriter gaps;  // runs with skips, block 1 reaching back into block 0's end
  block(gaps, 10, 100, 0x11);
  block(gaps, 16000, 300, 0x12);
  gaps.u32(0).u32(0);
  block(gaps, 0, 5, 0x13);
  gaps.u32(0).u32(0);
  block(gaps, 2, 1, 0x14);  // block 2 starts at word 32768
  gaps.u32(0).u32(0);
  gaps.u32(0).u32(0);
  gaps.u32(0).u32(0);
  ByteWriter cut;  // a run promising more words than the frame holds
  block(cut, 40000, 3, 0x15);
  cut.u32(0).u32(9).u32(0x16161616);
  Bytes whole(640 * 480, 0);
  for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<std::uint8_t>(1 + i % 200);
  const struct {
    const char* name;
    Bytes frame;
    int index;
  } cases[] = {
      {"whole page", testkit::backgroundFrame(whole), 0},
      {"gaps and overlaps", gaps.take(), 0},
      {"cut short", cut.take(), 0},
      {"no such frame", testkit::backgroundFrame(whole), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::PictureSpec s{.width = 640, .height = 480, .mask = 2};
    s.frames = {c.frame};
    const Picture p = parsed(testkit::pictureEntry(s));
    Bytes want = under;
    const auto plain = p.DrawAt(want, 640, 0, 0, c.index);
    Bytes page(640 * 480, 0xEE);
    const auto over = p.DrawBackgroundOver(page, under.data(), c.index);
    EXPECT_EQ(bool(over), bool(plain));
    if (!plain) EXPECT_EQ(over.error().text(), plain.error().text());
    EXPECT_EQ(page, want);
  }
  const Picture sprite = parsed(rawSprite(1, 1, {spriteBytes(0, {})}));
  Bytes page(640 * 480, 0xEE);
  EXPECT_FALSE(sprite.DrawBackgroundOver(page, under.data(), 0));
  EXPECT_EQ(page, under) << "a refused draw still leaves the old page";
}

TEST(Draw, BackgroundErrorsAndTheEndOfThePage) {
  auto picture = [](const Bytes& frame) {
    testkit::PictureSpec s{.width = 640, .height = 480, .mask = 2};
    s.frames = {frame};
    return parsed(testkit::pictureEntry(s));
  };
  Bytes page(640 * 480, 0);
  ByteWriter cut;
  cut.u32(0).u32(2).u32(0x01010101);  // two words promised, one there
  EXPECT_EQ(picture(cut.bytes()).DrawAt(page, 640, 0, 0, 0).error().text(),
            "background frame runs out");
  EXPECT_EQ(page[3], 1);  // what came before the error stays
  EXPECT_EQ(picture(Bytes{0, 0, 0, 0}).DrawAt(page, 640, 0, 0, 0).error().text(),
            "background frame runs out");

  // Block 4 starts at word 65536; a run from word 76,799 draws one word and stops.
  ByteWriter end;
  for (int b = 0; b < 4; ++b) end.u32(0).u32(0);
  end.u32(76799 - 65536).u32(3).u32(0x05050505).u32(0x06060606).u32(0x07070707);
  end.u32(0).u32(0);
  Bytes small(640 * 480, 0);
  ASSERT_TRUE(picture(end.bytes()).DrawAt(small, 640, 0, 0, 0));
  EXPECT_EQ(small[640 * 480 - 1], 5);
}

TEST(Draw, ClippedSpriteWindow) {
  // One row: a run of four pixels from column 1.
  Picture p = parsed(rawSprite(6, 1, {spriteBytes(0, {{4, 1, 1, 2, 3, 4}, {0, 1}})}));
  const struct {
    int x1, x2;
    Bytes want;
  } cases[] = {
      {0, 9, {0, 1, 2, 3, 4, 0, 0, 0, 0, 0}},
      {2, 3, {0, 0, 2, 3, 0, 0, 0, 0, 0, 0}},
      {3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // a one-column window shows nothing of a run
      {5, 9, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Bytes page(10, 0);
    ASSERT_TRUE(p.DrawClipped(page, 10, 0, 0, 0, c.x1, 0, c.x2, 0));
    EXPECT_EQ(page, c.want) << c.x1 << ".." << c.x2;
  }
}

TEST(Draw, ClippedSpriteRowsAndDamage) {
  Picture p = parsed(testkit::spritePicture(4, 3, {kGrid}));
  Bytes page(16, 0);
  ASSERT_TRUE(p.DrawClipped(page, 4, 0, 1, 0, 0, 2, 3, 3));
  // Row 0 lies above the window; the run of 8 starts on the right bound, so
  // it is not drawn.
  EXPECT_EQ(page, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}));

  // A run promising more pixels than the frame holds draws what is there and
  // then fails at the next head.
  Picture cut = parsed(rawSprite(4, 2, {Bytes{0, 0, 0, 0, 4, 0, 0, 0, 1, 2}}));
  Bytes out(8, 0);
  EXPECT_EQ(cut.DrawClipped(out, 4, 0, 0, 0, 0, 0, 3, 1).error().text(),
            "sprite frame runs out at row 0");
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
}

TEST(Draw, ClippedBitmapEdges) {
  Picture p = parsed(testkit::bitmapPicture(2, 2, {{1, 2, 3, 4}}));
  GlassTables tables{};
  const struct {
    bool glass;
    int x1, y1, x2, y2;
    Bytes want;
  } cases[] = {
      {false, 1, 0, 1, 1, {0, 2, 0, 4}},  // one column
      {true, 1, 0, 1, 1, {0, 0, 0, 0}},   // the glass form stops short of x2
      {false, 0, 0, 0, 0, {1, 0, 0, 0}},
      {true, 0, 0, 2, 1, {1, 2, 0, 0}},  // and of y2
  };
  for (const auto& c : cases) {
    Bytes page(4, 0);
    auto r = c.glass ? p.DrawClippedGlass(page, 2, 0, 0, 0, tables, c.x1, c.y1, c.x2, c.y2)
                     : p.DrawClipped(page, 2, 0, 0, 0, c.x1, c.y1, c.x2, c.y2);
    ASSERT_TRUE(r);
    EXPECT_EQ(page, c.want) << c.glass << " " << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
  // Negative positions and windows beyond the buffer stay inside it.
  Bytes page(4, 0);
  ASSERT_TRUE(p.DrawClipped(page, 2, -1, -1, 0, -100, -100, 100, 100));
  EXPECT_EQ(page, (Bytes{4, 0, 0, 0}));
}

TEST(Draw, GlassColours) {
  GlassTables tables{};
  tables[15][7] = 42;
  tables[0][7] = 11;
  Picture p = parsed(testkit::bitmapPicture(2, 1, {{255, 240}}));
  Bytes page = {7, 7};
  ASSERT_TRUE(p.DrawGlassAt(page, 2, 0, 0, 0, tables, false));
  EXPECT_EQ(page, (Bytes{42, 11}));
  page = {7, 7};
  ASSERT_TRUE(p.DrawGlassAt(page, 2, 0, 0, 0, tables, true));
  EXPECT_EQ(page, (Bytes{7, 7}));
  page = {7, 7};
  ASSERT_TRUE(p.DrawClippedGlass(page, 2, 0, 0, 0, tables, 0, 0, 639, 479));
  EXPECT_EQ(page, (Bytes{42, 11}));

  testkit::PictureSpec s{.width = 640, .height = 480, .mask = 2};
  s.frames = {Bytes(40, 0)};
  Picture bg = parsed(testkit::pictureEntry(s));
  EXPECT_EQ(bg.DrawGlassAt(page, 2, 0, 0, 0, tables, false).error().text(),
            "glassed kind 2 is not ported");
  EXPECT_EQ(bg.DrawClipped(page, 2, 0, 0, 0, 0, 0, 1, 1).error().text(),
            "kind 2 cannot be drawn clipped");
  EXPECT_EQ(bg.DrawClippedGlass(page, 2, 0, 0, 0, tables, 0, 0, 1, 1).error().text(),
            "glassed kind 2 cannot be drawn clipped");
}

}  // namespace
}  // namespace starmantle::gfx
