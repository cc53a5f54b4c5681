#pragma once

// The lobby's files in the game directory: lobby.yaml (which server and
// which certificates to trust), lobby.session (the remembered login) and
// SAVE<n>.LBY (the lobby game a saved game was played under).

#include <filesystem>
#include <optional>
#include <string>

#include "base/error.h"
#include "netplay/tls.h"

namespace starmantle::lobby {

namespace fs = std::filesystem;

// The default lobby server, a build setting.
std::string defaultServer();

struct Settings {
  std::string Server;
  // Built from CA; none means the system's trusted roots.
  std::optional<netplay::TlsConfig> TLS;
  std::string CA;
};

struct LoadedSettings {
  Settings settings;  // as far as they were read, also with an error
  std::optional<Error> err;
};

// The settings of lobby.yaml; a missing file is written with the defaults.
LoadedSettings LoadSettings(const fs::path& dir);

struct Remembered {
  std::string User;
  std::string Session;  // the token; a secret

  // Writes lobby.session whole, readable by the owner alone.
  Result<void> Save(const fs::path& dir) const;
};

// Both empty when lobby.session is missing or unreadable.
Remembered LoadRemembered(const fs::path& dir);

// SAVE<slot+1>.LBY; slots 0 to 9 only.
Result<fs::path> linkFile(const fs::path& dir, int slot);
// Writes the id and a newline; an empty id removes the file.
Result<void> SaveLink(const fs::path& dir, int slot, const std::string& id);
// The id, trimmed; empty when there is none.
std::string LoadLink(const fs::path& dir, int slot);

}  // namespace starmantle::lobby
