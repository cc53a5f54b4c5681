// The texts the online services read from the network: the checksum list,
// the release service's answer and the announcement feed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "announce/announce.h"
#include "update/update.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)starmantle::update::parseSums(text);
  (void)starmantle::update::parseRelease(text, "v0.9.12", "starmantle-linux-amd64");
  (void)starmantle::update::parseVersion(text);
  (void)starmantle::announce::parseFeed(text);
  (void)starmantle::announce::parseTime(text);
  return 0;
}
