/*
 * Parses a command line into variables the caller owns and builds the usage text. The typed
 * registrations write the default through the caller's pointer and store a closure that later
 * parses into the same variable, so these variables must outlive the last Parse. Parse walks the
 * arguments with an index that parseOne advances; parseOne finds the flag by name and hands the
 * text to its closure. The number and boolean helpers fail with short texts, which parseOne wraps
 * with the flag's name and the value.
 */
#include "cmd/starmantle/flags.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "host/keys.h"

namespace starmantle::cmd {

// Reads the magnitude as unsigned and applies the sign afterwards. The range is expected to
// include 0: min is tested only for input with a minus, max only for the rest.
Result<std::int64_t> parseInt(std::string_view s, std::int64_t min, std::int64_t max) {
  std::string_view digits = s;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return fail("parse error");
  std::uint64_t v = 0;
  // An unsigned from_chars takes no sign, so "+-5" fails here. A number that is too large still
  // moves end past its digits, so trailing text is reported as a parse error before the range is
  // looked at.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec == std::errc::invalid_argument || end != digits.data() + digits.size()) {
    return fail("parse error");
  }
  if (ec == std::errc::result_out_of_range) return fail("value out of range");
  if (negative) {
    // A negative number may have a magnitude one above the largest int64, 9223372036854775808.
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
      return fail("value out of range");
    }
    // Negating v - 1 and then taking off 1 avoids overflow: for v = 2^63 the cast holds 2^63 - 1,
    // and the last step reaches the minimum. Zero is split off because v - 1 would wrap.
    std::int64_t r = v == 0 ? 0 : -static_cast<std::int64_t>(v - 1) - 1;
    if (r < min) return fail("value out of range");
    return r;
  }
  if (v > static_cast<std::uint64_t>(max)) return fail("value out of range");
  return static_cast<std::int64_t>(v);
}

// Only these exact spellings match; "yes", "on" and the empty string are parse errors.
Result<bool> parseBool(std::string_view s) {
  static constexpr std::string_view yes[] = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::string_view no[] = {"0", "f", "F", "FALSE", "false", "False"};
  if (std::find(std::begin(yes), std::end(yes), s) != std::end(yes)) return true;
  if (std::find(std::begin(no), std::end(no), s) != std::end(no)) return false;
  return fail("parse error");
}

// One position i moves through s, taking a comma, blanks, a sign and digits in each turn. Blanks
// are skipped before a number but not before a comma, so "1 ,2" does not match the format.
Result<std::vector<int>> scanInts(std::string_view s, int count, bool whole) {
  std::vector<int> out;
  std::size_t i = 0;
  for (int n = 0; n < count; ++n) {
    if (n > 0) {
      if (i >= s.size()) return fail("unexpected EOF");
      if (s[i] != ',') return fail("input does not match format");
      ++i;
    }
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    if (i >= s.size()) return fail("unexpected EOF");
    std::size_t start = i;
    if (s[i] == '+' || s[i] == '-') ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    auto v = parseInt(s.substr(start, i - start), std::numeric_limits<int>::min(),
                      std::numeric_limits<int>::max());
    if (!v) {
      // An empty slice or a lone sign is only a parse error to parseInt, so it is reworded here. A
      // slice with digits can fail only on its range, and that error is passed on.
      if (i == start || (i == start + 1 && (s[start] == '+' || s[start] == '-'))) {
        return fail("expected integer");
      }
      return fail(v.error());
    }
    out.push_back(static_cast<int>(*v));
  }
  if (whole) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    if (i < s.size()) return fail("unexpected text after the numbers");
  }
  return out;
}

void FlagSet::String(std::string_view name, std::string* out, std::string def,
                     std::string_view usage) {
  *out = def;
  // The three booleans are quoteDefault, boolStyle and plainBool, in that order, here and in the
  // other registrations.
  flags_.push_back({std::string(name), std::string(usage), "string", def, true, false, false,
                    [out](std::string_view v) -> Result<void> {
                      *out = std::string(v);
                      return {};
                    }});
}

void FlagSet::Int(std::string_view name, int* out, int def, std::string_view usage) {
  *out = def;
  // A default of 0 is stored as empty text, which Usage leaves out.
  flags_.push_back({std::string(name), std::string(usage), "int", def ? std::to_string(def) : "",
                    false, false, false, [out](std::string_view v) -> Result<void> {
                      auto n = parseInt(v, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max());
                      if (!n) return fail(n.error());
                      *out = static_cast<int>(*n);
                      return {};
                    }});
}

void FlagSet::Uint64(std::string_view name, std::uint64_t* out, std::uint64_t def,
                     std::string_view usage) {
  *out = def;
  flags_.push_back({std::string(name), std::string(usage), "uint", def ? std::to_string(def) : "",
                    false, false, false, [out](std::string_view v) -> Result<void> {
                      // Unlike Int, this refuses a leading plus as well as a minus.
                      if (v.starts_with('-') || v.starts_with('+')) return fail("parse error");
                      std::uint64_t n = 0;
                      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
                      if (v.empty() || ec == std::errc::invalid_argument ||
                          end != v.data() + v.size()) {
                        return fail("parse error");
                      }
                      if (ec == std::errc::result_out_of_range) return fail("value out of range");
                      *out = n;
                      return {};
                    }});
}

void FlagSet::Bool(std::string_view name, bool* out, bool def, std::string_view usage) {
  *out = def;
  flags_.push_back({std::string(name), std::string(usage), "", def ? "true" : "", false, true, true,
                    [out](std::string_view v) -> Result<void> {
                      auto b = parseBool(v);
                      if (!b) return fail(b.error());
                      *out = *b;
                      return {};
                    }});
}

// Writes no default and shows none. Since set decides what a value does, a repeated flag can add
// to a list. With boolStyle the flag may stand alone, yet plainBool stays false, so errors use the
// general wording.
void FlagSet::Func(std::string_view name, std::string_view usage,
                   std::function<Result<void>(std::string_view)> set, bool boolStyle) {
  flags_.push_back({std::string(name), std::string(usage), boolStyle ? "" : "value", "", false,
                    boolStyle, false, std::move(set)});
}

// The pointer leads into flags_, so registering another flag may invalidate it. If a name was
// registered twice, the first entry wins.
FlagSet::Flag* FlagSet::find(std::string_view name) {
  for (Flag& f : flags_) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// Handles the argument at i and moves i past what it used. When stop is set, i is at the first
// leftover argument. stop and help are only ever set here, so the caller clears them before each
// call.
Result<void> FlagSet::parseOne(const std::vector<std::string>& args, std::size_t& i, bool& stop,
                               bool& help) {
  const std::string& s = args[i];
  // An empty argument and a lone "-" also end the flags.
  if (s.size() < 2 || s[0] != '-') {
    stop = true;
    return {};
  }
  std::size_t minuses = 1;
  if (s[1] == '-') {
    minuses = 2;
    if (s.size() == 2) {  // "--" ends the flags
      ++i;
      stop = true;
      return {};
    }
  }
  std::string name = s.substr(minuses);
  if (name.empty() || name[0] == '-' || name[0] == '=') {
    return failf("bad flag syntax: {}", s);
  }
  ++i;
  bool hasValue = false;
  std::string value;
  // Splits at the first "=", so -s=a=b gives "a=b", and -s= gives an empty value that still counts
  // as given.
  if (auto eq = name.find('='); eq != std::string::npos) {
    value = name.substr(eq + 1);
    name = name.substr(0, eq);
    hasValue = true;
  }
  Flag* f = find(name);
  if (!f) {
    // Reached only when no such flag is registered, so a program can define its own -h or -help.
    if (name == "help" || name == "h") {
      help = true;
      return {};
    }
    return failf("flag provided but not defined: -{}", name);
  }
  if (f->boolStyle) {
    // The next argument is never taken as the value: in "-b false" the word false ends the flags.
    if (!hasValue) value = "true";
    if (auto r = f->set(value); !r) {
      if (f->plainBool) {
        return failf("invalid boolean value {} for -{}: {}", host::quote(value), name,
                     r.error().text());
      }
      return failf("invalid value {} for flag -{}: {}", host::quote(value), name, r.error().text());
    }
    return {};
  }
  if (!hasValue) {
    if (i >= args.size()) return failf("flag needs an argument: -{}", name);
    // Taken as it stands even if it begins with a dash, which is what lets "-n -4" work.
    value = args[i++];
  }
  if (auto r = f->set(value); !r) {
    return failf("invalid value {} for flag -{}: {}", host::quote(value), name, r.error().text());
  }
  return {};
}

// Values are stored as the flags are read, so after an error the earlier ones keep their new
// values and rest_ is empty. Variables are not reset to their defaults between calls.
FlagSet::Outcome FlagSet::Parse(const std::vector<std::string>& args, std::string& err) {
  std::size_t i = 0;
  rest_.clear();
  while (i < args.size()) {
    bool stop = false, help = false;
    auto r = parseOne(args, i, stop, help);
    if (!r) {
      err = r.error().text() + "\n" + Usage();
      return Outcome::Error;
    }
    if (help) {
      err = Usage();
      return Outcome::Help;
    }
    if (stop) break;
  }
  rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return Outcome::Ok;
}

std::string FlagSet::Usage() const {
  std::string out = fmt::format("Usage of {}:\n", program_);
  std::vector<const Flag*> sorted;
  for (const Flag& f : flags_) sorted.push_back(&f);
  // Sorting pointers leaves the registration order in flags_ alone.
  std::sort(sorted.begin(), sorted.end(),
            [](const Flag* a, const Flag* b) { return a->name < b->name; });
  for (const Flag* f : sorted) {
    // Two spaces, the dash and a one-letter name make 4 characters, so such a flag stays on one
    // line with its help only if it has no type name.
    std::string line = "  -" + f->name;
    if (!f->typeName.empty()) line += " " + f->typeName;
    // Short names keep their help on the same line.
    line += line.size() <= 4 ? "\t" : "\n    \t";
    for (char c : f->usage) {
      line += c;
      if (c == '\n') line += "    \t";
    }
    if (!f->defValue.empty()) {
      line += f->quoteDefault ? fmt::format(" (default {})", host::quote(f->defValue))
                              : fmt::format(" (default {})", f->defValue);
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace starmantle::cmd
