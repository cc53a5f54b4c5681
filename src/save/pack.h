#pragma once

// Packing of the classic records: each record lists its fields once, in
// file order, through a static fields(self, visit) function. From that list
// the packed size, the decoder and the encoder follow, so the file form is
// read and written field by field, never by copying struct memory.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/bytes.h"

namespace starmantle::save {

template <class T>
concept PackedRecord = requires(T& t) {
  { T::kName } -> std::convertible_to<std::string_view>;
  T::fields(t, [](auto&) {});
};

template <class T>
struct isStdArray : std::false_type {};
template <class U, std::size_t N>
struct isStdArray<std::array<U, N>> : std::true_type {};

template <class T>
constexpr bool isPackable() {
  if constexpr (std::is_integral_v<T>) {
    return sizeof(T) <= 4;
  } else if constexpr (isStdArray<T>::value) {
    return isPackable<typename T::value_type>();
  } else {
    return PackedRecord<T>;
  }
}

template <class T>
concept Packable = isPackable<T>();

// Bytes that a value takes in the file: fields packed without padding.
template <Packable T>
constexpr std::size_t packedSize() {
  if constexpr (std::is_integral_v<T>) {
    return sizeof(T);
  } else if constexpr (isStdArray<T>::value) {
    return std::tuple_size_v<T> * packedSize<typename T::value_type>();
  } else {
    T t{};
    std::size_t n = 0;
    T::fields(t, [&n](auto& f) { n += packedSize<std::remove_cvref_t<decltype(f)>>(); });
    return n;
  }
}

// The type's name in messages: "Nebula", "int16", "Nebula[5]", "uint8[4][350]".
template <Packable T>
std::string typeName() {
  if constexpr (std::is_integral_v<T>) {
    return std::string(std::is_signed_v<T> ? "int" : "uint") + std::to_string(8 * sizeof(T));
  } else if constexpr (isStdArray<T>::value) {
    using U = typename T::value_type;
    std::string inner = typeName<U>();
    const auto dims = inner.find('[');
    const std::string dim = "[" + std::to_string(std::tuple_size_v<T>) + "]";
    if (dims == std::string::npos) return inner + dim;
    return inner.insert(dims, dim);
  } else {
    return std::string(T::kName);
  }
}

// Reads v from p, which must hold packedSize<T>() bytes; advances p.
template <Packable T>
void unpack(const std::uint8_t*& p, T& v) {
  if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      u |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
    v = static_cast<T>(u);
    p += sizeof(T);
  } else if constexpr (isStdArray<T>::value) {
    for (auto& e : v) unpack(p, e);
  } else {
    T::fields(v, [&p](auto& f) { unpack(p, f); });
  }
}

template <Packable T>
void pack(ByteWriter& w, const T& v) {
  if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    const U u = static_cast<U>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) w.u8(static_cast<std::uint8_t>(u >> (8 * i)));
  } else if constexpr (isStdArray<T>::value) {
    for (const auto& e : v) pack(w, e);
  } else {
    T::fields(v, [&w](const auto& f) { pack(w, f); });
  }
}

// Decodes a packed value; the view must be exactly its packed size.
template <Packable T>
Result<void> decodePacked(ByteSpan b, T& v) {
  if (b.size() != packedSize<T>()) {
    return failf("{} is {} bytes, got {}", typeName<T>(), packedSize<T>(), b.size());
  }
  const std::uint8_t* p = b.data();
  unpack(p, v);
  return {};
}

template <Packable T>
Bytes encodePacked(const T& v) {
  ByteWriter w;
  pack(w, v);
  return w.take();
}

}  // namespace starmantle::save
