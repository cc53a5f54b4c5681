/*
 * Turns classic C format strings into text without calling C's printf family. cSprintf first
 * normalises the format with cFormat, then limits the arguments to the number of conversions and
 * passes both to fill. fill parses each conversion into a Spec and gives it to conversion, which
 * checks the argument's kind and builds the text, with pad applying the width last. Mismatches
 * become visible marks in the output instead of errors. commaString stands apart and groups
 * decimal digits.
 */
#include "game/core/cformat.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

namespace starmantle::game {
namespace {

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '0' || c == '#'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Spec {
  bool minus = false, plus = false, space = false, zero = false, alt = false;
  int width = 0;
  int precision = -1;  // -1: none
};

// A body at or over the width comes back whole, never cut. The minus flag is tested first and so
// wins over zero. Example: "-42" with "%05d" needs n = 2 zeros, at is 1 after the sign, and the
// result is "-0042".
std::string pad(std::string body, const Spec& s, bool numeric) {
  const auto w = static_cast<std::size_t>(s.width);
  if (body.size() >= w) return body;
  const std::size_t n = w - body.size();
  if (s.minus) return body + std::string(n, ' ');
  // A given precision turns zero filling off, as in C; texts and characters pass numeric as false
  // and get blanks.
  if (numeric && s.zero && s.precision < 0) {
    // Zeros go after the sign or the 0x prefix.
    std::size_t at = 0;
    if (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) at = 1;
    if (body.size() >= at + 2 && body[at] == '0' && (body[at + 1] == 'x' || body[at + 1] == 'X'))
      at += 2;
    return body.insert(at, n, '0');
  }
  return std::string(n, ' ') + body;
}

// Formats sign and magnitude separately, so the sign goes in front for every verb: -255 with x
// gives "-ff".
std::string integer(std::int64_t v, char verb, const Spec& s) {
  const bool neg = v < 0;
  // The magnitude of the most negative value still fits as unsigned.
  const std::uint64_t mag =
      neg ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
  std::string digits;
  switch (verb) {
    case 'x':
      digits = fmt::format("{:x}", mag);
      break;
    case 'X':
      digits = fmt::format("{:X}", mag);
      break;
    case 'o':
      digits = fmt::format("{:o}", mag);
      break;
    default:
      digits = fmt::format("{}", mag);
      break;
  }
  if (s.precision >= 0) {
    // Zero with precision 0 has no digits at all, as in C; a width can still pad the empty result.
    if (s.precision == 0 && mag == 0) digits.clear();
    if (digits.size() < static_cast<std::size_t>(s.precision))
      digits.insert(0, static_cast<std::size_t>(s.precision) - digits.size(), '0');
  }
  std::string prefix;
  if (neg) {
    prefix = "-";
  } else if (s.plus && verb != 'x' && verb != 'X' && verb != 'o') {
    prefix = "+";
  } else if (s.space && verb != 'x' && verb != 'X' && verb != 'o') {
    prefix = " ";
  }
  // Zero gets no base prefix, and an octal number that the precision already gave a leading zero
  // gets no second one: 8 with "%#.3o" stays "010".
  if (s.alt && mag != 0) {
    if (verb == 'x') prefix += "0x";
    if (verb == 'X') prefix += "0X";
    if (verb == 'o' && (digits.empty() || digits[0] != '0')) prefix += "0";
  }
  return pad(prefix + digits, s, true);
}

std::string argText(const CArg& a) {
  if (const auto* n = std::get_if<std::int64_t>(&a)) return fmt::format("int={}", *n);
  return "string=" + std::get<std::string>(a);
}

// A case whose argument has the wrong kind breaks out of the switch to the shared mark at the end,
// as an unknown verb does.
std::string conversion(char verb, const Spec& s, const CArg& a) {
  const auto* n = std::get_if<std::int64_t>(&a);
  const auto* text = std::get_if<std::string>(&a);
  switch (verb) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      if (n) return integer(*n, verb, s);
      break;
    case 'c':
      if (n) return pad(std::string(1, static_cast<char>(*n)), s, false);
      break;
    case 's':
      if (text) {
        std::string t = *text;
        // Precision cuts a text by bytes, before padding: "xyz" with "%.2s" gives "xy".
        if (s.precision >= 0 && t.size() > static_cast<std::size_t>(s.precision))
          t.resize(static_cast<std::size_t>(s.precision));
        return pad(std::move(t), s, false);
      }
      break;
    default:
      break;
  }
  return fmt::format("%!{}({})", verb, argText(a));
}

std::string fill(std::string_view f, std::span<const CArg> args) {
  std::string out;
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < f.size()) {
    const char c = f[i++];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (i < f.size() && f[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    Spec s;
    // Flags may repeat and come in any order. A 0 here is a flag, so in "%05d" the width starts at
    // the 5.
    for (; i < f.size() && isFlag(f[i]); ++i) {
      switch (f[i]) {
        case '-':
          s.minus = true;
          break;
        case '+':
          s.plus = true;
          break;
        case ' ':
          s.space = true;
          break;
        case '0':
          s.zero = true;
          break;
        default:
          s.alt = true;
          break;
      }
    }
    // Widths and precisions beyond any screen are clamped, not obeyed.
    for (; i < f.size() && isDigit(f[i]); ++i) s.width = std::min(s.width * 10 + (f[i] - '0'), 999);
    if (i < f.size() && f[i] == '.') {
      // A point without digits means precision 0, unlike -1 for no point.
      s.precision = 0;
      for (++i; i < f.size() && isDigit(f[i]); ++i)
        s.precision = std::min(s.precision * 10 + (f[i] - '0'), 999);
    }
    while (i < f.size() && (f[i] == 'h' || f[i] == 'l' || f[i] == 'L')) ++i;
    if (i >= f.size()) {
      out += "%!(NOVERB)";
      break;
    }
    const char verb = f[i++];
    if (next >= args.size()) {
      out += fmt::format("%!{}(MISSING)", verb);
      continue;
    }
    // An unknown verb uses up its argument too, so the conversions after it keep theirs.
    out += conversion(verb, s, args[next++]);
  }
  return out;
}

}  // namespace

std::string cFormat(std::string_view format) {
  std::string s;
  // "%ld" becomes "%d".
  for (std::size_t i = 0; i < format.size();) {
    // Only the bare "%ld" matches. "%5ld" passes through unchanged, and fill skips its l later.
    if (format.substr(i, 3) == "%ld") {
      s += "%d";
      i += 3;
    } else {
      s.push_back(format[i++]);
    }
  }
  // "%([-+ 0#]*[0-9]*)h?i" becomes "%\1d".
  std::string t;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '%') {
      std::size_t j = i + 1;
      while (j < s.size() && isFlag(s[j])) ++j;
      while (j < s.size() && isDigit(s[j])) ++j;
      // spec marks the end of flags and width, so the copy leaves out the h: "%-3hi" becomes
      // "%-3d".
      const std::size_t spec = j;
      if (j < s.size() && s[j] == 'h') ++j;
      if (j < s.size() && s[j] == 'i') {
        t.append(s, i, spec - i);
        t.push_back('d');
        i = j + 1;
        continue;
      }
    }
    t.push_back(s[i++]);
  }
  // Percent signs at the end pair up from the left; an odd count leaves one over, which is
  // dropped: "50%%%" becomes "50%%".
  std::size_t run = 0;
  while (run < t.size() && t[t.size() - 1 - run] == '%') ++run;
  if (run % 2 == 1) t.pop_back();
  return t;
}

std::string cSprintf(std::string_view format, std::span<const CArg> args) {
  const std::string f = cFormat(format);
  const auto percents = static_cast<std::size_t>(std::count(f.begin(), f.end(), '%'));
  std::size_t doubled = 0;
  for (std::size_t at = f.find("%%"); at != std::string::npos; at = f.find("%%", at + 2)) ++doubled;
  // Each "%%" holds two percent signs and takes no argument. "%s has %d%%" has 4 signs and 1 pair,
  // so 2 conversions.
  const std::size_t conversions = percents - 2 * doubled;
  return fill(f, args.first(std::min(conversions, args.size())));
}

std::string commaString(std::int32_t v) {
  // Widened before abs, because the magnitude of INT32_MIN does not fit in 32 bits.
  const std::string digits = fmt::format("{}", std::abs(static_cast<std::int64_t>(v)));
  std::string out = v < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: in 1234567 before the 2 (6
    // left) and the 5 (3 left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace starmantle::game
