#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace starmantle::base {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

// Bounds-checked little-endian reads at an offset of a byte view. A read
// that does not fit is an error naming the offset and the view's size.
Result<std::uint8_t> u8At(ByteSpan b, std::size_t off);
Result<std::uint16_t> u16At(ByteSpan b, std::size_t off);
Result<std::uint32_t> u32At(ByteSpan b, std::size_t off);
Result<std::int8_t> i8At(ByteSpan b, std::size_t off);
Result<std::int16_t> i16At(ByteSpan b, std::size_t off);
Result<std::int32_t> i32At(ByteSpan b, std::size_t off);
Result<ByteSpan> sliceAt(ByteSpan b, std::size_t off, std::size_t n);

// True when n bytes from off lie inside a view of size size (no overflow).
constexpr bool fits(std::size_t size, std::size_t off, std::size_t n) {
  return off <= size && n <= size - off;
}

// Unchecked little-endian loads for hot loops whose bounds were checked once.
inline std::uint16_t loadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t loadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A cursor over a byte view. Every read checks the bounds and leaves the
// cursor where it was when it fails.
class ByteReader {
 public:
  explicit ByteReader(ByteSpan data, std::size_t pos = 0) : data_(data), pos_(pos) {}

  std::size_t pos() const { return pos_; }
  std::size_t size() const { return data_.size(); }
  std::size_t remaining() const { return pos_ <= data_.size() ? data_.size() - pos_ : 0; }
  ByteSpan data() const { return data_; }

  Result<void> seek(std::size_t pos);
  Result<void> skip(std::size_t n);

  Result<std::uint8_t> u8();
  Result<std::uint16_t> u16();
  Result<std::uint32_t> u32();
  Result<std::int8_t> i8();
  Result<std::int16_t> i16();
  Result<std::int32_t> i32();
  Result<ByteSpan> bytes(std::size_t n);
  // A zero-terminated string in a field of n bytes (the bytes after the
  // first zero are skipped); without a zero the whole field is the string.
  Result<std::string> fixedString(std::size_t n);

 private:
  ByteSpan data_;
  std::size_t pos_;
};

// Builds little-endian byte images. Writes at an offset grow the buffer with
// zeros as needed, so a writer can fill a fixed layout field by field.
class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(std::size_t size) : buf_(size, 0) {}

  std::size_t size() const { return buf_.size(); }
  const Bytes& bytes() const { return buf_; }
  Bytes take() { return std::move(buf_); }

  ByteWriter& u8(std::uint8_t v);
  ByteWriter& u16(std::uint16_t v);
  ByteWriter& u32(std::uint32_t v);
  ByteWriter& i8(std::int8_t v) { return u8(static_cast<std::uint8_t>(v)); }
  ByteWriter& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
  ByteWriter& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  ByteWriter& append(ByteSpan b);
  ByteWriter& append(std::string_view s);
  ByteWriter& zeros(std::size_t n);
  // s, cut or zero-padded to exactly n bytes.
  ByteWriter& fixedString(std::string_view s, std::size_t n);

  void putU8At(std::size_t off, std::uint8_t v);
  void putU16At(std::size_t off, std::uint16_t v);
  void putU32At(std::size_t off, std::uint32_t v);
  void putAt(std::size_t off, ByteSpan b);

 private:
  void ensure(std::size_t end);
  Bytes buf_;
};

}  // namespace starmantle::base

namespace starmantle {
using base::ByteReader;
using base::Bytes;
using base::ByteSpan;
using base::ByteWriter;
}  // namespace starmantle
