// Build lists are text the player writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "buildlists/buildlists.h"

// Parses the input as a build list and aborts if an accepted list has more operations than input
// bytes or a value out of range, or if a refusal's message is empty or too long.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace bl = starmantle::buildlists;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto ops = bl::parseBuildList(text);
  if (ops) {
    if (ops->size() > size) std::abort();
    for (const bl::blOp& op : *ops) {
      if (op.isMode && (op.mode < 0 || op.mode > 2)) std::abort();
      // With neither a mode nor a command, the product must be 1 to 48.
      if (!op.isMode && op.cmd.empty() && (op.product > 48 || op.product == 0)) std::abort();
    }
  } else {
    const std::string& word = ops.error().message();
    if (word.empty() || word.size() > bl::kMaxErrorWord) std::abort();
  }
  return 0;
}
