/*
 * Plays scripted keys and clicks against the boxes and checks three things: how a box ends, what
 * it reports while open, and whether the screen under it comes back. ScreenUnder sets up a
 * recognisable screen before a box opens, and its expectBack compares the state afterwards. The
 * cases cover normal answers, input that must be ignored, nesting up to the limit, timed boxes and
 * archives with parts removed.
 */
#include "game/core/user_box.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "engine/field_add.h"
#include "game/core/box_fixture_test.h"
#include "game/core/help_box.h"
#include "lbx/archive.h"
#include "testkit/lbx_writer.h"

namespace starmantle::game {
namespace {

using testing::BoxTest;
using testing::clickAt;
using testing::rawKey;
using testing::Script;

// The success test comes first because error() has a meaning only for a failed result.
bool windowClosed(const Result<void>& r) { return !r && r.error().is(host::ErrWindowClosed); }

// The screen a box opens over: one small field, 12 pointer regions, a help
// list and a counting auto function.
struct ScreenUnder {
  int autoRuns = 0;
  void install(Game& g) {
    engine::Engine& e = *g.e;
    engine::ClearFields(e);
    ASSERT_TRUE(engine::AddHiddenField(e, 0, 0, 10, 10, "", 0));
    // Two more than a box keeps, so a restored list of 10 can be told from one that was not
    // touched.
    std::vector<engine::MouseRegion> regions(12, engine::MouseRegion{1, 0, 0, 0, 639, 479});
    engine::SetMouseList(e, regions);
    e.f.SetHelpList({engine::HelpEntry{3, 0, 0, 20, 20}});
    // The function captures this, so the ScreenUnder object has to live as long as the engine may
    // call it.
    e.f.AssignAutoFunction(
        [this]() -> Result<void> {
          ++autoRuns;
          return {};
        },
        1);
  }
  // The screen is back: its own field, its first 10 regions, its help and
  // its auto function.
  static void expectBack(Game& g) {
    engine::Engine& e = *g.e;
    // One added field makes the count 2 and sits at index 1. A field left over from a box would
    // raise the count or change the rectangle.
    EXPECT_EQ(e.f.FieldsCount(), 2);
    auto r = e.f.FieldRect(1);
    EXPECT_EQ(r.X2, 10);
    EXPECT_EQ(e.f.MouseList().size(), 10u);
    EXPECT_TRUE(e.f.HelpActive());
    EXPECT_EQ(e.f.HelpList().size(), 1u);
    EXPECT_TRUE(e.f.autoActive);
    EXPECT_TRUE(static_cast<bool>(e.f.GetAutoFunction()));
  }
};

TEST_F(BoxTest, ConfirmationAnswersOnlyToItsKeysAndButtons) {
  struct Case {
    const char* name;
    Script script;
    bool yes;
  };
  const Case cases[] = {
      {"y", {.keys = {{"y", 10}}}, true},
      {"n", {.keys = {{"n", 10}}}, false},
      {"upper Y",
       {.raw = {rawKey(host::Key{.Code = 'Y', .Scancode = 28, .Shift = true}, 10)}},
       true},
      {"upper N",
       {.raw = {rawKey(host::Key{.Code = 'N', .Scancode = 17, .Shift = true}, 10)}},
       false},
      {"click yes", {.clicks = {clickAt(250, 310, 10)}}, true},
      {"click no", {.clicks = {clickAt(360, 310, 10)}}, false},
      // Escape, a right click and a click beside the buttons are ignored.
      {"ignored",
       {.clicks = {clickAt(360, 310, 20, true), clickAt(100, 100, 30)},
        .keys = {{"esc", 10}, {"y", 60}}},
       true},
  };
  // In the ignored case the inputs at 10, 20 and 30 come before the y at 60. Had the right click
  // on the No button counted, the answer would be false, so true shows that the box waited.
  for (const Case& c : cases) {
    // Left empty until the box answers, so a run that ends early is not mistaken for No.
    std::optional<bool> answer;
    std::vector<nlohmann::ordered_json> seen;
    auto r = play(c.script, [&](Game& g) -> Result<void> {
      ScreenUnder screen;
      screen.install(g);
      watchBox(g, seen);
      auto yes = confirmationBox(g, "Really?");
      if (!yes) return fail(yes.error());
      answer = *yes;
      EXPECT_FALSE(g.ub->confirming);
      EXPECT_TRUE(g.fullDrawScreen);
      ScreenUnder::expectBack(g);
      return {};
    });
    // The run may also finish by closing its window; the check on answer then proves that the box
    // had returned before that.
    ASSERT_TRUE(r || windowClosed(r)) << c.name << ": " << r.error().text();
    ASSERT_TRUE(answer.has_value()) << c.name;
    EXPECT_EQ(*answer, c.yes) << c.name;
    ASSERT_FALSE(seen.empty()) << c.name;
    EXPECT_EQ(seen.front().dump(), R"({"box_kind":"confirm","box":"Really?"})") << c.name;
  }

  // Escape alone leaves the box waiting until the run ends.
  std::optional<Result<bool>> left;
  auto r = play({.keys = {{"esc", 10}}, .frames = 60}, [&](Game& g) -> Result<void> {
    // The error is kept outside and the lambda still succeeds, so the box's own way of ending can
    // be examined after the run.
    left = confirmationBox(g, "Really?");
    EXPECT_FALSE(g.ub->confirming);
    return {};
  });
  ASSERT_TRUE(left.has_value());
  ASSERT_FALSE(*left);
  EXPECT_TRUE(left->error().is(host::ErrWindowClosed)) << left->error().text();
}

TEST_F(BoxTest, TextBoxEndsOnAClickEscapeEnterOrRightClick) {
  struct Case {
    const char* name;
    Script script;
    bool ends;
  };
  const Case cases[] = {
      {"click", {.clicks = {clickAt(5, 400, 10)}}, true},
      {"right click", {.clicks = {clickAt(5, 400, 10, true)}}, true},
      {"escape", {.keys = {{"esc", 10}}}, true},
      {"enter", {.keys = {{"enter", 10}}}, true},
      {"a letter", {.keys = {{"q", 10}}, .frames = 60}, false},
  };
  for (const Case& c : cases) {
    std::vector<nlohmann::ordered_json> seen;
    bool returned = false;
    // Held outside the lambda because play is expected to succeed even when the window closes
    // under the waiting box; only this result then shows why the box ended.
    Result<void> box;
    auto r = play(c.script, [&](Game& g) -> Result<void> {
      ScreenUnder screen;
      screen.install(g);
      watchBox(g, seen);
      box = doTextBox(g, std::nullopt, "Hello there", 0);
      if (!box) return box;
      returned = true;
      EXPECT_FALSE(g.ub->textBoxing);
      EXPECT_TRUE(g.fullDrawScreen);
      EXPECT_EQ(g.ub->fieldSaveIx, 0);
      ScreenUnder::expectBack(g);
      return {};
    });
    // For the letter q, returned has to stay false: the key matches no field, so the box is still
    // waiting when the 60 frames are used up.
    EXPECT_EQ(returned, c.ends) << c.name;
    EXPECT_TRUE(r) << c.name;
    if (!c.ends) EXPECT_TRUE(windowClosed(box)) << c.name;
    ASSERT_FALSE(seen.empty()) << c.name;
    EXPECT_EQ(seen.front().dump(), R"({"box_kind":"message","box":"Hello there"})") << c.name;
  }
}

TEST_F(BoxTest, TextBoxesNestFourDeepAndGiveBackWhatTheyKept) {
  auto r = play({}, [&](Game& g) -> Result<void> {
    engine::Engine& e = *g.e;
    ScreenUnder screen;
    screen.install(g);
    // Fills every level that kTextBoxDepth allows, so the next opening has to be refused.
    for (int i = 0; i < 4; ++i) {
      if (auto s = textBoxStartup(g); !s) return s;
      // Each box adds its own field; box i's spans x 0..100 + i.
      auto f = engine::AddHiddenField(e, 0, 0, 100 + i, 479, "\x1b", 41);
      if (!f) return fail(f.error());
    }
    auto fifth = textBoxStartup(g);
    EXPECT_FALSE(fifth);
    if (!fifth) EXPECT_EQ(fifth.error().text(), "text boxes nested too deep");
    EXPECT_EQ(g.ub->fieldSaveIx, 4);
    EXPECT_EQ(e.f.FieldRect(1).X2, 103);  // the fifth took nothing away

    if (auto c = textBoxCleanup(g); !c) return c;
    EXPECT_EQ(e.f.FieldsCount(), 2);
    EXPECT_EQ(e.f.FieldRect(1).X2, 102);  // the box under it
    // Help was already off when the fourth box opened, so its level gives back off. The outermost
    // level is the one that holds the screen's true.
    EXPECT_FALSE(e.f.HelpActive());
    for (int i = 0; i < 3; ++i) {
      if (auto c = textBoxCleanup(g); !c) return c;
    }
    ScreenUnder::expectBack(g);
    EXPECT_GE(screen.autoRuns, 1);  // it drew the screen under the first box
    return {};
  });
  ASSERT_TRUE(r || windowClosed(r)) << r.error().text();
}

TEST_F(BoxTest, UserBoxKindsAndTheirTimedWaits) {
  struct Case {
    int kind;
    std::int8_t ticks;
    std::int8_t after;
  };
  // A count of -1 becomes 126, which kind 4 keeps and kind 5 clears to 0 after closing; a count of
  // 3 is used as given and cleared as well.
  for (Case c : {Case{4, -1, 126}, Case{5, -1, 0}, Case{5, 3, 0}}) {
    // No input is scripted, so the box has to close by its own count; 400 frames leave room for
    // the 126 rounds of the longest wait.
    auto r = play({.frames = 400}, [&](Game& g) -> Result<void> {
      bool redraw = false;
      g.ub->globalVar = c.ticks;
      auto a = userBox(g, redraw, "Timed", c.kind);
      if (!a) return fail(a.error());
      EXPECT_EQ(*a, -1);
      EXPECT_TRUE(redraw);
      EXPECT_EQ(g.e->V.RefreshMode(), engine::kRefreshStencil);
      EXPECT_EQ(g.ub->globalVar, c.after);
      return {};
    });
    EXPECT_TRUE(r) << c.kind << ": " << r.error().text();
  }

  // Kind 1 answers yes as 1; kind 3 is the warning box.
  std::vector<nlohmann::ordered_json> seen;
  // One script serves two boxes in turn: the y at 10 answers the confirmation and the Escape at 40
  // ends the warning box.
  auto r = play({.keys = {{"y", 10}, {"esc", 40}}}, [&](Game& g) -> Result<void> {
    watchBox(g, seen);
    bool redraw = false;
    auto yes = userBox(g, redraw, "Sure?", 1);
    if (!yes) return fail(yes.error());
    EXPECT_EQ(*yes, 1);
    auto warned = userBox(g, redraw, "Watch out", 3);
    if (!warned) return fail(warned.error());
    EXPECT_TRUE(g.ub->warningBox);
    EXPECT_FALSE(g.ub->exploding);
    // Opening resets the counter to 0 and closing leaves it alone, so a positive value can only
    // come from animation steps.
    EXPECT_GT(g.ub->animFrame, 0);  // it animated while waiting
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
  // One report for each of the two boxes is expected, in the order they opened.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].dump(), R"({"box_kind":"message","box":"Watch out"})");
}

TEST_F(BoxTest, ABoxThatFailsGivesTheScreenBack) {
  // A text box archive without its close button, and no confirmation box.
  auto textBox = lbx::Open(dir / "TEXTBOX.LBX");
  ASSERT_TRUE(textBox);
  std::vector<Bytes> parts;
  // Entries 0 to 2 are the frame parts, so the text box opens and draws its frame and then fails
  // on entry 3, with its level already pushed. That takes the error path through closeOnError.
  for (int i = 0; i < 3; ++i) {
    auto entry = textBox->Entry(i);
    ASSERT_TRUE(entry);
    parts.emplace_back(entry->begin(), entry->end());
  }
  ASSERT_TRUE(base::writeFileAtomic(dir / "TEXTBOX.LBX", testkit::lbxArchive(parts)));
  // Without this archive the confirmation fails on its first picture, after messageBoxStartup has
  // already replaced the screen's state.
  std::filesystem::remove(dir / "CONFIRM.LBX");
  auto r = play({.clicks = {clickAt(5, 5, 10)}}, [&](Game& g) -> Result<void> {
    ScreenUnder screen;
    screen.install(g);
    auto yes = confirmationBox(g, "Really?");
    EXPECT_FALSE(yes);
    EXPECT_FALSE(g.ub->confirming);
    ScreenUnder::expectBack(g);

    auto text = doTextBox(g, "Title", "Text", 0);
    EXPECT_FALSE(text);
    EXPECT_FALSE(g.ub->textBoxing);
    EXPECT_EQ(g.ub->fieldSaveIx, 0);
    // The same check works after each failure: the first box cut the pointer list to 10 regions,
    // and later ones keep all 10.
    ScreenUnder::expectBack(g);

    // The help box fails on a record past the archive's end.
    auto help = drawHelpEntry(g, 5000);
    EXPECT_FALSE(help);
    if (!help) EXPECT_EQ(help.error().text(), "help record 5000 out of range");
    EXPECT_EQ(g.ub->fieldSaveIx, 0);
    EXPECT_FALSE(g.ub->textBoxing);
    ScreenUnder::expectBack(g);
    return {};
  });
  EXPECT_TRUE(r) << r.error().text();
}

}  // namespace
}  // namespace starmantle::game
