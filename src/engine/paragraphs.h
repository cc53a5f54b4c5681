#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace starmantle::engine {

// The style group of the formatting printer: what a superscript saves and a
// break point restores as one piece.
struct StyleGroup {
  std::uint8_t Style = 0;
  std::uint8_t Remap = 0;  // the style's colours go through the picture remap table
  std::uint8_t Shadow = 0;
  std::uint8_t ColorNum = 0;
  std::uint8_t ColorMode = 0;   // 0 normal, 32 highlight, 64 special
  std::uint8_t WidthStyle = 0;  // the style whose widths measure characters
  std::int16_t GlyphHeight = 0;
  std::int16_t SpaceWidth = 0;
  std::int16_t LetterSpacing = 0;
};
static_assert(sizeof(StyleGroup) == 12);

// The tab table: a count and up to ten absolute x stops, ascending.
struct TabTable {
  std::int16_t Count = 0;
  std::array<std::int16_t, 10> Stops{};

  // Adds a stop when there is room; false when the table is full.
  bool add(std::int16_t x);
  void sort();
  void clear() { *this = TabTable{}; }
};
static_assert(sizeof(TabTable) == 22);

// The formatter's global block, in the classic layout. Only the box, the
// variable type codes and the two flags are read.
struct FormattedGlobal {
  std::int16_t BoxX1 = 0, BoxY1 = 0, BoxX2 = 0, BoxY2 = 0;
  std::array<std::uint8_t, 64> unused1{};
  std::array<std::uint8_t, 16> TypeCode{};
  std::array<std::uint8_t, 4> unused2{};
  std::uint8_t TestFlag = 0;
  std::uint8_t PluralFlag = 0;
};
static_assert(sizeof(FormattedGlobal) == 94);

// Variable type codes.
inline constexpr std::uint8_t VarSigned32 = 2;
inline constexpr std::uint8_t VarUnsigned16 = 3;
inline constexpr std::uint8_t VarSigned16 = 4;
inline constexpr std::uint8_t VarUnsigned8 = 5;
inline constexpr std::uint8_t VarSigned8 = 6;
inline constexpr std::uint8_t VarText = 1;  // read as unsigned 8-bit, never written

inline constexpr int VariableCount = 16;

// A variable bound to a caller's cell of a given width, or to a caller's text.
struct VarRef {
  enum class Kind : std::uint8_t { None, U8, I8, U16, I16, Text };
  Kind kind = Kind::None;
  void* cell = nullptr;               // U8..I16: the caller's cell
  const std::string* text = nullptr;  // Text: the caller's string
};

// The record that the paragraph printers share with the screens: the last
// measures, the tab stops, the box of the last formatted paragraph, and 16
// numbered variables that the formatting markup inserts, tests and sets.
// Screens bind the variables to their own cells; the bound cells must
// outlive the binding.
struct Paragraphs {
  Paragraphs() { ResetVariables(); }
  Paragraphs(const Paragraphs&) = delete;
  Paragraphs& operator=(const Paragraphs&) = delete;

  std::int16_t MaxHeight = 0;
  std::uint16_t MaxWidth = 0;
  TabTable Tabs;
  FormattedGlobal Global;
  std::array<std::int32_t, VariableCount> Variables{};
  std::array<std::int32_t*, VariableCount> VarPtr{};
  std::array<VarRef, VariableCount> varRef{};
  std::int16_t InsertCase = 0;  // 0 as written, 1 upper, 2 lower, 3 upper for the next letter
  std::array<std::uint8_t, 32> ordBuf{};
  std::array<std::uint8_t, 16> numBuf{};
  StyleGroup supSave;
  bool supSaved = false;
  std::uint16_t varIndex = 0;
  std::uint8_t lastFont = 0;
  std::uint8_t lastAttr = 0;

  // The value of variable i as its type code reads it; 0 above 15.
  std::int32_t getItem(std::uint32_t i) const;
  // Writes variable i in the width its type code or binding gives; false
  // when refused (i above 15, a type code outside 2..6, a text binding, no
  // cell).
  bool setItem(std::uint32_t i, std::int32_t value);
  // The bytes of variable i, cut at the first zero.
  std::string varString(std::uint32_t i) const;

  // Bindings. Each replaces an earlier binding of the variable.
  void SetVarSint(int i, std::int16_t* cell);
  void SetVarUint(int i, std::uint16_t* cell);
  void SetVarSbyte(int i, std::int8_t* cell);
  void SetVarUbyte(int i, std::uint8_t* cell);
  void SetVarText(int i, const std::string* text);
  // Binds variable i to a caller's 32-bit cell (type code 2).
  void SetVarLong(int i, std::int32_t* cell);
  // Sets variable i's own cell (after a reset it reads it).
  void SetVarValue(int i, std::int32_t value);

  // Every variable back to its own cell, value 0, type code 2.
  void ResetVariables();
  void ResetVariable(int i);

  // Clears the tab table, the global block and every binding, then resets
  // the variables.
  void InitializeFormatted();

  // The box of the last formatted paragraph.
  std::int16_t LastFormattedMaxHeight() const;
  std::int16_t LastFormattedMaxWidth() const;
};

}  // namespace starmantle::engine
