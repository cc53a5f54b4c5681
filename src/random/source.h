#pragma once

#include <cstdint>
#include <vector>

namespace starmantle::random {

// The game's one random sequence: the classic 32-bit linear congruential
// generator, whose state every saved game carries. The order of draws is
// part of every rule that draws.
struct Source {
  std::uint32_t Seed = 0;

  std::uint32_t Get() const { return Seed; }
  void Set(std::uint32_t value) { Seed = value; }
  // Seeds from the clock: whole seconds since 1970, modulo 2^32.
  void Randomize();
  // A number in 1..n. n = 0 yields 1 without stepping.
  std::uint32_t Random(std::uint32_t n);

  void step() { Seed = Seed * 1103515245u + 12345u; }
};

// One draw: the n of Random(n) and the number it gave.
struct Draw {
  std::uint32_t n = 0;
  std::uint32_t value = 0;
  bool operator==(const Draw&) const = default;
};

// Records every draw made on this thread while it lives, so that a test
// can check which draws a rule made and in what order. Logs nest: an inner
// log takes the draws until it ends.
class DrawLog {
 public:
  DrawLog();
  ~DrawLog();
  DrawLog(const DrawLog&) = delete;
  DrawLog& operator=(const DrawLog&) = delete;

  const std::vector<Draw>& draws() const { return draws_; }
  // The n of each draw, in order.
  std::vector<std::uint32_t> ranges() const;
  void clear() { draws_.clear(); }

 private:
  friend struct Source;
  std::vector<Draw> draws_;
  DrawLog* outer_ = nullptr;
};

}  // namespace starmantle::random
