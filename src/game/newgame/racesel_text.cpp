// The race selection's texts.
#include "game/newgame/services.h"

namespace starmantle::game {

std::string itoa10(std::int32_t n) {
  // Through 64 bits, so that the most negative number has a positive.
  std::int64_t v = n;
  std::string s;
  if (v < 0) s = "-", v = -v;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + v % 10));
    v /= 10;
  } while (v != 0);
  return s + digits;
}

}  // namespace starmantle::game
