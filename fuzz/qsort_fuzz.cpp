// Sorts arbitrary lists with a comparison that checks its arguments: every
// first argument lies in the list, the second in the list or (size 4) is the
// pivot copy. The result must be sorted and a permutation of the input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "clib/qsort.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t classicSize = (data[0] & 1) ? 4 : 2;
  std::vector<std::uint8_t> list(data + 1, data + size);
  const auto before = list;
  const std::uint8_t* lo = list.data();
  const std::uint8_t* hi = list.data() + list.size();
  starmantle::clib::Qsort(list, classicSize, [&](const std::uint8_t& a, const std::uint8_t& b) {
    if (&a < lo || &a >= hi) std::abort();
    if (classicSize != 4 && (&b < lo || &b >= hi)) std::abort();
    return static_cast<long>(a) - static_cast<long>(b);
  });
  if (!std::is_sorted(list.begin(), list.end())) std::abort();
  auto want = before;
  std::sort(want.begin(), want.end());
  if (want != list) std::abort();
  return 0;
}
