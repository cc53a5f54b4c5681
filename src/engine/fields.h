#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::engine {

// A colour set of the printer: glyph value v takes entry v - 1.
using ColorSet = std::array<std::uint8_t, 8>;

// The field table has 1,024 slots (the classic had 251, too few for the
// fleet screen of a big game: 572 stack icons, 72 stars and its controls);
// slot 0 is never a field. The add operations stop at MaxFields, the
// irregular buttons and multi-key fields may take the slot after it.
inline constexpr int FieldSlots = 1024;
inline constexpr int MaxFields = FieldSlots - 2;

// Field kinds.
namespace kind {
inline constexpr std::int64_t Button = 0;
inline constexpr std::int64_t Toggle = 1;
inline constexpr std::int64_t Locked = 2;
inline constexpr std::int64_t Group = 3;
inline constexpr std::int64_t Slider = 6;
inline constexpr std::int64_t Hidden = 7;
inline constexpr std::int64_t MultiKey = 8;
inline constexpr std::int64_t ListRow = 10;
inline constexpr std::int64_t TextInput = 11;
inline constexpr std::int64_t Grid = 12;
inline constexpr std::int64_t Irregular = 13;
inline constexpr std::int64_t Circle = 14;
inline constexpr std::int64_t HiddenButton = -1001;  // a button whose drawing is disabled
}  // namespace kind

// Returned by the clipped add operations for a field outside the window; it
// never matches a poll result.
inline constexpr std::int64_t OutsideHidden = -10000;
inline constexpr std::int64_t OutsideButton = -1000;

// One slot of the field table. Field numbers and every value marked signed
// are full 64-bit integers, so no field number wraps in a narrow store.
struct Field {
  std::int64_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::int64_t Type = 0;
  std::uint8_t Hotkey = 0;
  std::int64_t Sound = 0;
  std::string Label;
  gfx::Picture* Pic = nullptr;  // not owned: pictures live for the run
  bool FullStore = false;
  std::int64_t TextStyle = 0;
  ColorSet TextColors{};
  std::int64_t DrawX = 0, DrawY = 0;
  std::int64_t BoxW = 0, BoxH = 0;
  std::int64_t* GridX = nullptr;
  std::int64_t* GridY = nullptr;
  std::int16_t Value = 0;
  std::int16_t MinValid = 0, MaxValid = 0;
  std::int16_t* Variable = nullptr;
  std::int16_t MinValue = 0, MaxValue = 0;
  bool Vertical = false;
  std::string Multi;
  std::int64_t Progress = 0;
  std::int64_t MultiLen = 0;
  std::span<char> Str;  // the caller's buffer, written when an edit is committed
  std::int64_t MaxChars = 0;
  std::int64_t FillColor = 0;
  gfx::Picture* Marker = nullptr;
  std::int16_t ShadowMode = 0;
  bool Masked = false;
  bool Long = false;
  std::int16_t* ListVar = nullptr;
  std::int16_t ListValue = 0;
  std::int16_t Active = 0;
  std::int64_t FillType = 0;
  std::array<std::int64_t, 4> Fill{};
  std::int64_t CX = 0, CY = 0, R2 = 0;
};

// A saved field table (SaveFieldStats / RestoreFieldStats).
struct FieldStats {
  std::int64_t count = 1;
  std::int64_t inputDelay = 0;
  std::int64_t downMouseButton = -1;
  std::int64_t autoInputVariable = 0;
  std::vector<Field> fields;  // all 251 slots
};

struct HelpEntry {
  std::int64_t ID = -1;  // help record number, -1 none
  std::int64_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

struct MouseRegion {
  std::int64_t Image = 0;   // cursor image number, 0 no cursor
  std::int64_t Center = 0;  // hot-spot offset added to the pointer's x and y
  std::int64_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// One whole-screen region with cursor image 1.
std::vector<MouseRegion> defaultPointerList();
// The same region without a cursor.
std::vector<MouseRegion> hiddenPointerList();

// The screen's auto function: redraws its moving parts onto the off page.
struct AutoFunction {
  std::function<Result<void>()> fn;
  Result<void> Run() const;
  explicit operator bool() const { return static_cast<bool>(fn); }
};

struct FieldRectangle {
  std::int64_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// The engine's field and input state (member f of Engine).
struct FieldState {
  std::vector<Field> fields = std::vector<Field>(FieldSlots);
  std::int64_t count = 1;

  int lastKey = 0;
  std::int64_t inputDelay = 0;
  std::int64_t downMouseButton = -1;
  std::int64_t autoInputVariable = 0;
  bool autoActive = false;
  AutoFunction autoFn;
  std::int64_t autoDelay = 2;
  std::function<void()> updateFn;
  bool MouseCancelDisabled = false;
  bool DynamicFieldRefresh = true;
  bool drawFieldsEnabled = true;
  bool multiActive = false;
  std::int64_t outlineColor = 14;
  std::int64_t downX = 1, downY = -1;
  std::optional<Error> drawErr;  // of the field drawing, handed out by the next poll
  bool helpActive = false;
  std::vector<HelpEntry> help;
  std::function<Result<void>(std::int64_t id)> helpFn;
  bool pressedButton = false;
  std::int64_t pressedX = 0, pressedY = 0;
  std::int64_t LastButton = 0, LastX = 0, LastY = 0;
  std::vector<MouseRegion> mouseList = defaultPointerList();
  std::int64_t pointerIndex = -1;
  std::vector<std::uint8_t> mouseImages;  // 576-byte cursor images, numbered from 1

  // List rows (kept here for the string list field).
  ColorSet listNormal{}, listHighlight{}, listSpecial{};
  bool listFieldOn = false;
  std::string ListRowKeys;
  bool ListKeyOne = false;
  bool ExitListField = false;
  std::int16_t listTitleVar = 0;  // the list title's own variable, always 0

  // The text being edited.
  std::int64_t inputActive = 0;
  std::int64_t activeInput = -1;
  std::int64_t cursorOn = 0, cursorCount = 0;
  bool inputFirst = false;
  std::array<char, 264> cont{};

  // Slot n, or nullptr (logged once) when n names no slot.
  Field* slot(std::int64_t n);
  const Field* slot(std::int64_t n) const;

  std::int64_t FieldsCount() const { return count; }
  FieldRectangle FieldRect(std::int64_t n) const;
  void SetFieldHotKey(std::int64_t n, std::uint8_t key);
  void DisableDrawField(std::int64_t n);
  void EnableDrawField(std::int64_t n);
  void DisableDrawAllFields() { drawFieldsEnabled = false; }
  void EnableDrawAllFields() { drawFieldsEnabled = true; }
  bool DrawAllFields() const { return drawFieldsEnabled; }
  void MaskInputField(std::int64_t n);
  void LongInputField(std::int64_t n);
  void DisableCancel() { MouseCancelDisabled = true; }
  void EnableCancel() { MouseCancelDisabled = false; }
  bool CancelDisabled() const { return MouseCancelDisabled; }
  void DisableMousePressedFieldUpdate() { DynamicFieldRefresh = false; }
  void SetFieldOutlineColor(std::int64_t c) { outlineColor = c; }
  int LastKey() const { return lastKey; }
  std::int64_t AutoInput() const { return autoInputVariable; }

  void AssignAutoFunction(std::function<Result<void>()> fn, std::int64_t delay);
  void ActivateAutoFunction() { autoActive = true; }
  void DeactivateAutoFunction() { autoActive = false; }
  const AutoFunction& GetAutoFunction() const { return autoFn; }
  void PutAutoFunction(AutoFunction fn) { autoFn = std::move(fn); }
  void SetUpdateFunction(std::function<void()> fn) { updateFn = std::move(fn); }

  void SetHelpList(std::vector<HelpEntry> list);
  void DeactivateHelpList();
  const std::vector<HelpEntry>& HelpList() const { return help; }
  bool HelpActive() const { return helpActive; }
  void SetHelpActive(bool on) { helpActive = on; }
  void SetHelpFunc(std::function<Result<void>(std::int64_t id)> fn) { helpFn = std::move(fn); }

  const std::vector<MouseRegion>& MouseList() const { return mouseList; }
  std::int64_t PointerImage() const;
  std::int64_t PointerOffset() const;
  // The region the pointer was last found in, else the first one.
  const MouseRegion* pointerRegion() const;

  // The table part of ClearFields and ClearFieldsAbove (the press flags of
  // the host are cleared by the engine's forms).
  void clear();
  void clearAbove(std::int64_t n);
  // Moves the slots above the last field to the front and clears; the saved
  // table is returned.
  FieldStats save();
  void restore(const FieldStats& saved);
  // The slot the next add fills; an all-zero field of the kind when
  // fromTemplate. Callers check the limit first.
  Field& add(bool fromTemplate, std::int64_t type);

  // Multi-key progress back to 0 on every multi-key field.
  void clearMultiHotKeyOffsets();
};

}  // namespace starmantle::engine
