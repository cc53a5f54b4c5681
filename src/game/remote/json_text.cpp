#include "game/remote/json_text.h"

#include <fmt/format.h>

#include <array>

namespace starmantle::game {
namespace {

std::string dumped(const nlohmann::ordered_json& v) {
  return v.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Printable ASCII with no quote or backslash is written as it is.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int b = 0x20; b <= 0x7E; ++b) plain[static_cast<std::size_t>(b)] = b != '"' && b != '\\';
  return plain;
}();

bool plain(std::string_view s) {
  bool all = true;
  for (char ch : s) all &= kPlain[static_cast<unsigned char>(ch)];
  return all;
}

}  // namespace

void jsonText::number(std::int64_t n) {
  const fmt::format_int digits(n);
  out_.append(digits.data(), digits.size());
}

void jsonText::string(std::string_view s) {
  if (plain(s)) {
    out_.append(1, '"').append(s).append(1, '"');
    return;
  }
  // Escapes, other UTF-8 and its faults exactly as the document writes them.
  out_ += dumped(nlohmann::ordered_json(std::string(s)));
}

void jsonText::value(const json& v) {
  item();
  // A raw line break is one of the document's own (a string's is escaped):
  // each nested line moves in to this depth.
  const std::string text = dumped(v);
  for (char ch : text) {
    out_ += ch;
    if (ch == '\n') out_.append(open_.size(), ' ');
  }
}

void jsonText::members(const json& object) {
  for (const auto& [k, v] : object.items()) {
    key(k);
    value(v);
  }
}

}  // namespace starmantle::game
