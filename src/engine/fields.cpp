/*
 * Keeps the table of screen fields and the input, help and pointer state around it. Slots 1 to
 * count - 1 hold the fields, so an empty table has count 1. Changes by field number go through
 * slot(), which turns away numbers outside the table. A popup brackets its own fields with save
 * and restore, and restore relies on the slot shift that save made.
 */
#include "engine/fields.h"

#include <algorithm>

#include "base/log.h"

namespace starmantle::engine {

std::vector<MouseRegion> defaultPointerList() { return {MouseRegion{1, 0, 0, 0, 639, 479}}; }

std::vector<MouseRegion> hiddenPointerList() { return {MouseRegion{0, 0, 0, 0, 639, 479}}; }

Result<void> AutoFunction::Run() const {
  if (!fn) return {};
  return fn();
}

Field* FieldState::slot(std::int64_t n) {
  // The bound is the table size, not count, so a number in the unused part still gets its slot.
  if (n < 0 || n >= FieldSlots) {
    logOnce("field number out of range: ignored");
    return nullptr;
  }
  return &fields[static_cast<std::size_t>(n)];
}

const Field* FieldState::slot(std::int64_t n) const {
  return const_cast<FieldState*>(this)->slot(n);
}

FieldRectangle FieldState::FieldRect(std::int64_t n) const {
  const Field* f = slot(n);
  if (f == nullptr) return {};
  return {f->X1, f->Y1, f->X2, f->Y2};
}

void FieldState::SetFieldHotKey(std::int64_t n, std::uint8_t key) {
  if (Field* f = slot(n)) f->Hotkey = key;
}

void FieldState::DisableDrawField(std::int64_t n) {
  Field* f = slot(n);
  if (f == nullptr) return;
  // Button is 0 and has no negative, so it gets a kind of its own. Toggle, Locked and Group are
  // negated, so Locked 2 becomes -2. Other kinds stay as they are, and a second call changes
  // nothing.
  if (f->Type == kind::Button)
    f->Type = kind::HiddenButton;
  else if (f->Type >= kind::Toggle && f->Type <= kind::Group)
    f->Type = -f->Type;
}

void FieldState::EnableDrawField(std::int64_t n) {
  Field* f = slot(n);
  if (f == nullptr) return;
  if (f->Type == kind::HiddenButton)
    f->Type = kind::Button;
  else if (f->Type >= -kind::Group && f->Type <= -kind::Toggle)
    f->Type = -f->Type;
}

void FieldState::MaskInputField(std::int64_t n) {
  if (Field* f = slot(n)) f->Masked = true;
}

void FieldState::LongInputField(std::int64_t n) {
  if (Field* f = slot(n)) f->Long = true;
}

void FieldState::AssignAutoFunction(std::function<Result<void>()> fn, std::int64_t delay) {
  autoFn.fn = std::move(fn);
  // Unlike PutAutoFunction, assigning also switches the function on and sets its delay.
  autoActive = true;
  autoDelay = delay;
}

void FieldState::SetHelpList(std::vector<HelpEntry> list) {
  help = std::move(list);
  helpActive = true;
}

void FieldState::DeactivateHelpList() {
  help.clear();
  helpActive = false;
}

const MouseRegion* FieldState::pointerRegion() const {
  if (mouseList.empty()) return nullptr;
  // An index of -1, or one beyond a list that has since become shorter, falls back to region 0.
  bool found = pointerIndex >= 0 && pointerIndex < static_cast<std::int64_t>(mouseList.size());
  return &mouseList[found ? static_cast<std::size_t>(pointerIndex) : 0];
}

std::int64_t FieldState::PointerImage() const {
  const MouseRegion* r = pointerRegion();
  return r ? r->Image : 0;
}

std::int64_t FieldState::PointerOffset() const {
  const MouseRegion* r = pointerRegion();
  return r ? r->Center : 0;
}

void FieldState::clear() {
  // Only the count drops: the slots keep their contents, and an add without a template can pick
  // them up.
  count = 1;
  inputDelay = 0;
  downMouseButton = -1;
  autoInputVariable = 0;
  multiActive = false;
  inputActive = 0;
  activeInput = -1;
}

void FieldState::clearAbove(std::int64_t n) {
  // Field n is the last one kept, so n = 3 gives count 4. The clamp keeps slot 0 reserved and the
  // count within the table.
  count = std::clamp<std::int64_t>(n + 1, 1, FieldSlots);
  downMouseButton = -1;
}

FieldStats FieldState::save() {
  FieldStats s{count, inputDelay, downMouseButton, autoInputVariable, fields};
  // The unused slots above the last field move to the front: slots that add
  // operations do not fully reset keep what an earlier field left there, and
  // the classic table kept them across popups this way.
  auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, FieldSlots));
  // With count 6, slot 7 lands in slot 1 and the last 6 slots become default fields.
  std::vector<Field> moved(FieldSlots);
  std::move(fields.begin() + static_cast<std::ptrdiff_t>(n), fields.end(), moved.begin());
  fields = std::move(moved);
  clear();
  return s;
}

void FieldState::restore(const FieldStats& saved) {
  auto c = static_cast<std::size_t>(std::clamp<std::int64_t>(saved.count, 0, FieldSlots));
  std::vector<Field> aside = std::move(fields);
  fields = saved.fields;
  fields.resize(FieldSlots);
  // Reverses the shift in save: with a saved count of 6, slot 7 comes back from aside slot 1. The
  // spare slots thus keep what the popup left in them, not the saved copies.
  for (std::size_t i = c; i < FieldSlots; i++) fields[i] = std::move(aside[i - c]);
  count = std::clamp<std::int64_t>(saved.count, 1, FieldSlots);
  inputDelay = saved.inputDelay;
  downMouseButton = saved.downMouseButton;
  autoInputVariable = saved.autoInputVariable;
}

Field& FieldState::add(bool fromTemplate, std::int64_t type) {
  Field& f = fields[static_cast<std::size_t>(count)];
  // Without a template, only the type is replaced here.
  if (fromTemplate) f = Field{};
  f.Type = type;
  count++;
  return f;
}

void FieldState::clearMultiHotKeyOffsets() {
  for (std::int64_t i = 0; i < count; i++) {
    Field& f = fields[static_cast<std::size_t>(i)];
    if (f.Type == kind::MultiKey) f.Progress = 0;
  }
}

}  // namespace starmantle::engine
