/*
 * Turns key specs into Key events and quotes text for error messages. ParseKeys lower-cases the
 * spec, strips the modifiers, then asks scancode about the whole remainder and, if that is no key
 * name, about each character in turn. Each scancode found goes through makeKey, which copies the
 * collected modifiers onto the event. A character without a scancode ends the parse with an error
 * that quote makes printable.
 */
#include "host/keys.h"

#include <array>
#include <charconv>
#include <utility>

#include "fmt/format.h"

namespace starmantle::host {
namespace {

// The size must equal the number of entries: a spare slot would hold an empty name with code 0,
// and scancode("") would then match it.
constexpr std::array<std::pair<std::string_view, int>, 19> namedKeys{{
    {"enter", 40},   {"esc", 41},    {"backspace", 42}, {"tab", 43},    {"space", 44},
    {"minus", 45},   {"equals", 46}, {"comma", 54},     {"period", 55}, {"kp_minus", 86},
    {"kp_plus", 87}, {"pgup", 75},   {"pgdn", 78},      {"home", 74},   {"end", 77},
    {"right", 79},   {"left", 80},   {"down", 81},      {"up", 82},
}};

// Changes ASCII letters only, whatever the locale, so bytes of multi-byte characters stay intact.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool consumePrefix(std::string_view& s, std::string_view prefix) {
  if (!s.starts_with(prefix)) return false;
  s.remove_prefix(prefix.size());
  return true;
}

Key makeKey(std::string_view name, int code, const Key& mods) {
  Key k;
  k.Scancode = code;
  // "a" gives 97, while "f10" or "enter" gives 0.
  k.Code = name.size() == 1 ? static_cast<unsigned char>(name[0]) : 0;
  k.Shift = mods.Shift;
  k.Ctrl = mods.Ctrl;
  k.Alt = mods.Alt;
  return k;
}

// The length of the valid UTF-8 sequence at the start of s, or 0.
std::size_t utf8Length(std::string_view s) {
  // Reads without a bounds check, so s must not be empty; quote calls this only while bytes
  // remain.
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  unsigned char c = b(0);
  if (c >= 0xC2 && c <= 0xDF && cont(1)) return 2;
  if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
    // E0 with a second byte below A0 is an overlong form; ED with A0 or above encodes a surrogate.
    if (c == 0xE0 && b(1) < 0xA0) return 0;
    if (c == 0xED && b(1) >= 0xA0) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
    // F0 below 90 is overlong; F4 from 90 up lies beyond U+10FFFF.
    if (c == 0xF0 && b(1) < 0x90) return 0;
    if (c == 0xF4 && b(1) >= 0x90) return 0;
    return 4;
  }
  return 0;
}

}  // namespace

std::optional<int> scancode(std::string_view name) {
  for (const auto& [n, code] : namedKeys) {
    if (n == name) return code;
  }
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') return 4 + (c - 'a');
    // '1' gives 30 and '9' gives 38; '0' follows the nine as 39.
    if (c >= '1' && c <= '9') return 29 + (c - '0');
    if (c == '0') return 39;
    if (c == ' ') return 44;
    return std::nullopt;
  }
  if (name.size() >= 2 && name[0] == 'f') {
    int n = 0;
    std::string_view digits = name.substr(1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The end check rejects trailing characters, as in "f1x". The range maps f1 to 58 and f12 to
    // 69.
    if (ec == std::errc() && end == digits.data() + digits.size() && n >= 1 && n <= 12) {
      return 57 + n;
    }
  }
  return std::nullopt;
}

Result<std::vector<Key>> ParseKeys(std::string_view spec) {
  std::string lowered = lower(spec);
  std::string_view rest = lowered;
  Key mods;
  // Repeats until a pass finds no prefix, so the modifiers may come in any order: "ctrl+alt+x"
  // takes ctrl in the first pass and alt in the second.
  for (bool more = true; more;) {
    more = false;
    if (consumePrefix(rest, "alt+")) mods.Alt = more = true;
    if (consumePrefix(rest, "shift+")) mods.Shift = more = true;
    if (consumePrefix(rest, "ctrl+")) mods.Ctrl = more = true;
  }
  std::vector<Key> keys;
  // The whole name goes first, so "up" is one key and not 'u' followed by 'p'.
  if (auto code = scancode(rest)) {
    keys.push_back(makeKey(rest, *code, mods));
    return keys;
  }
  for (std::size_t i = 0; i < rest.size(); ++i) {
    std::string_view one = rest.substr(i, 1);
    auto code = scancode(one);
    if (!code) return failf("unknown key {}", quote(one));
    keys.push_back(makeKey(one, *code, mods));
  }
  return keys;
}

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      if (std::size_t n = utf8Length(text.substr(i))) {
        out.append(text.substr(i, n));
        i += n;
      } else {
        out += fmt::format("\\x{:02x}", c);
        ++i;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\x{:02x}", c);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
    ++i;
  }
  out.push_back('"');
  return out;
}

}  // namespace starmantle::host
