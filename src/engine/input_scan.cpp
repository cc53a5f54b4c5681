/*
 * Turns keys and mouse presses into one answer per call: a field number, its negative for the
 * right button, another negative code for cancel and function keys, or 0 for nothing. getInput
 * serves the remote control, hook and delay, then interpretMouseInput takes a waiting key first, a
 * held button second and a buffered press last. Those paths find the field, draw it pressed,
 * change its variable and play frames through the auto functions. They share FieldState:
 * downMouseButton names the field drawn pressed, autoInputVariable the one being handled while the
 * auto function runs, and pointerIndex the pointer region found last.
 */
#include "engine/input_scan.h"

#include <algorithm>
#include <cstdlib>

#include "base/log.h"
#include "engine/engine.h"
#include "engine/field_draw.h"
#include "engine/field_services.h"
#include "engine/keys.h"
#include "engine/text_input.h"
#include "host/system.h"

namespace starmantle::engine {

namespace {

// The toggle rule of a chosen field: a toggle flips its variable, a locked
// button sets it; fields whose drawing was disabled leave it alone.
void applyToggle(Field& field) {
  // Fields without a variable are plain choices and have nothing to flip or set.
  if (field.Variable == nullptr) return;
  if (field.Type == kind::Toggle)
    *field.Variable = *field.Variable == 0 ? 1 : 0;
  else if (field.Type == kind::Locked)
    *field.Variable = 1;
}

// Does no range check, so n must be a valid slot number.
Field& at(FieldState& f, std::int64_t n) { return f.fields[static_cast<std::size_t>(n)]; }

// Both edges are inclusive, so a rectangle with X1 equal to X2 is still one pixel wide.
bool inRect(const Field& x, std::int64_t px, std::int64_t py) {
  return px >= x.X1 && px <= x.X2 && py >= x.Y1 && py <= x.Y2;
}

}  // namespace

// Keeps the two lowest button bits: 1 for left, 2 for right, 3 for both together.
int mouseButton(Engine& e) { return e.Sys->Mouse().Buttons & 3; }

std::int64_t fieldSound(const FieldState& f, std::int64_t r) {
  std::int64_t m = std::llabs(r);
  // Function-key answers such as -1003 reach this point too and must not be used as a slot number.
  if (m >= FieldSlots - 1) return 0;
  return f.fields[static_cast<std::size_t>(m)].Sound;
}

std::vector<host::ControlField> fieldList(const FieldState& f) {
  std::vector<host::ControlField> list;
  // Slot 0 is not a field, so count is one more than the number of fields.
  for (std::int64_t i = 1; i < f.count; i++) {
    const Field& x = f.fields[static_cast<std::size_t>(i)];
    host::ControlField c;
    c.N = static_cast<int>(i);
    c.X1 = static_cast<int>(x.X1);
    c.Y1 = static_cast<int>(x.Y1);
    c.X2 = static_cast<int>(x.X2);
    c.Y2 = static_cast<int>(x.Y2);
    c.Type = static_cast<int>(x.Type);
    c.Hotkey = x.Hotkey;
    c.Label = x.Label;
    list.push_back(std::move(c));
  }
  return list;
}

void publishFields(Engine& e) { e.Sys->PublishFields(fieldList(e.f)); }

Result<std::int64_t> GetInput(Engine& e) { return getInput(e); }

Result<std::int64_t> getInput(Engine& e) {
  FieldState& f = e.f;
  host::System& sys = *e.Sys;
  // Runs ahead of the delay and the empty-table exit below, so the remote control is served even
  // by calls that read no input.
  if (sys.Controlled()) {
    publishFields(e);
    if (e.ControlState && sys.StateWanted()) sys.PublishState(e.ControlState());
    if (auto act = sys.TakeAct())
      sys.ActDone(e.ControlAct ? e.ControlAct(*act) : host::ActAnswer("no actions here"));
  }
  if (e.InputHook) {
    if (auto r = e.InputHook(); !r) return fail(r.error());
  }
  // Counts calls, not time: a delay of 3 makes three calls answer 0 without reading a key or the
  // mouse.
  if (f.inputDelay > 0) {
    f.inputDelay--;
    return 0;
  }
  if (f.inputDelay < 0) f.inputDelay = 0;
  if (f.count <= 1) return 0;
  // A drawing error stored earlier is handed out once; clearing it lets the next call go on.
  if (f.drawErr) {
    Error err = std::move(*f.drawErr);
    f.drawErr.reset();
    return fail(std::move(err));
  }
  auto r = interpretMouseInput(e);
  if (!r) return r;
  // Interpreting may have flipped pages through callAuto or quickCallAuto, so the drawing page is
  // selected again before the caller goes on.
  e.V.SetPageOff();
  if (*r != 0) playFieldSound(e, fieldSound(f, *r));
  return r;
}

Result<std::int64_t> interpretMouseInput(Engine& e) {
  auto r = interpretMouseInputPaths(e);
  if (!r) return fail(r.error());
  // A letter that merely advances a sequence comes back with reset false, so its progress lasts
  // until the next key. Finished sequences, function keys and held-button choices ask for the
  // reset.
  if (r->reset && e.f.multiActive) e.f.clearMultiHotKeyOffsets();
  return r->r;
}

// Handles one source per call, and a waiting key comes first, so a press made at the same time is
// left for a later call. The second value of Interpreted asks the caller to clear multi-key
// progress.
Result<Interpreted> interpretMouseInputPaths(Engine& e) {
  FieldState& f = e.f;
  host::System& sys = *e.Sys;
  f.downMouseButton = -1;
  f.autoInputVariable = 0;
  host::MouseState m = sys.Mouse();
  checkMouseShapeAt(f, m.X, m.Y);
  if (auto k = sys.PopKey()) {
    // A hook that returns true has used the key up, and no field sees it.
    if (e.KeyHook && e.KeyHook(*k)) return Interpreted{0, true};
    if (!k->Paste.empty()) {
      paste(e, k->Paste);
      return Interpreted{0, true};
    }
    if (!k->Text.empty()) return Interpreted{0, true};  // system text input is for the lobby
    return interpretKey(e, biosWord(*k), m.X, m.Y);
  }
  if (int b = m.Buttons & 3; b != 0) return heldButton(e, b);
  if (sys.MouseBuffer()) return bufferedPress(e);
  // Reached only with no key, no button and no buffered press, so the next held button counts as a
  // new press and records its start position.
  f.pressedButton = false;
  return Interpreted{0, false};
}

// Advances every multi-key field that waits for this letter and returns the first one completed,
// or -1. A letter that does not fit leaves a field's progress alone; clearMultiHotKeyOffsets sets
// it back.
std::int64_t checkMultiHotKeyFields(FieldState& f, std::uint8_t letter) {
  for (std::int64_t i = 1; i < f.count; i++) {
    Field& x = at(f, i);
    if (x.Type != kind::MultiKey) continue;
    std::uint8_t next = 0;
    if (x.Progress >= 0 && x.Progress < static_cast<std::int64_t>(x.Multi.size()))
      next = static_cast<std::uint8_t>(x.Multi[static_cast<std::size_t>(x.Progress)]);
    if (next != letter) continue;
    x.Progress++;
    if (x.Progress == x.MultiLen) return i;
  }
  return -1;
}

// Tries function keys, then multi-key sequences, then single hot keys. A negative k is a
// function-key answer, a w of -1 marks a completed sequence, and a k of 0 means no field.
KeyMatch interpretKeyboardInput(FieldState& f, int word) {
  // The ten codes lie 0x100 apart, so F3 is 0x200 above F1 and gives -(2 + 1001) = -1003.
  if (int d = word - key::F1; d >= 0 && d <= 0x900 && (d & 0xFF) == 0)
    return {word, -(d / 256 + 1001)};
  if (int d = word - key::AltF1; d >= 0 && d <= 0x900 && (d & 0xFF) == 0)
    return {word, -(d / 256 + 1101)};
  if (f.multiActive) {
    std::int64_t done = checkMultiHotKeyFields(f, altLetter(word));
    if (done >= 0) return {-1, done};
  }
  // The low byte is the character: 0x1071 gives 0x71, the letter q, which is folded to Q below, so
  // letter hot keys must be stored in upper case. Keys without a character keep their whole code.
  int h = static_cast<std::int16_t>(word) % 256;
  if (h == 0) h = word;
  if (h >= 'a' && h <= 'z') h -= 'a' - 'A';
  // Slot 0 is never a field: after a saved table it can hold a moved slot
  // whose stale hot key would swallow the key, so the search starts at 1.
  std::int64_t k = 0;
  // While a text field is being edited, letters belong to the text and must not choose fields.
  if (f.activeInput == -1) {
    for (std::int64_t i = 1; i < f.count; i++) {
      if (at(f, i).Hotkey == h) {
        k = i;
        break;
      }
    }
  }
  // Without a hit the whole word goes back, because interpretKey compares it with codes such as
  // Escape and Enter.
  return {k > 0 ? h : word, k};
}

Result<Interpreted> interpretKey(Engine& e, int word, std::int64_t mx, std::int64_t my) {
  FieldState& f = e.f;
  f.lastKey = word;
  KeyMatch m = interpretKeyboardInput(f, word);
  if (m.w == 0 || m.k < 0 || m.w == -1) return Interpreted{m.k, true};
  // Cancel comes before the text-edit handling, so Escape reaches the abandonInput branch further
  // down only while cancelling is disabled.
  if (m.w == key::Escape && !f.MouseCancelDisabled) return Interpreted{result::Cancel, true};
  if (m.k > 0 && m.w == at(f, m.k).Hotkey) {
    // A hot key gives no position on the bar, so a slider does not react to one.
    if (at(f, m.k).Type == kind::Slider) return Interpreted{0, false};
    if (auto r = pushFieldDown(e, m.k, mx, my); !r) return fail(r.error());
    Field& x = at(f, m.k);
    applyToggle(x);
    // Plays one frame with the field drawn pressed; hidden and multi-key fields go without it.
    if (x.Type != kind::Hidden && x.Type != kind::MultiKey) {
      if (auto r = quickCallAuto(e); !r) return fail(r.error());
    }
    f.downMouseButton = -1;
    return Interpreted{m.k, false};
  }
  if (m.w == key::Enter || m.w == key::KeypadEnter) {
    // Enter during an edit commits the text and answers with the edited field. Its number is kept
    // first because activeInput is reset before the return.
    if (f.inputActive != 0) {
      std::int64_t edited = f.activeInput;
      if (f.activeInput >= 0) endInput(f, f.activeInput);
      if (auto r = quickCallAuto(e); !r) return fail(r.error());
      f.inputActive = 0;
      f.activeInput = -1;
      f.downMouseButton = -1;
      return Interpreted{edited, false};
    }
    // With no edit running, Enter acts as a click on the field under the pointer. Text fields
    // start an edit instead of being drawn pressed, and a slider is returned unchanged.
    std::int64_t c = scanField(e);
    if (c == 0) return Interpreted{0, false};
    std::int64_t type = at(f, c).Type;
    if (type == kind::TextInput) startInput(f, c);
    if (type != kind::Slider && type != kind::TextInput) {
      if (auto r = pushFieldDown(e, c, mx, my); !r) return fail(r.error());
      applyToggle(at(f, c));
    }
    if (auto r = quickCallAuto(e); !r) return fail(r.error());
    f.downMouseButton = -1;
    return Interpreted{c, false};
  }
  // Plus and minus step the slider under the pointer. Over anything else they fall through and are
  // typed into a running edit.
  if (m.w == key::Plus || m.w == key::Minus) {
    std::int64_t c = scanField(e);
    if (c != 0 && at(f, c).Type == kind::Slider) {
      if (m.w == key::Plus)
        incrementScrollBar(at(f, c));
      else
        decrementScrollBar(at(f, c));
      f.downMouseButton = -1;
      return Interpreted{c, false};
    }
  }
  std::int64_t r = 0;
  if (f.inputActive != 0) {
    if (m.w == key::Escape) {
      // Read before abandonInput ends the edit, so the answer still names the field.
      r = -f.activeInput;
      abandonInput(f);
    } else {
      // Gets the raw word, not the folded character, so lower-case letters stay lower case.
      typeKey(e, word);
    }
  }
  f.downMouseButton = -1;
  return Interpreted{r, false};
}

// Returns true when the press is used up by a help area, which holds even if no help function is
// set. The first area containing the point wins, and entries with ID -1 are skipped.
Result<bool> checkHelpList(FieldState& f, std::int64_t mx, std::int64_t my) {
  for (const HelpEntry& h : f.help) {
    if (h.ID == -1 || mx < h.X1 || mx > h.X2 || my < h.Y1 || my > h.Y2) continue;
    if (!f.helpFn) return true;
    if (auto r = f.helpFn(h.ID); !r) return fail(r.error());
    return true;
  }
  return false;
}

Result<Interpreted> heldButton(Engine& e, int b) {
  FieldState& f = e.f;
  host::System& sys = *e.Sys;
  // The answers are ignored: reading both buffers uses up the press handled here, so that
  // bufferedPress does not act on it again.
  auto dropPresses = [&] {
    sys.MouseBuffer();
    sys.MouseBuffer2();
  };
  if (b == 2 && f.helpActive) {
    host::MouseState m = sys.Mouse();
    auto used = checkHelpList(f, m.X, m.Y);
    // An error is tested together with a hit so that the press is dropped in both cases before
    // returning.
    if (!used || *used) {
      dropPresses();
      if (!used) return fail(used.error());
      return Interpreted{0, true};
    }
  }
  if (b == 2 && !f.MouseCancelDisabled) {
    // Frames go on until the right button is released, so the same hold does not cancel a second
    // screen.
    while (mouseButton(e) == 2) {
      if (auto r = quickCallAuto(e); !r) return fail(r.error());
    }
    dropPresses();
    return Interpreted{result::Cancel, false};
  }
  // Recorded once per press; pressedButton stays set across calls while the button is down.
  if (!f.pressedButton) {
    host::MouseState m = sys.Mouse();
    f.pressedButton = true;
    f.pressedX = m.X;
    f.pressedY = m.Y;
  }
  std::int64_t a = 0;
  std::int64_t x = 0, y = 0;
  // Follows the pointer until release, so the field under it at the end is the one chosen. Sliding
  // onto empty ground leaves a at 0 and ends the loop without a choice.
  while (mouseButton(e) != 0) {
    host::MouseState m = sys.Mouse();
    x = m.X;
    y = m.Y;
    checkMouseShapeAt(f, x, y);
    a = 0;
    // Without this flag a stays 0 and no press is dropped, which leaves the buffered press to
    // bufferedPress after release.
    if (f.DynamicFieldRefresh) {
      a = scanField(e);
      // Forgetting the pressed field makes pushFieldDown draw it again on each round instead of
      // returning early.
      f.downMouseButton = -1;
    }
    if (a == 0) break;
    if (at(f, a).Type != kind::TextInput) {
      if (auto r = pushFieldDown(e, a, x, y); !r) return fail(r.error());
      if (f.inputActive != 0) commitInput(f);
    } else if (f.activeInput != a) {
      ActivateInputField(f, a);
    }
    f.autoInputVariable = a;
    // Asked again because the button may have been released while the field was drawn.
    if (mouseButton(e) != 0) {
      if (auto r = callAuto(e); !r) return fail(r.error());
    }
    dropPresses();
  }
  // The auto function runs once more for a slider after release, while autoInputVariable still
  // names it; the reset must come after this call.
  if (f.autoInputVariable > 0 && f.autoInputVariable < f.count &&
      at(f, f.autoInputVariable).Type == kind::Slider) {
    if (auto r = invokeAuto(e); !r) return fail(r.error());
  }
  f.autoInputVariable = 0;
  if (a != 0) {
    dropPresses();
    f.LastButton = b;
    f.LastX = x;
    f.LastY = y;
    applyToggle(at(f, a));
    if (at(f, a).Type == 4) return fail("Push_Field_Down on field type 4 is not ported");
  }
  f.downMouseButton = -1;
  // The right button gets here only when cancelling is disabled, and then answers with the negated
  // number. Both buttons together answer 0.
  if (b == 1) return Interpreted{a, true};
  if (b == 2) return Interpreted{-a, true};
  return Interpreted{0, false};
}

// Handles a press that was over before this call. The field is looked up where the press happened,
// while help areas and the pointer region use the present mouse position.
Result<Interpreted> bufferedPress(Engine& e) {
  FieldState& f = e.f;
  host::System& sys = *e.Sys;
  host::Press p = sys.BufferedPress();
  int b = p.Buttons;
  host::MouseState m = sys.Mouse();
  if (b == 2 && f.helpActive) {
    auto used = checkHelpList(f, m.X, m.Y);
    if (!used || *used) {
      sys.MouseBuffer2();
      if (!used) return fail(used.error());
      return Interpreted{0, false};
    }
  }
  if (b == 2 && !f.MouseCancelDisabled) {
    sys.MouseBuffer2();
    return Interpreted{result::Cancel, true};
  }
  checkMouseShapeAt(f, m.X, m.Y);
  // Relies on checkMouseShapeAt just above, which picks the pointer region for the offset.
  std::int64_t a = fieldAt(f, p.X, p.Y, pointerOffset(f));
  if (a != 0 && at(f, a).Type != kind::TextInput) {
    f.autoInputVariable = a;
    if (auto r = pushFieldDown(e, a, p.X, p.Y); !r) return fail(r.error());
    if (auto r = quickCallAuto(e); !r) return fail(r.error());
  }
  if (a != 0) {
    Field& x = at(f, a);
    if (x.Type == kind::TextInput) {
      if (f.activeInput != a) startInput(f, a);
    } else {
      applyToggle(x);
      // Choosing another field commits a running edit, except for types 4 and 9, which leave it
      // open.
      if (x.Type != 4 && x.Type != 9 && f.inputActive != 0) commitInput(f);
    }
  }
  f.downMouseButton = -1;
  if (a != 0) {
    sys.MouseBuffer2();
    f.LastButton = b;
    f.LastX = p.X;
    f.LastY = p.Y;
  }
  f.autoInputVariable = 0;
  // Only the right button alone negates the answer; both buttons together count as a normal choice
  // here, unlike in heldButton.
  return Interpreted{b != 2 ? a : -a, false};
}

// Draws field n pressed and releases the one pressed before. Positions off the page, bad numbers
// and a field already pressed count as success without drawing.
Result<void> pushFieldDown(Engine& e, std::int64_t n, std::int64_t x, std::int64_t y) {
  FieldState& f = e.f;
  if (x < 0 || x >= 640 || y < 0 || y >= 480) return {};
  if (n == f.downMouseButton || n <= 0 || n >= f.count) return {};
  std::int64_t h = f.downMouseButton;
  if (h > 0 && h < f.count) {
    std::int64_t hk = at(f, h).Type;
    // A group stays drawn pressed while a field of another type is pushed, and list rows are not
    // redrawn as released.
    bool groupOverOther = hk == kind::Group && at(f, n).Type != kind::Group;
    if (!groupOverOther && hk != kind::ListRow) {
      if (auto r = drawField(e, h, false); !r) return r;
    }
  }
  f.downMouseButton = n;
  if (auto r = drawField(e, n, true); !r) return r;
  if (at(f, n).Type == 4) return fail("Push_Field_Down on field type 4 is not ported");
  e.Sys->WarpMouse(static_cast<int>(x), static_cast<int>(y));
  return {};
}

std::int64_t fieldAt(const FieldState& f, std::int64_t x, std::int64_t y, std::int64_t offset) {
  std::int64_t px = x + offset, py = y + offset;
  // The lowest number wins where fields overlap, so a field added earlier covers later ones.
  for (std::int64_t i = 1; i < f.count; i++) {
    const Field& c = f.fields[static_cast<std::size_t>(i)];
    if (!inRect(c, px, py)) continue;
    if (c.Type == kind::Circle) {
      // The classic distance test in 32-bit arithmetic.
      auto dx = static_cast<std::uint32_t>(x - c.CX), dy = static_cast<std::uint32_t>(y - c.CY);
      // Unsigned products wrap on overflow, where signed ones would be undefined. The result is
      // compared with the squared radius, so no root is needed.
      auto d2 = static_cast<std::int32_t>(dx * dx + dy * dy);
      if (d2 > static_cast<std::int32_t>(c.R2)) continue;
    }
    return i;
  }
  return 0;
}

std::int64_t scanField(Engine& e) {
  host::MouseState m = e.Sys->Mouse();
  // Must come before fieldAt, so that the offset belongs to the region the pointer is in now.
  checkMouseShapeAt(e.f, m.X, m.Y);
  return fieldAt(e.f, m.X, m.Y, pointerOffset(e.f));
}

// Reports the field under the pointer without pressing it. Inactive list rows count as no field,
// and a type not listed here is an error.
Result<std::int64_t> ScanInput(Engine& e) {
  FieldState& f = e.f;
  std::int64_t n = scanField(e);
  if (n == 0) return 0;
  Field& x = at(f, n);
  switch (x.Type) {
    case kind::ListRow:
      return x.Active != 0 ? n : 0;
    case kind::Grid: {
      bool gridHeld = f.downMouseButton > 0 && f.downMouseButton < f.count &&
                      at(f, f.downMouseButton).Type == kind::Grid;
      // The cell stays fixed while a grid is held down, and zero box sizes would divide by zero.
      // With X1 at 100 and boxes 20 wide, a mouse x of 145 gives column 45 / 20 = 2.
      if (!gridHeld && x.BoxW != 0 && x.BoxH != 0) {
        host::MouseState m = e.Sys->Mouse();
        if (x.GridX) *x.GridX = (m.X - x.X1) / x.BoxW;
        if (x.GridY) *x.GridY = (m.Y - x.Y1) / x.BoxH;
      }
      return n;
    }
    case 0:
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
    case 11:
    case 13:
    case 14:
    case kind::HiddenButton:
    case -1:
    case -2:
    case -3:
      return n;
    default:
      return failf("Scan_Input on field type {} is not ported", x.Type);
  }
}

std::int64_t checkMouseShapeAt(FieldState& f, std::int64_t mx, std::int64_t my) {
  f.pointerIndex = -1;
  std::int64_t image = 0;
  // Goes through the whole list without stopping, so the last matching region wins.
  for (std::size_t i = 0; i < f.mouseList.size(); i++) {
    const MouseRegion& r = f.mouseList[i];
    std::int64_t px = mx + r.Center, py = my + r.Center;
    if (px >= r.X1 && px <= r.X2 && py >= r.Y1 && py <= r.Y2) {
      f.pointerIndex = static_cast<std::int64_t>(i);
      image = r.Image;
    }
  }
  return image;
}

std::int64_t checkMouseShape(Engine& e) {
  host::MouseState m = e.Sys->Mouse();
  return checkMouseShapeAt(e.f, m.X, m.Y);
}

std::int64_t pointerOffset(const FieldState& f) { return f.PointerOffset(); }

std::span<const std::uint8_t> cursorImage(Engine& e) {
  std::int64_t k = checkMouseShape(e);
  const auto& images = e.f.mouseImages;
  // Images are numbered from 1 and take 576 bytes each, so image 3 starts at byte 1152. Without a
  // region, or with too few bytes, the result is empty; otherwise it points into mouseImages and
  // lasts only as long as that storage.
  if (k <= 0 || static_cast<std::int64_t>(images.size()) < 576 * k) return {};
  return std::span<const std::uint8_t>(images).subspan(static_cast<std::size_t>(576 * (k - 1)),
                                                       576);
}

// Plays one frame: the auto function draws, the pages flip, and the time since MarkTime is filled
// up to autoDelay. Without an auto function the pages flip with no timing.
Result<void> callAuto(Engine& e) {
  FieldState& f = e.f;
  if (f.autoActive && f.autoFn) {
    MarkTime(e);
    e.V.SetPageOff();
    if (auto r = f.autoFn.Run(); !r) return r;
    if (auto r = TogglePages(e); !r) return r;
    if (auto r = ReleaseTime(e, f.autoDelay); !r) return r;
  } else {
    if (auto r = TogglePages(e); !r) return r;
  }
  if (f.updateFn) f.updateFn();
  return {};
}

// Differs from callAuto in its fixed delay of 1, which applies even when no auto function is set.
Result<void> quickCallAuto(Engine& e) {
  FieldState& f = e.f;
  MarkTime(e);
  if (f.autoActive && f.autoFn) {
    e.V.SetPageOff();
    if (auto r = f.autoFn.Run(); !r) return r;
  }
  if (auto r = TogglePages(e); !r) return r;
  if (auto r = ReleaseTime(e, 1); !r) return r;
  if (f.updateFn) f.updateFn();
  return {};
}

// Runs the auto function alone, with no page flip and no waiting.
Result<void> invokeAuto(Engine& e) {
  if (e.f.autoActive && e.f.autoFn) return e.f.autoFn.Run();
  return {};
}

void findBarPosition(const FieldState& f, Field& field, std::int64_t mx, std::int64_t my) {
  std::int64_t offset = 0;
  // Uses the region found by the last checkMouseShapeAt; with none the offset is 0.
  if (f.pointerIndex >= 0 && f.pointerIndex < static_cast<std::int64_t>(f.mouseList.size()))
    offset = f.mouseList[static_cast<std::size_t>(f.pointerIndex)].Center;
  std::int64_t range = field.MaxValue - field.MinValue;
  std::int64_t value;
  // Vertical bars have their maximum at the top, so the distance is measured up from Y2.
  if (field.Vertical) {
    std::int64_t p = static_cast<std::int16_t>(my + offset);
    auto extent = static_cast<std::int16_t>(field.Y2 - field.Y1);
    if (p >= field.Y2)
      value = field.MinValue;
    else if (p <= field.Y1 || extent == 0)
      value = field.MaxValue;
    else
      value = field.MinValue + range * (field.Y2 - p) / extent;
  } else {
    std::int64_t p = static_cast<std::int16_t>(mx + offset);
    // An extent of 0 is caught below before it can divide. On a track from 100 to 200 with values
    // 0 to 10, position 155 gives 55 * 10 / 100 = 5.
    auto extent = static_cast<std::int16_t>(field.X2 - field.X1);
    if (p >= field.X2)
      value = field.MaxValue;
    else if (p <= field.X1 || extent == 0)
      value = field.MinValue;
    else
      value = field.MinValue + (p - field.X1) * range / extent;
  }
  // The valid range may be narrower than the track's, so the pointer can move on while the value
  // stays at its limit.
  if (value < field.MinValid) value = field.MinValid;
  if (value > field.MaxValid) value = field.MaxValid;
  if (field.Variable) *field.Variable = static_cast<std::int16_t>(value);
}

namespace {

// Moves a slider by step percent of its range, within its valid range. A
// slider without range (which the classic code divided by) does not move.
void stepScrollBar(Field& field, std::int64_t step) {
  std::int64_t range = field.MaxValue - field.MinValue;
  if (field.Variable == nullptr) return;
  if (range == 0) {
    logOnce("slider without range: + and - keys ignored");
    return;
  }
  // The value goes to whole percent and back, which drops fractions: 51 in a range of 0 to 200 is
  // 25 percent, and a step of 5 gives 30 percent, or 60.
  std::int64_t p = (*field.Variable - field.MinValue) * 100 / range + step;
  std::int64_t value = field.MinValue + p * range / 100;
  // Only the limit in the direction of the step is applied, and a result past the end of the range
  // lands on that limit.
  if (step > 0)
    value = p >= 101 ? field.MaxValid : std::min<std::int64_t>(value, field.MaxValid);
  else
    value = p < 0 ? field.MinValid : std::max<std::int64_t>(value, field.MinValid);
  *field.Variable = static_cast<std::int16_t>(value);
}

}  // namespace

void incrementScrollBar(Field& field) { stepScrollBar(field, 5); }

void decrementScrollBar(Field& field) { stepScrollBar(field, -5); }

}  // namespace starmantle::engine
