// Writing the world as a saved game, and the settings file a save rewrites.

#include <algorithm>

#include "base/files.h"
#include "game/core/saved_game.h"

namespace starmantle::game {

Bytes sessionSettingsImage(ByteSpan file, const save::Settings& current) {
  constexpr std::size_t kSessionBytes = 211;
  Bytes out(save::Settings::kSize, 0);
  std::copy_n(file.begin(), std::min(file.size(), out.size()), out.begin());
  std::copy_n(current.Data.begin(), kSessionBytes, out.begin());
  return out;
}

Result<void> writeSaveFile(const std::filesystem::path& path, ByteSpan image) {
  if (image.size() != save::kSaveSize) {
    return failf("save: image is {} bytes, want {}", image.size(), save::kSaveSize);
  }
  return base::writeFileAtomic(path, image);
}

}  // namespace starmantle::game
