#pragma once

// Packing straight into a buffer of known size: a whole image (a saved
// game) is written without growing a ByteWriter a byte at a time. The same
// field order and encoding as pack().
//
// On a little-endian machine a record's integers are already in their file
// form, and its fields lie in memory in file order with only the alignment
// gaps between them. So each record type's field list is walked once into a
// table of byte runs (where in the record, where in the file, how long),
// and a record is packed by copying those runs: a handful of copies instead
// of one store per byte of every field.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "save/pack.h"

namespace starmantle::save {

// Bytes [from, from + size) of a record's memory are bytes [to, to + size)
// of its file form.
struct ByteRun {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  std::uint32_t size = 0;
};

namespace detail {

// Walks the integer leaves of v in file order; at(address, bytes) gets
// each run of integers that lie side by side in memory.
template <Packable T, class At>
void leafRuns(const T& v, At&& at) {
  if constexpr (std::is_integral_v<T>) {
    at(&v, sizeof(T));
  } else if constexpr (isStdArray<T>::value) {
    if constexpr (std::is_integral_v<typename T::value_type>) {
      static_assert(sizeof(T) == packedSize<T>());
      at(v.data(), sizeof(T));
    } else {
      for (const auto& e : v) leafRuns(e, at);
    }
  } else {
    T::fields(v, [&at](const auto& f) { leafRuns(f, at); });
  }
}

// Most runs are a field or two: fixed sizes copy inline.
inline void copyRun(std::uint8_t* to, const std::uint8_t* from, std::uint32_t n) {
  switch (n) {
    case 1:
      *to = *from;
      return;
    case 2:
      std::memcpy(to, from, 2);
      return;
    case 3:
      std::memcpy(to, from, 3);
      return;
    case 4:
      std::memcpy(to, from, 4);
      return;
    case 5:
      std::memcpy(to, from, 5);
      return;
    default:
      std::memcpy(to, from, n);
  }
}

template <PackedRecord T>
void copyRuns(std::uint8_t* to, const T& v, const std::vector<ByteRun>& runs) {
  const auto* from = reinterpret_cast<const std::uint8_t*>(&v);
  for (const ByteRun& r : runs) copyRun(to + r.to, from + r.from, r.size);
}

}  // namespace detail

// The record type's byte runs, adjacent ones merged; made on first use.
template <PackedRecord T>
const std::vector<ByteRun>& byteRuns() {
  static_assert(std::is_trivially_copyable_v<T>);
  static const std::vector<ByteRun> runs = [] {
    std::vector<ByteRun> out;
    const T t{};
    const auto* base = reinterpret_cast<const unsigned char*>(&t);
    std::uint32_t packed = 0;
    detail::leafRuns(t, [&](const void* field, std::size_t n) {
      const auto from = static_cast<std::uint32_t>(static_cast<const unsigned char*>(field) - base);
      const auto size = static_cast<std::uint32_t>(n);
      if (!out.empty() && out.back().from + out.back().size == from &&
          out.back().to + out.back().size == packed) {
        out.back().size += size;
      } else {
        out.push_back({from, packed, size});
      }
      packed += size;
    });
    return out;
  }();
  return runs;
}

// Writes v at p, which must have room for packedSize<T>() bytes; advances p.
template <Packable T>
void packInto(std::uint8_t*& p, const T& v) {
  constexpr bool little = std::endian::native == std::endian::little;
  if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    const U u = static_cast<U>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
    p += sizeof(T);
  } else if constexpr (isStdArray<T>::value) {
    if constexpr (std::is_integral_v<typename T::value_type> && little) {
      // A run of little-endian integers is already its own file form.
      static_assert(sizeof(T) == packedSize<T>());
      std::memcpy(p, v.data(), sizeof(T));
      p += sizeof(T);
    } else if constexpr (PackedRecord<typename T::value_type> && little) {
      const std::vector<ByteRun>& runs = byteRuns<typename T::value_type>();
      for (const auto& e : v) {
        detail::copyRuns(p, e, runs);
        p += packedSize<typename T::value_type>();
      }
    } else {
      for (const auto& e : v) packInto(p, e);
    }
  } else if constexpr (little) {
    detail::copyRuns(p, v, byteRuns<T>());
    p += packedSize<T>();
  } else {
    T::fields(v, [&p](const auto& f) { packInto(p, f); });
  }
}

}  // namespace starmantle::save
