#pragma once

// The self-update: asks the release service for the latest release, and
// installs it once its signed checksum list and the program file's digest
// check out. Nothing unsigned is ever installed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "update/http.h"

namespace starmantle::update {

// The version this program reports.
inline constexpr const char* kVersion = "v0.9.12";

// The marker that ends the game's run after an installation; the command
// answers it with Restart.
extern const Error ErrUpdateInstalled;

using PublicKey = std::array<std::uint8_t, 32>;

// The key that signs release checksum lists (a build setting), decoded
// from its 64 hex digits; a bad setting is fatal ("update: bad public key").
const PublicKey& builtinKey();
// 64 hex digits to a key; nullopt for anything else.
std::optional<PublicKey> decodeKey(std::string_view hex);

// The build's own platform names ("linux", "amd64").
std::string buildOS();
std::string buildArch();

struct Release {
  std::string Version;
  std::map<std::string, std::string> assets;  // name -> download address
};

// Every field may stay empty: the defaults below apply.
struct Client {
  std::string API;                 // default: the build's release service
  std::optional<HttpClient> HTTP;  // default: 600 s per request, system roots
  std::optional<PublicKey> Key;    // default: builtinKey()
  std::string Current;             // default: kVersion
  std::string Exe;                 // default: the running program, links resolved
  std::string OS;                  // default: buildOS()
  std::string Arch;                // default: buildArch()
  // Size caps of the four downloads.
  std::size_t ReleaseCap = 1 << 20;
  std::size_t SumsCap = 1 << 20;
  std::size_t SigCap = 1024;
  std::size_t AssetCap = std::size_t{512} << 20;

  std::string current() const { return Current.empty() ? kVersion : Current; }
  std::string os() const { return OS.empty() ? buildOS() : OS; }
  std::string arch() const { return Arch.empty() ? buildArch() : Arch; }
  // "starmantle-<os>-<arch>", with ".exe" on windows.
  std::string assetName() const;
};

// The latest release newer than the current version; nullopt when there is
// nothing to offer.
Result<std::optional<Release>> Latest(const Client& c);

// Downloads, verifies and puts the release's program in place of Exe.
Result<void> Install(const Client& c, const Release& r, const Progress& progress = nullptr);

struct Version {
  int major = 0, minor = 0, patch = 0;
  auto operator<=>(const Version&) const = default;
};
// "v" and three decimal numbers separated by ".".
std::optional<Version> parseVersion(std::string_view text);
bool Newer(std::string_view tag, std::string_view current);

// The release service's latest-release answer: the release when its tag
// is newer than current and it carries the asset, the checksums and a
// signature address; nullopt otherwise. A document that does not read is
// an error.
Result<std::optional<Release>> parseRelease(std::string_view json, std::string_view current,
                                            std::string_view asset);

// SHA256SUMS: file name -> lower-case digest.
std::map<std::string, std::string> parseSums(std::string_view text);

// The signature check of a checksum list: Base64 text of a 64-byte
// Ed25519 signature, white space around it allowed.
bool verifySums(ByteSpan sums, std::string_view sigText, const PublicKey& key);
bool verifyEd25519(ByteSpan message, ByteSpan signature, const PublicKey& key);
std::string sha256Hex(ByteSpan data);

// Writes data next to target as target.new (synced, target's permission
// bits or 0755), then swaps it in: on windows (os "windows" or empty) the
// old file is kept as target.old; elsewhere the rename replaces it. On any
// failure the old file stays in place.
Result<void> replace(const std::string& target, ByteSpan data, std::string_view os);

// The running program's path, links resolved.
Result<std::string> selfPath();
// Removes <program>.old left by the last update; errors are ignored.
void Cleanup();
// Starts the program again with its own first argument and then args, the
// same standard streams and environment, and ends this process with status
// 0. Returns only when the start failed.
Error Restart(const std::vector<std::string>& args);

}  // namespace starmantle::update
