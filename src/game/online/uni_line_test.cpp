/*
 * Checks the editor at three levels: key results and text on a bare uniLine, the pixels of a drawn
 * line, and keys passed through the engine's hook. The first needs no game, while the other two
 * use the online fixture. Drawing is checked by reading back which columns of a row hold the
 * text's colour.
 */
#include "game/online/uni_line.h"

#include <gmock/gmock.h>

#include "game/online/online_fixture_test.h"

namespace starmantle::game {
namespace {

host::Key typed(std::string s) { return host::Key{.Text = std::move(s)}; }
host::Key pasted(std::string s) { return host::Key{.Paste = std::move(s)}; }
host::Key pressed(int scancode) { return host::Key{.Scancode = scancode}; }
constexpr int kA = 4, kEnter = 40, kEscape = 41, kBackspace = 42, kF1 = 58;

TEST(UniLine, KeysEditTheEndOfTheLine) {
  struct Case {
    const char* name;
    bool suggested;
    bool textInput;
    host::Key key;
    int result;
    std::string after;
  };
  // Every case starts from "abc", set or suggested, so the text afterwards shows whether the key
  // appended to it, replaced it or left it alone.
  const std::vector<Case> cases = {
      {"typed text replaces a suggestion", true, true, typed("x"), uniKeyHandled, "x"},
      {"typed text appends", false, true, typed("x\xC3\xA9"), uniKeyHandled, "abcx\xC3\xA9"},
      {"backspace empties a suggestion", true, true, pressed(kBackspace), uniKeyHandled, ""},
      {"backspace drops the last", false, true, pressed(kBackspace), uniKeyHandled, "ab"},
      {"enter accepts a suggestion unchanged", true, true, pressed(kEnter), uniKeyAccept, "abc"},
      {"escape cancels", false, true, pressed(kEscape), uniKeyCancel, "abc"},
      {"a key press with text input on waits for its text", false, true, pressed(kA), uniKeyHandled,
       "abc"},
      {"a key press with text input off types", false, false, pressed(kA), uniKeyHandled, "abca"},
      {"a key press replaces a suggestion", true, false, pressed(kA), uniKeyHandled, "a"},
      {"other keys are not the line's", false, false, pressed(kF1), uniKeyNone, "abc"},
      {"a paste is trimmed and its line feeds become spaces", true, true, pasted("  one\ntwo\t \n"),
       uniKeyHandled, "one two"},
      {"latin-1 controls go, other scripts stay", false, true, typed("\xC2\x85\xE4\xB8\x80\x01"),
       uniKeyHandled, "abc\xE4\xB8\x80"},
  };
  for (const Case& c : cases) {
    // Ten characters are enough for all the cases, so the limit plays no part here.
    uniLine l{.max = 10};
    if (c.suggested) {
      l.suggest("abc");
    } else {
      l.set("abc");
    }
    EXPECT_EQ(l.key(c.textInput, c.key), c.result) << c.name;
    EXPECT_EQ(l.String(), c.after) << c.name;
  }
}

// Typing into a full line still answers handled, so the key does not fall through to the engine
// although nothing is added.
TEST(UniLine, AFullLineDropsCharactersButStillTakesEditingKeys) {
  uniLine l{.max = 3};
  l.set("abcdef");
  EXPECT_EQ(l.String(), "abc");
  EXPECT_EQ(l.key(true, typed("d")), uniKeyHandled);
  EXPECT_EQ(l.String(), "abc");
  EXPECT_EQ(l.key(true, pressed(kEnter)), uniKeyAccept);
  EXPECT_EQ(l.key(true, pressed(kEscape)), uniKeyCancel);
  EXPECT_EQ(l.key(true, pressed(kBackspace)), uniKeyHandled);
  EXPECT_EQ(l.String(), "ab");
}

// W advances 8 pixels and A 6, so in "WWAAA" the last A starts at 100 + 28 = 128 and the cursor's
// pen stands at 134, one blank column after that A.
TEST_F(OnlineTest, ALongLineShowsItsEndAndTheCursorFitsBehindIt) {
  uniLine l{.max = 300};
  l.set("WWWWAAA");  // 32 + 18 = 50 pixels
  // From 100 to 139 the text may take 39 - 4 (the cursor) pixels: the
  // first two W go, "WWAAA" (34) stays.
  drawUniLine(*g, l, 100, 0, 139, 9);
  EXPECT_EQ(columns(10, 9).front(), 100);
  EXPECT_EQ(columns(10, 9).back(), 132);                              // the last A's last column
  EXPECT_EQ(columns(11, 9), (std::vector<int>{134, 135, 136, 137}));  // the cursor
  // After 24 more draws the cursor is hidden for 24.
  for (int i = 0; i < 24; ++i) drawUniLine(*g, l, 100, 20, 139, 9);
  // The first draw's pixels are still in these rows, so they are wiped before looking for a hidden
  // cursor. The next draw is the 26th, and 26 / 24 = 1 is odd, which means hidden.
  fill(0);
  drawUniLine(*g, l, 100, 0, 139, 9);
  EXPECT_TRUE(columns(11, 9).empty());
}

TEST_F(OnlineTest, TheKeyHookFeedsTheLineAndRecordsAcceptAndCancel) {
  uniLine l{.max = 10};
  auto cell = hookUniLine(*g, l);
  ASSERT_TRUE(g->e->KeyHook);
  EXPECT_TRUE(g->e->KeyHook(typed("hi")));
  EXPECT_FALSE(g->e->KeyHook(pressed(kF1)));  // the engine sees it
  // Handled keys leave the cell at 0, which tells editing apart from finishing.
  EXPECT_EQ(*cell, 0);
  EXPECT_TRUE(g->e->KeyHook(pressed(kEnter)));
  EXPECT_EQ(*cell, uniKeyAccept);
  EXPECT_EQ(l.String(), "hi");
}

}  // namespace
}  // namespace starmantle::game
