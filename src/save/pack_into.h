#pragma once

// Packing straight into a buffer of known size: a whole image (a saved
// game) is written field by field without growing a ByteWriter a byte at a
// time. The same field order and encoding as pack().

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "save/pack.h"

namespace starmantle::save {

template <Packable T>
void packRecordInto(std::uint8_t*& p, const T& v);

// Writes v at p, which must have room for packedSize<T>() bytes; advances p.
template <Packable T>
void packInto(std::uint8_t*& p, const T& v) {
  if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    const U u = static_cast<U>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
    p += sizeof(T);
  } else if constexpr (isStdArray<T>::value) {
    if constexpr (std::is_integral_v<typename T::value_type> &&
                  std::endian::native == std::endian::little) {
      // A run of little-endian integers is already its own file form.
      static_assert(sizeof(T) == packedSize<T>());
      std::memcpy(p, v.data(), sizeof(T));
      p += sizeof(T);
    } else {
      for (const auto& e : v) packInto(p, e);
    }
  } else {
    packRecordInto(p, v);
  }
}

// A record's fields, all of them inline in one body: the write position
// stays in a register and every field's place is a constant offset from
// it, where a call per field would load and store the position each time.
template <Packable T>
[[gnu::flatten]] void packRecordInto(std::uint8_t*& p, const T& v) {
  std::uint8_t* at = p;
  T::fields(v, [&at](const auto& f) { packInto(at, f); });
  p = at;
}

}  // namespace starmantle::save
