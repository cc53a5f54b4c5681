// Printing with the bitmap font: the unclipped, clipped and bitmap layouts,
// justification and the outline passes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_set>

#include "base/log.h"
#include "font/font.h"

namespace starmantle::font {

namespace {

// The shift of one outline pass from the text's own position.
struct Offset {
  int dx, dy;
};

// The outline passes of Shadow 1 to 5, in the order they are printed.
const std::vector<Offset>& shadowPattern(int shadow) {
  static const std::vector<Offset> patterns[6] = {
      {},
      {{1, 1}, {0, 1}, {1, 0}},
      {{-1, 0}, {-1, -1}, {0, -1}},
      {{1, 1}, {0, 1}, {1, 0}, {2, 2}, {1, 2}, {2, 1}},
      {{1, 1}, {0, 1}, {1, 0}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 1}},
      {{1, 1},
       {0, 1},
       {1, 0},
       {-1, 0},
       {-1, -1},
       {0, -1},
       {2, 2},
       {1, 2},
       {2, 1},
       {1, -1},
       {-1, 1},
       {2, 0},
       {0, 2}},
  };
  if (shadow < 0 || shadow > 5) return patterns[0];
  return patterns[shadow];
}

// Coordinates are 64-bit so that row * Stride cannot overflow. The size check is separate because
// Pix may hold fewer than H rows.
void plot(Target t, std::int64_t col, std::int64_t row, std::uint8_t v) {
  if (row < 0 || row >= t.H || col < 0 || col >= t.Stride) return;
  const std::int64_t i = row * t.Stride + col;
  if (i < static_cast<std::int64_t>(t.Pix.size())) t.Pix[static_cast<std::size_t>(i)] = v;
}

bool endsText(std::uint8_t b) { return b == 0 || b == 21; }

// When the variable STARMANTLE_TEXT_LOG names a file, every text printed is
// appended to it once a run, a line each, appended whole (O_APPEND) so that
// the runs of a test suite can share one log: what a check of the texts the
// screens show reads. Control bytes and line breaks become blanks.
void logPrinted(std::string_view text) {
  // The variable is read and the file opened once, on the first print; the descriptor then stays
  // open. An unset or empty variable and a failed open all give a negative fd, which turns logging
  // off.
  static const int fd = [] {
    const char* log = std::getenv("STARMANTLE_TEXT_LOG");
    if (log == nullptr || *log == 0) return -1;
    return ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }();
  if (fd < 0) return;
  std::string line;
  for (const char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    if (endsText(b)) break;
    line += b < 32 ? ' ' : c;
  }
  static std::mutex m;
  static std::unordered_set<std::string> seen;
  // The lock covers both the set and the write, so threads cannot both log the same line.
  const std::lock_guard lock(m);
  // Outline passes lay out the same text again and again; the set reduces them to one line.
  if (!seen.insert(line).second) return;
  line += '\n';
  [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
}

}  // namespace

// Falls back to style 0 without changing Style, so the value asked for still shows in error
// messages.
const Style& Printer::style() const {
  if (Style < 0 || Style >= kStyles) {
    logOnce("font: a style outside 0..5 was asked for; style 0 is used");
    return Font->Styles[0];
  }
  return Font->Styles[static_cast<std::size_t>(Style)];
}

// Copies the style's metrics into the printer, so the setters can change them without touching the
// font, which other printers may share. Earlier changes to spacing, line feed or space width are
// lost here.
void Printer::load(int s) {
  Style = s;
  const font::Style& st = style();
  widths_ = st.Widths;
  Spacing = st.HSpacing;
  vSpacing_ = st.VSpacing;
  height_ = st.Height;
  lineFeed_ = st.Height + st.VSpacing;
  loaded_ = true;
}

// Loads the metrics on first use. Setters call it before they write, since a later first load
// would overwrite their value. Once loaded, only load refreshes the copies, so a style change goes
// through SetStyle.
void Printer::cur() {
  if (!loaded_) load(Style);
}

void Printer::SetStyle(int s, const Colors& colours) {
  load(s);
  Normal = colours;
  Current = colours;
  Shadow = 0;
}

// Shadow is set last because SetStyle clears it.
void Printer::SetStyleShadow(int s, const Colors& colours, int shadow) {
  SetStyle(s, colours);
  Shadow = shadow;
}

void Printer::SetSpacing(int n) {
  cur();
  Spacing = n;
}

void Printer::SetVSpacing(int n) {
  cur();
  vSpacing_ = n;
}

void Printer::SetLF(int n) {
  cur();
  lineFeed_ = n;
  height_ = static_cast<std::int16_t>(style().Height + n);
}

void Printer::SetSpaceWidth(int w) {
  cur();
  widths_[32] = static_cast<std::uint8_t>(w);
}

int Printer::SpaceWidth() {
  cur();
  return widths_[32];
}

void Printer::SetOutlineColor(std::uint8_t outline, std::uint8_t alias) {
  OutlineColor = outline;
  AliasOutlineColor = alias;
}

// Writes the edge colour into all four sets, so it survives control bytes that replace Current
// with another set.
void Printer::SetAliasColor(std::uint8_t c) {
  Current[0] = c;
  Normal[0] = c;
  Highlight[0] = c;
  Special[0] = c;
}

int Printer::Height() {
  cur();
  return height_;
}

int Printer::LineFeed() {
  cur();
  return lineFeed_;
}

int Printer::VSpacing() {
  cur();
  return vSpacing_;
}

// Adds width and Spacing for each byte from 32 up, the last one included: two glyphs 5 wide with
// Spacing 1 give 12. Line breaks add nothing and do not restart the sum. The result is cut to a
// signed 16-bit value.
int Printer::Width(std::string_view text) {
  cur();
  int sum = 0;
  for (char ch : text) {
    const std::uint8_t b = static_cast<std::uint8_t>(ch);
    if (endsText(b)) break;
    if (b >= 32) sum += widths_[b] + Spacing;
  }
  return static_cast<std::int16_t>(sum);
}

// Shares the missing pixels among the spaces before the first line break or positioning byte, the
// leftmost taking the remainder. With justify 100, width 93 and 3 spaces, 7 pixels are missing:
// each is 2 and more is 1, so the spaces grow by 3, 2 and 2. Text already wide enough is left as
// it is.
Printer::Justify Printer::justification(std::string_view text, int justify) {
  Justify j;
  if (justify == 0) return j;
  int spaces = 0;
  for (char ch : text) {
    const std::uint8_t b = static_cast<std::uint8_t>(ch);
    if (b == 0 || b == 13 || b == 20 || b == 21 || b == 25 || b == 29) break;
    if (b == 32) ++spaces;
  }
  if (spaces == 0) return j;
  const int e = justify - Width(text);
  if (e <= 0) return j;
  j.spaces = spaces;
  j.each = e / spaces;
  j.more = e % spaces;
  return j;
}

// Walks the text once, keeping pen and row, and leaves drawing and clipping to glyphFn. Callers
// run cur() first because lineFeed_ and the widths must be loaded. An error from glyphFn ends the
// walk, and glyphs already drawn stay on the target.
template <class GlyphFn>
Result<int> Printer::layout(int x, int y, bool setColours, bool bitmap, std::string_view text,
                            int justify, GlyphFn&& glyphFn) {
  logPrinted(text);
  const Justify j = justification(text, justify);
  int pen = x;
  int row = y;
  int space = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t b = static_cast<std::uint8_t>(text[i]);
    switch (b) {
      case 0:
      case 21:
        return pen;
      case 1:
        // Outline passes come with setColours false, so control bytes cannot replace the outline
        // colours in Current.
        if (setColours) Current = Normal;
        continue;
      case 2:
      case 4:
        if (setColours) Current = Highlight;
        continue;
      case 3:
        if (setColours) Current = Special;
        continue;
      case 8:
        continue;
      case 13:
      case 20:
        // A bitmap layout holds a single line, so a line break ends it.
        if (bitmap) return pen;
        row += lineFeed_;
        pen = x;
        continue;
      case 25:
      case 29:
        if (bitmap || i + 1 >= text.size()) return pen;
        // The following byte is a column counted from x, not from the pen, and is consumed here so
        // that it is not drawn: 25 then 40 puts the pen at x + 40.
        pen = x + static_cast<std::uint8_t>(text[++i]);
        continue;
      default:
        break;
    }
    auto next = glyphFn(pen, row, b);
    if (!next) return next;
    pen = *next;
    // Spaces are numbered across the whole text; extra gives 0 for those beyond the counted ones,
    // so later lines are not stretched.
    if (b == 32) pen += j.extra(space++);
  }
  return pen;
}

const Printer::Dots& Printer::dotsOf(std::uint8_t b, std::size_t pos, int height) {
  // Holding cacheFont_ keeps the old font alive, so a new one cannot appear at the same address
  // and match by mistake. A new array is made instead of clearing the old, which copies of this
  // printer may still use.
  if (!dots_ || cacheFont_ != Font) {
    cacheFont_ = Font;
    dots_ = std::make_shared<std::array<std::array<Dots, 256>, kStyles>>();
  }
  Dots& d = (*dots_)[static_cast<std::size_t>(Style < 0 || Style >= kStyles ? 0 : Style)][b];
  if (d.read && d.pos == pos && d.height == height) return d;
  d = Dots{};
  d.read = true;
  d.pos = pos;
  d.height = height;
  const ByteSpan g = Font->glyphs();
  for (int row = 0; row < height; ++row) {
    std::int32_t col = 0;
    for (;;) {
      // Dots found so far are kept, so the caller can draw the partial glyph before it reports the
      // overrun.
      if (pos >= g.size()) {
        d.overrun = true;
        return d;
      }
      const std::uint8_t v = g[pos++];
      if (v == 0x80) break;
      // Bytes above 0x80 skip columns. The row 1, 0x82, 2, 0x80 gives colour 0 at column 0 and
      // colour 1 at column 3.
      if (v > 0x80) {
        col += v - 0x80;
        continue;
      }
      // Values 9 to 127 have no colour: they take a column and draw nothing.
      if (v - 1u < 8u) {
        d.dots.push_back(
            Dot{col, static_cast<std::int16_t>(row), static_cast<std::uint8_t>(v - 1)});
        // The first dot sets minCol outright; a minimum with the initial 0 would never rise above
        // 0.
        d.minCol = d.dots.size() == 1 ? col : std::min(d.minCol, col);
        d.maxCol = std::max(d.maxCol, col);
      }
      // A zero byte also ends up here without a dot, because v - 1u wraps to a large value.
      ++col;
    }
  }
  return d;
}

// Draws from the cached dots. A glyph whose offset lies past the data draws nothing but still
// advances the pen.
Result<int> Printer::glyph(Target t, int x, int y, std::uint8_t b) {
  const font::Style& st = style();
  const std::size_t pos = st.Offsets[b];
  if (pos < Font->glyphs().size()) {
    const Dots& d = dotsOf(b, pos, st.Height);
    const auto size = static_cast<std::int64_t>(t.Pix.size());
    // Taking at least one row keeps bottom from falling above y when Height is zero or negative.
    const std::int64_t bottom = static_cast<std::int64_t>(y) + std::max(st.Height, 1) - 1;
    if (y >= 0 && bottom < t.H && (bottom + 1) * t.Stride <= size &&
        static_cast<std::int64_t>(x) + d.minCol >= 0 &&
        static_cast<std::int64_t>(x) + d.maxCol < t.Stride) {
      // Every pixel of the glyph lies on the target.
      std::uint8_t* at = t.Pix.data() + static_cast<std::int64_t>(y) * t.Stride + x;
      // These writes have no checks of their own; they rely on the test above, with minCol and
      // maxCol bounding the columns.
      for (const Dot& p : d.dots) at[p.row * t.Stride + p.col] = Current[p.colour];
    } else {
      for (const Dot& p : d.dots) {
        // A row wholly on the target is written directly; any other goes
        // pixel by pixel through plot's checks.
        const std::int64_t py = static_cast<std::int64_t>(y) + p.row;
        const std::int64_t col = static_cast<std::int64_t>(x) + p.col;
        if (py >= 0 && py < t.H && (py + 1) * t.Stride <= size) {
          if (col >= 0 && col < t.Stride)
            t.Pix[static_cast<std::size_t>(py * t.Stride + col)] = Current[p.colour];
        } else {
          plot(t, col, py, Current[p.colour]);
        }
      }
    }
    if (d.overrun) return failf("glyph {} of style {} runs past the font data", b, Style);
  }
  // The advance uses the printer's own widths, so SetSpaceWidth takes effect here.
  return x + widths_[b] + Spacing;
}

// Decodes straight from the glyph data, leaving out skipRows rows and drawing the next ones from
// target row top. x is the glyph's unclipped left edge; firstCol and lastCol, both inclusive,
// limit what is written.
Result<void> Printer::draw16(Target t, std::uint8_t b, int x, int firstCol, int lastCol, int top,
                             int skipRows, int rows) {
  const ByteSpan g = Font->glyphs();
  const std::uint32_t off = style().Offsets[b];
  if (off >= g.size()) return {};
  // The classic reader indexes the glyph data through a signed 16-bit
  // position; past 0x7fff it would read before the data, so that fails here.
  std::int16_t pos = static_cast<std::int16_t>(off & 0xFFFF);
  auto next = [&]() -> Result<std::uint8_t> {
    if (pos < 0 || static_cast<std::size_t>(pos) >= g.size()) {
      return failWrap(fmt::format("style {} glyph {}", Style, b),
                      Error("glyph data offset past 0x7fff read through a 16-bit index"));
    }
    const std::uint8_t v = g[static_cast<std::size_t>(pos)];
    // After 0x7fff the position turns negative, and the next read fails.
    pos = static_cast<std::int16_t>(pos + 1);
    return v;
  };
  // Rows vary in length, so the skipped ones must be read through to their 0x80 end byte.
  for (int r = 0; r < skipRows; ++r) {
    for (;;) {
      auto v = next();
      if (!v) return fail(v.error());
      if (*v == 0x80) break;
    }
  }
  for (int r = 0; r < rows; ++r) {
    std::int64_t col = x;
    for (;;) {
      auto v = next();
      if (!v) return fail(v.error());
      if (*v == 0x80) break;
      if (*v > 0x80) {
        col += *v - 0x80;
        continue;
      }
      if (*v >= 1 && *v <= 8 && col >= firstCol && col <= lastCol) {
        const std::int64_t i = static_cast<std::int64_t>(top + r) * t.Stride + col;
        if (i >= 0 && i < static_cast<std::int64_t>(t.Pix.size())) {
          t.Pix[static_cast<std::size_t>(i)] = Current[*v - 1];
        }
      }
      ++col;
    }
  }
  return {};
}

// Glyphs well inside the window take the cached path through glyph; others are cut to it by
// draw16. Bytes from 129 up neither draw nor move the pen.
Result<int> Printer::clippedGlyph(Target t, int x, int y, std::uint8_t b, const Window& w) {
  if (b >= 129) return x;
  const int width = widths_[b];
  const int h = height_;
  if (x >= w.X1 && x + width <= w.X2 && y >= w.Y1 && y + h <= w.Y2) return glyph(t, x, y, b);
  int first = x;
  if (x < w.X1) {
    // Entirely left of the window: nothing is drawn, but the pen moves on so later glyphs can
    // enter it.
    if (w.X1 - x >= width) return x + width + Spacing;
    first = w.X1;
  }
  const int last = std::min(x + width - 1, w.X2);
  if (last < first) return x + width + Spacing;
  const int top = std::max(y, w.Y1);
  const int skip = y < w.Y1 ? w.Y1 - y : 0;
  // Y2 is inclusive, hence the + 1: a glyph 10 high at row 25 with Y2 = 30 keeps 6 rows, 25 to 30.
  const int reach = w.Y2 < top + h ? w.Y2 - top + 1 : h;
  const int rows = std::min(h, reach) - skip;
  if (rows > 0) {
    if (auto r = draw16(t, b, x, first, last, top, skip, rows); !r) return fail(r.error());
  }
  // The pen follows the last visible column. At x 98 with width 5 and X2 = 100 it becomes 101 +
  // Spacing, not 103 + Spacing.
  return first + (last - first + 1) + Spacing;
}

Result<int> Printer::String(Target t, int x, int y, bool setColours, std::string_view text,
                            int justify) {
  cur();
  return layout(x, y, setColours, false, text, justify,
                [&](int pen, int row, std::uint8_t b) { return glyph(t, pen, row, b); });
}

Result<int> Printer::ClippedString(Target t, int x, int y, bool setColours, const Window& w,
                                   std::string_view text, int justify) {
  cur();
  // Returning before layout means that control bytes in the text leave Current unchanged.
  if (y + height_ < w.Y1 || y > w.Y2) return x;
  return layout(x, y, setColours, false, text, justify,
                [&](int pen, int row, std::uint8_t b) { return clippedGlyph(t, pen, row, b, w); });
}

Result<void> Printer::StringToBitmap(Target t, int x, int y, bool setColours, std::string_view text,
                                     int justify) {
  cur();
  // Text wholly off the target is dropped before layout and counts as success.
  if (y > t.H || y + height_ < 1 || x > t.Stride || x + Width(text) < 1) return {};
  auto r = layout(x, y, setColours, true, text, justify,
                  [&](int pen, int row, std::uint8_t b) -> Result<int> {
                    const int w = widths_[b];
                    if (b <= 128) {
                      const int first = std::max(pen, 0);
                      const int last = std::min(pen + w - 1, t.Stride - 1);
                      const int top = std::max(row, 0);
                      const int skip = row < 0 ? -row : 0;
                      // Rows left below top: with H 20, top 15 and height 10, reach is 5.
                      const int reach = t.H - 1 < top + height_ ? t.H - top : height_;
                      const int rows = std::min(height_, reach) - skip;
                      if (first <= last && rows > 0) {
                        auto d = draw16(t, b, pen, first, last, top, skip, rows);
                        if (!d) return fail(d.error());
                      }
                    }
                    // The pen moves by the full width even when the glyph is cut or, above 128,
                    // not drawn.
                    return pen + Spacing + w;
                  });
  if (!r) return fail(r.error());
  return {};
}

// Prints the shifted outlines first so that the text lands on top. Shadow 1 at (10, 5) prints at
// (11, 6), (10, 6) and (11, 5), then at (10, 5).
template <class Pass>
Result<void> Printer::passes(int x, int y, Pass&& pass) {
  // A Shadow outside 1..5 has no pattern and prints like 0.
  const auto& pattern = shadowPattern(Shadow);
  if (!pattern.empty()) {
    Current[0] = AliasOutlineColor;
    std::fill(Current.begin() + 1, Current.end(), OutlineColor);
    noAlias_ = true;
    for (const Offset& o : pattern) {
      if (auto r = pass(x + o.dx, y + o.dy, false); !r) {
        // Cleared on failure too, so noAlias() is true only while outline passes run.
        noAlias_ = false;
        return r;
      }
    }
    // Without a pattern this is skipped, and the text starts in whatever colours the previous
    // print left in Current.
    Current = Normal;
  }
  noAlias_ = false;
  return pass(x, y, true);
}

Result<void> Printer::Display(Target t, int x, int y, std::string_view text, int justify) {
  return passes(x, y, [&](int px, int py, bool setColours) -> Result<void> {
    auto r = Clip ? ClippedString(t, px, py, setColours, *Clip, text, justify)
                  : String(t, px, py, setColours, text, justify);
    if (!r) return fail(r.error());
    return {};
  });
}

Result<void> Printer::DisplayToBitmap(Target t, int x, int y, std::string_view text, int justify) {
  return passes(x, y, [&](int px, int py, bool setColours) {
    return StringToBitmap(t, px, py, setColours, text, justify);
  });
}

Result<void> Printer::ToBitmap(Target t, int x, int y, std::string_view text) {
  return DisplayToBitmap(t, x, y, text, 0);
}

// A negative width becomes 0, which turns justification off.
Result<void> Printer::FullToBitmap(Target t, int x, int y, int width, std::string_view text) {
  return DisplayToBitmap(t, x, y, text, std::max(width, 0));
}

// A text 21 wide centred on x 100 starts at 90.
Result<void> Printer::CenteredToBitmap(Target t, int x, int y, std::string_view text) {
  return DisplayToBitmap(t, x - Width(text) / 2, y, text, 0);
}

// x is the last column covered, trailing Spacing included: width 20 at x 100 starts at 81.
Result<void> Printer::RightToBitmap(Target t, int x, int y, std::string_view text) {
  return DisplayToBitmap(t, x - Width(text) + 1, y, text, 0);
}

}  // namespace starmantle::font
