#include "clib/qsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace starmantle::clib {
namespace {

struct Item {
  char name;
  int key;
};

std::string names(const std::vector<Item>& v) {
  std::string s;
  for (const Item& i : v) s += i.name;
  return s;
}

std::vector<Item> items(const std::string& ns, const std::vector<int>& keys) {
  std::vector<Item> v;
  for (std::size_t i = 0; i < ns.size(); ++i) v.push_back({ns[i], keys[i]});
  return v;
}

long byKey(const Item& a, const Item& b) { return a.key - b.key; }

TEST(Qsort, EmptyAndSingleNeverCompare) {
  int calls = 0;
  auto counting = [&](const Item&, const Item&) { return ++calls, 0L; };
  std::vector<Item> none;
  Qsort(none, 8, counting);
  std::vector<Item> one = items("a", {1});
  Qsort(one, 8, counting);
  EXPECT_EQ(calls, 0);
}

TEST(Qsort, ShortPassTieOrder) {
  auto v = items("ABCDE", {2, 2, 1, 1, 1});
  Qsort(v, 8, byKey);
  EXPECT_EQ(names(v), "DCEBA");
}

TEST(Qsort, AllEqualSixteen) {
  for (std::size_t size : {2u, 4u}) {
    auto v = items("abcdefghijklmnop", std::vector<int>(16, 7));
    int calls = 0;
    Qsort(v, size, [&](const Item& a, const Item& b) { return ++calls, byKey(a, b); });
    EXPECT_EQ(calls, 16) << size;
    EXPECT_EQ(names(v), size == 4 ? "abcdefghijklmnop" : "ibcdefghajklmnop") << size;
  }
}

// With a copied pivot a run whose elements all compare equal stays in
// place at every length, through the short passes and the partitions.
TEST(Qsort, AllEqualStayInPlaceWithACopiedPivot) {
  const std::string ns = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (std::size_t n = 2; n <= ns.size(); ++n) {
    auto v = items(ns.substr(0, n), std::vector<int>(n, 7));
    Qsort(v, 4, byKey);
    EXPECT_EQ(names(v), ns.substr(0, n)) << n;
  }
}

TEST(Qsort, TwoKeysSixteen) {
  std::vector<int> keys;
  for (int i = 0; i < 16; ++i) keys.push_back(i % 2 == 0 ? 1 : 0);
  struct Case {
    std::size_t size;
    const char* want;
  } cases[] = {{2, "bjfldnhpicegakmo"}, {4, "bjfldnhpacegikmo"}};
  for (const Case& c : cases) {
    auto v = items("abcdefghijklmnop", keys);
    Qsort(v, c.size, byKey);
    EXPECT_EQ(names(v), c.want) << c.size;
  }
}

TEST(Qsort, SizeFourHandsThePivotCopyAsSecondArgument) {
  std::vector<std::uint32_t> v(20);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint32_t>((i * 7) % 20);
  bool sawOutside = false;
  Qsort(v, 4, [&](const std::uint32_t& a, const std::uint32_t& b) {
    auto inList = [&](const std::uint32_t* p) { return p >= v.data() && p < v.data() + v.size(); };
    EXPECT_TRUE(inList(&a));
    if (!inList(&b)) sawOutside = true;
    return static_cast<long>(a) - static_cast<long>(b);
  });
  EXPECT_TRUE(sawOutside);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
}

// The pivot choice by length: 15 never partitions, 16-29 take the middle
// without a comparison, 30-42 the median of three, 43+ the ninther.
TEST(Qsort, PivotChoiceByLength) {
  struct Case {
    std::size_t n;
    int med3Calls;  // comparisons made before the partition begins (ascending input)
  } cases[] = {{16, 0}, {29, 0}, {30, 3}, {43, 12}};
  for (const Case& c : cases) {
    std::vector<int> v(c.n, 0);
    for (std::size_t i = 0; i < c.n; ++i) v[i] = static_cast<int>(i);
    // Count comparisons whose second argument is not the element at 0 (the
    // partition always compares against the pivot moved to the front).
    int before = 0;
    bool partitioning = false;
    Qsort(v, 2, [&](const int& a, const int& b) {
      if (&b == &v[0]) partitioning = true;
      if (!partitioning) ++before;
      return static_cast<long>(a - b);
    });
    EXPECT_EQ(before, c.med3Calls) << c.n;
  }
  std::vector<int> fifteen(15, 1);
  int calls = 0;
  Qsort(fifteen, 2, [&](const int&, const int&) { return ++calls, 0L; });
  EXPECT_EQ(calls, 14 / 3 + 14);  // the two short passes only
}

TEST(Qsort, Med3DecisionTable) {
  // Elements chosen so each row of the table is taken once.
  struct Case {
    std::vector<int> v;
    std::size_t want;
  } cases[] = {
      {{2, 1, 3}, 0}, {{3, 1, 2}, 2}, {{3, 2, 1}, 1},
      {{2, 3, 1}, 0}, {{1, 3, 2}, 2}, {{1, 2, 3}, 1},
  };
  for (auto& c : cases) {
    auto cmp = [](const int& a, const int& b) { return static_cast<long>(a - b); };
    EXPECT_EQ(med3(std::span<int>(c.v), 0, 1, 2, cmp), c.want);
  }
}

TEST(Qsort, SortsAndEndsForAnyComparison) {
  std::uint32_t seed = 1;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (std::size_t n : {2u, 15u, 16u, 31u, 44u, 100u, 1000u}) {
    for (std::size_t size : {2u, 4u}) {
      std::vector<int> v(n);
      for (int& x : v) x = static_cast<int>(next() % 37);
      auto sorted = v;
      std::sort(sorted.begin(), sorted.end());
      Qsort(v, size, [](const int& a, const int& b) { return static_cast<long>(a - b); });
      EXPECT_EQ(v, sorted) << n << " " << size;

      // A comparison that is no order at all still ends in a permutation.
      std::vector<int> w(n);
      for (int& x : w) x = static_cast<int>(next() % 5);
      auto before = w;
      Qsort(w, size, [&](const int&, const int&) { return static_cast<long>(next() % 3) - 1; });
      std::sort(w.begin(), w.end());
      std::sort(before.begin(), before.end());
      EXPECT_EQ(w, before);
    }
  }
}

}  // namespace
}  // namespace starmantle::clib
