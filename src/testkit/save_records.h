#pragma once

// Helpers of the synthetic saves that start from another synthetic save:
// its blocks decoded into records, and names written into them.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "save/file.h"

namespace starmantle::testkit {

template <class T>
T decodedBlock(const save::File& f, std::string_view block) {
  T v{};
  if (!f.DecodeBlock(block, v)) std::abort();  // the writers' own saves always decode
  return v;
}

// A zero-terminated name, cut to fit.
template <std::size_t N>
void setText(std::array<std::uint8_t, N>& dest, std::string_view text) {
  dest.fill(0);
  for (std::size_t i = 0; i < text.size() && i + 1 < N; ++i)
    dest[i] = static_cast<std::uint8_t>(text[i]);
}

}  // namespace starmantle::testkit
