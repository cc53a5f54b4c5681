// Writing the world as a saved game, and the settings file a save rewrites.

#include <algorithm>

#include "base/files.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/core/settings.h"
#include "game/core/user_box.h"
#include "game/online/services.h"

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

Bytes encodeSave(Game& g, int slot) {
  return encodeSave(*g.state, slot, static_cast<std::uint8_t>(g.gameType), g.settings);
}

const Error ErrNotSaved = Error::sentinel("");

Result<void> saveGame(Game& g, int slot) {
  auto path = findFile(g, saveFileName(slot));
  // The image of the last save is overwritten: every turn autosaves.
  thread_local Bytes image;
  if (path) {
    encodeSaveInto(image, *g.state, slot, static_cast<std::uint8_t>(g.gameType), g.settings);
  }
  Result<void> written = path ? writeSaveFile(*path, image) : fail(path.error());
  if (!written) {
    // The old file is whole; the player hears why and plays on.
    const std::string text = "Error saving game: " + written.error().text();
    if (g.e) {
      if (auto r = doTextBox(g, std::nullopt, text, 0); !r) return r;
    } else {
      Log(g, text);
    }
    return fail(Error(text, ErrNotSaved));
  }
  saveLobbyLink(g, slot);
  return saveGameSettings(g);
}

Result<void> saveSessionRelatedSettings(Game& g) {
  auto path = findFile(g, "ZEL.SET");
  Result<Bytes> file = path ? base::readFile(*path, 1 << 20) : fail(path.error());
  if (!file) return failf("Settings file (ZEL.SET) is missing: {}", file.error().text());
  return base::writeFileAtomic(*path, sessionSettingsImage(*file, g.settings));
}

}  // namespace starmantle::game
