#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::base {

namespace fs = std::filesystem;

// The whole file. Refuses files larger than maxSize.
Result<Bytes> readFile(const fs::path& path, std::size_t maxSize = std::size_t{1} << 30);

// The first n bytes of the file, fewer when it is shorter.
Result<Bytes> readFileHead(const fs::path& path, std::size_t n);

// Writes the file whole or not at all: the bytes go to a temporary file
// beside it, are flushed to disk and then renamed over the old file, so a
// crash or a full disk leaves the previous contents intact. The file gets
// permissions rw-r--r--.
Result<void> writeFileAtomic(const fs::path& path, ByteSpan data);
// The same with other permissions, which the temporary file has from its
// creation on (0600 keeps a secret from other users throughout).
Result<void> writeFileAtomic(const fs::path& path, ByteSpan data, unsigned mode);

// A bare file name: not empty, no separator, not "." or "..". Names that
// come from data files, saved games or the network must be bare before they
// are looked up in the game directory.
bool isBareName(std::string_view name);

// The entry of dir whose name equals name ignoring ASCII case; an exact
// match wins. nullopt when there is none or name is not bare.
std::optional<fs::path> findCaseInsensitive(const fs::path& dir, std::string_view name);

}  // namespace starmantle::base
