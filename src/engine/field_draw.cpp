/*
 * Draws the fields of the engine's table onto the off-screen or the back page. A pass walks the
 * table in number order and picks the look from each field's type and variable; the field held by
 * the mouse goes through drawField instead, which gives the pressed look. Drawing also changes
 * program data: sliders are forced into range, a held grid stores its cell, a held group button
 * writes its variable and the text cursor advances. Errors stop the pass and go back to the
 * caller, or wait in drawErr.
 */
#include "engine/field_draw.h"

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/field_services.h"
#include "engine/input_scan.h"
#include "engine/string_list.h"
#include "engine/text_input.h"
#include "gfx/picture.h"
#include "host/system.h"

namespace starmantle::engine {

namespace {

std::int16_t variableOf(const Field& field) { return field.Variable ? *field.Variable : 0; }

Result<void> drawListRow(Engine& e, Field& field) { return drawListField(e, field); }

}  // namespace

// Picks the pressed frame: frame 1, or the only frame when the picture has just one.
void setAnimationFrame(gfx::Picture& pic) {
  pic.CurrentFrame = pic.Frames < 2 ? pic.Frames - 1 : 1;
}

void drawVisibleFields(Engine& e) {
  auto r = drawVisibleFieldsOn(e, false);
  // The first error is kept until GetInput takes it; later ones do not replace it.
  if (!r && !e.f.drawErr) e.f.drawErr = r.error();
}

Result<void> drawVisibleFieldsErr(Engine& e) { return drawVisibleFieldsOn(e, false); }

Result<void> DrawVisibleFieldsBack(Engine& e) { return drawVisibleFieldsOn(e, true); }

Result<void> drawVisibleFieldsOn(Engine& e, bool back) {
  Video& v = e.V;
  // Fields are drawn on the whole screen whatever window the caller has set, so the window is
  // saved here.
  const std::int64_t wx1 = v.WinX1, wy1 = v.WinY1, wx2 = v.WinX2, wy2 = v.WinY2;
  v.WinX1 = 0;
  v.WinY1 = 0;
  v.WinX2 = 639;
  v.WinY2 = 479;
  if (back)
    v.SetPageBack();
  else
    v.SetPageOff();
  // The pass is a lambda so that its early returns still reach the lines that restore the window.
  auto draw = [&]() -> Result<void> {
    FieldState& f = e.f;
    if (!f.drawFieldsEnabled) return {};
    // Slot 0 is no field; numbers start at 1.
    for (std::int64_t i = 1; i < f.count; i++) {
      Field& x = f.fields[static_cast<std::size_t>(i)];
      const std::int64_t k = x.Type;
      Result<void> r;
      // Type 4 and grids stay out of the held path: the switch below rejects the first and draws
      // nothing for the second.
      if (i == f.downMouseButton && k != 4 && k != kind::Grid) {
        r = k == kind::ListRow ? drawListRow(e, x) : drawField(e, i, true);
      } else {
        switch (k) {
          case kind::Button:
            if (x.Pic == nullptr) return fail("button field without a picture");
            x.Pic->CurrentFrame = 0;
            r = Draw(e, x.X1, x.Y1, *x.Pic);
            if (r && !x.Label.empty()) r = printFieldLabel(e, x, 0, 0);
            break;
          case kind::Toggle:
          case kind::Locked:
            r = drawVisibleToggle(e, x, variableOf(x) != 0);
            break;
          case kind::Group:
            r = drawVisibleToggle(e, x, variableOf(x) == x.Value);
            break;
          case kind::Slider:
            // The screen draws its sliders; here the value is only kept valid.
            if (x.Variable) {
              if (*x.Variable < x.MinValid) *x.Variable = x.MinValid;
              if (*x.Variable > x.MaxValid) *x.Variable = x.MaxValid;
            }
            break;
          case kind::ListRow:
            r = drawListRow(e, x);
            break;
          case kind::TextInput:
            r = drawStringField(e, i, x);
            break;
          case 4:
            return failf("Draw_Visible_Fields on field type {} is not ported", k);
          default:
            break;
        }
      }
      if (!r) return r;
    }
    return {};
  };
  auto r = draw();
  v.WinX1 = wx1;
  v.WinY1 = wy1;
  v.WinX2 = wx2;
  v.WinY2 = wy2;
  return r;
}

Result<void> drawField(Engine& e, std::int64_t n, bool pressed) {
  FieldState& f = e.f;
  if (!f.drawFieldsEnabled) return {};
  Field* x = f.slot(n);
  if (x == nullptr) return {};
  switch (x->Type) {
    case kind::Button:
    case kind::Irregular:
      return drawButton(e, *x, pressed);
    case kind::Toggle:
      // A held toggle shows the opposite of its state: at 0 it is drawn pressed, at 1 released.
      return drawButton(e, *x, pressed && variableOf(*x) != 1);
    case kind::Locked:
      return drawButton(e, *x, pressed || variableOf(*x) != 0);
    case kind::Group:
      // Drawing writes the shared variable: a button with Value 2 stores 2 when pressed and -1000
      // when released, and the comparison below then follows from what was just stored.
      if (x->Variable) *x->Variable = pressed ? x->Value : -1000;
      return drawButton(e, *x, variableOf(*x) == x->Value);
    case kind::Slider:
      if (pressed) {
        host::MouseState m = e.Sys->Mouse();
        findBarPosition(f, *x, m.X, m.Y);
      }
      return {};
    case kind::Grid:
      return drawGrid(e, *x, pressed);
    case 4:
      if (pressed) return failf("Draw_Field on field type {} is not ported", x->Type);
      return {};
    default:
      return {};
  }
}

Result<void> drawButton(Engine& e, Field& field, bool pressed) {
  if (field.Pic == nullptr) return fail("button field without a picture");
  std::int64_t x = field.X1, y = field.Y1;
  if (field.Type == kind::Irregular) {
    x = field.DrawX;
    y = field.DrawY;
  }
  // With FullStore the pressed frame is drawn alone.
  if (pressed && field.FullStore) {
    setAnimationFrame(*field.Pic);
    if (auto r = Draw(e, x, y, *field.Pic); !r) return r;
  } else {
    field.Pic->CurrentFrame = 0;
    if (auto r = Draw(e, x, y, *field.Pic); !r) return r;
    // Draw moves the picture on by a frame, so this second call puts the pressed frame over frame
    // 0.
    if (pressed) {
      if (auto r = Draw(e, x, y, *field.Pic); !r) return r;
    }
  }
  if (field.Label.empty()) return {};
  // A pressed label is shifted by the table's downX and downY, so it moves with the button.
  if (pressed) return printFieldLabel(e, field, e.f.downX, e.f.downY);
  return printFieldLabel(e, field, 0, 0);
}

// Same two ways of drawing as drawButton, but chosen by the stored state and not by a press.
Result<void> drawVisibleToggle(Engine& e, Field& field, bool on) {
  if (field.Pic == nullptr) return failf("button field type {} without a picture", field.Type);
  if (on && field.FullStore) {
    setAnimationFrame(*field.Pic);
  } else {
    field.Pic->CurrentFrame = 0;
    if (on) {
      if (auto r = Draw(e, field.X1, field.Y1, *field.Pic); !r) return r;
    }
  }
  if (auto r = Draw(e, field.X1, field.Y1, *field.Pic); !r) return r;
  if (field.Label.empty()) return {};
  if (on) return printFieldLabel(e, field, e.f.downX, e.f.downY);
  return printFieldLabel(e, field, 0, 0);
}

Result<void> printFieldLabel(Engine& e, const Field& field, std::int64_t dx, std::int64_t dy) {
  if (!hasPrinter(e)) return {};
  setPrinterStyle(e, field.TextStyle, field.TextColors, 0);
  std::int64_t x = field.X1 + (field.X2 - field.X1) / 2 + dx;
  // Centres the glyphs vertically: edges 40 and 49 with glyphs 9 high give 40 + 4 - 4 = 40.
  std::int64_t y = field.Y1 + (field.Y2 - field.Y1) / 2 - (glyphHeight(e) - 1) / 2 + dy;
  return printCentered(e, x, y, field.Label);
}

Result<void> drawGrid(Engine& e, Field& field, bool pressed) {
  // An unpressed grid keeps its last cell, and a zero cell size would divide by zero below.
  if (!pressed || field.BoxW == 0 || field.BoxH == 0) return {};
  std::int64_t o = pointerOffset(e.f);
  host::MouseState m = e.Sys->Mouse();
  std::int64_t column = (o + m.X - field.X1) / field.BoxW;
  std::int64_t row = (o + m.Y - field.Y1) / field.BoxH;
  // Keeps the cell inside the grid: with X1 = 100, X2 = 139 and cells of 10, an x of 200 gives 10,
  // cut to 39 / 10 = 3.
  column = std::max<std::int64_t>(0, std::min(column, (field.X2 - field.X1) / field.BoxW));
  row = std::max<std::int64_t>(0, std::min(row, (field.Y2 - field.Y1) / field.BoxH));
  if (field.GridX) *field.GridX = column;
  if (field.GridY) *field.GridY = row;
  return {};
}

Result<void> drawStringField(Engine& e, std::int64_t n, Field& field) {
  FieldState& f = e.f;
  setInputFieldStyle(e, field);
  const bool edited = n == f.activeInput;
  if (edited) {
    setPrinterHighlight(e, f.listHighlight);
    setPrinterCurrent(e, f.listHighlight);
  }
  if (field.FillColor != 0)
    e.V.Fill(field.X1 - 1, field.Y1, field.X2, field.Y2,
             static_cast<std::uint8_t>(field.FillColor));
  std::string text;
  bool markShown = false;
  if (edited) {
    std::int64_t c = f.cursorCount;
    std::int64_t on = c / 2;
    f.cursorCount = c >= 3 ? 0 : c + 1;
    // The buffer is touched only when the mark turns on or off; otherwise each frame would append
    // another one.
    if (on != f.cursorOn) {
      f.cursorOn = on;
      if (on != 0) {
        if (field.MaxChars >= 2) {
          // Leaves room for both the mark and the closing zero, even when the buffer is full.
          std::size_t end = std::min(contLen(f.cont), f.cont.size() - 2);
          f.cont[end] = '_';
          f.cont[end + 1] = '\0';
        }
      } else {
        // The cut never goes past MaxChars - 1 or the buffer's last byte, even for a MaxChars of
        // 0.
        auto limit = static_cast<std::size_t>(
            std::clamp<std::int64_t>(field.MaxChars - 1, 0, std::ssize(f.cont) - 1));
        std::size_t i = 0;
        while (i < limit && f.cont[i] != '_') i++;
        f.cont[i] = '\0';
      }
    }
    if (field.Marker) {
      if (auto r = Draw(e, field.X1, field.Y1, *field.Marker); !r) return r;
    }
    text = ContinuousString(f);
    markShown = f.cursorOn != 0 && !text.empty() && text.back() == '_';
  } else {
    text.assign(field.Str.data(), contLen(field.Str));
  }
  std::int64_t height = glyphHeight(e);
  std::int64_t y = field.Y1;
  // Text lower than the field is centred; taller text starts at the top edge.
  if (height < field.Y2 - field.Y1) y = field.Y1 + ((field.Y2 - field.Y1) / 2 - height / 2);
  if (field.Masked || field.Long) {
    // The mark is taken off first so that it is not masked as a star, and put back at the end.
    if (markShown) text.pop_back();
    if (field.Masked) text.assign(text.size(), '*');
    while (!text.empty() && field.X1 + 10 + textWidth(e, text + "_") > field.X2) text.erase(0, 1);
    if (markShown) text.push_back('_');
  }
  auto r = printAt(e, field.X1 + 10, y, text);
  // The highlight is undone before the print result is returned, so a failed print does not leave
  // it on.
  if (edited) resetPrinterCurrent(e);
  return r;
}

}  // namespace starmantle::engine
