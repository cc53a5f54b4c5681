// The input scan driven by scripted mouse gestures and keys through the
// headless host: a test screen polls once per frame and records what the
// polls return.
#include "engine/input_scan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/field_add.h"
#include "engine/text_input.h"
#include "gfx/picture.h"
#include "host/keys.h"
#include "host/run.h"
#include "lbx/archive.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::engine {
namespace {

lbx::Archive fontsArchive() {
  auto a = lbx::Parse(testkit::lbxArchive({Bytes(9116, 0), Bytes(1024, 0)}));
  EXPECT_TRUE(a) << a.error().text();
  return std::move(*a);
}

// A 20 x 10 button picture of two frames (released, pressed).
gfx::Picture buttonPicture(std::uint8_t mask = 0) {
  Bytes up(200, 3), down(200, 4);
  auto p = gfx::ParseOwned(testkit::bitmapPicture(20, 10, {up, down}, mask));
  EXPECT_TRUE(p) << p.error().text();
  return std::move(*p);
}

struct Key {
  std::string name;  // a host key name ("q", "alt+f10", "esc")
  int frame = 0;
};

struct Script {
  std::vector<host::Click> clicks;
  std::vector<Key> keys;
  std::vector<host::ScriptedKey> raw;  // keys the names cannot give (pasted text)
  int frames = 40;

  Script(std::vector<host::Click> c = {}, std::vector<Key> k = {},
         std::vector<host::ScriptedKey> r = {}, int n = 40)
      : clicks(std::move(c)), keys(std::move(k)), raw(std::move(r)), frames(n) {}
};

host::Click click(int x, int y, int frame, bool right = false) {
  host::Click c;
  c.X = x;
  c.Y = y;
  c.Frame = frame;
  c.Right = right;
  return c;
}

host::Click drag(int x, int y, int tox, int toy, int frame) {
  host::Click c = click(x, y, frame);
  c.Drag = true;
  c.ToX = tox;
  c.ToY = toy;
  return c;
}

// A screen loop: setup adds the fields; then each frame one poll, then
// `between` (may wait to let a press go down and up unseen), then a toggle.
// Returns the non-zero poll results in order.
struct Screen {
  std::function<void(Engine&)> setup;
  std::function<Result<void>(Engine&)> between = {};
  std::function<void(Engine&, std::int64_t)> onResult = {};
};

std::vector<std::int64_t> run(const Script& s, const Screen& screen, host::Options o = {}) {
  std::vector<std::int64_t> results;
  o.Headless = true;
  o.Frames = s.frames;
  o.Clicks = s.clicks;
  for (const Key& k : s.keys) {
    auto keys = host::ParseKeys(k.name);
    EXPECT_TRUE(keys) << k.name;
    if (!keys) continue;
    for (const host::Key& key : *keys) o.Keys.push_back({key, k.frame});
  }
  o.Keys.insert(o.Keys.end(), s.raw.begin(), s.raw.end());
  lbx::Archive fonts = fontsArchive();
  auto game = [&](host::System& sys) -> Result<void> {
    auto e = New(sys, fonts);
    if (screen.setup) screen.setup(*e);
    for (;;) {
      MarkTime(*e);
      auto r = GetInput(*e);
      if (!r) return fail(r.error());
      if (*r != 0) {
        results.push_back(*r);
        if (screen.onResult) screen.onResult(*e, *r);
      }
      if (screen.between) {
        if (auto b = screen.between(*e); !b) return b;
      }
      if (auto t = TogglePages(*e); !t) return t;
    }
  };
  auto r = host::runHeadless(game, o);
  EXPECT_TRUE(r) << r.error().text();
  return results;
}

using Results = std::vector<std::int64_t>;

// The test screen of the table: two hidden fields with hot keys, a third
// under the first, a slider and a toggle.
struct TestScreen {
  gfx::Picture pic = buttonPicture();
  std::int16_t toggle = 0;
  std::int16_t level = 0;
  bool cancelOff = false;
  bool escapeField = false;
  std::int64_t delay = 0;

  void setup(Engine& e) {
    ClearFields(e);
    ASSERT_EQ(*AddHiddenField(e, 100, 100, 199, 149, "q", 0), 1);
    ASSERT_EQ(*AddHiddenField(e, 300, 100, 399, 149, "W", 0), 2);
    ASSERT_EQ(*AddHiddenField(e, 100, 100, 199, 149, "", 0), 3);
    ASSERT_EQ(*AddScrollField(e, 500, 100, 0, 100, 0, 100, 100, 10, &level, "s", 0), 4);
    ASSERT_EQ(*AddRadioButtonField(e, 50, 300, "", &pic, &toggle, "t", 0), 5);
    ASSERT_EQ(*AddHotKey(e, "\x1b"), 6);
    if (!escapeField) e.f.SetFieldHotKey(6, 0);
    if (cancelOff) e.f.DisableCancel();
    if (delay) SetInputDelay(e, delay);
  }
};

struct Case {
  const char* name;
  Script script;
  Results want;
  std::function<void(TestScreen&)> tweak = {};
};

TEST(InputScan, ScriptedSequences) {
  const Case cases[] = {
      {"left click on a field", {{click(150, 120, 2)}}, {1}},
      {"left click on no field", {{click(600, 400, 2)}}, {}},
      {"right click cancels", {{click(600, 400, 2, true)}}, {-1}},
      {"right click with cancel off chooses -n",
       {{click(350, 120, 2, true)}},
       {-2},
       [](TestScreen& t) { t.cancelOff = true; }},
      {"right click on nothing with cancel off",
       {{click(600, 400, 2, true)}},
       {},
       [](TestScreen& t) { t.cancelOff = true; }},
      {"hot key, either case", {{}, {{"q", 2}, {"shift+w", 6}}}, {1, 2}},
      {"function keys",
       {{}, {{"f3", 2}, {"alt+f10", 4}, {"f1", 6}, {"alt+f1", 8}}},
       {-1003, -1110, -1001, -1101}},
      {"escape cancels", {{}, {{"esc", 2}}}, {-1}},
      {"escape chooses a field whose hot key is 27",
       {{}, {{"esc", 2}}},
       {6},
       [](TestScreen& t) { t.escapeField = true; }},
      {"escape with cancel off", {{}, {{"esc", 2}}}, {}, [](TestScreen& t) { t.cancelOff = true; }},
      {"enter over a field", {{click(150, 120, 2)}, {{"enter", 10}}}, {1, 1}},
      {"hot key on a slider gives nothing", {{}, {{"s", 2}}}, {}},
      {"plus and minus over a slider",
       {{drag(0, 0, 510, 105, 0)}, {{"shift+equals", 20}, {"minus", 22}}},
       {4, 4, 4}},
      {"released elsewhere gives nothing", {{drag(150, 120, 600, 400, 2)}}, {}},
      {"toggle by click and hot key", {{click(55, 305, 2)}, {{"t", 10}}}, {5, 5}},
      {"input delay", {{}, {{"q", 0}}}, {1}, [](TestScreen& t) { t.delay = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestScreen t;
    if (c.tweak) c.tweak(t);
    EXPECT_EQ(run(c.script, {[&](Engine& e) { t.setup(e); }}), c.want);
  }
}

TEST(InputScan, ToggleAndSliderValues) {
  TestScreen t;
  Script s{{click(55, 305, 2), drag(0, 0, 510, 105, 10)},
           {{"t", 8}, {"t", 9}, {"shift+equals", 40}}};
  s.frames = 60;
  run(s, {[&](Engine& e) { t.setup(e); }});
  EXPECT_EQ(t.toggle, 1);  // click on, t off, t on
  EXPECT_EQ(t.level, 15);  // 10 from the drag's release at x 510, then + 5 percent
}

TEST(InputScan, MultiKeySequence) {
  std::int64_t field = 0;
  Script s{{}, {{"alt+a", 2}, {"x", 4}, {"alt+b", 6}, {"alt+c", 8}, {"alt+c", 10}}};
  auto results = run(s, {[&](Engine& e) {
                       ClearFields(e);
                       AddHiddenField(e, 0, 0, 10, 10, "", 0);
                       field = *AddMultiHotKeyField(e, "ABC");
                     }});
  EXPECT_EQ(results, Results{field});
}

TEST(InputScan, InputDelaySkipsPollsWithoutReadingKeys) {
  std::vector<int> polls;
  Script s{{}, {{"q", 0}}};
  s.frames = 6;
  int poll = 0;
  Screen screen{[&](Engine& e) {
                  ClearFields(e);
                  AddHiddenField(e, 0, 0, 10, 10, "q", 0);
                  SetInputDelay(e, 2);
                },
                [&](Engine&) -> Result<void> {
                  poll++;
                  return {};
                },
                [&](Engine&, std::int64_t) { polls.push_back(poll); }};
  EXPECT_EQ(run(s, screen), Results{1});
  EXPECT_EQ(polls, std::vector<int>{2});  // the third poll
}

TEST(InputScan, BufferedPressBetweenPolls) {
  // The screen waits 10 frames between polls, so the scripted click goes
  // down and up unseen and only its buffered press remains.
  Screen screen{
      [](Engine& e) {
        ClearFields(e);
        AddHiddenField(e, 100, 100, 199, 149, "", 0);
      },
      [](Engine& e) { return e.Sys->Sleep(std::chrono::nanoseconds(1'000'000'000 / 6)); }};
  EXPECT_EQ(run({{click(150, 120, 2), click(600, 400, 30), click(150, 120, 60, true)}, {}, {}, 90},
                screen),
            (Results{1, -1}));
}

TEST(InputScan, HeldButtonRunsTheAutoFunctionAndShowsThePress) {
  gfx::Picture pic = buttonPicture();
  int autoRuns = 0;
  std::int64_t pressedSeen = 0;
  Screen screen{[&](Engine& e) {
    ClearFields(e);
    AddButtonField(e, 100, 100, "", &pic, "", 0);
    e.f.AssignAutoFunction(
        [&]() -> Result<void> {
          autoRuns++;
          if (e.f.downMouseButton == 1 || e.V.Off[105 * 640 + 105] == 4) pressedSeen++;
          return {};
        },
        1);
  }};
  // Held for 12 frames through a drag that stays on the button.
  EXPECT_EQ(run({{drag(105, 105, 110, 105, 2)}}, screen), Results{1});
  EXPECT_GE(autoRuns, 3);  // one per auto delay while held
  EXPECT_GT(pressedSeen, 0);
}

// Text fields. The stand-in printer measures every text as 0 wide, so only
// the character limit applies.
struct TextScreen {
  char buf[16] = "abc";
  std::int64_t n = 0;
  bool cancelOff = false;
  void setup(Engine& e) {
    ClearFields(e);
    AddHiddenField(e, 0, 0, 10, 10, "", 0);
    n = *AddContinuousStringInputField(e, 100, 100, 200, 12, buf, 8, 0, nullptr, 0, 0);
    if (cancelOff) e.f.DisableCancel();
  }
};

host::ScriptedKey pasted(std::string text, int frame) {
  host::ScriptedKey k;
  k.Key.Paste = std::move(text);
  k.Frame = frame;
  return k;
}

TEST(TextInput, TypingEnterAndEscape) {
  struct TextCase {
    const char* name;
    Script script;
    std::string want;
    Results results;
    bool cancelOff = false;
    bool buffered = false;  // wait between polls: the click is a buffered press
  };
  const TextCase cases[] = {
      // A held press marks the text for replacement: Backspace empties it.
      {"held press, backspace, type, enter",
       {{click(150, 105, 2)}, {{"backspace", 10}, {"xyz", 12}, {"enter", 20}}},
       "xyz",
       {2, 2}},
      {"click, backspace removes one letter",
       {{click(150, 105, 2)}, {{"backspace", 30}, {"enter", 50}}},
       "ab",
       {2, 2},
       false,
       true},
      {"typing stops at MaxChars - 1",
       {{click(150, 105, 2)}, {{"defghijk", 10}, {"enter", 40}}},
       "abcdefg",
       {2, 2}},
      {"escape with cancel off abandons the edit",
       {{click(150, 105, 2)}, {{"xy", 10}, {"esc", 20}}},
       "abc",
       {2, -2},
       true},
      {"escape with cancel on is a cancel; the edit stays open",
       {{click(150, 105, 2)}, {{"xy", 10}, {"esc", 20}, {"enter", 24}}},
       "abcxy",
       {2, -1, 2}},
      {"paste trims and skips",
       {{click(150, 105, 2)}, {}, {pasted("  d_e\tf  ", 10)}, 30},
       "abc",
       {2}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen t;
    t.cancelOff = c.cancelOff;
    Screen screen{[&](Engine& e) { t.setup(e); }};
    if (c.buffered) {
      screen.between = [](Engine& e) {
        return e.Sys->Sleep(std::chrono::nanoseconds(1'000'000'000 / 6));
      };
    }
    Script s = c.script;
    s.frames = std::max(s.frames, 60);
    if (c.buffered) s.frames = 90;
    EXPECT_EQ(run(s, screen), c.results);
    EXPECT_STREQ(t.buf, c.want.c_str());
  }
}

TEST(TextInput, PasteAppendsTrimmedText) {
  TextScreen t;
  std::string edited;
  Screen screen{[&](Engine& e) { t.setup(e); },
                [&](Engine& e) -> Result<void> {
                  if (e.f.inputActive) edited = ContinuousString(e.f);
                  return {};
                }};
  Script s{{click(150, 105, 2)}, {}, {pasted("  d_e\tf  ", 12)}, 20};
  run(s, screen);
  ASSERT_FALSE(edited.empty());
  if (edited.back() == '_') edited.pop_back();  // the blinking cursor mark
  EXPECT_EQ(edited, "abcdef");
}

}  // namespace
}  // namespace starmantle::engine

namespace starmantle::engine {
namespace {

TEST(InputScan, RightPressOnAHelpRegionShowsHelp) {
  std::vector<std::int64_t> shown;
  Screen screen{[&](Engine& e) {
    ClearFields(e);
    AddHiddenField(e, 100, 100, 199, 149, "", 0);
    e.f.SetHelpList({{-1, 0, 0, 639, 479}, {42, 100, 100, 199, 149}});
    // Like the help box, the stand-in stays open until the button is up.
    e.f.SetHelpFunc([&](std::int64_t id) -> Result<void> {
      shown.push_back(id);
      while (MouseButton(e) != 0) {
        if (auto r = TogglePages(e); !r) return r;
      }
      return {};
    });
  }};
  // On the help region the press is used up; elsewhere it cancels.
  EXPECT_EQ(run({{click(150, 120, 2, true), click(400, 300, 20, true)}}, screen), Results{-1});
  EXPECT_EQ(shown, std::vector<std::int64_t>{42});
}

}  // namespace
}  // namespace starmantle::engine

namespace starmantle::engine {
namespace {

TEST(InputScan, FieldNumbersAbove127) {
  // 200 one-row fields; the last one and a hot key on field 150 are chosen
  // by their full numbers.
  Screen screen{[](Engine& e) {
    ClearFields(e);
    for (int i = 1; i <= 200; i++) {
      ASSERT_EQ(*AddHiddenField(e, 0, 2 * i, 639, 2 * i + 1, i == 150 ? "z" : "", 0), i);
    }
    e.f.DisableCancel();  // so the right click names its field
  }};
  EXPECT_EQ(run({{click(300, 400, 2), click(300, 401, 10, true)}, {{"z", 20}}}, screen),
            (Results{200, -200, 150}));
}

}  // namespace
}  // namespace starmantle::engine
