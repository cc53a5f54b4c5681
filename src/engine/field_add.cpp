/*
 * Fills slots of the engine's field table, e.f, with the rectangle and type-specific data of input
 * fields and hands back the slot's number. An add takes f.count as the new number, calls f.add for
 * the slot and then fills it in; the checks that can refuse come before f.add, so a refusal leaves
 * the table as it was. Toggle, locked and group buttons build on one another: a simpler add runs
 * first and its slot is then changed. The clipped adds compare with the video window and may
 * answer with an outside marker instead of a slot number.
 */
#include "engine/field_add.h"

#include <algorithm>

#include "base/log.h"
#include "engine/engine.h"
#include "engine/field_services.h"
#include "engine/input_scan.h"
#include "engine/keys.h"
#include "gfx/picture.h"
#include "host/system.h"

namespace starmantle::engine {

namespace {

// Empty text gives 0, the same value AddGridField stores. The cast keeps bytes above 127 from
// turning negative before they are upper-cased.
std::uint8_t hotkeyOf(std::string_view s) {
  return s.empty() ? 0 : upperHotkey(static_cast<std::uint8_t>(s.front()));
}

// The count is also the number the next field will get, and it is 1 in a cleared table, so fields
// 1 to MaxFields pass. Slot MaxFields + 1 can be taken only by AddIrregularButtonField, which has
// its own check.
bool tooMany(const FieldState& f) { return f.count > MaxFields; }

// The label, picture and style of a picture button.
void setButton(Engine& e, Field& x, std::string_view label, gfx::Picture* pic, std::int64_t sound) {
  x.Label = std::string(label);
  // The label is copied but the picture is only pointed to, so it must stay alive as long as the
  // field can be drawn.
  x.Pic = pic;
  x.Sound = sound;
  // The printer's style is recorded at the moment of adding. printFieldLabel sets it again for
  // each label, so the caller must choose the style before the add, not before the draw.
  if (hasPrinter(e)) {
    x.TextStyle = printerStyle(e);
    x.TextColors = printerNormal(e);
  }
  // The flag tells the draw code that the pressed frame can be drawn alone, without frame 0 under
  // it. The null test matters for AddIrregularButtonField, which passes its picture on unchecked.
  if (pic != nullptr) x.FullStore = (pic->Mask & gfx::kFullStoreField) != 0;
}

// Shared body of the buttons whose rectangle comes from the picture size. The noPicture text lets
// the error carry the name of the public operation.
Result<std::int64_t> addPictureButton(Engine& e, std::int64_t type, std::int64_t x, std::int64_t y,
                                      std::string_view label, gfx::Picture* pic,
                                      std::string_view hotkey, std::int64_t sound,
                                      const char* noPicture) {
  FieldState& f = e.f;
  if (tooMany(f)) return fail("Too many fields");
  if (pic == nullptr) return fail(noPicture);
  std::int64_t n = f.count;
  Field& b = f.add(false, type);
  b.X1 = x;
  b.Y1 = y;
  // Corners are inclusive, hence the - 1: a picture 20 wide at x = 30 covers 30 to 49.
  b.X2 = x + pic->Width - 1;
  b.Y2 = y + pic->Height - 1;
  setButton(e, b, label, pic, sound);
  b.Hotkey = hotkeyOf(hotkey);
  return n;
}

}  // namespace

void clearPressFlags(Engine& e) {
  // The calls are made for their effect on the host; whatever they return is ignored.
  e.Sys->MouseBuffer();
  e.Sys->MouseBuffer2();
}

Result<std::int64_t> AddHiddenField(Engine& e, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                    std::int64_t y2, std::string_view hotkey, std::int64_t sound) {
  FieldState& f = e.f;
  // Equal corners are accepted and give a field of one pixel; only a reversed rectangle is
  // refused.
  if (x2 < x1 || y2 < y1) return fail("ERROR: Bad Rect in Add_Hidden_Field");
  if (tooMany(f)) return fail("Too many fields");
  // Read before f.add, which moves the count on to the next free slot.
  std::int64_t n = f.count;
  Field& x = f.add(true, kind::Hidden);
  x.X1 = x1;
  x.Y1 = y1;
  x.X2 = x2;
  x.Y2 = y2;
  x.Hotkey = hotkeyOf(hotkey);
  x.Sound = sound;
  return n;
}

Result<std::int64_t> AddClippedHiddenField(Engine& e, std::int64_t x1, std::int64_t y1,
                                           std::int64_t x2, std::int64_t y2,
                                           std::string_view hotkey, std::int64_t sound) {
  const Video& v = e.V;
  // The window applies here even when Clipping is off, unlike in AddClippedButtonField. Edges are
  // inclusive, so a rectangle that only touches the window's border still counts as inside. The
  // marker is returned before the table is checked for room.
  if (x2 < v.WinX1 || x1 > v.WinX2 || y2 < v.WinY1 || y1 > v.WinY2) return OutsideHidden;
  return AddHiddenField(e, std::max(x1, v.WinX1), std::max(y1, v.WinY1), std::min(x2, v.WinX2),
                        std::min(y2, v.WinY2), hotkey, sound);
}

Result<std::int64_t> AddClippedCircleField(Engine& e, std::int16_t cx, std::int16_t cy,
                                           std::int16_t radius, std::string_view hotkey,
                                           std::int64_t sound) {
  FieldState& f = e.f;
  if (tooMany(f)) return fail("Too many fields");
  const Video& v = e.V;
  // The 16-bit operands are widened to int before the arithmetic, so a circle near the limits of
  // its type cannot wrap.
  std::int64_t x1 = cx - radius, y1 = cy - radius, x2 = cx + radius, y2 = cy + radius;
  if (x2 < v.WinX1 || x1 > v.WinX2 || y2 < v.WinY1 || y1 > v.WinY2) return OutsideHidden;
  std::int64_t n = f.count;
  Field& c = f.add(true, kind::Circle);
  c.CX = cx;
  c.CY = cy;
  // The squared radius and the centre stay those of the whole circle; only the bounding box below
  // is cut to the window.
  c.R2 = std::int64_t{radius} * radius;
  c.X1 = std::max(x1, v.WinX1);
  c.Y1 = std::max(y1, v.WinY1);
  c.X2 = std::min(x2, v.WinX2);
  c.Y2 = std::min(y2, v.WinY2);
  c.Hotkey = hotkeyOf(hotkey);
  c.Sound = sound;
  return n;
}

Result<std::int64_t> AddHotKey(Engine& e, std::string_view hotkey) {
  FieldState& f = e.f;
  if (tooMany(f)) return fail("Too many fields");
  std::int64_t n = f.count;
  // A pure hot key keeps the sound its slot held: the classic table did not
  // reset it.
  std::int64_t sound = f.fields[static_cast<std::size_t>(n)].Sound;
  // The sound has to be read before this call takes over the slot, and it is written back below.
  Field& x = f.add(true, kind::Hidden);
  // A one-point rectangle far beyond the 640 by 480 screen, which leaves the key as the way to
  // choose the field.
  x.X1 = x.Y1 = x.X2 = x.Y2 = 5000;
  x.Hotkey = hotkeyOf(hotkey);
  x.Sound = sound;
  return n;
}

Result<std::int64_t> AddButtonField(Engine& e, std::int64_t x, std::int64_t y,
                                    std::string_view label, gfx::Picture* pic,
                                    std::string_view hotkey, std::int64_t sound) {
  return addPictureButton(e, kind::Button, x, y, label, pic, hotkey, sound,
                          "Add_Button_Field without a picture");
}

Result<std::int64_t> AddClippedButtonField(Engine& e, std::int64_t x, std::int64_t y,
                                           std::string_view label, gfx::Picture* pic,
                                           std::string_view hotkey, std::int64_t sound) {
  // Checked here as well as in addPictureButton, because the window test below already reads the
  // picture's size.
  if (pic == nullptr) return fail("Add_Button_Field without a picture");
  const Video& v = e.V;
  // A button is never cut: it fits whole or is not added. With a window of 100 to 200, a picture
  // 20 wide can start at 180 but not at 181. With Clipping off the window is ignored.
  if (v.Clipping &&
      !(v.WinX1 <= x && x + pic->Width <= v.WinX2 && v.WinY1 <= y && y + pic->Height <= v.WinY2))
    return OutsideButton;
  return AddButtonField(e, x, y, label, pic, hotkey, sound);
}

Result<std::int64_t> AddIrregularButtonField(Engine& e, std::int64_t x1, std::int64_t y1,
                                             std::int64_t x2, std::int64_t y2,
                                             std::string_view label, gfx::Picture* pic,
                                             std::int64_t drawX, std::int64_t drawY,
                                             std::string_view hotkey, std::int64_t sound) {
  FieldState& f = e.f;
  // Admits one field more than tooMany does: a count of MaxFields + 1 still passes and fills the
  // last slot.
  if (f.count > MaxFields + 1)
    return failf("Maximum number of button fields exceeded ({})", MaxFields + 1);
  std::int64_t n = f.count;
  Field& b = f.add(false, kind::Irregular);
  b.X1 = x1;
  b.Y1 = y1;
  b.X2 = x2;
  b.Y2 = y2;
  // A null picture is accepted at this point; drawButton reports it as an error if the field is
  // drawn.
  setButton(e, b, label, pic, sound);
  // The picture has its own position, apart from the rectangle given by x1 to y2, which
  // printFieldLabel uses to centre the label.
  b.DrawX = drawX;
  b.DrawY = drawY;
  b.Hotkey = hotkeyOf(hotkey);
  return n;
}

Result<std::int64_t> AddRadioButtonField(Engine& e, std::int64_t x, std::int64_t y,
                                         std::string_view label, gfx::Picture* pic,
                                         std::int16_t* variable, std::string_view hotkey,
                                         std::int64_t sound) {
  auto n = addPictureButton(e, kind::Toggle, x, y, label, pic, hotkey, sound,
                            "Add_Radio_Button_Field without a picture");
  // The address is kept, not the value: the draw code reads the variable again on each pass, so it
  // must outlive the field.
  if (n) e.f.fields[static_cast<std::size_t>(*n)].Variable = variable;
  return n;
}

Result<std::int64_t> AddLockedButtonField(Engine& e, std::int64_t x, std::int64_t y,
                                          std::string_view label, gfx::Picture* pic,
                                          std::int16_t* variable, std::string_view hotkey,
                                          std::int64_t sound) {
  auto n = AddRadioButtonField(e, x, y, label, pic, variable, hotkey, sound);
  // Same data as a toggle; only the type differs, and with it how drawField treats a press. Errors
  // keep the radio button's text.
  if (n) e.f.fields[static_cast<std::size_t>(*n)].Type = kind::Locked;
  return n;
}

Result<std::int64_t> AddMultiButtonField(Engine& e, std::int64_t x, std::int64_t y,
                                         std::string_view label, gfx::Picture* pic,
                                         std::int16_t* variable, std::int16_t value,
                                         std::int64_t sound, std::string_view hotkey) {
  auto n = AddRadioButtonField(e, x, y, label, pic, variable, hotkey, sound);
  if (n) {
    Field& b = e.f.fields[static_cast<std::size_t>(*n)];
    // Buttons given the same variable form a group, and the one whose Value equals the variable is
    // drawn as chosen.
    b.Type = kind::Group;
    b.Value = value;
  }
  return n;
}

Result<std::int64_t> AddGridField(Engine& e, std::int64_t x, std::int64_t y, std::int64_t cellW,
                                  std::int64_t cellH, std::int64_t columns, std::int64_t rows,
                                  std::int64_t* column, std::int64_t* row, std::int64_t sound) {
  FieldState& f = e.f;
  if (tooMany(f)) return fail("Too many fields");
  std::int64_t n = f.count;
  Field& g = f.add(false, kind::Grid);
  g.X1 = x;
  g.Y1 = y;
  // Four columns of 10 from x = 100 end at 139, so the last cell is as wide as the others.
  g.X2 = x + cellW * columns - 1;
  g.Y2 = y + cellH * rows - 1;
  g.BoxW = cellW;
  g.BoxH = cellH;
  // drawGrid writes the zero-based cell under the pointer through these addresses while the grid
  // is pressed; either may be null.
  g.GridX = column;
  g.GridY = row;
  g.Sound = sound;
  g.Hotkey = 0;
  return n;
}

Result<std::int64_t> AddScrollField(Engine& e, std::int64_t x, std::int64_t y,
                                    std::int16_t minValue, std::int16_t maxValue,
                                    std::int16_t minValid, std::int16_t maxValid,
                                    std::int64_t width, std::int64_t height, std::int16_t* variable,
                                    std::string_view hotkey, std::int64_t sound) {
  FieldState& f = e.f;
  if (tooMany(f)) return fail("Too many fields");
  std::int64_t n = f.count;
  Field& s = f.add(true, kind::Slider);
  s.X1 = x;
  s.Y1 = y;
  // The far edge is x + width without a - 1, so the field spans width + 1 pixels.
  s.X2 = x + width;
  s.Y2 = y + height;
  s.MinValue = minValue;
  s.MaxValue = maxValue;
  s.MinValid = minValid;
  s.MaxValid = maxValid;
  s.Variable = variable;
  s.Hotkey = hotkeyOf(hotkey);
  s.Sound = sound;
  // A square slider counts as vertical.
  s.Vertical = height >= width;
  return n;
}

Result<std::int64_t> AddContinuousStringInputField(Engine& e, std::int64_t x, std::int64_t y,
                                                   std::int64_t width, std::int64_t height,
                                                   std::span<char> buffer, std::int64_t maxChars,
                                                   std::int64_t fillColor, gfx::Picture* marker,
                                                   std::int64_t sound, std::int16_t shadowMode) {
  FieldState& f = e.f;
  if (tooMany(f)) return fail("Too many fields");
  std::int64_t n = f.count;
  Field& t = f.add(true, kind::TextInput);
  t.X1 = x;
  t.Y1 = y;
  t.X2 = x + width;
  t.Y2 = y + height;
  t.Sound = sound;
  t.TextStyle = hasPrinter(e) ? printerStyle(e) : 0;
  // A view of the caller's buffer, which drawStringField reads when the field is not being edited,
  // so the buffer must outlive the field.
  t.Str = buffer;
  t.MaxChars = std::min<std::int64_t>(maxChars, 256);
  t.FillColor = fillColor;
  t.Marker = marker;
  t.ShadowMode = shadowMode;
  if (hasPrinter(e)) {
    // These colours belong to the table and not to the field, so each text field added replaces
    // them for the others too.
    f.listNormal = printerNormal(e);
    f.listHighlight = printerNormal(e);
  }
  return n;
}

Result<std::int64_t> AddMultiHotKeyField(Engine& e, std::string_view letters) {
  FieldState& f = e.f;
  // The same limit as tooMany, written the other way round and with its own text.
  if (f.count >= MaxFields + 1) return fail("You exceeded the max number of fields (150)");
  std::int64_t n = f.count;
  Field& m = f.add(true, kind::MultiKey);
  m.X1 = m.Y1 = m.X2 = m.Y2 = -1;
  m.Multi = std::string(letters);
  m.MultiLen = static_cast<std::int64_t>(letters.size());
  m.Progress = 0;
  // A flag of the whole table, set once any such field exists.
  f.multiActive = true;
  return n;
}

void ClearFields(Engine& e) {
  e.f.clear();
  clearPressFlags(e);
}

void ClearFieldsAbove(Engine& e, std::int64_t n) {
  e.f.clearAbove(n);
  clearPressFlags(e);
}

void SetInputDelay(Engine& e, std::int64_t n) {
  e.f.inputDelay = n;
  clearPressFlags(e);
}

void EnableMousePressedFieldUpdate(Engine& e) {
  e.f.DynamicFieldRefresh = true;
  clearPressFlags(e);
}

FieldStats SaveFieldStats(Engine& e) {
  // Saving also empties the table: the count is 1 afterwards, so a popup can number its own fields
  // from 1.
  FieldStats s = e.f.save();
  clearPressFlags(e);
  return s;
}

// Puts the saved table in place of the current one, so numbers handed out since the save no longer
// apply. The press flags are left alone.
void RestoreFieldStats(Engine& e, const FieldStats& saved) { e.f.restore(saved); }

void SetMouseList(Engine& e, std::vector<MouseRegion> list) {
  if (list.empty()) {
    logOnce("empty mouse-shape list: the default pointer list is used");
    list = defaultPointerList();
  }
  e.f.mouseList = std::move(list);
  // Comes after the new list is stored, so the shape is checked against that list and not the old
  // one.
  checkMouseShape(e);
}

}  // namespace starmantle::engine
