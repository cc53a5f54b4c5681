#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

// Reader of the classic LBX archives: a numbered list of entries in one file.
// It knows nothing of what an entry holds; pictures, fonts, palettes, sounds
// and text tables interpret the bytes.
namespace starmantle::lbx {

// The largest entry count an archive may hold.
inline constexpr int kMaxEntries = 509;
inline constexpr std::uint16_t kMagic = 0xFEAD;

// A record table held in an entry: a count, a record size and the records.
struct Table {
  int Count = 0;
  int Size = 0;
  ByteSpan Data;  // Count * Size bytes, a view into the archive
};

// One parsed archive. Immutable; entries are views into the file's bytes,
// which the archive owns, so it must outlive whatever was parsed from them.
class Archive {
 public:
  std::int16_t FileType = 0;
  std::int16_t Dummy = 0;
  std::vector<std::uint32_t> Offsets;  // N + 1

  int Len() const { return static_cast<int>(Offsets.size()) - 1; }
  Result<ByteSpan> Entry(int i) const;
  Result<lbx::Table> Table(int i) const;

  ByteSpan bytes() const { return bytes_ ? ByteSpan(*bytes_) : ByteSpan(); }
  // Shared ownership of the bytes, for records that keep views of entries
  // and should keep them valid on their own.
  std::shared_ptr<const Bytes> owner() const { return bytes_; }

 private:
  friend Result<Archive> Parse(Bytes data);
  std::shared_ptr<const Bytes> bytes_;
};

// Parses an archive held in memory; the archive keeps the bytes.
Result<Archive> Parse(Bytes data);

// Reads and parses the whole file. Parse errors are prefixed with the path.
Result<Archive> Open(const std::filesystem::path& path);

// Reads entry i straight from the file without loading the rest of it, for
// archives too large to hold (music). The bytes belong to the caller.
Result<Bytes> ReadEntry(const std::filesystem::path& path, int i);

}  // namespace starmantle::lbx
