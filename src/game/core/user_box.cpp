/*
 * Runs the modal boxes. An opening step keeps the screen's pointer regions, help flag, auto
 * function, fields and field drawing, a body draws the box and waits for input, and a closing step
 * gives the kept state back on success and on failure. Text boxes push what they keep onto
 * textboxField, with fieldSaveIx as the stack height, while the confirmation and warning boxes
 * share the single messageField, guarded by messageOpen. userBox picks a box by its kind number,
 * and agentBox reports the open one from the three flags and agentText.
 */
#include "game/core/user_box.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/field_draw.h"
#include "engine/glass.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/remap.h"
#include "engine/text.h"
#include "game/core/box_draw.h"
#include "game/core/box_text.h"
#include "game/core/game.h"
#include "game/core/text_tables.h"
#include "gfx/picture.h"
#include "host/system.h"

namespace starmantle::game {
namespace {

constexpr const char* kTextBoxLBX = "TEXTBOX.LBX";
constexpr const char* kWarningLBX = "WARNING.LBX";
constexpr const char* kConfirmLBX = "CONFIRM.LBX";
// Hot key of the hidden field that covers the whole screen in text and warning boxes, so that
// Escape and a click anywhere both end them.
constexpr const char* kEscape = "\x1b";
constexpr std::int64_t kBoxSound = 41;

// The box's own flag is cleared on every way out, errors included.
struct clearOnExit {
  // Held by reference, so the flag has to outlive the guard; the flags used here live in
  // userBoxState.
  bool& flag;
  ~clearOnExit() { flag = false; }
};

// Copies at most kSavedMouseRegions entries: a screen with 12 regions gets its first 10 back, one
// with 4 gets all 4.
std::vector<engine::MouseRegion> firstRegions(const engine::Engine& e) {
  const auto& list = e.f.MouseList();
  return {list.begin(),
          list.begin() + static_cast<std::ptrdiff_t>(std::min(list.size(), kSavedMouseRegions))};
}

void putPointerList(engine::Engine& e, std::vector<engine::MouseRegion> list) {
  engine::SetMouseList(e, std::move(list));
  engine::checkMouseShape(e);
}

// Draws the screen's visible fields onto the off page once, then leaves
// field drawing off so that the box's page toggles do not draw them.
Result<void> drawScreenFieldsOnce(engine::Engine& e, bool& oldDrawFields) {
  // Written before anything can fail, so a caller can put the old mode back even when the drawing
  // returns an error.
  oldDrawFields = e.f.DrawAllFields();
  e.f.EnableDrawAllFields();
  auto r = engine::drawVisibleFieldsOn(e, false);
  // Runs before the result is returned, so field drawing is off after a failure as well.
  e.f.DisableDrawAllFields();
  return r;
}

void putDrawFields(engine::Engine& e, bool on) {
  if (on) {
    e.f.EnableDrawAllFields();
  } else {
    e.f.DisableDrawAllFields();
  }
}

// The text-box level that the last opening kept; the screen under a box
// comes back from it.
savedScreen& textBoxLevel(userBoxState& ub) { return ub.textboxField[ub.fieldSaveIx - 1]; }

}  // namespace

void textBoxRestore(Game& g) {
  userBoxState& ub = *g.ub;
  engine::Engine& e = *g.e;
  // Needs fieldSaveIx above 0, which closeOnError and textBoxCleanup check first. The level is
  // taken before the decrement, and the reference stays valid because the levels sit in a fixed
  // array.
  savedScreen& kept = textBoxLevel(ub);
  --ub.fieldSaveIx;
  engine::RestoreFieldStats(e, kept.fields);
  e.f.PutAutoFunction(kept.autoFn);
  e.f.ActivateAutoFunction();
  clearMouseBuffer(g);
  engine::SetInputDelay(e, 3);
  e.f.SetHelpActive(kept.helpActive);
  putDrawFields(e, kept.drawFields);
  putPointerList(e, std::move(kept.mouseList));
  // Empties the level so that a closed box does not go on holding the screen's auto function and
  // field record.
  kept = savedScreen{};
}

namespace {

// Closes an open text box on an error path, keeping the first error.
template <class T>
Result<T> closeOnError(Game& g, Result<T> r) {
  // Pops the innermost level, so it may be used only by code whose own textBoxStartup has
  // succeeded; otherwise an outer box would lose its level.
  if (!r && g.ub->fieldSaveIx > 0) textBoxRestore(g);
  return r;
}

// Selects the style for real, not just for measuring: the last style set here is also the one the
// following print uses.
void measureStyle(Game& g, int style, int first, int last, int lf) {
  font::Printer& p = setRemapFontStyle(
      g, style,
      fontColors2(g, static_cast<std::int16_t>(style), static_cast<std::uint8_t>(first),
                  static_cast<std::uint8_t>(last)));
  p.SetLF(lf);
}

}  // namespace

// Callers add three palette indices per group to their base colours, so a screen not listed here,
// being group 0, leaves those colours unshifted.
int getZelTextBoxBaseColors(const Game& g) {
  switch (g.currentScreen) {
    case 1:
    case 20:
    case 25:
    case 33:
      return 2;
    case 9:
      return 3;
    case 10:
      return 1;
    default:
      return 0;
  }
}

void clearMouseBuffer(Game& g) { engine::clearPressFlags(*g.e); }

Result<void> printFormattedParagraph(Game& g, int x, int y, int width, const std::string& text,
                                     int mode) {
  return g.e->text->PrintFormatted(x, y, width, text, mode);
}

Result<void> print1OrMoreFormattedLinesCentered(Game& g, int x, int y, int width,
                                                const std::string& text) {
  // x is the left edge of the column, not its middle. The height comes from the style selected at
  // the moment, so callers choose the style first.
  engine::Text& t = *g.e->text;
  auto h = t.FormattedMaxHeight(width, text);
  if (!h) return fail(h.error());
  const int glyph = t.P.Font->Styles[static_cast<std::size_t>(t.P.Style)].Height;
  // Moves the block up by half of what it exceeds one glyph height: with a glyph of 10 and a
  // height of 46 it starts 18 above y, and with equal heights it stays at y.
  return t.PrintFormatted(x, y - (*h - glyph) / 2, width, text, engine::JustifyCentre);
}

// Opens a level in two stages. Until the level is pushed, a failure goes through undo, which works
// on the local copy; after the push that copy has been moved away and closeOnError pops the level
// instead.
Result<void> textBoxStartup(Game& g) {
  userBoxState& ub = *g.ub;
  engine::Engine& e = *g.e;
  // Checked before anything is kept, so a refused box changes nothing.
  if (ub.fieldSaveIx >= kTextBoxDepth) return fail("text boxes nested too deep");
  savedScreen kept;
  kept.mouseList = firstRegions(e);
  putPointerList(e, engine::defaultPointerList());
  kept.helpActive = e.f.HelpActive();
  e.f.SetHelpActive(false);
  kept.autoFn = e.f.GetAutoFunction();
  e.f.DeactivateAutoFunction();
  e.V.SetRefreshStencil();
  auto undo = [&](Error err) -> Result<void> {
    e.f.PutAutoFunction(kept.autoFn);
    e.f.ActivateAutoFunction();
    e.f.SetHelpActive(kept.helpActive);
    putPointerList(e, std::move(kept.mouseList));
    return fail(std::move(err));
  };
  // One direct call paints the current state of the screen under the box, now that the engine's
  // own calls are switched off. A screen may have no auto function, hence the test.
  if (kept.autoFn) {
    if (auto r = kept.autoFn.Run(); !r) return undo(r.error());
  }
  auto drawn = drawScreenFieldsOnce(e, kept.drawFields);
  if (!drawn) {
    // undo does not cover field drawing, because only drawScreenFieldsOnce changes it, so this
    // path puts the mode back itself.
    putDrawFields(e, kept.drawFields);
    return undo(drawn.error());
  }
  // Has to follow the field drawing, which still needs the screen's own fields. The box's first
  // field then takes index 1 again.
  kept.fields = engine::SaveFieldStats(e);
  ub.textboxField[ub.fieldSaveIx++] = std::move(kept);
  auto top = cached(g, kTextBoxLBX, 0);
  if (!top) return closeOnError<void>(g, fail(top.error()));
  return closeOnError(g, engine::CalculatePictureRemapColors(e, **top));
}

Result<void> textBoxCleanup(Game& g) {
  if (g.ub->fieldSaveIx <= 0) return fail("text box closed without one open");
  // Shows what was last drawn, such as the close button's changed frame, before the screen's state
  // returns. The result is held back so that a failed toggle still restores the screen.
  auto shown = engine::TogglePages(*g.e);
  textBoxRestore(g);
  return shown;
}

Result<BoxCorner> boxCenteredOnXY(Game& g, int h) {
  engine::Engine& e = *g.e;
  engine::Video& v = e.V;
  const BoxCorner c = textBoxCorner(g.currentScreen, h);
  // All three parts are fetched before any drawing, so a missing one fails without leaving half a
  // frame on the page.
  std::shared_ptr<gfx::Picture> parts[3];
  for (int i = 0; i < 3; ++i) {
    auto p = cached(g, kTextBoxLBX, i);
    if (!p) return fail(p.error());
    parts[i] = *p;
  }
  if (auto r = engine::CalculatePictureRemapColors(e, *parts[0]); !r) return fail(r.error());
  const engine::ColorTable& remap = engine::PictureRemap(e);
  triInterlacedFill(v, c.x + 5, c.y + 5, c.x + 375, c.y + h + 80, remap[2], remap[3], remap[4]);
  if (auto r = remapDraw(e, c.x, c.y, *parts[0]); !r) return fail(r.error());

  {
    // The inner scope ends the clip window before the bottom part is drawn, since that part lies
    // below the window.
    const keptClip kept(v);
    // Cuts the middle part to the height of the text: with c.y at 100 and h at 60 the window runs
    // from 142 to 202. The limits 0 and 479 keep a tall box within the screen's rows.
    v.SetWindow(c.x, std::max(0, c.y + 42), c.x + 380, std::min(479, c.y + 42 + h));
    v.ClipOn();
    if (auto r = remapDraw(e, c.x, c.y + 42, *parts[1]); !r) return fail(r.error());
  }

  if (auto r = remapDraw(e, c.x, c.y + 42 + h, *parts[2]); !r) return fail(r.error());
  // doTextBox places the close button from this value: bottomY - 27 is c.y + h + 58, which is 16
  // pixels below the top of the bottom part.
  g.ub->bottomY = c.y + h + 85;
  return c;
}

Result<void> timedWaitForInput(Game& g, int ticks) {
  engine::Engine& e = *g.e;
  host::System& sys = *e.Sys;
  // Waits for the button to be let go, or the click that opened the box would also end it. While
  // it stays down, an error from Sleep is the only other way out.
  while (engine::MouseButton(e) != 0) {
    if (auto r = sys.Sleep(std::chrono::nanoseconds(0)); !r) return r;
  }
  for (int i = 0; i < ticks; ++i) {
    // Input is sampled before the auto call and acted on after it, so the round that notices a key
    // or click still runs its auto call.
    const bool noted = sys.KeyWaiting() || engine::MouseButton(e) != 0;
    if (auto r = engine::quickCallAuto(e); !r) return r;
    if (noted) break;
  }
  clearMouseBuffer(g);
  engine::SetInputDelay(e, 3);
  return {};
}

// A positive count gives the timed wait; zero or less waits until a field answers, without limit.
Result<void> textBoxGetInput(Game& g, int ticks) {
  if (ticks > 0) return timedWaitForInput(g, ticks);
  engine::Engine& e = *g.e;
  auto frame = [&e]() -> Result<void> {
    engine::MarkTime(e);
    if (auto r = engine::TogglePages(e); !r) return r;
    return engine::ReleaseTime(e, 1);
  };
  // Keeps showing frames until the opening click is released, then drops its press flags so that
  // it cannot count as the answer.
  while (engine::MouseButton(e) != 0) {
    if (auto r = frame(); !r) return r;
  }
  clearMouseBuffer(g);
  while (true) {
    if (auto r = frame(); !r) return r;
    auto answer = engine::getInput(e);
    if (!answer) return fail(answer.error());
    if (*answer != 0) return {};
  }
}

// Measures the text first, because its height sizes the frame, then draws frame, title and text,
// waits, and closes. The steps after the opening sit in one lambda so that an error in any of them
// reaches the same closeOnError call.
Result<void> doTextBox(Game& g, const std::optional<std::string>& title, const std::string& text,
                       int ticks) {
  userBoxState& ub = *g.ub;
  engine::Engine& e = *g.e;
  ub.textBoxing = true;
  ub.agentText = text;
  clearOnExit done{ub.textBoxing};
  const int grp = getZelTextBoxBaseColors(g);
  // Returned directly, without closeOnError: a failed startup holds no level, and popping here
  // would close an outer box.
  if (auto r = textBoxStartup(g); !r) return r;

  auto body = [&]() -> Result<void> {
    // Three palette entries per colour group: group 0 uses 160 to 162, group 2 uses 166 to 168.
    const auto first = static_cast<std::uint8_t>(160 + 3 * grp);
    const auto last = static_cast<std::uint8_t>(162 + 3 * grp);
    const auto titleColours = fontColors2(g, 5, first, last);
    const auto textColours = fontColors2(g, 3, first, last);
    engine::Text& t = *e.text;
    setRemapFontStyle(g, 3, textColours);
    auto n = t.FormattedMaxHeight(339, text);
    if (!n) return fail(n.error());
    // Belongs to the measurement just made, so it must be read before other text is formatted.
    const int w = t.para().LastFormattedMaxWidth();
    auto corner = boxCenteredOnXY(g, *n);
    if (!corner) return fail(corner.error());
    const auto [x, y] = *corner;
    auto close = picture(g, kTextBoxLBX, 3);
    if (!close) return fail(close.error());
    const int W = std::min(w, 339);

    if (title) {
      setRemapFontStyle(g, 5, titleColours);
      setFittedFontStyle(g, *title, 5, 2, -1, 380, 3, titleColours);
      // The fit may have settled on another style and spacing. Colours are built per style, so the
      // chosen style is selected again with its own colours and the fitted spacing is then put
      // back.
      const int spacing = t.P.Spacing;
      const int style = t.P.Style;
      setRemapFontStyle(g, style, fontColors2(g, static_cast<std::int16_t>(style), first, last));
      t.P.SetSpacing(spacing);
      if (auto r = t.PrintCentered(x + 190, y + 11, *title); !r) return r;
    }
    setRemapFontStyle(g, 3, textColours);
    const bool titled = title.has_value();
    // Whether a title was passed decides the layout. Untitled text is centred by its measured
    // width: a W of 200 gives (362 - 200) / 2 + 8 = 89, putting its middle at x + 189, beside the
    // title's centre line at x + 190.
    const int tx = titled ? x + 20 : x + (362 - static_cast<std::uint16_t>(W)) / 2 + 8;
    const int ty = titled ? y + 42 : y + 33;
    if (auto r = printFormattedParagraph(g, tx, ty, W, text, 0); !r) return r;

    e.V.CopyOffToBack();
    auto field = engine::AddHiddenField(e, 0, 0, 639, 479, kEscape, kBoxSound);
    if (!field) return fail(field.error());
    if (auto r = textBoxGetInput(g, ticks); !r) return r;

    gfx::Picture& button = **close;
    // Frame 1 is drawn after the answer and reaches the screen through the page toggle in
    // textBoxCleanup. A picture with one frame stays as it is.
    if (button.Frames > 1) button.CurrentFrame = 1;
    return remapDraw(e, x + 158, ub.bottomY - 27, button);
  };
  if (auto r = body(); !r) return closeOnError(g, r);
  auto closed = textBoxCleanup(g);
  g.fullDrawScreen = true;
  return closed;
}

Result<void> messageBoxStartup(Game& g) {
  userBoxState& ub = *g.ub;
  engine::Engine& e = *g.e;
  // There is one slot for both message boxes, so a second must not open before messageBoxCleanup
  // has run for the first.
  savedScreen& kept = ub.messageField;
  kept = savedScreen{};
  kept.mouseList = firstRegions(e);
  putPointerList(e, engine::defaultPointerList());
  // Leaves the auto function alone, because this opening neither replaces it nor switches it off.
  auto undo = [&](Error err) -> Result<void> {
    e.f.SetHelpActive(kept.helpActive);
    putPointerList(e, std::move(kept.mouseList));
    return fail(std::move(err));
  };
  // Read before the first step that can fail, since undo hands this value back.
  kept.helpActive = e.f.HelpActive();
  if (auto r = engine::FastFadeIn(e); !r) return undo(r.error());
  kept.autoFn = e.f.GetAutoFunction();
  kept.autoActive = e.f.autoActive;
  e.f.SetHelpActive(false);
  if (kept.autoFn) {
    if (auto r = kept.autoFn.Run(); !r) return undo(r.error());
  }
  if (auto r = drawScreenFieldsOnce(e, kept.drawFields); !r) {
    putDrawFields(e, kept.drawFields);
    return undo(r.error());
  }
  kept.fields = engine::SaveFieldStats(e);
  e.V.SetPageOff();
  // Must come before the switch to stencil refresh, or the screen's own mode would be lost.
  ub.saveRefresh = e.V.RefreshMode();
  e.V.SetRefreshStencil();
  ub.animFrame = 0;
  ub.direction = 1;
  // Set last, so that messageBoxCleanup does nothing unless the opening went through; clearing it
  // there makes a second cleanup harmless.
  ub.messageOpen = true;
  return {};
}

void messageBoxCleanup(Game& g) {
  userBoxState& ub = *g.ub;
  engine::Engine& e = *g.e;
  if (!ub.messageOpen) return;
  ub.messageOpen = false;
  savedScreen& kept = ub.messageField;
  engine::RestoreFieldStats(e, kept.fields);
  e.f.PutAutoFunction(kept.autoFn);
  // The screen's auto function was left running under the box; the box's
  // own replaced it and its switch.
  if (kept.autoActive) {
    e.f.ActivateAutoFunction();
  } else {
    e.f.DeactivateAutoFunction();
  }
  switch (ub.saveRefresh) {
    case engine::kRefreshFull:
      e.V.SetRefreshFull();
      break;
    case engine::kRefreshDifferential:
      e.V.SetRefreshDifferential();
      break;
    default:
      e.V.SetRefreshStencil();
      break;
  }
  putDrawFields(e, kept.drawFields);
  e.f.SetHelpActive(kept.helpActive);
  clearMouseBuffer(g);
  engine::SetInputDelay(e, 3);
  putPointerList(e, std::move(kept.mouseList));
  kept = savedScreen{};
}

Result<void> drawConfirmBox(Game& g) {
  userBoxState& ub = *g.ub;
  engine::Engine& e = *g.e;
  const std::int64_t held = e.f.downMouseButton;
  // Relies on the No field having the index right after Yes, which is why confirmationBox adds the
  // two back to back.
  const std::int64_t fields[2] = {ub.firstField, ub.firstField + 1};
  const int xs[2] = {235, 345};
  for (int i = 0; i < 2; ++i) {
    gfx::Picture* button = ub.image[static_cast<std::size_t>(i + 1)].get();
    if (button == nullptr) return fail("confirmation box: no buttons");
    // Set on each draw in both directions, so a button returns to frame 0 once it is no longer
    // held.
    button->CurrentFrame = held == fields[i] && button->Frames > 1 ? 1 : 0;
    if (auto r = remapDraw(e, xs[i], 302, *button); !r) return r;
  }
  return {};
}

Result<bool> confirmationBox(Game& g, const std::string& text) {
  userBoxState& ub = *g.ub;
  engine::Engine& e = *g.e;
  ub.agentText = text;
  clearOnExit done{ub.confirming};
  const int grp = getZelTextBoxBaseColors(g);
  if (auto r = messageBoxStartup(g); !r) return fail(r.error());

  auto body = [&]() -> Result<bool> {
    for (int i = 0; i < 3; ++i) {
      auto p = cached(g, kConfirmLBX, i);
      if (!p) return fail(p.error());
      ub.image[static_cast<std::size_t>(i)] = *p;
    }
    if (auto r = engine::CalculatePictureRemapColors(e, *ub.image[0]); !r) return fail(r.error());
    // The left and top edges match the places where drawConfirmBox draws the buttons, so the two
    // must change together.
    auto yes = engine::AddHiddenField(e, 235, 302, 286, 323, "Y", kBoxSound);
    if (!yes) return fail(yes.error());
    ub.firstField = *yes;
    auto no = engine::AddHiddenField(e, 345, 302, 396, 323, "N", kBoxSound);
    if (!no) return fail(no.error());
    if (auto r = remapDraw(e, 161, 117, *ub.image[0]); !r) return fail(r.error());

    // Tries styles 4, 3 and 2 and keeps the first whose text is at most 126 pixels high. Heights
    // of 150, 126 and 100 would stop at style 3; if none fits, style 2 stays selected.
    for (int s = 4; s >= 2; --s) {
      measureStyle(g, s, 224 + 3 * grp, 226 + 3 * grp, 18);
      auto h = e.text->FormattedMaxHeight(224, text);
      if (!h) return fail(h.error());
      if (*h <= 126) break;
    }
    if (auto r = print1OrMoreFormattedLinesCentered(g, 204, 208, 224, text); !r)
      return fail(r.error());
    // The first frame needs a direct call because the buttons' auto function is assigned only
    // further down.
    if (auto r = drawConfirmBox(g); !r) return fail(r.error());
    e.V.CopyOffToBack();
    e.V.AddSquare(0, 0, 639, 479);
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());

    e.f.AssignAutoFunction([&g] { return drawConfirmBox(g); }, 2);
    e.f.ActivateAutoFunction();
    // Raised only now that the box is on the screen, so agentBox does not report a confirmation
    // that is still being set up.
    ub.confirming = true;
    // Only Y, N or a click on a button answers; Escape and right clicks
    // are ignored.
    while (true) {
      engine::MarkTime(e);
      auto answer = engine::getInput(e);
      if (!answer) return fail(answer.error());
      if (*answer == 0) {
        if (auto r = engine::TogglePages(e); !r) return fail(r.error());
      }
      // The frame's time is used up before the answer is looked at, so the loop also keeps its
      // pace on the last pass.
      if (auto r = engine::ReleaseTime(e, 2); !r) return fail(r.error());
      if (*answer == *yes) return true;
      if (*answer == *no) return false;
    }
  };
  auto answer = body();
  // Runs before the error check, so the auto function that refers to this game is replaced by the
  // screen's own on both outcomes.
  messageBoxCleanup(g);
  if (!answer) return answer;
  g.fullDrawScreen = true;
  return answer;
}

Result<void> drawAnimatingMessageBox(Game& g) {
  userBoxState& ub = *g.ub;
  engine::Engine& e = *g.e;
  gfx::Picture* box = ub.image[0].get();
  if (box == nullptr) return fail("warning box: no picture");
  // Limits the drawn frame to what the picture has, while the counter itself goes on running from
  // 0 to 6.
  box->CurrentFrame = std::min(ub.animFrame, std::max(box->Frames - 1, 0));
  // Swings back and forth: 0, 1 and so on up to 6, then 5 down to 0, a cycle of 12 draws with
  // neither end shown twice in a row.
  if (ub.animFrame == 0) ub.direction = 1;
  if (ub.animFrame == 6) ub.direction = -1;
  ub.animFrame += ub.direction;
  if (auto r = remapDraw(e, 154, ub.messageBoxY, *box); !r) return r;
  if (!ub.boxBitmap) return {};
  return engine::Draw(e, 208, ub.messageBoxY + 37, *ub.boxBitmap);
}

Result<void> messageBoxExploding(Game& g, const std::string& text) {
  userBoxState& ub = *g.ub;
  engine::Engine& e = *g.e;
  ub.agentText = text;
  clearOnExit done{ub.exploding};
  const int grp = getZelTextBoxBaseColors(g);
  if (auto r = messageBoxStartup(g); !r) return r;

  auto body = [&]() -> Result<void> {
    auto box = cached(g, kWarningLBX, 0);
    if (!box) return fail(box.error());
    ub.image[0] = *box;
    if (auto r = engine::CalculatePictureRemapColors(e, **box); !r) return r;
    ub.messageBoxY = 144;
    auto field = engine::AddHiddenField(e, 0, 0, 639, 479, kEscape, kBoxSound);
    if (!field) return fail(field.error());
    ub.firstField = *field;

    measureStyle(g, 4, 192 + 3 * grp, 194 + 3 * grp, 18);
    auto h = e.text->FormattedMaxHeight(226, text);
    if (!h) return fail(h.error());
    // 120 is the height of the area captured below, so a text that is higher in style 4 drops to
    // style 3.
    if (*h > 120) measureStyle(g, 3, 192 + 3 * grp, 194 + 3 * grp, 18);

    (*box)->CurrentFrame = 0;
    if (auto r = remapDraw(e, 154, 144, **box); !r) return r;
    if (auto r = print1OrMoreFormattedLinesCentered(g, 208, 232, 226, text); !r) return r;
    e.V.CopyOffToBack();
    e.V.AddSquare(0, 0, 639, 479);
    if (auto r = engine::TogglePages(e); !r) return r;
    // Keeps the printed text area, 226 wide and 120 high from row 181 to 301, so that each
    // animation step can paste it over the new box frame instead of formatting the text again.
    ub.boxBitmap = std::make_shared<gfx::Picture>(
        engine::ScreenBitmapCapture(e, 208, ub.messageBoxY + 37, 434, ub.messageBoxY + 157));

    e.f.AssignAutoFunction([&g] { return drawAnimatingMessageBox(g); }, 2);
    e.f.ActivateAutoFunction();
    ub.exploding = true;
    while (true) {
      auto answer = engine::getInput(e);
      if (!answer) return fail(answer.error());
      if (*answer != 0) return {};
      engine::MarkTime(e);
      if (auto r = drawAnimatingMessageBox(g); !r) return r;
      e.V.AddSquare(5, 20, 589, 459);
      if (auto r = engine::TogglePages(e); !r) return r;
      if (auto r = engine::ReleaseTime(e, 2); !r) return r;
    }
  };
  auto r = body();
  messageBoxCleanup(g);
  return r;
}

Result<std::int16_t> userBox(Game& g, bool& redraw, const std::string& text, int kind) {
  userBoxState& ub = *g.ub;
  engine::Engine& e = *g.e;
  e.V.SetRefreshFull();
  // The outcome is collected first so that the redraw flag and the refresh mode are set after
  // errors too.
  auto shown = [&]() -> Result<std::int16_t> {
    switch (kind) {
      case 1: {
        auto yes = confirmationBox(g, text);
        if (!yes) return fail(yes.error());
        return static_cast<std::int16_t>(*yes ? 1 : 0);
      }
      case 2:
        if (auto r = doTextBox(g, ub.tempString, text, 0); !r) return fail(r.error());
        return -1;
      case 3:
        ub.warningBox = true;
        if (auto r = messageBoxExploding(g, text); !r) return fail(r.error());
        return -1;
      case 4:
      case 5: {
        // A negative count stands for the default of 126. Zero is passed on and makes the box wait
        // for an answer without a timer.
        if (ub.globalVar < 0) ub.globalVar = 126;
        auto title = kind == 4 ? std::optional<std::string>("") : std::nullopt;
        auto r = doTextBox(g, title, text, ub.globalVar);
        // Cleared even when the box failed, so the count serves one box of kind 5; kind 4 leaves
        // it in place for the next.
        if (kind == 5) ub.globalVar = 0;
        if (!r) return fail(r.error());
        return -1;
      }
      default:
        if (auto r = doTextBox(g, std::nullopt, text, 0); !r) return fail(r.error());
        return -1;
    }
  }();
  // The screen under the box is gone whatever the box's end.
  redraw = true;
  e.V.SetRefreshStencil();
  return shown;
}

bool boxOpen(const Game& g) { return g.ub->confirming || g.ub->textBoxing || g.ub->exploding; }

void makeRecord(recordPtr<userBoxState>& r) { r = newRecord<userBoxState>(); }

void agentBox(const Game& g, nlohmann::ordered_json& out) {
  const userBoxState& ub = *g.ub;
  if (ub.confirming) {
    out["box_kind"] = "confirm";
  } else if (ub.textBoxing || ub.exploding) {
    // Text and warning boxes are reported alike. With no flag set, the function returns without
    // touching out.
    out["box_kind"] = "message";
  } else {
    return;
  }
  out["box"] = classicUtf8(ub.agentText);
}

// Classic bytes above 127 are written as the characters of those codes, as
// the remote control writes hot keys.
std::string classicUtf8(std::string_view bytes) {
  // Most texts are plain ASCII, which is its own UTF-8.
  const auto high = std::ranges::count_if(
      bytes, [](char ch) { return static_cast<std::uint8_t>(ch) >= 0x80; });
  if (high == 0) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + static_cast<std::size_t>(high));
  for (char ch : bytes) {
    // char may be signed, so the value is taken as unsigned before it is compared and shifted.
    const auto b = static_cast<std::uint8_t>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else {
      // Codes 128 to 255 fit the two-byte form: 0xE9 gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x29 =
      // 0xA9.
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

}  // namespace starmantle::game
