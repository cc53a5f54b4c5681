#include "game/netgame/state_transfer.h"

#include <algorithm>
#include <cstring>

namespace starmantle::game {

namespace {

// The classic texts of the failures, by their report strings' defaults.
const char* const kDiskError = "modem disk file error";
const char* const kDiffError = "modem diff buffer error";

}  // namespace

Result<std::size_t> makeDifferenceBuffer(ByteSpan prev, std::span<std::uint8_t> buffer,
                                         std::size_t n, std::size_t space,
                                         const std::function<void()>& update) {
  if (prev.size() != n) return fail(kDiskError);
  if (n > buffer.size()) return fail(kDiffError);
  const std::uint8_t* img = buffer.data();
  std::size_t w = n;
  const std::size_t limit = std::min(buffer.size(), n + space);
  auto put = [&](std::uint8_t code, std::size_t from, std::size_t count) {
    if (w + 1 + count > limit) return false;
    buffer[w++] = code;
    // The literal bytes lie before w: the image sits in front of the code.
    std::memmove(buffer.data() + w, img + from, count);
    w += count;
    return true;
  };

  enum { Fresh, Equal, Literal } run = Fresh;
  std::size_t len = 0, start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (update && (i & 255) == 0 && i > 0) update();
    const bool eq = img[i] == prev[i];
    switch (run) {
      case Fresh:
        run = eq ? Equal : Literal;
        start = i;
        len = 1;
        break;
      case Equal:
        if (eq) {
          if (len == 243) {
            if (!put(244, 0, 0)) return fail(kDiffError);
            run = Fresh;
          } else {
            ++len;
          }
        } else {
          if (!put(static_cast<std::uint8_t>(len), 0, 0)) return fail(kDiffError);
          run = Literal;
          start = i;
          len = 1;
        }
        break;
      case Literal:
        if (eq && img[i - 1] == prev[i - 1]) {
          // Two equal bytes in a row end the literal run before the first.
          if (!put(static_cast<std::uint8_t>(245 + len - 1), start, len - 1))
            return fail(kDiffError);
          run = Equal;
          len = 2;
        } else if (len == 8) {
          if (!put(254, start, 9)) return fail(kDiffError);
          run = Fresh;
        } else {
          ++len;
        }
        break;
    }
  }
  bool ok = true;
  if (run == Equal) ok = put(static_cast<std::uint8_t>(len), 0, 0);
  if (run == Literal) ok = put(static_cast<std::uint8_t>(245 + len), start, len);
  if (!ok || !put(kDiffEnd, 0, 0)) return fail(kDiffError);
  return w - n;
}

Result<std::size_t> decodeDifferenceBuffer(ByteSpan prev, std::span<std::uint8_t> buffer,
                                           std::size_t position, std::size_t end, std::size_t out,
                                           std::size_t space, const std::function<void()>& update) {
  end = std::min(end, buffer.size());
  if (out < end || out > buffer.size()) return fail("state transfer: the code overruns its buffer");
  space = std::min(space, buffer.size() - out);
  std::size_t e = 0, d = 0;
  for (std::size_t p = position; p < end;) {
    const std::uint8_t code = buffer[p++];
    if (code == kDiffEnd) continue;
    std::size_t k = 0;
    const std::uint8_t* from = nullptr;
    if (code <= 244) {
      k = code;
      if (e + k > prev.size())
        return fail("state transfer: the code reads past the previous state");
      from = prev.data() + e;
    } else {
      k = code - 245u;
      if (p + k > end) return fail("state transfer: the code overruns its buffer");
      from = buffer.data() + p;
      p += k;
    }
    if (d + k > space) return fail("state transfer: the code overruns its buffer");
    std::memcpy(buffer.data() + out + d, from, k);
    e += k;
    d += k;
    if (update) update();
  }
  return d;
}

}  // namespace starmantle::game
