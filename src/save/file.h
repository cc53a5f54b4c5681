#pragma once

// A saved game (SAVE1.GAM .. SAVE10.GAM): 208,000 bytes, format version 224,
// cut into 53 named blocks of fixed size in a fixed order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/bytes.h"
#include "base/files.h"
#include "save/pack.h"
#include "save/records.h"

namespace starmantle::save {

inline constexpr std::size_t kSaveSize = 208000;
inline constexpr std::uint32_t kSaveVersion = 224;

struct BlockSpec {
  std::string_view name;
  std::uint32_t recordSize;
  std::uint32_t count;
  std::size_t size() const { return std::size_t{recordSize} * count; }
};

// The 53 blocks in file order; they add up to exactly kSaveSize.
extern const std::array<BlockSpec, 53> kBlocks;

// Where a block lies in the file; nullptr name when unknown.
struct BlockRange {
  std::size_t offset = 0;
  std::size_t size = 0;
};
const BlockSpec* findBlock(std::string_view name, BlockRange* range = nullptr);

// The bytes up to the first zero, or all of them when there is none.
std::string CString(ByteSpan b);
template <std::size_t N>
std::string CString(const std::array<std::uint8_t, N>& a) {
  return CString(ByteSpan(a.data(), a.size()));
}

// Appends the packed encoding of v as the named block (the inverse of
// File::DecodeBlock); v must be exactly the block's size.
// Where a block of T lies, when the name is known and the block is exactly
// T's packed size.
template <Packable T>
Result<BlockRange> blockFor(std::string_view name) {
  BlockRange r;
  if (!findBlock(name, &r)) return failf("save: no block {}", name);
  if (r.size != packedSize<T>()) {
    return failf("{} is {} bytes, block {} is {}", typeName<T>(), packedSize<T>(), name, r.size);
  }
  return r;
}

template <Packable T>
Result<void> EncodeBlock(ByteWriter& w, std::string_view name, const T& v) {
  if (auto r = blockFor<T>(name); !r) return fail(r.error());
  pack(w, v);
  return {};
}

class File {
 public:
  // Checks and cuts an image: the length and the version are its only tests.
  static Result<File> Parse(ByteSpan bytes);
  // Reads the whole file and parses it; parse errors name the path.
  static Result<File> Open(const base::fs::path& path);

  // The bytes of a named block; empty when the name is unknown.
  ByteSpan Block(std::string_view name) const;
  // The first four bytes of a block, little-endian; 0 when it is shorter.
  std::uint32_t U32(std::string_view name) const;
  std::uint32_t RandomSeed() const { return U32("random_seed"); }
  save::Settings Settings() const;
  std::string Description() const { return CString(Block("save_game_description")); }
  int GameType() const;
  ByteSpan Bytes() const { return data_; }

  // Decodes a named block into a record or an array of them; the block must
  // be exactly the destination's packed size.
  template <Packable T>
  Result<void> DecodeBlock(std::string_view name, T& dest) const {
    auto r = blockFor<T>(name);
    if (!r) return fail(r.error());
    if (data_.size() != kSaveSize) return fail("save: no file was parsed");
    const std::uint8_t* p = data_.data() + r->offset;
    unpack(p, dest);
    return {};
  }

 private:
  base::Bytes data_;
};

}  // namespace starmantle::save
