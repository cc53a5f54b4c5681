#include "fakegame/fakegame.h"

#include <system_error>

#include "base/files.h"
#include "testkit/lbx_writer.h"

namespace starmantle::fakegame {
namespace {

// 256 records of a flag byte and 6-bit red, green and blue, then one 24x24
// pointer image: an arrow of colour 15.
base::Bytes palette() {
  base::Bytes p;
  for (int i = 0; i < 256; ++i) {
    auto v = static_cast<std::uint8_t>(i / 4);
    p.insert(p.end(), {0, v, v, v});
  }
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 24; ++c) p.push_back(c <= r / 2 && r < 16 ? 15 : 0);
  }
  return p;
}

}  // namespace

Result<void> write(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return failf("fakegame: create {}: {}", dir.string(), ec.message());
  base::Bytes fonts = testkit::lbxArchive({base::Bytes{}, palette()});
  if (auto r = base::writeFileAtomic(dir / "FONTS.LBX", fonts); !r)
    return failWrap("fakegame", r.error());
  return writeBoxes(dir);
}

}  // namespace starmantle::fakegame
