#include "engine/formatted.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>

#include "engine/video.h"

namespace starmantle::engine {

namespace {

// These texts end the paragraph with an error instead of a stop position; failWith() keeps the
// first one raised.
constexpr const char* kReadPast = "formatted paragraph: read past the end of the string";
constexpr const char* kRecordOutside =
    "formatted paragraph: character record outside the line buffer";
constexpr const char* kDeadFrame =
    "formatted paragraph: function O continues on a dead stack frame";
constexpr const char* kInvalidStyle = "formatted paragraph: invalid font style";
constexpr const char* kJustifyHang =
    "formatted paragraph: full justification cannot advance (the original hangs)";

// Limits on the characters of one line, the inserted texts open at once, and the font styles,
// which are numbered 0 to 5.
constexpr int kRecords = 150;
constexpr int kNesting = 10;
constexpr int kStyles = 6;

// Baselines of the six styles: a font change moves the line by their
// difference so that glyphs of different sizes share a baseline.
constexpr std::array<int, kStyles> kBaseline = {5, 7, 10, 11, 14, 19};

// The item-argument table as the classic keeps it: 256 bytes as hex digits.
// An entry of the digit "0" marks an item without an argument.
constexpr std::string_view kItemArgumentHex =
    "3131313131313131313131313131313131313131313131313131313131313131"
    "3131313131313131313131313131313131313131313131313131313131313131"
    "3131313131303130313131313131313131303030303131313131313131313131"
    "3131313131313131313131313131313131313131313131313131313131313131"
    "3131313131313131313131313131313131313131313131313131313131313131"
    "3131313131313131313131313131313131313131313131313130313131313131"
    "3130313131313131313131313131313131313131313131313131313131313131"
    "3131313131313131313131313131313131313131313131313131313131313131";

// Returns the digit's value, or -1 for a character that is not a hex digit.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes a constant hex text; a bad digit is a fault of the program.
std::array<std::uint8_t, 256> mustHex(std::string_view hex) {
  if (hex.size() != 512) throw Fatal("mustHex: the item-argument table needs 512 digits");
  std::array<std::uint8_t, 256> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    int hi = hexDigit(hex[2 * i]);
    int lo = hexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) throw Fatal("mustHex: bad digit in the item-argument table");
    // Two digits make one byte: "30" gives 3 * 16 + 0 = 48, the character '0' that
    // itemTakesArgument() compares with.
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

// The table is decoded once, on first use, so a malformed constant throws from the first lookup.
const std::array<std::uint8_t, 256>& itemArguments() {
  static const std::array<std::uint8_t, 256> table = mustHex(kItemArgumentHex);
  return table;
}

// These take an int so that the 0 and -1 of peek() can be passed in and match none of the ranges.
bool isDigit(int b) { return b >= '0' && b <= '9'; }
bool isLower(int b) { return b >= 'a' && b <= 'z'; }
bool isUpper(int b) { return b >= 'A' && b <= 'Z'; }

// A text ends at its first zero byte. The result is a view of the same storage, which must outlive
// it.
std::string_view cutAtZero(std::string_view s) {
  auto z = s.find('\0');
  return z == std::string_view::npos ? s : s.substr(0, z);
}

// One placed character of the line being built.
struct Record {
  // Since positions are stored as differences, adding to the first dx moves the whole line, and
  // adding to a later one pushes that character and those after it to the right. Characters at x
  // 10 and 18 are stored as 10 and 8.
  std::int16_t dx = 0;  // from the previous character's x; the first is absolute
  std::int16_t y = 0;
  std::uint8_t style = 0;  // style number, bit 7 for a remapped style
  std::uint8_t color = 0;  // shadow kind in the low bits, colour mode in bits 5 and 6
  std::uint8_t colorNum = 0;
  std::uint8_t ch = 0;
};

// The text being read and the texts suspended under it.
struct Reading {
  // A view of either the caller's text or a string held in inserted_.
  std::string_view text;
  std::size_t pos = 0;
  int depth = 0;
  // The first depth entries are in use; each holds a suspended text and the position at which
  // reading resumes.
  std::array<std::pair<std::string_view, std::size_t>, kNesting> stack{};
};

// The line state that a break point saves and restores.
struct LineState {
  // The records themselves are not saved. Placing only appends to them, so those before the break
  // are still intact and restoring nChars is enough to drop the later ones.
  int cursorX = 0;
  int lastRight = 0;
  int nChars = 0;
  int nSpaces = 0;
  int vShift = 0;
  int lineY = 0;
  int lineFeed = 0;
  int lowestY = 0;
  std::int16_t insertCase = 0;
  StyleGroup group;
};

// The latest place where the line may be broken. A newer break replaces the older one, so a line
// is cut as late as it can be.
struct Break {
  bool recorded = false;
  bool soft = false;
  Reading reading;
  LineState line;
  Record hyphen;  // the record a soft-hyphen break reserves
};

// How a line ended, which decides its justification.
enum class LineEnd { Wrap, Break, Segment, Down };

// One argument of a function. A leading sign makes it relative: "+5" adds 5 to the current value,
// while "5" sets it. A sign without digits counts as a relative 0, not as empty.
struct Arg {
  bool empty = true;
  bool relative = false;
  long value = 0;
};

// One object formats one paragraph. The methods report trouble through err_ rather than a return
// value, so code that calls a reading or printing method has to check failed() before it goes on.
// done_ marks the regular end, either of the text or of the page.
class Formatter {
 public:
  Formatter(const FormattedContext& ctx, const font::Target* target, bool draw)
      : ctx_(ctx), p_(ctx.printer), para_(ctx.para), target_(target), draw_(draw) {}

  // Justification 1 moves a line to the right, 2 centres it and 3 spreads wrapped lines over the
  // full width; other values leave it at the left.
  Result<FormattedStop> run(int x, int y, int width, std::string_view text, int justification);

 private:
  // Reading.
  int peek();  // the byte at the read position, 0 at the end, -1 past it (error recorded)
  bool atEnd() const { return r_.pos >= r_.text.size(); }
  void endOfText();
  void insert(std::string s);
  int argDigit();  // 0..15, or -1 when the next byte is not one
  Arg readArg();
  void skipSpaces();

  // Interpretation.
  void interpret();
  bool functionCall();  // false when the call stopped at the end of the text
  void runFunction(int letter, int& last);
  void applyFunction(int fn, const Arg& a, int index);
  void layoutValue(int letter);
  void item(int letter);
  void test(int letter);
  void reset(int flags);
  void justificationChange(int b);

  // Layout.
  bool setLimits();
  void startLine();
  void recomputeLimits();
  bool move(int d);
  void newLine(int feed, LineEnd end);
  void place(int c);
  void recordBreak(bool soft, bool space);
  void restoreBreak();
  void finishLine(LineEnd end);
  void justifyFull(int extra);
  void printLine();
  void changeFont(int s, bool remap);
  void applyStyleByte(std::uint8_t style);
  void setColorsByMode(std::uint8_t mode);
  void drawGlyph(int x, int y, std::uint8_t ch);
  void putGlyph(int x, int y, std::uint8_t ch);

  int widthOf(int style, int c) const;
  const font::Style& style(int s) const;
  LineState saveLine() const;
  void loadLine(const LineState& s);
  void failWith(const char* message);
  bool failed() const { return err_.has_value(); }

  const FormattedContext& ctx_;
  font::Printer& p_;
  Paragraphs& para_;
  // Null means that the glyphs go to the current video page.
  const font::Target* target_;
  // When false, layout, bounding box and stop position are still worked out, but no glyph is
  // drawn.
  bool draw_;

  std::optional<Error> err_;
  bool done_ = false;
  // A deque, because adding to its end leaves the existing strings where they are. The views in
  // Reading and in a saved Break point into them, and a vector would move them as it grows.
  std::deque<std::string> inserted_;  // inserted texts live for the whole paragraph
  Reading r_;

  // Geometry.
  int leftEdge_ = 0, rightEdge_ = 0, top_ = 0, bottom_ = 479, width_ = 0;
  // lowestY_ is the largest y at which a line may start. lineFeed_ leads to the next line,
  // paraFeed_ to the next paragraph after code 12.
  int lowestY_ = 0, lineY_ = 0, lineFeed_ = 0, paraFeed_ = 0;
  // The indent is added to the left margin on the first line of a paragraph; it may be negative.
  int indent_ = 0, rightMargin_ = 0, leftMargin_ = 0;
  int justification_ = 0;
  // Set at the start and again by codes 10 and 12; it makes setLimits() apply the indent.
  bool firstLine_ = true;

  // The line.
  int cursorX_ = 0, lineStart_ = 0, lineLimit_ = 0, lastRight_ = 0, prevX_ = 0;
  // vShift_ is how far the whole line must still be lowered when it is finished, because something
  // on it was placed higher than the line's start.
  int nChars_ = 0, nSpaces_ = 0, vShift_ = 0;
  // True until a character is placed. It lets the first character of a line through even if it is
  // too wide, so that each line uses up some text.
  bool atLineStart_ = true;
  StyleGroup group_;
  Break brk_;
  std::array<Record, kRecords> rec_{};
  // Until the first character is printed, lastAttr and lastFont in para_ may stem from an earlier
  // paragraph and say nothing about the printer's state.
  bool printedAny_ = false;
};

void Formatter::failWith(const char* message) {
  if (!err_) err_ = Error(message);
}

// The index is not checked here; callers keep it within 0 to kStyles - 1.
const font::Style& Formatter::style(int s) const {
  return p_.Font->Styles[static_cast<std::size_t>(s)];
}

int Formatter::widthOf(int s, int c) const { return style(s).Widths[static_cast<std::uint8_t>(c)]; }

// The position just after the last byte acts as a terminator. Peeking there is allowed, but code
// that steps over the 0 gets the error on its next peek.
int Formatter::peek() {
  if (r_.pos < r_.text.size()) return static_cast<std::uint8_t>(r_.text[r_.pos]);
  if (r_.pos == r_.text.size()) return 0;
  failWith(kReadPast);
  return -1;
}

void Formatter::skipSpaces() {
  while (peek() == ' ') ++r_.pos;
}

// The end of the text being read: back to the inserting text, or the end of
// the paragraph.
void Formatter::endOfText() {
  // A case change ends with the text being read. Item Q followed by an item that inserts a string
  // therefore puts that string in capitals and leaves the text after it alone.
  para_.InsertCase = 0;
  if (r_.depth > 0) {
    --r_.depth;
    r_.text = r_.stack[static_cast<std::size_t>(r_.depth)].first;
    r_.pos = r_.stack[static_cast<std::size_t>(r_.depth)].second;
    return;
  }
  // The last line counts as a break and not as a wrap, so full justification does not stretch it.
  finishLine(LineEnd::Break);
  done_ = true;
}

void Formatter::insert(std::string s) {
  // With kNesting texts already suspended the new one is dropped without an error. This also ends
  // strings that keep inserting themselves.
  if (r_.depth >= kNesting) return;
  inserted_.push_back(std::move(s));
  // The caller has already consumed the item's bytes, so reading resumes after the item and does
  // not insert it again.
  r_.stack[static_cast<std::size_t>(r_.depth)] = {r_.text, r_.pos};
  ++r_.depth;
  r_.text = cutAtZero(inserted_.back());
  r_.pos = 0;
}

// Reads one hex digit, so 'C' or 'c' gives 12. A byte that is not a digit is consumed as well; the
// end of the text is not.
int Formatter::argDigit() {
  skipSpaces();
  int b = peek();
  if (b <= 0) return -1;  // the end of the text is not consumed
  ++r_.pos;
  if (isDigit(b)) return b - '0';
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  return -1;
}

Arg Formatter::readArg() {
  Arg a;
  // Codes 9 to 13 count as plain white space here and lose their tab and line meaning.
  for (int b = peek(); b == ' ' || (b >= 9 && b <= 13); b = peek()) ++r_.pos;
  int b = peek();
  bool negative = false;
  if (b == '+' || b == '-') {
    a.relative = true;
    a.empty = false;
    negative = b == '-';
    ++r_.pos;
  }
  for (b = peek(); isDigit(b); b = peek()) {
    a.empty = false;
    // Further digits are read but ignored once the value has reached 100000000. The largest
    // possible result is 999999999, which fits a 32-bit long.
    if (a.value < 100000000) a.value = a.value * 10 + (b - '0');
    ++r_.pos;
  }
  if (negative) a.value = -a.value;
  // The argument's text runs on over digits, signs, spaces and zeros, so a
  // call left open at the end of the text reads past it.
  for (b = peek(); isDigit(b) || b == '+' || b == '-' || b == ' ' || b == 0; b = peek()) ++r_.pos;
  return a;
}

Result<FormattedStop> Formatter::run(int x, int y, int width, std::string_view text,
                                     int justification) {
  // The style indexes the font's table below, so it has to be checked first.
  if (p_.Style < 0 || p_.Style >= kStyles) return fail(kInvalidStyle);
  const font::Style& st = style(static_cast<int>(p_.Style));
  group_.Style = static_cast<std::uint8_t>(p_.Style);
  group_.WidthStyle = group_.Style;
  group_.Shadow = static_cast<std::uint8_t>(p_.Shadow);
  group_.GlyphHeight = st.Height;
  group_.LetterSpacing = st.HSpacing;
  group_.SpaceWidth = st.Widths[' '];
  // Works out the colour mode from the printer's present colours: 0 if they equal the normal ones,
  // 32 for highlight, 64 otherwise. One entry that is the same in normal and highlight is enough
  // to give 64.
  if (p_.Current == p_.Normal) {
    group_.ColorMode = 0;
  } else {
    bool highlight = true;
    for (std::size_t i = 0; i < p_.Current.size(); ++i)
      if (p_.Current[i] == p_.Normal[i] || p_.Current[i] != p_.Highlight[i]) highlight = false;
    group_.ColorMode = highlight ? 32 : 64;
  }

  r_.text = cutAtZero(text);
  leftEdge_ = x;
  // The right edge is inclusive: x 10 and width 100 give 109.
  rightEdge_ = x + width - 1;
  top_ = y;
  width_ = width;
  lineY_ = y;
  // The page has 480 rows, so a style 12 high can start no lower than 468.
  lowestY_ = 480 - st.Height;
  lineFeed_ = st.Height + st.VSpacing;
  paraFeed_ = lineFeed_;
  justification_ = justification;

  while (!setLimits()) {
    if (++lineY_ > lowestY_) return FormattedStop{std::string(r_.text), r_.pos};
  }
  startLine();

  // The box starts at the paragraph's corner with its far side at 0, and printLine() widens it
  // with each character.
  para_.Global.BoxX1 = static_cast<std::int16_t>(x);
  para_.Global.BoxY1 = static_cast<std::int16_t>(y);
  para_.Global.BoxX2 = 0;
  para_.Global.BoxY2 = 0;

  // Printing switches styles, colours and shadow, so the printer is copied and put back even when
  // the paragraph fails.
  font::Printer saved = p_;
  interpret();
  p_ = saved;

  if (err_) return fail(*err_);
  ctx_.video.AddSquare(para_.Global.BoxX1, para_.Global.BoxY1, para_.Global.BoxX2,
                       para_.Global.BoxY2);
  // If the page ran out, pos tells where the unread text begins. When that happened inside an
  // inserted text, text is that insert and not the caller's string.
  return FormattedStop{std::string(r_.text), r_.pos};
}

void Formatter::interpret() {
  while (!done_ && !failed()) {
    int b = peek();
    if (b < 0) return;
    if (b == 0) {
      endOfText();
      continue;
    }
    // The byte is consumed before it is handled, which is why place() steps back by one to leave a
    // character for the next line.
    ++r_.pos;
    if (b >= 32) {
      int c = b;
      // Case 3 capitalises like case 1, but place() switches it off after the first letter.
      if ((para_.InsertCase == 1 || para_.InsertCase == 3) && isLower(c)) c -= 32;
      if (para_.InsertCase == 2 && isUpper(c)) c += 32;
      place(c);
      continue;
    }
    switch (b) {
      case 7:
        if (!functionCall() && !failed()) {
          // The call ran into the end of the text: step back onto it.
          r_.pos = r_.text.size();
          endOfText();
        }
        break;
      case 8:
        // A soft hyphen prints nothing by itself. It is recorded as a break only while a '-' would
        // still fit, so restoring it cannot overrun the line.
        if (!atLineStart_ && cursorX_ + widthOf(group_.WidthStyle, '-') <= lineLimit_)
          recordBreak(true, false);
        break;
      case 9: {
        // Recorded before the jump, so a word that does not fit after the tab moves to the next
        // line without it.
        if (!atLineStart_) recordBreak(false, false);
        const TabTable& t = para_.Tabs;
        int n = std::clamp<int>(t.Count, 0, static_cast<int>(t.Stops.size()));
        for (int i = 0; i < n; ++i) {
          // Takes the first stop strictly right of the cursor, which relies on the table being
          // sorted: with stops at 100 and 200, a cursor at 100 goes to 200. With no stop left the
          // cursor stays.
          if (t.Stops[static_cast<std::size_t>(i)] > cursorX_) {
            cursorX_ = t.Stops[static_cast<std::size_t>(i)];
            break;
          }
        }
        break;
      }
      case 10:
        finishLine(LineEnd::Break);
        // finishLine() clears firstLine_ and move() reads it through setLimits(), so it has to be
        // set between the two for the new paragraph to be indented.
        firstLine_ = true;
        if (!move(lineFeed_)) done_ = true;
        break;
      case 11:
        // Down prints the line without justification and leaves firstLine_ as it is.
        newLine(lineFeed_, LineEnd::Down);
        break;
      case 12:
        finishLine(LineEnd::Break);
        firstLine_ = true;
        if (!move(paraFeed_)) done_ = true;
        break;
      case 13:
        newLine(lineFeed_, LineEnd::Break);
        break;
      case 23: {
        // Codes 23 to 29 take the byte that follows them. At the end of the text there is none,
        // and the position stays put so that the loop sees the end.
        int l = peek();
        if (l > 0) {
          ++r_.pos;
          layoutValue(l);
        }
        break;
      }
      case 24: {
        int l = peek();
        if (l > 0) {
          ++r_.pos;
          item(l);
        }
        break;
      }
      case 25: {
        int l = peek();
        if (l > 0) {
          ++r_.pos;
          test(l);
        }
        break;
      }
      case 26: {
        int l = peek();
        if (l > 0) {
          ++r_.pos;
          justificationChange(l);
        }
        break;
      }
      case 27: {
        int d = peek();
        if (d > 0) {
          ++r_.pos;
          // The digits '0', '1' and '2' give 0, 32 and 64, the values that setColorsByMode() tests
          // for.
          group_.ColorMode = static_cast<std::uint8_t>((d - 48) * 32);
        }
        break;
      }
      case 28: {
        int d = peek();
        if (d <= 0) break;
        ++r_.pos;
        if (d >= '0' && d <= '5') {
          group_.Shadow = static_cast<std::uint8_t>(d - '0');
        } else if (d == '6') {
          int n = argDigit();
          if (n >= 0 && n <= 7) group_.ColorNum = static_cast<std::uint8_t>(n);
        }
        break;
      }
      case 29: {
        int d = peek();
        if (d <= 0) break;
        ++r_.pos;
        // Indexed by the letter modulo 16, with the bits that reset() understands. '8' is 56, and
        // 56 % 16 = 8 picks 29 = 16 + 8 + 4 + 1.
        static constexpr std::array<int, 16> kFlags = {1,  2, 4, 8, 12, 13, 16, 32,
                                                       29, 1, 3, 1, 0,  0,  0,  0};
        reset(kFlags[static_cast<std::size_t>(d % 16)]);
        break;
      }
      case 31:
        if (peek() > 0) ++r_.pos;
        break;
      default:  // 1..6, 14..22 and 30 are ignored
        break;
    }
  }
}

// Runs the functions between code 7 and the closing "." or second code 7. "X10,20." sets x to the
// left edge + 10 and, through followOn(), y to the top + 20. Letters may be in either case.
bool Formatter::functionCall() {
  bottom_ = 480 - group_.GlyphHeight;
  int last = 0;
  for (;;) {
    int b = peek();
    // True here does not mean success: peek() has recorded an error, and the caller checks
    // failed().
    if (b < 0) return true;
    ++r_.pos;
    if (b == '.' || b == 7) break;
    if (b == 0) return false;
    int letter = isLower(b) ? b - 32 : b;
    if (std::string_view("FRTXYSHVPIMOC^=").find(static_cast<char>(letter)) ==
        std::string_view::npos) {
      // An unknown function ends the call at its next "." or code 7.
      for (b = peek(); b > 0 && b != '.' && b != 7; b = peek()) ++r_.pos;
      if (b < 0) return true;
      ++r_.pos;
      if (b == 0) return false;
      break;
    }
    runFunction(letter, last);
    if (failed() || done_) return true;
  }
  // New stops are appended as they are read, while code 9 needs them in order.
  if (last == 'T') para_.Tabs.sort();
  return true;
}

// Follow-on functions: the function that the next argument after a ","
// goes to.
int followOn(int fn, int index) {
  // "M10,20,5" sets the left margin to 10, the right margin to 20 and, from the third argument on,
  // the indent to 5.
  switch (fn) {
    case 'X':
      return 'Y';
    case 'H':
      return 'S';
    case 'V':
      return 'P';
    case 'M':
      return index >= 1 ? 'I' : 'M';
    default:
      return fn;
  }
}

void Formatter::runFunction(int letter, int& last) {
  int fn = letter;
  last = letter;
  // A T call replaces the stops instead of adding to them.
  if (fn == 'T') para_.Tabs.clear();
  for (int index = 0;; ++index) {
    Arg a = readArg();
    if (failed()) return;
    applyFunction(fn, a, index);
    if (failed() || done_) return;
    skipSpaces();
    if (failed()) return;
    if (peek() != ',') break;
    ++r_.pos;
    fn = followOn(fn, index);
    last = fn;
  }
  if (letter == 'O') failWith(kDeadFrame);
}

void Formatter::applyFunction(int fn, const Arg& a, int index) {
  // Relative arguments add to the current value, others replace it. Results outside the permitted
  // range are ignored in the cases below, except for Y and ^, which clamp.
  auto val = [&](long cur) { return a.relative ? cur + a.value : a.value; };
  switch (fn) {
    case 'F':
    case 'R': {
      if (a.empty) return;
      long s = val(group_.Style);
      if (s >= 0 && s < kStyles) changeFont(static_cast<int>(s), fn == 'R');
      return;
    }
    case 'T': {
      if (a.empty) return;
      // A plain number counts from the left edge, a signed one from the cursor.
      long x = a.relative ? cursorX_ + a.value : leftEdge_ + a.value;
      if (x >= leftEdge_ && x <= rightEdge_) para_.Tabs.add(static_cast<std::int16_t>(x));
      return;
    }
    case 'X': {
      if (a.empty) return;
      long x = a.relative ? cursorX_ + a.value : leftEdge_ + a.value;
      if (x >= leftEdge_ && x <= rightEdge_) cursorX_ = static_cast<int>(x);
      return;
    }
    case 'Y': {
      if (a.empty) return;
      long y = a.relative ? lineY_ + a.value : top_ + a.value;
      y = std::clamp<long>(y, 0, std::max(0, bottom_));
      // A line moved above the top is lowered again when it ends: with the top at 50 and y 40, the
      // shift becomes 10 and the characters print at 50.
      if (y < top_) vShift_ = std::max(vShift_, static_cast<int>(top_ - y));
      lineY_ = static_cast<int>(y);
      return;
    }
    case 'S': {
      if (a.empty) {
        group_.SpaceWidth = group_.LetterSpacing;
        return;
      }
      long v = val(group_.SpaceWidth);
      if (v >= 0 && v <= 63) group_.SpaceWidth = static_cast<std::int16_t>(v);
      return;
    }
    case 'H': {
      if (a.empty) return;
      long v = val(group_.LetterSpacing);
      if (v >= 0 && v <= 63) group_.LetterSpacing = static_cast<std::int16_t>(v);
      return;
    }
    case 'V': {
      if (a.empty) return;
      // A negative feed is allowed and makes the next line start higher; move() limits how far up
      // this can go.
      long v = val(lineFeed_);
      if (v >= -63 && v <= 63) lineFeed_ = static_cast<int>(v);
      return;
    }
    case 'P': {
      if (a.empty) {
        paraFeed_ = lineFeed_;
        return;
      }
      long v = val(paraFeed_);
      if (v >= -63 && v <= 63) paraFeed_ = static_cast<int>(v);
      return;
    }
    case 'I': {
      if (a.empty) return;
      long v = val(indent_);
      if (v + leftMargin_ + rightMargin_ < width_) {
        // An indent that would start a first line left of the left edge
        // stops at the edge.
        indent_ = v + leftMargin_ < 0 ? -leftMargin_ : static_cast<int>(v);
        recomputeLimits();
      }
      return;
    }
    case 'M': {
      if (a.empty) return;
      if (index == 0) {
        long v = val(leftMargin_);
        if (v >= 0 && v < width_) {
          leftMargin_ = static_cast<int>(v);
          // If the new left margin leaves no room, the right margin gives way: between edges 0 and
          // 99, a left margin of 60 meets a right margin of 50, since 60 >= 49, and the latter
          // becomes 0.
          if (leftEdge_ + leftMargin_ >= rightEdge_ - rightMargin_) rightMargin_ = 0;
          recomputeLimits();
        }
      } else {
        long v = val(rightMargin_);
        if (v >= 0 && v <= width_ - leftMargin_ - 1) {
          rightMargin_ = static_cast<int>(v);
          recomputeLimits();
        }
      }
      return;
    }
    case 'O': {
      // The classic moves the paragraph's frame and then fails; the values
      // are range-checked as it did, but nothing uses them.
      if (a.empty) return;
      return;
    }
    case '^': {
      if (a.empty) return;
      if (a.value != 0) {
        // There is one save slot, so a second ^ with a non-zero value replaces the saved group.
        para_.supSave = group_;
        para_.supSaved = true;
        // Style 4 with "^2" becomes style 2. lineY_ is not touched, so the smaller glyph shares
        // the top of the line instead of its baseline and appears raised.
        int s = std::clamp<int>(group_.Style - static_cast<int>(a.value), 0, kStyles - 1);
        group_.Style = static_cast<std::uint8_t>(s);
        group_.WidthStyle = group_.Style;
        group_.LetterSpacing = style(s).HSpacing;
        group_.SpaceWidth = style(s).Widths[' '];
      } else if (para_.supSaved) {
        group_ = para_.supSave;
        para_.supSaved = false;
      } else {
        failWith(kInvalidStyle);
      }
      return;
    }
    case '=': {
      if (a.empty) return;
      // The first argument names the variable and the following ones change it: "=3,10" stores 10
      // in variable 3, "=3,+1" adds 1 to it.
      if (index == 0) {
        para_.varIndex = static_cast<std::uint16_t>(std::labs(a.value));
      } else if (para_.varIndex < VariableCount) {
        std::int32_t cur = para_.getItem(para_.varIndex);
        para_.setItem(para_.varIndex,
                      static_cast<std::int32_t>(a.relative ? cur + a.value : a.value));
      }
      return;
    }
    default:  // C
      return;
  }
}

// Capital letters take a setting from the cursor's present place, small ones clear it. With the
// left edge at 100, a left margin of 10 and the cursor at 130, 'I' makes the indent 20. The limits
// are not recomputed here, so the change shows from the next line.
void Formatter::layoutValue(int letter) {
  int a = cursorX_ - leftEdge_;
  switch (letter) {
    case 'I':
      indent_ = a - leftMargin_;
      break;
    case 'L':
      leftMargin_ = a;
      break;
    case 'R':
      rightMargin_ = width_ - a;
      break;
    case 'T':
      if (para_.Tabs.add(static_cast<std::int16_t>(cursorX_)) && para_.Tabs.Count > 1)
        para_.Tabs.sort();
      break;
    case 'i':
      indent_ = 0;
      break;
    case 'l':
      leftMargin_ = 0;
      break;
    case 'r':
      rightMargin_ = 0;
      break;
    case 'm':
      leftMargin_ = rightMargin_ = 0;
      break;
    case 't':
      para_.Tabs.clear();
      break;
    default:
      break;
  }
}

// The suffix is wrapped in the calls ^2 and ^0, which interpret() carries out once the string is
// inserted. So 3 prints as "3" followed by a "rd" two styles smaller, and the former style
// returns.
std::string ordinal(std::int32_t v) {
  std::string digits = std::to_string(v);
  const char* suffix = "th";
  switch (digits.back()) {
    case '1':
      suffix = "st";
      break;
    case '2':
      suffix = "nd";
      break;
    case '3':
      suffix = "rd";
      break;
    default:
      break;
  }
  return digits + "\x07^2." + suffix + "\x07^0.";
}

// Clears the whole buffer first, so a shorter string leaves no tail of the previous one. A string
// of N bytes or more fills the buffer without a closing zero.
template <std::size_t N>
void keep(std::array<std::uint8_t, N>& buf, const std::string& s) {
  buf.fill(0);
  std::copy_n(s.begin(), std::min(s.size(), N), buf.begin());
}

void Formatter::item(int letter) {
  // The result is -1 both for an item without an argument and for an unusable digit; the items
  // handled after the first switch need a digit and stop on -1.
  int n = itemTakesArgument(static_cast<std::uint8_t>(letter)) ? argDigit() : -1;
  if (failed()) return;
  bool plural = para_.Global.PluralFlag != 0;
  bool test = para_.Global.TestFlag != 0;
  auto v = [&] { return para_.getItem(static_cast<std::uint32_t>(n)); };
  auto text = [&](int i) {
    if (i >= 0) insert(para_.varString(static_cast<std::uint32_t>(i)));
  };
  auto number = [&](std::string s) {
    std::string cut = s.substr(0, std::min<std::size_t>(s.size(), 16));
    keep(para_.numBuf, cut);
    insert(cut);
  };
  auto ord = [&](std::int32_t value) {
    std::string s = ordinal(value);
    s.resize(std::min<std::size_t>(s.size(), 32));
    keep(para_.ordBuf, s);
    insert(s);
  };
  switch (letter) {
    case 'Q':
      para_.InsertCase = 1;
      return;
    case 'R':
      para_.InsertCase = 2;
      return;
    case 'S':
      para_.InsertCase = 3;
      return;
    case 'T':
      para_.InsertCase = 0;
      return;
    case 'E':
      if (plural) insert("s");
      return;
    case 'G':
      if (plural) insert("es");
      return;
    default:
      break;
  }
  // The two-digit items read their second digit whatever the first was.
  int m = -1;
  if (letter == 'J' || letter == 'L' || letter == 'N' || letter == 'P') m = argDigit();
  if (n < 0 || failed()) return;
  switch (letter) {
    case 'A':
      text(n);
      break;
    case 'B':
      para_.Global.PluralFlag = v() != 1;
      number(std::to_string(v()));
      break;
    case 'C':
      para_.Global.PluralFlag = v() != 1;
      ord(v());
      break;
    case 'D': {
      static constexpr std::array<const char*, 11> kWords = {
          "zeroeth", "first",   "second", "third", "fourth", "fifth",
          "sixth",   "seventh", "eighth", "ninth", "tenth"};
      std::int32_t value = v();
      para_.Global.PluralFlag = value != 1;
      // Zero to ten are spelled out and the rest become digits with a suffix, so 20 prints as "20"
      // and a raised "th".
      if (value >= 0 && value <= 10)
        insert(kWords[static_cast<std::size_t>(value)]);
      else
        ord(value);
      break;
    }
    case 'F':
      // F and H test the variable they name and leave PluralFlag alone.
      if (v() != 1) insert("s");
      break;
    case 'H':
      if (v() != 1) insert("es");
      break;
    case 'I':
      if (plural) text(n);
      break;
    case 'K':
      if (!plural) text(n);
      break;
    case 'M':
      if (test) text(n);
      break;
    case 'O':
      if (!test) text(n);
      break;
    case 'J':
    case 'L':
    case 'N':
    case 'P': {
      if (m < 0) break;
      std::int32_t value = v();
      // The first digit names the variable to test, the second the string to insert. "P25" inserts
      // string 5 if variable 2 is 0.
      bool show = letter == 'J'   ? value != 1
                  : letter == 'L' ? value == 1
                  : letter == 'N' ? value != 0
                                  : value == 0;
      if (show) text(m);
      break;
    }
    default:
      break;
  }
}

void Formatter::test(int letter) {
  // Cleared first, so a test that fails while reading leaves the flag at 0. Items M and O look at
  // it later.
  para_.Global.TestFlag = 0;
  // An unusable digit counts as the value 0.
  auto value = [&](int d) { return d < 0 ? 0 : para_.getItem(static_cast<std::uint32_t>(d)); };
  bool flag = false;
  switch (letter) {
    case '0':
      flag = value(argDigit()) != 0;
      break;
    case '1':
      flag = para_.Global.PluralFlag != 0;
      break;
    case '2':
      flag = true;
      break;
    case '3': {
      int d = argDigit();
      flag = d >= 0 && para_.setItem(0, d);
      break;
    }
    case '4': {
      std::int32_t target = value(argDigit());
      int j = argDigit();
      // The variable to set is named by another variable's value: if variable 2 holds 7, "425"
      // stores 5 in variable 7.
      flag = j >= 0 && target >= 0 && para_.setItem(static_cast<std::uint32_t>(target), j);
      break;
    }
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
    case 'A':
    case 'a': {
      // Two separate statements keep the reading order fixed, so the first digit is the left side
      // of the comparison.
      std::int32_t v = value(argDigit());
      std::int32_t w = value(argDigit());
      switch (letter) {
        case '5':
          flag = v == w;
          break;
        case '6':
          flag = v != w;
          break;
        case '7':
          flag = v < w;
          break;
        case '8':
          flag = v > w;
          break;
        case '9':
          flag = v <= w;
          break;
        default:
          flag = v >= w;
          break;
      }
      break;
    }
    default:
      break;
  }
  if (failed()) return;
  para_.Global.TestFlag = flag;
}

void Formatter::reset(int flags) {
  const font::Style& st = style(group_.Style);
  if (flags & 1) {
    group_.LetterSpacing = st.HSpacing;
    group_.WidthStyle = group_.Style;
    group_.SpaceWidth = st.Widths[' '];
  }
  if (flags & 2) group_.SpaceWidth = st.Widths[' '];
  if (flags & 4) {
    group_.GlyphHeight = st.Height;
    lineFeed_ = st.Height + st.VSpacing;
  }
  // Has to follow the step for bit 4, so that the paragraph feed takes the line feed just
  // restored.
  if (flags & 8) paraFeed_ = lineFeed_;
  if (flags & 16) para_.ResetVariables();
  if (flags & 32) {
    int d = argDigit();
    if (d >= 0) para_.ResetVariable(d);
  }
}

// A justification change inside a line: the part collected so far is
// printed where it stands and the rest of the line is laid out from the
// current x in the new mode.
void Formatter::justificationChange(int b) {
  if (nChars_ > 0) {
    finishLine(LineEnd::Segment);
    lineStart_ = cursorX_;
    // The first record of the new part holds an absolute x again.
    prevX_ = 0;
    nChars_ = 0;
    nSpaces_ = 0;
    lastRight_ = cursorX_;
    // The break refers to records that have just been printed; going back to it would print them
    // twice.
    brk_.recorded = false;
  }
  justification_ = b - 48;
}

// Works out where the line starts and ends and empties it. With the left edge at 100, a margin of
// 10 and an indent of 20, a first line starts at 130 and later ones at 110. Returns false, with a
// limit that leaves no room, when the start is not left of the end.
bool Formatter::setLimits() {
  int start = leftEdge_ + leftMargin_ + (firstLine_ ? indent_ : 0);
  int end = rightEdge_ - rightMargin_;
  bool ok = start < end;
  if (ok) {
    lineStart_ = cursorX_ = lastRight_ = start;
    lineLimit_ = end;
  } else {
    cursorX_ = lastRight_ = lineLimit_ = lineStart_;
  }
  nChars_ = nSpaces_ = vShift_ = prevX_ = 0;
  return ok;
}

void Formatter::startLine() {
  atLineStart_ = true;
  prevX_ = 0;
  lastRight_ = cursorX_;
  brk_.recorded = false;
}

// Margins and indent changed by a function: an empty line takes them at
// once, a line with characters on it from the next line. Limits that leave
// no room end the paragraph, as they would at the next line.
void Formatter::recomputeLimits() {
  // Changing the limits of a line that already holds characters would move its start away from the
  // records' positions.
  if (nChars_ != 0 || !atLineStart_) return;
  if (setLimits())
    startLine();
  else
    done_ = true;
}

bool Formatter::move(int d) {
  // A damaged font's negative line feed could climb without end; lines more
  // than the 16 bits of a character record above the page have no room.
  if (static_cast<long>(lineY_) + d < INT16_MIN) return false;
  // Kept so that a move that finds no room leaves lineY_ where it was. The caller then ends the
  // paragraph.
  int old = lineY_;
  lineY_ += d;
  while (!setLimits() && lineY_ <= lowestY_) ++lineY_;
  if (lineY_ <= lowestY_) {
    startLine();
    return true;
  }
  lineY_ = old;
  return false;
}

void Formatter::newLine(int feed, LineEnd end) {
  finishLine(end);
  // After a failure the next line must not be set up, since the error ends the paragraph anyway.
  if (failed()) return;
  if (!move(feed)) done_ = true;
}

LineState Formatter::saveLine() const {
  // The values are matched by position, so their order must follow the fields of LineState.
  return {cursorX_, lastRight_, nChars_,  nSpaces_,         vShift_,
          lineY_,   lineFeed_,  lowestY_, para_.InsertCase, group_};
}

void Formatter::loadLine(const LineState& s) {
  cursorX_ = s.cursorX;
  lastRight_ = s.lastRight;
  nChars_ = s.nChars;
  nSpaces_ = s.nSpaces;
  vShift_ = s.vShift;
  lineY_ = s.lineY;
  lineFeed_ = s.lineFeed;
  lowestY_ = s.lowestY;
  para_.InsertCase = s.insertCase;
  group_ = s.group;
}

void Formatter::recordBreak(bool soft, bool space) {
  brk_.recorded = true;
  brk_.soft = soft;
  // Copies the position together with the stack of suspended texts, so a break inside an insert
  // can be restored even after that insert has ended.
  brk_.reading = r_;
  brk_.line = saveLine();
  if (soft) {
    int w = widthOf(group_.WidthStyle, '-');
    // The hyphen is kept in the break and not in rec_, because the next character on the line
    // takes the same slot. With the cursor at 200 and a '-' 5 wide, the saved line ends at 204
    // with its cursor at 205.
    brk_.hyphen = {static_cast<std::int16_t>(cursorX_ - prevX_),
                   static_cast<std::int16_t>(lineY_),
                   static_cast<std::uint8_t>(group_.Style | (group_.Remap ? 0x80 : 0)),
                   static_cast<std::uint8_t>(group_.Shadow | group_.ColorMode),
                   group_.ColorNum,
                   '-'};
    brk_.line.cursorX = cursorX_ + w;
    brk_.line.lastRight = cursorX_ + w - 1;
    brk_.line.nChars = nChars_ + 1;
  } else if (space) {
    // Called after the space was placed: the kept line ends before it, so
    // a trailing space neither counts as used width nor as a space.
    brk_.line.lastRight = lastRight_ - group_.LetterSpacing - widthOf(group_.WidthStyle, ' ');
    brk_.line.nChars = nChars_ - 1;
    brk_.line.nSpaces = nSpaces_ - 1;
  }
}

void Formatter::restoreBreak() {
  // Moves reading back to just after the break, so the characters placed since then are read again
  // for the next line.
  r_ = brk_.reading;
  loadLine(brk_.line);
  if (brk_.soft) {
    if (nChars_ > kRecords) {
      failWith(kRecordOutside);
      return;
    }
    rec_[static_cast<std::size_t>(nChars_ - 1)] = brk_.hyphen;
  }
  brk_.recorded = false;
}

void Formatter::place(int c) {
  // e is the first column after the character. With the limit at 109 and the cursor at 104, a
  // width of 6 gives e = 110 and still fits, while a width of 7 does not.
  int e = cursorX_ + (c == ' ' ? group_.SpaceWidth : widthOf(group_.WidthStyle, c));
  if (nChars_ > kRecords - 1 || (e - 1 > lineLimit_ && !atLineStart_)) {
    // A space that does not fit is dropped and merely ends the line, so the next line does not
    // begin with it.
    if (c != ' ') {
      if (brk_.recorded) {
        restoreBreak();
        if (failed()) return;
      } else {
        --r_.pos;  // the character starts the next line
      }
    }
    newLine(lineFeed_, LineEnd::Wrap);
    return;
  }
  if (nChars_ >= kRecords) {
    failWith(kRecordOutside);
    return;
  }
  rec_[static_cast<std::size_t>(nChars_++)] = {
      static_cast<std::int16_t>(cursorX_ - prevX_),
      static_cast<std::int16_t>(lineY_),
      static_cast<std::uint8_t>(group_.Style | (group_.Remap ? 0x80 : 0)),
      static_cast<std::uint8_t>(group_.Shadow | group_.ColorMode),
      group_.ColorNum,
      static_cast<std::uint8_t>(c)};
  lastRight_ = e - 1;
  prevX_ = cursorX_;
  cursorX_ = e + group_.LetterSpacing;
  if (c == ' ') {
    ++nSpaces_;
    // A space at the very start of a line offers no break, since breaking there would leave an
    // empty line.
    if (!atLineStart_) recordBreak(false, true);
  }
  atLineStart_ = false;
  // Characters that are not letters do not use up the single capital.
  if (para_.InsertCase == 3 && (isUpper(c) || isLower(c))) para_.InsertCase = 0;
}

void Formatter::finishLine(LineEnd end) {
  if (nChars_ > 0) {
    if (vShift_ != 0) {
      for (int k = 0; k < nChars_; ++k) {
        Record& r = rec_[static_cast<std::size_t>(k)];
        r.y = static_cast<std::int16_t>(std::max(0, r.y + vShift_));
      }
      // After a segment more of the same line follows, and it must receive the same shift when it
      // is finished; lineY_ therefore stays put until the real end.
      if (end != LineEnd::Segment) lineY_ += vShift_;
    }
    int used = lastRight_ - lineStart_;
    int mode = justification_;
    // Full justification stretches wrapped lines only; the last line of a paragraph stays at the
    // left.
    if (mode == 3 && end != LineEnd::Wrap) mode = 0;
    if (end == LineEnd::Segment || end == LineEnd::Down) mode = 0;
    // A line that runs past its limit gives a negative number, which becomes 32768 or more as an
    // unsigned value and fails the test below, so the line is not shifted. With start 10, limit
    // 109 and last column 89, free is 20: mode 1 shifts by 21, mode 2 by 10.
    auto free = static_cast<std::uint16_t>(lineLimit_ - lineStart_ - used);
    if (free < 32767) {
      if (mode == 1) rec_[0].dx = static_cast<std::int16_t>(rec_[0].dx + free + 1);
      if (mode == 2) rec_[0].dx = static_cast<std::int16_t>(rec_[0].dx + (free + 1) / 2);
      if (mode == 3) justifyFull(free + 1);
    }
    if (failed()) return;
    printLine();
    nChars_ = 0;
  }
  if (end != LineEnd::Segment && end != LineEnd::Down) firstLine_ = false;
}

// Hands out extra pixels in passes, following a row of kinds chosen by how common spaces are. Kind
// 1 widens the spaces by one pixel each, kind 3 widens the gaps between letters too. With 40
// characters, 6 inner spaces and 21 extra pixels the row is {1, 1, 1, 3, 1}: three passes use 18,
// and the fourth gives the last 3 to the leftmost gaps.
void Formatter::justifyFull(int extra) {
  static constexpr std::array<std::array<int, 7>, 3> kRows = {{
      {1, 3, 1},
      {1, 1, 1, 3, 1},
      {1, 1, 1, 1, 3, 1, 3},
  }};
  static constexpr std::array<int, 3> kRowLength = {3, 5, 7};
  int s = nSpaces_;
  int n = nChars_;
  int row = (s == 0 || s > n / 4) ? 0 : (s > n / 8 ? 1 : 2);
  // Leading spaces keep their width and the first visible character stays where it is.
  int first = 0;
  while (first < n && rec_[static_cast<std::size_t>(first)].ch == ' ') ++first;
  if (first == n) return;  // spaces only
  int kind3 = 0;
  for (int step = 0; extra > 0; ++step) {
    int kind = kRows[static_cast<std::size_t>(row)]
                    [static_cast<std::size_t>(step % kRowLength[static_cast<std::size_t>(row)])];
    // After three letter passes only spaces are widened. A line without spaces stops there, at
    // most 3 pixels wider per gap.
    bool late = kind3 >= 3;
    if (kind == 3) {
      if (late) {
        if (s == 0) return;
        kind = 1;
      } else {
        ++kind3;
      }
    }
    if (late && s == 0) return;
    int widened = 0;
    for (int k = first + 1; k < n && extra > 0; ++k) {
      Record& r = rec_[static_cast<std::size_t>(k)];
      if (kind == 3 || r.ch == ' ') {
        ++r.dx;
        --extra;
        ++widened;
      }
    }
    // The counted spaces all stand at the start of the line, so no later pass could use up extra
    // and the loop would not end.
    if (kind == 1 && widened == 0 && late) {
      failWith(kJustifyHang);
      return;
    }
  }
}

void Formatter::setColorsByMode(std::uint8_t mode) {
  switch (mode & 0x60) {
    case 0x20:
      p_.Current = p_.Highlight;
      break;
    case 0x40:
      p_.Current = p_.Special;
      break;
    default:
      p_.Current = p_.Normal;
      break;
  }
}

// A style byte applied to the printer. Plain styles switch the glyphs so
// that they match the widths the layout used; a remapped style also takes
// its normal colours through the remap table and drops the shadow.
void Formatter::applyStyleByte(std::uint8_t styleByte) {
  int s = styleByte & 0x7F;
  // SetStyle() works with the normal colours, so the current ones are kept aside and put back at
  // the end.
  font::Colors current = p_.Current;
  font::Colors normal = p_.Normal;
  if (styleByte & 0x80) {
    if (ctx_.remap != nullptr)
      for (auto& c : normal) c = (*ctx_.remap)[c];
    p_.SetStyle(s, normal);
    p_.Shadow = 0;
  } else {
    int shadow = p_.Shadow;
    p_.SetStyle(s, normal);
    p_.Shadow = shadow;
  }
  p_.Current = current;
}

// Adds up the dx values to get each x and switches the printer only where colour or style differs
// from the previous character. finishLine() calls it with at least one record.
void Formatter::printLine() {
  int firstX = rec_[0].dx;
  int x = 0;
  for (int k = 0; k < nChars_; ++k) {
    const Record& r = rec_[static_cast<std::size_t>(k)];
    x += r.dx;
    if (!printedAny_) {
      printedAny_ = true;
      p_.Shadow = r.color & 0x0F;
      setColorsByMode(r.color);
      applyStyleByte(r.style);
      para_.lastAttr = r.color;
      para_.lastFont = r.style;
    }
    if (r.color != para_.lastAttr) {
      p_.Shadow = r.color & 0x0F;
      // The shadow bits may change alone; the colours are then left as they are.
      if ((r.color & 0x60) != (para_.lastAttr & 0x60)) setColorsByMode(r.color);
      para_.lastAttr = r.color;
    }
    if (r.style != para_.lastFont) {
      applyStyleByte(r.style);
      para_.lastFont = r.style;
    }
    int s = r.style & 0x7F;
    FormattedGlobal& g = para_.Global;
    // The box takes the left side of the line's first character and the right side of the later
    // ones.
    int gx = x > firstX ? x + widthOf(s, r.ch) : x;
    if (gx < g.BoxX1)
      g.BoxX1 = static_cast<std::int16_t>(gx);
    else if (gx > g.BoxX2)
      g.BoxX2 = static_cast<std::int16_t>(gx);
    if (r.y < g.BoxY1) g.BoxY1 = r.y;
    int bottom = r.y + style(s).Height;
    if (bottom > g.BoxY2) g.BoxY2 = static_cast<std::int16_t>(bottom);
    if (draw_) drawGlyph(x, r.y, r.ch);
    if (failed()) return;
  }
}

void Formatter::drawGlyph(int x, int y, std::uint8_t ch) {
  int kind = static_cast<int>(p_.Shadow);
  if (kind > 0) {
    struct Offset {
      int dx, dy;
    };
    // The outline is made of copies of the glyph drawn at offsets in the outline colours, with the
    // glyph itself last so that it lies on top. Kind 1 draws three copies towards the lower right,
    // kind 2 three towards the upper left, kind 3 adds a second step to the lower right, kind 4
    // covers the eight neighbours, and kind 5 adds five more to those.
    font::Colors outline;
    outline.fill(p_.OutlineColor);
    outline[0] = p_.AliasOutlineColor;
    p_.Current = outline;
    auto pass = [&](std::initializer_list<Offset> offsets) {
      for (Offset o : offsets) putGlyph(x + o.dx, y + o.dy, ch);
    };
    if (kind != 2) pass({{1, 1}, {0, 1}, {1, 0}});
    if (kind == 2 || kind == 4 || kind == 5) pass({{-1, 0}, {-1, -1}, {0, -1}});
    if (kind == 3 || kind == 5) pass({{2, 2}, {1, 2}, {2, 1}});
    if (kind == 4 || kind == 5) pass({{1, -1}, {-1, 1}});
    if (kind == 5) pass({{2, 0}, {0, 2}});
    // The body of a shadowed glyph is drawn in the normal colours, whatever the colour mode.
    p_.Current = p_.Normal;
  }
  putGlyph(x, y, ch);
}

void Formatter::putGlyph(int x, int y, std::uint8_t ch) {
  // Once one copy of a glyph has failed, the remaining ones are skipped.
  if (failed()) return;
  char text[2] = {static_cast<char>(ch), 0};
  if (target_ != nullptr) {
    auto r = p_.StringToBitmap(*target_, x, y, false, std::string_view(text, 1), 0);
    if (!r) err_ = r.error();
    return;
  }
  font::Target page{std::span<std::uint8_t>(ctx_.video.Current(), kPageSize), kPageWidth,
                    kPageHeight};
  auto r = p_.String(page, x, y, false, std::string_view(text, 1), 0);
  if (!r && !err_) err_ = r.error();
}

// From style 0 (baseline 5) to style 3 (baseline 11) d is 6: at y 100 the line moves up to 94, so
// both sizes rest on 105, and the shift of 6 lowers the whole line again when it ends. The line
// feed and the lowest start follow the new style.
void Formatter::changeFont(int s, bool remap) {
  int old = group_.Style;
  const font::Style& st = style(s);
  group_.Style = static_cast<std::uint8_t>(s);
  group_.Remap = remap ? 1 : 0;
  group_.WidthStyle = group_.Style;
  group_.LetterSpacing = st.HSpacing;
  group_.SpaceWidth = st.Widths[' '];
  group_.GlyphHeight = st.Height;
  lineFeed_ = st.Height + st.VSpacing;
  lowestY_ = 480 - st.Height;
  int d = kBaseline[static_cast<std::size_t>(s)] - kBaseline[static_cast<std::size_t>(old)];
  // Keeps the largest shift needed, so returning to a small font does not undo the room made for a
  // tall one.
  if (vShift_ < d) vShift_ = d;
  // The line cannot rise above the page. It stops at 0, and the shift becomes the distance it
  // really moved.
  if (lineY_ - d < 0) {
    vShift_ = lineY_;
    lineY_ = 0;
  } else {
    lineY_ -= d;
  }
}

}  // namespace

bool itemTakesArgument(std::uint8_t letter) { return itemArguments()[letter] != '0'; }

Result<FormattedStop> formatted(const FormattedContext& ctx, std::int64_t x, std::int64_t y,
                                std::int64_t width, std::string_view text,
                                std::int64_t justification, const font::Target* target, bool draw) {
  // A box outside these ranges prints nothing and is no error: the whole text comes back as
  // unread, at position 0.
  if (width < 10 || width > 640 || x < 0 || x >= 640 || y < 0 || y >= 480)
    return FormattedStop{std::string(text), 0};
  Formatter f(ctx, target, draw);
  return f.run(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), text,
               static_cast<int>(std::clamp<std::int64_t>(justification, -1000, 1000)));
}

}  // namespace starmantle::engine
