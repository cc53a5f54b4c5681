/*
 * Plays scripted keys, pastes and clicks into the text-entry popup and checks the answer, the text
 * and the state handed back to the caller. One test runs a table of ways to edit, accept and
 * cancel; another compares the popup's record with the arguments it was opened with. trimSpaces is
 * tested by itself, without the fixture.
 */
#include "game/core/input_box.h"

#include <gtest/gtest.h>

#include "engine/field_add.h"
#include "game/core/box_fixture_test.h"
#include "host/keys.h"

namespace starmantle::game {
namespace {

using testing::BoxTest;
using testing::clickAt;
using testing::rawKey;
using testing::Script;

// Makes a key event that carries a whole string, which the script delivers as a single raw key.
host::Key pasted(std::string text) {
  host::Key k;
  k.Paste = std::move(text);
  return k;
}

TEST(TrimSpaces, LeadingAndTrailingOnly) {
  EXPECT_EQ(trimSpaces("  a b  "), "a b");
  EXPECT_EQ(trimSpaces("   "), "");
  EXPECT_EQ(trimSpaces(""), "");
  EXPECT_EQ(trimSpaces("x"), "x");
}

TEST_F(BoxTest, TextEntryTypedPastedEditedAndCancelled) {
  // The popup sits at (100, 100): its field at (134, 154), its button at
  // (196, 200).
  struct Case {
    const char* name;
    std::string start;
    Script script;
    std::int16_t answer;
    std::string text;
  };
  // Accepting gives 1 and cancelling 0. In "edited" the typed x makes "Solx", two Backspaces leave
  // "So", and "ix" gives "Soix"; a Backspace removes one character there because typing had
  // already begun.
  const Case cases[] = {
      // The first Backspace empties the text the popup starts with.
      {"typed with spaces",
       "Old",
       {.keys = {{"backspace", 8}, {"  name  ", 10}, {"enter", 20}}},
       1,
       "name"},
      {"pasted",
       "Old",
       {.keys = {{"enter", 20}}, .raw = {rawKey(pasted(" Star"), 10)}},
       1,
       "OldStar"},
      {"edited",
       "Sol",
       {.keys = {{"x", 8}, {"backspace", 10}, {"backspace", 12}, {"ix", 14}, {"enter", 20}}},
       1,
       "Soix"},
      {"escape while typing", "  Old  ", {.keys = {{"xyz", 10}, {"esc", 20}}}, 0, "Old"},
      {"right click", "Old", {.clicks = {clickAt(300, 400, 10, true)}}, 0, "Old"},
      {"button", "Old", {.clicks = {clickAt(210, 205, 20)}, .keys = {{"new", 10}}}, 1, "Oldnew"},
      {"click on the field", "Old", {.clicks = {clickAt(140, 160, 10)}}, 1, "Old"},
      // A right click on the popup's help region shows help and leaves the
      // popup open.
      {"help",
       "Old",
       {.clicks = {clickAt(610, 10, 10, true), clickAt(300, 400, 40)}, .keys = {{"enter", 80}}},
       1,
       "Old"},
  };
  for (const Case& c : cases) {
    // Left empty until the popup returns, so a run that never gets that far is told apart from an
    // answer of 0.
    std::optional<std::int16_t> answer;
    std::vector<nlohmann::ordered_json> seen;
    std::string text = c.start;
    auto r = play(c.script, [&](Game& g) -> Result<void> {
      // A help list with its own ID, 7, stands for the caller's, so the checks below can tell it
      // from the popup's.
      g.e->f.SetHelpList({engine::HelpEntry{7, 0, 0, 5, 5}});
      watchBox(g, seen);
      auto a = inputBoxPopup(g, text, 20, 0, "Name the star", 100, 100, true);
      if (!a) return fail(a.error());
      answer = *a;
      // The caller's help list is back; the popup's fields are gone.
      EXPECT_TRUE(g.e->f.HelpActive());
      EXPECT_EQ(g.e->f.HelpList().size(), 1u);
      if (!g.e->f.HelpList().empty()) EXPECT_EQ(g.e->f.HelpList()[0].ID, 7);
      // The popup ends by clearing all fields, and a cleared list counts 1 rather than 0.
      EXPECT_EQ(g.e->f.FieldsCount(), 1);
      EXPECT_TRUE(g.fullDrawScreen);
      return {};
    });
    ASSERT_TRUE(r) << c.name << ": " << r.error().text();
    ASSERT_TRUE(answer.has_value()) << c.name;
    EXPECT_EQ(*answer, c.answer) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    // The help box is the only one the watcher should record; the popup itself adds no entry.
    EXPECT_EQ(seen.size(), std::string(c.name) == "help" ? 1u : 0u) << c.name;
  }
}

TEST_F(BoxTest, TextEntryRecordFromTheCallersArguments) {
  // One Enter for each of the three popups opened in the loop below.
  auto r = play({.keys = {{"enter", 10}, {"enter", 30}, {"enter", 50}}, .frames = 80},
                [&](Game& g) -> Result<void> {
                  // The reference stays good across the popups, because each one resets this same
                  // record in place; its values can still be read after the popup has closed.
                  const inputBox& b = g.ub->box;
                  struct Case {
                    std::int16_t width, want;
                  };
                  // A width of 0 and one above 205 both become 205; 102 is within the limit and is
                  // kept.
                  for (Case c : {Case{0, 205}, Case{300, 205}, Case{102, 102}}) {
                    std::string text(120, 'a');
                    auto a =
                        inputBoxPopup(g, text, 120, c.width, std::string(70, 't'), 50, 60, false);
                    if (!a) return fail(a.error());
                    EXPECT_EQ(b.fieldW, c.want);
                    EXPECT_EQ(b.fieldH, 26);
                    // The title of 70 characters is cut to 60.
                    EXPECT_EQ(b.titleText.size(), 60u);
                    // The positions are fixed offsets from the corner (50, 60): the button at 50 +
                    // 96 and 60 + 100, the field at 50 + 34 and 60 + 54, the title at 60 + 3.
                    EXPECT_EQ(b.buttonX, 146);
                    EXPECT_EQ(b.buttonY, 160);
                    EXPECT_EQ(b.fieldX, 84);
                    EXPECT_EQ(b.fieldY, 114);
                    EXPECT_EQ(b.titleY, 63);
                    EXPECT_EQ(text, std::string(100, 'a'));  // cut to the buffer
                  }
                  return {};
                });
  ASSERT_TRUE(r) << r.error().text();
}

}  // namespace
}  // namespace starmantle::game
