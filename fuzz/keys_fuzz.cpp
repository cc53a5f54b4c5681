// Key names arrive from the remote control and the command line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/keys.h"

// Aborts when an accepted key list breaks its bounds; rejected input still goes through quoting.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view spec(reinterpret_cast<const char*>(data), size);
  auto keys = starmantle::host::ParseKeys(spec);
  if (keys) {
    // Each key costs at least one input byte.
    if (keys->size() > size) std::abort();
    for (const auto& k : *keys) {
      if (k.Scancode < 4 || k.Scancode > 87) std::abort();
    }
  }
  std::string q = starmantle::host::quote(spec);
  // A lone quote would pass both end tests, so the length is tested too.
  if (q.size() < 2 || q.front() != '"' || q.back() != '"') std::abort();
  return 0;
}
