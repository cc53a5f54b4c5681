#pragma once

// A saved-game builder: a valid 208,000-byte image (version 224, all else
// zero) whose blocks and records tests set by name.

#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "save/file.h"

namespace starmantle::testkit {

class SaveBuilder {
 public:
  SaveBuilder();

  // Writes bytes at the start of a named block; they must fit in it.
  SaveBuilder& block(std::string_view name, ByteSpan bytes, std::size_t offset = 0);
  SaveBuilder& u8(std::string_view name, std::uint8_t v);
  SaveBuilder& u16(std::string_view name, std::uint16_t v);
  SaveBuilder& u32(std::string_view name, std::uint32_t v);
  SaveBuilder& description(std::string_view text);
  SaveBuilder& settings(const save::Settings& s) { return record("settings", 0, s); }

  // Packs a record into slot index of a block of such records.
  template <save::Packable T>
  SaveBuilder& record(std::string_view name, std::size_t index, const T& v) {
    const Bytes b = save::encodePacked(v);
    return block(name, b, index * b.size());
  }

  const Bytes& bytes() const { return data_; }
  Bytes& mutableBytes() { return data_; }

 private:
  Bytes data_;
};

}  // namespace starmantle::testkit
