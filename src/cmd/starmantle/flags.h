#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace starmantle::cmd {

// Command-line flags in the classic single-dash style: "-name value",
// "-name=value" (also with "--"); a boolean flag alone means true, or takes
// "=true"/"=false". Flags end at the first argument that is not a flag, or
// after "--".
class FlagSet {
 public:
  explicit FlagSet(std::string program) : program_(std::move(program)) {}

  void String(std::string_view name, std::string* out, std::string def, std::string_view usage);
  void Int(std::string_view name, int* out, int def, std::string_view usage);
  void Uint64(std::string_view name, std::uint64_t* out, std::uint64_t def, std::string_view usage);
  void Bool(std::string_view name, bool* out, bool def, std::string_view usage);
  // A flag with its own parser. A boolean-style one may stand alone, and is
  // then set with "true".
  void Func(std::string_view name, std::string_view usage,
            std::function<Result<void>(std::string_view)> set, bool boolStyle = false);

  enum class Outcome { Ok, Help, Error };
  // Parses args (without the program name). Help: "-h" or "-help" was
  // given and the usage was written to err. Error: the message and the
  // usage were written to err.
  Outcome Parse(const std::vector<std::string>& args, std::string& err);

  // "Usage of <program>:" and every flag with its help text and non-empty
  // default.
  std::string Usage() const;

  // The arguments after the flags, as the last Parse left them.
  const std::vector<std::string>& Rest() const { return rest_; }

 private:
  struct Flag {
    std::string name;
    std::string usage;
    std::string typeName;  // "string", "int", "uint", "value" or "" for booleans
    std::string defValue;  // as shown in the usage; empty or zero is not shown
    bool quoteDefault = false;
    bool boolStyle = false;  // may stand alone
    bool plainBool = false;  // a Bool flag
    std::function<Result<void>(std::string_view)> set;
  };

  Flag* find(std::string_view name);
  Result<void> parseOne(const std::vector<std::string>& args, std::size_t& i, bool& stop,
                        bool& help);

  std::string program_;
  std::vector<Flag> flags_;
  std::vector<std::string> rest_;
};

// Decimal integers with an optional sign; the error reads "parse error" or
// "value out of range".
Result<std::int64_t> parseInt(std::string_view s, std::int64_t min, std::int64_t max);
Result<bool> parseBool(std::string_view s);

// Reads decimal integers separated by commas as a C scanf of "%d,%d,..."
// does: blanks before a number are skipped, text after the last is ignored
// unless whole is set, when only blanks may follow.
Result<std::vector<int>> scanInts(std::string_view s, int count, bool whole = false);

}  // namespace starmantle::cmd
