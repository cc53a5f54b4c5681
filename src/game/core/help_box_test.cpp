/*
 * Drives the help box with scripted clicks and checks its layout arithmetic directly. Three tests
 * run a screen function through the fixture's play: drawHelpEntry shows a chain, a right click on
 * a help region opens one, and a picture name with a path is refused. The fourth hands a
 * hand-built chain to layoutHelpChain and compares the offsets. Checks inside the lambdas use
 * EXPECT, and engine or help errors are returned through the Result that each test asserts on
 * after play.
 */
#include "game/core/help_box.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "game/core/box_fixture_test.h"
#include "testkit/help_writer.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::game {
namespace {

using testing::BoxTest;
using testing::clickAt;

TEST_F(BoxTest, HelpBoxShowsTheChainAndReadsSingleRecords) {
  std::vector<nlohmann::ordered_json> seen;
  // The scripted click is what ends the box, since drawHelpEntry waits for the player.
  auto r = play({.clicks = {clickAt(5, 5, 10)}}, [&](Game& g) -> Result<void> {
    watchBox(g, seen);
    if (auto h = drawHelpEntry(g, 1); !h) return h;
    EXPECT_TRUE(g.fullDrawScreen);
    EXPECT_FALSE(g.ub->textBoxing);
    // The same index is checked after a refused record further down, so neither a shown box nor a
    // failed one may leave it raised.
    EXPECT_EQ(g.ub->fieldSaveIx, 0);

    auto rec = helpRecordAt(g, 645);
    if (!rec) return fail(rec.error());
    EXPECT_EQ(rec->title, "Continue");
    // Single records are bounded too: an index past the archive comes back as an error that names
    // it, not as an empty record.
    auto out = helpRecordAt(g, 721);
    EXPECT_FALSE(out);
    if (!out) EXPECT_EQ(out.error().text(), "help record 721 out of range");
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["box_kind"], "message");
  EXPECT_EQ(seen[0]["box"],
            "Fake help\nThe first page of a chain.\nIt goes on here.\nEnd\nAnd ends here.");
}

TEST_F(BoxTest, HelpBoxOpensOnARightClickOnAHelpRegion) {
  std::vector<nlohmann::ordered_json> seen;
  std::vector<std::int64_t> answers;
  // The right click at (30, 30) falls inside the region 20..40 set below and opens the box; the
  // later click at (300, 300) closes it.
  auto r = play({.clicks = {clickAt(30, 30, 10, true), clickAt(300, 300, 30)}, .frames = 80},
                [&](Game& g) -> Result<void> {
                  watchBox(g, seen);
                  // A screen without fields reads no input.
                  if (auto f = engine::AddHiddenField(*g.e, 600, 0, 639, 10, "", 0); !f)
                    return fail(f.error());
                  g.e->f.SetHelpList({engine::HelpEntry{648, 20, 20, 40, 40}});
                  for (int i = 0; i < 60; ++i) {
                    engine::MarkTime(*g.e);
                    auto a = engine::getInput(*g.e);
                    if (!a) return fail(a.error());
                    // Nonzero answers are collected so that the end of the test can show that
                    // neither the opening nor the closing click reached the screen as input.
                    if (*a != 0) answers.push_back(*a);
                    if (auto t = engine::TogglePages(*g.e); !t) return t;
                  }
                  return {};
                });
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["box"], "Multiplayer\nHelp for the choice Multiplayer.");
  EXPECT_TRUE(answers.empty());
}

TEST_F(BoxTest, HelpPicturesMustBeFilesOfTheGameDirectory) {
  testkit::PictureSpec pic{.width = 4, .height = 40, .palette = testkit::PictureSpec::Palette{}};
  pic.palette->entries = {1, 1, 2, 3};
  // One value for each of the 4 x 40 pixels, all of them colour 1, so the picture has no empty
  // margin.
  pic.frames.push_back(testkit::spriteFrame(4, 40, Bytes(160, 1)));
  ASSERT_TRUE(
      base::writeFileAtomic(dir / "PIC.LBX", testkit::lbxArchive({testkit::pictureEntry(pic)})));
  ASSERT_TRUE(base::writeFileAtomic(
      dir / "HELP.LBX",
      testkit::helpArchive({{.title = "Pictured", .lbxName = "PIC.LBX", .text = "Fine."},
                            {.title = "Escaping", .lbxName = "../PIC.LBX", .text = "Refused."}})));
  auto r = play({.clicks = {clickAt(5, 5, 10)}}, [&](Game& g) -> Result<void> {
    if (auto h = drawHelpEntry(g, 0); !h) return h;
    // Only the name differs from the record shown before: the same file reached through a parent
    // directory must be refused.
    auto bad = drawHelpEntry(g, 1);
    EXPECT_FALSE(bad);
    if (!bad) {
      EXPECT_EQ(bad.error().text(),
                "help picture \"../PIC.LBX\" is not a file name of the game directory");
    }
    EXPECT_EQ(g.ub->fieldSaveIx, 0);
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
}

TEST_F(BoxTest, HelpLayoutPlacesTitlesPicturesAndTexts) {
  testkit::PictureSpec pic{.width = 6, .height = 50, .palette = testkit::PictureSpec::Palette{}};
  pic.palette->entries = {1, 1, 2, 3};
  // A 4 x 40 block with one empty column left and 5 empty rows above.
  Bytes px(300, 0);
  for (int y = 5; y < 45; ++y) {
    // Pixels are stored row by row, 6 to a row. Columns 1 to 4 are filled, so the visible part
    // ends 5 columns from the picture's left side.
    for (int x = 1; x < 5; ++x) px[static_cast<std::size_t>(y * 6 + x)] = 1;
  }
  pic.frames.push_back(testkit::spriteFrame(6, 50, px));
  ASSERT_TRUE(
      base::writeFileAtomic(dir / "PIC.LBX", testkit::lbxArchive({testkit::pictureEntry(pic)})));
  auto r = play({}, [&](Game& g) -> Result<void> {
    const engine::ColorSet colours{1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<helpRecord> chain(4);
    chain[0].title = "One line";
    chain[0].text = "Text";
    chain[1].title = "Pictured";
    chain[1].lbxName = "PIC.LBX";
    // Byte 0x14 is 20, the kNoTitle mark, so this record has a text but no title.
    chain[2].title = "\x14";
    chain[2].text = "No title";
    chain[3].title = "\x14";
    auto laid = layoutHelpChain(g, chain, colours, colours);
    if (!laid) return fail(laid.error());
    const auto& p = *laid;
    EXPECT_EQ(p[0].titleY, 11);
    EXPECT_EQ(p[0].textY, 42);
    EXPECT_GT(p[0].textH, 0);
    // Records are stacked: the next title starts 8 rows below the end of the previous text.
    EXPECT_EQ(p[1].titleY, p[0].textY + p[0].textH + 8);
    EXPECT_EQ(p[1].textY, p[1].titleY + 44);  // the picture's 40 rows, not the title's
    // 349 plus the 5 columns up to the block's right edge gives 354.
    EXPECT_EQ(p[1].picX, 349);                // its visible right edge at 354
    // The 5 empty rows are taken off, which puts the first visible row level with the title.
    EXPECT_EQ(p[1].picY, p[1].titleY - 5);
    EXPECT_EQ(p[1].titleW, 329);
    // Without a title or picture only the gap of 4 rows is left above the text.
    EXPECT_EQ(p[2].textY, p[2].titleY + 4);

    // A chain that starts without a title still starts its text at 42.
    auto untitled = layoutHelpChain(g, {chain[3]}, colours, colours);
    if (!untitled) return fail(untitled.error());
    // The minimum of 42 belongs to the first record; the untitled third record above got just its
    // 4 rows.
    EXPECT_EQ((*untitled)[0].textY, 42);
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
}

}  // namespace
}  // namespace starmantle::game
