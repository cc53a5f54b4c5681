/*
 * Runs a modal list whose rows are ordinary entries of the engine's field table. GetListField adds
 * the rows and then the title, and polls until a row is chosen or the list is left. The caller's
 * variable links input to drawing: the polling loop stores the value of the row under the pointer
 * in it, and drawListField highlights the row whose value equals it. The colours, row keys and
 * exit flag are shared through FieldState.
 */
#include "engine/string_list.h"

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/keys.h"
#include "engine/text.h"

namespace starmantle::engine {

Result<std::int64_t> AddStringListField(Engine& e, std::int64_t x, std::int64_t y,
                                        std::int64_t width, std::string_view text,
                                        std::int16_t enabled, std::int16_t* variable,
                                        std::int16_t value, std::int64_t fillType,
                                        const std::array<std::int64_t, 4>& fill,
                                        std::string_view rowKey) {
  FieldState& f = e.f;
  if (f.count > MaxFields) return fail("Too many fields");
  std::int64_t height = e.text ? e.text->P.Height() : 0;
  std::int64_t style = e.text ? e.text->P.Style : 0;
  Field& row = f.add(true, kind::ListRow);
  row.X1 = x;
  // The box reaches one pixel above and below the glyphs: text at y 61 with height 9 gives 60 to
  // 71. drawListField adds the pixel back when it prints.
  row.Y1 = y - 1;
  row.X2 = x + width;
  row.Y2 = y + height + 1;
  row.Label = std::string(text);
  row.TextStyle = style;
  row.TextColors = f.listNormal;
  row.ListVar = variable;
  row.ListValue = value;
  row.Active = enabled;
  row.Hotkey = rowKey.empty() ? 0 : upperHotkey(static_cast<std::uint8_t>(rowKey.front()));
  row.FillType = fillType;
  row.Fill = fill;
  // The new field is the last one, so this is its index, by which input results refer to it.
  return f.count - 1;
}

Result<void> drawListField(Engine& e, const Field& row) {
  if (!e.text) return {};
  font::Printer& p = e.text->P;
  // Must come before the choices below, which replace the current colours for highlighted and
  // disabled rows.
  p.SetStyle(static_cast<int>(row.TextStyle), row.TextColors);
  // Highlighting wins over the disabled colours. The fill type is looked at only here, so the
  // title, which has type 0 but never matches its variable, draws without an error.
  if (row.ListVar != nullptr && *row.ListVar == row.ListValue) {
    if (row.FillType != ListFillHighlight)
      return failf("Gradient_Fill of list field fill type {} is not ported", row.FillType);
    p.Current = e.f.listHighlight;
  } else if (row.Active == 0) {
    p.Current = e.f.listSpecial;
  }
  return e.text->display(row.X1, row.Y1 + 1, row.Label, 0);
}

// Character i is the key of row i: with "1234567890QWERTYUIOP", q chooses row 10.
void SetListRowKeys(Engine& e, std::string keys) { e.f.ListRowKeys = std::move(keys); }
void SetListKeyOne(Engine& e, bool on) { e.f.ListKeyOne = on; }
// Only raises a flag. GetListField clears it on entry, so a call made before the list starts has
// no effect.
void ExitListField(Engine& e) { e.f.ExitListField = true; }

Result<std::int64_t> GetListField(Engine& e, std::int64_t x, std::int64_t y, std::int64_t width,
                                  std::string_view title, std::span<const std::string> rows,
                                  std::int16_t* variable, std::span<const std::uint8_t> enabled,
                                  std::int64_t fillType, const std::array<std::int64_t, 4>& fill) {
  if (!e.text) return fail("GetListField: the engine has no text printer");
  if (variable == nullptr) return fail("GetListField: no variable for the highlighted row");
  FieldState& f = e.f;
  font::Printer& p = e.text->P;

  f.ExitListField = false;
  f.listFieldOn = true;
  const std::int64_t delay = f.autoDelay;
  SetInputDelay(e, 1);  // the press that opened the list is not a choice
  ClearFields(e);

  const std::int64_t lineFeed = p.Height() + p.VSpacing();
  auto isEnabled = [&](std::size_t i) { return i >= enabled.size() || enabled[i] != 0; };

  std::size_t n = 0;
  std::int64_t firstEnabled = -1;
  // Afterwards n is the number of rows shown, which later bounds *variable.
  for (; n < rows.size() && !rows[n].empty(); ++n) {
    std::int16_t flag = n < enabled.size() ? enabled[n] : 1;
    if (flag != 0 && firstEnabled < 0) firstEnabled = static_cast<std::int64_t>(n);
    std::string key;
    if (n < f.ListRowKeys.size())
      key = f.ListRowKeys.substr(n, 1);
    else if (f.ListKeyOne)
      key = "1";
    // Row n is printed n + 1 line feeds below the title: with y 50 and a feed of 11, row 0 is at
    // 61 and row 2 at 83.
    auto added =
        AddStringListField(e, x, y + static_cast<std::int64_t>(n + 1) * lineFeed, width, rows[n],
                           flag, variable, static_cast<std::int16_t>(n), fillType, fill, key);
    if (!added) return fail(added.error());
  }

  p.SetStyle(p.Style, p.Normal);
  // The rows above were added with whatever listNormal held before, so they are given the
  // printer's colours now. The title is added later and picks them up itself.
  f.listNormal = p.Normal;
  f.listHighlight = p.Highlight;
  f.listSpecial = p.Special;
  for (std::int64_t i = 1; i < f.count; ++i)
    if (Field* s = f.slot(i); s != nullptr && s->Type == kind::ListRow)
      s->TextColors = f.listNormal;

  // The title is a row that never shows highlighted: its own variable
  // holds 0 and its value is 1.
  f.listTitleVar = 0;
  // Added after the rows, so that row i stays field i + 1; the results below rely on this.
  auto titleRow = AddStringListField(e, x, y, width, title, 1, &f.listTitleVar, 1, 0, {},
                                     f.ListKeyOne ? "1" : "");
  if (!titleRow) return fail(titleRow.error());
  const std::int64_t t = *titleRow;

  // With no row enabled every value lies below the first enabled row.
  if (firstEnabled < 0 || *variable < 0 || *variable >= static_cast<std::int64_t>(n) ||
      *variable < firstEnabled)
    *variable = static_cast<std::int16_t>(firstEnabled);

  for (;;) {
    MarkTime(e);
    auto r = GetInput(e);
    if (!r) return fail(r.error());
    // A negative input cancels and 0 means nothing happened. The title and disabled rows are
    // ignored, and the list keeps running.
    bool choice = *r != 0 && *r != t && (*r < 0 || isEnabled(static_cast<std::size_t>(*r - 1)));
    if (f.ExitListField || choice) {
      ClearFields(e);
      f.listFieldOn = false;
      // Field 1 is row 0. When the exit flag ends the list without input, 0 - 1 gives the same -1
      // as a cancel.
      return *r < 0 ? -1 : *r - 1;
    }
    e.V.SetPageOff();
    if (f.autoActive) {
      if (auto a = invokeAuto(e); !a) return fail(a.error());
    }
    auto s = ScanInput(e);
    if (!s) return fail(s.error());
    // Moving over a row highlights it without choosing it; the title leaves the highlight where it
    // was.
    if (*s > 0 && *s != t) {
      if (const Field* row = f.slot(*s); row != nullptr) *variable = row->ListValue;
    }
    if (auto tp = TogglePages(e); !tp) return fail(tp.error());
    if (auto rt = ReleaseTime(e, delay); !rt) return fail(rt.error());
  }
}

}  // namespace starmantle::engine
