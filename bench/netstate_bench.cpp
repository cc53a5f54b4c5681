// The state transfer's difference code over a full 8-player image with 1%
// of its bytes changed, in image bytes per second.
#include <benchmark/benchmark.h>

#include <random>

#include "game/netgame/state_transfer.h"

namespace {

using namespace starmantle;

// Times encoding and decoding separately on the same pair of images, since the generator's fixed
// seed repeats them in each run. Setup stays outside the timed loops, and both rates count kImage
// bytes per iteration, however small the difference is.
constexpr std::size_t kImage = 206333;

struct Images {
  Bytes prev, next;
  Images() : prev(kImage), next(kImage) {
    std::mt19937 rng(50);
    for (auto& b : prev) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : 0);
    next = prev;
    // 206333 / 100 gives 2063 flips; an index drawn twice is flipped back, so slightly fewer bytes
    // may differ.
    for (std::size_t i = 0; i < kImage / 100; ++i) next[rng() % kImage] ^= 0x5A;
  }
};

void BM_Encode(benchmark::State& st) {
  Images im;
  Bytes buf = im.next;
  // The image keeps the first kImage bytes and its difference goes into the space after them.
  buf.resize(game::kNetBufferSize);
  for (auto _ : st) {
    auto n = game::makeDifferenceBuffer(im.prev, buf, kImage, game::kNetBufferSize - kImage);
    benchmark::DoNotOptimize(n);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * kImage));
}
BENCHMARK(BM_Encode);

void BM_Decode(benchmark::State& st) {
  Images im;
  Bytes enc = im.next;
  enc.resize(game::kNetBufferSize);
  const std::size_t n =
      *game::makeDifferenceBuffer(im.prev, enc, kImage, game::kNetBufferSize - kImage);
  Bytes buf(enc.begin() + kImage, enc.begin() + kImage + n);
  buf.resize(game::kNetBufferSize);
  for (auto _ : st) {
    auto d = game::decodeDifferenceBuffer(im.prev, buf, 0, n, n, game::kNetBufferSize - n);
    benchmark::DoNotOptimize(d);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * kImage));
}
BENCHMARK(BM_Decode);

}  // namespace

BENCHMARK_MAIN();
