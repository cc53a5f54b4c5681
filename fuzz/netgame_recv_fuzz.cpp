// Arbitrary bytes as a received transfer: as a difference code decoded
// against a fixed previous image (every copy stays inside the image, the
// code and the space, and what decodes encodes to a code that decodes the
// same), and as a broadcast image loaded into a State.
#include <cstdint>
#include <cstdlib>

#include <memory>

#include "game/core/state.h"
#include "game/netgame/broadcast_image.h"
#include "game/netgame/state_transfer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace starmantle;
  if (size > game::kNetBufferSize / 2) return 0;
  static const Bytes prev = [] {
    Bytes p(4096);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 7);
    return p;
  }();
  {
    static auto s = std::make_unique<game::State>();
    save::Settings set;
    (void)game::loadBroadcastData({data, size}, *s, set);
  }
  Bytes buf(data, data + size);
  buf.resize(game::kNetBufferSize);
  auto d = game::decodeDifferenceBuffer(prev, buf, 0, size, size, game::kNetBufferSize - size);
  if (!d || *d != prev.size()) return 0;
  Bytes img(buf.begin() + size, buf.begin() + size + *d);
  Bytes enc = img;
  enc.resize(game::kNetBufferSize);
  auto n = game::makeDifferenceBuffer(prev, enc, img.size(), game::kNetBufferSize - img.size());
  if (!n) std::abort();
  Bytes again(enc.begin() + img.size(), enc.begin() + img.size() + *n);
  const std::size_t codeLen = again.size();
  again.resize(game::kNetBufferSize);
  auto d2 = game::decodeDifferenceBuffer(prev, again, 0, codeLen, codeLen,
                                         game::kNetBufferSize - codeLen);
  if (!d2 || !std::equal(img.begin(), img.end(), again.begin() + codeLen)) std::abort();
  return 0;
}
