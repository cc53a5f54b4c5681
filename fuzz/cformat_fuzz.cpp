// Fills arbitrary format strings from data with a few arguments of both
// kinds: the classic formatter must give a defined text for any of them.
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/core/cformat.h"

using namespace starmantle::game;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the arguments: how many, and which are texts.
  const std::uint8_t pick = data[0];
  std::vector<CArg> args;
  for (int i = 0; i < (pick & 7); ++i) {
    if (pick & (8 << (i % 5))) {
      args.emplace_back(std::string("text") + std::to_string(i));
    } else {
      args.emplace_back(static_cast<std::int64_t>(INT64_MIN + i * 1234567));
    }
  }
  const std::string_view format(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string out = cSprintf(format, args);
  // Widths are clamped, so the text stays within a bound of the input.
  if (out.size() > (size + 1) * 1100 + 64 * args.size()) __builtin_trap();
  (void)cFormat(format);
  return 0;
}
