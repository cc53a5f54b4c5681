/*
 * Converts between bytes and integers, strings or slices, little-endian whatever the machine.
 * Reads go through loadAt or sliceAt, which check the range before touching memory and report a
 * failure as an Error; ByteReader adds a cursor that moves on after a success. ByteWriter's u16
 * and u32 write at the current end through the put methods, which grow the buffer first.
 */
#include "base/bytes.h"

#include <algorithm>

namespace starmantle::base {
namespace {

Error outOfRange(std::size_t off, std::size_t n, std::size_t size) {
  return errorf("read of {} bytes at offset {} past the end of {} bytes", n, off, size);
}

// Gathers the bytes in 32 bits, lowest first, so T may be at most 4 bytes wide. The cast keeps the
// low bits and gives them T's sign: bytes 04 FF read as int16 are 0xFF04, or -252.
template <class T>
Result<T> loadAt(ByteSpan b, std::size_t off) {
  if (!fits(b.size(), off, sizeof(T))) return fail(outOfRange(off, sizeof(T), b.size()));
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    v |= static_cast<std::uint32_t>(b[off + i]) << (8 * i);
  return static_cast<T>(v);
}

}  // namespace

Result<std::uint8_t> u8At(ByteSpan b, std::size_t off) { return loadAt<std::uint8_t>(b, off); }
Result<std::uint16_t> u16At(ByteSpan b, std::size_t off) { return loadAt<std::uint16_t>(b, off); }
Result<std::uint32_t> u32At(ByteSpan b, std::size_t off) { return loadAt<std::uint32_t>(b, off); }
Result<std::int8_t> i8At(ByteSpan b, std::size_t off) { return loadAt<std::int8_t>(b, off); }
Result<std::int16_t> i16At(ByteSpan b, std::size_t off) { return loadAt<std::int16_t>(b, off); }
Result<std::int32_t> i32At(ByteSpan b, std::size_t off) { return loadAt<std::int32_t>(b, off); }

// The result views b's memory and is valid only as long as that is.
Result<ByteSpan> sliceAt(ByteSpan b, std::size_t off, std::size_t n) {
  if (!fits(b.size(), off, n)) return fail(outOfRange(off, n, b.size()));
  return b.subspan(off, n);
}

Result<void> ByteReader::seek(std::size_t pos) {
  // A position equal to the size is allowed: the cursor is then at the end with nothing remaining.
  if (pos > data_.size()) return failf("seek to {} past the end of {} bytes", pos, data_.size());
  pos_ = pos;
  return {};
}

Result<void> ByteReader::skip(std::size_t n) {
  if (!fits(data_.size(), pos_, n)) return fail(outOfRange(pos_, n, data_.size()));
  pos_ += n;
  return {};
}

// Defines one typed read; the cursor moves only if the load succeeded.
#define STARMANTLE_READ(name, type)     \
  Result<type> ByteReader::name() {     \
    auto v = loadAt<type>(data_, pos_); \
    if (v) pos_ += sizeof(type);        \
    return v;                           \
  }
STARMANTLE_READ(u8, std::uint8_t)
STARMANTLE_READ(u16, std::uint16_t)
STARMANTLE_READ(u32, std::uint32_t)
STARMANTLE_READ(i8, std::int8_t)
STARMANTLE_READ(i16, std::int16_t)
STARMANTLE_READ(i32, std::int32_t)
#undef STARMANTLE_READ

Result<ByteSpan> ByteReader::bytes(std::size_t n) {
  auto s = sliceAt(data_, pos_, n);
  if (s) pos_ += n;
  return s;
}

Result<std::string> ByteReader::fixedString(std::size_t n) {
  // Takes the whole field before looking for the zero, so the cursor lands after the field however
  // short the string is.
  auto s = bytes(n);
  if (!s) return fail(s.error());
  auto end = std::find(s->begin(), s->end(), std::uint8_t{0});
  return std::string(s->begin(), end);
}

void ByteWriter::ensure(std::size_t end) {
  // Never shrinks the buffer. Growing may move it, so callers do this before they index or take
  // iterators.
  if (buf_.size() < end) buf_.resize(end, 0);
}

ByteWriter& ByteWriter::u8(std::uint8_t v) {
  buf_.push_back(v);
  return *this;
}

ByteWriter& ByteWriter::u16(std::uint16_t v) {
  putU16At(buf_.size(), v);
  return *this;
}

ByteWriter& ByteWriter::u32(std::uint32_t v) {
  putU32At(buf_.size(), v);
  return *this;
}

ByteWriter& ByteWriter::append(ByteSpan b) {
  // b must not view this writer's own buffer, which the insert may move.
  buf_.insert(buf_.end(), b.begin(), b.end());
  return *this;
}

ByteWriter& ByteWriter::append(std::string_view s) {
  buf_.insert(buf_.end(), s.begin(), s.end());
  return *this;
}

ByteWriter& ByteWriter::zeros(std::size_t n) {
  buf_.resize(buf_.size() + n, 0);
  return *this;
}

ByteWriter& ByteWriter::fixedString(std::string_view s, std::size_t n) {
  // Kept as an offset because zeros may move the buffer. The zeros left after the copy are the
  // padding; a string of n or more characters gets no terminator.
  std::size_t start = buf_.size();
  zeros(n);
  std::copy_n(s.begin(), std::min(n, s.size()), buf_.begin() + static_cast<std::ptrdiff_t>(start));
  return *this;
}

void ByteWriter::putU8At(std::size_t off, std::uint8_t v) {
  ensure(off + 1);
  buf_[off] = v;
}

void ByteWriter::putU16At(std::size_t off, std::uint16_t v) {
  ensure(off + 2);
  buf_[off] = static_cast<std::uint8_t>(v);
  buf_[off + 1] = static_cast<std::uint8_t>(v >> 8);
}

void ByteWriter::putU32At(std::size_t off, std::uint32_t v) {
  ensure(off + 4);
  for (int i = 0; i < 4; ++i) buf_[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void ByteWriter::putAt(std::size_t off, ByteSpan b) {
  // Bytes already there are overwritten in place; only the part past the end grows the buffer.
  ensure(off + b.size());
  std::copy(b.begin(), b.end(), buf_.begin() + static_cast<std::ptrdiff_t>(off));
}

}  // namespace starmantle::base
