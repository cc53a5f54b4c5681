/*
 * Stores the tab stops and the sixteen numbered variables. A variable's value comes from a typed
 * binding in varRef or, when that holds Kind::None, from the 32-bit cell VarPtr names.
 * Global.TypeCode then decides how getItem reads the raw bits and whether setItem may write. The
 * binding functions set source and type code together, and ResetVariable points a variable back at
 * its own slot in Variables.
 */
#include "engine/paragraphs.h"

#include <algorithm>
#include <cstring>

namespace starmantle::engine {

bool TabTable::add(std::int16_t x) {
  // Count is a public field, so a negative value is refused along with a full table, which keeps
  // the index below within 0..9.
  if (Count < 0 || Count >= static_cast<std::int16_t>(Stops.size())) return false;
  Stops[static_cast<std::size_t>(Count++)] = x;
  return true;
}

void TabTable::sort() {
  // Sorts the filled stops alone; the zeros of unused slots would otherwise move in front of real
  // stops. The clamp keeps the range inside the array whatever Count holds.
  int n = std::clamp<int>(Count, 0, static_cast<int>(Stops.size()));
  std::sort(Stops.begin(), Stops.begin() + n);
}

namespace {

// Bytes a type code reads: 4 for signed 32-bit, 2 for the 16-bit codes, 1
// for the rest.
std::size_t widthOf(std::uint8_t code) {
  switch (code) {
    case VarSigned32:
      return 4;
    case VarUnsigned16:
    case VarSigned16:
      return 2;
    default:
      return 1;
  }
}

// The narrowing cast selects both the low bits and the sign: raw 0xFFFE is 65534 as VarUnsigned16
// but -2 as VarSigned16.
std::int32_t asType(std::uint32_t raw, std::uint8_t code) {
  switch (code) {
    case VarSigned32:
      return static_cast<std::int32_t>(raw);
    case VarUnsigned16:
      return static_cast<std::uint16_t>(raw);
    case VarSigned16:
      return static_cast<std::int16_t>(raw);
    case VarSigned8:
      return static_cast<std::int8_t>(raw);
    default:
      return static_cast<std::uint8_t>(raw);
  }
}

// The length n bounds the scan, so bytes that hold no zero are taken whole.
std::string cutAtZero(const void* p, std::size_t n) {
  const char* c = static_cast<const char*>(p);
  return std::string(c, strnlen(c, n));
}

}  // namespace

std::int32_t Paragraphs::getItem(std::uint32_t i) const {
  if (i >= VariableCount) return 0;
  std::uint8_t code = Global.TypeCode[i];
  const VarRef& r = varRef[i];
  std::uint32_t raw = 0;
  switch (r.kind) {
    case VarRef::Kind::U8:
    case VarRef::Kind::I8:
      // Signed cells are fetched unsigned as well, and asType restores the sign: an int8 of -3
      // arrives as 0xFD and code 6 turns it back into -3.
      raw = *static_cast<const std::uint8_t*>(r.cell);
      break;
    case VarRef::Kind::U16:
    case VarRef::Kind::I16:
      raw = *static_cast<const std::uint16_t*>(r.cell);
      break;
    case VarRef::Kind::Text: {
      // A text shorter than the type code needs reads zeros past its end.
      std::size_t n = std::min(widthOf(code), r.text->size());
      for (std::size_t k = 0; k < n; ++k)
        raw |= static_cast<std::uint32_t>(static_cast<std::uint8_t>((*r.text)[k])) << (8 * k);
      break;
    }
    case VarRef::Kind::None:
      if (VarPtr[i] != nullptr) raw = static_cast<std::uint32_t>(*VarPtr[i]);
      break;
  }
  return asType(raw, code);
}

bool Paragraphs::setItem(std::uint32_t i, std::int32_t value) {
  if (i >= VariableCount) return false;
  std::uint8_t code = Global.TypeCode[i];
  // Tested before the binding, so codes 0 and 1 refuse a write even when a typed cell is bound.
  if (code < VarSigned32 || code > VarSigned8) return false;
  const VarRef& r = varRef[i];
  switch (r.kind) {
    case VarRef::Kind::U8:
    case VarRef::Kind::I8:
      *static_cast<std::uint8_t*>(r.cell) = static_cast<std::uint8_t>(value);
      return true;
    case VarRef::Kind::U16:
    case VarRef::Kind::I16:
      *static_cast<std::uint16_t*>(r.cell) = static_cast<std::uint16_t>(value);
      return true;
    case VarRef::Kind::Text:
      return false;
    case VarRef::Kind::None:
      break;
  }
  std::int32_t* cell = VarPtr[i];
  if (cell == nullptr) return false;
  auto old = static_cast<std::uint32_t>(*cell);
  auto v = static_cast<std::uint32_t>(value);
  // Codes 3 and 4 replace the low 16 bits, 5 and 6 the low 8. Writing 7 with code 3 over
  // 0x1234FFFE leaves 0x12340007.
  std::uint32_t mask = code == VarSigned32 ? 0xFFFFFFFFu : code <= VarSigned16 ? 0xFFFFu : 0xFFu;
  *cell = static_cast<std::int32_t>((old & ~mask) | (v & mask));
  return true;
}

// The type code plays no part here: the binding's width alone sets how many bytes are taken.
std::string Paragraphs::varString(std::uint32_t i) const {
  if (i >= VariableCount) return {};
  const VarRef& r = varRef[i];
  switch (r.kind) {
    case VarRef::Kind::U8:
    case VarRef::Kind::I8:
      return cutAtZero(r.cell, 1);
    case VarRef::Kind::U16:
    case VarRef::Kind::I16:
      return cutAtZero(r.cell, 2);
    case VarRef::Kind::Text:
      return cutAtZero(r.text->data(), r.text->size());
    case VarRef::Kind::None:
      break;
  }
  if (VarPtr[i] == nullptr) return {};
  std::uint8_t bytes[4];
  auto v = static_cast<std::uint32_t>(*VarPtr[i]);
  // Low byte first, so 0x44434241 becomes "ABCD".
  for (int k = 0; k < 4; ++k) bytes[k] = static_cast<std::uint8_t>(v >> (8 * k));
  return cutAtZero(bytes, 4);
}

namespace {
bool inRange(int i) { return i >= 0 && i < VariableCount; }
}  // namespace

void Paragraphs::SetVarSint(int i, std::int16_t* cell) {
  if (!inRange(i)) return;
  // VarPtr keeps its old target, but getItem and setItem look at varRef first, so the typed cell
  // wins.
  varRef[i] = {VarRef::Kind::I16, cell, nullptr};
  Global.TypeCode[i] = VarSigned16;
}

void Paragraphs::SetVarUint(int i, std::uint16_t* cell) {
  if (!inRange(i)) return;
  varRef[i] = {VarRef::Kind::U16, cell, nullptr};
  Global.TypeCode[i] = VarUnsigned16;
}

void Paragraphs::SetVarSbyte(int i, std::int8_t* cell) {
  if (!inRange(i)) return;
  varRef[i] = {VarRef::Kind::I8, cell, nullptr};
  Global.TypeCode[i] = VarSigned8;
}

void Paragraphs::SetVarUbyte(int i, std::uint8_t* cell) {
  if (!inRange(i)) return;
  varRef[i] = {VarRef::Kind::U8, cell, nullptr};
  Global.TypeCode[i] = VarUnsigned8;
}

void Paragraphs::SetVarText(int i, const std::string* text) {
  if (!inRange(i)) return;
  varRef[i] = {VarRef::Kind::Text, nullptr, text};
  Global.TypeCode[i] = VarText;
}

void Paragraphs::SetVarLong(int i, std::int32_t* cell) {
  if (!inRange(i)) return;
  // Without this, an earlier typed or text binding would still hide the new 32-bit cell.
  varRef[i] = {};
  VarPtr[i] = cell;
  Global.TypeCode[i] = VarSigned32;
}

// Changes neither binding nor type code, so a variable bound elsewhere keeps reading its bound
// cell.
void Paragraphs::SetVarValue(int i, std::int32_t value) {
  if (inRange(i)) Variables[i] = value;
}

void Paragraphs::ResetVariable(int i) {
  if (!inRange(i)) return;
  Variables[i] = 0;
  // Points into this same object; a bytewise copy of the record would still refer to the source's
  // Variables.
  VarPtr[i] = &Variables[i];
  varRef[i] = {};
  Global.TypeCode[i] = VarSigned32;
}

void Paragraphs::ResetVariables() {
  for (int i = 0; i < VariableCount; ++i) ResetVariable(i);
}

void Paragraphs::InitializeFormatted() {
  Tabs.clear();
  Global = FormattedGlobal{};
  VarPtr.fill(nullptr);
  varRef.fill(VarRef{});
  // Must come last: the steps above leave null pointers and type code 0, which setItem refuses.
  ResetVariables();
}

std::int16_t Paragraphs::LastFormattedMaxHeight() const {
  // Box edges are inclusive, hence the + 1: rows 10..19 give 10, and a cleared box gives 1.
  return static_cast<std::int16_t>(Global.BoxY2 - Global.BoxY1 + 1);
}

std::int16_t Paragraphs::LastFormattedMaxWidth() const {
  return static_cast<std::int16_t>(Global.BoxX2 - Global.BoxX1 + 1);
}

}  // namespace starmantle::engine
