// lastrace.rac is the player's file: any bytes give a checked record or
// none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/newgame/lastrace.h"

// Aborts when an error has no message or an accepted record breaks its size or value rules.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace g = starmantle::game;
  auto r = g::parseLastRace(starmantle::base::ByteSpan(data, size));
  if (!r) {
    if (r.error().message().empty()) std::abort();
    return 0;
  }
  if (r->size > g::kLastRaceSize || r->size != std::min(size, g::kLastRaceSize)) std::abort();
  if (r->race > 12) std::abort();
  if (r->size > 0 && (r->picks[0] < 0 || r->picks[0] > 6 || r->picks[0] % 2)) std::abort();
  for (std::size_t i = 10; i < r->pickBytes(); ++i) {
    const int v = r->picks[i];
    // Picks from index 10 on are 0 or 1; only index 15 may also be -1.
    if (v != 0 && v != 1 && !(i == 15 && v == -1)) std::abort();
  }
  // A record longer than 31 bytes has one byte outside both picks and name.
  if (r->pickBytes() + r->nameBytes() + (r->size > 31 ? 1 : 0) != r->size) std::abort();
  return 0;
}
