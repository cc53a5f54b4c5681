/*
 * Runs a modal text-entry popup over the calling screen. inputBoxPopup saves the caller's help
 * list and auto function, fills the shared record g.ub->box, and loops on the engine's input until
 * the player accepts or cancels. setupInputBoxPopup draws the popup and creates its fields from
 * that record, and inputBoxFullRedraw runs it again whenever g.fullDrawScreen is set. The input
 * field edits the record's buffer in place, so typed text outlives a redraw. The saved engine
 * state is put back after success, cancel or failure alike.
 */
#include "game/core/input_box.h"

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/remap.h"
#include "engine/text.h"
#include "engine/text_input.h"
#include "game/core/box_draw.h"
#include "game/core/box_text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

inputBox& boxOf(Game& g) { return g.ub->box; }

// The popup's archive: a name from the classic data, upper-cased.
std::string inputBoxArchive(Game& g) {
  std::string name = g.exe->cstring(kInputBoxArchiveAddr);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// A full buffer has no closing zero; the search then stops at the buffer's end and all 100 bytes
// are taken.
std::string bufferText(const inputBox& b) {
  const char* end = std::find(b.text.begin(), b.text.end(), '\0');
  return std::string(b.text.begin(), end);
}

}  // namespace

std::string trimSpaces(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  // Text of nothing but spaces has no first character to keep and gives an empty string.
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(' ');
  return std::string(s.substr(first, last - first + 1));
}

void setInputBoxHelpList(Game& g) {
  engine::Engine& e = *g.e;
  e.f.DeactivateHelpList();
  auto rec = g.exe->bytes(kInputBoxHelpAddr, 10);
  // Value i lies at byte 2 * i. The cast restores the sign, so 0xFFFF reads as -1 and not 65535.
  auto v = [&rec](int i) -> std::int64_t {
    return static_cast<std::int16_t>(base::loadU16(&rec[static_cast<std::size_t>(2 * i)]));
  };
  e.f.SetHelpList({engine::HelpEntry{v(0), v(1), v(2), v(3), v(4)}});
  e.f.SetHelpActive(true);
}

// Builds the whole popup from the record in g.ub->box, which must be filled first. It leaves the
// record's text alone, so it can run again in the middle of an edit.
Result<void> setupInputBoxPopup(Game& g, const BackgroundFn& background) {
  engine::Engine& e = *g.e;
  inputBox& b = boxOf(g);
  engine::ClearFields(e);
  const std::string name = inputBoxArchive(g);
  auto frame = picture(g, name, 0);
  if (!frame) return fail(frame.error());
  auto button = picture(g, name, 1);
  if (!button) return fail(button.error());
  b.picture = *frame;
  b.button = *button;

  e.V.SetPageOff();
  // The caller's screen goes down first, and the popup is drawn on top of it.
  if (background) {
    if (auto r = background(); !r) return r;
  }
  e.V.CopyOffToBack();
  if (auto r = engine::TogglePages(e); !r) return r;
  e.V.SetRefreshStencil();
  e.V.SetPageOff();

  if (b.remap) {
    if (auto r = engine::CalculatePictureRemapColors(e, *b.picture); !r) return r;
    if (auto r = engine::CalculatePictureRemapColors(e, *b.button); !r) return r;
    if (auto r = remapDraw(e, b.x, b.y, *b.picture); !r) return r;
    b.button->CurrentFrame = 0;
    if (auto r = remapDraw(e, b.buttonX, b.buttonY, *b.button); !r) return r;
  } else {
    if (auto r = engine::Draw(e, b.x, b.y, *b.picture); !r) return r;
  }

  engine::Text& t = *e.text;
  setFittedFontStyle(g, b.titleText, 4, 2, -1, b.picture->Width - 54, 1, b.colors);
  // The fitted spacing and style are kept because the style is set once more below with the
  // title's own colours; the spacing is then put back.
  const int spacing = t.P.Spacing;
  const int style = t.P.Style;
  const auto s16 = static_cast<std::int16_t>(style);
  if (g.currentScreen == kScreenNewGame) {
    g.zelFontColorsOffset = 20;
    b.title = fontColors2(g, s16, 10, 26);
  } else {
    g.zelFontColorsOffset = 19;
    b.title = fontColors2(g, s16, 12, 24);
  }
  if (b.remap) {
    setRemapFontStyle(g, style, b.title);
  } else {
    t.P.SetStyle(style, b.title);
  }
  t.P.SetSpacing(spacing);
  const int glyph = t.P.Font->Styles[static_cast<std::size_t>(style)].Height;
  // Centres the title across the picture and within a band of 54 rows: a glyph height of 14 would
  // put it (54 - 14) / 2 = 20 rows below titleY.
  if (auto r = t.display(b.x + (b.picture->Width - t.P.Width(b.titleText)) / 2,
                         b.titleY + (54 - glyph) / 2, b.titleText, 0);
      !r)
    return r;

  e.V.CopyOffToBack();
  if (auto r = engine::TogglePages(e); !r) return r;
  e.V.SetPageOff();

  Result<std::int64_t> field = 0;
  // With remapping the button has already been drawn above, so a hidden field of the same size
  // takes its clicks. Otherwise the button field is given the picture itself.
  if (b.remap) {
    setRemapFontStyle(g, 3, b.colors);
    field = engine::AddHiddenField(e, b.buttonX, b.buttonY, b.buttonX + b.button->Width,
                                   b.buttonY + b.button->Height, "", 40);
  } else {
    t.P.SetStyle(3, b.colors);
    field = engine::AddButtonField(e, b.buttonX, b.buttonY, "", b.button.get(), "", 40);
  }
  if (!field) return fail(field.error());
  b.buttonField = *field;
  // The field gets a span over b.text, not a copy, so the record must stay where it is while the
  // field exists.
  auto input =
      engine::AddContinuousStringInputField(e, b.fieldX, b.fieldY, b.fieldW, b.fieldH,
                                            std::span<char>(b.text), b.maxChars, 0, nullptr, 41, 0);
  if (!input) return fail(input.error());
  b.inputField = *input;
  engine::ActivateInputField(e.f, b.inputField);

  // The background is captured by value, since this function can be called after setup has
  // returned.
  e.f.AssignAutoFunction([&g, background] { return inputBoxFullRedraw(g, background); }, 1);
  g.fullDrawScreen = false;
  return {};
}

Result<void> inputBoxFullRedraw(Game& g, const BackgroundFn& background) {
  if (!g.fullDrawScreen) return {};
  // Cleared before the setup, so that a redraw request is used up once.
  g.fullDrawScreen = false;
  return setupInputBoxPopup(g, background);
}

Result<std::int16_t> inputBoxPopup(Game& g, std::string& text, std::int16_t maxChars,
                                   std::int16_t fieldWidth, const std::string& title,
                                   std::int16_t x, std::int16_t y, bool remap) {
  engine::Engine& e = *g.e;
  const std::vector<engine::HelpEntry> keptHelp = e.f.HelpList();
  const bool keptHelpOn = e.f.HelpActive();
  // Must be read before the setup installs the popup's own auto function; its fn is also what
  // draws the caller's screen behind the popup.
  const engine::AutoFunction keptAuto = e.f.GetAutoFunction();
  setInputBoxHelpList(g);

  inputBox& b = boxOf(g);
  b = inputBox{};
  // Longer text is cut to the buffer's 100 bytes; shorter text is followed by the zeros of the
  // fresh record.
  std::memcpy(b.text.data(), text.data(), std::min(text.size(), b.text.size()));
  b.titleText = title.substr(0, kInputBoxTitle);
  b.maxChars = maxChars;
  b.x = x;
  b.y = y;
  b.titleH = 54;
  b.titleY = static_cast<std::int16_t>(y + 3);
  b.buttonX = static_cast<std::int16_t>(x + 96);
  b.buttonY = static_cast<std::int16_t>(y + 100);
  b.fieldX = static_cast<std::int16_t>(x + 34);
  b.fieldY = static_cast<std::int16_t>(y + 54);
  b.width = fieldWidth;
  // A width of 0 or less would make no field at all.
  b.fieldW = fieldWidth <= 0 || fieldWidth > kInputBoxFieldW ? kInputBoxFieldW : fieldWidth;
  b.fieldH = 26;
  b.remap = remap;
  if (g.currentScreen == kScreenNewGame) {
    g.zelFontColorsOffset = 20;
    b.colors = fontColors2(g, 3, 0, 20);
  } else {
    g.zelFontColorsOffset = 16;
    b.colors = fontColors2(g, 3, 12, 24);
  }
  // Typing changes b.text directly, so a cancel needs this copy to return to.
  const std::array<char, kInputBoxText> original = b.text;

  auto run = [&]() -> Result<std::int16_t> {
    if (auto r = setupInputBoxPopup(g, keptAuto.fn); !r) return fail(r.error());
    while (true) {
      auto v = engine::getInput(e);
      if (!v) return fail(v.error());
      // A negative answer is the cancel: after typing "xyz" behind "Old", the text goes back to
      // "Old".
      if (*v < 0) {
        b.text = original;
        return 0;
      }
      if (*v == b.inputField) return 1;
      if (*v == b.buttonField) {
        e.V.SetPageOff();
        if (b.remap) {
          // Shows the second frame as the pressed button; a picture with a single frame stays on
          // frame 0.
          b.button->CurrentFrame = b.button->Frames > 1 ? 1 : 0;
          if (auto r = remapDraw(e, b.buttonX, b.buttonY, *b.button); !r) return fail(r.error());
          if (auto r = inputBoxFullRedraw(g, keptAuto.fn); !r) return fail(r.error());
          if (auto r = engine::TogglePages(e); !r) return fail(r.error());
        }
        return 1;
      }
      e.V.SetPageOff();
      // A redraw creates the fields anew and stores their numbers in b, which is why the tests
      // above read them from the record on each turn.
      if (auto r = inputBoxFullRedraw(g, keptAuto.fn); !r) return fail(r.error());
      if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    }
  };
  auto answer = run();
  // Cancelled text is trimmed as well, so "  Old  " comes back as "Old". On an error the caller's
  // text is left as it was.
  if (answer) text = trimSpaces(bufferText(b));

  // The caller's help list and auto function come back on every way out.
  engine::ClearFields(e);
  e.f.DeactivateAutoFunction();
  if (keptHelpOn) {
    e.f.SetHelpList(keptHelp);
  } else {
    e.f.DeactivateHelpList();
  }
  e.f.PutAutoFunction(keptAuto);
  e.f.ActivateAutoFunction();
  // The popup has drawn over the caller's screen, so a full redraw is requested.
  g.fullDrawScreen = true;
  return answer;
}

}  // namespace starmantle::game
