// Reads arbitrary bytes as the network form of a ground force: only whole
// 55-byte forms are accepted, and an accepted form is written back byte for
// byte, except the six bytes that carry no field (28-31 zero, 32-33 the
// ship count, which a read form no longer has).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "game/turn/turn_rebellion.h"

using namespace starmantle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  game::groundForce f;
  const auto r = game::parseGroundForce(std::span<const std::uint8_t>(data, size), f);
  if (r.has_value() != (size == game::groundForce::kFormSize)) std::abort();
  if (!r) return 0;
  const Bytes back = f.bytes();
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t want = i >= 28 && i < 34 ? 0 : data[i];
    if (back[i] != want) std::abort();
  }
  game::groundForce again;
  if (!game::parseGroundForce(back, again) || !(again == f)) std::abort();
  return 0;
}
