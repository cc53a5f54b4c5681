/*
 * Makes the random draws and keeps the per-thread log that can record them. Random reports each
 * draw to the innermost DrawLog living on its thread, if there is one.
 */
#include "random/source.h"

#include <ctime>

#include "random/draw_log.h"

namespace starmantle::random {
namespace {
thread_local DrawLog* activeLog = nullptr;
}  // namespace

DrawLog::DrawLog() : outer_(activeLog) { activeLog = this; }
// Puts the outer log back, so logs must end in the reverse order of their creation.
DrawLog::~DrawLog() { activeLog = outer_; }

// Only tests keep a log: a draw looks for one without a call.
[[gnu::noinline]] void DrawLog::record(std::uint32_t n, std::uint32_t value) {
  if (activeLog != nullptr) activeLog->draws_.push_back({n, value});
}

std::vector<std::uint32_t> DrawLog::ranges() const {
  std::vector<std::uint32_t> v;
  v.reserve(draws_.size());
  for (const Draw& d : draws_) v.push_back(d.n);
  return v;
}

void Source::Randomize() { Seed = static_cast<std::uint32_t>(std::time(nullptr)); }

std::uint32_t Source::Random(std::uint32_t n) {
  if (n == 0) return 1;
  // For n = 4, limit is 0x3FFFFFFF and bound 0xFFFFFFFC. Redrawing from bound up leaves n
  // stretches of equal length, so no result is favoured and v cannot reach 5.
  const std::uint32_t limit = 0xFFFFFFFFu / n;
  const std::uint32_t bound = n * limit;
  do {
    step();
  } while (Seed >= bound);
  const std::uint32_t v = Seed / limit + 1;
  if (activeLog != nullptr) [[unlikely]]
    DrawLog::record(n, v);
  return v;
}

}  // namespace starmantle::random
