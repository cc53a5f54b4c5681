#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace starmantle::clib {

// The median of the elements at i, j and k, by the classic decision order:
// compare(A, B) first, compare(A, C) second, compare(B, C) only when needed.
template <class T, class Compare>
std::size_t med3(std::span<T> list, std::size_t i, std::size_t j, std::size_t k,
                 Compare&& compare) {
  const T& a = list[i];
  const T& b = list[j];
  const T& c = list[k];
  if (compare(a, b) > 0) {
    if (compare(a, c) <= 0) return i;
    return compare(b, c) <= 0 ? k : j;
  }
  if (compare(a, c) >= 0) return i;
  return compare(b, c) > 0 ? k : j;
}

// The classic C library's quicksort, exchange for exchange, so that equal
// elements end in the order the classic game gave them. classicSize is the
// element's size in the classic layout; only whether it is 4 matters (with 4
// the pivot is a copy, otherwise it is moved to the front of its range).
// compare(a, b) returns > 0 when a belongs after b; only the sign counts.
template <class T, class Compare>
void Qsort(std::span<T> list, std::size_t classicSize, Compare&& compare) {
  struct span_ {
    std::size_t base;
    std::size_t n;
  };
  auto exchange = [&](std::size_t x, std::size_t y) {
    if (x != y) std::swap(list[x], list[y]);
  };
  auto shortPass = [&](std::size_t lo, std::size_t end, std::size_t gap) {
    for (std::size_t i = lo + gap; i < end; i += gap) {
      for (std::size_t j = i; j > lo && compare(list[j - gap], list[j]) > 0; j -= gap) {
        exchange(j, j - gap);
      }
    }
  };

  std::vector<span_> stack;
  std::size_t lo = 0;
  std::size_t n = list.size();
  for (;;) {
    if (n < 2) {
      if (stack.empty()) return;
      lo = stack.back().base;
      n = stack.back().n;
      stack.pop_back();
      continue;
    }
    const std::size_t end = lo + n;
    const std::size_t hi = end - 1;
    if (n < 16) {
      shortPass(lo, end, 3);
      shortPass(lo, end, 1);
      n = 0;
      continue;
    }

    std::size_t mid = lo + n / 2;
    std::size_t pivot = mid;
    if (n >= 43) {
      std::size_t d = n / 8;
      std::size_t p1 = med3(list, lo, lo + d, lo + 2 * d, compare);
      std::size_t p2 = med3(list, mid - d, mid, mid + d, compare);
      std::size_t p3 = med3(list, hi - 2 * d, hi - d, hi, compare);
      pivot = med3(list, p1, p2, p3, compare);
    } else if (n >= 30) {
      pivot = med3(list, lo, mid, hi, compare);
    }

    // With size 4 the pivot is a copy; otherwise it is whatever stands at lo.
    std::optional<T> copy;
    if (classicSize == 4) {
      copy.emplace(list[pivot]);
    } else {
      exchange(lo, pivot);
    }
    auto pivotRef = [&]() -> const T& { return copy ? *copy : list[lo]; };

    // Signed positions: with a comparison that is not an order, pc can end
    // one before lo.
    using idx = std::ptrdiff_t;
    const idx slo = static_cast<idx>(lo), shi = static_cast<idx>(hi), send = static_cast<idx>(end);
    idx pa = slo, pb = slo, pc = shi, pd = shi;
    auto at = [&](idx x) -> T& { return list[static_cast<std::size_t>(x)]; };
    auto swapAt = [&](idx x, idx y) {
      exchange(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
    };
    for (;;) {
      while (pb <= pc) {
        auto r = compare(at(pb), pivotRef());
        if (r > 0) break;
        if (r == 0) swapAt(pa++, pb);
        ++pb;
      }
      while (pb <= pc) {
        auto r = compare(at(pc), pivotRef());
        if (r < 0) break;
        if (r == 0) swapAt(pc, pd--);
        --pc;
      }
      if (pb > pc) break;
      swapAt(pb++, pc--);
    }

    idx s = std::min(pa - slo, pb - pa);
    for (idx k = 0; k < s; ++k) swapAt(slo + k, pb - s + k);
    idx t = std::min(pd - pc, shi - pd);
    for (idx k = 0; k < t; ++k) swapAt(pb + k, send - t + k);

    const std::size_t L = static_cast<std::size_t>(pb - pa);
    const std::size_t G = static_cast<std::size_t>(pd - pc);
    if (G >= L) {
      stack.push_back({end - G, G});
      n = L;
    } else if (L <= 1) {
      n = 0;
    } else {
      stack.push_back({lo, L});
      lo = end - G;
      n = G;
    }
  }
}

template <class T, class Compare>
void Qsort(std::vector<T>& list, std::size_t classicSize, Compare&& compare) {
  Qsort(std::span<T>(list), classicSize, std::forward<Compare>(compare));
}

}  // namespace starmantle::clib
