#pragma once

#include <cstdint>
#include <vector>

namespace starmantle::random {

// One draw: the n of Random(n) and the number it gave.
struct Draw {
  std::uint32_t n = 0;
  std::uint32_t value = 0;
  bool operator==(const Draw&) const = default;
};

// Records every draw of the game's random source made on this thread while
// it lives, so that a test can check which draws a rule made and in what
// order. Logs nest: an inner log takes the draws until it ends.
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

  // The source reports each draw here.
  static void record(std::uint32_t n, std::uint32_t value);

 private:
  std::vector<Draw> draws_;
  DrawLog* outer_ = nullptr;
};

}  // namespace starmantle::random
